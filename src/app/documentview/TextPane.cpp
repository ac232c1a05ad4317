#include "app/documentview/TextPane.h"

#include <algorithm>

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/common/DesignTokens.h"
#include "app/documentview/QtText.h"
#include "export/ExportFlows.h"
#include "platform/text/Text.h"

namespace vx {

namespace {

using DesignTokens::Colour;
using DesignTokens::Font;

constexpr int headingRole = Qt::UserRole + 1;
constexpr int pageRole = Qt::UserRole + 2;
constexpr int indexRole = Qt::UserRole + 3;
constexpr int headingHeight = 24;

// Draws a line with its find matches on the highlight colour, or a page heading.
class LineDelegate : public QStyledItemDelegate {
public:
    LineDelegate(const QLineEdit* find, QObject* parent)
        : QStyledItemDelegate(parent)
        , find_(find) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        painter->save();
        const bool heading = index.data(headingRole).toBool();
        const QString text = index.data(Qt::DisplayRole).toString();
        if (heading) {
            painter->fillRect(option.rect, option.palette.color(QPalette::Window));
            QFont font = DesignTokens::font(Font::captionFont);
            font.setBold(true);
            painter->setFont(font);
            painter->setPen(option.palette.color(QPalette::PlaceholderText));
            painter->drawText(option.rect.adjusted(12, 0, -12, 0), Qt::AlignVCenter, text);
            painter->restore();
            return;
        }
        if (option.state & QStyle::State_Selected)
            painter->fillRect(option.rect, option.palette.color(QPalette::Highlight));
        const QFont font = DesignTokens::font(Font::bodyFont);
        painter->setFont(font);
        const QRect area = option.rect.adjusted(12, 0, -12, 0);
        const QFontMetrics metrics(font);
        for (const auto& [start, length] : findMatches(text, find_->text())) {
            const int left = metrics.horizontalAdvance(text.left(start));
            const int width = metrics.horizontalAdvance(text.mid(start, length));
            painter->fillRect(QRect(area.left() + left, area.top() + 2, width, area.height() - 4),
                              DesignTokens::colour(Colour::findHighlight, option.palette));
        }
        painter->setPen(option.palette.color(
            (option.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text));
        painter->drawText(area, Qt::AlignVCenter | Qt::AlignLeft, text);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(index.data(headingRole).toBool() ? headingHeight : 20);
        return size;
    }

private:
    const QLineEdit* find_;
};

} // namespace

std::string suggestedTextFileName(const std::string& name, const std::string& extension) {
    return ExportFlows::removingPathExtension(name) + "." + extension;
}

std::string textContentType(const std::string& extension) {
    return extension == "md" ? "text/markdown" : "text/plain";
}

void exportPageText(const std::string& text, const std::string& name, const std::string& extension,
                    const PageTextSaving& saving) {
    const auto file =
        saving.choose(suggestedTextFileName(name, extension), textContentType(extension));
    if (!file)
        return;
    try {
        ExportFlows::writeAtomically(*file, Bytes(text.begin(), text.end()));
    } catch (const std::exception& error) {
        if (saving.alert)
            saving.alert(error.what());
    }
}

PageTextSaving PageTextSaving::dialogs(QWidget* parent) {
    PageTextSaving saving;
    saving.choose = [parent](const std::string& suggested,
                             const std::string& type) -> std::optional<std::filesystem::path> {
        QFileDialog dialog(parent);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setMimeTypeFilters({qtext(type)});
        dialog.selectFile(qtext(suggested));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        return std::filesystem::path(dialog.selectedFiles().front().toStdString());
    };
    saving.alert = [parent](const std::string& message) {
        QMessageBox::warning(parent, QObject::tr("The file could not be saved"), qtext(message));
    };
    return saving;
}

std::vector<std::pair<int, int>> findMatches(const QString& text, const QString& query) {
    std::vector<std::pair<int, int>> matches;
    const std::string needle = text::caseFolded(query.toStdString());
    if (needle.empty())
        return matches;
    // The line folded grapheme by grapheme, remembering where each one starts
    // in the folded text and in the line's UTF-16 units.
    const std::string line = text.toStdString();
    std::string folded;
    std::vector<std::size_t> foldedStarts;
    std::vector<int> unitStarts;
    int units = 0;
    for (std::string_view grapheme : text::graphemes(line)) {
        foldedStarts.push_back(folded.size());
        unitStarts.push_back(units);
        folded += text::caseFolded(grapheme);
        units += static_cast<int>(
            QString::fromUtf8(grapheme.data(), static_cast<qsizetype>(grapheme.size())).size());
    }
    foldedStarts.push_back(folded.size());
    unitStarts.push_back(units);
    std::size_t from = 0;
    while (true) {
        const std::size_t found = folded.find(needle, from);
        if (found == std::string::npos)
            break;
        // Only matches that begin and end on grapheme boundaries count.
        const auto begin = std::find(foldedStarts.begin(), foldedStarts.end(), found);
        const auto end = std::find(foldedStarts.begin(), foldedStarts.end(), found + needle.size());
        if (begin == foldedStarts.end() || end == foldedStarts.end()) {
            from = found + 1;
            continue;
        }
        const int first = unitStarts[static_cast<std::size_t>(begin - foldedStarts.begin())];
        const int last = unitStarts[static_cast<std::size_t>(end - foldedStarts.begin())];
        matches.emplace_back(first, last - first);
        from = found + needle.size();
    }
    return matches;
}

TextPane::TextPane(std::shared_ptr<Workspace> workspace, QWidget* parent)
    : QWidget(parent)
    , workspace_(std::move(workspace))
    , saving_(PageTextSaving::dialogs(this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 4, 12, 4);
    find_ = new QLineEdit(bar);
    find_->setPlaceholderText(tr("Find"));
    find_->setClearButtonEnabled(true);
    row->addWidget(find_, 1);
    count_ = new QLabel(bar);
    row->addWidget(count_);
    furniture_ = new QToolButton(bar);
    furniture_->setText(tr("Headers && Footers"));
    furniture_->setCheckable(true);
    furniture_->setToolTip(tr("Show running headers, footers and watermarks"));
    row->addWidget(furniture_);
    auto* copyPage = new QToolButton(bar);
    copyPage->setText(tr("Copy Page Text"));
    row->addWidget(copyPage);
    auto* more = new QToolButton(bar);
    more->setText(tr("More"));
    more->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(more);
    menu->addAction(tr("Copy All Text"), this, &TextPane::copyAllText);
    menu->addAction(tr("Export Plain Text…"), this, [this] { exportText(false); });
    menu->addAction(tr("Export Markdown…"), this, [this] { exportText(true); });
    more->setMenu(menu);
    row->addWidget(more);
    column->addWidget(bar);
    list_ = new QListView(this);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setUniformItemSizes(false);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setItemDelegate(new LineDelegate(find_, list_));
    model_ = new QStandardItemModel(this);
    list_->setModel(model_);
    list_->installEventFilter(this);
    list_->viewport()->installEventFilter(this);
    column->addWidget(list_, 1);
    // The current page's heading, laid over the top of the list while the
    // page's own heading row is scrolled away; drawn as that row is.
    pinned_ = new QLabel(list_->viewport());
    pinned_->setContentsMargins(12, 0, 12, 0);
    QFont headingFont = DesignTokens::font(Font::captionFont);
    headingFont.setBold(true);
    pinned_->setFont(headingFont);
    // Its own roles: a child of the list's viewport would take the list's.
    pinned_->setBackgroundRole(QPalette::Window);
    pinned_->setForegroundRole(QPalette::PlaceholderText);
    pinned_->setAutoFillBackground(true);
    pinned_->setAttribute(Qt::WA_TransparentForMouseEvents);
    pinned_->hide();

    connect(find_, &QLineEdit::textChanged, this, [this] {
        count_->setText(countText());
        list_->viewport()->update();
    });
    connect(furniture_, &QToolButton::toggled, this,
            [this](bool on) { workspace_->setShowFurniture(on); });
    connect(copyPage, &QToolButton::clicked, this, &TextPane::copyPageText);
    connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, &TextPane::updatePinned);
    connect(list_, &QListView::clicked, this, [this](const QModelIndex& index) {
        if (index.data(headingRole).toBool())
            return;
        workspace_->selectLine(
            TextLineRef{index.data(pageRole).toInt(), index.data(indexRole).toInt()});
    });
    connect(workspace_.get(), &Workspace::propertyChanged, this,
            [this](Workspace::Property property) {
                if (property == Workspace::Property::showFurniture ||
                    property == Workspace::Property::item)
                    rebuild();
                else if (property == Workspace::Property::selectedLine)
                    syncSelection();
            });
    rebuild();
}

