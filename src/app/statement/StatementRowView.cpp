/*
 * Paints the rows of a statement as a list with a pinned header and turns keys and clicks into
 * selection requests. The view keeps no selection of its own: input goes out through
 * actions_.select, and what shows as selected is the index the model was last given by setRows or
 * setSelected. The model also caches the height of each row's notes for one viewport width, which
 * sizeHint adds to the fixed line height. Measuring and painting the notes must use the same font,
 * margins and gaps, or the text no longer fits the row. The header and the focus ring are children
 * of the view, placed again by placeHeader.
 */
#include "app/statement/StatementRowView.h"

#include <algorithm>

#include <QFontInfo>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextLayout>
#include <QToolTip>

#include "app/common/DesignTokens.h"
#include "app/common/Icons.h"

namespace vx {

namespace {

// The size is set in pixels, so the text keeps fitting the fixed line height whatever point size
// the application font has.
QFont pixelFont(int pixels, bool monospaced = false, QFont::Weight weight = QFont::Normal) {
    QFont font = monospaced ? DesignTokens::monospaced(QFont()) : QFont();
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

using DesignTokens::withAlpha;

QColor orangeOf(const QPalette& palette) {
    return DesignTokens::colour(DesignTokens::Colour::markLowConfidence, palette);
}
QColor purpleOf(const QPalette& palette) {
    return DesignTokens::colour(DesignTokens::Colour::markRecovered, palette);
}

const char* const warningSymbol = "exclamationmark.triangle.fill";
const char* const repairSymbol = "arrow.trianglehead.2.clockwise";
const char* const repairedHelp =
    "Corrected so the balances add up. The printed text is under the description.";

// The order of the tests is the priority: a selection hides the tint of a mark, and checks win
// over repairs. In dark mode the mark tints are stronger, so a row with checks gets an alpha of
// 0.16 instead of 0.1. Most results are translucent and have to be laid over the base colour, as
// colours() does.
QColor rowTint(const StatementRow& row, bool selected, bool active, const QPalette& palette) {
    const bool dark = DesignTokens::isDark(palette);
    if (selected && !active)
        return palette.color(QPalette::Inactive, QPalette::Highlight);
    if (selected)
        return withAlpha(DesignTokens::colour(DesignTokens::Colour::accentForeground, palette),
                         dark ? 0.20 : 0.12);
    const double factor = dark ? 1.6 : 1.0;
    if (!row.checks.empty())
        return withAlpha(orangeOf(palette), 0.1 * factor);
    if (!row.repairs.empty())
        return withAlpha(purpleOf(palette), 0.08 * factor);
    return Qt::transparent;
}

// The notes under a marked row: its checks, then its repairs.
struct Note {
    // Points into the StatementRow the note was made from, so a Note must not outlive that row or
    // a change to its lists.
    const std::string* text;
    bool repair;
};

std::vector<Note> notesOf(const StatementRow& row) {
    std::vector<Note> notes;
    for (const auto& check : row.checks)
        notes.push_back({&check, false});
    for (const auto& repair : row.repairs)
        notes.push_back({&repair, true});
    return notes;
}

// Used by both measureNotes and paint to find where the note text starts.
const int noteIcon = 8;
const int noteGap = 4;

// The caption style, but never under 11 pixels and a little heavier: a note
// is what the user has to read on a marked row, on its tint.
QFont noteFont() {
    QFont font = DesignTokens::font(DesignTokens::Font::captionFont);
    // QFontInfo gives the size the font really resolves to; QFont::pixelSize() is -1 for a font
    // set in points.
    if (QFontInfo(font).pixelSize() < 11)
        font.setPixelSize(11);
    font.setWeight(QFont::Medium);
    return font;
}

// The box is tall enough never to limit the text in practice, so the result depends on the
// wrapping alone. The width is kept at 1 or more because a very narrow view makes the caller's
// subtraction negative.
int wrappedHeight(const QString& text, const QFont& font, int width) {
    return QFontMetrics(font)
        .boundingRect(QRect(0, 0, std::max(1, width), 100000), Qt::TextWordWrap, text)
        .height();
}

} // namespace

// The size is in logical pixels and the ratio is that of the device painted on, so the symbol
// stays sharp on a scaled screen.
QPixmap tintedSymbol(std::string_view symbol, const QColor& colour, int size, qreal ratio) {
    // Rounds to the nearest whole pixel: size 7 at ratio 1.5 is 10.5 and asks for 11 pixels.
    const int device = std::max(1, static_cast<int>(size * ratio + 0.5));
    QPixmap pixmap = Icons::icon(symbol).pixmap(device, device);
    // A symbol without an image becomes a transparent pixmap, since a painter cannot open a null
    // one. The fill below then leaves it transparent.
    if (pixmap.isNull()) {
        pixmap = QPixmap(device, device);
        pixmap.fill(Qt::transparent);
    }
    QPainter painter(&pixmap);
    // SourceIn keeps the alpha of the symbol's pixels and replaces their colour, so only the shape
    // is filled.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), colour);
    painter.end();
    // Changes no pixels, only the size they are drawn at: 16 pixels at ratio 2 cover 8 logical
    // ones.
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

// ---- Model ----

void StatementRowModel::setRows(std::vector<StatementRow> rows, std::optional<int> selected) {
    // A different number of rows resets the model, because nothing here works out which rows came
    // or went. With an equal number, the rows are compared one by one and only the differing ones
    // are announced.
    if (rows.size() != rows_.size()) {
        beginResetModel();
        rows_ = std::move(rows);
        selected_ = selected;
        notesHeights_.clear();
        endResetModel();
        return;
    }
    const auto before = selected_;
    std::vector<int> changed;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int row = static_cast<int>(i);
        // A moved selection changes two rows even when their contents are equal: going from row 2
        // to row 5 marks both as changed.
        const bool wasSelected = before && *before == row;
        const bool isNowSelected = selected && *selected == row;
        if (!(rows[i] == rows_[i]) || wasSelected != isNowSelected)
            changed.push_back(row);
    }
    // The comparison above needs the old rows and the old selection, so both are replaced only
    // after it.
    rows_ = std::move(rows);
    selected_ = selected;
    // -1 means not measured yet. The bound is needed because the cache stays empty until the first
    // height is asked for.
    for (const int row : changed)
        if (static_cast<std::size_t>(row) < notesHeights_.size())
            notesHeights_[static_cast<std::size_t>(row)] = -1;
    // The signals go out in a loop of their own: a receiver may read any row or its height at
    // once, and by now no changed row has a stale one.
    for (const int row : changed)
        emit dataChanged(index(row), index(row));
}

// Announces the row that loses the selection and the one that gains it, from top to bottom: going
// from 7 to 3 emits 3, then 7. An index outside the rows is stored but not announced. The cached
// heights stay, as the notes do not depend on the selection.
void StatementRowModel::setSelected(std::optional<int> selected) {
    if (selected == selected_)
        return;
    std::vector<int> changed;
    for (const auto& row : {selected_, selected})
        if (row && *row >= 0 && *row < rowCount())
            changed.push_back(*row);
    std::sort(changed.begin(), changed.end());
    selected_ = selected;
    for (const int row : changed)
        emit dataChanged(index(row), index(row));
}

// Measures a row the first time it is asked for and then answers from the cache. The cache holds
// for one width only: another width, or another number of rows, throws all heights away. The row
// must be in range, and measure may depend on nothing but the row and the width, or a cached
// height would go stale unnoticed.
int StatementRowModel::notesHeight(
    int row, int width, const std::function<int(const StatementRow&, int)>& measure) const {
    if (width != notesWidth_ || notesHeights_.size() != rows_.size()) {
        notesHeights_.assign(rows_.size(), -1);
        notesWidth_ = width;
    }
    int& height = notesHeights_[static_cast<std::size_t>(row)];
    if (height < 0)
        height = measure(rows_[static_cast<std::size_t>(row)], width);
    return height;
}

// The list is flat, so a valid parent, which is one of the rows, has no children.
int StatementRowModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

// Serves the plain text and the accessible label; the delegate does not paint from these roles but
// reads the StatementRow through rows().
QVariant StatementRowModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(rows_.size()))
        return {};
    const StatementRow& row = rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return qText(row.transaction.description);
    case Qt::AccessibleTextRole:
        return qText(rowLabel(row));
    default:
        return {};
    }
}

