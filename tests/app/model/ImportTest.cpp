// Import, the staging queue, the worker and re-extraction, on generated
// statements read by the real pipeline.

#include <algorithm>
#include <cstdlib>
#include <map>

#include <QSignalSpy>
#include <gtest/gtest.h>

#include "ModelFixtures.h"
#include "ingest/QpdfFixtures.h"
#include "ocr/PPOCRv6Reader.h"
#include "pipeline/PipelineError.h"

namespace vx {
namespace {

using namespace modeltest;

// Runs imports and re-extractions through the model on generated PDFs and follows them from the
// job rows to items, failures and the store. importFiles stages a copy of each accepted file and
// queues it before returning, while the results arrive later, as waitUntil runs. The tests
// therefore check the queue straight after the call and the outcome once modelIdle holds. Records
// saved before makeModel are what the model loads, and storeStatement seeds one whose PDF can be
// read again. Stops, trashing and destruction are tried in the middle of a reading to show that no
// staging folder or half-finished record stays behind.
std::vector<StoredDocument> byID(std::vector<StoredDocument> records) {
    std::sort(records.begin(), records.end(),
              [](const StoredDocument& a, const StoredDocument& b) { return a.id < b.id; });
    return records;
}

// The store on disk holds exactly what the model holds.
void expectStoreHoldsItems(const ModelHarness& harness, const LibraryModel& model) {
    // Sorting both sides by id leaves the order out of the comparison. The folder count also
    // catches a document folder that belongs to no item.
    EXPECT_EQ(byID(harness.store.loadAll()), byID(model.items()));
    EXPECT_EQ(documentFolderCount(harness.store), static_cast<int>(model.items().size()));
}

std::vector<std::string> jobNames(const LibraryModel& model) {
    std::vector<std::string> names;
    for (const auto& job : model.jobs())
        names.push_back(job.name);
    return names;
}

// A stored statement with its copy in the library: a favourite with a name, in a folder.
StoredDocument storeStatement(ModelHarness& harness, int transactions) {
    const fs::path file =
        writeFile(harness.path("source/statement.pdf"), statementPdf(transactions));
    StoredDocument record = recordNamed("statement.pdf", 800);
    // The copy is filed under the record's id and its file name goes into the record, which is how
    // sourceURL finds it later. This has to happen before save, or the stored record would not
    // name its copy.
    record.sourceFileName = harness.store.importSource(file, record.id, "statement.pdf");
    record.favorite = true;
    record.displayName = "March";
    record.folderID = Uuid::random();
    record.lastOpenedAt = Date{900};
    harness.store.save(record);
    return record;
}

TEST(Import, FailuresBecomeRowsOtherFilesAreSkippedSilentlyAndTheRestIsImported) {
    ModelHarness harness;
    const StoredDocument earlier = recordNamed("earlier.pdf", 500);
    harness.store.save(earlier);
    const fs::path drop = harness.path("drop");
    const fs::path first = writeFile(drop / "first.pdf", statementPdf(8));
    // A PDF that needs a password and an empty file both have an importable extension, so they are
    // queued and fail only when read. The text file is dropped before the queue and leaves no row.
    writeFile(drop / "locked.pdf", testing::encryptedWithUserPassword(statementPdf(3), "secret"));
    writeFile(drop / "empty.pdf", "");
    writeFile(drop / "notes.txt", "not a statement");
    // The capital extension shows that matching ignores case. Thirty transactions at 20 a page
    // give the two pages expected below.
    const fs::path last = writeFile(drop / "last.PDF", statementPdf(30, 20));
    auto model = harness.makeModel();

    model->importFiles({first, drop / "locked.pdf", drop / "empty.pdf", drop / "notes.txt", last});
    // No events have run since the import, so all four jobs are still listed in the order the
    // files were passed.
    EXPECT_EQ(jobNames(*model),
              (std::vector<std::string>{"first.pdf", "locked.pdf", "empty.pdf", "last.PDF"}));
    EXPECT_EQ(model->pending().size(), 4u);
    EXPECT_EQ(stagingFolders().size(), 4u);
    EXPECT_TRUE(model->worker().has_value());
    EXPECT_EQ(model->lastError(), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return modelIdle(*model); }));

