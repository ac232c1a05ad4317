/*
 * Keeps the library's state on one thread and tells listeners about each change by signals. At
 * start-up it clears old staging folders, opens the store, loads documents and folders and
 * restores the view settings; scope, search and sort then decide which rows are shown. Reading a
 * file happens on threads of its own, which touch no model state: each posts its outcome back to
 * the model, where a completion handles it. That completion must ask whether its extraction was
 * stopped before it joins the thread. The destructor stops and joins the threads before it deletes
 * the staged copies they read.
 */
#include "app/model/LibraryModel.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <string_view>
#include <system_error>
#include <utility>

#include <QCoreApplication>
#include <QStringList>

#include "app/common/DemoSwitches.h"
#include "app/model/MainThread.h"
#include "pipeline/ExtractionEntry.h"
#include "platform/base/Error.h"
#include "platform/base/Process.h"
#include "platform/concurrency/Tasks.h"

namespace vx {

namespace {

// Stores a value unless it equals the current one; says whether it changed.
template <typename T> bool storeChanged(T& field, T value) {
    // The setters emit only when this returns true, so setting the same value again causes no
    // signal. The field is written before the signal goes out, and listeners read the new value.
    if (field == value)
        return false;
    field = std::move(value);
    return true;
}

// The process's own arguments, as the library's location reads them.
std::vector<std::string> processArguments() {
    std::vector<std::string> arguments;
    // QCoreApplication::arguments() needs an application object; without one, as in a bare test,
    // the list stays empty.
    if (QCoreApplication::instance() != nullptr) {
        for (const QString& argument : QCoreApplication::arguments())
            arguments.push_back(argument.toStdString());
    }
    return arguments;
}

} // namespace

DocumentStore LibraryModel::openProcessStore(const Settings& settings) {
    const std::vector<std::string> arguments = processArguments();
    // These pointers look into the strings of "arguments", so that vector must be complete before
    // the first is taken and must live until openDefault returns.
    std::vector<const char*> pointers;
    for (const auto& argument : arguments)
        pointers.push_back(argument.c_str());
    return DocumentStore::openDefault(
        StoreEnvironment::ofProcess(static_cast<int>(pointers.size()), pointers.data(), &settings));
}

// Entries must be in lower case and without a dot, the form in which hasImportableExtension looks
// them up.
const std::set<std::string>& LibraryModel::importableExtensions() {
    static const std::set<std::string> extensions{"pdf", "png",  "jpg", "jpeg",
                                                  "tif", "tiff", "heic"};
    return extensions;
}

LibraryModel::LibraryModel(std::optional<DocumentStore> store, Settings& settings,
                           LayaModelProvider& provider, Confirm confirmEmptyTrash,
                           RevealFile reveal, QObject* parent)
    : QObject(parent)
    , settings_(settings)
    , provider_(provider)
    , confirmEmptyTrash_(std::move(confirmEmptyTrash))
    , reveal_(std::move(reveal)) {
    // Connected before anything is loaded and before outside listeners can connect. Qt calls slots
    // in the order of connection, so a listener that asks for a count finds the old ones already
    // cleared.
    connect(this, &LibraryModel::itemsChanged, this, [this] { scopeCounts_.clear(); });
    connect(this, &LibraryModel::foldersChanged, this, [this] { scopeCounts_.clear(); });
    connect(this, &LibraryModel::verdictsSettled, this, [this] { scopeCounts_.clear(); });
    // Must come before the first import, as the sweep also deletes folders that carry this
    // process's own id.
    sweepStaleStagingFolders();
    openStore(std::move(store));
    // Registration runs once the constructor has returned, as a queued call.
    postToModel(QPointer<LibraryModel>(this),
                [](LibraryModel& model) { model.registerWithProvider(); });
    // If the store could not be opened, the model still works with empty lists, and openStore has
    // left the reason in the last error.
    if (store_) {
        setItems(store_->loadAll());
        setFolders(store_->loadFolders());
    }
    // Which folders were open is not among the restored settings: every folder starts expanded.
    std::unordered_set<Uuid> expanded;
    for (const auto& folder : folders_.folders)
        expanded.insert(folder.id);
    setExpandedFolders(std::move(expanded));
    loadViewSettings();
    selectFirstUntrashed();
    if (demoHooksEnabled())
        applyDemoSettings();
}

LibraryModel::~LibraryModel() {
    // The token is empty if the model goes before the queued registration has run; there is then
    // nothing to remove.
    if (observerToken_)
        provider_.removeObserver(*observerToken_);
    // All threads are asked first, so that they wind down side by side. Leaving it to clear()
    // would stop and join them one after the other.
    for (auto& [key, thread] : extractions_)
        thread.request_stop();
    // Each jthread joins as it goes; results they post find no model and are dropped.
    extractions_.clear();
    // Runs over a copy of the set because removeStaged erases from staged_. By now the threads
    // have been joined, so none still reads these files.
    for (const auto& url : std::set<std::filesystem::path>(staged_))
        removeStaged(url);
}

// Gives the prefix followed by, for process 4321, "p4321-" and a random UUID. stagingFolderOwner
// reads the number back, so the two must change together.
std::string LibraryModel::newStagingFolderName() {
    return std::string(stagingPrefix) + "p" + std::to_string(Process::currentID()) + "-" +
           Uuid::random().text();
}

std::optional<long> LibraryModel::stagingFolderOwner(std::string_view name) {
    if (!name.starts_with(stagingPrefix))
        return std::nullopt;
    name.remove_prefix(stagingPrefix.size());
    // A UUID has no "p", so an older folder never reads as owned.
    if (!name.starts_with('p'))
        return std::nullopt;
    name.remove_prefix(1);
    long owner = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), owner);
    // The number must be positive and followed by a dash: "p4321-x" gives 4321, while "p12" (no
    // dash), "p-x" (no digits) and "p-5-x" (negative) give nothing. The test against the end comes
    // before *end is read, since the view need not be followed by a character.
    if (error != std::errc() || end == name.data() || end == name.data() + name.size() ||
        *end != '-' || owner <= 0)
        return std::nullopt;
    return owner;
}