// ---- Delegate ----

StatementRowColours StatementRowDelegate::colours(const StatementRow& row, bool selected,
                                                  bool active, const QPalette& palette) {
    const QColor background =
        DesignTokens::over(rowTint(row, selected, active, palette), palette.color(QPalette::Base));
    // The secondary grey is quiet on a plain row but faint on a tinted one:
    // each text is made as strong as its background needs. The row number and
    // the notes are small.
    // The marks are symbols: their orange and purple deepen as far as the
    // tint under them needs.
    return {background, DesignTokens::readableText(palette, background, 1.0),
            DesignTokens::readableText(palette, background, 0.55, DesignTokens::smallTextContrast),
            DesignTokens::readableInk(orangeOf(palette), background,
                                      DesignTokens::minimumSymbolContrast),
            DesignTokens::readableInk(purpleOf(palette), background,
                                      DesignTokens::minimumSymbolContrast)};
}

// The view is the parent as well, so it outlives the delegate that asks it for the viewport width.
StatementRowDelegate::StatementRowDelegate(QListView* view)
    : QStyledItemDelegate(view)
    , view_(view) {}

// Returns the height to add below the fixed line, 0 for a row without notes. It works from the row
// and width alone, which is what lets the model cache its result.
int StatementRowDelegate::measureNotes(const StatementRow& row, int width) {
    const auto notes = notesOf(row);
    if (notes.empty())
        return 0;
    // Has to equal textWidth in paint. If this one were wider, the text could wrap to more lines
    // when painted than the row has room for.
    const int textWidth =
        width - StatementColumns::notesLeft - StatementColumns::inset - noteIcon - noteGap;
    int height = 0;
    for (const Note& note : notes)
        height += wrappedHeight(qText(*note.text), noteFont(), textWidth) + 1;
    // Drops the gap after the last note and leaves 4 pixels below it: two notes 14 high give 14 +
    // 1 + 14 + 1 = 30, and 30 - 1 + 4 = 33.
    return height - 1 + 4;
}

