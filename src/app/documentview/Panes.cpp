/*
 * Shows the extracted tables of a document and the controls around them: chips to pick a table, a
 * notice banner, the grid, a bar for correcting its lines, a status line, a confidence badge and a
 * passing message. Apart from the chips, the widgets share one Workspace: a click calls a
 * workspace method, and the workspace's change signals make the widgets read it again. Their
 * constructors therefore build the children first, connect, and refresh last. Painting repeats the
 * numbers used to compute sizes, so the two must change together.
 */
#include "app/documentview/Panes.h"

#include <algorithm>
#include <cmath>

#include <QButtonGroup>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/common/DesignTokens.h"
#include "app/common/Icons.h"
#include "app/documentview/QtText.h"
#include "app/documentview/TableGrid.h"
#include "app/documentview/ViewTexts.h"
#include "app/widgets/EmptyStateView.h"
#include "app/workspace/WorkspaceServices.h"

namespace vx {

namespace {

using DesignTokens::Colour;
using DesignTokens::Font;

QLabel* captionLabel(QWidget* parent, Font font = Font::captionFont) {
    auto* label = new QLabel(parent);
    label->setFont(DesignTokens::font(font));
    return label;
}

// The opacity replaces the placeholder colour's own alpha and does not multiply it, so the default
// of 1.0 gives an opaque colour even where the theme's placeholder text is translucent.
void setSecondary(QLabel* label, double opacity = 1.0) {
    QPalette palette = label->palette();
    QColor colour = palette.color(QPalette::PlaceholderText);
    colour.setAlphaF(static_cast<float>(opacity));
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

// A bar on the window colour with its divider.
void makeBar(QWidget* bar) {
    bar->setAutoFillBackground(true);
    QPalette palette = bar->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Window));
    bar->setPalette(palette);
}

// A capsule with continuous corners filling `rect`.
QPainterPath capsulePath(const QRectF& rect) {
    QPainterPath path;
    // Half the height as radius makes both ends half circles: a rectangle 22 high gets corners of
    // 11.
    const double radius = rect.height() / 2;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

} // namespace

// Takes the portable spelling, as in "Ctrl+R", and returns the platform's own, so that labels and
// tooltips match the user's keyboard; on macOS Ctrl is shown as the Command sign.
QString shortcutText(const char* portable) {
    return QKeySequence(QString::fromLatin1(portable)).toString(QKeySequence::NativeText);
}

void drawFocusRing(QPainter& painter, const QRect& area, const QPalette& palette) {
    QColor ring = DesignTokens::colour(Colour::accentForeground, palette);
    ring.setAlphaF(0.85f);
    // A 2-px line along a rectangle inset 2, with corners of radius 3. The
    // straight sides are plain rectangles and only the corners are stroked:
    // stroking the whole outline rasterises the whole area, on every repaint
    // of a grid that scrolls with each key.
    const QRectF line = QRectF(area).adjusted(2, 2, -2, -2);
    const double radius = 3;
    // The corners need 3 on each side, so an area of 10 or less in width or height, which leaves a
    // line of 6 or less after the inset, gets no ring.
    if (line.width() <= 2 * radius || line.height() <= 2 * radius)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // For a cell of 100 by 24 the line is 96 by 20, so the straight parts are 90 and 14 long. Each
    // bar reaches 1 px to either side of the line, which keeps the ring inside the cell.
    const double along = line.width() - 2 * radius;
    const double down = line.height() - 2 * radius;
    painter.fillRect(QRectF(line.left() + radius, line.top() - 1, along, 2), ring);
    painter.fillRect(QRectF(line.left() + radius, line.bottom() - 1, along, 2), ring);
    painter.fillRect(QRectF(line.left() - 1, line.top() + radius, 2, down), ring);
    painter.fillRect(QRectF(line.right() - 1, line.top() + radius, 2, down), ring);
    // Flat caps end the arcs exactly where the bars begin. The ring colour is translucent, so
    // longer caps would overlap the bars and show as darker spots.
    painter.setPen(QPen(ring, 2, Qt::SolidLine, Qt::FlatCap));
    painter.setBrush(Qt::NoBrush);
    const double corner = 2 * radius;
    // drawArc() takes sixteenths of a degree, counter-clockwise from three o'clock. Each arc
    // sweeps a quarter: starting at 90 for the top left, 0 for the top right, 270 for the bottom
    // right and 180 for the bottom left.
    painter.drawArc(QRectF(line.left(), line.top(), corner, corner), 90 * 16, 90 * 16);
    painter.drawArc(QRectF(line.right() - corner, line.top(), corner, corner), 0, 90 * 16);
    painter.drawArc(QRectF(line.right() - corner, line.bottom() - corner, corner, corner), 270 * 16,
                    90 * 16);
    painter.drawArc(QRectF(line.left(), line.bottom() - corner, corner, corner), 180 * 16, 90 * 16);
    painter.restore();
}

// ---------------------------------------------------------------- status bar

StatusBar::StatusBar(std::shared_ptr<Workspace> workspace, QWidget* parent)
    : QWidget(parent)
    , workspace_(std::move(workspace)) {
    makeBar(this);
    setFixedHeight(22);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 0, 12, 0);
    layout->setSpacing(8);
    reference_ = captionLabel(this, Font::gutterFont);
    reference_->setFont(DesignTokens::monospaced(reference_->font()));
    value_ = captionLabel(this, Font::cellFont);
    value_->setFont(DesignTokens::monospaced(value_->font()));
    provenance_ = captionLabel(this);
    hint_ = captionLabel(this);
    setSecondary(reference_);
    setSecondary(hint_, 0.6);
    layout->addWidget(reference_);
    layout->addWidget(value_, 0);
    layout->addWidget(provenance_);
    layout->addStretch(1);
    layout->addWidget(hint_);
    connect(workspace_.get(), &Workspace::changed, this, &StatusBar::refresh);
    refresh();
}