void LibraryModel::sweepStagingFolders(const std::filesystem::path& temporary) {
    std::error_code error;
    // Folders are collected first and deleted after the walk, so the directory does not change
    // under its iterator. If listing fails midway, those already found are still deleted.
    std::vector<std::filesystem::path> stale;
    for (std::filesystem::directory_iterator it(temporary, error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (!name.starts_with(stagingPrefix))
            continue;
        // This process has staged nothing yet, so a folder under its id was
        // left by an earlier process that had the same id.
        const auto owner = stagingFolderOwner(name);
        // A folder is kept only if another process that is still running owns it. One without a
        // readable owner counts as stale.
        if (owner && *owner != Process::currentID() && Process::isRunning(*owner))
            continue;
        stale.push_back(it->path());
    }
    for (const auto& path : stale) {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
}

void LibraryModel::sweepStaleStagingFolders() {
    static std::atomic<bool> swept{false};
    // Once per process, even with several models: a second sweep would take the first model's
    // staged copies for leftovers, as they carry this process's id.
    if (swept.exchange(true))
        return;
    std::error_code error;
    const std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
    if (!error)
        sweepStagingFolders(temporary);
}

// A store passed in is used as it is; otherwise the process's default one is opened. A failure to
// open does not throw out of here: store_ stays empty and the message is kept.
void LibraryModel::openStore(std::optional<DocumentStore> store) {
    std::optional<std::string> message;
    if (store) {
        store_ = std::move(store);
    } else {
        try {
            store_ = openProcessStore(settings_);
        } catch (const std::exception& error) {
            message = error.what();
        }
    }
    // Also called after success, where the empty message clears an earlier error.
    setLastError(std::move(message));
}

void LibraryModel::registerWithProvider() {
    const QPointer<LibraryModel> self(this);
    // The observer posts the state instead of setting it, so the change is made on the model's
    // thread whichever thread reports it. The guarded pointer covers reports that arrive after the
    // model is gone.
    observerToken_ = provider_.addObserver([self](const LayaModelProvider::State& state) {
        postToModel(self, [state](LibraryModel& model) { model.setLaya(state); });
    });
    // The model comes only from a source the user has named: with one, a complete
    // model is verified and loaded, and what is missing is fetched; without one
    // the provider stays idle and nothing is read or fetched.
    if (provider_.hasSourceSetting())
        provider_.startPreparing();
}

void LibraryModel::loadViewSettings() {
    const auto mode = settings_.stringValue("LibraryViewMode");
    // Any text other than "grid", or none at all, gives the list.
    setViewMode(mode && *mode == "grid" ? ViewMode::grid : ViewMode::list);
    const auto sort = settings_.stringValue("LibrarySort");
    // Falls back twice: once when nothing is stored, and once when the stored text names no known
    // order.
    setSort(sort ? fromRaw<LibrarySort>(*sort).value_or(LibrarySort::added) : LibrarySort::added);
    setAscending(settings_.boolValue("LibraryAscending").value_or(false));
}

// If every document is in the trash, or there is none, the selection is left as it was.
void LibraryModel::selectFirstUntrashed() {
    const auto first = std::find_if(items_.begin(), items_.end(), [](const StoredDocument& record) {
        return !record.trashedAt.has_value();
    });
    if (first != items_.end())
        setSelection({first->id});
}

// ---- Setters ----

void LibraryModel::setLaya(LayaModelProvider::State value) {
    if (storeChanged(laya_, std::move(value)))
        emit layaChanged();
}

void LibraryModel::setItems(std::vector<StoredDocument> value) {
    if (storeChanged(items_, std::move(value)))
        emit itemsChanged();
}

void LibraryModel::setFolders(FolderTree value) {
    if (storeChanged(folders_, std::move(value)))
        emit foldersChanged();
}

void LibraryModel::setScope(LibraryScope value) {
    if (storeChanged(scope_, value))
        emit scopeChanged();
}

void LibraryModel::setSelection(std::unordered_set<Uuid> value) {
    if (storeChanged(selection_, std::move(value)))
        emit selectionChanged();
}

void LibraryModel::setSearch(std::string value) {
    if (storeChanged(search_, std::move(value)))
        emit searchChanged();
}

void LibraryModel::setSort(LibrarySort value) {
    if (storeChanged(sort_, value))
        emit sortChanged();
}

void LibraryModel::setAscending(bool value) {
    if (storeChanged(ascending_, value))
        emit ascendingChanged();
}

void LibraryModel::setViewMode(ViewMode value) {
    if (storeChanged(viewMode_, value))
        emit viewModeChanged();
}

void LibraryModel::setExpandedFolders(std::unordered_set<Uuid> value) {
    if (storeChanged(expandedFolders_, std::move(value)))
        emit expandedFoldersChanged();
}

void LibraryModel::setRenamingFolder(std::optional<Uuid> value) {
    if (storeChanged(renamingFolder_, value))
        emit renamingFolderChanged();
}

void LibraryModel::setJobs(std::vector<Job> value) {
    // Set without a comparison, unlike most setters here: the signal goes out even for an equal
    // list. The setters for failures, the queue and the re-extractions do the same.
    jobs_ = std::move(value);
    emit jobsChanged();
}

void LibraryModel::setFailures(std::vector<Failure> value) {
    failures_ = std::move(value);
    emit failuresChanged();
}

void LibraryModel::setLastError(std::optional<std::string> value) {
    if (storeChanged(lastError_, std::move(value)))
        emit lastErrorChanged();
}

void LibraryModel::setShowImporter(bool value) {
    if (storeChanged(showImporter_, value))
        emit showImporterChanged();
}

void LibraryModel::setSearchFocusRequest(int value) {
    if (storeChanged(searchFocusRequest_, value))
        emit searchFocusRequestChanged();
}

void LibraryModel::setWorker(std::optional<Uuid> value) {
    if (storeChanged(worker_, value))
        emit workerChanged();
}

void LibraryModel::setWorkerID(Uuid value) {
    if (storeChanged(workerID_, value))
        emit workerIDChanged();
}

void LibraryModel::setPending(std::vector<Pending> value) {
    pending_ = std::move(value);
    emit pendingChanged();
}

void LibraryModel::setReextractTasksByItem(std::unordered_map<Uuid, Reextraction> value) {
    reextractTasksByItem_ = std::move(value);
    emit reextractTasksByItemChanged();
}

// ---- Browsing ----

const LibraryModel::SearchEntry& LibraryModel::searchEntry(const StoredDocument& record) {
    // The stamp decides whether a cached text is still good: the modification date, or the import
    // date for a record not modified yet. A change to a record is therefore found by search only
    // if its modifiedAt moves.
    const Date stamp = record.modifiedAt.value_or(record.importedAt);
    const auto found = searchCache_.find(record.id);
    if (found != searchCache_.end() && found->second.stamp == stamp)
        return found->second;
    std::string text = LibraryQuery::searchText(record);
    std::string folded = LibraryQuery::foldedForSearch(text);
    return searchCache_[record.id] = SearchEntry{stamp, std::move(text), std::move(folded)};
}

std::string LibraryModel::cachedSearchText(const StoredDocument& record) {
    return searchEntry(record).text;
}

// Returns pointers into items_, which are valid only until that list changes. Scope comes first,
// then the search, then the order.
std::vector<const StoredDocument*> LibraryModel::filteredItems() {
    std::vector<const StoredDocument*> inScope;
    const Date now = Date::now();
    for (const auto& record : items_) {
        if (LibraryQuery::inScope(record, scope_, folders_, now))
            inScope.push_back(&record);
    }
    // Trims spaces and tabs at both ends: for "  tax " the first kept index is 2 and the last is
    // 4, so 3 characters, "tax", remain. A search of blanks alone gives an empty query and filters
    // nothing.
    const auto first = search_.find_first_not_of(" \t");
    const std::string_view query =
        first == std::string::npos
            ? std::string_view()
            : std::string_view(search_).substr(first, search_.find_last_not_of(" \t") - first + 1);
    if (!query.empty()) {
        std::erase_if(inScope, [&](const StoredDocument* record) {
            return !LibraryQuery::matchesFolded(searchEntry(*record).folded, query);
        });
    }
    if (scope_.kind() != LibraryScope::Kind::recents)
        return LibraryQuery::sorted(inScope, sort_, ascending_);
    // Recents ignore the chosen sort order: the last opened come first, and the import date stands
    // in for documents not opened yet. The stable sort leaves equal dates in list order.
    std::stable_sort(inScope.begin(), inScope.end(),
                     [](const StoredDocument* a, const StoredDocument* b) {
                         return a->lastOpenedAt.value_or(a->importedAt) >
                                b->lastOpenedAt.value_or(b->importedAt);
                     });
    // Cut only after the search, so a match is found even if it lies beyond the limit in the
    // unfiltered list.
    if (inScope.size() > static_cast<std::size_t>(recentsLimit))
        inScope.resize(static_cast<std::size_t>(recentsLimit));
    return inScope;
}

int LibraryModel::countInScope(const LibraryScope& scope) const {
    // A count for recents is made anew at each call, with the present time. Counts for other
    // scopes are kept until items, folders or verdicts change.
    const bool kept = scope.kind() != LibraryScope::Kind::recents;
    if (kept)
        for (const auto& [counted, count] : scopeCounts_)
            if (counted == scope)
                return count;
    const Date now = Date::now();
    const int count = static_cast<int>(
        std::count_if(items_.begin(), items_.end(), [&](const StoredDocument& record) {
            return LibraryQuery::inScope(record, scope, folders_, now);
        }));
    if (kept)
        scopeCounts_.emplace_back(scope, count);
    return count;
}

std::string LibraryModel::scopeTitle() const {
    if (scope_.kind() != LibraryScope::Kind::folder)
        return LibraryQuery::scopeTitle(scope_.kind());
    // The folder may have been deleted while it is still the scope; the general title for folders
    // is then used.
    const auto folder = folders_.folder(scope_.folderID());
    return folder ? folder->name : LibraryQuery::scopeTitle(scope_.kind());
}

namespace {

// The rows of a list shown under the scope, in their order.
template <typename Row>
std::vector<Row> rowsInScope(const std::vector<Row>& rows, const LibraryScope& scope,
                             const FolderTree& tree) {
    // Jobs and failures are not documents yet, so they have no review state, favourite mark or
    // trash date, and those scopes show none of them.
    switch (scope.kind()) {
    case LibraryScope::Kind::all:
    case LibraryScope::Kind::recents:
        return rows;
    case LibraryScope::Kind::needsReview:
    case LibraryScope::Kind::favorites:
    case LibraryScope::Kind::trash:
        return {};
    case LibraryScope::Kind::folder:
        break;
    }
    // Under a folder, rows count when their folder is among its descendants; rows without a folder
    // are left out.
    const auto inside = tree.descendants(scope.folderID());
    std::vector<Row> shown;
    std::copy_if(rows.begin(), rows.end(), std::back_inserter(shown),
                 [&](const Row& row) { return row.folderID && inside.contains(*row.folderID); });
    return shown;
}

} // namespace

std::vector<LibraryModel::Job> LibraryModel::visibleJobs() const {
    return rowsInScope(jobs_, scope_, folders_);
}

std::vector<LibraryModel::Failure> LibraryModel::visibleFailures() const {
    return rowsInScope(failures_, scope_, folders_);
}

// loadViewSettings reads these same keys and texts back at the next start, so both must be changed
// together.
void LibraryModel::saveViewSettings() {
    settings_.setString("LibraryViewMode", std::string(toRaw(viewMode_)));
    settings_.setString("LibrarySort", std::string(toRaw(sort_)));
    settings_.setBool("LibraryAscending", ascending_);
}

// ---- Extraction threads ----

std::uint64_t LibraryModel::startExtraction(ExtractionPipeline pipeline, std::filesystem::path file,
                                            Completion completion) {
    // Starts one reading on its own thread and returns the key under which it can be stopped and
    // joined. Keys count upwards and are not reused, so a late completion cannot hit another
    // extraction.
    const std::uint64_t key = nextExtraction_++;
    const QPointer<LibraryModel> self(this);
    // Everything the thread needs is moved or copied into it, including the date order read here
    // on the caller's thread, so it does not read the model while running.
    extractions_.emplace(
        key, spawnThread([self, pipeline = std::move(pipeline), file = std::move(file),
                          completion = std::move(completion),
                          order = dateOrder()](std::stop_token stop) {
            // Shared, so that the outcome lives on after the thread has ended, until the posted
            // call moves it into the completion.
            auto outcome = std::make_shared<Outcome>();
            try {
                // The outcome holds a result, the cancelled mark or an error message. Errors are
                // turned into data here because an exception that leaves a thread's function ends
                // the process.
                outcome->result = extractDocument(pipeline, file, stop);
            } catch (const Cancelled&) {
                outcome->cancelled = true;
            } catch (const std::exception& error) {
                outcome->errorMessage = error.what();
            }
            if (outcome->result) {
                // A check that fails leaves the record without one;
                // the next start-up computes it.
                outcome->checkOrder = order;
                try {
                    outcome->check = statementCheck(outcome->result->document, order);
                } catch (const std::exception&) {
                }
            }
            postToModel(self, [completion, outcome](LibraryModel& model) {
                completion(model, std::move(*outcome));
            });
        }));
    return key;
}

bool LibraryModel::extractionStopped(std::uint64_t extraction) const {
    const auto found = extractions_.find(extraction);
    // An unknown key counts as stopped. Completions rely on asking this before they join, since
    // joining removes the key.
    return found == extractions_.end() || found->second.get_stop_token().stop_requested();
}

void LibraryModel::stopExtraction(std::uint64_t extraction) {
    // The entry stays in the map after the request, so that the completion still sees the stop and
    // can join the thread.
    if (const auto found = extractions_.find(extraction); found != extractions_.end())
        found->second.request_stop();
}

// To be called on the model's thread only, from the completion: erasing the entry destroys the
// thread object, which waits for the thread, and a thread cannot wait for itself.
void LibraryModel::joinExtraction(std::uint64_t extraction) {
    // The thread has posted its outcome and is ending; joining waits only for that.
    extractions_.erase(extraction);
}

} // namespace vx