QSize StatementRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
    // The cast is unchecked, here and in paint and helpEvent: the view must be set directly on a
    // StatementRowModel, with no proxy model between them.
    const auto* model = static_cast<const StatementRowModel*>(index.model());
    const int width = view_->viewport()->width();
    return {width,
            StatementColumns::lineHeight + model->notesHeight(index.row(), width, &measureNotes)};
}

// Draws the whole row itself without calling the base class, so Qt's own selection and hover looks
// do not appear. The selected state comes from the model, not from the option; only the active
// state of the window is taken from there.
void StatementRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    const auto* model = static_cast<const StatementRowModel*>(index.model());
    const StatementRow& row = model->rows()[static_cast<std::size_t>(index.row())];
    const bool selected = model->isSelected(index.row());
    const bool active = option.state.testFlag(QStyle::State_Active);
    const QPalette& palette = option.palette;
    const QRect rect = option.rect;
    const StatementColumns columns{rect.width()};
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;

    const StatementRowColours shades = colours(row, selected, active, palette);
    painter->save();
    painter->fillRect(rect, shades.background);

    const QRect line(rect.left(), rect.top(), rect.width(), StatementColumns::lineHeight);
    // A row left out of the transactions reads quieter, and has no number.
    const QColor text = row.leftOut ? shades.secondary : shades.text;
    const QColor secondary = shades.secondary;

    // Gutter: mark and row number, centred together.
    const QString number = row.leftOut ? QStringLiteral("\u2013") : QString::number(row.index + 1);
    const QFont numberFont = pixelFont(10, true);
    const int numberWidth = QFontMetrics(numberFont).horizontalAdvance(number);
    // There is room for one mark, and checks win as they do in rowTint. A row with both still
    // shows its repairs among the notes.
    std::optional<QPixmap> mark;
    if (!row.checks.empty())
        mark = tintedSymbol(warningSymbol, shades.warning, 8, ratio);
    else if (!row.repairs.empty())
        mark = tintedSymbol(repairSymbol, shades.repair, 8, ratio);
    // A mark takes 8 pixels and a gap of 2, so a number 12 wide makes a group of 22, or of 12
    // without a mark. Half of what the gutter has left goes before it.
    const int gutterWidth = numberWidth + (mark ? 8 + 2 : 0);
    int x = line.left() + (StatementColumns::gutter - gutterWidth) / 2;
    if (mark) {
        painter->drawPixmap(x, line.center().y() - 4, *mark);
        x += 10;
    }
    painter->setFont(numberFont);
    painter->setPen(secondary);
    painter->drawText(QRect(x, line.top(), numberWidth + 1, line.height()),
                      Qt::AlignLeft | Qt::AlignVCenter, number);

    const int inset = StatementColumns::inset;
    // Column positions count from the left edge of the row, so the row's own left is added; the
    // inset comes off both sides.
    const auto cell = [&](int left, int width) {
        return QRect(line.left() + left + inset, line.top(), width - 2 * inset, line.height());
    };
    // Date and description.
    painter->setPen(text);
    painter->setFont(pixelFont(12, true));
    if (row.transaction.date)
        painter->drawText(cell(columns.dateLeft(), StatementColumns::date),
                          Qt::AlignLeft | Qt::AlignVCenter, qText(*row.transaction.date));
    const QFont body = pixelFont(12);
    painter->setFont(body);
    // The description takes what lies between its left edge and the amount column. Longer text
    // ends in an ellipsis, and the tooltip has it in full.
    const QRect description =
        cell(columns.descriptionLeft(), columns.amountLeft() - columns.descriptionLeft());
    painter->drawText(description, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(body).elidedText(qText(row.transaction.description),
                                                    Qt::ElideRight, description.width()));
    // Money cells.
    const auto money = [&](int left, std::optional<double> value, bool repaired) {
        // A missing value leaves the cell blank, so it cannot be mistaken for a printed zero.
        if (!value)
            return;
        const QRect box = cell(left, StatementColumns::money);
        const QFont mono = pixelFont(12, true);
        const QString shown = qText(moneyText(*value));
        painter->setFont(mono);
        painter->setPen(text);
        painter->drawText(box, Qt::AlignRight | Qt::AlignVCenter, shown);
        if (repaired) {
            const int textWidth = QFontMetrics(mono).horizontalAdvance(shown);
            // Puts the symbol just before the right-aligned figure. QRect::right() is the last
            // pixel inside the box, hence the + 1. With the box ending at 300 and text 50 wide,
            // the symbol starts at 300 - 50 - 3 - 7 = 240, which leaves 3 pixels before the figure
            // at 250.
            painter->drawPixmap(box.right() + 1 - textWidth - 3 - 7, line.center().y() - 3,
                                tintedSymbol(repairSymbol, shades.repair, 7, ratio));
        }
    };
    money(columns.amountLeft(), row.transaction.amount, row.amountRepaired);
    money(columns.balanceLeft(), row.transaction.balance, row.balanceRepaired);

    // Notes.
    int y = line.bottom() + 1;
    const QFont caption = noteFont();
    const int textLeft = rect.left() + StatementColumns::notesLeft + noteIcon + noteGap;
    // The same width as in measureNotes, as long as the row is as wide as the viewport.
    const int textWidth = rect.right() + 1 - inset - textLeft;
    for (const Note& note : notesOf(row)) {
        const QString shown = qText(*note.text);
        const int height = wrappedHeight(shown, caption, textWidth);
        const int ascent = QFontMetrics(caption).ascent();
        // Stands the icon on the baseline of the note's first line: with an ascent of 11 it spans
        // y + 3 to y + 11, also when the note wraps.
        painter->drawPixmap(rect.left() + StatementColumns::notesLeft, y + ascent - noteIcon,
                            note.repair
                                ? tintedSymbol(repairSymbol, shades.repair, noteIcon, ratio)
                                : tintedSymbol(warningSymbol, shades.warning, noteIcon, ratio));
        painter->setFont(caption);
        painter->setPen(secondary);
        painter->drawText(QRect(textLeft, y, textWidth, height), Qt::TextWordWrap | Qt::AlignLeft,
                          shown);
        // The same 1-pixel gap that measureNotes counts between notes.
        y += height + 1;
    }

    // Separator along the bottom.
    painter->setPen(QPen(DesignTokens::colour(DesignTokens::Colour::separatorLine, palette), 0.5));
    painter->drawLine(QPointF(rect.left(), rect.bottom() + 0.75),
                      QPointF(rect.right() + 1, rect.bottom() + 0.75));
    painter->restore();
}

