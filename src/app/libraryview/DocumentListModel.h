#pragma once

// The rows of the document list or the tiles of the grid: with the queue
// shown, the job rows, then the failure rows (neither selectable), then the
// documents in the order given; each document's thumbnail comes from the
// shared cache, a miss answered with nothing at once and its render queued.

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <QSet>
#include <QSize>

#include "app/libraryview/RowListModel.h"
#include "app/libraryview/Thumbnail.h"
#include "app/model/LibraryModel.h"

namespace vx {

// What a document row or tile shows besides its picture.
struct DocumentFacts {
    std::string name; // the display name, else the document's source name
    int pages = 0;
    int tables = 0;
    DocumentStatus status = DocumentStatus::done;
    std::string date; // modified, else imported, in the locale's medium style
    bool favorite = false;

    static DocumentFacts of(const StoredDocument& record);
    // "3 pages · 1 table · Mar 4, 2026"
    std::string rowDetail() const;
    // "3 pp · 1 table"
    std::string tileCounts() const;
};

// A document's row names its record, which the library keeps: a change of the
// rows copies no document.
struct DocumentRow {
    Uuid id;
};
using DocumentListEntry = std::variant<LibraryModel::Job, LibraryModel::Failure, DocumentRow>;

class DocumentListModel : public RowListModel<DocumentListEntry> {
    Q_OBJECT

public:
    enum Role { KindRole = Qt::UserRole + 1, IdRole, SelectedRole };
    enum class Kind { job, failure, document };
    using Entry = DocumentListEntry;

    // `thumbnail` is the picture's size in points; pictures are made at twice it.
    DocumentListModel(LibraryModel& library, QSize thumbnail, bool showsQueue,
                      QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Takes the rows: a reset when the rows change, else a repaint.
    void refresh(const std::vector<const StoredDocument*>& docs);
    Kind kind(int row) const;
    // The row's record as the library holds it; null for a job or failure row,
    // and for a document gone from the library until the rows are refreshed.
    const StoredDocument* document(int row) const;
    int rowOf(const Uuid& id) const;
    bool showsQueue() const { return showsQueue_; }
    QSize thumbnailSize() const { return thumbnail_; }
    // The cache key of the row's picture; empty for a job or failure row.
    QString thumbnailKey(int row) const;
    // Cancels the renders of every row outside first … last.
    void keepRendersOf(int first, int last);
    ThumbnailRequests& thumbnails() const { return *requests_; }

private:
    LibraryModel& library_;
    QSize thumbnail_;
    bool showsQueue_;
    ThumbnailRequests* requests_;
};

} // namespace vx
