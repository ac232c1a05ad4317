/*
 * Turns the library's jobs, failures and documents into rows for a view and answers the view's
 * questions about them. A refresh stores only the id of a document, so name, selection and picture
 * are looked up in the library each time data is asked for. A picture missing from the cache is
 * requested and answered with nothing; when it is ready, the matching row reports a change and the
 * view asks again.
 */
#include "app/libraryview/DocumentListModel.h"

#include "app/libraryview/StatusBadge.h"
#include "app/libraryview/ViewHelpers.h"
#include "platform/text/LocaleDateFormat.h"

namespace vx {

using namespace ViewHelpers;

namespace {

std::string plural(int count, const char* word) {
    return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

// Works for each of the three row types because each has an id member; a row type without one
// would not compile here.
Uuid idOf(const DocumentListModel::Entry& entry) {
    return std::visit([](const auto& value) { return value.id; }, entry);
}

} // namespace

DocumentFacts DocumentFacts::of(const StoredDocument& record) {
    DocumentFacts facts;
    facts.name = record.displayName ? *record.displayName : record.document.sourceName;
    facts.pages = static_cast<int>(record.document.pages.size());
    // The number of allTables' entries, counted without copying the tables.
    for (const Page& page : record.document.pages)
        facts.tables += static_cast<int>(page.tables.size());
    facts.status = shownStatus(record);
    const Date shown = record.modifiedAt ? *record.modifiedAt : record.importedAt;
    facts.date = text::mediumDate(shown.unixSeconds(), text::currentLocaleName());
    // A record with no favorite value counts as not a favorite, just like one holding false.
    facts.favorite = record.favorite == std::optional<bool>(true);
    return facts;
}

std::string DocumentFacts::rowDetail() const {
    return plural(pages, "page") + " \u00B7 " + plural(tables, "table") + " \u00B7 " + date;
}

std::string DocumentFacts::tileCounts() const {
    return std::to_string(pages) + " pp \u00B7 " + plural(tables, "table");
}

DocumentListModel::DocumentListModel(LibraryModel& library, QSize thumbnail, bool showsQueue,
                                     QObject* parent)
    : RowListModel<DocumentListEntry>(parent)
    , library_(library)
    , thumbnail_(thumbnail)
    , showsQueue_(showsQueue)
    , requests_(new ThumbnailRequests(ThumbnailCache::shared(), this)) {
    // Finds the rows by comparing keys, since rows may have moved between the request and the
    // finished picture. Only the picture role is reported as changed.
    connect(requests_, &ThumbnailRequests::ready, this, [this](const QString& key) {
        for (int row = 0; row < count(); ++row)
            if (kind(row) == Kind::document && thumbnailKey(row) == key)
                emit dataChanged(index(row), index(row), {Qt::DecorationRole});
    });
}

void DocumentListModel::refresh(const std::vector<const StoredDocument*>& docs) {
    std::vector<Entry> fresh;
    if (showsQueue_) {
        for (const LibraryModel::Job& job : library_.visibleJobs())
            fresh.emplace_back(job);
        for (const LibraryModel::Failure& failure : library_.visibleFailures())
            fresh.emplace_back(failure);
    }
    fresh.reserve(fresh.size() + docs.size());
    for (const StoredDocument* record : docs)
        fresh.emplace_back(DocumentRow{record->id});
    // Two rows are the same when both type and id agree, so a job and a failure sharing an id
    // still differ. A changed name or favorite does not make a row different.
    replaceRows(std::move(fresh), [](const Entry& a, const Entry& b) {
        return a.index() == b.index() && idOf(a) == idOf(b);
    });
}

DocumentListModel::Kind DocumentListModel::kind(int row) const {
    // The variant's index is cast straight to Kind, so the order of Kind must stay that of the
    // variant: job, failure, document.
    return static_cast<Kind>(entry(row).index());
}

const StoredDocument* DocumentListModel::document(int row) const {
    if (row < 0 || row >= count())
        return nullptr;
    const auto* shown = std::get_if<DocumentRow>(&entries_[static_cast<std::size_t>(row)]);
    return shown ? library_.findItem(shown->id) : nullptr;
}

int DocumentListModel::rowOf(const Uuid& id) const {
    for (int row = 0; row < count(); ++row)
        if (kind(row) == Kind::document && idOf(entry(row)) == id)
            return row;
    return -1;
}

QString DocumentListModel::thumbnailKey(int row) const {
    const auto* shown = std::get_if<DocumentRow>(&entry(row));
    return shown ? ThumbnailCache::key(shown->id, thumbnail_.height()) : QString();
}

void DocumentListModel::keepRendersOf(int first, int last) {
    QSet<QString> keep;
    // The range is clamped to the rows there are: with 10 rows, -3 to 50 becomes 0 to 9. An empty
    // range leaves the keep set empty, so no render is spared.
    for (int row = std::max(0, first); row <= std::min(last, count() - 1); ++row)
        if (kind(row) == Kind::document)
            keep.insert(thumbnailKey(row));
    requests_->cancelExcept(keep);
}

QVariant DocumentListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= count())
        return {};
    const int row = index.row();
    if (role == KindRole)
        return static_cast<int>(kind(row));
    if (role == IdRole)
        return q(idOf(entry(row)).text());
    const StoredDocument* record = document(row);
    if (role == SelectedRole)
        return record != nullptr && library_.selection().contains(record->id);
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        if (record != nullptr)
            return q(DocumentFacts::of(*record).name);
        if (const auto* job = std::get_if<LibraryModel::Job>(&entry(row)))
            return q(job->name);
        return q(std::get<LibraryModel::Failure>(entry(row)).name);
    }
    if (role == Qt::DecorationRole && record != nullptr) {
        const QString key = thumbnailKey(row);
        if (auto image = requests_->cache().find(key))
            return *image;
        // The size doubles the point size: a 40 by 52 thumbnail is requested at 80 by 104. Without
        // a stored file nothing is requested.
        if (const auto file = library_.storedFileURL(*record))
            requests_->request(key, *file, 2 * thumbnail_.width(), 2 * thumbnail_.height());
        return {};
    }
    return {};
}

Qt::ItemFlags DocumentListModel::flags(const QModelIndex& index) const {
    if (!index.isValid() || index.row() >= count())
        return Qt::NoItemFlags;
    // Job and failure rows stay enabled but can be neither selected nor dragged.
    if (kind(index.row()) != Kind::document)
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

} // namespace vx