// Finds the selected cell step by step: selection, table, row, column. If one of them is missing
// or out of range, as with a column beyond the end of a short row, cell stays null and the bar
// shows the prompt.
void StatusBar::refresh() {
    const auto selected = workspace_->selectedCell();
    const ExtractedTable* table = selected ? workspace_->findTable(selected->table) : nullptr;
    const Cell* cell = nullptr;
    if (table && selected->row >= 0 && selected->row < table->rowCount()) {
        const auto& row = table->rows[static_cast<std::size_t>(selected->row)];
        if (selected->column >= 0 && selected->column < static_cast<int>(row.size()))
            cell = &row[static_cast<std::size_t>(selected->column)];
    }
    orange_ = false;
    if (cell == nullptr) {
        reference_->setText(tr("Click a cell to see where it came from"));
        value_->clear();
        value_->hide();
        provenance_->clear();
        provenance_->hide();
    } else {
        reference_->setText(qtext(cellReference(selected->row, selected->column)));
        // A cell without text reads "Empty"; one whose text is an empty string shows nothing.
        value_->setText(cell->text ? qtext(*cell->text) : tr("Empty"));
        value_->show();
        const auto text = provenanceText(*cell);
        provenance_->setVisible(text.has_value());
        provenance_->setText(text ? qtext(*text) : QString());
        orange_ = provenanceIsLow(*cell);
        // The colour is written for both outcomes, so a label that was orange for the last cell
        // returns to the secondary colour.
        QPalette palette = provenance_->palette();
        palette.setColor(QPalette::WindowText,
                         orange_ ? DesignTokens::colour(Colour::warningText, palette)
                                 : palette.color(QPalette::PlaceholderText));
        provenance_->setPalette(palette);
    }
    const bool issues = !workspace_->documentIssueCells().empty();
    hint_->setText(issues ? tr("%1 next to check").arg(shortcutText("Ctrl+'")) : QString());
    hint_->setVisible(issues);
}

QString StatusBar::reference() const {
    return reference_->text();
}
QString StatusBar::value() const {
    return value_->text();
}
QString StatusBar::provenance() const {
    return provenance_->text();
}
QString StatusBar::hint() const {
    // isHidden() reflects the explicit setVisible() call; isVisible() would also be false while
    // the window itself is not shown.
    return hint_->isHidden() ? QString() : hint_->text();
}

// ---------------------------------------------------------------- badge

ConfidenceBadge::ConfidenceBadge(std::shared_ptr<Workspace> workspace, QWidget* parent)
    : QToolButton(parent)
    , workspace_(std::move(workspace)) {
    setAutoRaise(true);
    setToolTip(tr("How this table was read"));
    setFont(DesignTokens::font(Font::badgeFont));
    setFixedHeight(18);
    connect(this, &QToolButton::clicked, this, &ConfidenceBadge::openPopup);
    // The counts change with the document or the table shown, not with the cell.
    connect(workspace_.get(), &Workspace::propertyChanged, this, [this](Workspace::Property p) {
        if (p == Workspace::Property::item || p == Workspace::Property::selectedTable)
            refresh();
    });
    refresh();
}

void ConfidenceBadge::refresh() {
    // Whether the badge shows is the panel's choice: only on the Tables tab.
    const ExtractedTable* table = workspace_->shownTable();
    if (table == nullptr)
        return;
    const ReadCounts counts = readCounts(*table);
    fraction_ = counts.fraction();
    setText(tr("%1% read cleanly").arg(counts.percent()));
    // Left inset 8, ring 11, gap 4 and right inset 8 around the text: a text of 90 gives 121.
    // paintEvent() uses the same numbers, starting the text at 23.
    setFixedWidth(fontMetrics().horizontalAdvance(text()) + 8 + 11 + 4 + 8);
    update();
}

