/*
 * Draws the sidebar's rows and supplies the field in which a folder is renamed. Painting takes one
 * of three paths, for headers, scope rows and folder rows, with the sidebar's model giving the
 * entry and count and the library giving the expanded and renaming state. The rectangle helpers
 * hold the shared geometry, so the name field comes up where the name was painted. The field
 * writes straight to the library instead of going through the item model.
 */
#include "app/libraryview/FolderRowDelegate.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include "app/common/DesignTokens.h"
#include "app/libraryview/LibrarySidebar.h"
#include "app/libraryview/Symbols.h"
#include "app/libraryview/ViewHelpers.h"
#include "app/model/LibraryModel.h"

namespace vx {

using namespace ViewHelpers;

FolderNameEditor::FolderNameEditor(LibraryModel& library, const Uuid& folder, QWidget* parent)
    : QLineEdit(parent)
    , library_(library)
    , folder_(folder) {
    setPlaceholderText(QStringLiteral("Folder name"));
    setFrame(false);
}

// Return and Escape are handled here and not passed to QLineEdit. Return hands the text to the
// library, Escape only clears the renaming folder, and other keys edit as usual.
void FolderNameEditor::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        library_.renameFolder(folder_, text().toStdString());
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        library_.setRenamingFolder(std::nullopt);
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void FolderNameEditor::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // Clicking elsewhere saves the name, but only while this folder is still the one being
    // renamed. After Escape has cleared that state, the focus loss that follows does not save the
    // abandoned text.
    if (library_.renamingFolder() == folder_)
        library_.renameFolder(folder_, text().toStdString());
}

FolderRowDelegate::FolderRowDelegate(LibrarySidebar& sidebar)
    : QStyledItemDelegate(&sidebar)
    , sidebar_(sidebar) {}

// Selection wins over the warning colour, so a selected row's count uses the highlight's own text
// colour. The Active group is named outright, which keeps that colour the same in an inactive
// window.
QColor FolderRowDelegate::countColour(const QPalette& palette, bool warning, bool selected) {
    if (selected)
        return palette.color(QPalette::Active, QPalette::HighlightedText);
    return warning ? DesignTokens::colour(DesignTokens::Colour::warningText, palette)
                   : secondaryText(palette);
}

// For a row spanning x 0 to 199, depth 0 gives content from 6 to 191; each further level moves
// only the left edge.
QRect FolderRowDelegate::contentRect(const QRect& row, int depth) {
    return row.adjusted(6 + depth * indentPerLevel, 1, -8, -1);
}

QRect FolderRowDelegate::chevronRect(const QRect& row, int depth) {
    const QRect content = contentRect(row, depth);
    return {content.left(), content.center().y() - chevronSide / 2, chevronSide, chevronSide};
}

QRect FolderRowDelegate::nameRect(const QRect& row, int depth) {
    const QRect content = contentRect(row, depth);
    // Room for the chevron is counted even for a folder without children, so names at one depth
    // line up.
    const int left = content.left() + chevronSide + spacing + iconSide + spacing;
    // The 28 pixels at the right are left for the count: content ending at 191 and a name starting
    // at 50 give a width of 113. Deep nesting in a narrow sidebar would make this negative, hence
    // the floor of zero.
    return {left, content.top(), std::max(0, content.right() - left - 28), content.height()};
}

QRect FolderRowDelegate::plusRect(const QRect& row) {
    // In a row spanning x 0 to 199 the box covers 173 to 190. The plus itself is painted two
    // pixels inside it on each side.
    return {row.right() - 8 - 18, row.center().y() - 9, 18, 18};
}

QSize FolderRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return {option.rect.width(), rowHeight};
}

void FolderRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    const SidebarModel& model = *sidebar_.model();
    const SidebarEntry& entry = model.entry(index.row());
    const QPalette& palette = option.palette;
    // Each of the three paths must restore the painter before it leaves, or its pen, font and
    // hints would carry over into the next row.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect row = option.rect;

    // Headers return before the background is drawn, so they show no selection or hover look.
    if (entry.kind == SidebarEntry::Kind::libraryHeader ||
        entry.kind == SidebarEntry::Kind::foldersHeader) {
        QFont font = DesignTokens::font(DesignTokens::Font::captionFont);
        font.setWeight(QFont::DemiBold);
        painter->setFont(font);
        painter->setPen(secondaryText(palette));
        painter->drawText(row.adjusted(8, 0, -8, 0), Qt::AlignLeft | Qt::AlignBottom,
                          entry.kind == SidebarEntry::Kind::libraryHeader
                              ? QStringLiteral("Library")
                              : QStringLiteral("Folders"));
        if (entry.kind == SidebarEntry::Kind::foldersHeader)
            Symbols::paint(*painter, QRectF(plusRect(row)).adjusted(2, 2, -2, -2), "plus",
                           secondaryText(palette));
        painter->restore();
        return;
    }

    // The platform's selection and hover look.
    QStyleOptionViewItem background = option;
    // Fills the option from the model; text and icon are then emptied because this method draws
    // both itself and wants only the panel from the style.
    initStyleOption(&background, index);
    background.text.clear();
    background.icon = QIcon();
    const QWidget* widget = option.widget;
    QStyle* style = widget != nullptr ? widget->style() : nullptr;
    if (style != nullptr)
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &background, painter, widget);
    const bool selected = option.state & QStyle::State_Selected;
    const QColor text =
        palette.color(QPalette::Active, selected ? QPalette::HighlightedText : QPalette::Text);
    const QColor accent = DesignTokens::colour(DesignTokens::Colour::accentForeground, palette);
    const int count = model.countOf(index.row());

    if (entry.kind == SidebarEntry::Kind::scope) {
        const QRect content = row.adjusted(8, 0, -8, 0);
        const QRect icon(content.left(), content.center().y() - iconSide / 2, iconSide, iconSide);
        Symbols::paint(*painter, icon, scopeRowSymbol(entry.scope.kind()),
                       selected ? text : accent);
        painter->setFont(DesignTokens::font(DesignTokens::Font::bodyFont));
        painter->setPen(text);
        // Leaves 32 pixels at the right for the badge, which is drawn against the right edge of
        // the same content rectangle.
        const QRect title = content.adjusted(iconSide + 6, 0, -32, 0);
        painter->drawText(title, Qt::AlignLeft | Qt::AlignVCenter,
                          q(scopeRowTitle(entry.scope.kind())));
        if (const auto badge = scopeBadge(entry.scope.kind(), count)) {
            painter->setFont(DesignTokens::font(DesignTokens::Font::captionFont));
            painter->setPen(countColour(palette, badge->warning, selected));
            painter->drawText(content, Qt::AlignRight | Qt::AlignVCenter, q(badge->text));
        }
        painter->restore();
        return;
    }

    // A folder row.
    const LibraryFolder& folder = entry.folder;
    const LibraryModel& library = sidebar_.library();
    // True when the drag now over the sidebar would land in this very folder; the row then gets a
    // tinted background and a filled icon.
    const bool targeted =
        sidebar_.dropTarget() == LibraryModel::DropTarget(LibraryModel::FolderTarget{folder.id});
    const QRect content = contentRect(row, entry.depth);
    if (targeted) {
        QPainterPath path;
        path.addRoundedRect(QRectF(content), 6, 6);
        painter->fillPath(path, withAlpha(accent, 0.18));
    }
    if (!library.folders().children(folder.id).empty()) {
        const QRectF chevron = chevronRect(row, entry.depth);
        // A nested save keeps the opacity and rotation to the chevron; the icon and name below are
        // drawn with neither.
        painter->save();
        painter->setOpacity(0.6);
        // Moving the origin to the chevron's centre makes it turn in place. A point 4 pixels right
        // of the centre ends up 4 pixels below it, so the tip points down for an expanded folder.
        painter->translate(chevron.center());
        if (library.expandedFolders().contains(folder.id))
            painter->rotate(90);
        painter->translate(-chevron.center());
        Symbols::paint(*painter, chevron, "chevron.right", text);
        painter->restore();
    }
    const QRect icon(content.left() + chevronSide + spacing, content.center().y() - iconSide / 2,
                     iconSide, iconSide);
    Symbols::paint(*painter, icon, targeted ? "folder.fill" : "folder", selected ? text : accent);
    // The name is left out while the folder is being renamed, as the edit field lies over that
    // spot.
    if (library.renamingFolder() != folder.id) {
        painter->setFont(DesignTokens::font(DesignTokens::Font::bodyFont));
        painter->setPen(text);
        const QRect name = nameRect(row, entry.depth);
        painter->drawText(
            name, Qt::AlignLeft | Qt::AlignVCenter,
            painter->fontMetrics().elidedText(q(folder.name), Qt::ElideRight, name.width()));
    }
    // An empty folder shows no count instead of a zero.
    if (count > 0) {
        QFont font = DesignTokens::font(DesignTokens::Font::captionFont);
        font.setStyleHint(QFont::Monospace);
        painter->setFont(font);
        painter->setPen(countColour(palette, false, selected));
        painter->drawText(content, Qt::AlignRight | Qt::AlignVCenter, QString::number(count));
    }
    painter->restore();
}

QWidget* FolderRowDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                         const QModelIndex& index) const {
    const SidebarEntry& entry = sidebar_.model()->entry(index.row());
    // Headers and scope rows get no editor, so only folders can be renamed in place.
    if (entry.kind != SidebarEntry::Kind::folder)
        return nullptr;
    return new FolderNameEditor(sidebar_.library(), entry.folder.id, parent);
}

void FolderRowDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    // Filled once, when the field comes up; later repaints keep what is typed.
    auto* field = static_cast<FolderNameEditor*>(editor);
    if (field->property("filled").toBool())
        return;
    // The mark lives on the field itself, so a new field for the same folder starts unmarked and
    // is filled afresh.
    field->setProperty("filled", true);
    field->setText(q(sidebar_.model()->entry(index.row()).folder.name));
    // With the whole name selected, the first key typed replaces it.
    field->selectAll();
}

void FolderRowDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                             const QModelIndex& index) const {
    const SidebarEntry& entry = sidebar_.model()->entry(index.row());
    // The field starts two pixels left of the painted name and reaches 24 pixels past its end,
    // into the space nameRect leaves for the count.
    editor->setGeometry(nameRect(option.rect, entry.depth).adjusted(-2, 2, 24, -2));
}

} // namespace vx
