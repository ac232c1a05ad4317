/*
 * Checks how the order of day and month is inferred from date texts. A part above twelve can only
 * be the day, so 03/25 votes for month first (true) and 25/03 for day first (false). Votes in both
 * directions, or too few of them, leave the order open.
 */
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "verification/VerifierRowPasses.h"

namespace vx {
namespace {

struct OrderCase {
    std::string_view name;
    std::vector<std::string> texts;
    // Votes needed for a decision. With 0, even a list that gives no vote is answered, with month
    // first.
    int minimumVotes;
    std::optional<bool> expected;
};

// The first two cases share their texts: 04/02 is ambiguous and gives no vote, so one vote meets a
// minimum of 1 but not of 2.
const std::vector<OrderCase> kOrderCases{
    {"MonthFirstVote", {"03/25/2024", "04/02/2024"}, 1, true},
    {"MonthFirstVotesShortOfTheMinimum", {"03/25/2024", "04/02/2024"}, 2, std::nullopt},
    {"OneVoteEachWay", {"25/03/2024", "03/25/2024"}, 1, std::nullopt},
    {"TwoDayFirstVotes", {"25.03.", "14.04."}, 2, false},
    {"TwoDayFirstVotesShortOfThree", {"25.03.", "14.04."}, 3, std::nullopt},
    {"BothPartsAtMostTwelve", {"12/05/2024"}, 1, std::nullopt},
    {"BothPartsAboveTwelve", {"13/25/2024"}, 1, std::nullopt},
    {"MoneyIsNoDate", {"$12/25"}, 1, std::nullopt},
    {"YearFirstIsSkipped", {"2024-03-25"}, 1, std::nullopt},
    {"HyphensWithTwoDigitYearAreSkipped", {"25-03-24"}, 1, std::nullopt},
    {"SlashesWithTwoDigitYearVote", {"25/03/24"}, 1, false},
    {"OnlyTheFirstWordVotes", {"12/05 paid 25/03"}, 1, std::nullopt},
    {"ThirtyTwoIsNoDay", {"32/05/2024"}, 1, std::nullopt},
    {"SkippedTextsDoNotBlockAVote", {"$25/03", "05/13/2024"}, 1, true},
    {"EmptyListWithoutMinimum", {}, 0, true},
    {"EmptyListWithMinimum", {}, 1, std::nullopt},
    {"NoVotesWithoutMinimum", {"12/05/2024"}, 0, true},
};

class DayMonthOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(DayMonthOrder, IsDecidedByUnambiguousDates) {
    EXPECT_EQ(StatementVerifier::inferMonthFirst(GetParam().texts, GetParam().minimumVotes),
              GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(RowPasses, DayMonthOrder, ::testing::ValuesIn(kOrderCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vx