// The point is relative to the row's top left corner. Each column takes in its left edge but not
// its right, so a point belongs to one column at most. The gutter, the notes and unrepaired money
// cells give an empty text, which the caller takes as no tooltip.
QString StatementRowDelegate::toolTipAt(const StatementRow& row, QPoint point, int width) const {
    if (point.y() >= StatementColumns::lineHeight)
        return {};
    const StatementColumns columns{width};
    const int x = point.x();
    if (x >= columns.dateLeft() && x < columns.descriptionLeft())
        return qText(dateHelpText(row.transaction));
    if (x >= columns.descriptionLeft() && x < columns.amountLeft())
        return qText(row.transaction.description);
    if (x >= columns.amountLeft() && x < columns.balanceLeft())
        return row.amountRepaired ? QObject::tr(repairedHelp) : QString();
    if (x >= columns.balanceLeft())
        return row.balanceRepaired ? QObject::tr(repairedHelp) : QString();
    return {};
}

bool StatementRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                     const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (event->type() != QEvent::ToolTip || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const auto* model = static_cast<const StatementRowModel*>(index.model());
    const StatementRow& row = model->rows()[static_cast<std::size_t>(index.row())];
    // The event and option.rect are both in viewport coordinates; the difference is the point
    // within the row that toolTipAt expects.
    const QString tip = toolTipAt(row, event->pos() - option.rect.topLeft(), option.rect.width());
    // Moving from a cell with a tip to one without must take the old tip away.
    if (tip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(event->globalPos(), tip, view);
    return true;
}

// ---- Header ----

StatementHeaderRow::StatementHeaderRow(QWidget* parent)
    : QWidget(parent) {
    setAttribute(Qt::WA_MouseTracking);
}

QSize StatementHeaderRow::sizeHint() const {
    return {400, StatementColumns::lineHeight};
}

void StatementHeaderRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPalette& pal = palette();
    painter.fillRect(rect(), pal.color(QPalette::Base));
    painter.fillRect(rect(), DesignTokens::colour(DesignTokens::Colour::headerFill, pal));
    // The same column arithmetic as the rows. The headings stand over their cells because
    // placeHeader gives the header the width of the viewport.
    const StatementColumns columns{width()};
    const int inset = StatementColumns::inset;
    painter.setFont(pixelFont(12, false, QFont::DemiBold));
    painter.setPen(pal.color(QPalette::Text));
    const auto heading = [&](int left, int w, const QString& text, int align) {
        painter.drawText(QRect(left + inset, 0, w - 2 * inset, StatementColumns::lineHeight),
                         align | Qt::AlignVCenter, text);
    };
    heading(columns.dateLeft(), StatementColumns::date, tr("Date"), Qt::AlignLeft);
    heading(columns.descriptionLeft(), columns.amountLeft() - columns.descriptionLeft(),
            tr("Description"), Qt::AlignLeft);
    heading(columns.amountLeft(), StatementColumns::money, tr("Amount"), Qt::AlignRight);
    heading(columns.balanceLeft(), StatementColumns::money, tr("Balance"), Qt::AlignRight);
    painter.fillRect(QRect(0, height() - 1, width(), 1),
                     DesignTokens::colour(DesignTokens::Colour::separatorLine, pal));
}