QString ConfidenceBadge::percentText() const {
    return text();
}

namespace {

// The fill of the confidence badge's capsule.
QColor capsuleFill(const QPalette& palette) {
    // Shared by paintEvent() and ringColour(), so the ring's contrast is measured on the fill that
    // is painted.
    return DesignTokens::withAlpha(palette.color(QPalette::PlaceholderText), 0.12);
}

} // namespace

QColor ConfidenceBadge::ringColour() const {
    QColor ink = DesignTokens::colour(Colour::warningSymbol, palette());
    // The qualifier is needed: inside the class the plain name finds this method, not the function
    // that maps a fraction to a colour.
    switch (vx::ringColour(fraction_)) {
    case RingColour::green:
        ink = DesignTokens::colour(Colour::statusDone, palette());
        break;
    case RingColour::secondary:
        ink = palette().color(QPalette::PlaceholderText);
        break;
    case RingColour::orange:
        break;
    }
    // The ring stands on the capsule, a shade darker than the window.
    const QColor ground =
        DesignTokens::over(capsuleFill(palette()), palette().color(QPalette::Window));
    return DesignTokens::readableInk(ink, ground, DesignTokens::minimumSymbolContrast);
}

void ConfidenceBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(capsuleFill(palette()));
    painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    // The ring's box is 11 wide, starting at 8; the half pixel and the size of 10 centre the
    // circle in it. With a height of 18 the top is (18 - 11) / 2 + 0.5 = 4, leaving 4 above and
    // below.
    const QRectF ring(8.5, (height() - 11) / 2.0 + 0.5, 10, 10);
    QColor track = palette().color(QPalette::PlaceholderText);
    track.setAlphaF(0.3f);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(track, 2, Qt::SolidLine, Qt::FlatCap));
    painter.drawEllipse(ring);
    painter.setPen(QPen(ringColour(), 2, Qt::SolidLine, Qt::RoundCap));
    // Starts at twelve o'clock, and the minus sign makes it run clockwise. A fraction of 0.75
    // gives 0.75 * 360 * 16 = 4320, three quarters of the track.
    painter.drawArc(ring, 90 * 16, -static_cast<int>(std::round(fraction_ * 360 * 16)));
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(QRectF(8 + 11 + 4, 0, width() - 23, height()), Qt::AlignVCenter, text());
}

void ConfidenceBadge::showIssues(CellState bit) {
    // The filter goes in first, so that the jump to the next issue is made under it.
    workspace_->setIssueFilter(bit);
    workspace_->selectNextIssue(true);
}

void ConfidenceBadge::openPopup() {
    const auto table = workspace_->currentTable();
    if (!table)
        return;
    const ReadCounts counts = readCounts(*table);
    auto* popup = new QFrame(this, Qt::Popup);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->setFixedWidth(280);
    auto* layout = new QGridLayout(popup);
    layout->setContentsMargins(12, 12, 12, 12);
    auto* title = new QLabel(tr("%1 × %2 table · %3 cells")
                                 .arg(table->rowCount())
                                 .arg(table->columnCount())
                                 .arg(counts.nonEmpty),
                             popup);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title, 0, 0, 1, 2);
    struct Row {
        int count;
        QString words;
        // The raw CellState value that the Show button filters by; 0 marks the row of clean cells,
        // which has no button.
        std::int64_t bit;
    };
    // These bits must match the flags of CellState, as they are turned into one without a check.
    const Row rows[] = {{counts.clean(), tr(" read cleanly"), 0},
                        {counts.low, tr(" low confidence"), 1},
                        {counts.recovered, tr(" re-read by OCR"), 2},
                        {counts.edited, tr(" edited by you"), 4},
                        {counts.filled, tr(" dates carried down"), 8}};
    int line = 1;
    for (const Row& row : rows) {
        layout->addWidget(new QLabel(QString::number(row.count) + row.words, popup), line, 0);
        if (row.bit != 0 && row.count >= 1) {
            auto* show = new QPushButton(tr("Show"), popup);
            // Copied into the click handler by value: rows is local and gone by the time the user
            // clicks.
            const CellState bit{row.bit};
            connect(show, &QPushButton::clicked, this, [this, popup, bit] {
                // Closing only schedules the deletion, so the handler can still run to its end
                // although its button belongs to the popup.
                popup->close();
                showIssues(bit);
            });
            layout->addWidget(show, line, 1);
        }
        ++line;
    }
    auto* route = new QLabel(qtext(counts.route), popup);
    setSecondary(route);
    layout->addWidget(route, line, 0, 1, 2);
    popup->move(mapToGlobal(QPoint(0, height())));
    popup->show();
}

// ---------------------------------------------------------------- review bar

