#include "ocr/WordSpaces.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "core/RuleSwitch.h"
#include "platform/text/Text.h"

namespace vx {
namespace {

// One recognised line: its characters at recogniser steps, each character
// followed by the blank (in text heights) before the next.
struct StepCase {
    std::string_view name;
    std::string text;
    std::vector<double> steps;
    std::vector<double> blanks;
    std::string expected;
};

std::string restoredText(const StepCase& c) {
    const auto characters = text::graphemes(c.text);
    PPOCRLine line;
    line.text = c.text;
    return WordSpaces::withSpaces(line, WordSpaces::breaksFromSteps(characters, c.steps, c.blanks))
        .text;
}

class SpacesFromSteps : public ::testing::TestWithParam<StepCase> {};

TEST_P(SpacesFromSteps, GiveTheWords) {
    EXPECT_EQ(restoredText(GetParam()), GetParam().expected);
}

const StepCase stepCases[] = {
    // Capitals four steps apart with narrow blanks; the word gaps stand five
    // steps apart with a blank of half the text height.
    {"CapitalWords",
     "DEBITCARD",
     {0, 3, 7, 10, 12, 17, 21, 24, 28},
     {0.1, 0.15, 0.2, 0.13, 0.4, 0.15, 0.2, 0.15},
     "DEBIT CARD"},
    // A wide blank between characters the usual pitch apart is a space too:
    // "01 Jul 24" read by a line whose pitch is two to three steps.
    {"GluedDate",
     "01Jul24",
     {0, 2, 5, 7, 9, 13, 15},
     {0.12, 0.37, 0.12, 0.12, 0.45, 0.1},
     "01 Jul 24"},
    // The digit one leaves wide blanks beside it inside a number: "6611"
    // stays whole, "1 T" between a number and a word splits.
    {"NarrowDigitOne",
     "#6611TACOMA",
     {0, 2, 5, 7, 10, 15, 18, 22, 26, 30, 34},
     {0.07, 0.0, 0.3, 0.5, 0.66, 0.1, 0.13, 0.13, 0.16, 0.2},
     "#6611 TACOMA"},
    // A capital I (often a misread one) beside a digit needs the stricter test.
    {"ThinStrokeBesideDigits", "#194I", {0, 2, 4, 7, 9}, {0.07, 0.1, 0.1, 0.4}, "#194I"},
    // A narrow blank between characters far apart (a wide letter) is no space.
    {"WideLetterNoBlank", "MAW", {0, 5, 10}, {0.05, 0.08}, "MAW"},
    // An amount and a date read as one token are never split, however wide
    // the blank after their comma or slash.
    {"AmountKeptWhole",
     "1,234.56",
     {0, 2, 4, 6, 8, 10, 12, 14},
     {0.2, 0.5, 0.1, 0.1, 0.1, 0.1, 0.1},
     "1,234.56"},
    {"DateKeptWholeNextWordSplit",
     "12/15CHIPOTLE",
     {0, 2, 4, 6, 8, 12, 15, 17, 19, 22, 25, 27, 30},
     {0.1, 0.5, 0.5, 0.1, 0.45, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1},
     "12/15 CHIPOTLE"},
    // A dotted date with a wide blank before its year's point stays whole;
    // an hour after a day and month may still be split from them.
    {"DottedDateKeptWhole",
     "01.01.2024",
     {0, 2, 3, 5, 6, 10, 12, 14, 16, 18},
     {0.1, 0.1, 0.1, 0.1, 0.5, 0.1, 0.1, 0.1, 0.1},
     "01.01.2024"},
    {"HourAfterDayAndMonthSplit",
     "03.04.16:30",
     {0, 2, 3, 5, 7, 9, 13, 15, 17, 19, 21},
     {0.1, 0.1, 0.1, 0.1, 0.1, 0.5, 0.1, 0.1, 0.1, 0.1},
     "03.04. 16:30"},
    // Spaces the recogniser emitted stay; nothing is joined.
    {"EmittedSpaceKept",
     "Paid in",
     {0, 2, 4, 6, 8, 10, 12},
     {0.1, 0.1, 0.1, 0.4, 0.4, 0.1},
     "Paid in"},
    // Too little evidence: counts that do not match give no change.
    {"MismatchedCounts", "ABC", {0, 3}, {0.9}, "ABC"},
};

INSTANTIATE_TEST_SUITE_P(WordSpaces, SpacesFromSteps, ::testing::ValuesIn(stepCases),
                         [](const auto& info) { return std::string(info.param.name); });

TextFragment word(std::string textValue, double x, double width) {
    TextFragment fragment;
    fragment.text = std::move(textValue);
    fragment.provenance = Provenance(0, {x, 0.5, width, 0.01}, TextSource::ocr, 0.9);
    return fragment;
}

TEST(SpacesFromWords, TheOtherReadingsWordGapsSplitTheLine) {
    // "ZELLEPAYMENT 1.50": characters 0.01 apart from x = 0.1.
    PPOCRLine line;
    line.text = "ZELLEPAYMENT1.50";
    line.box = {0.095, 0.498, 0.17, 0.014};
    line.charX.emplace();
    for (int i = 0; i < 16; ++i)
        line.charX->push_back(0.1 + 0.01 * i + (i >= 5 ? 0.005 : 0) + (i >= 12 ? 0.005 : 0));
    const std::vector<TextFragment> words{word("PAYMENT", 0.1495, 0.071),
                                          word("ZELLE", 0.0955, 0.048), word("1.", 0.2265, 0.015),
                                          word("50", 0.2425, 0.02), // a split inside the amount
                                          word("elsewhere", 0.5, 0.1)};
    const auto restored = WordSpaces::restoreFromWords({line}, words);
    ASSERT_EQ(restored.size(), 1u);
    EXPECT_EQ(restored[0].text, "ZELLE PAYMENT 1.50");
    ASSERT_TRUE(restored[0].charX.has_value());
    EXPECT_EQ(restored[0].charX->size(), 18u);
    EXPECT_NEAR((*restored[0].charX)[5], (0.14 + 0.155) / 2, 1e-12) << "the space sits in the gap";
    const auto fragments = ppocrLinesToFragments(restored, 0, 1, 0);
    ASSERT_EQ(fragments.size(), 3u);
    EXPECT_EQ(fragments[2].text, "1.50");
}

TEST(SpacesFromWords, NeedCharacterPositions) {
    PPOCRLine line;
    line.text = "AB";
    line.box = {0.1, 0.498, 0.1, 0.014};
    EXPECT_TRUE(
        WordSpaces::breaksFromWords(line, {word("A", 0.1, 0.01), word("B", 0.15, 0.01)}).empty());
}

// The words of one recognised line, each after the one before with the blank
// given (in the words' height, 0.01 of a page 1.3 times as high as it is wide);
// a negative blank starts the word on the next line, at the line's start.
struct BrokenFigureCase {
    std::string_view name;
    std::vector<std::pair<std::string, double>> words;
    std::vector<std::string> expected;
};

std::vector<std::string> joinedWords(const BrokenFigureCase& c) {
    constexpr double heightToWidth = 1.3;
    constexpr double height = 0.01;
    std::vector<TextFragment> words;
    double x = 0.1;
    double y = 0.5;
    for (const auto& [text, blank] : c.words) {
        if (blank < 0) {
            x = 0.1;
            y += 2 * height;
        } else {
            x += blank * height * heightToWidth;
        }
        const double width = 0.006 * static_cast<double>(text.size());
        TextFragment fragment = word(text, x, width);
        fragment.provenance.bbox.y = y;
        words.push_back(fragment);
        x += width;
    }
    std::vector<std::string> texts;
    for (const auto& fragment : WordSpaces::joinBrokenFigures(words, heightToWidth))
        texts.push_back(fragment.text);
    return texts;
}

class BrokenFigures : public ::testing::TestWithParam<BrokenFigureCase> {};

TEST_P(BrokenFigures, JoinOnlyAtAMarkCloserThanASpace) {
    EXPECT_EQ(joinedWords(GetParam()), GetParam().expected);
}

const BrokenFigureCase brokenFigureCases[] = {
    {"AmountBeforeItsPoint", {{"DUE", 0}, {"702", 0.5}, {".10", 0.15}}, {"DUE", "702.10"}},
    {"DateAtItsSlash", {{"21", 0}, {"/07", 0.2}, {"TRANSIT", 0.6}}, {"21/07", "TRANSIT"}},
    {"DateAfterItsSlash", {{"21/", 0}, {"07", 0.1}}, {"21/07"}},
    {"CurrencyAmountAtItsComma", {{"S$22", 0}, {",800", 0.15}}, {"S$22,800"}},
    {"TwoBreaks", {{"1", 0}, {",234", 0.1}, {".56", 0.1}}, {"1,234.56"}},
    {"ParenthesisedCredit", {{"(412", 0}, {".16)", 0.1}}, {"(412.16)"}},
    // A space's width apart the words stay two, whatever they spell.
    {"AsFarAsASpace", {{"702", 0}, {".10", 0.3}}, {"702", ".10"}},
    // No mark at the break: two numbers, or a number and a word.
    {"TwoNumbers", {{"12", 0}, {"34.56", 0.1}}, {"12", "34.56"}},
    {"WordBeforeAPoint", {{"No", 0}, {".10", 0.1}}, {"No", ".10"}},
    {"MinusAfterANumber", {{"2024", 0}, {"-01", 0.1}}, {"2024", "-01"}},
    // At a mark, but what the words spell together is no amount or date.
    {"ApostropheWithoutThousands", {{"12", 0}, {"'5", 0.1}}, {"12", "'5"}},
    // Words of two lines never join.
    {"NextLine", {{"702", 0}, {".10", -1}}, {"702", ".10"}},
};

INSTANTIATE_TEST_SUITE_P(WordSpaces, BrokenFigures, ::testing::ValuesIn(brokenFigureCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BrokenFigures, StayBrokenWhileTheRuleIsOff) {
    const BrokenFigureCase c{"RuleOff", {{"702", 0}, {".10", 0.15}}, {"702", ".10"}};
    RuleSwitch::withRulesOff({Rule::ocrBrokenFigures},
                             [&] { EXPECT_EQ(joinedWords(c), c.expected); });
}

TEST(BlankWidths, MeasureThePaperBetweenCharactersInTextHeights) {
    // Three black bars 20 pixels high on white: 10 and 30 pixels of paper between them.
    cv::Mat rgbx(48, 100, CV_8UC4, cv::Scalar(255, 255, 255, 255));
    for (const auto& [from, to] : {std::pair{10, 20}, {30, 40}, {70, 80}})
        cv::rectangle(rgbx, cv::Point(from, 14), cv::Point(to - 1, 33), cv::Scalar(0, 0, 0, 255),
                      cv::FILLED);
    const std::span<const std::uint8_t> pixels(rgbx.data, rgbx.total() * 4);
    const auto blanks = WordSpaces::blankWidths(pixels, 100, 48, std::vector<double>{15, 35, 75});
    ASSERT_EQ(blanks.size(), 2u);
    EXPECT_DOUBLE_EQ(blanks[0], 10.0 / 20);
    EXPECT_DOUBLE_EQ(blanks[1], 30.0 / 20);
    const cv::Mat white(48, 100, CV_8UC4, cv::Scalar::all(255));
    EXPECT_EQ(WordSpaces::blankWidths({white.data, white.total() * 4}, 100, 48,
                                      std::vector<double>{15, 35}),
              std::vector<double>{0.0});
    EXPECT_TRUE(WordSpaces::blankWidths({}, 0, 0, std::vector<double>{}).empty());
}

} // namespace
} // namespace vx
