#include "app/statement/StatementPane.h"

#include <algorithm>

#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/common/DesignTokens.h"
#include "app/common/Icons.h"
#include "app/statement/StatementRowView.h"
#include "app/widgets/EmptyStateView.h"
#include "app/widgets/SaveDialog.h"
#include "app/workspace/Workspace.h"
#include "export/TransactionExports.h"
#include "statement/DateOrder.h"

namespace vx {

namespace {

QLabel* wrappingLabel(QWidget* parent, const QFont& font) {
    auto* label = new QLabel(parent);
    label->setWordWrap(true);
    label->setFont(font);
    label->setTextFormat(Qt::PlainText);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    return label;
}

void setSecondary(QLabel* label) {
    QPalette palette = label->palette();
    QColor colour = palette.color(QPalette::WindowText);
    colour.setAlphaF(0.6f);
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

// A bar: the window colour with a divider along its top.
void paintBar(QWidget* widget) {
    QPainter painter(widget);
    painter.fillRect(widget->rect(), widget->palette().color(QPalette::Window));
    painter.fillRect(QRect(0, 0, widget->width(), 1),
                     DesignTokens::colour(DesignTokens::Colour::separatorLine, widget->palette()));
}

// The row's image, fitted into the preview's width and at most 96 high,
// never distorted, at the leading edge, with a thin frame.
class FittedImage : public QWidget {
public:
    explicit FittedImage(QWidget* parent)
        : QWidget(parent) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    void setImage(const QImage& image) {
        image_ = image;
        updateGeometry();
        update();
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return fitted(width).height(); }
    QSize sizeHint() const override { return {200, heightForWidth(std::max(width(), 200))}; }

protected:
    void resizeEvent(QResizeEvent*) override {
        if (fitted(width()).height() != height())
            updateGeometry();
    }
    void paintEvent(QPaintEvent*) override {
        if (image_.isNull())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QSize size = fitted(width());
        painter.drawImage(QRect(QPoint(0, 0), size), image_);
        painter.setPen(
            QPen(DesignTokens::colour(DesignTokens::Colour::separatorLine, palette()), 0.5));
        painter.drawRect(QRectF(0.25, 0.25, width() - 0.5, size.height() - 0.5));
    }

private:
    QSize fitted(int width) const {
        if (image_.isNull() || width <= 0)
            return {0, 0};
        return image_.size().scaled(width, 96, Qt::KeepAspectRatio);
    }
    QImage image_;
};

class CaptionStrip : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override { paintBar(this); }
};

} // namespace

// ---- Verdict banner ----

std::string VerdictBanner::iconName(ImportVerdict verdict) {
    switch (verdict) {
    case ImportVerdict::safe:
        return "checkmark.seal.fill";
    case ImportVerdict::asPrinted:
        return "doc.text.magnifyingglass";
    case ImportVerdict::checkRows:
        return "checkmark.circle";
    case ImportVerdict::review:
        return "exclamationmark.triangle.fill";
    }
    return "exclamationmark.triangle.fill";
}

VerdictBanner::VerdictBanner(ExportAction exportAction, QWidget* parent)
    : QWidget(parent)
    , exportAction_(std::move(exportAction)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(8);
    iconLabel_ = new QLabel(this);
    iconLabel_->setFixedWidth(22);
    iconLabel_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    row->addWidget(iconLabel_, 0, Qt::AlignTop);

    column_ = new QWidget(this);
    auto* column = new QVBoxLayout(column_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    QFont headline = DesignTokens::font(DesignTokens::Font::bodyFont);
    headline.setWeight(QFont::DemiBold);
    title_ = wrappingLabel(column_, headline);
    column->addWidget(title_);
    sentenceLayout_ = new QVBoxLayout;
    sentenceLayout_->setSpacing(4);
    column->addLayout(sentenceLayout_);
    advice_ = wrappingLabel(column_, DesignTokens::font(DesignTokens::Font::calloutFont));
    advice_->setContentsMargins(0, 2, 0, 0);
    column->addWidget(advice_);
    row->addWidget(column_, 1, Qt::AlignTop);
    row->addSpacing(8);

    exportButton_ = new QToolButton(this);
    exportButton_->setText(tr("Export\u2026"));
    exportButton_->setIcon(Icons::icon("square.and.arrow.up"));
    exportButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    exportButton_->setPopupMode(QToolButton::InstantPopup);
    exportButton_->setToolTip(tr("Save the transactions as CSV, Excel (.xlsx), or JSON"));
    auto* menu = new QMenu(exportButton_);
    const std::pair<const char*, TransactionExportFormat> items[] = {
        {"CSV", TransactionExportFormat::csv},
        {"Excel (.xlsx)", TransactionExportFormat::xlsx},
        {"JSON", TransactionExportFormat::json},
    };
    for (const auto& [text, format] : items) {
        const TransactionExportFormat chosen = format;
        menu->addAction(QString::fromUtf8(text), this, [this, chosen] {
            if (exportAction_)
                exportAction_(chosen);
        });
    }
    exportButton_->setMenu(menu);
    row->addWidget(exportButton_, 0, Qt::AlignTop);
}

void VerdictBanner::setAnalysis(const StatementAnalysis& analysis) {
    const ImportVerdict verdict = analysis.verdict();
    tint_ = DesignTokens::colour(verdict == ImportVerdict::safe
                                     ? DesignTokens::Colour::verdictGood
                                     : DesignTokens::Colour::verdictAttention,
                                 palette());
    icon_ = iconName(verdict);
    const int iconSize = 20;
    // The symbol deepens as far as the banner's tint under it needs.
    iconLabel_->setPixmap(tintedSymbol(
        icon_, DesignTokens::readableInk(tint_, background(), DesignTokens::minimumSymbolContrast),
        iconSize, devicePixelRatioF()));
    iconLabel_->setAccessibleName({});

    const std::string titleText = verdictTitle(analysis);
    title_->setText(qText(titleText));
    const auto explanation = verdictExplanation(analysis);
    while (sentenceLabels_.size() > explanation.size()) {
        delete sentenceLabels_.back();
        sentenceLabels_.pop_back();
    }
    while (sentenceLabels_.size() < explanation.size()) {
        auto* label = wrappingLabel(column_, DesignTokens::font(DesignTokens::Font::calloutFont));
        sentenceLayout_->addWidget(label);
        sentenceLabels_.push_back(label);
    }
    // Secondary, but never fainter than the tint behind it allows.
    const QColor sentenceColour = DesignTokens::readableText(palette(), background(), 0.6);
    for (QLabel* label : sentenceLabels_) {
        QPalette shades = label->palette();
        shades.setColor(QPalette::WindowText, sentenceColour);
        label->setPalette(shades);
    }
    std::string value;
    for (std::size_t i = 0; i < explanation.size(); ++i) {
        sentenceLabels_[i]->setText(qText(explanation[i]));
        value += (i ? " " : "") + explanation[i];
    }
    const auto advised = verdictAdvice(analysis);
    advice_->setVisible(advised.has_value());
    advice_->setText(advised ? qText(*advised) : QString());
    if (advised)
        value += (value.empty() ? "" : " ") + *advised;

    column_->setAccessibleName(tr("Import verdict: %1").arg(qText(titleText)));
    column_->setAccessibleDescription(qText(value));
    update();
}

QString VerdictBanner::title() const {
    return title_->text();
}

QString VerdictBanner::sentences() const {
    QStringList lines;
    for (const QLabel* label : sentenceLabels_)
        lines << label->text();
    return lines.join('\n');
}

QString VerdictBanner::adviceText() const {
    return advice_->isHidden() ? QString() : advice_->text();
}

QColor VerdictBanner::background() const {
    return DesignTokens::over(DesignTokens::withAlpha(tint_, 0.08),
                              palette().color(QPalette::Window));
}

void VerdictBanner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), background());
    QColor edge = tint_;
    edge.setAlphaF(0.3f);
    painter.setPen(QPen(edge, 0.5));
    painter.drawLine(QPointF(0, height() - 0.25), QPointF(width(), height() - 0.25));
}