// Only the amount column has a tip. Elsewhere an earlier tip is hidden, and the event counts as
// handled either way.
bool StatementHeaderRow::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const StatementColumns columns{width()};
        if (help->pos().x() >= columns.amountLeft() && help->pos().x() < columns.balanceLeft())
            QToolTip::showText(help->globalPos(), tr("Negative: money out"), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

// ---- List ----

namespace {

// The focus ring over the list; it takes no clicks.
class FocusRing : public QWidget {
public:
    explicit FocusRing(QWidget* parent)
        : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(
            QPen(withAlpha(DesignTokens::colour(DesignTokens::Colour::accentForeground, palette()),
                           0.85),
                 2));
        painter.setBrush(Qt::NoBrush);
        // Inset 1 from the edges, the 2-px stroke inside that.
        painter.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 3, 3);
    }
};

} // namespace

// The model is not owned here and has to outlive its use by the view. The select action is called
// without a check, so it must be set.
StatementListView::StatementListView(StatementRowModel* model, Actions actions, QWidget* parent)
    : QListView(parent)
    , model_(model)
    , actions_(std::move(actions))
    , header_(new StatementHeaderRow(this)) {
    setModel(model);
    setItemDelegate(new StatementRowDelegate(this));
    // Turns off Qt's selection, so that the model's selected index is the only one and there are
    // no two states to keep in step.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Rows with notes are taller than plain ones, so the height of one row cannot stand for the
    // others.
    setUniformItemSizes(false);
    setResizeMode(QListView::Adjust);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    // Reserves one line above the viewport for the header. The rows scroll below that strip, which
    // is what keeps the header pinned.
    setViewportMargins(0, StatementColumns::lineHeight, 0, 0);
    auto* ring = new FocusRing(this);
    ring->setObjectName("focusRing");
    ring->hide();
}

