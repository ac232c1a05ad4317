#include "pipeline/ImageDocuments.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "TemporaryFile.h"
#include "decisions/DefaultCascade.h"
#include "ocr/PageRenderer.h"
#include "pipeline/ExtractionEntry.h"
#include "platform/base/EngineTime.h"
#include "platform/base/Error.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

using testing::TemporaryFile;

// A small scan holding one heading line and one line of words.
Image scan(const std::string& heading) {
    testing::PageCanvas canvas(520, 260);
    canvas.text(heading, 30, 70, 34);
    canvas.text("Opening balance carried forward", 30, 150, 28);
    return canvas.image();
}

PipelineOptions imageOptions() {
    PipelineOptions options = defaultPipelineOptions();
    options.minimumTextHeightFraction.reset();
    options.detectOrientation = false;
    options.recoverEmptyCells = false;
    return options;
}

ExtractionPipeline imagePipeline(PipelineOptions options) {
    return makeExtractionPipeline(std::move(options), makeDefaultCascade(), GridBuilder{});
}

const TextFragment* fragmentWith(const Page& page, const std::string& word) {
    const auto found = std::find_if(page.fragments.begin(), page.fragments.end(),
                                    [&word](const TextFragment& fragment) {
                                        return fragment.text.find(word) != std::string::npos;
                                    });
    return found == page.fragments.end() ? nullptr : &*found;
}

TEST(ImageDocuments, ReadsEveryFrameOfATIFFAsAPageInOrder) {
    const std::vector<std::string> headings{"Northwind", "Eastbridge", "Harbour"};
    std::vector<cv::Mat> frames;
    for (const auto& heading : headings)
        frames.push_back(scan(heading).bgr());
    TemporaryFile file("statement.tiff");
    ASSERT_TRUE(cv::imwrite(file.path().string(), frames));

    std::vector<std::pair<int, int>> progress;
    std::vector<std::string> traced;
    PipelineOptions options = imageOptions();
    options.progress = [&progress](int done, int total) { progress.emplace_back(done, total); };
    options.trace = [&traced](const PipelineTrace& trace) {
        if (trace.stage == "route")
            traced.push_back(trace.info.at("turns") + "/" + trace.info.at("upscale"));
    };
    const auto result = extractSingleReading(imagePipeline(options), file.path(), {});

    ASSERT_EQ(result.document.pages.size(), 3u);
    ASSERT_EQ(result.pages.size(), 3u);
    for (int index = 0; index < 3; ++index) {
        const auto k = static_cast<std::size_t>(index);
        const Page& page = result.document.pages[k];
        const PageReport& report = result.pages[k];
        EXPECT_EQ(page.index, index);
        EXPECT_EQ(report.page, index);
        EXPECT_EQ(page.textSource, TextSource::ocr);
        EXPECT_EQ(report.textLayerVerdict, "n/a (image)");
        EXPECT_EQ(report.imageCoverage, 1.0);
        EXPECT_EQ(report.route.rfind("ocr", 0), 0u);
        EXPECT_NE(fragmentWith(page, headings[k]), nullptr) << headings[k];
    }
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{0, 3}, {1, 3}, {2, 3}, {3, 3}}));
    EXPECT_EQ(traced, (std::vector<std::string>(3, "0/1.0")));
}