    ASSERT_EQ(model->failures().size(), 2u);
    EXPECT_EQ(model->failures()[0].name, "locked.pdf");
    EXPECT_EQ(model->failures()[0].message,
              PipelineError::message(PipelineError::Case::locked, "locked.pdf"));
    EXPECT_EQ(model->failures()[1].name, "empty.pdf");
    EXPECT_EQ(model->failures()[1].message,
              PipelineError::message(PipelineError::Case::unreadable, "empty.pdf"));
    ASSERT_EQ(model->items().size(), 3u);
    // Files are read in queue order and each new record goes on top, so last.PDF comes before
    // first.pdf. The record dated 500 stays at the bottom.
    const StoredDocument& newest = model->items()[0];
    EXPECT_EQ(newest.document.sourceName, "last.PDF");
    EXPECT_EQ(newest.sourceFileName, "last.PDF");
    EXPECT_EQ(newest.document.pages.size(), 2u);
    EXPECT_EQ(newest.pageReports.size(), 2u);
    // The bookmark holds the resolved path, so the expected value must be resolved too. The plain
    // path would differ where the temporary folder is reached through a link.
    const std::string original = fs::canonical(last).string();
    EXPECT_EQ(newest.originalBookmark, std::vector<std::uint8_t>(original.begin(), original.end()));
    EXPECT_FALSE(newest.modifiedAt.has_value());
    EXPECT_EQ(model->items()[1].document.sourceName, "first.pdf");
    EXPECT_EQ(model->items()[2], earlier);
    EXPECT_EQ(model->selection(), std::unordered_set<Uuid>{newest.id});
    EXPECT_TRUE(fs::exists(harness.store.sourceURL(newest)));
    EXPECT_TRUE(model->pending().empty());
    EXPECT_TRUE(stagingFolders().empty());
    expectStoreHoldsItems(harness, *model);
}

