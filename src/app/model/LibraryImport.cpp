// Import, the staging queue, the extraction worker and re-extraction.

#include <algorithm>
#include <cctype>
#include <string>
#include <system_error>
#include <utility>

#include <QPointer>
#include <QUndoCommand>
#include <QUndoStack>

#include "app/model/LibraryModel.h"
#include "app/model/MainThread.h"
#include "decisions/DefaultCascade.h"
#include "ocr/PPOCRv6Reader.h"
#include "pipeline/DocumentReading.h"
#include "statement/DateOrder.h"

namespace vx {

namespace fs = std::filesystem;

namespace {

// The extension is compared without its dot and in lower case, so "scan.PDF" is looked up as
// "pdf". A name such as ".pdf" has no extension for std::filesystem and is refused at the empty
// check.
bool hasImportableExtension(const fs::path& path) {
    std::string extension = path.extension().string();
    if (extension.empty())
        return false;
    extension.erase(0, 1);
    // The parameter is unsigned char because std::tolower is undefined for the negative values
    // that a plain char can hold for non-ASCII bytes.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return LibraryModel::importableExtensions().contains(extension);
}

// The error_code overload reports a missing or unreadable path as false instead of throwing, so
// one bad entry cannot end a folder walk.
bool isRegularFile(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(fs::status(path, error)) && !error;
}

// Links resolved and the path made absolute; nothing when it cannot be.
std::optional<fs::path> resolved(const fs::path& path) {
    std::error_code error;
    // weakly_canonical accepts a path whose last parts do not exist, so a result is no proof that
    // the file is there. collectCandidates tests that separately with isRegularFile.
    fs::path result = fs::weakly_canonical(fs::absolute(path, error), error);
    if (error)
        return std::nullopt;
    return result;
}

// Compares texts, so both paths must already have gone through resolved(); a ".." or a link left
// in either would make the answer meaningless.
bool isInsideOrEqual(const fs::path& path, const fs::path& root) {
    const std::string text = path.string();
    const std::string prefix = root.string();
    if (text == prefix)
        return true;
    // The slash keeps a sibling with the same beginning out: with root "/a/docs", "/a/docs/x.pdf"
    // is inside and "/a/docs2/x.pdf" is not. A root of "/" already ends in one and must not get a
    // second.
    const std::string withSlash = prefix.ends_with('/') ? prefix : prefix + "/";
    return text.starts_with(withSlash);
}

struct Candidate {
    fs::path file; // resolved
    // Taken from the path as it was met, not from the resolved one: a link "bill.pdf" to
    // "2024.pdf" is copied from the target but keeps the name "bill.pdf".
    std::string name;
};

// The importable regular files of one given path: the path itself, or every
// file below a folder (hidden ones too) whose links stay inside it.
void collectCandidates(const fs::path& given, std::vector<Candidate>& candidates) {
    const auto root = resolved(given);
    if (!root)
        return;
    // Shared by the directory test and the walk. An error during the walk ends the loop quietly,
    // and the candidates found up to then are kept.
    std::error_code error;
    if (fs::is_directory(given, error)) {
        for (fs::recursive_directory_iterator
                 it(given, fs::directory_options::skip_permission_denied, error),
             end;
             !error && it != end; it.increment(error)) {
            // Each entry is resolved before it is compared with the root, so a link inside the
            // folder that leads elsewhere is skipped. Nothing removes duplicates: a file reached
            // by two paths becomes two candidates.
            const auto item = resolved(it->path());
            if (!item || !isInsideOrEqual(*item, *root) || !isRegularFile(*item) ||
                !hasImportableExtension(*item))
                continue;
            candidates.push_back({*item, it->path().filename().string()});
        }
        return;
    }
    if (isRegularFile(*root) && hasImportableExtension(*root))
        candidates.push_back({*root, given.filename().string()});
}

// The bookmark is simply the bytes of the resolved path of the original, not of the staged copy,
// which is deleted after the import.
std::vector<std::uint8_t> bookmarkOf(const fs::path& file) {
    const std::string text = file.string();
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// The steady clock is used so that a change of the system time during a long reading cannot make
// the duration wrong or negative.
double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

// Deletes a staged copy: its whole folder when it is a staging folder.
void LibraryModel::removeStaged(const fs::path& url) {
    std::error_code ignored;
    // Only a parent folder with the staging prefix is deleted whole. For any other parent just the
    // file goes, so neighbouring files are not touched.
    const fs::path folder = url.parent_path();
    if (folder.filename().string().starts_with(stagingPrefix))
        fs::remove_all(folder, ignored);
    else
        fs::remove(url, ignored);
    // The path is forgotten even if the deletion failed, since errors are ignored here; the
    // destructor will not try it again.
    staged_.erase(url);
}

// Each file is copied into the temporary directory and queued with a job row, and the worker reads
// the copies one after the other. The target folder is the one passed in, else the folder on show,
// else none.
void LibraryModel::importFiles(const std::vector<fs::path>& urls, std::optional<Uuid> folderID) {
    std::optional<Uuid> target = folderID;
    if (!target && scope_.kind() == LibraryScope::Kind::folder)
        target = scope_.folderID();
    if (urls.empty())
        return;

    std::vector<Candidate> candidates;
    for (const auto& url : urls)
        collectCandidates(url, candidates);
    // An empty list of paths ends silently above, but paths that hold nothing importable give the
    // user a message.
    if (candidates.empty()) {
        setLastError(std::string(nothingToImport));
        return;
    }

    std::error_code temporaryError;
    // A failed lookup of the temporary directory is not reported at once: it seeds the error of
    // every candidate below, so each file gets its own failure row.
    const fs::path temporary = fs::temp_directory_path(temporaryError);
    for (const auto& candidate : candidates) {
        // One new folder per file lets the copy keep its own name. Two files called "a.pdf" do not
        // collide, and finishProcessing can read the document's name back from the staged path.
        const fs::path staging = temporary / newStagingFolderName();
        Job job{Uuid::random(), candidate.name, target, 0, 0};
        std::error_code error = temporaryError;
        if (!error)
            fs::create_directories(staging, error);
        const fs::path copy = staging / candidate.name;
        if (!error)
            fs::copy_file(candidate.file, copy, error);
        if (error) {
            // Cleaning up has its own error_code, because reusing the first would overwrite the
            // reason that the failure message quotes.
            std::error_code ignored;
            fs::remove_all(staging, ignored);
            addFailure(candidate.name,
                       "\u201C" + candidate.name +
                           "\u201D could not be copied: " + error.message() + ".",
                       target);
            continue;
        }
        // Recorded before the copy is queued and kept until removeStaged, so the destructor also
        // finds a copy that has left the queue and is being read.
        staged_.insert(copy);
        // The queue entry must be made before the job is moved into the list below, since it takes
        // job.id; that id later ties progress and removal to the row.
        editInPlace(pending_, &LibraryModel::pendingChanged, [&](auto& pending) {
            pending.push_back({job.id, copy, target, bookmarkOf(candidate.file)});
        });
        editInPlace(jobs_, &LibraryModel::jobsChanged,
                    [&](auto& jobs) { jobs.push_back(std::move(job)); });
    }
    // Does nothing while a worker is running; that worker reaches the new entries by itself, as it
    // takes from the queue until it is empty.
    startWorker();
}

// Empties the queue and cancels all readings without waiting for a thread. The import being read
// is no longer in the queue, so its row and staged copy stay until its outcome arrives and
// finishProcessing clears them.
void LibraryModel::stopQueue() {
    setWorker(std::nullopt);
    // The new id is what disowns the running import: finishProcessing compares ids and treats its
    // outcome as cancelled, even if a new worker has been started in the meantime.
    setWorkerID(Uuid::random());
    // Every extraction in flight is asked to stop: the worker's and each re-extraction.
    for (auto& [key, thread] : extractions_)
        thread.request_stop();
    // The job ids must be collected before the map is emptied below, as the map is the only link
    // from a re-extraction to its row.
    std::unordered_set<Uuid> removedJobs;
    for (const auto& [item, run] : reextractTasksByItem_)
        removedJobs.insert(run.jobID);
    editInPlace(jobs_, &LibraryModel::jobsChanged, [&](auto& jobs) {
        std::erase_if(jobs, [&](const Job& job) { return removedJobs.contains(job.id); });
    });
    setReextractTasksByItem({});
    std::unordered_set<Uuid> queuedJobs;
    for (const auto& entry : pending_) {
        // Queued copies can be deleted at once: nextPending takes an entry off the queue before
        // its reading starts, so no thread has these files open.
        removeStaged(entry.url);
        queuedJobs.insert(entry.jobID);
    }
    editInPlace(jobs_, &LibraryModel::jobsChanged, [&](auto& jobs) {
        std::erase_if(jobs, [&](const Job& job) { return queuedJobs.contains(job.id); });
    });
    setPending({});
}

// The worker is not a thread but a chain of calls on the model: runWorker takes an entry,
// processPending starts its reading, finishProcessing stores it and calls runWorker again. A set
// worker_ means a chain is alive, so at most one import is read at a time.
void LibraryModel::startWorker() {
    if (worker_)
        return;
    const Uuid id = Uuid::random();
    setWorkerID(id);
    setWorker(id);
    // The first step is posted, so importFiles returns to its caller before any entry is taken. If
    // stopQueue runs in between, the id no longer matches and the step ends.
    postToModel(QPointer<LibraryModel>(this), [id](LibraryModel& model) { model.runWorker(id); });
}

void LibraryModel::runWorker(const Uuid& id) {
    // A worker replaced by stopQueue has a stale id: it ends without touching `worker`.
    if (workerID_ != id)
        return;
    std::optional<Pending> next = nextPending();
    if (!next) {
        // Clearing worker_ is what lets the next import start a new chain; if it stayed set,
        // startWorker would return early and the queue would stand still.
        setWorker(std::nullopt);
        return;
    }
    processPending(id, std::move(*next));
}

// importFiles adds at the back and this takes from the front, so files are read in the order they
// were found.
std::optional<LibraryModel::Pending> LibraryModel::nextPending() {
    if (pending_.empty())
        return std::nullopt;
    Pending first = pending_.front();
    editInPlace(pending_, &LibraryModel::pendingChanged,
                [](auto& pending) { pending.erase(pending.begin()); });
    return first;
}

PipelineOptions LibraryModel::makeExtractionOptions(const Uuid& jobID) {
    // Read as the command-line driver reads; "ppocrFill" false leaves PP-OCR out.
    PipelineOptions options =
        documentReadingOptions(settings_.boolValue("ppocrFill") != std::optional<bool>(false));
    // A setting that was not stored counts as true, as it does for "ppocrFill" above: only an
    // explicit false switches either off.
    options.scoredCandidates = settings_.boolValue("scoredCandidates").value_or(true);
    options.dateOrder = DateOrder::storedPreference(settings_);
    const QPointer<LibraryModel> self(this);
    // The callback holds a guarded pointer and the job's id, not the job itself, because the row
    // or the whole model may be gone when a report arrives. The change to the rows is posted to
    // the model.
    options.progress = [self, jobID](int done, int total) {
        postToModel(self, [jobID, done, total](LibraryModel& model) {
            model.updateJobProgress(jobID, done, total);
        });
    };
    return options;
}

// When the provider has no runtime, the pipeline keeps the role classifier it was built with, so
// reading does not wait for the model.
ExtractionPipeline LibraryModel::makeExtractionPipeline(const Uuid& jobID) {
    ExtractionPipeline pipeline = vx::makeExtractionPipeline(makeExtractionOptions(jobID),
                                                             makeDefaultCascade(), GridBuilder{});
    // Asked anew for every file: a model that finished loading serves the next one.
    if (std::shared_ptr<LayaRuntime> runtime = provider_.runtime())
        pipeline.roleClassifier = std::make_shared<const ColumnRoleClassifier>(
            std::move(runtime), 0.6, ColumnRoleQuestion::Style::sentence,
            ColumnRoleQuestion::OptionStyle::labelDesc);
    return pipeline;
}

void LibraryModel::updateJobProgress(const Uuid& jobID, int done, int total) {
    // Two changes of `jobs`; the job is looked up for each, since a listener of
    // the first may already have removed it.
    const auto setField = [&](int Job::*field, int value) {
        const auto job = std::find_if(jobs_.begin(), jobs_.end(),
                                      [&](const Job& candidate) { return candidate.id == jobID; });
        // The write goes through the iterator just found, which is why the edit must work on jobs_
        // itself and not on a copy.
        if (job != jobs_.end())
            editInPlace(jobs_, &LibraryModel::jobsChanged, [&](auto&) { (*job).*field = value; });
    };
    // Every reading of the file reports its pages: the bar never goes back.
    const auto job = std::find_if(jobs_.begin(), jobs_.end(),
                                  [&](const Job& candidate) { return candidate.id == jobID; });
    // Only a report with the same total is held back: at 3 of 10, a report of 1 of 10 leaves 3,
    // while 1 of 4 is taken as it is and the row shows 1 of 4.
    if (job != jobs_.end() && job->total == total)
        done = std::max(done, job->done);
    setField(&Job::done, done);
    setField(&Job::total, total);
}

// The folder is kept with the failure so that visibleFailures can show it under the folder the
// import was meant for.
void LibraryModel::addFailure(const std::string& name, const std::string& message,
                              const std::optional<Uuid>& folderID) {
    editInPlace(failures_, &LibraryModel::failuresChanged, [&](auto& failures) {
        failures.push_back({Uuid::random(), name, message, folderID});
    });
}

void LibraryModel::processPending(const Uuid& workerRun, Pending entry) {
    ExtractionPipeline pipeline = makeExtractionPipeline(entry.jobID);
    const auto start = std::chrono::steady_clock::now();
    // The path is copied out first because entry is moved into the completion within the same call
    // that receives the path.
    const fs::path file = entry.url;
    // The key is known only once the thread exists; the completion reads it from
    // the shared slot, which is filled before any queued call can run.
    auto key = std::make_shared<std::uint64_t>(0);
    *key = startExtraction(
        std::move(pipeline), file,
        [workerRun, entry = std::move(entry), start, key](LibraryModel& model, Outcome&& outcome) {
            model.finishProcessing(workerRun, entry, *key, start, std::move(outcome));
        });
}

// Ends one import on the model, whatever its outcome, and starts the next. A cancelled one leaves
// neither a document nor a failure row.
void LibraryModel::finishProcessing(const Uuid& workerRun, const Pending& entry,
                                    std::uint64_t extraction,
                                    std::chrono::steady_clock::time_point start,
                                    Outcome&& outcome) {
    const std::string name = entry.url.filename().string();
    // Must be worked out before the join: joinExtraction forgets the key, and extractionStopped
    // answers true for a key it does not know, so every import would look cancelled.
    const bool cancelled =
        outcome.cancelled || extractionStopped(extraction) || workerID_ != workerRun;
    joinExtraction(extraction);
    if (!cancelled && outcome.result) {
        // The thread made its check with the date order in force when the reading began, which may
        // have changed by now.
        refreshStaleCheck(outcome);
        ExtractionResult& result = *outcome.result;
        result.document.sourceName = name;
        const Uuid id = Uuid::random();
        bool copied = false;
        try {
            std::string sourceFileName = name;
            if (store_) {
                // Set before the copy is made, so that an importSource that throws halfway is
                // cleaned up too.
                copied = true;
                sourceFileName = store_->importSource(entry.url, id, name);
            }
            StoredDocument record = makeStoredDocument(
                id, Date::now(), std::move(sourceFileName), std::move(result.document),
                std::move(result.pages), static_cast<std::int64_t>(result.pendingQuestions.size()),
                secondsSince(start));
            record.folderID = entry.folderID;
            record.originalBookmark = entry.bookmark;
            record.statementVerdict = outcome.check;
            // Saved before it enters the list, so a failed save throws past the insertion and no
            // unsaved document is shown. Without a store the record lives in memory only.
            if (store_)
                store_->save(record);
            // New documents go to the front of the list; the record is moved and must not be used
            // afterwards.
            editInPlace(items_, &LibraryModel::itemsChanged,
                        [&](auto& items) { items.insert(items.begin(), std::move(record)); });
            setSelection({id});
            sayIfLineReaderMissing();
        } catch (const std::exception& error) {
            // No half-made document folder stays behind.
            if (copied) {
                // A failure to remove is swallowed here so that the first error, the one that
                // explains the failed import, is the one reported.
                try {
                    store_->remove(id);
                } catch (const std::exception&) {
                }
            }
            addFailure(name, error.what(), entry.folderID);
        }
    } else if (!cancelled) {
        addFailure(name, outcome.errorMessage, entry.folderID);
    }
    // Reached by success, failure and cancellation alike. The staged copy may go now because
    // importSource has already run.
    finishPending(entry.url, entry.jobID);
    // Continues the chain. After stopQueue the id is stale and runWorker returns at once, leaving
    // a newer worker alone.
    runWorker(workerRun);
}

// Replaces the built-in test used by sayIfLineReaderMissing; an empty function brings the built-in
// one back.
void LibraryModel::setLineReaderMissing(std::function<bool()> missing) {
    lineReaderMissing_ = std::move(missing);
}

void LibraryModel::sayIfLineReaderMissing() {
    if (lineReaderMissingSaid_)
        return;
    // The built-in test counts the reader as missing only if it was requested and is null. While
    // nothing is missing the flag stays unset, so the question is asked again after the next
    // document.
    const bool missing =
        lineReaderMissing_ ? lineReaderMissing_()
                           : PPOCRv6Reader::sharedRequested() && PPOCRv6Reader::shared() == nullptr;
    if (!missing)
        return;
    lineReaderMissingSaid_ = true;
    setLastError(std::string(lineReaderMissing));
}

void LibraryModel::finishPending(const fs::path& url, const Uuid& jobID) {
    removeStaged(url);
    editInPlace(jobs_, &LibraryModel::jobsChanged, [&](auto& jobs) {
        std::erase_if(jobs, [&](const Job& job) { return job.id == jobID; });
    });
}

// ---- Re-extraction ----

void LibraryModel::cancelReextraction(const Uuid& itemID) {
    const auto found = reextractTasksByItem_.find(itemID);
    if (found == reextractTasksByItem_.end())
        return;
    // Copied, because the map entry it comes from is erased below and listeners of jobsChanged run
    // before that.
    const Reextraction run = found->second;
    // Only asks the thread to stop. Its completion still arrives later, finds the stop request,
    // drops the result and joins the thread.
    stopExtraction(run.extraction);
    editInPlace(jobs_, &LibraryModel::jobsChanged, [&](auto& jobs) {
        std::erase_if(jobs, [&](const Job& job) { return job.id == run.jobID; });
    });
    editInPlace(reextractTasksByItem_, &LibraryModel::reextractTasksByItemChanged,
                [&](auto& runs) { runs.erase(itemID); });
}

// The content a re-extraction replaced, and the content it brought. The new
// reading is applied before the command is pushed, so its first redo (from the
// push) does nothing.
class ReextractCommand : public QUndoCommand {
public:
    ReextractCommand(LibraryModel& model, StoredDocument before, StoredDocument after)
        : QUndoCommand(QStringLiteral("Re-extract Document"))
        , model_(&model)
        , before_(std::move(before))
        , after_(std::move(after)) {}

    void undo() override { apply(before_); }
    void redo() override {
        // QUndoStack calls redo() once on push. Without the flag that call would apply content
        // that finishReextraction has already stored.
        if (pushed_)
            apply(after_);
        pushed_ = true;
    }

private:
    // The check is made again: the date order may have changed since.
    void apply(const StoredDocument& content) {
        if (!model_.isNull())
            model_->updateItem(content);
    }

    // Guarded, because an undo stack may outlive the model; undo and redo then do nothing.
    QPointer<LibraryModel> model_;
    StoredDocument before_;
    StoredDocument after_;
    bool pushed_ = false;
};

namespace {

int editedCellCount(const Document& document) {
    int count = 0;
    for (const ExtractedTable& table : allTables(document))
        for (const auto& row : table.rows)
            for (const Cell& cell : row)
                if (cell.typedByUser())
                    ++count;
    return count;
}

} // namespace

// An empty answer means there is nothing to ask, either because the item is gone or because no
// cell was typed by the user. The text follows the count: "The 1 cell you edited", "The 3 cells
// you edited".
std::optional<Question> LibraryModel::reextractQuestion(const Uuid& itemID) const {
    const auto record = itemWithID(itemID);
    if (!record)
        return std::nullopt;
    const int edited = editedCellCount(record->document);
    if (edited == 0)
        return std::nullopt;
    // Cells the user typed are at stake: Return and Escape both keep them.
    return Question{"Re-extract \u201C" + record->title() + "\u201D?",
                    "The " + std::to_string(edited) + (edited == 1 ? " cell" : " cells") +
                        " you edited will be replaced by a new reading.",
                    "Re-extract",
                    "Cancel",
                    false,
                    true};
}

void LibraryModel::reextract(const Uuid& itemID, KeepStep keepStep) {
    const auto record = itemWithID(itemID);
    if (!record || !store_)
        return;
    // The new reading uses the source file kept in the store, not the user's original, so without
    // a store there is nothing to read.
    const fs::path file = store_->sourceURL(*record);
    // An earlier run for the same item is stopped first, as the map holds a single run per item.
    cancelReextraction(itemID);
    Job job{Uuid::random(), record->displayName.value_or(record->document.sourceName),
            record->folderID, 0, 0};
    // Kept apart because the job is moved into the list on the next step.
    const Uuid jobID = job.id;
    editInPlace(jobs_, &LibraryModel::jobsChanged,
                [&](auto& jobs) { jobs.push_back(std::move(job)); });
    const auto start = std::chrono::steady_clock::now();
    auto key = std::make_shared<std::uint64_t>(0);
    *key =
        startExtraction(makeExtractionPipeline(jobID), file,
                        [itemID, jobID, before = *record, start, key,
                         keepStep = std::move(keepStep)](LibraryModel& model, Outcome&& outcome) {
                            model.finishReextraction(itemID, jobID, *key, before, start, keepStep,
                                                     std::move(outcome));
                        });
    // Entered after the thread has started, which is in time: the completion is a queued call and
    // cannot run until this method has returned.
    editInPlace(reextractTasksByItem_, &LibraryModel::reextractTasksByItemChanged, [&](auto& runs) {
        runs[itemID] = Reextraction{jobID, *key};
    });
}

void LibraryModel::finishReextraction(const Uuid& itemID, const Uuid& jobID,
                                      std::uint64_t extraction, const StoredDocument& before,
                                      std::chrono::steady_clock::time_point start,
                                      const KeepStep& keepStep, Outcome&& outcome) {
    // Asked before the join, for the same reason as in finishProcessing: a joined extraction
    // counts as stopped.
    const bool cancelled = outcome.cancelled || extractionStopped(extraction);
    joinExtraction(extraction);
    if (!cancelled && outcome.result) {
        refreshStaleCheck(outcome);
        // Looked up again because the item may have been deleted or moved to the trash during the
        // reading; the result is then dropped without a message.
        auto current = itemWithID(itemID);
        if (current && !current->trashedAt) {
            // The undo step returns to the content as it is now, not to "before", so edits made
            // while the reading ran are not lost on undo.
            const StoredDocument replaced = *current;
            ExtractionResult& result = *outcome.result;
            // Only the content fields are replaced. The source name is carried over, and the
            // folder and display name stay as they are in the current record.
            result.document.sourceName = current->document.sourceName;
            current->document = std::move(result.document);
            current->pageReports = std::move(result.pages);
            current->pendingQuestions = static_cast<std::int64_t>(result.pendingQuestions.size());
            current->seconds = secondsSince(start);
            current->statementVerdict = outcome.check;
            storeContent(*current);
            if (keepStep)
                keepStep(itemID, std::make_unique<ReextractCommand>(*this, replaced, *current));
            sayIfLineReaderMissing();
        }
    } else if (!cancelled) {
        // The name comes from "before", which still has it when the item itself is gone.
        setLastError(before.displayName.value_or(before.document.sourceName) + ": " +
                     outcome.errorMessage);
    }
    const auto found = reextractTasksByItem_.find(itemID);
    // A cancelled run may report after a newer one for the same item has begun. Comparing job ids
    // keeps it from erasing the newer run's entry.
    if (found != reextractTasksByItem_.end() && found->second.jobID == jobID)
        editInPlace(reextractTasksByItem_, &LibraryModel::reextractTasksByItemChanged,
                    [&](auto& runs) { runs.erase(itemID); });
    editInPlace(jobs_, &LibraryModel::jobsChanged, [&](auto& jobs) {
        std::erase_if(jobs, [&](const Job& job) { return job.id == jobID; });
    });
}

} // namespace vx
