/*
 * Draws the extracted tables as a scrolling grid and turns mouse and key input into calls on the
 * shared Workspace. The state lives in the workspace: a change there comes back through
 * propertyChanged, which lays the sections out again or repaints single cells. All geometry is in
 * viewport coordinates and derives from the sections and the scroll bars, so painting, hit testing
 * and the placing of the one line editor must use the same offsets. rebuild must run whenever the
 * document or the listed tables change, because the sections hold pointers into the document.
 */
#include "app/documentview/TableGrid.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextOption>
#include <QTimer>
#include <QToolTip>

#include "app/common/DesignTokens.h"
#include "app/common/PerfHarness.h"
#include "app/documentview/Panes.h"
#include "app/documentview/QtText.h"
#include "app/documentview/ViewTexts.h"
#include "app/workspace/WorkspaceServices.h"
#include "export/XLSXExporter.h"
#include "platform/text/Text.h"

namespace vx {

namespace {

using DesignTokens::Colour;
using DesignTokens::Font;

// The header font wins over the numeric one. measuredWidths measures with these fonts and paintRow
// draws with them, so a font changed in only one of the two would make columns too narrow or too
// wide for their text.
QFont gridFont(bool header, bool numeric) {
    if (header)
        return DesignTokens::font(Font::cellHeaderFont);
    return DesignTokens::font(numeric ? Font::cellNumberFont : Font::cellFont);
}

QColor fainter(QColor colour, double opacity) {
    colour.setAlphaF(static_cast<float>(static_cast<double>(colour.alphaF()) * opacity));
    return colour;
}

// A missing text and an empty text give the same hint. Otherwise the text comes first, then the
// source line if the cell has fragments, then the low confidence line.
std::string cellTooltip(const Cell& cell) {
    if (!cell.text || cell.text->empty())
        return "Nothing was read here · double-click or type to enter a value";
    std::string text = *cell.text;
    if (!cell.fragments.empty()) {
        // Page indexes count from 0, so page 0 is shown as "Page 1". Only the first fragment names
        // the page, even if the cell has several.
        text += "\nPage " + std::to_string(cell.fragments.front().provenance.page + 1) + " · " +
                cellSourceLabel(cell) + " · confidence " + confidenceText(cell.minimumConfidence());
    }
    if (cellState(cell).contains(CellState::lowConfidence))
        text += "\nLow confidence · check against the page";
    return text;
}

} // namespace

// The top right corner holds one mark at most, with low confidence winning over recovered; the
// edited mark has the top left corner and can appear beside either. The painter's state is saved
// and restored, so the caller's pen, brush and antialiasing stay as they were.
void drawCellMarks(QPainter& painter, const QRectF& cell, CellState state,
                   bool differentiateWithoutColor, const QPalette& palette, const QColor& ground) {
    // Every mark's colour is worked out against `ground`, so the caller has to pass the colour
    // really under the mark, with tints and selection already blended in.
    const auto ink = [&palette, &ground](Colour token) {
        return DesignTokens::readableInk(DesignTokens::colour(token, palette), ground,
                                         DesignTokens::minimumSymbolContrast);
    };
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (state.contains(CellState::lowConfidence)) {
        // For a cell whose right edge is 100 and top is 20, the triangle's corners are (94, 20),
        // (100, 20) and (100, 26), filling the corner itself.
        const QRectF frame(cell.right() - 6, cell.top(), 6, 6);
        QPainterPath triangle;
        triangle.moveTo(frame.topLeft());
        triangle.lineTo(frame.topRight());
        triangle.lineTo(frame.bottomRight());
        triangle.closeSubpath();
        painter.fillPath(triangle, ink(Colour::markLowConfidence));
        if (differentiateWithoutColor) {
            // The exclamation mark, drawn as a stroke and a dot in black.
            painter.setPen(QPen(Qt::black, 1.0));
            // With the same numbers x is 98.5, where the slanted side is at y 24.5. The stroke
            // from 20.5 to 22.5 and the dot at 23.5 therefore stay inside the triangle.
            const double x = frame.right() - 1.5;
            painter.drawLine(QPointF(x, frame.top() + 0.5), QPointF(x, frame.top() + 2.5));
            painter.drawPoint(QPointF(x, frame.top() + 3.5));
        }
    } else if (state.contains(CellState::recovered)) {
        // A circular arrow in purple.
        const QColor purple = ink(Colour::markRecovered);
        const QRectF frame(cell.right() - 8, cell.top() + 1, 7, 7);
        painter.setPen(QPen(purple, 1.3));
        // Qt counts arc angles in sixteenths of a degree, counterclockwise from three o'clock.
        // Starting at 30 degrees and running 300 leaves a gap of 60 degrees on the right, where
        // the arrow head goes.
        painter.drawArc(frame.adjusted(1, 1, -1, -1), 30 * 16, 300 * 16);
        QPainterPath head;
        head.moveTo(frame.right(), frame.top() + 1);
        head.lineTo(frame.right(), frame.top() + 4);
        head.lineTo(frame.right() - 3, frame.top() + 3);
        head.closeSubpath();
        painter.fillPath(head, purple);
    }
    if (state.contains(CellState::edited)) {
        const QColor blue = ink(Colour::markEdited);
        if (!differentiateWithoutColor) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(blue);
            painter.drawEllipse(QRectF(cell.left() + 2, cell.top() + 2, 4, 4));
        } else {
            // A pencil: a slanted stroke with its tip.
            painter.setPen(QPen(blue, 1.6));
            painter.drawLine(QPointF(cell.left() + 3, cell.top() + 8),
                             QPointF(cell.left() + 8, cell.top() + 3));
        }
    }
    painter.restore();
}