TEST(ImageDocuments, TurnsASidewaysJPEGUprightAndKeepsBoxesInTheStoredImage) {
    // The scan lies on its side in the file: its text runs bottom to top.
    // Orientation is told from a few lines of text.
    testing::PageCanvas canvas(640, 420);
    const char* lines[] = {"Northwind Savings Bank",       "Statement of account",
                           "Opening balance 1,250.00",     "Grocery Market -42.17",
                           "Salary 2,400.00 Rent -950.00", "Closing balance 2,657.83"};
    for (int line = 0; line < 6; ++line)
        canvas.text(lines[line], 30, 60 + 60 * line, 28);
    const Image sideways = testing::turnedBy(canvas.image(), 1);
    TemporaryFile file("sideways.jpg");
    ASSERT_TRUE(cv::imwrite(file.path().string(), sideways.bgr()));

    PipelineOptions options = imageOptions();
    options.detectOrientation = true;
    std::string turns;
    options.trace = [&turns](const PipelineTrace& trace) {
        if (trace.stage == "route")
            turns = trace.info.at("turns");
    };
    const auto result = extractSingleReading(imagePipeline(options), file.path(), {});

    ASSERT_EQ(result.pages.size(), 1u);
    EXPECT_NE(turns, "0");
    EXPECT_EQ(std::to_string(result.pages[0].quarterTurns), turns);
    EXPECT_NE(result.pages[0].route.find("rotated "), std::string::npos) << result.pages[0].route;
    const TextFragment* word = fragmentWith(result.document.pages[0], "Northwind");
    ASSERT_NE(word, nullptr);
    // Mapped back into the file's orientation, the word's box stands upright.
    const double width = word->bbox().width * sideways.width();
    const double height = word->bbox().height * sideways.height();
    EXPECT_GT(height, 2 * width);
}

// Frames held in memory and handed out through an image source that notes
// which frames were asked for; a frame without an image cannot be decoded.
class Frames {
public:
    explicit Frames(std::vector<std::optional<Image>> frames)
        : frames_(std::move(frames)) {}

    ImageSource source() {
        return {static_cast<int>(frames_.size()), [this](int index) {
                    asked_.push_back(index);
                    return frames_[static_cast<std::size_t>(index)];
                }};
    }
    const std::vector<int>& asked() const { return asked_; }

private:
    std::vector<std::optional<Image>> frames_;
    // Written without a lock: the source is asked from one thread at a time.
    std::vector<int> asked_;
};

const std::vector<std::string> frameHeadings{"Northwind", "Eastbridge", "",
                                             "Harbour",   "Millbrook",  "Riverside"};

// One frame per heading; the empty heading is a frame that cannot be decoded.
Frames headedFrames() {
    std::vector<std::optional<Image>> frames;
    for (const std::string& heading : frameHeadings)
        frames.push_back(heading.empty() ? std::nullopt : std::optional<Image>(scan(heading)));
    return Frames(std::move(frames));
}

// Pages read at once give what the same pages read one after another give:
// the same pages under the same numbers (the undecodable frame left out),
// progress for every frame in frame order, and every frame decoded once, in
// order.
TEST(ImageDocuments, PagesReadAtOnceGiveThePagesReadInTurn) {
    std::vector<std::pair<int, int>> progress;
    PipelineOptions options = imageOptions();
    options.progress = [&progress](int done, int total) { progress.emplace_back(done, total); };
    Frames atOnceFrames = headedFrames();
    const auto atOnce =
        extractImage(imagePipeline(options), atOnceFrames.source(), "frames.tiff", {});
    const std::vector<std::pair<int, int>> inFrameOrder{{0, 6}, {1, 6}, {2, 6}, {3, 6},
                                                        {4, 6}, {5, 6}, {6, 6}};
    EXPECT_EQ(progress, inFrameOrder);
    EXPECT_EQ(atOnceFrames.asked(), (std::vector<int>{0, 1, 2, 3, 4, 5}));

    // A trace callback has the pages read one after another, traced in order.
    progress.clear();
    std::vector<int> traced;
    options.trace = [&traced](const PipelineTrace& trace) {
        if (trace.stage == "route")
            traced.push_back(trace.page.value_or(-1));
    };
    Frames inTurnFrames = headedFrames();
    const auto inTurn =
        extractImage(imagePipeline(options), inTurnFrames.source(), "frames.tiff", {});
    EXPECT_EQ(progress, inFrameOrder);
    EXPECT_EQ(traced, (std::vector<int>{0, 1, 2, 3, 4}));

    const std::vector<std::string> read{"Northwind", "Eastbridge", "Harbour", "Millbrook",
                                        "Riverside"};
    ASSERT_EQ(atOnce.document.pages.size(), read.size());
    ASSERT_EQ(inTurn.document.pages.size(), read.size());
    ASSERT_EQ(atOnce.pages.size(), read.size());
    for (std::size_t k = 0; k < read.size(); ++k) {
        const Page& page = atOnce.document.pages[k];
        EXPECT_EQ(page.index, static_cast<int>(k));
        EXPECT_EQ(atOnce.pages[k].page, static_cast<int>(k));
        EXPECT_NE(fragmentWith(page, read[k]), nullptr) << read[k];
        EXPECT_EQ(page.fragments, inTurn.document.pages[k].fragments) << k;
        EXPECT_EQ(atOnce.pages[k].route, inTurn.pages[k].route) << k;
    }
}

