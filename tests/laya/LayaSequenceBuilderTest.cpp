/*
 * Checks how a question and a state text become one token sequence of bounded length.
 * buildSequenceHead lays out the question and the option slots and notes where the mask of each
 * slot stands; encodeSequence then adds as much of the state as fits, and a closing separator. An
 * encoder with one id per byte lets the expected lengths be counted by hand.
 */
#include "laya/LayaSequenceBuilder.h"

#include <gtest/gtest.h>

#include "LayaTestSupport.h"

namespace vx {
namespace {

using namespace test;

constexpr LayaTokenId cls = 1;
constexpr LayaTokenId sep = 2;
constexpr LayaTokenId mask = 4;

// One id per byte (the byte's value plus 100), so token counts are text lengths.
LayaSequenceBuilder byteBuilder(int headMaxLength) {
    LayaSequenceBuilder builder;
    builder.encode = [](std::string_view text) {
        // Text ids start at 100 and so cannot be mistaken for the special ids 1, 2 and 4. The cast
        // keeps bytes above 127 from turning negative where char is signed.
        std::vector<LayaTokenId> ids;
        for (const char c : text)
            ids.push_back(static_cast<unsigned char>(c) + 100);
        return ids;
    };
    builder.maskTokenId = mask;
    builder.clsTokenId = cls;
    builder.sepTokenId = sep;
    builder.maskToken = "<mask>";
    builder.headMaxLength = headMaxLength;
    return builder;
}

std::vector<LayaTokenId> ids(std::string_view text) {
    // The encoder does not use the head's maximum length, so 0 will do.
    return byteBuilder(0).encode(text);
}

template <typename... Parts> std::vector<LayaTokenId> joined(const Parts&... parts) {
    std::vector<LayaTokenId> all;
    (all.insert(all.end(), parts.begin(), parts.end()), ...);
    return all;
}

std::vector<LayaTokenId> one(LayaTokenId id) {
    return {id};
}

TEST(SequenceHead, SlotsFollowTheQuestionEachOpenedByTheMask) {
    const auto question = LayaQuestion::fromChoices(
        "Which?", {{"date", std::nullopt}, {"amount", std::string("money moved")}});
    const auto head = byteBuilder(128).buildSequenceHead("a<mask>b", question);
    const auto questionIds = ids("choice question: Which?");
    EXPECT_EQ(head.headTokens, joined(one(cls), questionIds, one(sep), one(mask), ids(" date"),
                                      one(mask), ids(" amount: money moved"), one(sep)));
    // One cls, 23 question ids and one sep put the first mask at 25. The mask and " date" fill 6
    // places, so the second mask stands at 31.
    const int first = 1 + static_cast<int>(questionIds.size()) + 1;
    EXPECT_EQ(head.markerPositions, (std::vector<int>{first, first + 6}));
    EXPECT_EQ(head.stateTokens, ids("a b"));
    EXPECT_EQ(head.optionCount, 2);
}

TEST(SequenceHead, MaskTextsAreReadAsSpaces) {
    const auto question = LayaQuestion::fromLabels("x<mask>y", {"p<mask>", "q"});
    const auto head = byteBuilder(128).buildSequenceHead("<mask>", question);
    // Only the masks that open the two slots may carry the mask id.
    EXPECT_EQ(std::count(head.headTokens.begin(), head.headTokens.end(), mask), 2);
    EXPECT_EQ(head.stateTokens, ids(" "));
}

TEST(SequenceHead, OptionKeepsItsFirst48Ids) {
    const auto question = LayaQuestion::fromLabels("Which?", {std::string(59, 'a'), "b"});
    const auto head = byteBuilder(128).buildSequenceHead("", question);
    // A space and 59 letters make 60 ids. They are cut to 48, and the mask in front makes the slot
    // 49 long.
    EXPECT_EQ(head.markerPositions[1] - head.markerPositions[0], 49);
}

TEST(SequenceHead, CrowdedOptionsAreShortenedAndTheQuestionKeepsEight) {
    std::vector<std::string> labels;
    for (int i = 0; i < 32; ++i)
        labels.push_back("option" + std::string(1, static_cast<char>('A' + i % 26)) +
                         std::to_string(i / 26) + "x"); // " " + 9 characters: 11-token slots
    // Uncut, 32 slots of 11 tokens would need 352, far above the head's maximum of 128.
    const auto question = LayaQuestion::fromLabels("Which of these options is it?", labels);
    const auto builder = byteBuilder(128);
    const auto head = builder.buildSequenceHead("", question);
    // (128 - 16) / 32 = 3, raised to 4 tokens a slot; the room is then 0.
    EXPECT_EQ(head.headTokens.size(), 1u + 8 + 1 + 32 * 4 + 1);
    EXPECT_EQ(head.markerPositions[1] - head.markerPositions[0], 4);
    EXPECT_EQ(head.markerPositions[30], 10 + 30 * 4); // the 31st slot starts at 130
    // A marker outside the 128 tokens cannot be kept, so this fails instead of being cut. The 139
    // head tokens and the closer make 140.
    EXPECT_EQ(layaMessage([&] { builder.encodeSequence(head, 128); }),
              LayaError(LayaError::PromptTooLong{140, 128}).what());
}

struct SequenceCase {
    std::string_view name;
    int headLength;
    int stateLength;
    int length;
    int sequenceLength;
    bool truncated;
};

// In StateIsCut the 20 head tokens and the closer leave room for 107 of 200 state tokens.
// StateFits gives 20 + 50 + 1 = 71. In the last row the head alone fills the length, so the whole
// state is dropped.
const SequenceCase sequenceCases[] = {
    {"StateIsCut", 20, 200, 128, 128, true},
    {"EmptyState", 20, 0, 128, 21, false},
    {"StateFits", 20, 50, 128, 71, false},
    {"HeadLongerThanTheLength", 140, 10, 128, 128, true},
};

// Instantiated as Lengths/Sequence, apart from the plain Sequence test below.
class Sequence : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(Sequence, HoldsTheHeadTheStateThatFitsAndACloser) {
    const auto& param = GetParam();
    LayaSequenceBuilder::Head head;
    for (int i = 0; i < param.headLength; ++i)
        head.headTokens.push_back(1000 + i);
    // Both markers lie well inside 128, which is why the head of 140 tokens can be cut without an
    // error.
    head.markerPositions = {3, 9};
    for (int i = 0; i < param.stateLength; ++i)
        head.stateTokens.push_back(5000 + i);
    head.optionCount = 2;
    const auto sequence = byteBuilder(128).encodeSequence(head, param.length);
    EXPECT_EQ(static_cast<int>(sequence.sequenceTokens.size()), param.sequenceLength);
    EXPECT_EQ(sequence.stateWasTruncated, param.truncated);
    EXPECT_EQ(sequence.markerPositions, head.markerPositions);
    EXPECT_TRUE(std::equal(head.headTokens.begin(),
                           head.headTokens.begin() + std::min(param.headLength, param.length),
                           sequence.sequenceTokens.begin()));
    // A head that fills the length leaves no room for the closer.
    if (param.headLength < param.length) {
        EXPECT_EQ(sequence.sequenceTokens.back(), sep);
    }
}

INSTANTIATE_TEST_SUITE_P(Lengths, Sequence, ::testing::ValuesIn(sequenceCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Sequence, LengthBelowOneAndInvalidQuestionsFail) {
    const auto builder = byteBuilder(128);
    const auto head = builder.buildSequenceHead("", LayaQuestion::fromLabels("Which?", {"a", "b"}));
    EXPECT_EQ(layaMessage([&] { builder.encodeSequence(head, 0); }),
              "Invalid laya asset: The sequence length must be positive");
    // The question is made inside the lambda, so the failure is caught whichever of the two calls
    // raises it. One option is too few and 33 are too many; 2 and 32 are accepted above.
    EXPECT_EQ(layaMessage([&] {
                  builder.buildSequenceHead("", LayaQuestion::fromLabels("Which?", {"a"}));
              }),
              LayaError(LayaError::InvalidOptionCount{1}).what());
    EXPECT_EQ(layaMessage([&] {
                  builder.buildSequenceHead(
                      "", LayaQuestion::fromLabels("Which?", std::vector<std::string>(33, "a")));
              }),
              LayaError(LayaError::InvalidOptionCount{33}).what());
    EXPECT_NO_THROW(builder.buildSequenceHead("", LayaQuestion::noul("It holds", {}, {})));
}

} // namespace
} // namespace vx