ReviewBar::ReviewBar(std::shared_ptr<Workspace> workspace, QWidget* parent)
    : QWidget(parent)
    , workspace_(std::move(workspace)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 4, 8, 4);
    column->setSpacing(4);
    auto* controls = new QFrame(this);
    controls_ = controls;
    controls->setFixedHeight(oneLineHeight);
    controls->setAutoFillBackground(true);
    controls->setFrameShape(QFrame::StyledPanel);
    // The title and tools lead, the buttons trail; on a narrow panel the
    // buttons go to a second line (see fitControls).
    lines_ = new QBoxLayout(QBoxLayout::LeftToRight, controls);
    lines_->setContentsMargins(12, 0, 12, 0);
    lines_->setSpacing(8);
    auto* leading = new QWidget(controls);
    auto* trailing = new QWidget(controls);
    for (QWidget* part : {leading, trailing})
        lines_->addWidget(part, 1);
    auto* row = new QHBoxLayout(leading);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    title_ = new QLabel(leading);
    QFont font = DesignTokens::font(Font::calloutFont);
    font.setWeight(QFont::DemiBold);
    title_->setFont(font);
    row->addWidget(title_);
    auto* divider = new QFrame(leading);
    divider->setFrameShape(QFrame::VLine);
    divider->setFixedHeight(18);
    row->addWidget(divider);
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    // The position in this list is the value of ReviewTool: the buttons cast their index to it and
    // refresh() casts back, so the list and the enum must keep the same order.
    const std::pair<const char*, QString> tools[4] = {
        {"arrow.up.and.down.and.arrow.left.and.right", tr("Move lines")},
        {"rectangle.split.3x1", tr("Add a column line (or %1-click)").arg(shortcutText("Alt"))},
        {"rectangle.split.1x2", tr("Add a row line (or %1-click)").arg(shortcutText("Shift+Alt"))},
        {"eraser", tr("Remove a line (or double-click it)")}};
    for (int index = 0; index < 4; ++index) {
        auto* button = new QToolButton(leading);
        button->setCheckable(true);
        button->setIcon(Icons::icon(tools[index].first));
        button->setToolTip(tools[index].second);
        button->setText(QStringLiteral("MCRE").mid(index, 1));
        group->addButton(button, index);
        tools_[index] = button;
        row->addWidget(button);
        // clicked is not emitted by setChecked(), so refresh() can check a button without setting
        // the tool again.
        connect(button, &QToolButton::clicked, this,
                [this, index] { workspace_->setReviewTool(static_cast<ReviewTool>(index)); });
    }
    row->addStretch(1);
    auto* buttons = new QHBoxLayout(trailing);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(8);
    buttons->addStretch(1);
    reread_ = new QPushButton(Icons::icon("arrow.trianglehead.2.clockwise"),
                              tr("Re-read empty cells"), trailing);
    reread_->setToolTip(
        tr("Second OCR pass on empty cells (numbers only; two readings must agree) — %1")
            .arg(shortcutText("Ctrl+Shift+R")));
    // Set apart from the text, which fitControls() empties or replaces with an ellipsis.
    reread_->setAccessibleName(tr("Re-read empty cells"));
    connect(reread_, &QPushButton::clicked, this, [this] { workspace_->rereadEmptyCells(); });
    buttons->addWidget(reread_);
    auto* revert = new QPushButton(tr("Revert"), trailing);
    connect(revert, &QPushButton::clicked, this, [this] { workspace_->revertReview(); });
    buttons->addWidget(revert);
    done_ = new QPushButton(tr("Done"), trailing);
    done_->setDefault(true);
    connect(done_, &QPushButton::clicked, this, [this] { workspace_->finishReview(); });
    buttons->addWidget(done_);
    auto* help = new QToolButton(trailing);
    help->setIcon(Icons::icon("questionmark.circle"));
    help->setText(QStringLiteral("?"));
    help->setAutoRaise(true);
    connect(help, &QToolButton::clicked, this, [help] {
        auto* popup = new QFrame(help, Qt::Popup);
        popup->setAttribute(Qt::WA_DeleteOnClose);
        auto* grid = new QGridLayout(popup);
        grid->setContentsMargins(12, 12, 12, 12);
        grid->setHorizontalSpacing(12);
        grid->setVerticalSpacing(4);
        int line = 0;
        for (const auto& [gesture, effect] : helpRows()) {
            auto* left = new QLabel(gesture, popup);
            left->setFont(DesignTokens::monospaced(DesignTokens::font(Font::calloutFont)));
            grid->addWidget(left, line, 0);
            grid->addWidget(new QLabel(effect, popup), line, 1);
            ++line;
        }
        popup->move(help->mapToGlobal(QPoint(0, help->height())));
        popup->show();
    });
    buttons->addWidget(help);
    column->addWidget(controls);
    // It wraps rather than lose its end: the promise that nothing is invented
    // is the part a reviewer needs.
    instruction_ =
        new QLabel(tr("Drag lines to fix columns and rows. Click a row number to set header "
                      "rows. Values only move between cells; nothing is invented."),
                   this);
    auto* instruction = instruction_;
    instruction->setWordWrap(true);
    instruction->setFont(DesignTokens::font(Font::captionFont));
    setSecondary(instruction);
    column->addWidget(instruction);
    connect(workspace_.get(), &Workspace::changed, this, &ReviewBar::refresh);
    refresh();
}