std::vector<TextLine> TextPane::visibleLines(int page) const {
    std::vector<TextLine> lines;
    for (const TextLine& line : workspace_->textLines(page))
        if (workspace_->showFurniture() || !line.role || *line.role == TextRole::body)
            lines.push_back(line);
    return lines;
}

void TextPane::rebuild() {
    {
        QSignalBlocker block(furniture_);
        furniture_->setChecked(workspace_->showFurniture());
    }
    model_->clear();
    const int pages = static_cast<int>(workspace_->item().document.pages.size());
    for (int page = 0; page < pages; ++page) {
        auto* heading = new QStandardItem(tr("Page %1").arg(page + 1));
        heading->setData(true, headingRole);
        heading->setData(page, pageRole);
        heading->setFlags(Qt::ItemIsEnabled);
        model_->appendRow(heading);
        for (const TextLine& line : visibleLines(page)) {
            auto* item = new QStandardItem(qtext(line.text));
            item->setData(false, headingRole);
            item->setData(line.id.page, pageRole);
            item->setData(line.id.index, indexRole);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            model_->appendRow(item);
        }
    }
    count_->setText(countText());
    syncSelection();
    updatePinned();
}

void TextPane::syncSelection() {
    const auto selected = workspace_->selectedLine();
    if (!selected) {
        list_->clearSelection();
        return;
    }
    for (int row = 0; row < model_->rowCount(); ++row) {
        const QModelIndex index = model_->index(row, 0);
        if (!index.data(headingRole).toBool() && index.data(pageRole).toInt() == selected->page &&
            index.data(indexRole).toInt() == selected->index) {
            list_->setCurrentIndex(index);
            list_->scrollTo(index);
            // Not under the pinned heading.
            updatePinned();
            const int top = list_->visualRect(index).top();
            if (!pinned_->isHidden() && top < headingHeight)
                list_->verticalScrollBar()->setValue(list_->verticalScrollBar()->value() -
                                                     (headingHeight - top));
            return;
        }
    }
}

