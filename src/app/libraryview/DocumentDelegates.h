#pragma once

// The painted rows and tiles of the document list: a document row (picture,
// name with its favourite star, detail line, status badge), a job row
// (spinner, name, "Processing…" or a bar, hourglass), a failure row (symbol,
// name, message, red badge, Dismiss button) and a grid tile. Tooltips come
// from the help event: the badge's title, "Dismiss".

#include <QStyledItemDelegate>

namespace vx {

class LibraryModel;

class DocumentRowDelegate : public QStyledItemDelegate {
public:
    static constexpr int thumbnailWidth = 30;
    static constexpr int thumbnailHeight = 38;
    static constexpr int spacing = 10;

    DocumentRowDelegate(LibraryModel& library, QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // The parts of a row within its rectangle.
    static QRect badgeRect(const QRect& row, bool failure);
    static QRect dismissRect(const QRect& row);
    // The help text at the point of the row; empty where there is none.
    static QString helpAt(const QModelIndex& index, const QRect& row, QPoint at);

    // Advances the job rows' spinners.
    void setSpinnerPhase(int phase) { phase_ = phase; }

private:
    LibraryModel& library_;
    int phase_ = 0;
};

class DocumentTileDelegate : public QStyledItemDelegate {
public:
    static constexpr int thumbnailWidth = 110;
    static constexpr int thumbnailHeight = 140;
    static constexpr int tileHeight = 212;

    explicit DocumentTileDelegate(QObject* parent);
    // The width of a column, set by the grid as it lays out.
    void setColumnWidth(int width) { columnWidth_ = width; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
    // The thumbnail's area (with its margin) and the badge over it.
    static QRect pictureRect(const QRect& tile);
    static QRect badgeRect(const QRect& tile);
    // A name's lines under the picture: wrapped in the width, between words
    // where it can and inside a word longer than a line, at most two, the
    // last ending in an ellipsis when the name goes on.
    static QStringList nameLines(const QString& name, const QFont& font, int width);

private:
    int columnWidth_ = 150;
};

// The picture of a row or tile: the thumbnail fitted on the text background,
// rounded, with its shadow; the "doc.text" symbol at 0.4 × the height until
// a picture is there.
void paintThumbnail(QPainter& painter, const QRect& frame, const QVariant& image,
                    const QPalette& palette);

} // namespace vx