// The help popup's rows in the order shown, gesture first and effect second. Gestures with
// modifier keys go through shortcutText() to get the platform's spelling.
std::vector<std::pair<QString, QString>> ReviewBar::helpRows() {
    return {{tr("Drag"), tr("Move a line")},
            {tr("%1-click").arg(shortcutText("Alt")), tr("Add a column line")},
            {tr("%1-click").arg(shortcutText("Shift+Alt")), tr("Add a row line")},
            {tr("Double-click"), tr("Remove a line")},
            {tr("Row number"), tr("Toggle header rows")},
            {shortcutText("Ctrl+Z"), tr("Undo a change")},
            {tr("Return"), tr("Done")}};
}

void ReviewBar::refresh() {
    // Falls back to 1 when there is no table under review or its position is not found, so the
    // title still has a number.
    int number = 1;
    if (const auto review = workspace_->reviewTable())
        number = tablePosition(workspace_->item().document, *review).value_or(1);
    title_->setText(tr("Reviewing Table %1").arg(number));
    const int tool = static_cast<int>(workspace_->reviewTool());
    if (tool >= 0 && tool < 4)
        tools_[tool]->setChecked(true);
    reread_->setEnabled(!workspace_->isRereading());
    // Last, because the re-read state may have changed the button's label and with it the width
    // needed.
    fitControls();
}

void ReviewBar::fitControls() {
    // One line with the re-read button's label while it fits; else one line
    // with its symbol alone (the label stays its accessible name); else the
    // buttons, labelled again, on a second line under the title and tools.
    const QString label =
        workspace_->isRereading() ? QStringLiteral("…") : tr("Re-read empty cells");
    const QMargins margins = layout()->contentsMargins();
    // The room inside the column's margins of 8 on each side: a bar 400 wide leaves 384.
    const int room = width() - margins.left() - margins.right();
    const auto fits = [&] { return controls_->minimumSizeHint().width() <= room; };
    // Fitting starts from the one-line state. Without the reset, a bar left on two lines would be
    // measured in that form and would not find its way back when it widens.
    lines_->setDirection(QBoxLayout::LeftToRight);
    lines_->setContentsMargins(12, 0, 12, 0);
    lines_->setSpacing(8);
    controls_->setFixedHeight(oneLineHeight);
    reread_->setText(label);
    if (fits())
        return;
    reread_->setText(QString());
    if (fits())
        return;
    reread_->setText(label);
    lines_->setDirection(QBoxLayout::TopToBottom);
    lines_->setContentsMargins(12, 4, 12, 4);
    lines_->setSpacing(2);
    controls_->setFixedHeight(2 * oneLineHeight - 4);
}

void ReviewBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitControls();
}

QString ReviewBar::title() const {
    return title_->text();
}

QToolButton* ReviewBar::toolButton(ReviewTool tool) const {
    return tools_[static_cast<int>(tool)];
}

// ---------------------------------------------------------------- toast

namespace {

// The clock used when the view is given none: a single-shot timer that calls ended when the time
// is up.
class TimerShownTime final : public ToastView::ShownTime {
public:
    TimerShownTime() {
        timer_.setSingleShot(true);
        // ended is read when the timer fires, so it can be set after construction, as ToastView
        // does. No context object is needed, since the timer is a member and dies with this
        // object.
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (ended)
                ended();
        });
    }
    void start(std::chrono::milliseconds length) override { timer_.start(length); }
    void stop() override { timer_.stop(); }
    bool running() const override { return timer_.isActive(); }

private:
    QTimer timer_;
};

} // namespace

ToastView::ToastView(std::shared_ptr<Workspace> workspace, QWidget* parent,
                     std::unique_ptr<ShownTime> time)
    : QLabel(parent)
    , workspace_(std::move(workspace))
    , time_(time ? std::move(time) : std::make_unique<TimerShownTime>()) {
    setFont(DesignTokens::font(Font::calloutFont));
    setContentsMargins(16, 8, 16, 8);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setStyleSheet(
        QStringLiteral("QLabel { background: rgba(128,128,128,60); border-radius: 15px; }"));
    // Clears the workspace's message only while it is still the one shown, so a time that runs out
    // cannot take away a different message.
    time_->ended = [this] {
        if (workspace_->toast() == shown_)
            workspace_->setToast(std::nullopt);
    };
    connect(workspace_.get(), &Workspace::propertyChanged, this,
            [this](Workspace::Property property) {
                if (property == Workspace::Property::toast)
                    refresh();
            });
    // The parent must not be null: its resize events, seen in eventFilter(), keep the message
    // centred.
    parent->installEventFilter(this);
    hide();
    refresh();
}