// ---- Row preview ----

RowPreview::RowPreview(QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(4);
    title_ = wrappingLabel(this, DesignTokens::font(DesignTokens::Font::captionFont));
    setSecondary(title_);
    column->addWidget(title_);
    picture_ = new FittedImage(this);
    column->addWidget(picture_);
    notesLayout_ = new QVBoxLayout;
    notesLayout_->setSpacing(4);
    column->addLayout(notesLayout_);
}

void RowPreview::setRow(const StatementRow& row, const QImage& image, int page) {
    image_ = image;
    title_->setText(qText(previewTitle(row.index, page)));
    static_cast<FittedImage*>(picture_)->setImage(image);
    picture_->setAccessibleName(
        tr("Image of row %1 as printed on page %2").arg(row.index + 1).arg(page + 1));
    for (QLabel* label : noteLabels_)
        delete label;
    noteLabels_.clear();
    std::vector<std::string> notes = row.checks;
    notes.insert(notes.end(), row.repairs.begin(), row.repairs.end());
    for (const std::string& note : notes) {
        auto* label = wrappingLabel(this, DesignTokens::font(DesignTokens::Font::captionFont));
        label->setText(qText("\u2022 " + note));
        notesLayout_->addWidget(label);
        noteLabels_.push_back(label);
    }
}

