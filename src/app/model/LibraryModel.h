#pragma once

// The library as the main window shows it: the stored documents, the folder
// tree, the sidebar scope, the selection, search and sort, the import queue with
// its progress and failure rows, and the extraction work behind them.
//
// A QObject that lives on the GUI thread and is used only there. Every tracked
// property has a getter, a setter and a changed signal; a setter stores a value
// equal to the current one silently, and `jobs`, `failures`, `pending`, the
// re-extraction table and every in-place edit of `items` or `folders` always
// notify. Extractions run on threads of their own; their progress and results
// come back to the GUI thread as values through queued calls.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include <QObject>
#include <QPointer>

#include "app/common/Question.h"
#include "core/Json.h"
#include "laya/LayaModelProvider.h"
#include "library/DocumentStore.h"
#include "library/FolderTree.h"
#include "library/LibraryQuery.h"
#include "library/StoredDocument.h"
#include "pipeline/ExtractionPipeline.h"
#include "pipeline/ExtractionResult.h"
#include "platform/base/Uuid.h"
#include "platform/settings/Settings.h"
#include "statement/DateOrder.h"

class QMimeData;
class QUndoCommand;
class QUndoStack;

namespace vx {

// The statement check of a document as the library keeps it: its import
// verdict and flagged rows in the given date order, or `none` when its tables
// do not read as a statement.
StoredVerdict statementCheck(const Document& document, DateOrderPreference dateOrder);

class LibraryModel : public QObject {
    Q_OBJECT

public:
    enum class ViewMode { list, grid };

    // Where something dropped in the sidebar goes.
    struct FolderTarget {
        std::optional<Uuid> id; // none: the top level
        friend bool operator==(const FolderTarget&, const FolderTarget&) = default;
    };
    struct FavoritesTarget {
        friend bool operator==(const FavoritesTarget&, const FavoritesTarget&) = default;
    };
    struct TrashTarget {
        friend bool operator==(const TrashTarget&, const TrashTarget&) = default;
    };
    using DropTarget = std::variant<FolderTarget, FavoritesTarget, TrashTarget>;

    // One staged file waiting for the worker.
    struct Pending {
        Uuid jobID;
        std::filesystem::path url; // the staged copy
        std::optional<Uuid> folderID;
        // The resolved absolute path of the user's file, as UTF-8 bytes.
        std::optional<std::vector<std::uint8_t>> bookmark;
    };
    // One failed file, shown with a Dismiss button.
    struct Failure {
        Uuid id;
        std::string name;
        std::string message;
        std::optional<Uuid> folderID;
    };
    // One progress row of a queued, running or re-run extraction.
    struct Job {
        Uuid id;
        std::string name;
        std::optional<Uuid> folderID;
        int done = 0;
        int total = 0;
    };
    // The running re-extraction of one document.
    struct Reextraction {
        Uuid jobID;
        std::uint64_t extraction = 0; // the key of its thread
    };

    // True when the user chose the confirm button of the question.
    using Confirm = std::function<bool(const Question&)>;
    // Shows the file in the file manager.
    using RevealFile = std::function<void(const std::filesystem::path&)>;
    // Takes an undo step of the document with this id; a step it lets go of
    // is registered nowhere.
    using KeepStep = std::function<void(const Uuid&, std::unique_ptr<QUndoCommand>)>;

    static const std::set<std::string>& importableExtensions();
    static constexpr std::string_view stagingPrefix = "vellumark-staging-";
    // The message of an import that finds no file to take.
    static constexpr std::string_view nothingToImport = "No PDFs or images to import.";
    // Said once, after the first reading that wanted the PP-OCR models and did
    // not find them: scanned pages are then read much worse.
    static constexpr std::string_view lineReaderMissing =
        "The PP-OCR models were not found, so scanned pages were read by the recogniser alone "
        "and may be read worse. Set VX_PPOCR_MODELS to their folder, or install the program "
        "again.";
    // Whether a reading so far wanted the PP-OCR models and did not find them;
    // the process's reader by default, tests pass their own.
    void setLineReaderMissing(std::function<bool()> missing);
    static constexpr int recentsLimit = 50;

    // Without a store the library of this process is opened (its error goes to
    // `lastError`); a store that is passed is used as it is.
    LibraryModel(std::optional<DocumentStore> store, Settings& settings,
                 LayaModelProvider& provider, Confirm confirmEmptyTrash, RevealFile reveal,
                 QObject* parent = nullptr);
    // Stops every extraction, waits for its thread and deletes the staged copies
    // of the files it did not finish.
    ~LibraryModel() override;
    LibraryModel(const LibraryModel&) = delete;
    LibraryModel& operator=(const LibraryModel&) = delete;