ToastView::~ToastView() {
    // A message still shown goes with the panel.
    if (shown_ && workspace_->toast() == shown_)
        workspace_->setToast(std::nullopt);
}

void ToastView::refresh() {
    const auto message = workspace_->toast();
    // An unchanged message is left alone, so its time is not started again.
    if (message == shown_)
        return;
    shown_ = message;
    if (!message) {
        time_->stop();
        hide();
        return;
    }
    setText(qtext(*message));
    // place() uses the widget's width and height, so the size must follow the new text first.
    adjustSize();
    place();
    show();
    raise();
    time_->start(shownFor);
}

// Centres the message with its lower edge 32 above the parent's. In a parent of 600 by 400, a
// message of 200 by 36 goes to x (600 - 200) / 2 = 200 and y 400 - 32 - 36 = 332.
void ToastView::place() {
    if (parentWidget() != nullptr)
        move((parentWidget()->width() - width()) / 2, parentWidget()->height() - 32 - height());
}

bool ToastView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QLabel::eventFilter(watched, event);
}

// ---------------------------------------------------------------- table chip

TableChip::TableChip(const QString& text, bool needsReview, bool plainMarks, QWidget* parent)
    : QAbstractButton(parent)
    , needsReview_(needsReview)
    , plainMarks_(plainMarks) {
    setText(text);
    setCheckable(true);
    setFocusPolicy(Qt::NoFocus);
    setFont(DesignTokens::font(Font::calloutFont));
    // The mark is only painted, so its meaning is put into the accessible name.
    setAccessibleName(needsReview ? text + tr(", needs review") : text);
}

// Must agree with paintEvent(): inset, text, then gap and mark where a review is needed, and inset
// again.
QSize TableChip::sizeHint() const {
    const QFontMetrics metrics(font());
    int width = metrics.horizontalAdvance(text()) + 2 * horizontalInset;
    if (needsReview_)
        width += markGap + markSize(metrics);
    return {width, metrics.height() + 2 * verticalInset};
}

// The dot is 6 across whatever the font; the triangle follows it at two thirds of the line height,
// rounded down, so 16 gives 10.
int TableChip::markSize(const QFontMetrics& metrics) const {
    return plainMarks_ ? metrics.height() * 2 / 3 : 6;
}

void TableChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& colours = palette();
    QColor textColour = colours.color(QPalette::WindowText);
    if (isChecked()) {
        QColor fill = DesignTokens::colour(Colour::accentForeground, colours);
        fill.setAlphaF(0.15f);
        painter.fillPath(capsulePath(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5)), fill);
        textColour = DesignTokens::colour(Colour::chipText, colours);
    }
    const QFontMetrics metrics(font());
    const int textWidth = metrics.horizontalAdvance(text());
    const QRect textRect(horizontalInset, 0, textWidth, height());
    painter.setPen(textColour);
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, text());
    if (!needsReview_)
        return;
    const QColor orange = DesignTokens::colour(Colour::warningSymbol, colours);
    const int size = markSize(metrics);
    // QRect::right() is the last pixel inside, one less than left plus width, so 1 is added to
    // measure the gap from the text's true end.
    const QRectF mark(textRect.right() + 1 + markGap, (height() - size) / 2.0, size, size);
    if (plainMarks_) {
        // A triangle with a short stroke in the base colour, recognisable by its shape and not by
        // colour alone. At size 12 the stroke runs from 4.2 below the top to 3.6 above the bottom.
        QPainterPath triangle;
        triangle.moveTo(mark.center().x(), mark.top());
        triangle.lineTo(mark.right(), mark.bottom());
        triangle.lineTo(mark.left(), mark.bottom());
        triangle.closeSubpath();
        painter.fillPath(triangle, orange);
        painter.setPen(QPen(colours.color(QPalette::Base), 1.2));
        painter.drawLine(QPointF(mark.center().x(), mark.top() + size * 0.35),
                         QPointF(mark.center().x(), mark.bottom() - size * 0.3));
    } else {
        painter.setPen(Qt::NoPen);
        painter.setBrush(orange);
        painter.drawEllipse(mark);
    }
}

// ---------------------------------------------------------------- tables pane

