/*
 * Checks how a document is judged scanned or not, which alternative readings follow from that and
 * the options, and how a run starts, shares work between, stops and merges those readings. The
 * first two parts feed tables of cases to parameterised tests. The run tests pass in a lambda as
 * the reading, which returns a prepared statement, blocks or throws as the test needs. Readings
 * may overlap in time, so they record what they see in a locked log that the assertions read back.
 */
#include "pipeline/ScoredCandidates.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "ConcurrencySupport.h"
#include "TemporaryFile.h"
#include "decisions/DefaultCascade.h"
#include "ingest/PdfWriter.h"
#include "pipeline/PipelineError.h"
#include "verification/ScannedStatementFixture.h"

namespace vx {
namespace {

using testing::scannedStatement;
using testing::threePageStatementRows;

// ---- looksScanned -----------------------------------------------------------

std::string pdfWithPageTexts(const std::vector<std::string>& texts) {
    testing::PdfWriter writer;
    const int font = writer.addSimpleFont("Helvetica");
    // An empty text still adds a page, with an empty content stream. The text goes unescaped into
    // a PDF string, so it must hold no backslash or unbalanced parenthesis.
    for (const auto& text : texts)
        writer.addPage(text.empty() ? "" : "BT /F1 12 Tf 40 700 Td (" + text + ") Tj ET",
                       "<< /Font << /F1 " + testing::PdfWriter::ref(font) + " >> >>");
    return writer.build();
}

const std::string nineteen = "Page one of a scan"
                             "!"; // 19 characters
const std::string statementText = "Statement of account for March, closing balance 1,968.00";

// One file for looksScanned. Without bytes nothing is written to the path, so the two image cases
// show that the extension alone decides them, in upper or lower case.
struct ScanCase {
    std::string_view name;
    std::string file;
    std::optional<std::string> bytes; // none: the file does not exist
    bool scanned;
};

// Built during static initialisation, which follows the order of definition, so the strings used
// here must stay above. The limit lies between 19 characters, still a scan, and 20. A missing or
// damaged PDF is no scan, while a valid one without pages is. In the three-page case the long text
// on page three is ignored.
const ScanCase scanCases[] = {
    {"ImageFile", "scan.PNG", std::nullopt, true},
    {"HeicImage", "photo.heic", std::nullopt, true},
    {"MissingPdf", "missing.pdf", std::nullopt, false},
    {"DamagedPdf", "junk.pdf", std::string(512, '\x07'), false},
    {"PagelessPdf", "pageless.pdf", pdfWithPageTexts({}), true},
    {"OnePageOfNineteenCharacters", "short.pdf", pdfWithPageTexts({nineteen}), true},
    {"OnePageOfTwentyCharacters", "twenty.pdf", pdfWithPageTexts({nineteen + "x"}), false},
    {"EmptyFirstPageThenAStatement", "second.pdf", pdfWithPageTexts({nineteen, statementText}),
     false},
    {"OnlyTheFirstTwoPagesCount", "third.pdf", pdfWithPageTexts({"", "", statementText}), true},
    {"TextFirstPage", "text.pdf", pdfWithPageTexts({statementText, ""}), false},
};

class LooksScanned : public ::testing::TestWithParam<ScanCase> {};

TEST_P(LooksScanned, ByExtensionAndTheFirstTwoPagesText) {
    const testing::TemporaryFile file(GetParam().file);
    if (GetParam().bytes)
        file.write(*GetParam().bytes);
    EXPECT_EQ(ScoredCandidates::looksScanned(file.path()), GetParam().scanned);
}

INSTANTIATE_TEST_SUITE_P(Files, LooksScanned, ::testing::ValuesIn(scanCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- candidates ---------------------------------------------------------------

std::shared_ptr<const PPOCRv6Reader> candidatePPOCRReader() {
    // Loaded on the first call and then kept, so the models are read once and every case with a
    // reader shares the same instance.
    static const std::shared_ptr<const PPOCRv6Reader> reader =
        PPOCRv6Reader::loadPPOCRModels(VX_TEST_MODEL_DIR);
    return reader;
}

struct CandidateListCase {
    std::string_view name;
    bool scanned;
    bool ppocr;
    bool fillOnly;
    std::optional<std::string> only;
    std::vector<std::string> names;
};

// Words candidates need both a scan and a reader. words=ppocr also needs fillOnly, since turning
// that off is its one change to the reader. The selection is split at commas, and each piece must
// equal the part of a name before the equals sign: "grid=vision" and " grid" with its leading
// space match nothing, while a lone comma gives no piece to filter by, so all candidates stay.
const CandidateListCase candidateListCases[] = {
    {"ScanWithFillOnlyReader",
     true,
     true,
     true,
     std::nullopt,
     {"grid=builder", "grid=vision", "words=vision", "words=ppocr"}},
    {"ScanWithFullReader",
     true,
     true,
     false,
     std::nullopt,
     {"grid=builder", "grid=vision", "words=vision"}},
    {"ScanWithoutReader", true, false, true, std::nullopt, {"grid=builder", "grid=vision"}},
    {"TextDocumentWithReader", false, true, true, std::nullopt, {"grid=builder", "grid=vision"}},
    {"OnlyWordsOfATextDocument", false, true, true, "words", {}},
    {"OnlyWordsOfAScan", true, true, true, "words", {"words=vision", "words=ppocr"}},
    {"OnlyGrid", true, true, true, "grid", {"grid=builder", "grid=vision"}},
    {"OnlyCommaFiltersNothing", true, false, false, ",", {"grid=builder", "grid=vision"}},
    {"OnlyAWholeNameKeepsNothing", true, false, false, "grid=vision", {}},
    {"PiecesAreNotTrimmed", true, true, true, "words, grid", {"words=vision", "words=ppocr"}},
    {"TwoKeys",
     true,
     true,
     true,
     "words,grid",
     {"grid=builder", "grid=vision", "words=vision", "words=ppocr"}},
};

class CandidateList : public ::testing::TestWithParam<CandidateListCase> {};

TEST_P(CandidateList, FollowsTheDocumentTheReaderAndTheSelection) {
    const auto& param = GetParam();
    PipelineOptions base = defaultPipelineOptions();
    base.ppocrFillOnly = param.fillOnly;
    if (param.ppocr)
        base.ppocr = candidatePPOCRReader();
    const auto candidates = ScoredCandidates::selectCandidates(
        ScoredCandidates::candidateReadings(base, param.scanned), param.only);
    std::vector<std::string> names;
    for (const auto& candidate : candidates) {
        names.push_back(candidate.name);
        EXPECT_TRUE(candidate.options.isAlternativeReading);
        EXPECT_TRUE(candidate.off.empty());
        EXPECT_EQ(candidate.readsWords, candidate.name.starts_with("words=")) << candidate.name;
        EXPECT_TRUE(candidate.options.gridPreference);
        // Starting from the base makes the comparison also catch a candidate that changes an
        // option it should leave alone.
        PipelineOptions expected = base;
        expected.isAlternativeReading = true;
        if (candidate.name == "grid=builder" || candidate.name == "grid=vision") {
            expected.gridPreference = candidate.name.substr(5);
        } else {
            expected.gridPreference = "";
            if (candidate.name == "words=vision")
                expected.ppocr = nullptr;
            else
                expected.ppocrFillOnly = false;
        }
        EXPECT_EQ(candidate.options, expected) << candidate.name;
        // Compared separately, so the check holds whether or not the equality of the options
        // covers the reader pointer.
        EXPECT_EQ(candidate.options.ppocr, expected.ppocr) << candidate.name;
    }
    // Order counts, because a run numbers its candidates by their position in the list.
    EXPECT_EQ(names, param.names);
}

INSTANTIATE_TEST_SUITE_P(Cases, CandidateList, ::testing::ValuesIn(candidateListCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReadingIdentifiers, NameTheDefaultAndTheCandidatesInOrder) {
    EXPECT_EQ(ScoredCandidates::readingIdentifiers(0), std::vector<std::string>{"base"});
    EXPECT_EQ(ScoredCandidates::readingIdentifiers(3),
              (std::vector<std::string>{"base", "variant-0", "variant-1", "variant-2"}));
}

// ---- the run ------------------------------------------------------------------

ExtractionResult runResultOf(Document document) {
    ExtractionResult result;
    result.document = std::move(document);
    return result;
}

// Puts one wrong amount in row 1, column 2 of the given page, counted from zero and at most 2. The
// other two pages stay right, so two readings misread on different pages have a right copy of
// every page between them.
Document runMisreadOnPage(std::size_t page) {
    auto rows = threePageStatementRows();
    rows[page][1][2] = page == 1 ? "21.40" : "91.99";
    return scannedStatement(rows);
}

// What the readings of one run saw, recorded by the readings handed to it.
struct ReadingLog {
    // Guards the containers and the weak pointer, which readings may write at the same time. The
    // counters are atomic and need no lock.
    std::mutex lock;
    std::vector<std::string> started; // reading identifiers, in start order
    std::map<std::string, PipelineOptions> options;
    // Kept for counting and comparing addresses, not for use, as the work may be gone after the
    // run. Null stands for a reading without shared work.
    std::set<SharedWork*> shared;
    std::map<std::string, int> registeredAtStart;
    // Weak, so the log does not keep the work alive and expired() can show that the run has let go
    // of it.
    std::weak_ptr<SharedWork> sharedWork;
    std::atomic<int> running{0};
    std::atomic<int> ended{0};
    testing::Signal starts;  // a report for each reading started
    testing::Signal entries; // a report for each reading counted as running

    void start(const ExtractionPipeline& pipeline) {
        {
            std::scoped_lock guard(lock);
            started.push_back(pipeline.readingID);
            options[pipeline.readingID] = pipeline.options;
            shared.insert(pipeline.shared.get());
            if (pipeline.shared) {
                registeredAtStart[pipeline.readingID] = pipeline.shared->readingCount();
                sharedWork = pipeline.shared;
            }
        }
        // Reported after the entry is stored and the lock released, so whoever sees three reports
        // also finds three readings in started.
        starts.notify();
    }
    int startedCount() {
        std::scoped_lock guard(lock);
        return static_cast<int>(started.size());
    }
};

// Counts a reading as running for its whole call, however it ends.
struct RunningReading {
    explicit RunningReading(ReadingLog& log)
        : log_(log) {
        // Counted before the report, so a test woken by entries sees a running count that includes
        // this reading.
        ++log_.running;
        log_.entries.notify();
    }
    // Runs on a return and on a throw alike, so ended includes failed and cancelled readings.
    ~RunningReading() {
        --log_.running;
        ++log_.ended;
    }
    ReadingLog& log_;
};

// Blocks until the stop is requested (the wait wakes on the request itself).
void waitForStop(const std::stop_token& stop) {
    std::mutex mutex;
    std::condition_variable_any requested;
    std::unique_lock lock(mutex);
    // The predicate is never true, so a spurious wakeup goes back to waiting and a stop request
    // alone ends the wait, at once if it was already made. A token without a stop source would
    // block for good. The mutex protects no data; the call just requires a lock.
    requested.wait(lock, stop, [] { return false; });
    throw Cancelled();
}

class ScoredRun : public ::testing::Test {
protected:
    // Uses the fixture's pipeline and switches, so a test changes those before calling. Written
    // lines are joined as they come, with nothing added between them.
    ExtractionResult run(const std::filesystem::path& path, const SingleReading& reading,
                         std::stop_token stop = {}) {
        return runScoredCandidates(path, pipeline, std::move(stop), switches, reading,
                                   [this](const std::string& line) { written += line; });
    }

    ExtractionPipeline pipeline =
        makeExtractionPipeline(defaultPipelineOptions(), makeDefaultCascade(), GridBuilder{});
    CandidateRunSwitches switches;
    ReadingLog log;
    std::string written;
    // The fixture creates neither file: the image extension is enough for a scan, and a missing
    // PDF counts as a text document.
    const std::filesystem::path scan = "statement-scan.png";
    const std::filesystem::path textPdf = "no-such-statement.pdf";

private:
    TaskLocal<RuleSet>::Binding datesProven_{RuleSwitch::switchedOffRules(),
                                             RuleSet{Rule::ocrDates}};
};

TEST_F(ScoredRun, ComposesTheReadingsIntoEveryPageRight) {
    // No single reading is right: the base and variant-1 err on page 1, variant-0 on page 2. Page
    // 1 must therefore come from variant-0, and page 2 from one of the other two.
    const auto result = run(scan, [&](const ExtractionPipeline& reading, const auto&, auto) {
        log.start(reading);
        return runResultOf(reading.readingID == "variant-0" ? runMisreadOnPage(2)
                                                            : runMisreadOnPage(1));
    });
    const Document clean = scannedStatement(threePageStatementRows());
    ASSERT_EQ(result.document.pages.size(), 3u);
    for (std::size_t p = 0; p < 3; ++p)
        EXPECT_EQ(result.document.pages[p].tables[0].textGrid(),
                  clean.pages[p].tables[0].textGrid());
    std::sort(log.started.begin(), log.started.end());
    EXPECT_EQ(log.started, (std::vector<std::string>{"base", "variant-0", "variant-1"}));
    // Every identifier was registered before any reading started.
    for (const auto& [reading, count] : log.registeredAtStart)
        EXPECT_EQ(count, 3) << reading;
    EXPECT_EQ(log.shared.size(), 1u);
    EXPECT_NE(*log.shared.begin(), nullptr);
    EXPECT_TRUE(log.sharedWork.expired());
    EXPECT_EQ(log.options.at("base"), pipeline.options);
    EXPECT_EQ(log.options.at("variant-1").gridPreference, "vision");
}

TEST_F(ScoredRun, GivesTheCandidatesOfTheSelectionTheirIdentifiers) {
    pipeline.options.ppocr = candidatePPOCRReader();
    pipeline.options.ppocrFillOnly = true;
    // Identifiers are given after the selection, so words=vision and words=ppocr become variant-0
    // and variant-1, although they stand third and fourth in the full list.
    switches.only = "words";
    run(scan, [&](const ExtractionPipeline& reading, const auto&, auto) {
        log.start(reading);
        return runResultOf(runMisreadOnPage(1));
    });
    EXPECT_FALSE(log.options.at("variant-0").ppocr);
    EXPECT_EQ(log.options.at("variant-1").ppocrFillOnly, false);
    EXPECT_EQ(log.options.size(), 3u);
}

TEST_F(ScoredRun, StartsTheCandidatesOfAScanBesideTheDefaultReading) {
    run(scan, [&](const ExtractionPipeline& reading, const auto&, auto) {
        log.start(reading);
        // The default reading finishes only once both candidates have started.
        if (reading.readingID == "base")
            log.starts.reached(3);
        return runResultOf(runMisreadOnPage(1));
    });
    EXPECT_EQ(log.startedCount(), 3);
}

// Each case has one reason to hold the candidates back: a document that is no scan, even with
// speculation on, or a scan with speculation off.
struct LateCase {
    std::string_view name;
    bool scan;
    bool speculate;
};

const LateCase lateCases[] = {
    {"TextDocument", false, true},
    {"ScanWithoutSpeculation", true, false},
};

class ScoredRunAfterTheDefault : public ScoredRun,
                                 public ::testing::WithParamInterface<LateCase> {};

TEST_P(ScoredRunAfterTheDefault, StartsTheCandidatesOnlyWhenTheGateAsks) {
    switches.speculate = GetParam().speculate;
    std::atomic<int> startedBeforeDefaultEnded{-1};
    run(GetParam().scan ? scan : textPdf,
        [&](const ExtractionPipeline& reading, const auto&, auto) {
            log.start(reading);
            if (reading.readingID == "base")
                startedBeforeDefaultEnded = log.startedCount();
            // The misread page leaves the default reading incomplete, which makes the gate ask for
            // candidates. A clean statement would end the run without them.
            return runResultOf(runMisreadOnPage(1));
        });
    EXPECT_EQ(startedBeforeDefaultEnded, 1);
    EXPECT_EQ(log.startedCount(), 3);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScoredRunAfterTheDefault, ::testing::ValuesIn(lateCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The candidates read copies of it, each their own: a document is not safe to
// use from two readings at once.
TEST_F(ScoredRun, TheDefaultReadingGoesOnWithTheDocumentOpenedToLookAtTheFile) {
    const testing::TemporaryFile file("statement.pdf");
    file.write(pdfWithPageTexts({statementText}));
    // Readings may overlap, so the map needs a lock. Its shared pointers keep the documents alive
    // past the run, so no address can be reused and confuse the comparisons below.
    std::mutex lock;
    std::map<std::string, std::shared_ptr<const pdf::PdfDocument>> opened;
    run(file.path(), [&](const ExtractionPipeline& reading, const auto&, auto) {
        {
            const std::scoped_lock guard(lock);
            opened[reading.readingID] = reading.openedDocument;
        }
        return runResultOf(runMisreadOnPage(1));
    });
    ASSERT_EQ(opened.size(), 3u);
    ASSERT_NE(opened.at("base"), nullptr);
    EXPECT_EQ(opened.at("base")->pageCount(), 1);
    for (const char* variant : {"variant-0", "variant-1"}) {
        const auto& copy = opened.at(variant);
        ASSERT_NE(copy, nullptr) << variant;
        EXPECT_NE(copy, opened.at("base")) << variant;
        EXPECT_EQ(copy->pageCount(), 1) << variant;
    }
    EXPECT_NE(opened.at("variant-0"), opened.at("variant-1"));
}

TEST_F(ScoredRun, SharesNoWorkWhenSharingIsOff) {
    switches.share = false;
    run(scan, [&](const ExtractionPipeline& reading, const auto&, auto) {
        log.start(reading);
        return runResultOf(runMisreadOnPage(1));
    });
    // start() records the pointer even when it is null, so a set of just null means that no
    // reading was given shared work.
    EXPECT_EQ(log.shared, (std::set<SharedWork*>{nullptr}));
    EXPECT_EQ(log.startedCount(), 3);
}

TEST_F(ScoredRun, ACompleteDefaultReadingEndsTheRun) {
    switches.debug = true;
    const auto result = run(scan, [&](const ExtractionPipeline& reading, const auto&, auto stop) {
        log.start(reading);
        const RunningReading running(log);
        // Candidates cannot finish by themselves here: the run returns only if it stops them once
        // the default reading proves complete.
        if (reading.readingID != "base")
            waitForStop(stop);
        return runResultOf(scannedStatement(threePageStatementRows()));
    });
    EXPECT_EQ(result.document.pages.size(), 3u);
    // The run must wait for its readings before it returns. How many ended is not checked, as
    // nothing here makes the default reading wait for the candidates to start.
    EXPECT_EQ(log.running, 0);
    EXPECT_EQ(written,
              "candidates statement-scan.png: default complete (links 9 totals 1 repairs 0 "
              "flagged 0), no search\n");
}

TEST_F(ScoredRun, RetiresAFailingCandidateAtOnceAndGoesOn) {
    // The failing and the other candidate each report once done with their part.
    testing::Signal candidatesDone;
    testing::Signal evictions;
    const auto result = run(scan, [&](const ExtractionPipeline& reading, const auto&, auto stop) {
        log.start(reading);
        SharedWork& shared = *reading.shared;
        const auto share = [&] {
            return shared.value<int>(
                SharedWorkKeys::route(0), [](std::stop_token) { return 1; }, stop);
        };
        if (reading.readingID == "variant-1") {
            // Reported before the throw, so this reading may not be retired yet when the default
            // one goes on. That is why the eviction below is waited for.
            candidatesDone.notify();
            throw std::runtime_error("this reading fails");
        }
        share();
        if (reading.readingID == "variant-0") {
            shared.completePage(0, reading.readingID);
            candidatesDone.notify();
            return runResultOf(runMisreadOnPage(2));
        }
        candidatesDone.reached(2);
        EXPECT_TRUE(shared.hasSharedWork(0));
        // The page can go only once this reading has finished it too.
        shared.onEvicted([&](int page) {
            if (page == 0)
                evictions.notify();
        });
        // variant-0 has completed page 0 and the default reading does so now. variant-1 never
        // does, so the page is evicted only if its failure retired it.
        shared.completePage(0, reading.readingID);
        // The failed reading, retired while the run goes on, holds the page's
        // shared work no longer.
        EXPECT_TRUE(evictions.reached(1));
        EXPECT_FALSE(shared.hasSharedWork(0));
        shared.onEvicted({});
        return runResultOf(runMisreadOnPage(1));
    });
    const Document clean = scannedStatement(threePageStatementRows());
    // The default reading misread page 1, so a right page 1 shows that the surviving candidate was
    // still used.
    EXPECT_EQ(result.document.pages[1].tables[0].textGrid(), clean.pages[1].tables[0].textGrid());
}

TEST_F(ScoredRun, TheDefaultReadingsFailureFailsTheRunAfterStoppingTheCandidates) {
    EXPECT_THROW(run(scan,
                     [&](const ExtractionPipeline& reading, const auto&, auto stop) {
                         log.start(reading);
                         const RunningReading running(log);
                         if (reading.readingID != "base")
                             waitForStop(stop);
                         // Both candidates must have started before the failure, which makes the
                         // count of 3 ended readings below certain.
                         log.starts.reached(3);
                         throw PipelineError(PipelineError::Case::unreadable, "scan.png");
                         // Never reached, but it gives the lambda its return type, which would be
                         // void with the throw alone.
                         return ExtractionResult{};
                     }),
                 PipelineError);
    EXPECT_EQ(log.running, 0);
    EXPECT_EQ(log.ended, 3);
    EXPECT_TRUE(log.sharedWork.expired());
}

// ---- cancellation ---------------------------------------------------------------

TEST_F(ScoredRun, CancellingWhileTheReadingsRunEndsEveryReading) {
    for (const bool speculate : {true, false}) {
        SCOPED_TRACE(speculate);
        // A fresh log keeps the first round's counts out of the second. Declared before running,
        // it is also destroyed after it.
        ReadingLog readings;
        switches.speculate = speculate;
        testing::Reading<ExtractionResult> running([&](std::stop_token stop) {
            return run(
                scan,
                [&](const ExtractionPipeline& reading, const auto&, auto readingStop) {
                    readings.start(reading);
                    const RunningReading counted(readings);
                    // Returning an incomplete reading lets the candidates start. If it blocked
                    // here, a run without speculation would not get to them.
                    if (!speculate && reading.readingID == "base")
                        return runResultOf(runMisreadOnPage(1));
                    waitForStop(readingStop);
                    return ExtractionResult{};
                },
                stop);
        });
        // Without speculation the candidates start once the default reading
        // has ended: all three have entered, and the candidates still run.
        ASSERT_TRUE(readings.entries.reached(3));
        // With speculation all three readings block together. Without it the default one has
        // returned, which leaves 2.
        EXPECT_EQ(readings.running, speculate ? 3 : 2);
        running.cancel();
        EXPECT_THROW(running.get(), Cancelled);
        EXPECT_EQ(readings.running, 0);
        EXPECT_EQ(readings.ended, 3);
        EXPECT_TRUE(readings.sharedWork.expired());
    }
}

TEST_F(ScoredRun, CancellingWhileTheCompositionRunsGivesNoResult) {
    // Debug makes the run write lines, and the writer passed below requests the stop, so
    // cancellation arrives from within the run itself. The fixture's run() is not used because its
    // writer just appends to written.
    switches.debug = true;
    std::stop_source caller;
    EXPECT_THROW(runScoredCandidates(
                     scan, pipeline, caller.get_token(), switches,
                     [&](const ExtractionPipeline& reading, const auto&, auto) {
                         log.start(reading);
                         const RunningReading running(log);
                         return runResultOf(reading.readingID == "variant-0" ? runMisreadOnPage(2)
                                                                             : runMisreadOnPage(1));
                     },
                     [&](const std::string&) { caller.request_stop(); }),
                 Cancelled);
    EXPECT_EQ(log.running, 0);
    EXPECT_TRUE(log.sharedWork.expired());
}

} // namespace
} // namespace vx
