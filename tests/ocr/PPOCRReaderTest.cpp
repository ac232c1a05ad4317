#include "ocr/PPOCRv6Reader.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "ocr/PPOCRLines.h"
#include "ocr/PageRenderer.h"
#include "platform/concurrency/TaskLocal.h"
#include "platform/concurrency/Tasks.h"
#include "platform/text/Text.h"

namespace vx {
namespace {

PPOCRv6Reader* readerOrSkip() {
    return PPOCRv6Reader::shared();
}

#define SKIP_WITHOUT_MODELS(reader)                                                                \
    if ((reader) == nullptr)                                                                       \
    GTEST_SKIP()                                                                                   \
        << "PP-OCR models are not installed under third_party/ocr-models (run scripts/setup)"

TEST(PPOCRReader, ReadsEveryWordAndAmountOfARenderedStatement) {
    auto* reader = readerOrSkip();
    SKIP_WITHOUT_MODELS(reader);
    const Image page = testing::statementPage();
    const auto lines = reader->readPPOCR(page);
    const auto words = ppocrLinesToFragments(lines, 2, 827.0 / 1169.0, 0);
    std::vector<std::string> texts;
    for (const auto& word : words)
        texts.push_back(word.text);
    for (const auto& expected : testing::statementWords())
        EXPECT_NE(std::find(texts.begin(), texts.end(), expected), texts.end()) << expected;
    for (const auto& line : lines) {
        EXPECT_GE(line.confidence, 0.5);
        EXPECT_EQ(line.text, std::string(text::trimWhitespace(line.text)));
        ASSERT_TRUE(line.charX.has_value()) << line.text;
        EXPECT_TRUE(std::is_sorted(line.charX->begin(), line.charX->end())) << line.text;
        EXPECT_TRUE(line.slope.has_value());
        EXPECT_GT(line.box.width, 0);
    }
    // The heading sits at the top left, above everything else.
    const auto heading = std::find_if(lines.begin(), lines.end(), [](const PPOCRLine& line) {
        return line.text == "Northwind Savings Bank";
    });
    ASSERT_NE(heading, lines.end());
    EXPECT_NEAR(heading->box.x, 80.0 / 827, 0.02);
    EXPECT_NEAR(heading->box.y + heading->box.height, 110.0 / 1169, 0.02);
}

TEST(PPOCRReader, BlankPageGivesNoLines) {
    auto* reader = readerOrSkip();
    SKIP_WITHOUT_MODELS(reader);
    EXPECT_TRUE(reader->readPPOCR(testing::PageCanvas(400, 300).image()).empty());
}

TEST(PPOCRReader, UndrawableImagesAndCancellationThrow) {
    auto* reader = readerOrSkip();
    SKIP_WITHOUT_MODELS(reader);
    try {
        reader->readPPOCR(Image());
        FAIL() << "an empty image was read";
    } catch (const PPOCRv6Reader::ReadError& error) {
        EXPECT_EQ(error.kind(), PPOCRv6Reader::ReadError::Kind::image);
        EXPECT_STREQ(error.what(), "image");
    }
    std::stop_source stop;
    stop.request_stop();
    const StopTokenScope scope(stop.get_token());
    EXPECT_THROW(reader->readPPOCR(testing::statementPage()), Cancelled);
}

class ModelFolder : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() /
                  ("vx-ppocr-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                   "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    void write(const char* name, const std::string& bytes) {
        std::ofstream(folder_ / name, std::ios::binary) << bytes;
    }

    std::filesystem::path folder_;
};

TEST_F(ModelFolder, MissingOrDamagedModelsMeanNoReader) {
    EXPECT_EQ(PPOCRv6Reader::loadPPOCRModels(folder_), nullptr) << "empty folder";
    write(PPOCRv6Reader::detectorFile, "not a model");
    write(PPOCRv6Reader::recogniserFile, "not a model either");
    write(PPOCRv6Reader::charsFile, "a\nb\n");
    EXPECT_EQ(PPOCRv6Reader::loadPPOCRModels(folder_), nullptr) << "damaged models";
    EXPECT_EQ(PPOCRv6Reader::loadPPOCRModels(folder_ / "missing"), nullptr);
}

// A model that gives back its input: three planes where the detector must give one map.
const std::filesystem::path identityModel =
    std::filesystem::path(VX_TEST_FIXTURES) / "identity.onnx";

TEST_F(ModelFolder, ADetectorMapOfTheWrongSizeIsADetectorError) {
    std::filesystem::copy_file(identityModel, folder_ / PPOCRv6Reader::detectorFile);
    std::filesystem::copy_file(identityModel, folder_ / PPOCRv6Reader::recogniserFile);
    write(PPOCRv6Reader::charsFile, "a\n");
    const auto reader = PPOCRv6Reader::loadPPOCRModels(folder_);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->chars(), (std::vector<std::string>{"a", " "}));
    EXPECT_EQ(reader->fingerprint().size(), 64u);
    try {
        (void)reader->readPPOCR(testing::PageCanvas(200, 100).image());
        FAIL() << "read";
    } catch (const PPOCRv6Reader::ReadError& error) {
        EXPECT_EQ(error.kind(), PPOCRv6Reader::ReadError::Kind::detector);
    }
}

TEST_F(ModelFolder, ARecogniserThatCannotBeReadOnlyDropsItsLines) {
    auto* shared = PPOCRv6Reader::shared();
    SKIP_WITHOUT_MODELS(shared);
    std::filesystem::copy_file(std::filesystem::path(VX_TEST_MODEL_DIR) /
                                   PPOCRv6Reader::detectorFile,
                               folder_ / PPOCRv6Reader::detectorFile);
    std::filesystem::copy_file(identityModel, folder_ / PPOCRv6Reader::recogniserFile);
    write(PPOCRv6Reader::charsFile, "a\n");
    const auto reader = PPOCRv6Reader::loadPPOCRModels(folder_);
    ASSERT_NE(reader, nullptr);
    EXPECT_TRUE(reader->readPPOCR(testing::statementPage()).empty());
}

// A page with a text line across every edge between the kept rows of the
// bands a reader with `bands` cuts its detector input into, and lines between.
Image pageAcrossBandEdges(const PPOCRv6Reader::DetectionBands& bands) {
    testing::PageCanvas canvas;
    const Image blank = canvas.image();
    const auto [W, H] = PPOCRv6Reader::detectorInputSize(blank.width(), blank.height());
    const auto cut = PPOCRv6Reader::detectionBands(W, H, bands);
    int line = 0;
    for (const auto& band : cut) {
        const int edge = band.keepBottom * blank.height() / H;
        const int middle = (band.keepTop + band.keepBottom) / 2 * blank.height() / H;
        // Baselines a third of the text height below the edge put the edge
        // through the middle of the letters.
        canvas.text("Payment " + std::to_string(++line) + " Harbour Road 1,250.00", 90, middle + 8,
                    26);
        if (band.keepBottom < H)
            canvas.text("Transfer " + std::to_string(++line) + " Eastbridge 42.17", 90, edge + 9,
                        26);
    }
    return canvas.image();
}

TEST(PPOCRReader, BandedDetectionReadsTheLinesOfTheWholePageOnce) {
    auto* shared = PPOCRv6Reader::shared();
    SKIP_WITHOUT_MODELS(shared);
    const PPOCRv6Reader::DetectionBands small{832 * 320, 64};
    const Image page = pageAcrossBandEdges(small);
    const auto [W, H] = PPOCRv6Reader::detectorInputSize(page.width(), page.height());
    ASSERT_GE(PPOCRv6Reader::detectionBands(W, H, small).size(), 4u);
    const auto whole =
        PPOCRv6Reader::loadPPOCRModels(VX_TEST_MODEL_DIR, {}, {std::int64_t{1} << 40, 0});
    const auto banded = PPOCRv6Reader::loadPPOCRModels(VX_TEST_MODEL_DIR, {}, small);
    ASSERT_NE(whole, nullptr);
    ASSERT_NE(banded, nullptr);
    const auto expected = whole->runPPOCR(page);
    const auto lines = banded->runPPOCR(page);
    EXPECT_LE(banded->largestDetectorRun(), small.bandPixels);
    EXPECT_EQ(whole->largestDetectorRun(), static_cast<std::int64_t>(W) * H);
    ASSERT_EQ(lines.size(), expected.size());
    EXPECT_GE(lines.size(), 8u);
    for (std::size_t k = 0; k < lines.size(); ++k) {
        EXPECT_EQ(lines[k].text, expected[k].text);
        EXPECT_NEAR(lines[k].box.y, expected[k].box.y, 0.005) << lines[k].text;
        EXPECT_NEAR(lines[k].box.height, expected[k].box.height, 0.005) << lines[k].text;
        EXPECT_NEAR(lines[k].box.x, expected[k].box.x, 0.005) << lines[k].text;
        EXPECT_NEAR(lines[k].box.width, expected[k].box.width, 0.005) << lines[k].text;
    }
}

struct BandCase {
    const char* name;
    int width;
    int height;
    PPOCRv6Reader::DetectionBands bands;
    std::size_t expectedBands;
};

class DetectionBandCases : public ::testing::TestWithParam<BandCase> {};

TEST_P(DetectionBandCases, TileTheInputWithinTheBudget) {
    const auto& [name, width, height, limits, expectedBands] = GetParam();
    const auto bands = PPOCRv6Reader::detectionBands(width, height, limits);
    ASSERT_EQ(bands.size(), expectedBands);
    if (bands.empty())
        return;
    const std::int64_t leastRows = 2 * limits.margin + 32;
    const std::int64_t mostPixels = std::max(limits.bandPixels, leastRows * width);
    int kept = 0;
    for (const auto& band : bands) {
        EXPECT_EQ(band.keepTop, kept) << "kept rows follow on";
        kept = band.keepBottom;
        EXPECT_LT(band.keepTop, band.keepBottom);
        EXPECT_LE(static_cast<std::int64_t>(band.bottom - band.top) * width, mostPixels);
        EXPECT_GE(band.keepTop - band.top, band.top == 0 ? 0 : limits.margin);
        EXPECT_GE(band.bottom - band.keepBottom, band.bottom == height ? 0 : limits.margin);
        for (const int row : {band.top, band.bottom, band.keepTop, band.keepBottom})
            EXPECT_EQ(row % 32, 0) << row;
    }
    EXPECT_EQ(bands.front().top, 0);
    EXPECT_EQ(bands.back().bottom, height);
    EXPECT_EQ(kept, height);
}

const BandCase bandCases[] = {
    {"WholeInputFits", 1408, 2016, {1408 * 2016, 96}, 1},
    {"A4At200Dpi", 1408, 2016, {1 << 20, 96}, 4},
    {"A4At200DpiNarrowMargin", 1408, 2016, {1 << 20, 32}, 3},
    {"BudgetBelowTheMargins", 1408, 2016, {1, 64}, 59},
    {"WideStrip", 5792, 736, {1 << 20, 64}, 19},
    {"Empty", 0, 2016, {1 << 20, 64}, 0},
};

INSTANTIATE_TEST_SUITE_P(PPOCRReader, DetectionBandCases, ::testing::ValuesIn(bandCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The detector's working memory the page budget sets aside follows the bands:
// it covers the largest run of any page up to about 2.7 times as wide as it is
// tall (every input at most 2016 pixels wide), and not by much more.
TEST(PPOCRReader, DetectionMemoryCoversTheLargestRunOfTheBands) {
    const std::pair<int, int> pages[] = {{1654, 2339}, {2339, 1654}, {2481, 3508}, {1275, 1650},
                                         {2339, 866},  {866, 2339},  {400, 300},   {2000, 2000}};
    const PPOCRv6Reader::DetectionBands bandings[] = {
        {}, {1 << 21, 96}, {832 * 320, 64}, {1, 96}, {std::int64_t{1} << 40, 0}};
    for (const auto& bands : bandings) {
        SCOPED_TRACE(std::to_string(bands.bandPixels) + "+" + std::to_string(bands.margin));
        std::int64_t largestBand = 0;
        std::int64_t largestPage = 0;
        for (const auto& [width, height] : pages) {
            const auto [W, H] = PPOCRv6Reader::detectorInputSize(width, height);
            largestPage = std::max(largestPage, static_cast<std::int64_t>(W) * H);
            for (const auto& band : PPOCRv6Reader::detectionBands(W, H, bands))
                largestBand =
                    std::max(largestBand, static_cast<std::int64_t>(band.bottom - band.top) * W);
        }
        EXPECT_LE(largestBand, bands.largestRunPixels(true));
        EXPECT_LE(bands.largestRunPixels(true), 2 * largestBand);
        EXPECT_EQ(bands.largestRunPixels(false), largestPage);
    }
    const auto bytes = [](std::int64_t bandPixels) {
        return PPOCRv6Reader::detectionWorkingBytes({bandPixels, 96});
    };
    EXPECT_GT(bytes(1 << 21), bytes(1 << 20));
    EXPECT_GE(bytes(1 << 20), PPOCRv6Reader::detectionsAtOnce() * 100 * (std::int64_t{1} << 20));
}

TEST(PPOCRReader, AGreyPageIsScaledAsItsColourCopyWouldBe) {
    cv::Mat grey(53, 71, CV_8UC1);
    cv::randu(grey, 0, 256);
    cv::Mat colour;
    cv::cvtColor(grey, colour, cv::COLOR_GRAY2BGR);
    const Image greyPage(grey);
    const Image colourPage(colour);
    for (const auto& [width, height] : {std::pair{32, 40}, std::pair{100, 75}}) {
        const auto fromColour = PPOCRv6Reader::rgbxPixels(colourPage, width, height);
        ASSERT_TRUE(fromColour.has_value());
        EXPECT_EQ(PPOCRv6Reader::rgbxPixels(greyPage, width, height), fromColour);
        const auto cut = PPOCRv6Reader::cropPixels(greyPage, width, height);
        ASSERT_TRUE(cut.has_value());
        ASSERT_EQ(cut->size(), static_cast<std::size_t>(width * height));
        for (std::size_t k = 0; k < cut->size(); ++k)
            ASSERT_EQ((*cut)[k], (*fromColour)[4 * k]) << k;
        EXPECT_EQ(PPOCRv6Reader::cropPixels(colourPage, width, height), fromColour);
    }
}

// Every line is read once, on the pool or on threads of their own, and the
// failure of the first line that failed is the read's.
TEST(PPOCRReader, ReadingLinesAtOnceReadsEachOnceAndFailsAsTheFirstFailedLine) {
    for (const bool ownThreads : {true, false}) {
        PPOCREngineOptions engine;
        engine.lineThreads = ownThreads;
        for (const int count : {0, 1, 2, 57}) {
            std::vector<std::atomic<int>> calls(static_cast<std::size_t>(count));
            PPOCRv6Reader::readLinesAtOnce(
                count, [&](int index) { ++calls[static_cast<std::size_t>(index)]; }, engine);
            for (const auto& call : calls)
                EXPECT_EQ(call.load(), 1) << count << " lines, own threads " << ownThreads;
        }
        try {
            PPOCRv6Reader::readLinesAtOnce(
                40,
                [](int index) {
                    if (index == 31 || index == 7)
                        throw std::runtime_error(std::to_string(index));
                },
                engine);
            ADD_FAILURE() << "no failure";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "7");
        }
    }
}

// While every thread of the pool waits for other work, a page's lines are
// still read at once rather than one after another on the asking thread.
TEST(PPOCRReader, LinesAreReadAtOnceWhileThePoolIsHeld) {
    std::mutex mutex;
    std::condition_variable changed;
    bool release = false;
    int holding = 0;
    TaskGroup group;
    for (int k = 0; k < poolConcurrency(); ++k) {
        group.run([&] {
            std::unique_lock lock(mutex);
            ++holding;
            changed.notify_all();
            changed.wait(lock, [&] { return release; });
        });
    }
    {
        std::unique_lock lock(mutex);
        changed.wait_for(lock, std::chrono::seconds(10),
                         [&] { return holding >= poolConcurrency() - 1; });
    }
    bool secondStarted = false;
    bool sawSecond = false;
    PPOCRv6Reader::readLinesAtOnce(2, [&](int index) {
        std::unique_lock lock(mutex);
        if (index == 1) {
            secondStarted = true;
            changed.notify_all();
            return;
        }
        sawSecond = changed.wait_for(lock, std::chrono::seconds(5), [&] { return secondStarted; });
    });
    {
        const std::scoped_lock lock(mutex);
        release = true;
    }
    changed.notify_all();
    group.wait();
    EXPECT_TRUE(sawSecond);
}

// Two pages detected one after the other: the first keeps its working
// memory for the second, which waits for the detector, and only the second
// gives it back. The first page holds the detector until the second has set
// out for it.
TEST(PPOCRReader, APageWaitingForTheDetectorFindsItsMemoryHeld) {
    if (PPOCRv6Reader::detectionsAtOnce() > 1)
        GTEST_SKIP() << "the pool detects two pages at once: neither waits for the other";
    const PPOCRv6Reader::DetectionBands small{832 * 320, 64};
    using Step = PPOCREngineOptions::DetectionStep;
    std::mutex mutex;
    std::condition_variable changed;
    bool paired = false;
    int onTheirWay = 0;
    PPOCREngineOptions engine;
    engine.watchDetection = [&](Step step) {
        std::unique_lock lock(mutex);
        if (!paired)
            return;
        if (step == Step::onItsWay)
            ++onTheirWay;
        else
            changed.wait(lock, [&] { return onTheirWay == 2; });
        changed.notify_all();
    };
    const auto reader = PPOCRv6Reader::loadPPOCRModels(VX_TEST_MODEL_DIR, {}, small, engine);
    SKIP_WITHOUT_MODELS(reader);
    const Image page = pageAcrossBandEdges(small);
    const auto [W, H] = PPOCRv6Reader::detectorInputSize(page.width(), page.height());
    ASSERT_GE(PPOCRv6Reader::detectionBands(W, H, small).size(), 4u);
    const std::vector<PPOCRLine> alone = reader->runPPOCR(page);
    ASSERT_EQ(reader->detectorMemoryReturns(), 1);
    {
        const std::scoped_lock lock(mutex);
        paired = true;
    }
    std::vector<std::vector<PPOCRLine>> read(2);
    {
        std::vector<std::jthread> pages;
        for (std::size_t index = 0; index < read.size(); ++index)
            pages.emplace_back([&, index] { read[index] = reader->runPPOCR(page); });
    }
    EXPECT_EQ(reader->detectorMemoryReturns(), 2);
    for (const auto& lines : read) {
        ASSERT_EQ(lines.size(), alone.size());
        for (std::size_t k = 0; k < lines.size(); ++k)
            EXPECT_EQ(lines[k].text, alone[k].text);
    }
}

TEST(PPOCRReader, CharacterListKeepsAllButOneTrailingEmptyEntry) {
    EXPECT_EQ(PPOCRv6Reader::parseChars("a\nb"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(PPOCRv6Reader::parseChars("a\nb\n"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(PPOCRv6Reader::parseChars("a\n\nb\n\n"),
              (std::vector<std::string>{"a", "", "b", ""}));
    EXPECT_EQ(PPOCRv6Reader::parseChars("a\r\nb"), (std::vector<std::string>{"a\r", "b"}));
}

struct SizeCase {
    const char* name;
    int width;
    int height;
    int expectedWidth;
    int expectedHeight;
};

class DetectorSizes : public ::testing::TestWithParam<SizeCase> {};

TEST_P(DetectorSizes, AreMultiplesOf32WithinTheLimits) {
    const auto [width, height] =
        PPOCRv6Reader::detectorInputSize(GetParam().width, GetParam().height);
    EXPECT_EQ(width, GetParam().expectedWidth);
    EXPECT_EQ(height, GetParam().expectedHeight);
}

const SizeCase sizeCases[] = {
    {"A4At300Dpi", 2480, 3508, 1408, 2016}, {"Strip", 3000, 400, 5792, 736},
    {"Square1000", 1000, 1000, 992, 992},   {"Small", 600, 800, 736, 960},
    {"Exactly2000", 2000, 1000, 2016, 992}, {"Halved", 4000, 3000, 2016, 1504},
    {"Tiny", 100, 10, 2208, 736},
};

INSTANTIATE_TEST_SUITE_P(PPOCRReader, DetectorSizes, ::testing::ValuesIn(sizeCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vx