// A page that fails fails the reading with its own error, however many pages
// are read beside it, and no page after it is reported.
TEST(ImageDocuments, APageThatFailsFailsTheReading) {
    std::vector<std::optional<Image>> frames;
    for (const std::string& heading : frameHeadings)
        frames.push_back(scan(heading.empty() ? "Westgate" : heading));
    frames[1] = Image();
    Frames failing(std::move(frames));
    std::vector<std::pair<int, int>> progress;
    PipelineOptions options = imageOptions();
    options.progress = [&progress](int done, int total) { progress.emplace_back(done, total); };
    try {
        extractImage(imagePipeline(options), failing.source(), "failing.tiff", {});
        ADD_FAILURE() << "read";
    } catch (const Cancelled&) {
        ADD_FAILURE() << "cancelled";
    } catch (const std::exception& error) {
        EXPECT_NE(std::string(error.what()).find("empty"), std::string::npos) << error.what();
    }
    // The page count first; nothing is reported from the failed page on.
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front(), std::make_pair(0, 6));
    EXPECT_LE(progress.size(), 2u);
}

// Stopped after its first page, a reading ends cancelled without reporting
// another page.
TEST(ImageDocuments, CancelledAfterThePageStopsAtTheNextPage) {
    std::stop_source source;
    std::vector<std::pair<int, int>> progress;
    PipelineOptions options = imageOptions();
    options.progress = [&](int done, int total) {
        progress.emplace_back(done, total);
        if (done > 0)
            source.request_stop();
    };
    Frames frames = headedFrames();
    EXPECT_THROW(
        extractImage(imagePipeline(options), frames.source(), "frames.tiff", source.get_token()),
        Cancelled);
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{0, 6}, {1, 6}}));
}

