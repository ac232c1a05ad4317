#pragma once

// Draws the sidebar's rows: the section headers (the Folders header with its
// New Folder button), the scope rows with their badges, and the folder rows
// with their chevron, icon, name and count, indented by depth, highlighted
// while a drag hovers over them. A folder row's rename field is its editor.

#include <QLineEdit>
#include <QStyledItemDelegate>

#include "platform/base/Uuid.h"

namespace vx {

class LibraryModel;
class LibrarySidebar;

// The rename field of a folder row: Return renames, Escape leaves the name,
// losing the focus renames while the folder is still being renamed.
class FolderNameEditor : public QLineEdit {
public:
    FolderNameEditor(LibraryModel& library, const Uuid& folder, QWidget* parent);
    const Uuid& folder() const { return folder_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    LibraryModel& library_;
    Uuid folder_;
};

class FolderRowDelegate : public QStyledItemDelegate {
public:
    static constexpr int rowHeight = 26;
    static constexpr int indentPerLevel = 14;
    static constexpr int spacing = 4;
    static constexpr int chevronSide = 12;
    static constexpr int iconSide = 16;

    // The colour of a row's count: on a selected row the selection's text;
    // else the secondary text, or, for the count of documents to review, the
    // warning orange as text.
    static QColor countColour(const QPalette& palette, bool warning, bool selected);

    explicit FolderRowDelegate(LibrarySidebar& sidebar);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {}
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

    // Where the parts of a row lie within the row's rectangle.
    static QRect contentRect(const QRect& row, int depth);
    static QRect chevronRect(const QRect& row, int depth);
    static QRect nameRect(const QRect& row, int depth);
    static QRect plusRect(const QRect& row);

protected:
    // The editor handles its own keys and focus.
    bool eventFilter(QObject*, QEvent*) override { return false; }

private:
    LibrarySidebar& sidebar_;
};

} // namespace vx
