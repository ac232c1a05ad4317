/*
 * Pins down when a CSV field is wrapped in quotes and how the wrapped text looks. Each table row
 * feeds one field and separator to quoteField and compares the exact result.
 */
#include "core/CSVQuote.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

struct QuoteCase {
    const char* name;
    std::string field;
    std::string separator;
    std::string expected;
};

// The separator in use decides: 1,234.56 is quoted under a comma and left alone under a tab.
// Spaces matter only at the ends, where a no-break space (bytes C2 A0) counts too. Quotes inside a
// field are doubled.
const QuoteCase kQuoteCases[] = {
    {"PlainWord", "Groceries", ",", "Groceries"},
    {"Empty", "", ",", ""},
    {"InnerSpace", "Card payment", ",", "Card payment"},
    {"Separator", "1,234.56", ",", "\"1,234.56\""},
    {"DoubleQuote", "say \"hi\"", ",", "\"say \"\"hi\"\"\""},
    {"LeadingSpace", " x", ",", "\" x\""},
    {"TrailingTab", "x\t", ",", "\"x\t\""},
    {"LineBreak", "a\nb", ",", "\"a\nb\""},
    {"CarriageReturnLineFeed", "a\r\nb", ",", "\"a\r\nb\""},
    {"NoBreakSpaceAtEnd", "x\xC2\xA0", ",", "\"x\xC2\xA0\""},
    {"CommaWithTabSeparator", "1,234.56", "\t", "1,234.56"},
    {"TabWithTabSeparator", "a\tb", "\t", "\"a\tb\""},
    {"EachScalarOfALongSeparator", "a;b", ",;", "\"a;b\""},
};

class CSVQuoting : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(CSVQuoting, WrapsOnlyFieldsThatNeedIt) {
    EXPECT_EQ(CSVQuote::quoteField(GetParam().field, GetParam().separator), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Fields, CSVQuoting, ::testing::ValuesIn(kQuoteCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vx
