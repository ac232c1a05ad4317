#pragma once

// The Statement tab's transaction list: the row model (rows plus which one is
// selected), the delegate that draws a row in its five columns with marks,
// money cells, notes and tint, the pinned column header, and the list view
// that takes the clicks and arrow keys. Sizes are logical pixels.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>
#include <QWidget>

#include "app/statement/StatementTexts.h"

namespace vx {

// The column grid shared by the header and the rows: gutter 40, date 96,
// description the rest, amount 96, balance 96.
struct StatementColumns {
    static constexpr int gutter = 40;
    static constexpr int date = 96;
    static constexpr int money = 96;
    static constexpr int inset = 8;
    static constexpr int lineHeight = 24;
    static constexpr int notesLeft = 144;

    int width = 0;
    int dateLeft() const { return gutter; }
    int descriptionLeft() const { return gutter + date; }
    int amountLeft() const { return std::max(descriptionLeft(), width - 2 * money); }
    int balanceLeft() const { return amountLeft() + money; }
};

class StatementRowModel : public QAbstractListModel {
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;

    // Resets only when the number of rows changes; otherwise reports the rows
    // that differ by value (their contents or their selected flag).
    void setRows(std::vector<StatementRow> rows, std::optional<int> selected);

    // Marks a new selected row (none: no row): only the two rows that change.
    void setSelected(std::optional<int> selected);

    const std::vector<StatementRow>& rows() const { return rows_; }
    std::optional<int> selectedIndex() const { return selected_; }
    bool isSelected(int row) const { return selected_ && *selected_ == row; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // The height of a row's notes at a width: measured once, then kept until
    // the row or the width changes.
    int notesHeight(int row, int width,
                    const std::function<int(const StatementRow&, int)>& measure) const;

private:
    std::vector<StatementRow> rows_;
    std::optional<int> selected_;
    mutable std::vector<int> notesHeights_; // -1: not measured at notesWidth_
    mutable int notesWidth_ = -1;
};

// The colours a row is painted in: its opaque background and the texts on it.
struct StatementRowColours {
    QColor background;
    QColor text;      // date, description, money
    QColor secondary; // row number and notes
    QColor warning;   // the warning triangle of a row with checks
    QColor repair;    // the mark of a row whose values were repaired
};

class StatementRowDelegate : public QStyledItemDelegate {
public:
    static StatementRowColours colours(const StatementRow& row, bool selected, bool active,
                                       const QPalette& palette);

    explicit StatementRowDelegate(QListView* view);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // The tooltip at a point of a row (row coordinates); empty for none.
    QString toolTipAt(const StatementRow& row, QPoint point, int width) const;

private:
    static int measureNotes(const StatementRow& row, int width);
    QListView* view_;
};

// The pinned header: "Date", "Description", "Amount", "Balance".
class StatementHeaderRow : public QWidget {
public:
    explicit StatementHeaderRow(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
};

// The list: no selection model of its own; clicks and keys go to the actions.
class StatementListView : public QListView {
public:
    struct Actions {
        std::function<void(int row, bool openTables)> select;
    };

    StatementListView(StatementRowModel* model, Actions actions, QWidget* parent = nullptr);
    StatementHeaderRow* header() const { return header_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void placeHeader();
    StatementRowModel* model_;
    Actions actions_;
    StatementHeaderRow* header_;
};

// A text of the statement texts as shown.
inline QString qText(const std::string& text) {
    return QString::fromStdString(text);
}

// Paints a symbol in a colour at a square size.
QPixmap tintedSymbol(std::string_view symbol, const QColor& colour, int size, qreal ratio = 1.0);

} // namespace vx
