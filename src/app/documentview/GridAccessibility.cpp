// The tables grid to assistive technology: the painted grid is a table whose
// children are its cells, each with a label, a value, a hint and its states.

#include <map>
#include <tuple>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLineEdit>
#include <QPointer>

#include "app/documentview/QtText.h"
#include "app/documentview/TableGrid.h"
#include "app/documentview/ViewTexts.h"

namespace vx {

// One cell of the grid, found again by its reference at every question.
class TableGridCellAccessible : public QAccessibleInterface {
public:
    // Only the grid pointer and the reference are kept, no pointer to the table, so a relayout
    // cannot leave this object with a stale one. The QPointer turns null when the grid dies, and
    // found() then returns null.
    TableGridCellAccessible(TableGrid* grid, CellRef cell)
        : grid_(grid)
        , cell_(std::move(cell)) {}

    const CellRef& ref() const { return cell_; }
    // Turns false when the grid is gone, the table has left the layout, or the table no longer has
    // this row or column.
    bool isValid() const override { return found() != nullptr; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override {
        TableGrid* grid = grid_.data();
        return grid ? grid->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(grid_);
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text kind) const override {
        const ExtractedTable* table = found();
        if (table == nullptr)
            return {};
        const bool header = cell_.row < table->headerRowCount;
        switch (kind) {
        case QAccessible::Name:
            return QObject::tr(cellAccessibleLabel(cell_.row, cell_.column, header).c_str());
        case QAccessible::Value: {
            // While the editor is open on this cell, the text being typed is the value, not the
            // one stored in the table.
            if (const QLineEdit* editor = openEditor())
                return editor->text();
            const Cell* cell = cellOf(*table);
            return qtext(cellAccessibleValue(cell ? cell->text.value_or("") : std::string(),
                                             cell ? cellState(*cell) : CellState()));
        }
        case QAccessible::Help:
        case QAccessible::Description:
            return QObject::tr(cellAccessibleHint(openEditor() != nullptr).c_str());
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override {
        TableGrid* grid = grid_.data();
        // cellRect() answers in viewport coordinates, or with nothing, while accessibility clients
        // expect screen coordinates. The empty rectangle returned otherwise is what state() turns
        // into invisible.
        const auto area = grid ? grid->cellRect(cell_) : std::nullopt;
        if (!grid || !area)
            return {};
        return QRect(grid->viewport()->mapToGlobal(area->topLeft()), area->size());
    }
    QAccessible::Role role() const override {
        const ExtractedTable* table = found();
        return table && cell_.row < table->headerRowCount ? QAccessible::ColumnHeader
                                                          : QAccessible::Cell;
    }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.focusable = true;
        state.selectable = true;
        TableGrid* grid = grid_.data();
        const auto selected = grid ? grid->workspace_->selectedCell() : std::nullopt;
        state.selected = grid && selected && *selected == cell_;
        state.focused = grid && state.selected && grid->hasFocus();
        state.editable = true;
        const auto area = rect();
        state.invisible = area.isEmpty();
        return state;
    }

private:
    const ExtractedTable* found() const {
        const TableGrid* grid = grid_.data();
        if (grid == nullptr)
            return nullptr;
        // The first section with the cell's table id decides. A 3 by 4 table accepts rows 0 to 2
        // and columns 0 to 3; any other position gives null, so callers can index table->rows with
        // cell_.row.
        for (const auto& section : grid->sections_)
            if (section.table->id == cell_.table)
                return cell_.row >= 0 && cell_.row < section.table->rowCount() &&
                               cell_.column >= 0 && cell_.column < section.table->columnCount()
                           ? section.table
                           : nullptr;
        return nullptr;
    }
    // Expects a table that found() returned, which has already bounded the row. The column is
    // checked again against this row's own length, as a row may be shorter than columnCount().
    const Cell* cellOf(const ExtractedTable& table) const {
        const auto& row = table.rows[static_cast<std::size_t>(cell_.row)];
        return cell_.column < static_cast<int>(row.size())
                   ? &row[static_cast<std::size_t>(cell_.column)]
                   : nullptr;
    }
    // The editor while it is open on this cell.
    const QLineEdit* openEditor() const {
        const TableGrid* grid = grid_.data();
        if (grid == nullptr)
            return nullptr;
        const auto edited = grid->workspace_->editingCell();
        const QLineEdit* editor = grid->editor();
        return edited && *edited == cell_ && editor && editor->isVisible() ? editor : nullptr;
    }

    QPointer<TableGrid> grid_;
    CellRef cell_;
};

// The grid: its children are the cells of the shown tables, table by table,
// row by row.
class TableGridAccessible : public QAccessibleWidget {
public:
    explicit TableGridAccessible(TableGrid* grid)
        : QAccessibleWidget(grid, QAccessible::Table) {}
    // The cell interfaces were registered with QAccessible, which owns them, so they are released
    // by id here and not deleted directly.
    ~TableGridAccessible() override {
        for (const auto& [key, id] : cells_)
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override {
        int count = 0;
        for (const auto& section : sections())
            count += section.table->rowCount() * section.table->columnCount();
        return count;
    }
    // Walks the tables, taking each one's cell count off the index until it falls inside one. With
    // tables of 3 by 4 and 2 by 5, index 17 becomes 17 - 12 = 5 in the second: row 5 / 5 = 1,
    // column 5 % 5 = 0. A table without columns has no cells, so the division is never reached
    // with zero.
    QAccessibleInterface* child(int index) const override {
        if (index < 0)
            return nullptr;
        for (const auto& section : sections()) {
            const int columns = section.table->columnCount();
            const int cells = section.table->rowCount() * columns;
            if (index < cells)
                return cellInterface(CellRef{section.table->id, index / columns, index % columns});
            index -= cells;
        }
        return nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const auto* cell = dynamic_cast<const TableGridCellAccessible*>(child);
        return cell ? indexOf(cell->ref()) : -1;
    }
    // The inverse of child(): for row 1, column 0 of the second table in that example, 12 + 1 * 5
    // + 0 = 17. Row and column are taken as given and must lie inside the table; an unknown table
    // gives -1.
    int indexOf(const CellRef& ref) const {
        int index = 0;
        for (const auto& section : sections()) {
            const int columns = section.table->columnCount();
            if (section.table->id == ref.table)
                return index + ref.row * columns + ref.column;
            index += section.table->rowCount() * columns;
        }
        return -1;
    }
    // Takes screen coordinates, as rect() gives them, and tests the cells one by one against the
    // viewport point, so the cost grows with the number of cells. Null means that no cell is under
    // the point.
    QAccessibleInterface* childAt(int x, int y) const override {
        const TableGrid* grid = this->grid();
        if (grid == nullptr)
            return nullptr;
        const QPoint point = grid->viewport()->mapFromGlobal(QPoint(x, y));
        for (const auto& section : grid->sections_)
            for (int row = 0; row < section.table->rowCount(); ++row)
                for (int column = 0; column < section.table->columnCount(); ++column) {
                    const CellRef ref{section.table->id, row, column};
                    const auto area = grid->cellRect(ref);
                    if (area && area->contains(point))
                        return cellInterface(ref);
                }
        return nullptr;
    }

private:
    TableGrid* grid() const { return static_cast<TableGrid*>(widget()); }
    // The grid's tables as laid out now; none once the grid is gone.
    const std::vector<TableGrid::Section>& sections() const {
        static const std::vector<TableGrid::Section> none;
        const TableGrid* grid = this->grid();
        return grid ? grid->sections_ : none;
    }
    // A cell gets one interface, made when first asked for, so repeated questions return the same
    // object. Entries for cells that have gone stay in the map until the destructor and report
    // themselves invalid.
    QAccessibleInterface* cellInterface(const CellRef& ref) const {
        const auto key = std::make_tuple(ref.table, ref.row, ref.column);
        const auto found = cells_.find(key);
        if (found != cells_.end())
            return QAccessible::accessibleInterface(found->second);
        auto* cell = new TableGridCellAccessible(grid(), ref);
        cells_[key] = QAccessible::registerAccessibleInterface(cell);
        return cell;
    }

    mutable std::map<std::tuple<Uuid, int, int>, QAccessible::Id> cells_;
};

QAccessibleInterface* tableGridAccessible(const QString&, QObject* object) {
    if (auto* grid = qobject_cast<TableGrid*>(object))
        return new TableGridAccessible(grid);
    return nullptr;
}

void announceSelectedCell(TableGrid* grid, const CellRef& cell) {
    if (!QAccessible::isActive())
        return;
    // The cast fails, and nothing is announced, unless the grid's interface came from the factory,
    // so installGridAccessibility() must have run before.
    const auto* table =
        dynamic_cast<TableGridAccessible*>(QAccessible::queryAccessibleInterface(grid));
    const int index = table ? table->indexOf(cell) : -1;
    if (index < 0)
        return;
    QAccessibleEvent event(grid, QAccessible::Focus);
    // The event names the cell by its position, which the client passes back to child(), so
    // indexOf() and child() must count in the same order.
    event.setChild(index);
    QAccessible::updateAccessibility(&event);
}

// The static initialiser runs on the first call alone, so calling this for every grid still
// installs one factory.
void installGridAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(tableGridAccessible);
        return true;
    }();
    (void)installed;
}

} // namespace vx
