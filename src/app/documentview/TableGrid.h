#pragma once

// The tables grid: one painted scroll area that draws every listed table as a
// small spreadsheet (title, band of column letters, header rows pinned while
// the body scrolls), with the cells' marks, the selection ring, an inline
// editor laid over the edited cell, and the keyboard control of the pane.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QAbstractScrollArea>

#include "app/documentview/CellActions.h"
#include "app/workspace/Workspace.h"

class QLineEdit;

namespace vx {

// Draws the marks of one body cell into its rectangle, in the palette's mark
// colours deepened as far as they need to read as symbols on `ground`, the
// cell's own opaque colour.
void drawCellMarks(QPainter& painter, const QRectF& cell, CellState state,
                   bool differentiateWithoutColor, const QPalette& palette, const QColor& ground);

// Makes every table grid, once shown to assistive technology, a table whose
// children are its cells.
void installGridAccessibility();
class TableGrid;
// Tells assistive technology, when it listens, that the cell is the grid's focus.
void announceSelectedCell(TableGrid* grid, const CellRef& cell);

class TableGrid : public QAbstractScrollArea {
    Q_OBJECT
    friend class TableGridAccessible;
    friend class TableGridCellAccessible;

public:
    static constexpr int rowHeight = 24;
    static constexpr int gutterWidth = 40;
    static constexpr int bandHeight = 24;
    static constexpr int titleHeight = 40;

    explicit TableGrid(std::shared_ptr<Workspace> workspace, QWidget* parent = nullptr);
    ~TableGrid() override;

    // The cell's rectangle in viewport coordinates, as laid out now.
    std::optional<QRect> cellRect(const CellRef& cell) const;
    // The right edge of a column's letter cell, in viewport coordinates.
    std::optional<int> columnEdge(const Uuid& table, int column) const;
    std::vector<double> widths(const Uuid& table) const;
    QLineEdit* editor() const { return editor_; }
    // Whether the grid takes this key press; the press is applied when it does.
    bool handleKey(QKeyEvent* event);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    struct Section {
        const ExtractedTable* table = nullptr; // the document's own
        std::vector<double> widths;
        std::set<int> numeric;
        int top = 0;
        int title = 0; // height of the title, 0 when not shown
        int number = 1;
        int height() const;
        int headerBottom() const; // below the band and header rows, from `top`
        int contentWidth() const;
    };
    struct Hit {
        const Section* section = nullptr;
        int row = -1;    // -1: the band
        int column = -1; // -1: the gutter
        bool bandEdge = false;
    };

    void propertyChanged(Workspace::Property property);
    void rebuild();
    void syncScrollBars();
    void syncEditor();
    void revealCell(const CellRef& cell);
    void updateCell(const std::optional<CellRef>& cell);
    int sectionOffset(const Section& section) const; // pinned shift of its header
    std::optional<Hit> hitTest(QPoint point) const;
    std::vector<double> measuredWidths(const ExtractedTable& table, const std::set<int>& numeric);
    void paintSection(QPainter& painter, const Section& section, const QRect& dirty);
    void paintRow(QPainter& painter, const Section& section, int row, int y);
    void paintBand(QPainter& painter, const Section& section, int y);
    void closeEditor(bool commit, std::optional<CellNavigator::Move> move);

    std::shared_ptr<Workspace> workspace_;
    std::vector<Section> sections_;
    std::optional<CellRef> shownSelection_;
    std::optional<CellRef> leftSelection_; // the one before, drawn again after a scroll
    QLineEdit* editor_ = nullptr;
    std::optional<CellRef> editorCell_;
    // The column band drag.
    std::optional<std::pair<Uuid, int>> dragColumn_;
    std::optional<double> dragStart_;
    int dragOrigin_ = 0;
};

} // namespace vx
