#include "core/BrokenWords.h"

#include <gtest/gtest.h>

#include "core/RuleSwitch.h"

namespace vx {
namespace {

using BrokenWords::findPhrase;

struct PhraseCase {
    std::string_view name;
    std::string_view text;
    std::string_view phrase;
    std::optional<std::string_view> found; // the text matched
};

const PhraseCase kPhraseCases[] = {
    {"Whole", "closing balance 12.00", "closing balance", "closing balance"},
    {"BrokenOnce", "ope ning balance 308.39", "opening balance", "ope ning balance"},
    {"BrokenTwice", "paym e nts in 100.00", "payments in", "paym e nts in"},
    {"BrokenLastWord", "new bal ance: 5.00", "new balance", "new bal ance"},
    {"RunTogether", "openingbalance 5.00", "opening balance", "openingbalance"},
    {"AfterOtherWords", "account summary ope ning balance", "opening balance", "ope ning balance"},
    // The letters must begin and end on word edges of the text.
    {"StartsInsideAWord", "reope ning balance", "opening balance", std::nullopt},
    {"EndsInsideAWord", "ope ning balances", "opening balance", std::nullopt},
    {"OtherLetters", "ope ning ba lcony", "opening balance", std::nullopt},
    {"SlashPhrase", "balance b /f", "b/f", "b /f"},
};

class BrokenPhrases : public ::testing::TestWithParam<PhraseCase> {};

TEST_P(BrokenPhrases, AreFoundOnWordEdges) {
    const auto& c = GetParam();
    const auto span = findPhrase(c.text, c.phrase);
    ASSERT_EQ(span.has_value(), c.found.has_value());
    if (span) {
        EXPECT_EQ(c.text.substr(span->begin, span->end - span->begin), *c.found);
    }
    // A text kept for several look-ups answers each one as a fresh text does.
    const BrokenWords::SearchedText searched(c.text);
    EXPECT_FALSE(findPhrase(searched, "no such words"));
    const auto again = findPhrase(searched, c.phrase);
    ASSERT_EQ(again.has_value(), span.has_value());
    if (again) {
        EXPECT_EQ(again->begin, span->begin);
        EXPECT_EQ(again->end, span->end);
    }
}

INSTANTIATE_TEST_SUITE_P(BrokenWords, BrokenPhrases, ::testing::ValuesIn(kPhraseCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A phrase is ruled out by a byte the text lacks, never by one it has: every
// byte value, at the start of the text, inside it and at its end.
TEST(BrokenWords, PhrasesOfEveryByteValueAreFound) {
    for (int value = 0; value < 256; ++value) {
        const std::string phrase(1, static_cast<char>(value));
        if (phrase == " ")
            continue;
        for (const std::string& text : {phrase + "x y", "x " + phrase + " y", "x y" + phrase}) {
            const BrokenWords::SearchedText searched(text);
            EXPECT_TRUE(findPhrase(searched, BrokenWords::SoughtPhrase(phrase))) << value;
            EXPECT_FALSE(findPhrase(searched, BrokenWords::SoughtPhrase(phrase + "q"))) << value;
        }
    }
}

TEST(BrokenWords, RejoinsRunsThatSpellAVocabularyWord) {
    const std::unordered_set<std::string> vocabulary{"paid", "out", "in", "payments", "date"};
    using Words = std::vector<std::string>;
    EXPECT_EQ(BrokenWords::rejoinedWords({"paid", "o", "ut"}, vocabulary), (Words{"paid", "out"}));
    EXPECT_EQ(BrokenWords::rejoinedWords({"paym", "e", "nts", "in"}, vocabulary),
              (Words{"payments", "in"}));
    // Words that stand on their own are never run together.
    EXPECT_EQ(BrokenWords::rejoinedWords({"paid", "in"}, vocabulary), (Words{"paid", "in"}));
    EXPECT_EQ(BrokenWords::rejoinedWords({"da", "te", "x"}, vocabulary), (Words{"date", "x"}));
}

TEST(BrokenWords, FollowTheirRule) {
    RuleSwitch::withRulesOff({Rule::brokenWords}, [] {
        EXPECT_FALSE(BrokenWords::containsPhrase("ope ning balance", "opening balance"));
        EXPECT_TRUE(BrokenWords::containsPhrase("opening balance", "opening balance"));
        EXPECT_EQ(BrokenWords::rejoinedWords({"o", "ut"}, {"out"}),
                  (std::vector<std::string>{"o", "ut"}));
    });
    EXPECT_TRUE(BrokenWords::containsAnyPhrase(
        "ope ning balance", std::vector<std::string_view>{"closing balance", "opening balance"}));
}

} // namespace
} // namespace vx