// With the PP-OCR fill on, the extraction options name the shared reader
// without loading it, and a text-layer statement is imported without anyone
// asking for the models (checked in a fresh process, where nothing else has).
TEST(Import, ATextLayerStatementLeavesTheOcrModelsUnloaded) {
    // In this style GoogleTest starts the test binary again for the child, where the default style
    // may only fork and so inherit a reader that an earlier test had asked for.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Exit code 2 means that the options or the import were wrong, 1 that the import asked for the
    // models, and 0 that neither happened. _Exit ends the child at once, without running
    // destructors.
    EXPECT_EXIT(
        {
            ModelHarness harness;
            harness.settings.setBool("ppocrFill", true);
            auto model = harness.makeModel();
            const PipelineOptions options = model->makeExtractionOptions(Uuid::random());
            const bool named = options.ppocrShared && !options.ppocr;
            model->importFiles({writeFile(harness.path("drop/statement.pdf"), statementPdf(8))});
            const bool imported =
                waitUntil([&] { return modelIdle(*model); }) && model->items().size() == 1;
            std::_Exit(!named || !imported ? 2 : PPOCRv6Reader::sharedRequested() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(Import, AReadingWithoutThePpocrModelsSaysSoOnce) {
    ModelHarness harness;
    auto model = harness.makeModel();
    bool missing = false;
    // The lambda captures the flag by reference, so the test can switch the answer between imports
    // without setting it on the model again.
    model->setLineReaderMissing([&] { return missing; });
    const auto import = [&](const std::string& name) {
        model->importFiles({writeFile(harness.path("drop/" + name), statementPdf(8))});
        return waitUntil([&] { return modelIdle(*model); });
    };
    ASSERT_TRUE(import("found.pdf"));
    EXPECT_EQ(model->lastError(), std::nullopt);
    missing = true;
    ASSERT_TRUE(import("missing.pdf"));
    EXPECT_EQ(model->lastError(), std::string(LibraryModel::lineReaderMissing));
    model->setLastError(std::nullopt); // the alert's OK
    // The models are still missing here, but the message has been shown once and does not return.
    // The reading itself still succeeds, which is why three items are expected.
    ASSERT_TRUE(import("again.pdf"));
    EXPECT_EQ(model->lastError(), std::nullopt);
    EXPECT_EQ(model->items().size(), 3u);
}

TEST(Import, NothingImportableSetsTheMessageAndStartsNoWorker) {
    ModelHarness harness;
    auto model = harness.makeModel();
    // An empty list is no error and sets no message, unlike the next call, where paths were given
    // but none could be used.
    model->importFiles({});
    EXPECT_EQ(model->lastError(), std::nullopt);

    const fs::path text = writeFile(harness.path("notes.txt"), "plain text");
    writeFile(harness.path("empty-folder/readme.md"), "#");
    // Three ways to yield nothing: a file of the wrong type, a folder holding only such a file,
    // and a path that does not exist.
    model->importFiles({text, harness.path("empty-folder"), harness.path("missing.pdf")});
    EXPECT_EQ(model->lastError(), "No PDFs or images to import.");
    EXPECT_FALSE(model->worker().has_value());
    EXPECT_TRUE(model->jobs().empty());
    EXPECT_TRUE(stagingFolders().empty());
}

TEST(Import, AFolderGivesEveryImportableFileBelowItAndLinksOnlyInsideIt) {
    ModelHarness harness;
    const fs::path drop = harness.path("drop");
    // A bare header is enough as content, because the queue is stopped before any of these files
    // is read.
    writeFile(drop / "a/statement.pdf", "%PDF-1.4");
    writeFile(drop / "b/statement.pdf", "%PDF-1.4");
    writeFile(drop / ".hidden/scan.JPG", "jpeg");
    writeFile(drop / "c/notes.txt", "text");
    const fs::path outside = writeFile(harness.path("outside/secret.pdf"), "%PDF-1.4");
    // The link leading out of the dropped folder is skipped, while the one that stays inside
    // counts as a file under its own name. With the scan in the hidden folder that makes four
    // jobs.
    fs::create_symlink(outside, drop / "escape.pdf");
    fs::create_symlink(drop / "a/statement.pdf", drop / "alias.pdf");
    auto model = harness.makeModel();
    const Uuid folder = Uuid::random();
    model->setScope(LibraryScope::folder(folder));

    model->importFiles({drop});
    std::vector<std::string> names = jobNames(*model);
    // Directory iteration has no fixed order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"alias.pdf", "scan.JPG", "statement.pdf",
                                               "statement.pdf"}));
    for (const auto& entry : model->pending()) {
        // With no explicit target, files go to the folder that was in scope when they were
        // imported.
        EXPECT_EQ(entry.folderID, folder);
        EXPECT_TRUE(fs::is_regular_file(entry.url));
        // Each file gets a staging folder of its own, so the two copies named statement.pdf cannot
        // overwrite each other.
        EXPECT_TRUE(entry.url.parent_path().filename().string().starts_with("vellumark-staging-"));
    }
    EXPECT_EQ(stagingFolders().size(), 4u);

    // Stopped before the worker took anything: the queue and its copies go at once.
    const Uuid workerBefore = model->workerID();
    model->stopQueue();
    EXPECT_NE(model->workerID(), workerBefore);
    EXPECT_FALSE(model->worker().has_value());
    EXPECT_TRUE(model->pending().empty());
    EXPECT_TRUE(model->jobs().empty());
    EXPECT_TRUE(stagingFolders().empty());
    // Runs whatever was already posted, so that a late result would show up in the checks that
    // follow.
    drainEvents();
    EXPECT_TRUE(model->items().empty());
    EXPECT_TRUE(model->failures().empty());
}

TEST(Import, AnExplicitFolderWinsOverTheScope) {
    ModelHarness harness;
    const fs::path file = writeFile(harness.path("a.pdf"), "%PDF-1.4");
    auto model = harness.makeModel();
    const Uuid target = Uuid::random();
    model->setScope(LibraryScope::favorites());
    // Favourites is a scope but not a folder, so this entry gets no folder. Importing the same
    // file twice also gives two entries, as files are not matched against the queue.
    model->importFiles({file});
    model->importFiles({file}, target);
    ASSERT_EQ(model->pending().size(), 2u);
    EXPECT_EQ(model->pending()[0].folderID, std::nullopt);
    EXPECT_EQ(model->pending()[1].folderID, target);
    model->stopQueue();
}

TEST(Import, AStopDuringAnExtractionLeavesNothingAndALaterImportStartsAnotherWorker) {
    ModelHarness harness;
    const StoredDocument earlier = recordNamed("earlier.pdf", 500);
    harness.store.save(earlier);
    // At 20 transactions a page this makes 20 pages, which leaves plenty of reading to do when the
    // stop comes after the first.
    const fs::path longStatement = writeFile(harness.path("long.pdf"), statementPdf(400, 20));
    const fs::path queued = writeFile(harness.path("queued.pdf"), statementPdf(5));
    auto model = harness.makeModel();
    bool stopped = false;
    QObject::connect(model.get(), &LibraryModel::jobsChanged, [&] {
        if (!stopped && !model->jobs().empty() && model->jobs()[0].done >= 1) {
            // The flag is set before stopQueue because the stop changes the job rows, and a
            // jobsChanged sent from inside it would come back here and stop again.
            stopped = true;
            model->stopQueue();
        }
    });

    model->importFiles({longStatement, queued});
    ASSERT_TRUE(waitUntil([&] { return stopped; }));
    // The queued file went with the stop; the one being read goes when its reading returns.
    EXPECT_TRUE(model->pending().empty());
    EXPECT_EQ(jobNames(*model), std::vector<std::string>{"long.pdf"});
    // A reading that was stopped ends without an item, a failure row or a message, unlike one that
    // fails.
    ASSERT_TRUE(waitUntil([&] { return modelIdle(*model); }));
    EXPECT_TRUE(stagingFolders().empty());
    EXPECT_EQ(model->items(), std::vector<StoredDocument>{earlier});
    EXPECT_TRUE(model->failures().empty());
    EXPECT_EQ(model->lastError(), std::nullopt);

    // The stop removed only the staged copy. The original is still in place and can be imported
    // again.
    model->importFiles({queued});
    EXPECT_TRUE(model->worker().has_value());
    ASSERT_TRUE(waitUntil([&] { return modelIdle(*model); }));
    ASSERT_EQ(model->items().size(), 2u);
    EXPECT_EQ(model->items()[0].document.sourceName, "queued.pdf");
    EXPECT_EQ(model->items()[1], earlier);
    EXPECT_EQ(documentFolderCount(harness.store), 2);
    expectStoreHoldsItems(harness, *model);
}

TEST(Import, FilesImportedWhileTheWorkerRunsQueueBehindIt) {
    ModelHarness harness;
    const fs::path first = writeFile(harness.path("first.pdf"), statementPdf(200, 20));
    const fs::path second = writeFile(harness.path("second.pdf"), statementPdf(5));
    auto model = harness.makeModel();
    model->importFiles({first});
    // Waits until the first file is really being read, so that the second import meets a busy
    // worker.
    ASSERT_TRUE(waitUntil([&] { return model->extractionsInFlight() == 1; }));
    const auto worker = model->worker();
    const Uuid workerID = model->workerID();
    model->importFiles({second});
    // Called directly while a worker exists, this must do nothing. A second worker would show as a
    // changed id or as two extractions in flight.
    model->startWorker();
    EXPECT_EQ(model->worker(), worker);
    EXPECT_EQ(model->workerID(), workerID);
    EXPECT_EQ(model->extractionsInFlight(), 1);
    ASSERT_TRUE(waitUntil([&] { return modelIdle(*model); }));
    ASSERT_EQ(model->items().size(), 2u);
    EXPECT_EQ(model->items()[0].document.sourceName, "second.pdf");
    EXPECT_EQ(model->items()[1].document.sourceName, "first.pdf");
}

TEST(Import, ProgressForAJobThatIsGoneChangesNothing) {
    ModelHarness harness;
    const fs::path file = writeFile(harness.path("one.pdf"), statementPdf(5));
    auto model = harness.makeModel();
    model->importFiles({file});
    ASSERT_TRUE(waitUntil([&] { return modelIdle(*model); }));
    // Attached only after the model is idle, so the signals of the import itself are not counted.
    QSignalSpy jobs(model.get(), &LibraryModel::jobsChanged);
    // The random id matches no job row, as when a job was dropped while its reading still reported
    // progress. Draining the events delivers an update that was posted rather than applied
    // directly.
    model->makeExtractionOptions(Uuid::random()).progress(1, 2);
    drainEvents();
    EXPECT_EQ(jobs.count(), 0);
}

TEST(Import, DestroyingTheModelStopsAndJoinsItsExtractions) {
    ModelHarness harness;
    const fs::path file = writeFile(harness.path("long.pdf"), statementPdf(400, 20));
    const StoredDocument stored = storeStatement(harness, 400);
    {
        auto model = harness.makeModel();
        model->importFiles({file});
        model->reextract(stored.id);
        // Both readings run at once, which shows that a re-extraction does not wait behind the
        // import queue. Leaving the block then destroys the model with two extractions to stop.
        ASSERT_TRUE(waitUntil([&] { return model->extractionsInFlight() == 2; }));
    }
    // What the stopped readings post back finds no model.
    drainEvents();
    EXPECT_TRUE(stagingFolders().empty());
    // A second model on the same store shows that the stopped import left no record and that the
    // stopped re-extraction did not change the stored one.
    auto model = harness.makeModel();
    EXPECT_EQ(model->items(), std::vector<StoredDocument>{stored});
}

// ---- Re-extraction ----

TEST(Reextraction, ReplacesTheContentAndKeepsEveryLibraryField) {
    ModelHarness harness;
    const StoredDocument newer = recordNamed("newer.pdf", 1000);
    harness.store.save(newer);
    const StoredDocument before = storeStatement(harness, 40);
    auto model = harness.makeModel();
    model->setSelection({newer.id});
    QSignalSpy items(model.get(), &LibraryModel::itemsChanged);

    // The second call replaces the first instead of adding to it, so one job and one task remain.
    // The job row shows the display name, not the file name.
    model->reextract(before.id);
    model->reextract(before.id);
    ASSERT_EQ(model->jobs().size(), 1u);
    EXPECT_EQ(model->jobs()[0].name, "March");
    EXPECT_EQ(model->jobs()[0].folderID, before.folderID);
    EXPECT_EQ(model->reextractTasksByItem().size(), 1u);
    ASSERT_TRUE(waitUntil([&] { return modelIdle(*model); }));

    EXPECT_EQ(items.count(), 1); // only the second run's result is applied
    ASSERT_EQ(model->items().size(), 2u);
    // The import date of 800 is kept, so the record stays below the one dated 1000 even though its
    // content is newer.
    EXPECT_EQ(model->items()[0], newer);
    const StoredDocument& after = model->items()[1];
    EXPECT_EQ(after.id, before.id);
    EXPECT_EQ(after.importedAt, before.importedAt);
    EXPECT_EQ(after.favorite, true);
    EXPECT_EQ(after.displayName, "March");
    EXPECT_EQ(after.folderID, before.folderID);
    EXPECT_EQ(after.lastOpenedAt, before.lastOpenedAt);
    EXPECT_EQ(after.sourceFileName, before.sourceFileName);
    EXPECT_EQ(after.document.sourceName, "statement.pdf");
    EXPECT_EQ(after.document.pages.size(), 2u);
    // The seeded record held only the fixture's content, so a difference proves that the PDF was
    // read. Unlike edits to library fields, this also sets the modified date.
    EXPECT_NE(after.document, before.document);
    EXPECT_TRUE(after.modifiedAt.has_value());
    EXPECT_EQ(model->selection(), std::unordered_set<Uuid>{newer.id});
    EXPECT_EQ(model->lastError(), std::nullopt);
    expectStoreHoldsItems(harness, *model);
}

TEST(Reextraction, ATrashedDocumentStaysAsItWas) {
    ModelHarness harness;
    const StoredDocument before = storeStatement(harness, 40);
    auto model = harness.makeModel();
    model->reextract(before.id);
    // Trashing drops the job and the task at once, but the reading may still be running. The test
    // waits for idle before it checks that the late result was not applied.
    model->moveToTrash({before.id}, nullptr);
    EXPECT_TRUE(model->jobs().empty());
    EXPECT_TRUE(model->reextractTasksByItem().empty());
    ASSERT_TRUE(waitUntil([&] { return modelIdle(*model); }));
    StoredDocument expected = before;
    // The trash date comes from the clock and is copied from the model. Every other field must
    // equal the record as it was before.
    expected.trashedAt = model->items()[0].trashedAt;
    EXPECT_EQ(model->items()[0], expected);
    expectStoreHoldsItems(harness, *model);
}

TEST(Reextraction, AMissingCopyReportsTheNameAndThePipelinesMessage) {
    ModelHarness harness;
    const StoredDocument before = storeStatement(harness, 5);
    // Without its copy in the library, the record has nothing to read again.
    fs::remove(harness.store.sourceURL(before));
    auto model = harness.makeModel();
    model->reextract(before.id);
    ASSERT_TRUE(waitUntil([&] { return modelIdle(*model); }));
    // The prefix is the display name, while the pipeline's own message names the file. The error
    // goes to lastError because failure rows are for imports.
    EXPECT_EQ(model->lastError(),
              "March: " + PipelineError::message(PipelineError::Case::unreadable, "statement.pdf"));
    EXPECT_EQ(model->items()[0], before);
    EXPECT_TRUE(model->failures().empty());
}

TEST(Reextraction, AStopDropsTheJobAtOnceAndLeavesTheRecord) {
    ModelHarness harness;
    const StoredDocument before = storeStatement(harness, 400);
    auto model = harness.makeModel();
    model->reextract(before.id);
    model->stopQueue();
    EXPECT_TRUE(model->jobs().empty());
    EXPECT_TRUE(model->reextractTasksByItem().empty());
    // The job row is already gone, but the reading still has to wind down. Only after that does an
    // unchanged record prove that its result was dropped.
    ASSERT_TRUE(waitUntil([&] { return modelIdle(*model); }));
    EXPECT_EQ(model->items()[0], before);
    EXPECT_EQ(model->lastError(), std::nullopt);
}

TEST(Reextraction, NeedsARecordAndAStore) {
    ModelHarness harness;
    const StoredDocument before = storeStatement(harness, 5);
    auto model = harness.makeModel();
    model->reextract(Uuid::random());
    EXPECT_TRUE(model->jobs().empty());
    auto withoutStore = harness.makeModel(false);
    ASSERT_FALSE(withoutStore->store().has_value());
    // The record is placed in memory directly, so it is the absence of a store, not of the record,
    // that keeps the job from starting.
    withoutStore->setItems({before});
    withoutStore->reextract(before.id);
    EXPECT_TRUE(withoutStore->jobs().empty());
}

} // namespace
} // namespace vx