    // The library of this process, from its arguments, environment and
    // settings. Throws DocumentStoreError or FileError.
    static DocumentStore openProcessStore(const Settings& settings);
    // A new staging folder's name: the prefix, "p" with this process's id, a
    // hyphen and a new UUID, so that a later start-up knows whose it is.
    static std::string newStagingFolderName();
    // The process that made a staging folder of this name; none for a name
    // without one (folders of earlier versions) or without the prefix.
    static std::optional<long> stagingFolderOwner(std::string_view name);
    // Deletes every entry of `temporary` whose name begins with the staging
    // prefix, except those of another process that still runs (another
    // library's window importing at this moment).
    static void sweepStagingFolders(const std::filesystem::path& temporary);
    // Sweeps the process's temporary folder, at most once per process.
    static void sweepStaleStagingFolders();

    // ---- Tracked properties ----
    const LayaModelProvider::State& laya() const { return laya_; }
    void setLaya(LayaModelProvider::State value);
    const std::vector<StoredDocument>& items() const { return items_; }
    void setItems(std::vector<StoredDocument> value);
    const FolderTree& folders() const { return folders_; }
    void setFolders(FolderTree value);
    const LibraryScope& scope() const { return scope_; }
    void setScope(LibraryScope value);
    const std::unordered_set<Uuid>& selection() const { return selection_; }
    void setSelection(std::unordered_set<Uuid> value);
    const std::string& search() const { return search_; }
    void setSearch(std::string value);
    LibrarySort sort() const { return sort_; }
    void setSort(LibrarySort value);
    bool ascending() const { return ascending_; }
    void setAscending(bool value);
    ViewMode viewMode() const { return viewMode_; }
    void setViewMode(ViewMode value);
    const std::unordered_set<Uuid>& expandedFolders() const { return expandedFolders_; }
    void setExpandedFolders(std::unordered_set<Uuid> value);
    const std::optional<Uuid>& renamingFolder() const { return renamingFolder_; }
    void setRenamingFolder(std::optional<Uuid> value);
    const std::vector<Job>& jobs() const { return jobs_; }
    void setJobs(std::vector<Job> value);
    const std::vector<Failure>& failures() const { return failures_; }
    void setFailures(std::vector<Failure> value);
    const std::optional<std::string>& lastError() const { return lastError_; }
    void setLastError(std::optional<std::string> value);
    bool showImporter() const { return showImporter_; }
    void setShowImporter(bool value);
    int searchFocusRequest() const { return searchFocusRequest_; }
    void setSearchFocusRequest(int value);
    // The running worker's id; none while no worker runs.
    const std::optional<Uuid>& worker() const { return worker_; }
    const Uuid& workerID() const { return workerID_; }
    const std::unordered_map<Uuid, Reextraction>& reextractTasksByItem() const {
        return reextractTasksByItem_;
    }
    const std::vector<Pending>& pending() const { return pending_; }

    // Untracked.
    const std::optional<DocumentStore>& store() const { return store_; }
    Settings& settings() const { return settings_; }
    // Extraction threads whose outcome has not come back yet, stopped ones included.
    int extractionsInFlight() const { return static_cast<int>(extractions_.size()); }

    // ---- Browsing ----
    // The records the list shows, in its order: pointers into `items`, valid
    // until the items change.
    std::vector<const StoredDocument*> filteredItems();
    // Kept per scope until the items or the folders change; the recents are
    // counted at each call, as they move with the clock.
    int countInScope(const LibraryScope& scope) const;
    std::string scopeTitle() const;
    std::vector<Job> visibleJobs() const;
    std::vector<Failure> visibleFailures() const;
    std::string cachedSearchText(const StoredDocument& record);
    void saveViewSettings();

    // ---- Import and extraction ----
    void importFiles(const std::vector<std::filesystem::path>& urls,
                     std::optional<Uuid> folderID = std::nullopt);
    void stopQueue();
    void startWorker();
    // The options of one extraction whose progress goes to the job.
    PipelineOptions makeExtractionOptions(const Uuid& jobID);
    // The pipeline of one extraction: the options, the default cascade without a
    // runtime, the default grid builder, and a column-role classifier while the
    // on-device model is loaded.
    ExtractionPipeline makeExtractionPipeline(const Uuid& jobID);
    // Reads the document again from the library's copy. Once the new reading
    // is applied, the replacement goes to `keepStep` as one step ("Re-extract
    // Document") whose undo brings the content back as it was.
    void reextract(const Uuid& itemID, KeepStep keepStep = {});
    // What to ask before re-extracting a document that holds cells the user
    // typed; none when it holds none (or there is no such document).
    std::optional<Question> reextractQuestion(const Uuid& itemID) const;
    // Computes, on a thread of its own, the statement check of every record
    // that has none (records stored before the check was kept); each result is
    // kept and saved as it comes back. The application calls it once, after
    // start-up.
    void startVerdictSweep();
    // The date order the user prefers has changed: every record's check is
    // made again under it, the same way in the background. A sweep still
    // running is stopped; a record edited or re-read meanwhile keeps the check
    // its new content got.
    void storedDateOrderChanged();