TablesPane::TablesPane(std::shared_ptr<Workspace> workspace, QWidget* parent)
    : QWidget(parent)
    , workspace_(std::move(workspace)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* stripScroll = new QScrollArea(this);
    stripScroll->setFrameShape(QFrame::NoFrame);
    stripScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    stripScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    stripScroll->setWidgetResizable(true);
    auto* chipsHolder = new QWidget(stripScroll);
    chips_ = new QHBoxLayout(chipsHolder);
    chips_->setContentsMargins(12, 4, 12, 4);
    chips_->setSpacing(4);
    stripScroll->setWidget(chipsHolder);
    stripScroll->setFixedHeight(30);
    strip_ = stripScroll;
    layout->addWidget(strip_);

    banner_ = new QWidget(this);
    banner_->setFixedHeight(36);
    banner_->setAutoFillBackground(true);
    auto* bannerRow = new QHBoxLayout(banner_);
    bannerRow->setContentsMargins(12, 0, 12, 0);
    bannerRow->setSpacing(8);
    bannerIcon_ = new QLabel(banner_);
    bannerText_ = new QLabel(banner_);
    bannerText_->setFont(DesignTokens::font(Font::calloutFont));
    next_ = new QPushButton(tr("Next %1").arg(shortcutText("Ctrl+'")), banner_);
    showAll_ = new QPushButton(tr("Show All"), banner_);
    reviewGrid_ = new QPushButton(tr("Review Grid %1").arg(shortcutText("Ctrl+R")), banner_);
    // Using the banner does not take the keyboard focus from the grid.
    for (auto* button : {next_, showAll_, reviewGrid_})
        button->setFocusPolicy(Qt::NoFocus);
    bannerRow->addWidget(bannerIcon_);
    bannerRow->addWidget(bannerText_);
    bannerRow->addStretch(1);
    bannerRow->addWidget(next_);
    bannerRow->addWidget(showAll_);
    bannerRow->addWidget(reviewGrid_);
    connect(next_, &QPushButton::clicked, this, [this] { workspace_->selectNextIssue(true); });
    connect(showAll_, &QPushButton::clicked, this,
            [this] { workspace_->setIssueFilter(std::nullopt); });
    connect(reviewGrid_, &QPushButton::clicked, this, [this] {
        if (auto table = workspace_->currentTable())
            workspace_->beginReview(table->id);
    });
    layout->addWidget(banner_);

    review_ = new ReviewBar(workspace_, this);
    layout->addWidget(review_);
    grid_ = new TableGrid(workspace_, this);
    // The grid and the empty state both stretch; refresh() shows one of them at a time, so each
    // fills the same space.
    layout->addWidget(grid_, 1);
    empty_ = new EmptyStateView("No tables found", "tablecells",
                                "Nothing on these pages looks like a table. The Text tab shows "
                                "everything that was read.",
                                this);
    layout->addWidget(empty_, 1);
    status_ = new StatusBar(workspace_, this);
    layout->addWidget(status_);

    connect(workspace_.get(), &Workspace::propertyChanged, this, &TablesPane::refresh);
    rebuildStrip();
    // item is among the properties for which refresh() does not return early, so this first call
    // sets the visibility of the parts and the banner.
    refresh(Workspace::Property::item);
}

void TablesPane::refresh(Workspace::Property property) {
    using P = Workspace::Property;
    if (property == P::item || property == P::showAllTables || property == P::selectedTable)
        rebuildStrip();
    // Follows the page in view: the first table in order that has the page becomes the selected
    // one. With all tables shown at once there is nothing to switch.
    if (property == P::followPage && !workspace_->showAllTables()) {
        if (const auto page = workspace_->followPage()) {
            const ExtractedTable* current = workspace_->shownTable();
            for (const ExtractedTable* table : workspace_->tablesInOrder())
                if (std::find(table->pages.begin(), table->pages.end(), *page) !=
                    table->pages.end()) {
                    // Setting it only when it differs avoids a needless change, which could come
                    // back here as a rebuild of the strip.
                    if (current == nullptr || current->id != table->id)
                        workspace_->setSelectedTable(table->id);
                    break;
                }
        }
    }
    // The rest follows the document, the table shown, the filter and the review.
    if (property != P::item && property != P::selectedTable && property != P::issueFilter &&
        property != P::reviewTable && property != P::showAllTables)
        return;
    const bool hasTables = !workspace_->tablesInOrder().empty();
    grid_->setVisible(hasTables);
    empty_->setVisible(!hasTables);
    review_->setVisible(workspace_->isReviewing());
    refreshBanner();
}

