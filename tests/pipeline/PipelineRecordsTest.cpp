#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "decisions/DefaultCascade.h"
#include "pipeline/ExtractionPipeline.h"
#include "pipeline/PipelineError.h"
#include "pipeline/PipelineOptions.h"
#include "platform/base/Uuid.h"

namespace vx {
namespace {

struct ErrorCase {
    const char* name;
    PipelineError::Case which;
    std::string fileName;
    std::string message;
};

class PipelineErrorMessages : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(PipelineErrorMessages, PutTheFileNameBeforeTheSentence) {
    const PipelineError error(GetParam().which, GetParam().fileName);
    EXPECT_EQ(std::string(error.what()), GetParam().message);
    EXPECT_EQ(error.which(), GetParam().which);
}

const ErrorCase kErrorCases[] = {
    {"unreadable", PipelineError::Case::unreadable, "Statement.pdf",
     "Statement.pdf could not be opened: it is missing, empty, damaged, or not a PDF or image."},
    {"locked", PipelineError::Case::locked, "Statement.pdf",
     "Statement.pdf is password-protected. Save a copy without the password, then import that "
     "copy."},
    {"emptyName", PipelineError::Case::unreadable, "",
     " could not be opened: it is missing, empty, damaged, or not a PDF or image."},
};
INSTANTIATE_TEST_SUITE_P(Cases, PipelineErrorMessages, ::testing::ValuesIn(kErrorCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PipelineOptionsDefaults, CopiesAreIndependent) {
    PipelineOptions first = defaultPipelineOptions();
    PipelineOptions second = defaultPipelineOptions();
    EXPECT_EQ(first, second);
    second.customWords.push_back("IBAN2");
    second.trace = [](const PipelineTrace&) {};
    EXPECT_NE(first, second);
    EXPECT_EQ(first, defaultPipelineOptions());
}

TEST(ExtractionPipelineValue, TwoPipelinesAreTwoLoneReadings) {
    const ExtractionPipeline a =
        makeExtractionPipeline(defaultPipelineOptions(), makeDefaultCascade(), GridBuilder{});
    const ExtractionPipeline b =
        makeExtractionPipeline(defaultPipelineOptions(), makeDefaultCascade(), GridBuilder{});
    EXPECT_NE(a.readingID, b.readingID);
    EXPECT_TRUE(Uuid::parse(a.readingID));
    EXPECT_EQ(a.shared, nullptr);
    EXPECT_EQ(b.shared, nullptr);
}

} // namespace
} // namespace vx

namespace vx {
namespace {

struct AspectCase {
    int rotation;
    int turns;
    double expected;
};

class DeferredGridAspect : public ::testing::TestWithParam<AspectCase> {};

// A 600 x 800 point page.
TEST_P(DeferredGridAspect, FollowsTheParityOfRotationAndTurns) {
    EXPECT_DOUBLE_EQ(deferredGridAspectRatio(600, 800, GetParam().rotation, GetParam().turns),
                     GetParam().expected);
}

const AspectCase kAspectCases[] = {
    {0, 0, 800.0 / 600.0},   {90, 0, 600.0 / 800.0},  {270, 1, 800.0 / 600.0},
    {-90, 0, 600.0 / 800.0}, {180, 3, 600.0 / 800.0}, {450, 0, 600.0 / 800.0},
};
INSTANTIATE_TEST_SUITE_P(Pages, DeferredGridAspect, ::testing::ValuesIn(kAspectCases));

TEST(DeferredGridAspect, APageWithoutWidthGivesAFiniteRatio) {
    EXPECT_TRUE(std::isfinite(deferredGridAspectRatio(0, 800, 0, 0)));
    EXPECT_EQ(deferredGridAspectRatio(600, 0, 90, 0), 600.0);
}

TEST(SharedValueOfAPipeline, ALoneReadingBuildsNoKeyAndSharingReadingsComputeOnce) {
    ExtractionPipeline lone =
        makeExtractionPipeline(defaultPipelineOptions(), makeDefaultCascade(), GridBuilder{});
    int keys = 0;
    int runs = 0;
    auto key = [&] {
        ++keys;
        return SharedWorkKeys::route(0);
    };
    auto work = [&](std::stop_token) { return ++runs; };
    EXPECT_EQ(sharedValue<int>(lone, key, work, {}), 1);
    EXPECT_EQ(sharedValue<int>(lone, key, work, {}), 2);
    EXPECT_EQ(keys, 0);

    ExtractionPipeline first = lone;
    first.shared = std::make_shared<SharedWork>();
    ExtractionPipeline second = first;
    EXPECT_EQ(sharedValue<int>(first, key, work, {}), 3);
    EXPECT_EQ(sharedValue<int>(second, key, work, {}), 3);
    EXPECT_EQ(runs, 3);

    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_THROW(sharedRecoveryRead(
                     *first.shared, "recover 0 a 4 1 []",
                     [](std::stop_token) { return std::vector<std::vector<TextFragment>>{}; },
                     stopped.get_token()),
                 Cancelled);
}

} // namespace
} // namespace vx
