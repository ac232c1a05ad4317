/*
 * Checks how recognised text lines are turned into words and combined with words from another
 * reading. Lines are split at spaces into fragments with their own boxes; lines that no existing
 * word covers can be picked out; and differing readings are attached to existing words as
 * alternatives. Boxes are fractions of the page, compared within a tiny tolerance because they
 * come from floating-point sums.
 */
#include "ocr/PPOCRLines.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

TextFragment fragment(std::string text, BoundingBox box) {
    TextFragment result;
    result.text = std::move(text);
    result.provenance = Provenance(0, box, TextSource::ocr, 0.9);
    return result;
}

void expectBox(const BoundingBox& box, double x, double y, double width, double height) {
    EXPECT_NEAR(box.x, x, 1e-12);
    EXPECT_NEAR(box.y, y, 1e-12);
    EXPECT_NEAR(box.width, width, 1e-12);
    EXPECT_NEAR(box.height, height, 1e-12);
}

TEST(PPOCRLinesToFragments, SpreadsWordsEvenlyWithoutCharacterPositions) {
    const PPOCRLine line{"AB 12",      0.8,          {0.1, 0.2, 0.5, 0.02},
                         std::nullopt, std::nullopt, std::nullopt};
    // Five characters share a width of 0.5, so each takes 0.1. "AB" starts at 0.1, and "12", whose
    // first character has index 3, starts at 0.1 + 3 x 0.1 = 0.4.
    const auto words = ppocrLinesToFragments({line}, 4, 0.7, 0);
    ASSERT_EQ(words.size(), 2u);
    EXPECT_EQ(words[0].text, "AB");
    expectBox(words[0].bbox(), 0.1, 0.2, 0.2, 0.02);
    EXPECT_EQ(words[1].text, "12");
    expectBox(words[1].bbox(), 0.4, 0.2, 0.2, 0.02);
    EXPECT_EQ(words[1].provenance.page, 4);
    EXPECT_EQ(words[1].provenance.source, TextSource::ocr);
    EXPECT_EQ(words[1].provenance.confidence, 0.8);
    EXPECT_FALSE(words[1].alternatives.has_value());
}

TEST(PPOCRLinesToFragments, UsesThePitchOfCharacterPositionsAndTheTiltedCentreLine) {
    PPOCRLine line{
        "ab  cd", 1.5, {0.0, 0.5, 1.0, 0.1}, std::vector<double>{0.1, 0.2, 0.3, 0.4, 0.6, 0.7},
        0.1,      0.04};
    // Positions are character centres, so a word reaches half a pitch beyond its outer ones: "ab"
    // runs from 0.1 - 0.05 to 0.2 + 0.05. Its middle, 0.15, lies left of the line's middle, so a
    // slope of 0.1 lifts its centre from 0.55 to 0.515, and half the height of 0.04 is taken off
    // for the top.
    const auto words = ppocrLinesToFragments({line}, 0, 1, 0);
    ASSERT_EQ(words.size(), 2u) << "two spaces make no empty word";
    // Pitch: the upper median of 0.1 and 0.1 -> 0.1.
    expectBox(words[0].bbox(), 0.05, 0.55 + 0.1 * (0.15 - 0.5) - 0.02, 0.2, 0.04);
    expectBox(words[1].bbox(), 0.55, 0.55 + 0.1 * (0.65 - 0.5) - 0.02, 0.2, 0.04);
    EXPECT_EQ(words[0].provenance.confidence, 1.0) << "clamped";
    // Five positions no longer match six characters, so the positions are ignored and the width is
    // shared evenly: "ab" gets 2 / 6.
    line.charX->pop_back();
    const auto spread = ppocrLinesToFragments({line}, 0, 1, 0);
    expectBox(spread[0].bbox(), 0.0, spread[0].bbox().y, 2.0 / 6, 0.04);
}