// The full height in the scrolled content, whatever is on screen. `title` is 0 when a single table
// is shown, so the same sum serves both modes.
int TableGrid::Section::height() const {
    return title + bandHeight + table->rowCount() * rowHeight;
}

// Measured from the section's own top, not from the viewport's, so callers add sectionOffset. The
// minimum keeps a header count larger than the table from making the header taller than the
// section.
int TableGrid::Section::headerBottom() const {
    return title + bandHeight + std::min(table->headerRowCount, table->rowCount()) * rowHeight;
}

// Column widths are fractional, so the sum is rounded up; rounding down could leave the last part
// of a pixel out of the scroll range.
int TableGrid::Section::contentWidth() const {
    double width = gutterWidth;
    for (double w : widths)
        width += w;
    return static_cast<int>(std::ceil(width));
}

// The editor is created before rebuild is called, since rebuild ends in syncEditor, which uses it.
// As a child of the viewport it can take cellRect's coordinates unchanged.
TableGrid::TableGrid(std::shared_ptr<Workspace> workspace, QWidget* parent)
    : QAbstractScrollArea(parent)
    , workspace_(std::move(workspace)) {
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::NoFrame);
    // Without tracking, moves arrive only while a button is down, and the resize cursor over a
    // column edge would not appear on hover.
    viewport()->setMouseTracking(true);
    // Qt no longer clears the background before a paint, so paintEvent has to fill every dirty
    // rectangle itself.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    editor_ = new QLineEdit(viewport());
    editor_->setFrame(false);
    editor_->hide();
    editor_->installEventFilter(this);
    connect(workspace_.get(), &Workspace::propertyChanged, this, &TableGrid::propertyChanged);
    installGridAccessibility();
    rebuild();
}

TableGrid::~TableGrid() = default;

// Changes that can alter the layout rebuild the sections; the issue filter only changes opacity,
// so a repaint is enough.
void TableGrid::propertyChanged(Workspace::Property property) {
    using P = Workspace::Property;
    switch (property) {
    case P::item:
    case P::selectedTable:
    case P::showAllTables:
    case P::columnWidths:
    case P::reviewTable:
        rebuild();
        break;
    case P::issueFilter:
        viewport()->update();
        break;
    case P::selectedCell: {
        updateCell(shownSelection_);
        // The cell just left is remembered before revealCell runs. That call may scroll, and
        // scrollContentsBy then has to mark both the old and the new cell at their moved places.
        leftSelection_ = shownSelection_;
        shownSelection_ = workspace_->selectedCell();
        updateCell(shownSelection_);
        if (shownSelection_) {
            announceSelectedCell(this, *shownSelection_);
            // While a cell is being edited the line editor keeps the focus; taking it here would
            // send the next keys to the grid.
            if (!workspace_->editingCell())
                setFocus();
            if (workspace_->selectionFromKeyboard()) {
                // The flag is used up here, so a later selection by mouse does not scroll the
                // grid. A clicked cell stays where it is even if it is partly hidden.
                workspace_->setSelectionFromKeyboard(false);
                revealCell(*shownSelection_);
            }
        }
        break;
    }
    case P::editingCell:
        // The editor is hidden first and the grid takes the focus afterwards, so arrow keys work
        // again as soon as editing ends.
        syncEditor();
        if (!workspace_->editingCell())
            setFocus();
        break;
    default:
        break;
    }
}

// Measuring asks for the text width of cell after cell, so the result is cached per table. An
// entry counts only if both the fonts and the workspace revision match; a stale one is overwritten
// below.
std::vector<double> TableGrid::measuredWidths(const ExtractedTable& table,
                                              const std::set<int>& numeric) {
    const QString fonts = gridFont(true, false).toString() + '|' +
                          gridFont(false, true).toString() + '|' +
                          gridFont(false, false).toString();
    // Measured widths are kept by the workspace while the table and the fonts
    // stay the same.
    auto& cache = workspace_->measuredWidths();
    auto found = cache.find(table.id);
    if (found != cache.end() && found->second.fonts == fonts &&
        found->second.revision == workspace_->revision())
        return found->second.widths;
    const QFontMetricsF header(gridFont(true, false));
    const QFontMetricsF number(gridFont(false, true));
    const QFontMetricsF plain(gridFont(false, false));
    const MeasureText measure = [&](const std::string& text, bool isHeader, bool isNumber) {
        const QFontMetricsF& metrics = isHeader ? header : (isNumber ? number : plain);
        return metrics.horizontalAdvance(qtext(text));
    };
    std::vector<double> widths;
    for (int column = 0; column < table.columnCount(); ++column)
        widths.push_back(measuredColumnWidth(table, column, numeric.count(column) > 0, measure));
    cache[table.id] = Workspace::MeasuredWidths{workspace_->revision(), fonts, widths};
    return widths;
}

// Returns an empty list for a table that is not laid out, so callers check the size before they
// index.
std::vector<double> TableGrid::widths(const Uuid& table) const {
    for (const auto& section : sections_)
        if (section.table->id == table)
            return section.widths;
    return {};
}