// Frames without ink or too small for a character become empty pages, numbered
// among the others, and no engine is asked about them: with every engine of a
// default reading on, a document of such frames makes no engine call at all.
TEST(ImageDocuments, BlankAndTinyFramesAreEmptyPagesWithoutAnEngineCall) {
    const Image tiny(cv::Mat(1, 1, CV_8UC1, cv::Scalar(255)));
    const Image sliver(cv::Mat(600, 5, CV_8UC1, cv::Scalar(0)));
    const Image paper(cv::Mat(1100, 850, CV_8UC3, cv::Scalar(250, 250, 250)));

    PipelineOptions options = defaultPipelineOptions();
    options.ppocrShared = true;
    const auto callsOf = [] {
        return std::pair(EngineTime::total(EngineTime::Engine::textRecognizer).calls,
                         EngineTime::total(EngineTime::Engine::model).calls);
    };
    const auto before = callsOf();
    Frames blank({tiny, paper, sliver});
    const auto empty = extractImage(imagePipeline(options), blank.source(), "blank.tiff", {});
    EXPECT_EQ(callsOf(), before);
    ASSERT_EQ(empty.document.pages.size(), 3u);
    ASSERT_EQ(empty.pages.size(), 3u);
    for (int index = 0; index < 3; ++index) {
        const auto k = static_cast<std::size_t>(index);
        EXPECT_EQ(empty.document.pages[k].index, index);
        EXPECT_TRUE(empty.document.pages[k].fragments.empty()) << index;
        EXPECT_TRUE(empty.document.pages[k].tables.empty()) << index;
        EXPECT_EQ(empty.pages[k].page, index);
        EXPECT_EQ(empty.pages[k].route, "ocr");
        EXPECT_EQ(empty.pages[k].textLayerVerdict, "n/a (image)");
    }

    // Among pages with text, in every place, blank frames keep their numbers;
    // a frame that cannot be decoded is still left out.
    Frames mixed({tiny, scan("Northwind"), std::nullopt, paper, scan("Harbour"), sliver});
    const auto read = extractImage(imagePipeline(imageOptions()), mixed.source(), "mixed.tiff", {});
    ASSERT_EQ(read.document.pages.size(), 5u);
    const std::vector<std::string> expected{"", "Northwind", "", "Harbour", ""};
    for (std::size_t k = 0; k < expected.size(); ++k) {
        const Page& page = read.document.pages[k];
        EXPECT_EQ(page.index, static_cast<int>(k));
        if (expected[k].empty())
            EXPECT_TRUE(page.fragments.empty()) << k;
        else
            EXPECT_NE(fragmentWith(page, expected[k]), nullptr) << expected[k];
    }
}

// Under a budget of two pages' estimates, no more than two pages are read at
// once, and the pages read are those read without the bound. Readings of one
// document that share its pages (the candidate readings of a scan) still
// finish when the budget holds a single page.
TEST(ImageDocuments, PagesReadAtOnceStayWithinTheMemoryBudget) {
    const Image page = scan("Northwind");
    const auto estimate = PageMemoryBudget::pageEstimate(page.width(), page.height());
    ExtractionPipeline bounded = imagePipeline(imageOptions());
    bounded.pageMemory = std::make_shared<PageMemoryBudget>(2 * estimate);
    Frames boundedFrames = headedFrames();
    const auto read = extractImage(bounded, boundedFrames.source(), "frames.tiff", {});
    EXPECT_LE(bounded.pageMemory->peakPages(), 2);
    EXPECT_GE(bounded.pageMemory->peakPages(), 1);

    Frames freeFrames = headedFrames();
    const auto unbounded =
        extractImage(imagePipeline(imageOptions()), freeFrames.source(), "frames.tiff", {});
    ASSERT_EQ(read.document.pages.size(), unbounded.document.pages.size());
    for (std::size_t k = 0; k < read.document.pages.size(); ++k)
        EXPECT_EQ(read.document.pages[k].fragments, unbounded.document.pages[k].fragments) << k;

    std::vector<cv::Mat> frames;
    for (const char* heading : {"Northwind", "Eastbridge", "Harbour", "Millbrook"})
        frames.push_back(scan(heading).bgr());
    TemporaryFile file("shared.tiff");
    ASSERT_TRUE(cv::imwrite(file.path().string(), frames));
    PipelineOptions options = imageOptions();
    options.scoredCandidates = true;
    ExtractionPipeline shared = imagePipeline(options);
    shared.pageMemory = std::make_shared<PageMemoryBudget>(estimate);
    const auto candidates = extractDocument(shared, file.path(), {});
    EXPECT_EQ(candidates.document.pages.size(), 4u);
}

TEST(ImageDocuments, AnImageDocumentWithoutImagesIsAssembledEmpty) {
    const auto result =
        extractImage(imagePipeline(imageOptions()), std::vector<Image>{}, "nothing.png", {});
    EXPECT_TRUE(result.document.pages.empty());
    EXPECT_TRUE(result.pages.empty());
}

} // namespace
} // namespace vx