// Lays the header over the top margin, aligned with the viewport rather than the whole view, so a
// scroll bar that takes width narrows both alike. The ring covers the whole view and is raised
// above the header.
void StatementListView::placeHeader() {
    header_->setGeometry(viewport()->geometry().left(), frameWidth(), viewport()->width(),
                         StatementColumns::lineHeight);
    if (auto* ring = findChild<QWidget*>("focusRing", Qt::FindDirectChildrenOnly)) {
        ring->setGeometry(rect());
        ring->raise();
    }
}

void StatementListView::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    placeHeader();
    // The width decides how the notes wrap, so the row heights have to be asked for again. The
    // base class goes first, so that the viewport has its new size.
    doItemsLayout();
}

void StatementListView::showEvent(QShowEvent* event) {
    QListView::showEvent(event);
    placeHeader();
    // Queued, so the focus is taken after the show event has been dealt with. Passing the view as
    // context drops the call if the view is destroyed before it runs.
    QMetaObject::invokeMethod(
        this, [this] { setFocus(Qt::OtherFocusReason); }, Qt::QueuedConnection);
}

void StatementListView::focusInEvent(QFocusEvent* event) {
    QListView::focusInEvent(event);
    if (auto* ring = findChild<QWidget*>("focusRing", Qt::FindDirectChildrenOnly)) {
        // Brings the ring to the current size and to the top before it appears.
        placeHeader();
        ring->show();
    }
}

void StatementListView::focusOutEvent(QFocusEvent* event) {
    QListView::focusOutEvent(event);
    if (auto* ring = findChild<QWidget*>("focusRing", Qt::FindDirectChildrenOnly))
        ring->hide();
}

// Up and Down ask for the neighbouring row and stop at the ends: with 5 rows, Down on row 4 asks
// for row 4 again. With nothing selected, both keys pick row 0. The model is not changed here;
// that is left to the select action.
void StatementListView::keyPressEvent(QKeyEvent* event) {
    const int count = model_->rowCount();
    const auto selected = model_->selectedIndex();
    if ((event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) && count > 0) {
        int target = 0;
        if (selected)
            target = std::clamp(*selected + (event->key() == Qt::Key_Up ? -1 : 1), 0, count - 1);
        actions_.select(target, false);
        scrollTo(model_->index(target), QAbstractItemView::EnsureVisible);
        event->accept();
        return;
    }
    // Return opens the selected row. Auto-repeat is left out, so holding the key down opens it
    // once.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        !event->isAutoRepeat() && selected) {
        actions_.select(*selected, true);
        event->accept();
        return;
    }
    // Other keys go on to the parent widget. QListView's own handling is not called, so its
    // type-to-search and Home or End moves do not happen here.
    event->ignore();
}

// A click with any button takes the focus, but only the left one selects. A click below the last
// row leaves the selection as it is.
void StatementListView::mousePressEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    setFocus(Qt::MouseFocusReason);
    if (index.isValid() && event->button() == Qt::LeftButton)
        actions_.select(index.row(), false);
    event->accept();
}

// Qt delivers an ordinary press before the double click, so the row has already been requested
// once without opening when this asks to open it.
void StatementListView::mouseDoubleClickEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    setFocus(Qt::MouseFocusReason);
    if (index.isValid() && event->button() == Qt::LeftButton)
        actions_.select(index.row(), true);
    event->accept();
}

// Kept from the base class, which would otherwise treat a move with the button down as a drag over
// items.
void StatementListView::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
}

// The press has already done the work. As the base class is not called, the view's clicked signal
// is not emitted.
void StatementListView::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
}

void StatementListView::paintEvent(QPaintEvent* event) {
    QListView::paintEvent(event);
}

} // namespace vx