// Lays out every section from nothing: measured widths first, then the stored ones over them, then
// the running top. For sections 300 and 200 high the tops are 0 and 300, and the content is 500
// high.
void TableGrid::rebuild() {
    // The sections point into the document, which this grid rebuilds on every
    // change of it: a new grid or a new table copies nothing.
    std::vector<const ExtractedTable*> listed;
    if (workspace_->showAllTables())
        listed = workspace_->tablesInOrder();
    else if (const ExtractedTable* current = workspace_->shownTable())
        listed.push_back(current);
    sections_.clear();
    int top = 0;
    for (const ExtractedTable* shown : listed) {
        const ExtractedTable& table = *shown;
        Section section;
        section.table = shown;
        section.numeric = workspace_->numericColumnsOf(table);
        section.widths = measuredWidths(table, section.numeric);
        const auto stored = workspace_->columnWidths().find(table.id);
        if (stored != workspace_->columnWidths().end())
            for (const auto& [column, width] : stored->second)
                if (column >= 0 && column < static_cast<int>(section.widths.size()))
                    section.widths[static_cast<std::size_t>(column)] = width;
        // A title height of 0 also tells scrollContentsBy that a single table is shown without a
        // heading.
        section.title = workspace_->showAllTables() ? titleHeight : 0;
        section.number = tablePosition(workspace_->item().document, table.id).value_or(1);
        section.top = top;
        top += section.height();
        sections_.push_back(std::move(section));
    }
    shownSelection_ = workspace_->selectedCell();
    // The scroll ranges come first, because a shorter table can pull the scroll position back and
    // the editor's place depends on it.
    syncScrollBars();
    syncEditor();
    viewport()->update();
}