QString RowPreview::title() const {
    return title_->text();
}

QStringList RowPreview::notes() const {
    QStringList lines;
    for (const QLabel* label : noteLabels_)
        lines << label->text();
    return lines;
}

void RowPreview::paintEvent(QPaintEvent*) {
    paintBar(this);
}

// ---- Pane ----

StatementPane::StatementPane(std::shared_ptr<Workspace> workspace, QWidget* parent)
    : QWidget(parent)
    , workspace_(std::move(workspace)) {
    choose_ = [this](const ExportFlows::SaveRequest& request) {
        return chooseSaveFile(this, {tr("Export Transactions"), request.suggestedName,
                                     request.contentType, request.canCreateDirectories});
    };
    showError_ = [this](const std::string& text) {
        QMessageBox::warning(this, tr("Export Failed"), qText(text));
    };

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    empty_ = new EmptyStateView(
        tr("No transactions found").toStdString(), "list.bullet.rectangle",
        tr("The tables of this document do not read as a bank statement. The Tables tab shows "
           "what was found.")
            .toStdString(),
        this);
    stack->addWidget(empty_, 1);

    content_ = new QWidget(this);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    banner_ =
        new VerdictBanner([this](TransactionExportFormat format) { exportAs(format); }, content_);
    column->addWidget(banner_);
    model_ = new StatementRowModel(this);
    list_ = new StatementListView(
        model_, {[this](int row, bool openTables) { select(row, openTables); }}, content_);
    column->addWidget(list_, 1);
    preview_ = new RowPreview(content_);
    column->addWidget(preview_);

    caption_ = new CaptionStrip(content_);
    caption_->setFixedHeight(22);
    auto* strip = new QHBoxLayout(caption_);
    strip->setContentsMargins(12, 0, 12, 0);
    strip->setSpacing(8);
    hint_ = new QLabel(caption_);
    hint_->setFont(DesignTokens::font(DesignTokens::Font::captionFont));
    setSecondary(hint_);
    count_ = new QLabel(caption_);
    count_->setFont(DesignTokens::font(DesignTokens::Font::captionFont));
    setSecondary(count_);
    strip->addWidget(hint_);
    strip->addStretch(1);
    strip->addWidget(count_);
    column->addWidget(caption_);
    stack->addWidget(content_, 1);

    connect(workspace_.get(), &Workspace::propertyChanged, this,
            [this](Workspace::Property property) {
                using P = Workspace::Property;
                if (property == P::item || property == P::storedDateOrder)
                    follow(Pending::rows);
                else if (property == P::selectedCell)
                    follow(Pending::selection);
            });
    refresh();
}

