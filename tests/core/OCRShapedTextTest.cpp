// Dates and amounts as OCR returns them, spaces lost or added and signs
// glued on, read as their text-layer forms are or not at all (an unread cell
// is flagged downstream); never as another value.

#include <gtest/gtest.h>

#include "core/AmountParser.h"
#include "core/StatementDate.h"

namespace vx {
namespace {

struct ShapedCase {
    std::string_view name;
    std::string printed; // as the text layer holds it
    std::string read;    // as OCR may return it
    bool readable;       // whether the OCR form must still be read
};

class OCRShapedDates : public ::testing::TestWithParam<ShapedCase> {};

TEST_P(OCRShapedDates, ReadAsPrintedOrNotAtAll) {
    const auto& c = GetParam();
    const auto printed = StatementDate::parseStatementDate(c.printed, false, std::nullopt);
    ASSERT_TRUE(printed.has_value()) << c.printed;
    const auto read = StatementDate::parseStatementDate(c.read, false, std::nullopt);
    if (c.readable) {
        ASSERT_TRUE(read.has_value()) << c.read;
    }
    if (read) {
        EXPECT_EQ(*read, *printed) << c.read;
    }
}

const ShapedCase dateCases[] = {
    {"SpacesRestored", "02 Jul 24", "02 Jul 24", true},
    // Wholly glued, the date is left unread (its row is flagged): the OCR
    // stage puts its spaces back before it gets here.
    {"Glued", "02 Jul 24", "02Jul24", false},
    {"GluedDayMonth", "02 Jul 24", "02Jul 24", true},
    {"DashesSpaced", "02-07-2024", "02 -07-2024", false},
    {"DotsTrailing", "02.07.2024", "02.07.2024.", false},
    {"LetterOInDay", "02 Jul 24", "O2 Jul 24", false},
};

INSTANTIATE_TEST_SUITE_P(OCRShapedText, OCRShapedDates, ::testing::ValuesIn(dateCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct AmountCase {
    std::string_view name;
    std::string printed;
    std::string read;
    bool dotThousands;
    bool readable;
};

class OCRShapedAmounts : public ::testing::TestWithParam<AmountCase> {};

TEST_P(OCRShapedAmounts, ReadAsPrintedOrNotAtAll) {
    const auto& c = GetParam();
    const auto printed = AmountParser::parseAmount(c.printed, c.dotThousands);
    ASSERT_TRUE(printed.has_value()) << c.printed;
    const auto read = AmountParser::parseAmount(c.read, c.dotThousands);
    if (c.readable) {
        ASSERT_TRUE(read.has_value()) << c.read;
    }
    if (read) {
        EXPECT_DOUBLE_EQ(*read, *printed) << c.read;
    }
}

const AmountCase amountCases[] = {
    {"TrailingMinus", "1.234,56-", "1.234,56-", true, true},
    {"TrailingMinusSpaced", "1.234,56-", "1.234,56 -", true, true},
    {"Parentheses", "(412.16)", "(412.16)", false, true},
    {"ParenthesesSpaced", "(412.16)", "( 412.16 )", false, false},
    {"CreditGlued", "412.16 CR", "412.16CR", false, true},
    {"CreditLowerCase", "412.16 CR", "412.16 cr", false, true},
    {"CurrencyGlued", "$885.98", "$ 885.98", false, true},
    {"SpaceInThousands", "1,234.56", "1, 234.56", false, false},
};

INSTANTIATE_TEST_SUITE_P(OCRShapedText, OCRShapedAmounts, ::testing::ValuesIn(amountCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vx
