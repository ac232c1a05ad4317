/*
 * Checks how the extraction entry picks its candidate path, recognises PDFs and reports files it
 * cannot read. The tests write small fixture files into the temporary folder, hand them to openPDF
 * or to extractDocument with a pipeline built from default options, and compare the resulting
 * PipelineError by case, text or file name. File kinds that could block or never end are read in a
 * child process under a time limit, so a hang becomes a failed check. The last test cancels from
 * inside the progress callback and uses the recorded calls to show where reading stopped.
 */
#include "pipeline/ExtractionEntry.h"

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "decisions/DefaultCascade.h"
#include "ingest/PdfWriter.h"
#include "ingest/QpdfFixtures.h"
#include "pipeline/PipelineError.h"
#include "support/ChildProcess.h"
#include "support/FileSystemEntries.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

struct PathCase {
    // Becomes the suffix of the generated test name, so it has to be unique in the table and hold
    // only letters, digits or underscores.
    const char* name;
    std::optional<std::string> gridPreference;
    bool scoredCandidates;
    // The text of the variable as the entry would receive it; nullopt stands for a variable that
    // is not set, which differs from one set to another value.
    std::optional<std::string> variable;
    bool expected;
};

class CandidateChoice : public ::testing::TestWithParam<PathCase> {};

// The rows pin an order of precedence: a grid preference wins over the variable, and the variable
// wins over the option. With the option false and the variable "1" the answer is true, but with a
// preference of "builder" the same "1" gives false. Values such as "yes" force nothing, so the
// option decides.
TEST_P(CandidateChoice, FollowsTheVariableOptionAndGridPreference) {
    PipelineOptions options = defaultPipelineOptions();
    options.gridPreference = GetParam().gridPreference;
    options.scoredCandidates = GetParam().scoredCandidates;
    options.scoredCandidatesForced = ExtractionEntry::scoredCandidatesForcedBy(GetParam().variable);
    EXPECT_EQ(ExtractionEntry::usesScoredCandidates(options), GetParam().expected);
}

const PathCase pathCases[] = {
    {"DefaultIsScored", std::nullopt, true, std::nullopt, true},
    {"GridPreferenceBeatsTheVariable", "builder", true, "1", false},
    {"ZeroTurnsScoringOff", std::nullopt, true, "0", false},
    {"OtherValuesLeaveItToTheOption", std::nullopt, true, "yes", true},
    {"OptionOffAndUnset", std::nullopt, false, std::nullopt, false},
    {"OneTurnsScoringOn", std::nullopt, false, "1", true},
};