TEST(UncoveredPPOCRLines, KeepsConfidentLinesWithTwoLettersWhereNoWordSits) {
    const BoundingBox box{0.1, 0.1, 0.2, 0.05};
    const std::vector<PPOCRLine> lines{
        {"A1", 0.7, box, {}, {}, {}},
        {"A.", 0.9, box, {}, {}, {}},
        {"A1", 0.69, box, {}, {}, {}},
        {"B2", 0.9, {0.5, 0.5, 0.2, 0.05}, {}, {}, {}},
    };
    // A confidence of exactly 0.7 is enough and 0.69 is not. Digits count like letters, so "A1"
    // qualifies, but "A." has just one.
    const auto none = uncoveredPPOCRLines(lines, {});
    ASSERT_EQ(none.size(), 2u);
    EXPECT_EQ(none[0].text, "A1");
    EXPECT_EQ(none[1].text, "B2");
    // The added word lies inside the box of "B2", so that line counts as covered although the
    // texts differ.
    const auto gaps = uncoveredPPOCRLines(lines, {fragment("X", {0.5, 0.5, 0.1, 0.05})});
    ASSERT_EQ(gaps.size(), 1u);
    EXPECT_EQ(gaps[0].text, "A1");
}

TEST(AttachPPOCRAlternatives, GivesDigitWordsTheNearestDifferingReading) {
    const std::vector<TextFragment> fragments{
        fragment("1O0.00", {0.1, 0.1, 0.1, 0.02}), fragment("Rent", {0.3, 0.1, 0.1, 0.02}),
        fragment("42.17", {0.5, 0.1, 0.1, 0.02}), fragment("9.99", {0.8, 0.8, 0.1, 0.02})};
    const std::vector<TextFragment> words{
        fragment("100.00", {0.09, 0.09, 0.12, 0.03}), fragment("Rent", {0.3, 0.1, 0.1, 0.02}),
        fragment("42.17", {0.5, 0.1, 0.1, 0.02}), fragment("100", {0.0, 0.0, 0.5, 0.5})};
    // The first fragment's centre is (0.15, 0.11). "100.00" is centred at (0.15, 0.105) and the
    // wide "100" at (0.25, 0.25), so the former is attached. The fragments keep their number and
    // order.
    const auto result = attachPPOCRAlternatives(fragments, words);
    ASSERT_EQ(result.size(), 4u);
    EXPECT_EQ(result[0].alternatives, std::vector<std::string>{"100.00"})
        << "nearest centre wins over the wide word";
    EXPECT_FALSE(result[1].alternatives.has_value());
    EXPECT_FALSE(result[2].alternatives.has_value()) << "same reading";
    EXPECT_FALSE(result[3].alternatives.has_value()) << "no match";
}

TEST(PPOCRLineJson, OptionalFieldsAreLeftOutAndReadBack) {
    const PPOCRLine plain{"x", 0.5, {0, 0, 1, 1}, std::nullopt, std::nullopt, std::nullopt};
    EXPECT_EQ(json::encode(plain),
              R"({"text":"x","confidence":0.5,"box":{"x":0.0,"y":0.0,"width":1.0,"height":1.0}})");
    const PPOCRLine full{"ab", 0.5, {0, 0, 1, 1}, std::vector<double>{0.1, 0.2}, 0.01, 0.02};
    EXPECT_EQ(json::decode<PPOCRLine>(json::encode(full)), full);
    // A null slope reads like an absent one, and whole numbers are accepted in the box.
    EXPECT_EQ(
        json::decode<PPOCRLine>(
            R"({"text":"x","confidence":0.5,"box":{"x":0,"y":0,"width":1,"height":1},"slope":null})"),
        plain);
    // Confidence has no default, so a line without it is refused.
    EXPECT_THROW(
        json::decode<PPOCRLine>(R"({"text":"x","box":{"x":0,"y":0,"width":1,"height":1}})"),
        DecodingError);
}

} // namespace
} // namespace vx
