#include "laya/LayaManager.h"

#include <condition_variable>
#include <future>
#include <mutex>

#include <gtest/gtest.h>

#include "LayaTestSupport.h"
#include "laya/OnnxLayaRuntime.h"

namespace vx {
namespace {

using namespace test;

std::shared_ptr<const Model> model(const fs::path& file) {
    return Model::load(file, {});
}

std::shared_ptr<const Model> brokenModel(std::string_view name) {
    return model(modelsFolder() / "broken" / (std::string(name) + ".onnx"));
}

std::shared_ptr<const LayaTokenizer> tokenizer() {
    static const auto loaded = LayaTokenizer::load(modelsFolder() / "tokenizer.json");
    return loaded;
}

const LayaManager& bothBuckets() {
    static const auto manager = LayaManager::loadFromDirectory(
        modelsFolder(), {.lengths = {256, 128}, .computeUnits = {}, .precision = "e8"});
    return *manager;
}

TEST(ManagerLoading, BucketsAreSortedByLength) {
    EXPECT_EQ(bothBuckets().lengths(), (std::vector<int>{128, 256}));
    EXPECT_EQ(bothBuckets().buckets().front().length, 128);
    EXPECT_EQ(bothBuckets().headMaxLength(), expectedAnswers().at("headMaxLength").get<int>());
}

TEST(ManagerLoading, FolderFaults) {
    ScratchFolder empty;
    const LayaManager::Configuration configuration{{128}, {}, "e8"};
    EXPECT_EQ(layaMessage([&] { LayaManager::loadFromDirectory(empty.path(), configuration); }),
              "Invalid laya asset: Missing tokenizer.json in " + empty.path().string());
    EXPECT_EQ(layaMessage([&] { LayaManager::loadFromDirectory({}, configuration); }),
              "Invalid laya asset: A local directory URL is required");
    EXPECT_EQ(layaMessage([&] {
                  LayaManager::loadFromDirectory(modelsFolder(), {{128, 512}, {}, "e8"});
              }),
              "Invalid laya asset: Missing laya_multilingual_e8_L512_options32.onnx in " +
                  modelsFolder().string());
    EXPECT_EQ(layaMessage([&] {
                  LayaManager::loadFromDirectory(modelsFolder(), {{}, {}, "e8"});
              }),
              "Invalid laya model: At least one bucket model is required");
    // The tokenizer is read before any model is looked at.
    writeBytes(empty.path() / "tokenizer.json", "{}");
    EXPECT_EQ(layaMessage([&] {
                  LayaManager::loadFromDirectory(empty.path(), {{}, {}, "e8"});
              }),
              "Invalid laya asset: tokenizer.json is missing model.vocab");
}

TEST(ManagerLoading, TheMetadataLengthNamesTheBucket) {
    const auto manager =
        LayaManager::loadFromDirectory(modelsFolder() / "renamed", {{128}, {}, "e8"});
    EXPECT_EQ(manager->lengths(), std::vector<int>{256});
    const auto plus = LayaManager({brokenModel("length_plus")}, tokenizer());
    EXPECT_EQ(plus.lengths(), std::vector<int>{128});
}

struct BrokenCase {
    std::string_view name;
    std::vector<std::string_view> models;
    std::string message;
};

const BrokenCase brokenCases[] = {
    {"NoMetadata", {"no_metadata"}, "Missing creator-defined metadata"},
    {"DecimalLength", {"length_decimal"}, "Metadata length is missing"},
    {"EmptyLength", {"length_empty"}, "Metadata length is missing"},
    {"NoHeadLength", {"head_missing"}, "Metadata head_max_len is missing"},
    {"SixteenSlots", {"max_options_16"}, "Expected 32 option slots, found 16"},
    {"FourTemperaturesBeforeSlots",
     {"temperature_four_max_options_16"},
     "Metadata temperature must list three values"},
    {"TemperatureNotJson", {"temperature_text"}, "Metadata temperature must list three values"},
    {"TemperatureByOptionsArray",
     {"temperature_by_options_array"},
     "Metadata temperature_by_options must be a JSON object"},
    {"OtherCheckpoint",
     {"length_plus", "other_checkpoint"},
     "Bucket models come from different checkpoints"},
    {"HalfPrecisionMarkerMap", {"marker_map_float16"}, "Unexpected shape or type for marker_map"},
    {"FifthInput",
     {"extra_input"},
     R"(Unexpected input names ["attention_mask", "extra", "input_ids", "marker_map", "question_type"])"},
    {"ShortInputIds", {"input_ids_64"}, "Unexpected shape or type for input_ids"},
    {"NoActionOutput", {"missing_action"}, "Unexpected shape or type for action_probabilities"},
};

class BrokenModels : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenModels, AreRefusedWithTheirFault) {
    std::vector<std::shared_ptr<const Model>> models;
    for (const auto name : GetParam().models)
        models.push_back(brokenModel(name));
    EXPECT_EQ(layaMessage([&] { LayaManager(models, tokenizer()); }),
              "Invalid laya model: " + GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(Models, BrokenModels, ::testing::ValuesIn(brokenCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Answering ------------------------------------------------------------------

std::vector<float> floats(const Json& values) {
    return values.get<std::vector<float>>();
}

void expectNear(const std::vector<float>& actual, const std::vector<float>& expected,
                float tolerance, std::string_view what) {
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (std::size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << what << " " << i;
}

LayaQuestion questionOf(const Json& testCase) {
    return LayaQuestion::fromTypeName(
        testCase.at("type").get<std::string>(), testCase.at("instructions").get<std::string>(),
        testCase.at("options").get<std::vector<std::vector<std::string>>>());
}

class Answers : public ::testing::TestWithParam<std::string> {};

// Every number of the answer equals the generator's, computed with its own encoder
// and numpy.
TEST_P(Answers, EqualTheGeneratorsNumbers) {
    const Json* found = nullptr;
    for (const Json& each : expectedAnswers().at("cases"))
        if (each.at("name") == GetParam())
            found = &each;
    ASSERT_NE(found, nullptr);
    const Json& expected = *found;
    const std::string state = expected.at("state").get<std::string>();
    const LayaQuestion question = questionOf(expected);
    const LayaAnswer answer = bothBuckets().answerQuestion(state, question);
    const int length = expected.at("bucketLength").get<int>();
    const auto sequence = bothBuckets().encodedSequence(state, question, length);

    EXPECT_EQ(sequence.sequenceTokens, expected.at("sequenceTokens").get<std::vector<int>>());
    EXPECT_EQ(sequence.markerPositions, expected.at("markerPositions").get<std::vector<int>>());
    EXPECT_EQ(answer.question, question);
    EXPECT_EQ(answer.bucketLength, length);
    EXPECT_EQ(answer.tokenCount, expected.at("tokenCount").get<int>());
    EXPECT_EQ(answer.stateWasTruncated, expected.at("stateWasTruncated").get<bool>());
    expectNear(answer.logits, floats(expected.at("logits")), 1e-6f, "logits");
    expectNear(answer.rawProbabilities, floats(expected.at("rawProbabilities")), 1e-6f, "raw");
    expectNear(answer.probabilities, floats(expected.at("probabilities")), 1e-6f, "probabilities");
    EXPECT_NEAR(answer.confidence, expected.at("confidence").get<float>(), 1e-6f);
    EXPECT_NEAR(answer.actionProbability, expected.at("actionProbability").get<float>(), 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(Cases, Answers,
                         ::testing::Values("ChoiceOfThree", "ChoiceOfTwo", "ColumnRoles",
                                           "ChoiceOfTwelve", "ScoreFallsBackToItsKind", "Noul",
                                           "LongStateIsCut"));

TEST(Answering, TemperatureKeysByKindAndBand) {
    EXPECT_EQ(temperatureKey(LayaQuestionType::choice, 2), "choice:2");
    EXPECT_EQ(temperatureKey(LayaQuestionType::choice, 5), "choice:3-5");
    EXPECT_EQ(temperatureKey(LayaQuestionType::score, 6), "score:6-10");
    EXPECT_EQ(temperatureKey(LayaQuestionType::noul, 11), "noul:11+");
}

// The smallest bucket that holds the head, the state and the closing separator.
TEST(Answering, TheBucketFollowsTheStateLength) {
    const auto question =
        LayaQuestion::fromLabels("Which column of the statement is this?", {"date", "amount"});
    const int head =
        static_cast<int>(bothBuckets().encodedSequence("", question, 1024).sequenceTokens.size()) -
        1;
    const auto state = [](int words) {
        std::string text;
        for (int i = 0; i < words; ++i)
            text += " date";
        return text;
    };
    const int fits = 128 - head - 1;
    ASSERT_EQ(bothBuckets().tokenize(state(fits)).size(), static_cast<std::size_t>(fits));
    const auto small = bothBuckets().answerQuestion(state(fits), question);
    EXPECT_EQ(small.bucketLength, 128);
    EXPECT_EQ(small.tokenCount, 128);
    EXPECT_FALSE(small.stateWasTruncated);
    EXPECT_EQ(bothBuckets().answerQuestion(state(fits + 1), question).bucketLength, 256);

    // With one bucket a long state is cut to it.
    const LayaManager single({model(modelsFolder() / model128)}, tokenizer());
    const auto cut = single.answerQuestion(state(fits + 1), question);
    EXPECT_EQ(cut.bucketLength, 128);
    EXPECT_EQ(cut.tokenCount, 128);
    EXPECT_TRUE(cut.stateWasTruncated);
}

TEST(Answering, OutputFaults) {
    const auto question = LayaQuestion::fromLabels("Which?", {"date", "amount", "balance"});
    const LayaManager poisoned({brokenModel("nan_slot_31")}, tokenizer());
    EXPECT_EQ(layaMessage([&] { poisoned.answerQuestion("x", question); }),
              "Invalid laya output: Model returned non-finite values");
    const LayaManager shortLogits({brokenModel("logits_31")}, tokenizer());
    EXPECT_EQ(layaMessage([&] { shortLogits.answerQuestion("x", question); }),
              "Invalid laya output: logits must be float32 with 32 values");
}

TEST(Answering, StoppedCallersNeverPredict) {
    const auto question = LayaQuestion::fromLabels("Which?", {"date", "amount"});
    // A prediction of this model fails, so only a caller stopped beforehand gets Cancelled.
    const LayaManager poisoned({brokenModel("nan_slot_31")}, tokenizer());
    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_THROW(poisoned.answerQuestion("x", question, stopped.get_token()), Cancelled);
    EXPECT_THROW(poisoned.answerQuestions("x", {question}, stopped.get_token()), Cancelled);

    // A caller stopped while it waits for its turn: the first caller keeps the
    // turn until the second has queued behind it and been stopped.
    LayaManager manager({model(modelsFolder() / model128)}, tokenizer());
    std::mutex mutex;
    std::condition_variable changed;
    int queued = 0;
    int taken = 0;
    bool release = false;
    manager.watchTurns([&](LayaManager::TurnStep step) {
        std::unique_lock lock(mutex);
        if (step == LayaManager::TurnStep::queued) {
            ++queued;
        } else if (++taken == 1) {
            changed.notify_all();
            changed.wait(lock, [&] { return release; });
        }
        changed.notify_all();
    });
    auto first =
        std::async(std::launch::async, [&] { return manager.answerQuestion("x", question); });
    std::stop_source waiting;
    std::future<LayaAnswer> second;
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return taken == 1; });
        second = std::async(std::launch::async, [&] {
            return manager.answerQuestion("x", question, waiting.get_token());
        });
        changed.wait(lock, [&] { return queued == 2; });
        waiting.request_stop();
        release = true;
    }
    changed.notify_all();
    EXPECT_EQ(first.get().probabilities.size(), 2u);
    EXPECT_THROW(second.get(), Cancelled);
    EXPECT_EQ(taken, 2);
}

TEST(Answering, SeveralQuestionsInOrder) {
    const std::vector<LayaQuestion> questions{
        LayaQuestion::fromLabels("Which?", {"date", "amount"}),
        LayaQuestion::fromLevels("How?", {"low", "high"}),
    };
    const auto answers = bothBuckets().answerQuestions("state", questions);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0], bothBuckets().answerQuestion("state", questions[0]));
    EXPECT_EQ(answers[1], bothBuckets().answerQuestion("state", questions[1]));
    EXPECT_THROW(bothBuckets().answerQuestions(
                     "state", {questions[0], LayaQuestion::fromLabels("Which?", {"only"})}),
                 LayaError);
}

// ---- The runtime ---------------------------------------------------------------------

TEST(OnnxRuntime, ScoresOptionsAndChoices) {
    OnnxLayaRuntime runtime(modelsFolder(), {128}, "e8", ComputeUnits::cpuAndNeuralEngine);
    EXPECT_EQ(runtime.maximumOptions(), 32);
    EXPECT_EQ(runtime.manager().lengths(), std::vector<int>{128});

    const auto two = runtime.scoreOptions("Date 01/03", "Which column?", {"amount", "date"});
    ASSERT_EQ(two.size(), 2u);
    EXPECT_NEAR(two[0] + two[1], 1.0, 1e-6);
    EXPECT_GT(two[1], two[0]);
    const auto asked = runtime.manager().answerQuestion(
        "Date 01/03", LayaQuestion::fromLabels("Which column?", {"amount", "date"}));
    EXPECT_EQ(two, std::vector<double>(asked.probabilities.begin(), asked.probabilities.end()));

    const std::vector<LayaChoice> choices{
        {"date", std::nullopt}, {"debit", std::string("money out")}, {"credit", std::nullopt}};
    const auto detail = runtime.scoreChoicesDetailed("Paid out 4.00", "Which column?", choices);
    const auto plain = runtime.manager().answerQuestion(
        "Paid out 4.00", LayaQuestion::fromLabels("Which column?", {"date", "debit", "credit"}));
    const auto described = runtime.manager().answerQuestion(
        "Paid out 4.00", LayaQuestion::fromChoices("Which column?", choices));
    EXPECT_EQ(detail.tokenCount, described.tokenCount);
    EXPECT_GT(detail.tokenCount, plain.tokenCount); // the description was asked
    EXPECT_EQ(runtime.scoreChoices("Paid out 4.00", "Which column?", choices),
              detail.probabilities);
    EXPECT_EQ(detail.bucketLength, 128);
    EXPECT_EQ(detail.stateTokenCount, runtime.countTokens("Paid out 4.00"));
    EXPECT_EQ(detail.headMaxLength, runtime.manager().headMaxLength());

    EXPECT_EQ(layaMessage([&] { runtime.scoreOptions("s", "Which?", {"only"}); }),
              LayaError(LayaError::InvalidOptionCount{1}).what());
    EXPECT_EQ(layaMessage(
                  [&] { runtime.scoreOptions("s", "Which?", std::vector<std::string>(33, "x")); }),
              LayaError(LayaError::InvalidOptionCount{33}).what());
    EXPECT_EQ(layaMessage([&] {
                  runtime.scoreOptions("s", "Which?", {"x", "x"});
              }),
              LayaError(LayaError::DuplicateOption{"x"}).what());
    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_THROW(runtime.scoreOptions("s", "Which?", {"x", "y"}, stopped.get_token()), Cancelled);
}

} // namespace
} // namespace vx
