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
    std::unordered_set<std::string> readable;
    for (char k = '0'; k <= 'z'; ++k)
        readable.emplace(1, k);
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