void TablesPane::rebuildStrip() {
    // takeAt() hands over the layout item but does not delete it or its widget, so both are freed
    // here. The closing stretch has no widget, and deleting null does nothing.
    while (QLayoutItem* item = chips_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const std::vector<const ExtractedTable*> tables = workspace_->tablesInOrder();
    // A choice needs at least two tables, and none is offered while all are shown together.
    strip_->setVisible(tables.size() >= 2 && !workspace_->showAllTables());
    const ExtractedTable* current = workspace_->shownTable();
    const bool plainMarks = workspace_->services().settings != nullptr &&
                            differentiateWithoutColor(*workspace_->services().settings);
    TableChip* currentChip = nullptr;
    for (std::size_t index = 0; index < tables.size(); ++index) {
        const ExtractedTable& table = *tables[index];
        auto* chip = new TableChip(qtext(chipLabel(static_cast<int>(index), table)),
                                   table.needsReview, plainMarks, strip_->widget());
        chip->setChecked(current != nullptr && current->id == table.id);
        if (chip->isChecked())
            currentChip = chip;
        // Copied for the click handler, since the table it comes from belongs to the workspace and
        // may be gone by then.
        const Uuid id = table.id;
        connect(chip, &QAbstractButton::clicked, this, [this, id, chip] {
            // A click toggles a checkable button, so clicking the current chip would uncheck it;
            // this puts the mark back. It has to come before selectCell(), which can lead to a
            // rebuild that deletes the chip.
            chip->setChecked(true); // until the strip is rebuilt
            workspace_->selectCell(id, std::nullopt);
        });
        chips_->addWidget(chip);
        // Shown now rather than when the layout gets to it, so that the strip
        // is measured with every chip.
        chip->show();
    }
    chips_->addStretch(1);
    showCurrentChip(currentChip);
}

void TablesPane::showCurrentChip(TableChip* chip) {
    // The strip's holder is laid out at once, not at the next pass of the
    // event loop, so that the chip has its place to scroll to.
    QWidget* holder = strip_->widget();
    // As wide as the chips need, but at least the viewport: chips of 700 in a viewport of 400 give
    // 700 and can be scrolled, chips of 250 give 400.
    holder->resize(std::max(holder->minimumSizeHint().width(), strip_->viewport()->width()),
                   strip_->viewport()->height());
    chips_->invalidate();
    chips_->activate();
    if (chip != nullptr)
        strip_->ensureWidgetVisible(chip, 12, 0);
}

// Reads the chips back from the layout in display order; the stretch at the end has no widget and
// fails the cast.
std::vector<TableChip*> TablesPane::chips() const {
    std::vector<TableChip*> found;
    for (int index = 0; index < chips_->count(); ++index)
        if (auto* chip = qobject_cast<TableChip*>(chips_->itemAt(index)->widget()))
            found.push_back(chip);
    return found;
}

std::vector<QString> TablesPane::chipTexts() const {
    std::vector<QString> texts;
    for (TableChip* chip : chips())
        texts.push_back(chip->text());
    return texts;
}

// Chooses one of three states. A filter wins, even with no matching cells, so that Show All stays
// within reach; otherwise open issues raise the notice, except during a review; otherwise the
// banner is hidden. The branches share the widgets, so each one that shows the banner sets the
// buttons it needs.
void TablesPane::refreshBanner() {
    const int count = static_cast<int>(workspace_->documentIssueCells().size());
    const auto filter = workspace_->issueFilter();
    QPalette palette = banner_->palette();
    if (filter) {
        banner_->show();
        bannerIcon_->setPixmap(
            Icons::icon("line.3.horizontal.decrease.circle.fill").pixmap(14, 14));
        bannerText_->setText(qtext(filterBannerText(*filter, count)));
        // With nothing left to step to, Next is off; the notice branch turns it on again.
        next_->setEnabled(count > 0);
        showAll_->show();
        reviewGrid_->hide();
        QColor fill = palette.color(QPalette::PlaceholderText);
        fill.setAlphaF(0.06f);
        palette.setColor(QPalette::Window, fill);
    } else if (count > 0 && !workspace_->isReviewing()) {
        banner_->show();
        const bool plainMarks = workspace_->services().settings != nullptr &&
                                differentiateWithoutColor(*workspace_->services().settings);
        bannerIcon_->setPixmap(Icons::icon(plainMarks ? "exclamationmark.triangle.fill"
                                                      : "exclamationmark.circle.fill")
                                   .pixmap(14, 14));
        bannerText_->setText(qtext(reviewNoticeText(count)));
        next_->setEnabled(true);
        showAll_->hide();
        const ExtractedTable* current = workspace_->shownTable();
        // The button is offered for a table that lies on exactly one page and has grid edges to
        // edit. The null test comes first, as the other two read the table.
        reviewGrid_->setVisible(current != nullptr && current->pages.size() == 1 &&
                                workspace_->hasGridEdges(*current));
        palette.setColor(QPalette::Window, DesignTokens::colour(Colour::warningStripFill, palette));
    } else {
        banner_->hide();
    }
    // A copy of the palette was changed above; without this call the new fill would not reach the
    // banner.
    banner_->setPalette(palette);
}

QString TablesPane::bannerText() const {
    return banner_->isHidden() ? QString() : bannerText_->text();
}

bool TablesPane::bannerShown() const {
    return !banner_->isHidden();
}

} // namespace vx