    // ---- Per-document updates ----
    std::optional<StoredDocument> itemWithID(const std::optional<Uuid>& id) const;
    // The stored record itself, valid until the items change; null when there
    // is none. Found through an index of the items that is made again
    // whenever it no longer matches them.
    const StoredDocument* findItem(const Uuid& id) const;
    std::optional<std::filesystem::path> storedFileURL(const StoredDocument& record) const;
    void markOpened(const Uuid& id);
    void updateItem(const StoredDocument& record);

    // ---- Folders ----
    void createFolder(const std::optional<Uuid>& parent);
    void renameFolder(const Uuid& id, const std::string& name);
    void deleteFolder(const Uuid& id);
    void moveFolder(const Uuid& id, const std::optional<Uuid>& newParent);
    void reorderFolders(const std::optional<Uuid>& parent, const std::set<int>& sourceOffsets,
                        int destinationOffset);

    // ---- Favourites, names, trash ----
    void updateItems(const std::unordered_set<Uuid>& ids,
                     const std::function<void(StoredDocument&)>& change);
    void setFavorite(const std::unordered_set<Uuid>& ids, bool favorite);
    void markFavorite(const std::unordered_set<Uuid>& ids);
    void setDisplayName(const std::vector<Uuid>& ids, const std::string& name);
    void setFolder(const std::unordered_set<Uuid>& ids, const std::optional<Uuid>& folderID);
    void moveToTrash(const std::unordered_set<Uuid>& ids, QUndoStack* undo);
    void putBack(const std::unordered_set<Uuid>& ids, QUndoStack* undo);
    void emptyTrash();
    void confirmEmptyTrash();
    void revealOriginal(const Uuid& id);
    void dismissFailure(const Uuid& id);
    static Question emptyTrashQuestion();

    // ---- Drag and drop ----
    static constexpr std::string_view documentsPrefix = "vellumark-docs:";
    static constexpr std::string_view folderPrefix = "vellumark-folder:";
    std::string dragPayload(const Uuid& id) const;
    static std::string folderDragPayload(const Uuid& id);
    // Takes each local file of the uri-list as one import, else the plain text;
    // returns whether anything was taken. The effects follow as queued calls.
    bool performDrop(const QMimeData& data, const DropTarget& target, QUndoStack* undo);
    void handleDroppedText(const std::string& text, const DropTarget& target, QUndoStack* undo);

signals:
    void layaChanged();
    void itemsChanged();
    // Only the statement checks of these records changed (the background
    // sweep settled them); nothing else of the items did.
    void verdictsSettled(const std::vector<vx::Uuid>& ids);
    void foldersChanged();
    void scopeChanged();
    void selectionChanged();
    void searchChanged();
    void sortChanged();
    void ascendingChanged();
    void viewModeChanged();
    void expandedFoldersChanged();
    void renamingFolderChanged();
    void jobsChanged();
    void failuresChanged();
    void lastErrorChanged();
    void showImporterChanged();
    void searchFocusRequestChanged();
    void workerChanged();
    void workerIDChanged();
    void reextractTasksByItemChanged();
    void pendingChanged();

private:
    struct SearchEntry {
        Date stamp;
        std::string text;
        std::string folded;
    };
    // What an extraction thread hands back.
    struct Outcome {
        std::optional<ExtractionResult> result;
        std::optional<StoredVerdict> check; // the statement check of the result
        DateOrderPreference checkOrder = DateOrderPreference::automatic; // the check's date order
        std::string errorMessage;
        bool cancelled = false;
    };
    using Completion = std::function<void(LibraryModel&, Outcome&&)>;

    void setWorker(std::optional<Uuid> value);
    void setWorkerID(Uuid value);
    void setPending(std::vector<Pending> value);
    void setReextractTasksByItem(std::unordered_map<Uuid, Reextraction> value);
    // An in-place edit of a tracked property: it always notifies, whatever it changes.
    template <typename Field, typename Edit>
    void editInPlace(Field& field, void (LibraryModel::*changed)(), Edit edit) {
        edit(field);
        emit(this->*changed)();
    }

    void openStore(std::optional<DocumentStore> store);
    void registerWithProvider();
    void loadViewSettings();
    void selectFirstUntrashed();
    void applyDemoSettings();

