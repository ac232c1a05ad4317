/*
 * Checks how dates printed inside other text are found. splitLeadingDate cuts a date off the start
 * of a text and has a broad and a narrow mode, descriptionCarriesDates decides from a table's rows
 * whether its descriptions begin with dates, and findDateInTexts takes the first date anywhere in
 * a list of texts.
 */
#include "statement/LeadingDates.h"

#include <gtest/gtest.h>

#include "GridFixture.h"

namespace vx {
namespace {

using namespace StatementExtractor;

// The expected pair is the date as printed and the rest without its separator; nullopt means that
// the text is not split.
struct SplitCase {
    const char* text;
    bool broad;
    std::optional<SplitDate> expected;
};

TEST(LeadingDates, SplitsADateOffTheStartOfAText) {
    for (const SplitCase& c : {
             // A date with nothing after it is not split in either mode. "12/01/2024, Rent" splits
             // in broad mode but not in narrow mode, where the comma is in the way, and "Jan 12th,
             // 2024" likewise needs broad mode. A leading space rules out the split even in broad
             // mode, so callers have to trim first.
             SplitCase{"12 Jan 2024 Coffee shop", true, SplitDate{"12 Jan 2024", "Coffee shop"}},
             SplitCase{"Jan 12th, 2024 - Rent", true, SplitDate{"Jan 12th, 2024", "Rent"}},
             SplitCase{"03/01/24 -12.50", true, SplitDate{"03/01/24", "-12.50"}},
             SplitCase{"12/01/2024, Rent", true, SplitDate{"12/01/2024", "Rent"}},
             SplitCase{"2024-01-12 Rent", true, SplitDate{"2024-01-12", "Rent"}},
             SplitCase{"12 Jan", true, std::nullopt},
             SplitCase{"12 Jan · 2024 Rent", true, std::nullopt},
             SplitCase{"32/13/2024 Rent", true, std::nullopt},
             SplitCase{"12/01/2024, Rent", false, std::nullopt},
             SplitCase{"12 Jan Ref 99", false, SplitDate{"12 Jan", "Ref 99"}},
             SplitCase{"12 Jan 2024", false, std::nullopt},
             SplitCase{"03/01/2024 CARD PAYMENT", false, SplitDate{"03/01/2024", "CARD PAYMENT"}},
             // The shortest narrow date, and what must follow it.
             SplitCase{"1 Jan x", false, SplitDate{"1 Jan", "x"}},
             SplitCase{"1 Jan\tRef 9", false, SplitDate{"1 Jan", "Ref 9"}},
             SplitCase{"1 Jan \t ", false, std::nullopt},
             SplitCase{"12 Jan\u00A0Rent", false, SplitDate{"12 Jan", "Rent"}},
             SplitCase{"Card 03/01/2024 x", false, std::nullopt},
             SplitCase{"Jan 12th, 2024 Rent", false, std::nullopt},
             SplitCase{" 12 Jan 2024 Rent", true, std::nullopt},
         }) {
        // Some texts occur in both modes, so the trace names the mode as well.
        SCOPED_TRACE(std::string(c.text) + (c.broad ? " broad" : " narrow"));
        EXPECT_EQ(splitLeadingDate(c.text, c.broad), c.expected);
    }
}

TEST(LeadingDates, DescriptionColumnCarriesDates) {
    const auto table = [](std::vector<std::vector<std::string>> body) {
        body.insert(body.begin(), {"Details", "Amount"});
        return testing::gridTable(body);
    };
    // Two dated rows are too few even when no other row stands beside them. Three dated rows out
    // of four are enough, and two out of four are not.
    EXPECT_FALSE(descriptionCarriesDates(
        table({{"03/01/2024 Rent", "5.00"}, {"04/01/2024 Tea", "6.00"}}), 1, 0));
    EXPECT_TRUE(descriptionCarriesDates(table({{"03/01/2024 Rent", "5.00"},
                                               {"04/01/2024 Tea", "6.00"},
                                               {"05/01/2024 Gas", "7.00"},
                                               {"Refund", "8.00"}}),
                                        1, 0));
    EXPECT_FALSE(descriptionCarriesDates(table({{"03/01/2024 Rent", "5.00"},
                                                {"04/01/2024 Tea", "6.00"},
                                                {"Gas", "7.00"},
                                                {"Refund", "8.00"}}),
                                         1, 0));
}

TEST(LeadingDates, FindsTheFirstDateAmongTexts) {
    EXPECT_EQ(findDateInTexts({"Paid", "12 Jan 2024"}), "12 Jan 2024");
    // The date is cut out of the surrounding words and needs no year. 13/13/2024 gives nothing, as
    // 13 can be no month in either order.
    EXPECT_EQ(findDateInTexts({"ref 12 March"}), "12 March");
    EXPECT_EQ(findDateInTexts({"on 03/01/2024 at"}), "03/01/2024");
    EXPECT_EQ(findDateInTexts({"13/13/2024"}), std::nullopt);
    EXPECT_EQ(findDateInTexts({}), std::nullopt);
}

} // namespace
} // namespace vx