INSTANTIATE_TEST_SUITE_P(Entry, CandidateChoice, ::testing::ValuesIn(pathCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The comparison ignores case and looks at the extension alone, since none of these files exists.
// The bare name "pdf" has no dot and therefore no extension, so it does not count.
TEST(ExtractionEntry, OnlyAPdfExtensionSelectsThePdfReading) {
    EXPECT_TRUE(ExtractionEntry::readsAsPDF("statement.pdf"));
    EXPECT_TRUE(ExtractionEntry::readsAsPDF("/tmp/STATEMENT.PDF"));
    EXPECT_FALSE(ExtractionEntry::readsAsPDF("scan.jpeg"));
    EXPECT_FALSE(ExtractionEntry::readsAsPDF("photo.heic"));
    EXPECT_FALSE(ExtractionEntry::readsAsPDF("pdf"));
}

// Keeps a list of each file a test writes so that TearDown can delete them, also when a fatal
// assertion ends the test body early.
class OpenFailures : public ::testing::Test {
protected:
    fs::path write(const std::string& name, const std::string& bytes) {
        // The process id keeps test processes that run at the same time from overwriting each
        // other's files. Within one process the same name gives the same path, so a second write
        // replaces the first.
        const auto path =
            fs::temp_directory_path() / ("vx-" + std::to_string(::getpid()) + "-" + name);
        // The stream is a temporary, destroyed at the end of this statement. That flushes and
        // closes the file before the path is handed to a reader.
        std::ofstream(path, std::ios::binary) << bytes;
        written_.push_back(path);
        return path;
    }
    void TearDown() override {
        for (const auto& path : written_) {
            // The overload taking an error code does not throw when removal fails, so one file
            // that cannot be deleted does not keep the rest from being removed.
            std::error_code ignored;
            fs::remove(path, ignored);
        }
    }

    // Opens the path and checks both the case and the full message, which has to be the file name
    // without its folder followed by the given sentence. Opening without an error is itself
    // recorded as a failure; an exception of another type leaves this function and fails the test.
    static void expectFailure(const fs::path& path, PipelineError::Case which,
                              const std::string& sentence) {
        try {
            ExtractionEntry::openPDF(path);
            ADD_FAILURE() << path << " opened";
        } catch (const PipelineError& error) {
            EXPECT_EQ(error.which(), which) << path;
            EXPECT_EQ(std::string(error.what()), path.filename().string() + sentence);
        }
    }

private:
    std::vector<fs::path> written_;
};

const std::string unreadable =
    " could not be opened: it is missing, empty, damaged, or not a PDF or image.";

TEST_F(OpenFailures, EachBadFileGivesItsOwnError) {
    testing::PdfWriter writer;
    writer.addPage("", "<< >>");
    const std::string plain = writer.build();
    // The control case: the same bytes open as one page, so the failure of the encrypted copy
    // below comes from its password and not from the fixture.
    EXPECT_EQ(ExtractionEntry::openPDF(write("good.pdf", plain)).pageCount(), 1);
    expectFailure(write("locked.pdf", testing::encryptedWithUserPassword(plain, "secret")),
                  PipelineError::Case::locked,
                  " is password-protected. Save a copy without the password, then import that "
                  "copy.");
    expectFailure(write("empty.pdf", ""), PipelineError::Case::unreadable, unreadable);
    expectFailure(write("junk.pdf", std::string(2048, '\x07')), PipelineError::Case::unreadable,
                  unreadable);
    expectFailure(fs::temp_directory_path() / "vx-no-such-statement.pdf",
                  PipelineError::Case::unreadable, unreadable);
    // A writer that was given no page still builds a file, but a document without pages counts as
    // unreadable rather than as an empty success.
    testing::PdfWriter empty;
    expectFailure(write("pageless.pdf", empty.build()), PipelineError::Case::unreadable,
                  unreadable);
}

// The same failures reach the caller of the extraction entry, for PDFs and
// for image files alike.
TEST_F(OpenFailures, ExtractDocumentGivesTheFileItsError) {
    testing::PdfWriter writer;
    writer.addPage("", "<< >>");
    const std::string locked = testing::encryptedWithUserPassword(writer.build(), "secret");
    const struct {
        fs::path path;
        PipelineError::Case which;
    } cases[] = {
        {write("locked.pdf", locked), PipelineError::Case::locked},
        {write("empty.pdf", ""), PipelineError::Case::unreadable},
        {write("empty.png", ""), PipelineError::Case::unreadable},
        {write("junk.pdf", std::string(2048, '\x07')), PipelineError::Case::unreadable},
        {write("junk.jpg", std::string(2048, '\x07')), PipelineError::Case::unreadable},
        {fs::temp_directory_path() / "vx-no-such-statement.pdf", PipelineError::Case::unreadable},
        {fs::temp_directory_path() / "vx-no-such-scan.heic", PipelineError::Case::unreadable},
    };
    // One pipeline serves every case in the loop, so a failed document must not keep the next one
    // from being answered properly.
    const auto pipeline =
        makeExtractionPipeline(defaultPipelineOptions(), makeDefaultCascade(), GridBuilder{});
    for (const auto& each : cases) {
        try {
            extractDocument(pipeline, each.path, {});
            ADD_FAILURE() << each.path << " read";
        } catch (const PipelineError& error) {
            EXPECT_EQ(error.which(), each.which) << each.path;
            // The error carries the bare file name as a separate field, so a caller can name the
            // document without taking the message apart.
            EXPECT_EQ(error.fileName(), each.path.filename().string());
        }
    }
}

TEST_F(OpenFailures, ExtractDocumentReadsAnUpperCasePdfAsAPdf) {
    testing::PdfWriter writer;
    const int font = writer.addSimpleFont("Helvetica");
    writer.addPage("BT /F1 12 Tf 40 700 Td (Statement of account for March 2026, closing balance "
                   "1,250.00) Tj ET",
                   "<< /Font << /F1 " + testing::PdfWriter::ref(font) + " >> >>");
    PipelineOptions options = defaultPipelineOptions();
    // With vision regions switched off, the page's own text is what this test relies on; the route
    // and text source checked below must both say textLayer.
    options.useVisionRegions = false;
    const auto pipeline = makeExtractionPipeline(options, makeDefaultCascade(), GridBuilder{});
    const auto result = extractDocument(pipeline, write("STATEMENT.PDF", writer.build()), {});
    // Fatal, because the next line indexes the first page and would read out of range if the list
    // were empty.
    ASSERT_EQ(result.pages.size(), 1u);
    EXPECT_EQ(result.pages[0].route, "textLayer");
    ASSERT_EQ(result.document.pages.size(), 1u);
    EXPECT_EQ(result.document.pages[0].textSource, TextSource::textLayer);
}

// Whatever kind of entry is handed to the entry under a document's name, it
// answers at once: anything but a regular file is a file it cannot open.
struct EntryCase {
    const char* name;
    // Creates the entry at the given path. It runs in the test process before the child is
    // started, so the child finds the entry in place.
    std::function<void(const fs::path& entry)> make;
    std::string expected; // the error's text, after the file name
};

const EntryCase entryCases[] = {
    {"zero.pdf", testing::makeLinkToDevZero, unreadable},
    {"zero.png", testing::makeLinkToDevZero, unreadable},
    {"fifo.pdf", testing::makeFifo, unreadable},
    {"fifo.tiff", testing::makeFifo, unreadable},
    {"x.pdf", [](const fs::path& entry) { fs::create_directory(entry); }, unreadable},
    {"socket.pdf", testing::makeSocket, unreadable},
    {"pages.pdf",
     [](const fs::path& entry) {
         testing::PdfWriter writer;
         // The bound is inclusive, so this writes maxDocumentPages + 1 pages: with the limit of
         // 5000 named in the message, 5001, the smallest count that has to be refused.
         for (int page = 0; page <= maxDocumentPages; ++page)
             writer.addPage("", "<< >>");
         std::ofstream(entry, std::ios::binary) << writer.build();
     },
     " has more than 5000 pages, more than one document may have. Split it, then import the "
     "parts."},
    {"pages.tiff",
     [](const fs::path& entry) {
         // Copying a cv::Mat copies its header and shares the pixels, so the 5001 entries all
         // refer to one single-pixel image and cost little memory.
         const std::vector<cv::Mat> pages(maxDocumentPages + 1, cv::Mat(1, 1, CV_8UC1, 255));
         // A fatal assertion can only be used in a function returning void, which this lambda is.
         // It also ends the lambda before the rename if the image could not be written.
         ASSERT_TRUE(cv::imwrite(entry.string() + ".tiff", pages));
         fs::rename(entry.string() + ".tiff", entry);
     },
     " has more than 5000 pages, more than one document may have. Split it, then import the "
     "parts."},
};

class Entries : public ::testing::TestWithParam<EntryCase> {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("vx-entries-" + std::to_string(::getpid()));
        // Clears what an earlier run with the same process id may have left, because creating a
        // link, FIFO or socket fails where the name is already taken.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    fs::path folder_;
};

TEST_P(Entries, AreAnsweredAtOnceWithTheirMessage) {
    const fs::path entry = folder_ / GetParam().name;
    GetParam().make(entry);
    const auto pipeline =
        makeExtractionPipeline(defaultPipelineOptions(), makeDefaultCascade(), GridBuilder{});
    // Opening a FIFO without a writer can block for good, and a link to /dev/zero never reaches an
    // end. Running the read in a child with a limit of 60 seconds turns either into an empty
    // answer, which the assertion below reports.
    const auto answer = testing::answerInChild(
        [&] {
            // The outcome travels back as text: "read" if extraction succeeds, otherwise the
            // error's message. Since "read" matches no expected message, a file read by mistake
            // fails the comparison.
            try {
                extractDocument(pipeline, entry, {});
                return std::string("read");
            } catch (const PipelineError& error) {
                return std::string(error.what());
            }
        },
        std::chrono::seconds(60));
    ASSERT_TRUE(answer) << "no answer";
    EXPECT_EQ(*answer, std::string(GetParam().name) + GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(ExtractionEntry, Entries, ::testing::ValuesIn(entryCases),
                         [](const auto& info) {
                             // The test name is taken from the file name, and GoogleTest does not
                             // accept dots in it, so "zero.pdf" becomes "zero_pdf".
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (c == '.')
                                     c = '_';
                             return name;
                         });

// A long document stops at the first page boundary after it is cancelled,
// having read no more than that.
TEST_F(OpenFailures, ALongDocumentStopsAtThePageItWasCancelledOn) {
    testing::PdfWriter writer;
    const int font = writer.addSimpleFont("Helvetica");
    const std::string resources = "<< /Font << /F1 " + testing::PdfWriter::ref(font) + " >> >>";
    // Enough text on each page for its text layer to be trusted without OCR.
    for (int page = 1; page <= 300; ++page)
        writer.addPage("BT /F1 12 Tf 40 700 Td (Page " + std::to_string(page) +
                           " of the statement of account for March 2026) Tj 0 -20 Td "
                           "(Opening balance 1,250.00 Closing balance 1,480.00) Tj ET",
                       resources);
    const fs::path file = write("long.pdf", writer.build());
    std::stop_source stop;
    std::vector<std::pair<int, int>> progress;
    PipelineOptions options = defaultPipelineOptions();
    options.useVisionRegions = false;
    // The callback holds references to the locals progress and stop, so both are declared before
    // the pipeline and outlive it.
    options.progress = [&](int done, int total) {
        progress.emplace_back(done, total);
        if (done == 4)
            stop.request_stop();
    };
    const auto pipeline = makeExtractionPipeline(options, makeDefaultCascade(), GridBuilder{});
    EXPECT_THROW(extractDocument(pipeline, file, stop.get_token()), Cancelled);
    // Reports arrive for 0, 1, 2, 3 and 4 pages done, which makes five. A sixth entry would mean
    // that another page was read after the stop request.
    ASSERT_EQ(progress.size(), 5u);
    EXPECT_EQ(progress.front(), std::make_pair(0, 300)); // the page count, before any page
    EXPECT_EQ(progress.back(), std::make_pair(4, 300));
}

} // namespace
} // namespace vx