    // Worker.
    void runWorker(const Uuid& id);
    std::optional<Pending> nextPending();
    void processPending(const Uuid& workerRun, Pending entry);
    void finishProcessing(const Uuid& workerRun, const Pending& entry, std::uint64_t extraction,
                          std::chrono::steady_clock::time_point start, Outcome&& outcome);
    void finishPending(const std::filesystem::path& url, const Uuid& jobID);
    void removeStaged(const std::filesystem::path& url);
    void updateJobProgress(const Uuid& jobID, int done, int total);
    void addFailure(const std::string& name, const std::string& message,
                    const std::optional<Uuid>& folderID);

    // Re-extraction.
    void finishReextraction(const Uuid& itemID, const Uuid& jobID, std::uint64_t extraction,
                            const StoredDocument& before,
                            std::chrono::steady_clock::time_point start, const KeepStep& keepStep,
                            Outcome&& outcome);
    // Stops the document's run and removes its job and entry.
    void cancelReextraction(const Uuid& itemID);

    // Threads.
    std::uint64_t startExtraction(ExtractionPipeline pipeline, std::filesystem::path file,
                                  Completion completion);
    bool extractionStopped(std::uint64_t extraction) const;
    void stopExtraction(std::uint64_t extraction);
    void joinExtraction(std::uint64_t extraction);

    void saveRecord(const StoredDocument& record) const;
    // Applies a changed record whose statement check is already current.
    void storeContent(const StoredDocument& record);
    // The user's date order, in which statement checks are made.
    DateOrderPreference dateOrder() const;
    void sweepVerdicts(bool everyRecord);
    // Hands the sweep's thread the next few documents still due: a copy of a
    // handful at a time, never of the whole library.
    void sweepNextBatch(std::uint64_t sweep);
    void settleVerdicts(std::uint64_t sweep,
                        const std::vector<std::pair<Uuid, StoredVerdict>>& checks);
    // A check made under a date order the user has changed since is made again.
    void refreshStaleCheck(Outcome& outcome) const;
    void saveFolders() const;
    void markTrashed(const std::unordered_set<Uuid>& ids);
    void clearTrashed(const std::unordered_set<Uuid>& ids);
    void trash(const std::unordered_set<Uuid>& ids);
    const SearchEntry& searchEntry(const StoredDocument& record);

    friend class TrashCommand;
    friend class ReextractCommand;

    // Tracked.
    LayaModelProvider::State laya_ = LayaModelProvider::Idle{};
    std::vector<StoredDocument> items_;
    FolderTree folders_;
    LibraryScope scope_ = LibraryScope::all();
    std::unordered_set<Uuid> selection_;
    std::string search_;
    LibrarySort sort_ = LibrarySort::added;
    bool ascending_ = false;
    ViewMode viewMode_ = ViewMode::list;
    std::unordered_set<Uuid> expandedFolders_;
    std::optional<Uuid> renamingFolder_;
    std::vector<Job> jobs_;
    std::vector<Failure> failures_;
    std::optional<std::string> lastError_;
    bool showImporter_ = false;
    int searchFocusRequest_ = 0;
    std::optional<Uuid> worker_;
    Uuid workerID_ = Uuid::random();
    std::unordered_map<Uuid, Reextraction> reextractTasksByItem_;
    std::vector<Pending> pending_;

    // Untracked.
    std::optional<DocumentStore> store_;
    std::unordered_map<Uuid, SearchEntry> searchCache_;
    mutable std::unordered_map<Uuid, std::size_t> itemIndex_;
    mutable std::vector<std::pair<LibraryScope, int>> scopeCounts_;
    std::function<bool()> lineReaderMissing_;
    bool lineReaderMissingSaid_ = false;
    void sayIfLineReaderMissing();

    Settings& settings_;
    LayaModelProvider& provider_;
    Confirm confirmEmptyTrash_;
    RevealFile reveal_;
    std::optional<Uuid> observerToken_;
    std::map<std::uint64_t, std::jthread> extractions_;
    // Staged copies of the files queued or being read.
    std::set<std::filesystem::path> staged_;
    std::uint64_t nextExtraction_ = 1;
    // The records whose check the running sweep is to settle, and its number:
    // a result of an older sweep, or for a record whose content was replaced
    // since, is not kept.
    std::unordered_set<Uuid> verdictsDue_;
    std::vector<Uuid> verdictQueue_; // the sweep's records in order; handed out from the front
    std::size_t verdictQueued_ = 0;  // how many of them were handed out
    DateOrderPreference verdictOrder_ = DateOrderPreference::automatic;
    std::uint64_t verdictSweepRun_ = 0;
    // Declared last, so that it stops and joins before the rest goes.
    std::jthread verdictSweep_;
};

template <> struct EnumTraits<LibraryModel::ViewMode> {
    static constexpr std::array<EnumEntry<LibraryModel::ViewMode>, 2> entries{{
        {LibraryModel::ViewMode::list, "list"},
        {LibraryModel::ViewMode::grid, "grid"},
    }};
};

} // namespace vx