StatementPane::~StatementPane() = default;

void StatementPane::setChooseDestination(ExportFlows::ChooseDestination choose) {
    choose_ = std::move(choose);
}

void StatementPane::setShowError(std::function<void(const std::string&)> showError) {
    showError_ = std::move(showError);
}

void StatementPane::refresh() {
    pending_ = Pending::nothing;
    const Settings* settings = workspace_->services().settings;
    const StatementAnalysis& analysis = workspace_->statementAnalysis(
        settings ? DateOrder::storedPreference(*settings) : DateOrderPreference::automatic);
    std::vector<StatementRow> rows = statementRows(analysis);
    if (rows.empty()) {
        model_->setRows({}, std::nullopt);
        content_->hide();
        empty_->show();
        return;
    }
    empty_->hide();
    content_->show();
    banner_->setAnalysis(analysis);
    const int marked = markedRowCount(rows);
    const int leftOut = static_cast<int>(analysis.leftOutRows.size());
    const int count = static_cast<int>(rows.size()) - leftOut;
    count_->setText(qText(captionCount(count, marked, leftOut)));
    model_->setRows(std::move(rows), model_->selectedIndex());
    refreshSelection();
}

void StatementPane::refreshSelection() {
    if (pending_ == Pending::selection)
        pending_ = Pending::nothing;
    const auto& rows = model_->rows();
    if (rows.empty())
        return;
    std::optional<int> selected;
    if (const auto cell = workspace_->selectedCell())
        for (const StatementRow& row : rows)
            if (row.transaction.table == cell->table && row.transaction.row == cell->row) {
                selected = row.index;
                break;
            }

    std::optional<Workspace::RowImage> image;
    const StatementRow* previewRow = nullptr;
    if (selected) {
        const StatementRow& row = rows[static_cast<std::size_t>(*selected)];
        if (row.marked()) {
            image = workspace_->rowImage({row.transaction.table, row.transaction.row});
            if (image)
                previewRow = &row;
        }
    }
    if (previewRow != nullptr)
        preview_->setRow(*previewRow, image->image, image->page);
    preview_->setVisible(previewRow != nullptr);
    hint_->setText(selected ? tr("Double-click or press Return to open the row in Tables")
                            : tr("Click a row to see it on the page"));
    model_->setSelected(selected);
}

void StatementPane::follow(Pending pending) {
    pending_ = std::max(pending_, pending);
    if (offScreen_)
        return;
    if (pending_ == Pending::rows)
        refresh();
    else if (pending_ == Pending::selection)
        refreshSelection();
}

void StatementPane::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    offScreen_ = false;
    follow(Pending::nothing);
}

void StatementPane::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    offScreen_ = true;
}

QString StatementPane::hintText() const {
    return hint_->text();
}

QString StatementPane::countText() const {
    return count_->text();
}

void StatementPane::select(int row, bool openTables) {
    const auto& rows = model_->rows();
    if (row < 0 || row >= static_cast<int>(rows.size()))
        return;
    const StatementTransaction& t = rows[static_cast<std::size_t>(row)].transaction;
    // Keep the workspace alive through the call: it may emit and refresh us.
    const std::shared_ptr<Workspace> workspace = workspace_;
    workspace->selectTransaction({t.table, t.row}, openTables);
}

void StatementPane::exportAs(TransactionExportFormat format) {
    const StoredDocument& item = workspace_->item();
    const std::string name = item.displayName ? *item.displayName : item.document.sourceName;
    const Settings* settings = workspace_->services().settings;
    // A copy: the dialog runs an event loop in which the cached analysis may change.
    const StatementAnalysis analysis = workspace_->statementAnalysis(
        settings ? DateOrder::storedPreference(*settings) : DateOrderPreference::automatic);
    try {
        TransactionExport::exportTransactions(analysis, name, format, choose_);
    } catch (const std::exception& error) {
        if (showError_)
            showError_(error.what());
    }
}

} // namespace vx
