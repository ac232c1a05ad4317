#include "ocr/ReadingAgreement.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

TextFragment word(std::string text, double x, double width, double y = 0.5) {
    TextFragment fragment;
    fragment.text = std::move(text);
    fragment.provenance = Provenance(0, {x, y, width, 0.01}, TextSource::ocr, 0.9);
    return fragment;
}

// The ASCII characters from '0' to 'z'.
std::unordered_set<std::string> plainCharacters() {
    std::unordered_set<std::string> characters;
    for (char k = '0'; k <= 'z'; ++k)
        characters.emplace(1, k);
    return characters;
}

struct AgreementCase {
    std::string_view name;
    std::string ppocr;
    std::string recognised;
    std::string text;                       // the word's text afterwards
    std::optional<std::string> alternative; // its one alternative, if any
};

class Reconcile : public ::testing::TestWithParam<AgreementCase> {};

TEST_P(Reconcile, TakesOrMarksTheRecognisersReading) {
    const auto& c = GetParam();
    // The reader's characters: plain Latin letters and digits, no sharp s.
    std::unordered_set<std::string> readable = plainCharacters();
    readable.emplace("\u00dc");
    const auto result = ReadingAgreement::reconcile({word(c.ppocr, 0.1, 0.1)},
                                                    {word(c.recognised, 0.102, 0.096)}, readable);
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0].text, c.text);
    if (c.alternative)
        EXPECT_EQ(result[0].alternatives, std::vector<std::string>{*c.alternative});
    else
        EXPECT_FALSE(result[0].alternatives.has_value());
}

const AgreementCase agreementCases[] = {
    {"Same", "GROCER", "GROCER", "GROCER", std::nullopt},
    {"DroppedUmlaut", "Ubertrag", "\u00dcbertrag", "\u00dcbertrag", std::nullopt},
    {"CharacterTheReaderLacks", "WeiB", "Wei\u00df", "Wei\u00df", std::nullopt},
    {"DigitOrLetter", "7IG7RDMRR", "71G7RDMRR", "7IG7RDMRR", "71G7RDMRR"},
    {"MoneyCell", "1,O20.00", "1,020.00", "1,O20.00", "1,020.00"},
    {"EdgePunctuationOnly", "ATM", "=ATM", "ATM", std::nullopt},
    {"CaseOnly", "jan", "Jan", "jan", std::nullopt},
    // An umlaut the PP-OCR reading has and the recogniser lacks stays, marked.
    {"RecogniserDropsTheMark", "\u00dcbertrag", "Ubertrag", "\u00dcbertrag", "Ubertrag"},
    // A marked capital read as another plain letter: the recogniser's word is
    // taken and the row keeps the doubt.
    {"MarkedLetterReadAsAnother", "Oberweisung", "\u00dcberweisung", "\u00dcberweisung",
     "Oberweisung"},
    {"MarkedLetterAndAnotherDifference", "Oberweisunq", "\u00dcberweisung", "Oberweisunq",
     "\u00dcberweisung"},
    {"DigitWhereTheMarkStands", "0bertrag", "\u00dcbertrag", "0bertrag", "\u00dcbertrag"},
};

INSTANTIATE_TEST_SUITE_P(ReadingAgreement, Reconcile, ::testing::ValuesIn(agreementCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct DateCase {
    std::string_view name;
    std::vector<std::string> line; // PP-OCR words; "|" stands for a gap between columns
    std::size_t disputed;          // the index in `line` of the word the readers read apart
    std::string recognised;
    std::string text;
    std::string alternative;
};

class ReconcileDate : public ::testing::TestWithParam<DateCase> {};

TEST_P(ReconcileDate, TakesTheReadingThatMakesADate) {
    const auto& c = GetParam();
    const std::unordered_set<std::string> readable = plainCharacters();
    // Words of 0.01 per character with a space of 0.004 between them.
    std::vector<TextFragment> words;
    std::optional<TextFragment> recognised;
    std::size_t disputed = 0;
    double x = 0.05;
    for (std::size_t i = 0; i < c.line.size(); ++i) {
        if (c.line[i] == "|") {
            x += 0.2;
            continue;
        }
        const double width = 0.01 * static_cast<double>(c.line[i].size());
        words.push_back(word(c.line[i], x, width));
        if (i == c.disputed) {
            disputed = words.size() - 1;
            recognised = word(c.recognised, x + 0.001, width);
        }
        x += width + 0.004;
    }
    ASSERT_TRUE(recognised);
    const auto result = ReadingAgreement::reconcile(words, {*recognised}, readable);
    ASSERT_EQ(result.size(), words.size());
    EXPECT_EQ(result[disputed].text, c.text);
    EXPECT_EQ(result[disputed].alternatives, std::vector<std::string>{c.alternative});
}

const DateCase dateCases[] = {
    {"MonthLostALetter", {"16", "ul", "24"}, 1, "Jul", "Jul", "ul"},
    {"MonthFirst", {"Ju1", "16,", "2024"}, 0, "Jul", "Jul", "Ju1"},
    {"GluedDayAndMonth", {"05Ju", "24"}, 0, "05Jul", "05Jul", "05Ju"},
    {"YearlessDate", {"3O", "Sep", "|", "GROCER"}, 0, "30", "30", "3O"},
    {"NumericDate", {"16/O7/24"}, 0, "16/07/24", "16/07/24", "16/O7/24"},
    // A day glued to its month inside a description makes a date alone.
    {"GluedInADescription", {"HIGH", "ST", "O2JUL"}, 2, "02JUL", "02JUL", "O2JUL"},
    {"GluedOneDigitDay", {"CARD", "2Ju1"}, 1, "2Jul", "2Jul", "2Ju1"},
    // Either reading makes a date: nothing tells them apart, the PP-OCR
    // reading stays and the row is flagged.
    {"BothMakeADate", {"16", "Jun", "24"}, 1, "Jan", "Jun", "Jan"},
    // The recogniser's word makes no date either.
    {"NoDate", {"PAYMENT", "T0", "SHOP"}, 1, "TO", "T0", "TO"},
    {"GluedLettersAreNoMonth", {"REF", "O2XYZ"}, 1, "02XYZ", "O2XYZ", "02XYZ"},
    {"GluedDayTooLong", {"REF", "1O2JUL"}, 1, "102JUL", "1O2JUL", "102JUL"},
    // The day and year stand in another column.
    {"NumbersInAnotherColumn", {"16", "|", "ul", "|", "24"}, 2, "Jul", "ul", "Jul"},
    // A month far from the PP-OCR word is a different word, not its reading.
    {"TooDifferentAWord", {"16", "ul", "24"}, 1, "Jun", "ul", "Jun"},
};

INSTANTIATE_TEST_SUITE_P(ReadingAgreement, ReconcileDate, ::testing::ValuesIn(dateCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReadingAgreement, CounterpartOverlapsMostOnTheSameLine) {
    const TextFragment own = word("PAYMENT", 0.2, 0.1);
    const std::vector<TextFragment> others{
        word("PAY", 0.2, 0.04),          // too little of the wider word
        word("PAYMENT", 0.2, 0.1, 0.52), // centre below the word's box
        word("PAYMEN", 0.21, 0.08),      // 0.08 of 0.1
        word("PAYMENT", 0.205, 0.1),     // 0.095 of 0.1: the most
    };
    EXPECT_EQ(ReadingAgreement::counterpart(own, others), &others[3]);
    EXPECT_EQ(ReadingAgreement::counterpart(own, {others[0], others[1]}), nullptr);
}

} // namespace
} // namespace vx