// The width is that of the widest section and the height is the bottom of the last. Content 900
// high in a view of 600 gives a range of 0 to 300; content that fits gives 0 to 0.
void TableGrid::syncScrollBars() {
    int width = 0;
    int height = 0;
    for (const auto& section : sections_) {
        width = std::max(width, section.contentWidth());
        height = section.top + section.height();
    }
    horizontalScrollBar()->setRange(0, std::max(0, width - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    verticalScrollBar()->setRange(0, std::max(0, height - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(rowHeight);
}

void TableGrid::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    syncScrollBars();
    syncEditor();
}

// Qt calls this after the scroll bars have their new values, so cellRect and sectionOffset already
// give the positions after the move. The editor is moved on every path, including those that end
// in a full repaint.
void TableGrid::scrollContentsBy(int dx, int dy) {
    syncEditor();
    // One table moved up or down under its pinned header: the body rows on
    // screen are moved as they are drawn and only the rows coming into view,
    // the header and the bottom of the focus ring are drawn again.
    const int height = viewport()->height();
    const bool oneTable = sections_.size() == 1 && sections_.front().title == 0;
    // The order of the tests matters: with no sections `oneTable` is false and the call on front()
    // is not reached. A jump of half the view or more leaves too little to reuse, so everything is
    // drawn again.
    if (dx != 0 || !oneTable || sectionOffset(sections_.front()) != 0 ||
        std::abs(dy) >= height / 2) {
        viewport()->update();
        return;
    }
    const int pinned = sections_.front().headerBottom();
    const int ring = 8; // the ring's bottom edge with its rounded corners
    // In a view 600 high with a pinned header of 80, the moved part is 600 - 80 - 8 = 512 high.
    // The straight sides of the focus ring look the same after a vertical move, so only its bottom
    // has to be kept out.
    const QRect body(0, pinned, viewport()->width(), height - pinned - ring);
    if (body.height() <= std::abs(dy)) {
        viewport()->update();
        return;
    }
    viewport()->scroll(0, dy, body);
    // The cells marked for drawing before the move are marked again where they are now.
    updateCell(leftSelection_);
    updateCell(shownSelection_);
    // The header's lines reach into the row under it, which is drawn again whole.
    viewport()->update(QRect(0, 0, viewport()->width(), pinned + rowHeight));
    viewport()->update(QRect(0, height - ring, viewport()->width(), ring));
}

// Gives the viewport y of the section's header block, title included. Take a section at 0 that is
// 500 high with a header block of 80. At scroll 300 its bottom is at 200, and min(0, 120) keeps
// the header at 0. At scroll 450 the bottom is at 50, and min(0, -30) pushes the header up by 30.
int TableGrid::sectionOffset(const Section& section) const {
    // The header block sticks to the top while its body scrolls under it, and
    // leaves with the section's last row.
    const int scroll = verticalScrollBar()->value();
    const int top = section.top - scroll;
    const int bottom = section.top + section.height() - scroll;
    if (top >= 0)
        return top;
    return std::min(0, bottom - section.headerBottom());
}

// The cell's place in the viewport, which may lie outside the visible part. It returns nothing for
// a table that is not shown or a row outside the table. A column without a measured width counts
// as 80 wide, the same fallback paintRow draws with.
std::optional<QRect> TableGrid::cellRect(const CellRef& cell) const {
    for (const auto& section : sections_) {
        if (section.table->id != cell.table)
            continue;
        if (cell.row < 0 || cell.row >= section.table->rowCount() || cell.column < 0)
            return std::nullopt;
        double x = gutterWidth - horizontalScrollBar()->value();
        for (int c = 0; c < cell.column; ++c)
            x += c < static_cast<int>(section.widths.size())
                     ? section.widths[static_cast<std::size_t>(c)]
                     : 80;
        const double width = cell.column < static_cast<int>(section.widths.size())
                                 ? section.widths[static_cast<std::size_t>(cell.column)]
                                 : 80;
        int y = 0;
        // Header rows follow the pinned block, body rows follow the scroll position. Mixing the
        // two would put the editor or the repaint on the wrong row once the grid is scrolled.
        if (cell.row < section.table->headerRowCount)
            y = sectionOffset(section) + section.title + bandHeight + cell.row * rowHeight;
        else
            y = section.top - verticalScrollBar()->value() + section.title + bandHeight +
                cell.row * rowHeight;
        return QRect(static_cast<int>(std::round(x)), y, static_cast<int>(std::round(width)),
                     rowHeight);
    }
    return std::nullopt;
}

// The viewport x of the column's right edge. An index past the last column gives the edge of the
// last one.
std::optional<int> TableGrid::columnEdge(const Uuid& table, int column) const {
    for (const auto& section : sections_)
        if (section.table->id == table) {
            double x = gutterWidth - horizontalScrollBar()->value();
            for (int c = 0; c <= column && c < static_cast<int>(section.widths.size()); ++c)
                x += section.widths[static_cast<std::size_t>(c)];
            return static_cast<int>(std::round(x));
        }
    return std::nullopt;
}

void TableGrid::updateCell(const std::optional<CellRef>& cell) {
    if (!cell)
        return;
    // The halo of an edited cell reaches 3 outside the cell, so the cell's own rectangle would
    // leave traces of it. The right and bottom get one more for positions that fall between
    // pixels.
    if (auto rect = cellRect(*cell))
        viewport()->update(rect->adjusted(-3, -3, 4, 4));
}

// Scrolls just far enough to show the cell, and does nothing if its table is not laid out.
void TableGrid::revealCell(const CellRef& cell) {
    auto rect = cellRect(cell);
    if (!rect)
        return;
    int pinned = 0;
    for (const auto& section : sections_)
        if (section.table->id == cell.table && cell.row >= section.table->headerRowCount)
            pinned = std::max(0, sectionOffset(section)) + section.headerBottom();
    auto* vertical = verticalScrollBar();
    if (rect->top() < pinned)
        vertical->setValue(vertical->value() - (pinned - rect->top()));
    else if (rect->bottom() >= viewport()->height())
        vertical->setValue(vertical->value() + rect->bottom() - viewport()->height() + 1);
    // Sideways only while the cell's left edge is hidden, and never past it:
    // a cell wider than the view keeps its start in view.
    auto* horizontal = horizontalScrollBar();
    if (rect->left() < gutterWidth)
        horizontal->setValue(horizontal->value() - (gutterWidth - rect->left()));
    else if (rect->left() >= viewport()->width())
        horizontal->setValue(horizontal->value() + std::min(rect->right() - viewport()->width() + 1,
                                                            rect->left() - gutterWidth));
}

void TableGrid::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    // Each dirty rectangle on its own: a scroll leaves a strip at each edge,
    // and their bounding rectangle would be the whole grid.
    for (const QRect& dirty : event->region()) {
        painter.setClipRect(dirty);
        painter.fillRect(dirty, palette().color(QPalette::Base));
        for (const auto& section : sections_)
            paintSection(painter, section, dirty);
    }
    // The clip still holds the last dirty rectangle, so it is lifted before the ring is drawn
    // around the whole viewport.
    painter.setClipping(false);
    if (hasFocus())
        drawFocusRing(painter, viewport()->rect(), palette());
}

// A spontaneous show comes from the window system, such as a window being restored, and must not
// move the focus or the scroll position.
void TableGrid::showEvent(QShowEvent* event) {
    QAbstractScrollArea::showEvent(event);
    if (event->spontaneous())
        return;
    if (!workspace_->editingCell())
        setFocus(Qt::OtherFocusReason);
    // A cell chosen from elsewhere by keyboard (the next issue, a statement
    // row) is brought into view once the grid has its size.
    if (workspace_->selectedCell() && workspace_->selectionFromKeyboard()) {
        workspace_->setSelectionFromKeyboard(false);
        // The zero timer runs once the pending events, layout among them, have been handled. The
        // selection is read again then, since it may have changed, and `this` as context drops the
        // call if the grid is gone.
        QTimer::singleShot(0, this, [this] {
            if (const auto cell = workspace_->selectedCell())
                revealCell(*cell);
        });
    }
}

void TableGrid::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void TableGrid::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

// Body rows are drawn before the header block, which then covers those that have scrolled under
// it.
void TableGrid::paintSection(QPainter& painter, const Section& section, const QRect& dirty) {
    const int scroll = verticalScrollBar()->value();
    const int top = section.top - scroll;
    if (top > viewport()->height() || top + section.height() < 0)
        return;
    // Body rows: only those on screen and under the repainted area.
    const int header = std::min(section.table->headerRowCount, section.table->rowCount());
    const int bodyTop = top + section.title + bandHeight;
    // If rows were 30 high and bodyTop were -300, a dirty strip from 0 to 59 would give rows 10
    // and 11. Starting no lower than `header` keeps header rows from being drawn at their scrolled
    // place too.
    const int first = std::max(header, (std::max(dirty.top(), 0) - bodyTop) / rowHeight);
    const int last =
        std::min(section.table->rowCount() - 1, (dirty.bottom() - bodyTop) / rowHeight);
    for (int row = first; row <= last; ++row)
        paintRow(painter, section, row, bodyTop + row * rowHeight);
    // The pinned header block.
    const int offset = sectionOffset(section);
    // headerBottom already includes the title, so this rectangle covers title, letter band and
    // header rows together.
    const QRect headerRect(0, offset, viewport()->width(), section.headerBottom());
    if (!headerRect.intersects(dirty))
        return;
    painter.fillRect(headerRect, palette().color(QPalette::Base));
    if (section.title > 0) {
        QFont font = DesignTokens::font(Font::sectionTitleFont);
        painter.setFont(font);
        painter.setPen(palette().color(QPalette::Text));
        painter.drawText(QRect(12, offset + 12, viewport()->width() - 24, section.title - 16),
                         Qt::AlignLeft | Qt::AlignVCenter, tr("Table %1").arg(section.number));
    }
    paintBand(painter, section, offset + section.title);
    for (int row = 0; row < header; ++row)
        paintRow(painter, section, row, offset + section.title + bandHeight + row * rowHeight);
}

void TableGrid::paintBand(QPainter& painter, const Section& section, int y) {
    const QColor separator = DesignTokens::colour(Colour::separatorLine, palette());
    painter.fillRect(QRect(0, y, viewport()->width(), bandHeight),
                     DesignTokens::colour(Colour::gutterFill, palette()));
    QFont font = DesignTokens::monospaced(DesignTokens::font(Font::gutterFont));
    painter.setFont(font);
    double x = gutterWidth - horizontalScrollBar()->value();
    for (std::size_t column = 0; column < section.widths.size(); ++column) {
        const double width = section.widths[column];
        painter.setPen(palette().color(QPalette::PlaceholderText));
        painter.drawText(QRectF(x, y, width, bandHeight), Qt::AlignCenter,
                         qtext(XLSXExporter::columnLetter(static_cast<int>(column))));
        painter.setPen(QPen(fainter(separator, 0.6), 0.5));
        // The line is 3.5 left of the column's edge, the middle of the 7 wide zone in which
        // hitTest reports a band edge.
        painter.drawLine(QPointF(x + width - 3.5, y + 4),
                         QPointF(x + width - 3.5, y + bandHeight - 4));
        x += width;
    }
    painter.setPen(QPen(separator, 0.5));
    painter.drawLine(QPointF(0, y + bandHeight - 0.25),
                     QPointF(viewport()->width(), y + bandHeight - 0.25));
}

// `y` is the row's top in the viewport, already pinned or scrolled by the caller. Cells come
// first, then the gutter and the lines over them. `row` must be a valid index, since it is used
// without a check.
void TableGrid::paintRow(QPainter& painter, const Section& section, int row, int y) {
    const ExtractedTable& table = *section.table;
    const auto& cells = table.rows[static_cast<std::size_t>(row)];
    const bool header = row < table.headerRowCount;
    const bool dark = DesignTokens::isDark(palette());
    // Without settings the marks fall back to their coloured form.
    const bool plainMarks = workspace_->services().settings != nullptr &&
                            differentiateWithoutColor(*workspace_->services().settings);
    const auto filter = workspace_->issueFilter();
    const auto selected = workspace_->selectedCell();
    const auto editing = workspace_->editingCell();
    const bool active = isActiveWindow();
    const QColor separator = DesignTokens::colour(Colour::separatorLine, palette());
    const QColor accent = DesignTokens::colour(Colour::accentForeground, palette());
    const int scrollX = horizontalScrollBar()->value();

    painter.fillRect(QRect(0, y, viewport()->width(), rowHeight),
                     header ? DesignTokens::colour(Colour::headerFill, palette())
                            : palette().color(QPalette::Base));
    double x = gutterWidth - scrollX;
    for (std::size_t column = 0; column < cells.size(); ++column) {
        const double width = column < section.widths.size() ? section.widths[column] : 80;
        const QRectF rect(x, y, width, rowHeight);
        x += width;
        // Columns out of view are skipped before the counter, so it counts only cells that are
        // really painted.
        if (rect.right() < gutterWidth || rect.left() > viewport()->width())
            continue;
        Perf::shared().countCellBody();
        const Cell& cell = cells[column];
        const CellState state = cellState(cell);
        const CellRef ref{table.id, row, static_cast<int>(column)};
        const bool isSelected = selected && *selected == ref;
        const bool isEditing = editing && *editing == ref;
        painter.save();
        // The clip is cut with the dirty rectangle already set. It leaves 3 around the cell for
        // the editing halo and stops at the gutter, so a cell scrolled sideways does not draw over
        // the row numbers.
        painter.setClipRect(
            rect.adjusted(-3, -3, 3, 3)
                .intersected(QRectF(gutterWidth, 0, viewport()->width(), viewport()->height())),
            Qt::IntersectClip);
        if (filter && !state.intersects(*filter))
            painter.setOpacity(0.35);
        // `ground` follows each fill as one blended colour, because drawCellMarks needs the final
        // colour under the mark to choose its ink.
        QColor ground = palette().color(QPalette::Base);
        if (isSelected) {
            QColor fill = palette().color(active ? QPalette::Active : QPalette::Inactive,
                                          QPalette::Highlight);
            painter.fillRect(rect, fainter(fill, 0.18));
            ground = DesignTokens::over(fainter(fill, 0.18), ground);
        } else if (!header) {
            const QColor tint = DesignTokens::cellTint(dark, state);
            if (tint.alpha() > 0)
                painter.fillRect(rect, tint);
            ground = DesignTokens::over(tint, ground);
        }
        // A single number or date in a text column is also set as a number. Header cells are not,
        // so they stay left aligned even over numeric columns.
        const bool numeric = !header && (section.numeric.count(static_cast<int>(column)) > 0 ||
                                         (cell.text && looksLikeNumberOrDate(*cell.text)));
        const QRectF textRect = rect.adjusted(8, 0, -8, 0);
        // The line editor lies over the cell being edited, so its stored text is not drawn under
        // it.
        if (!isEditing) {
            QString text;
            QColor colour = palette().color(QPalette::Text);
            if (cell.text) {
                // simplified() turns line breaks and runs of spaces into single spaces, as a row
                // has room for one line.
                text = qtext(*cell.text).simplified();
            } else if (isSelected) {
                text = tr("Empty");
                colour = palette().color(QPalette::PlaceholderText);
            }
            double left = textRect.left();
            if (state.contains(CellState::filledDown)) {
                painter.setPen(palette().color(QPalette::PlaceholderText));
                painter.setFont(DesignTokens::font(Font::markSmallFont));
                painter.drawText(QRectF(left, rect.top(), 9, rowHeight), Qt::AlignCenter,
                                 QStringLiteral("\u2193"));
                // The arrow takes 9 at the left. Only left aligned text has to make way for it,
                // since numbers end at the right side.
                if (!numeric)
                    left += 9;
            }
            const QFont font = gridFont(header, numeric);
            painter.setFont(font);
            painter.setPen(colour);
            const QRectF area(left, rect.top(), textRect.right() - left, rowHeight);
            const QString shown =
                QFontMetricsF(font).elidedText(text, Qt::ElideRight, area.width());
            const Qt::Alignment align =
                (numeric ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
            painter.drawText(area, shown, QTextOption(align));
        }
        painter.setPen(QPen(fainter(separator, 0.6), 0.5));
        painter.drawLine(QPointF(rect.right() - 0.25, rect.top()),
                         QPointF(rect.right() - 0.25, rect.bottom()));
        if (!header)
            drawCellMarks(painter, rect, state, plainMarks, palette(), ground);
        // Back to full strength, so a selected or edited cell that the filter has dimmed still
        // shows a clear frame.
        painter.setOpacity(1);
        if (isEditing) {
            painter.setPen(QPen(fainter(accent, 0.25), 3));
            // A pen of 3 centred 1.5 outside the cell covers exactly the 3 that the clip and
            // updateCell allow for. A wider halo needs both of them changed.
            painter.drawRect(rect.adjusted(-1.5, -1.5, 1.5, 1.5));
            painter.setPen(QPen(accent, 2));
            painter.drawRect(rect.adjusted(1, 1, -1, -1));
        } else if (isSelected && active) {
            painter.setPen(QPen(accent, 2));
            // Half the pen's width is taken off each side, so the frame lies wholly inside the
            // cell and neighbours need no repaint. The inactive frame does the same with 1.5 and
            // 0.75.
            painter.drawRect(rect.adjusted(1, 1, -1, -1));
            painter.fillRect(QRectF(rect.right() - 5, rect.bottom() - 5, 6, 6), accent);
        } else if (isSelected) {
            painter.setPen(QPen(palette().color(QPalette::PlaceholderText), 1.5));
            painter.drawRect(rect.adjusted(0.75, 0.75, -0.75, -0.75));
        }
        painter.restore();
    }
    // The gutter with the row number.
    const QRect gutter(0, y, gutterWidth, rowHeight);
    // The base colour goes under the gutter's tint so that a translucent tint mixes with it and
    // not with a header row's fill.
    painter.fillRect(gutter, palette().color(QPalette::Base));
    painter.fillRect(gutter, DesignTokens::colour(Colour::gutterFill, palette()));
    painter.setPen(palette().color(QPalette::PlaceholderText));
    painter.setFont(DesignTokens::monospaced(DesignTokens::font(Font::gutterFont)));
    QString number = QString::number(row + 1);
    if (header && workspace_->reviewTable() == std::optional<Uuid>(table.id))
        number = QStringLiteral("T ") + number;
    painter.drawText(gutter, Qt::AlignCenter, number);
    painter.setPen(QPen(separator, 0.5));
    painter.drawLine(QPointF(gutterWidth - 0.25, y), QPointF(gutterWidth - 0.25, y + rowHeight));
    // With no header rows this compares with -1, which no row matches, so the stronger line does
    // not appear.
    const bool lastHeader = row == table.headerRowCount - 1;
    painter.setPen(QPen(separator, lastHeader ? 1.0 : 0.5));
    painter.drawLine(QPointF(0, y + rowHeight - 0.25),
                     QPointF(viewport()->width(), y + rowHeight - 0.25));
}

// Finds what lies under a viewport point. A row of -1 is the letter band and a negative column is
// the gutter. Titles and the space right of the last column give nothing. The section pointer in
// the result lasts only until the next rebuild.
std::optional<TableGrid::Hit> TableGrid::hitTest(QPoint point) const {
    const int scroll = verticalScrollBar()->value();
    for (const auto& section : sections_) {
        const int offset = sectionOffset(section);
        const int top = section.top - scroll;
        if (point.y() < std::min(top, offset) || point.y() >= top + section.height())
            continue;
        Hit hit;
        hit.section = &section;
        int y = point.y();
        // The header block is tested first because it is drawn over the body; a point on it must
        // not pick the row scrolled beneath.
        if (y >= offset && y < offset + section.headerBottom()) {
            y -= offset + section.title;
            if (y < 0)
                return std::nullopt;
            hit.row = y < bandHeight ? -1 : (y - bandHeight) / rowHeight;
        } else {
            y -= top + section.title + bandHeight;
            if (y < 0)
                return std::nullopt;
            hit.row = y / rowHeight;
        }
        if (point.x() >= gutterWidth) {
            double x = gutterWidth - horizontalScrollBar()->value();
            for (std::size_t column = 0; column < section.widths.size(); ++column) {
                const double right = x + section.widths[column];
                if (point.x() < right) {
                    hit.column = static_cast<int>(column);
                    // The grab zone is the last 7 of a column, on its own side only. For a column
                    // ending at 200 it runs from 193 to 199, and at 200 the next column begins.
                    hit.bandEdge = hit.row == -1 && point.x() >= right - 7;
                    break;
                }
                x = right;
            }
            if (hit.column < 0)
                return std::nullopt;
        }
        return hit;
    }
    return std::nullopt;
}

// A press in the band can only start a column drag. In the gutter it toggles header rows, and only
// for the table under review. Elsewhere it selects the cell.
void TableGrid::mousePressEvent(QMouseEvent* event) {
    const auto hit = hitTest(event->position().toPoint());
    if (!hit || event->button() != Qt::LeftButton)
        return;
    const ExtractedTable& table = *hit->section->table;
    if (hit->row == -1) {
        if (hit->bandEdge) {
            // The table's id and the column are kept, not the section, because each width change
            // can rebuild the sections in the middle of the drag.
            dragColumn_ = std::make_pair(table.id, hit->column);
            dragStart_.reset();
            dragOrigin_ = event->position().toPoint().x();
        }
        return;
    }
    if (hit->row >= table.rowCount())
        return;
    if (hit->column < 0) {
        if (workspace_->reviewTable() == std::optional<Uuid>(table.id))
            makeCellActions(workspace_).toggleHeader(hit->row);
        return;
    }
    setFocus();
    makeCellActions(workspace_).select(CellRef{table.id, hit->row, hit->column});
}

void TableGrid::mouseMoveEvent(QMouseEvent* event) {
    const int x = event->position().toPoint().x();
    if (dragColumn_ && (event->buttons() & Qt::LeftButton)) {
        if (!dragStart_) {
            if (std::abs(x - dragOrigin_) < 1)
                return;
            const auto current = widths(dragColumn_->first);
            if (dragColumn_->second >= static_cast<int>(current.size()))
                return;
            // The starting width is taken at the first real movement, so a plain click on the edge
            // stores no width.
            dragStart_ = current[static_cast<std::size_t>(dragColumn_->second)];
        }
        // The width is always worked out from the start of the drag, so no error adds up. From 100
        // with the press at x 300, x 260 gives 60, and x 230 would give 30 but stops at 48.
        workspace_->setColumnWidth(dragColumn_->first, dragColumn_->second,
                                   std::max(*dragStart_ + (x - dragOrigin_), 48.0));
        return;
    }
    const auto hit = hitTest(event->position().toPoint());
    viewport()->setCursor(hit && hit->bandEdge ? Qt::SplitHCursor : Qt::ArrowCursor);
}

void TableGrid::mouseReleaseEvent(QMouseEvent*) {
    dragColumn_.reset();
    dragStart_.reset();
}

// Qt sends this in place of the second press, so no new drag begins. On a band edge it drops the
// stored width, and the next rebuild uses the measured one again.
void TableGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    const auto hit = hitTest(event->position().toPoint());
    if (!hit || event->button() != Qt::LeftButton)
        return;
    const ExtractedTable& table = *hit->section->table;
    if (hit->row == -1) {
        if (hit->bandEdge)
            workspace_->clearColumnWidth(table.id, hit->column);
        return;
    }
    if (hit->column < 0 || hit->row >= table.rowCount())
        return;
    makeCellActions(workspace_).edit(CellRef{table.id, hit->row, hit->column});
}

// Tooltips are made on demand for the point under the pointer. Cells describe their reading, and
// the gutter explains its click only during a review. With nothing to say, an old tip is hidden
// and the event is ignored.
bool TableGrid::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const auto hit = hitTest(help->pos());
        if (hit && hit->row >= 0 && hit->row < hit->section->table->rowCount()) {
            const ExtractedTable& table = *hit->section->table;
            QString tip;
            if (hit->column >= 0) {
                const auto& cells = table.rows[static_cast<std::size_t>(hit->row)];
                if (hit->column < static_cast<int>(cells.size()))
                    tip = qtext(cellTooltip(cells[static_cast<std::size_t>(hit->column)]));
            } else if (workspace_->reviewTable() == std::optional<Uuid>(table.id)) {
                tip = hit->row < table.headerRowCount
                          ? tr("Click to make this row a body row")
                          : tr("Click to make the rows down to here headers");
            }
            if (!tip.isEmpty()) {
                QToolTip::showText(help->globalPos(), tip, viewport());
                return true;
            }
        }
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

// Refusing the focus change makes Qt pass Tab and Backtab on to keyPressEvent, where they move the
// selection.
bool TableGrid::focusNextPrevChild(bool) {
    return false;
}

void TableGrid::keyPressEvent(QKeyEvent* event) {
    if (!handleKey(event))
        event->ignore();
}

// Returns true if the key was used; keyPressEvent ignores the others, so that they travel on to
// the parent widget. While a cell is edited or no tables exist, no key is used.
bool TableGrid::handleKey(QKeyEvent* event) {
    using Move = CellNavigator::Move;
    auto& ws = *workspace_;
    if (ws.editingCell())
        return false;
    if (ws.tablesInOrder().empty())
        return false;
    const bool repeat = event->isAutoRepeat();
    ws.setKeyRepeating(repeat);
    const auto modifiers = event->modifiers();
    const int key = event->key();
    const bool arrow =
        key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Left || key == Qt::Key_Right;
    // With a cell selected, Control and an arrow jump to the end of the column or row: in a table
    // of 12 rows Control+Down goes to row 11. Other Control keys are passed on. With nothing
    // selected the key falls through to the plain moves below.
    if (modifiers & Qt::ControlModifier) {
        const auto selected = ws.selectedCell();
        const ExtractedTable* table = selected ? ws.findTable(selected->table) : nullptr;
        if (selected && table) {
            if (!arrow)
                return false;
            CellRef target = *selected;
            if (key == Qt::Key_Up)
                target.row = 0;
            else if (key == Qt::Key_Down)
                target.row = std::max(table->rowCount() - 1, 0);
            else if (key == Qt::Key_Left)
                target.column = 0;
            else
                target.column = std::max(table->columnCount() - 1, 0);
            // Set before selectCell, because the handler of the selection change reads this flag
            // to decide whether to scroll.
            ws.setSelectionFromKeyboard(true);
            ws.selectCell(table->id, target);
            return true;
        }
    }
    std::optional<Move> move;
    const bool shift = (modifiers & Qt::ShiftModifier) != 0;
    switch (key) {
    case Qt::Key_Up:
        move = Move::up;
        break;
    case Qt::Key_Down:
        move = Move::down;
        break;
    case Qt::Key_Left:
        move = Move::left;
        break;
    case Qt::Key_Right:
        move = Move::right;
        break;
    case Qt::Key_Tab:
        move = shift ? Move::backtab : Move::tab;
        break;
    case Qt::Key_Backtab:
        move = Move::backtab;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        move = shift ? Move::shiftReturn : Move::returnKey;
        break;
    default:
        break;
    }
    if (move) {
        Perf::shared().recordHoldMove(repeat);
        ws.moveSelection(*move);
        return true;
    }
    if (key == Qt::Key_Escape) {
        // A held Escape is swallowed, so one long press cannot clear the filter and then the
        // selection as well. That takes two presses.
        if (repeat)
            return true;
        if (ws.issueFilter())
            ws.setIssueFilter(std::nullopt);
        else if (ws.selectedCell())
            ws.setSelectedCell(std::nullopt); // the page stays where it is
        return true;
    }
    if (key == Qt::Key_F2) {
        // No seed is given, so the editor opens with the cell's present text; typing a character
        // instead replaces that text.
        ws.beginEditing(std::nullopt);
        return true;
    }
    // A held character key does not open the editor; the moves and F2 above have already been
    // dealt with.
    if (repeat)
        return false;
    if (!ws.selectedCell() || (modifiers & (Qt::ControlModifier | Qt::MetaModifier)))
        return false;
    const QString text = event->text();
    // The text is tested as whole code points, so a character that takes two UTF-16 units still
    // counts as one.
    if (!startsTyping(text.toStdU32String()))
        return false;
    ws.beginEditing(text.toStdString());
    return true;
}

// Brings the line editor in line with the workspace's editing cell. It runs on every scroll,
// resize and rebuild, so it must be harmless to repeat.
void TableGrid::syncEditor() {
    const auto editing = workspace_->editingCell();
    if (!editing) {
        if (editor_->isVisible()) {
            // Cleared before hiding, because hiding makes the editor lose the focus and
            // eventFilter must then find no cell left to commit.
            editorCell_.reset();
            editor_->hide();
        }
        return;
    }
    const auto rect = cellRect(*editing);
    if (!rect) {
        // The cell is not laid out at the moment. `editorCell_` is kept, so the typed text is
        // still there when the same cell comes back.
        editor_->hide();
        return;
    }
    // The text is loaded only when editing moves to another cell. Later calls for the same cell
    // only move the editor, or each scroll would wipe what was typed.
    if (editorCell_ != editing) {
        editorCell_ = editing;
        auto seed = makeCellActions(workspace_).takeSeed();
        std::string text;
        if (seed) {
            text = *seed;
        } else if (auto table = workspace_->tableWithID(editing->table)) {
            const auto& row = table->rows[static_cast<std::size_t>(editing->row)];
            // A row can have fewer cells than the table has columns; the editor then starts empty.
            if (editing->column < static_cast<int>(row.size()))
                text = row[static_cast<std::size_t>(editing->column)].text.value_or("");
        }
        editor_->setText(qtext(text));
        editor_->setFont(gridFont(false, false));
    }
    // The editor is 2 smaller on each side, which leaves the accent frame drawn by paintRow
    // visible around it.
    editor_->setGeometry(rect->adjusted(2, 2, -2, -2));
    editor_->show();
    editor_->setFocus();
    viewport()->update(rect->adjusted(-3, -3, 4, 4));
}

// Ends the editing once. `move` matters only for a commit; cancelling ignores it.
void TableGrid::closeEditor(bool commit, std::optional<CellNavigator::Move> move) {
    if (!editorCell_)
        return;
    const CellRef cell = *editorCell_;
    const std::string text = editor_->text().toStdString();
    // The text has been copied and the cell is cleared before any action runs. The actions can
    // hide the editor and shift the focus, and a second call from there then returns at once, so
    // nothing is committed twice.
    editorCell_.reset();
    const CellActions actions = makeCellActions(workspace_);
    if (!commit)
        actions.cancel();
    else if (move)
        actions.commitAndMove(cell, text, *move);
    else
        actions.commit(cell, text);
    updateCell(cell);
}

// Sees the editor's keys before the editor does. Returning true keeps Return, Tab and Escape from
// it, so Tab moves to the next cell and not to the next widget.
bool TableGrid::eventFilter(QObject* watched, QEvent* event) {
    if (watched == editor_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        using Move = CellNavigator::Move;
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            closeEditor(true, Move::returnKey);
            return true;
        case Qt::Key_Tab:
            closeEditor(true, (key->modifiers() & Qt::ShiftModifier) ? Move::backtab : Move::tab);
            return true;
        case Qt::Key_Backtab:
            closeEditor(true, Move::backtab);
            return true;
        case Qt::Key_Escape:
            closeEditor(false, std::nullopt);
            return true;
        default:
            break;
        }
    }
    if (watched == editor_ && event->type() == QEvent::FocusOut && editorCell_ &&
        editor_->isVisible()) {
        // Clicking elsewhere keeps what was typed.
        auto* focus = static_cast<QFocusEvent*>(event);
        // Only a focus loss by mouse commits. When another window becomes active the reason
        // differs, and the editor stays open with its text.
        if (focus->reason() == Qt::MouseFocusReason)
            closeEditor(true, std::nullopt);
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

} // namespace vx