void TextPane::updatePinned() {
    const QModelIndex top = list_->indexAt(QPoint(4, 0));
    // At a page's top its own heading row is in view: no second one over it.
    if (!top.isValid() || (top.data(headingRole).toBool() && list_->visualRect(top).top() >= 0)) {
        pinned_->hide();
        return;
    }
    pinned_->setText(tr("Page %1").arg(top.data(pageRole).toInt() + 1));
    pinned_->setGeometry(0, 0, list_->viewport()->width(), headingHeight);
    pinned_->show();
}

QString TextPane::pinnedHeading() const {
    return pinned_->isHidden() ? QString() : pinned_->text();
}

void TextPane::setQuery(const QString& query) {
    find_->setText(query);
}

int TextPane::matchCount() const {
    const QString query = find_->text();
    if (query.isEmpty())
        return 0;
    int count = 0;
    const int pages = static_cast<int>(workspace_->item().document.pages.size());
    for (int page = 0; page < pages; ++page)
        for (const TextLine& line : visibleLines(page))
            if (!findMatches(qtext(line.text), query).empty())
                ++count;
    return count;
}

QString TextPane::countText() const {
    if (find_->text().isEmpty())
        return {};
    const int count = matchCount();
    return count == 1 ? tr("1 line") : tr("%1 lines").arg(count);
}

void TextPane::copyPageText() {
    QString text;
    for (const TextLine& line : visibleLines(workspace_->currentPage())) {
        if (!text.isEmpty())
            text += QLatin1Char('\n');
        text += qtext(line.text);
    }
    copyToClipboard(text, true);
}

void TextPane::copyAllText() {
    copyToClipboard(qtext(workspace_->pageText(false)), true);
}

void TextPane::copyToClipboard(const QString& text, bool toast) {
    QApplication::clipboard()->clear();
    QApplication::clipboard()->setText(text);
    if (toast)
        workspace_->setToast("Copied text");
}

void TextPane::exportText(bool markdown) {
    const std::string text = workspace_->pageText(markdown);
    const auto& item = workspace_->item();
    const std::string name = item.displayName ? *item.displayName : item.document.sourceName;
    exportPageText(text, name, markdown ? "md" : "txt", saving_);
}

bool TextPane::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_->viewport() && event->type() == QEvent::Resize)
        updatePinned();
    if (watched != list_)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Copy)) {
            key->accept();
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Copy)) {
            if (const auto selected = workspace_->selectedLine())
                for (const TextLine& line : workspace_->textLines(selected->page))
                    if (line.id == *selected) {
                        copyToClipboard(qtext(line.text), false);
                        break;
                    }
            return true;
        }
        switch (key->key()) {
        case Qt::Key_Up:
            workspace_->moveLineSelection(-1);
            return true;
        case Qt::Key_Down:
            workspace_->moveLineSelection(1);
            return true;
        case Qt::Key_Escape:
            workspace_->selectLine(std::nullopt);
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace vx
