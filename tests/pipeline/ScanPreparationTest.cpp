/*
 * Checks how a scanned page is made ready for reading: the text naming what was done, the
 * enlargement factor, the render scale, the recogniser's settings, and the turning and levelling
 * of the picture. The early tests pass plain numbers to single functions; the later ones draw a
 * page, spoil it by a known turn or tilt, and compare what preparePageImage returns with that
 * spoiling undone. Tests that count readings take differences of the EngineTime totals, so no
 * other recognition may run while they measure. Work handed in to run beside the recognition
 * records what it was given under a mutex.
 */
#include "pipeline/ScanPreparation.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <numbers>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include "ocr/PageRenderer.h"
#include "platform/base/EngineTime.h"

namespace vx {
namespace {

using ScanPreparation::routeText;
using ScanPreparation::upscaleFactor;

// One preparation and the route text it must give. The name becomes part of the test's name, so it
// has to be unique and made of letters and digits only.
struct RouteCase {
    const char* name;
    int turns;
    bool rectified;
    double upscale;
    const char* expected;
};

class RouteTexts : public ::testing::TestWithParam<RouteCase> {};

TEST_P(RouteTexts, NameWhatPreparationDid) {
    ExtractionPipeline::Prepared prepared;
    prepared.turns = GetParam().turns;
    prepared.rectified = GetParam().rectified;
    prepared.upscale = GetParam().upscale;
    EXPECT_EQ(routeText("ocr", prepared), GetParam().expected);
}

// Turns are quarter turns, so 3 is written as 270°. The parts follow a fixed order, joined by
// commas inside one pair of brackets; an upscale of 1 adds no part, and with no part at all the
// brackets go too.
const RouteCase routeCases[] = {
    {"Untouched", 0, false, 1, "ocr"},
    {"OneQuarterTurn", 1, false, 1, "ocr [rotated 90°]"},
    {"UpscaledOnly", 0, false, 1.4, "ocr [upscaled 1.4×]"},
    {"TurnedTwiceAndRectified", 2, true, 1, "ocr [rotated 180°, rectified]"},
    {"EverythingInOrder", 3, true, 2.5, "ocr [rotated 270°, rectified, upscaled 2.5×]"},
};

INSTANTIATE_TEST_SUITE_P(Preparation, RouteTexts, ::testing::ValuesIn(routeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A page described by its number of text fragments, their median height in pixels and its longer
// side. An expected nullopt means the page is left at its size, which differs from a factor of 1.
struct UpscaleCase {
    const char* name;
    int fragments;
    double median;
    int longerSide;
    std::optional<double> expected;
};

class UpscaleFactors : public ::testing::TestWithParam<UpscaleCase> {};

TEST_P(UpscaleFactors, FollowTheMedianTextHeightWithinTheLimits) {
    std::vector<double> heights(static_cast<std::size_t>(GetParam().fragments), GetParam().median);
    // Taller fragments in front: the median must come from sorted heights.
    if (!heights.empty())
        heights.front() = 500;
    // With nine fragments the list is one 500 and eight times the median, so the middle of the
    // sorted list is still the median. Taking the middle or the front of an unsorted list must not
    // decide the result.
    const auto factor = upscaleFactor(heights, GetParam().longerSide, defaultPipelineOptions());
    // Both sides must agree on whether there is a factor before the expected one is dereferenced,
    // hence an assertion that ends the test rather than an expectation.
    ASSERT_EQ(factor.has_value(), GetParam().expected.has_value());
    if (factor) {
        EXPECT_NEAR(*factor, *GetParam().expected, 1e-9);
    }
}

// The target height is 22 pixels, so a median of 10 asks for 22 / 10 = 2.2. A side of 4000 becomes
// 8800 and passes; a side of 5000 would become 11000 and is held to 9000, which gives 1.8. A side
// of 7000 leaves only 9000 / 7000, about 1.29, too little to be worth it. For the sub-pixel median
// the factor stops at 3.0, although the side of 2000 would allow 4.5.
const UpscaleCase upscaleCases[] = {
    {"SevenFragmentsAreTooFew", 7, 5, 2000, std::nullopt},
    {"MedianAtTheMinimumIsEnough", 9, 22, 2000, std::nullopt},
    {"SmallTextOnASmallPage", 9, 10, 2000, 2.2},
    {"SmallTextOnALargerPage", 9, 10, 4000, 2.2},
    {"LimitedByTheLargestImageSide", 9, 10, 5000, 1.8},
    {"GainTooSmallOnAHugePage", 9, 10, 7000, std::nullopt},
    {"SubPixelMedianDividesByOne", 9, 0.5, 2000, 3.0},
};

INSTANTIATE_TEST_SUITE_P(Preparation, UpscaleFactors, ::testing::ValuesIn(upscaleCases),
                         [](const auto& info) { return std::string(info.param.name); });

// At 300 / 72, about 4.17, a side of 842 points becomes about 3508 pixels and fits. A side of 2000
// would become 8333, over the limit of 7016, so the scale drops to 3.508. A page without a size
// must not lead to a division by zero and gets the plain scale.
TEST(PageRenderScale, KeepsThreeHundredDotsAnInchWithinTheLargestSide) {
    const PipelineOptions options = defaultPipelineOptions();
    EXPECT_DOUBLE_EQ(ScanPreparation::pageRenderScale(842, 595, options), 300.0 / 72.0);
    EXPECT_DOUBLE_EQ(ScanPreparation::pageRenderScale(1000, 2000, options), 7016.0 / 2000.0);
    EXPECT_DOUBLE_EQ(ScanPreparation::pageRenderScale(0, 0, options), 300.0 / 72.0);
}

TEST(RecognitionSettings, TakeTheMinimumHeightOnlyWhenAskedAndSet) {
    PipelineOptions options = defaultPipelineOptions();
    options.languages = {"de"};
    // The flag asks for the minimum height and the options supply it, so both are needed: the same
    // options give no height when the flag is false.
    EXPECT_EQ(ScanPreparation::recognitionSettings(options, true).minimumTextHeightFraction,
              std::optional<float>(0.004f));
    EXPECT_FALSE(ScanPreparation::recognitionSettings(options, false).minimumTextHeightFraction);
    // With the option unset, asking is not enough either. The languages are passed on whatever
    // happens to the height.
    options.minimumTextHeightFraction.reset();
    EXPECT_FALSE(ScanPreparation::recognitionSettings(options, true).minimumTextHeightFraction);
    EXPECT_EQ(ScanPreparation::recognitionSettings(options, true).languages,
              std::vector<std::string>{"de"});
}

TEST(PreparePageImage, TurnsASidewaysScanUprightAndReadsIt) {
    // The page is laid on its side by one quarter turn, so three more bring it round to upright: 1
    // + 3 = 4. Its size goes from 1169 by 827 back to 827 by 1169.
    const Image sideways = testing::turnedBy(testing::statementPage(), 1);
    const auto prepared = ScanPreparation::preparePageImage(sideways, 2, true, std::nullopt, false,
                                                            defaultPipelineOptions(), {});
    EXPECT_EQ(prepared.turns, 3);
    EXPECT_FALSE(prepared.rectified);
    EXPECT_EQ(prepared.image.width(), 827);
    EXPECT_EQ(prepared.image.height(), 1169);
    std::vector<std::string> words;
    for (const auto& fragment : prepared.ocr.fragments) {
        words.push_back(fragment.text);
        // The page index passed in, 2, has to reach the provenance of each fragment; a value other
        // than 0 tells it from a default.
        EXPECT_EQ(fragment.provenance.page, 2);
    }
    for (const auto& expected : testing::statementWords())
        EXPECT_NE(std::find(words.begin(), words.end(), expected), words.end()) << expected;
    // Searching backwards from position 0 makes this a test of the beginning only, so an
    // enlargement may still be named after the turn.
    EXPECT_EQ(routeText("ocr", prepared).rfind("ocr [rotated 270°", 0), 0u);
}

TEST(PreparePageImage, LeavesOrientationAloneWhenDetectionIsOff) {
    PipelineOptions options = defaultPipelineOptions();
    // The same sideways page as above, now with detection off: it keeps its 1169 pixel width, the
    // sideways one, even though levelling is asked for.
    options.detectOrientation = false;
    const Image sideways = testing::turnedBy(testing::statementPage(), 1);
    const auto prepared =
        ScanPreparation::preparePageImage(sideways, 0, false, std::nullopt, true, options, {});
    EXPECT_EQ(prepared.turns, 0);
    EXPECT_EQ(prepared.image.width(), 1169);
}

// The rectifier levels a page by the baselines of the recogniser's layout
// analysis, not by a reading: a level page is read once (the layout beside
// it), and a tilted page, levelled, is read once too, as the levelled picture.
TEST(PreparePageImage, APageIsReadOnceWhetherItStaysOrIsLevelled) {
    PipelineOptions options = defaultPipelineOptions();
    // Orientation detection and enlargement are switched off so that the counts below hold only
    // what levelling and the one reading need.
    options.detectOrientation = false;
    options.minimumTextHeightFraction.reset();
    options.minTextPixels = 0; // never upscaled
    const auto calls = [](EngineTime::Engine engine) { return EngineTime::total(engine).calls; };
    struct Counted {
        ExtractionPipeline::Prepared prepared;
        std::int64_t reads = 0;
        std::int64_t layouts = 0;
    };
    // The engine totals keep growing over the whole test run, so they are noted before the
    // preparation and subtracted after it. The preparation runs in the initialiser of `counted`,
    // between the two.
    const auto readsOf = [&](const Image& image) {
        const auto reads = calls(EngineTime::Engine::textRecognizer);
        const auto layouts = calls(EngineTime::Engine::textLayout);
        Counted counted{
            ScanPreparation::preparePageImage(image, 0, true, std::nullopt, true, options, {})};
        counted.reads = calls(EngineTime::Engine::textRecognizer) - reads;
        counted.layouts = calls(EngineTime::Engine::textLayout) - layouts;
        return counted;
    };

    const Counted level = readsOf(testing::a4StatementPage());
    EXPECT_FALSE(level.prepared.rectified);
    EXPECT_EQ(level.reads, 1);
    EXPECT_EQ(level.layouts, 1);
    EXPECT_FALSE(level.prepared.ocr.fragments.empty());

    const Counted tilted = readsOf(testing::rotatedBy(testing::a4StatementPage(), 2));
    EXPECT_TRUE(tilted.prepared.rectified);
    // Two degrees are about 0.035 radians. The sign depends on which way an angle is counted, so
    // only its size is compared, within 0.01 radians or roughly half a degree.
    EXPECT_NEAR(std::abs(tilted.prepared.plan.angle), 2 * std::numbers::pi / 180, 0.01);
    EXPECT_EQ(tilted.reads, 1);
    EXPECT_EQ(tilted.layouts, 1);
    EXPECT_FALSE(tilted.prepared.ocr.fragments.empty());
}

// An upright page is told upright by its first reading: no orientation pass
// runs beside that reading. A page on its side is still turned (above).
TEST(PreparePageImage, AnUprightPageIsReadWithoutAnOrientationPass) {
    // Orientation detection stays at its default here, unlike in the counting test above, so a
    // separate pass would show up as a second reading.
    PipelineOptions options = defaultPipelineOptions();
    options.minimumTextHeightFraction.reset();
    options.minTextPixels = 0; // never upscaled
    const auto reads = [] { return EngineTime::total(EngineTime::Engine::textRecognizer).calls; };
    for (const bool rectify : {true, false}) {
        // Noted anew for each round, since the reading of the first round is already in the total
        // by the second.
        const auto before = reads();
        const auto prepared = ScanPreparation::preparePageImage(testing::a4StatementPage(), 0, true,
                                                                std::nullopt, rectify, options, {});
        EXPECT_EQ(prepared.turns, 0);
        EXPECT_EQ(reads() - before, 1) << (rectify ? "rectified" : "as it is");
    }
}

// A page is shown as it was read: its report keeps the quarter turns and the
// levelling, and they make the read picture again from the page's own, turned
// back to lie as the page does.
TEST(PreparePageImage, TheReportMakesThePictureThatWasReadAgain) {
    PipelineOptions options = defaultPipelineOptions();
    options.minimumTextHeightFraction.reset();
    options.minTextPixels = 0; // never upscaled
    // Tilted first and turned afterwards, so preparation has to undo them in the reverse order:
    // three quarter turns, then the levelling.
    const Image page = testing::turnedBy(testing::rotatedBy(testing::a4StatementPage(), 2), 1);
    const auto prepared =
        ScanPreparation::preparePageImage(page, 0, true, std::nullopt, true, options, {});
    ASSERT_EQ(prepared.turns, 3);
    ASSERT_TRUE(prepared.rectified);
    PageReport report;
    ScanPreparation::recordGeometry(report, prepared);
    EXPECT_EQ(report.quarterTurns, 3);
    ASSERT_TRUE(report.rectification.has_value());
    EXPECT_NEAR(std::abs(report.rectification->angle), 2 * std::numbers::pi / 180, 0.01);

    const Image again =
        ScanPreparation::pictureAsRead(page, report.quarterTurns, *report.rectification);
    // The prepared picture is upright, while the one made again lies as the page does. One quarter
    // turn lays it down the same way, and only then can the pixels be compared.
    const Image read = testing::turnedBy(prepared.image, 1);
    ASSERT_EQ(again.width(), read.width());
    ASSERT_EQ(again.height(), read.height());
    // The L1 norm adds up the absolute grey differences, so dividing by the number of pixels gives
    // the mean difference. Less than one grey level of 255 leaves room for rounding in the
    // resampling but not for a shifted or differently turned picture.
    EXPECT_LT(cv::norm(again.grey(), read.grey(), cv::NORM_L1) / (read.width() * read.height()),
              1.0);
    // Although the turns are odd, width and height are not swapped, because the picture is turned
    // back to lie as the page does.
    EXPECT_EQ(
        ScanPreparation::pictureAsReadSize(page.width(), page.height(), 3, *report.rectification),
        std::pair(static_cast<double>(page.width()), static_cast<double>(page.height())));

    // A page read as it was leaves no levelling in its report.
    PageReport level;
    ScanPreparation::recordGeometry(
        level, ScanPreparation::preparePageImage(testing::a4StatementPage(), 0, true, std::nullopt,
                                                 true, options, {}));
    EXPECT_EQ(level.quarterTurns, 0);
    EXPECT_EQ(level.rectification, std::nullopt);
}

// Work started beside the recognition gets the picture the recogniser reads
// (turned upright), once, and is done when preparation returns.
TEST(PreparePageImage, WorkAlongsideRecognitionGetsThePictureItReadsAndEndsFirst) {
    // Guards `seen` and `done`, as the work may run on another thread than the test.
    std::mutex mutex;
    std::vector<Image> seen;
    bool done = false;
    const ScanPreparation::AlongsideRecognition alongside = [&](const Image& image,
                                                                std::stop_token) {
        // The delay makes it likely that a preparation which did not wait for the work would
        // return first, and `done` would then still be false.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const std::scoped_lock lock(mutex);
        seen.push_back(image);
        done = true;
    };
    const Image sideways = testing::turnedBy(testing::statementPage(), 1);
    const auto prepared = ScanPreparation::preparePageImage(
        sideways, 0, true, std::nullopt, false, defaultPipelineOptions(), {}, alongside);
    const std::scoped_lock lock(mutex);
    EXPECT_TRUE(done);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen.front().identity(), prepared.image.identity());
    EXPECT_EQ(seen.front().width(), 827);
}

// On a rectified page the work alongside starts before the reading that
// tells the page's orientation. When that reading finds the page upside down,
// the work on the picture as it lay is asked to stop and the work is given
// the turned picture, the one read; a page whose layout shows it on its side
// is turned before any work starts.
TEST(PreparePageImage, WorkAlongsideEndsOnThePictureRead) {
    // A picture the work was given, and whether the work had been asked to stop by the time it
    // finished.
    struct Seen {
        Image image;
        bool stopped = false;
    };
    // The quarter turns the page is laid by, and how many pictures the work must be given in all.
    struct Case {
        int turned;
        std::size_t pictures;
    };
    PipelineOptions options = defaultPipelineOptions();
    options.minTextPixels = 0; // never upscaled
    for (const Case& expected : {Case{0, 1}, Case{1, 1}, Case{2, 2}}) {
        const Image page = testing::turnedBy(testing::a4StatementPage(), expected.turned);
        std::mutex mutex;
        std::vector<Seen> seen;
        const ScanPreparation::AlongsideRecognition alongside = [&](const Image& image,
                                                                    std::stop_token stop) {
            // An upright page is left out because its first picture is also the one read: nobody
            // asks that work to stop, and waiting would take the full two minutes.
            if (expected.turned != 0 && image.identity() == page.identity()) {
                // Work on the page as it lay waits to be asked to stop.
                std::mutex waiting;
                std::condition_variable_any asked;
                std::unique_lock lock(waiting);
                // The predicate is never true, so only a stop request or the time limit ends the
                // wait. If the request never came, the limit would keep the test from hanging and
                // the picture would be recorded as not stopped, failing the last expectation.
                asked.wait_for(lock, stop, std::chrono::minutes(2), [] { return false; });
            }
            const std::scoped_lock lock(mutex);
            seen.push_back({image, stop.stop_requested()});
        };
        const auto prepared = ScanPreparation::preparePageImage(page, 0, true, std::nullopt, true,
                                                                options, {}, alongside);
        const std::scoped_lock lock(mutex);
        // Turns needed to come upright: 0 for an upright page, 3 for one turned once, 2 for one
        // upside down.
        EXPECT_EQ(prepared.turns, (4 - expected.turned) % 4);
        EXPECT_EQ(prepared.image.width(), 1190);
        ASSERT_EQ(seen.size(), expected.pictures) << expected.turned << " quarter turns";
        // The order in `seen` is the order of finishing, so the stopped work has to end before the
        // work on the picture read.
        EXPECT_EQ(seen.back().image.identity(), prepared.image.identity());
        EXPECT_FALSE(seen.back().stopped);
        EXPECT_TRUE(seen.size() == 1 || seen.front().stopped);
    }
}

TEST(PreparePageImage, AStoppedPreparationReadsNothing) {
    // The stop is requested before the call, so preparation has to report it by throwing Cancelled
    // instead of returning an empty result.
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(ScanPreparation::preparePageImage(testing::statementPage(), 0, true, std::nullopt,
                                                   false, defaultPipelineOptions(),
                                                   stop.get_token()),
                 Cancelled);
}

} // namespace
} // namespace vx
