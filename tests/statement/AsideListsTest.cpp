#include "statement/AsideLists.h"

#include <gtest/gtest.h>

#include "core/RuleSwitch.h"
#include "grid/FragmentBuilder.h"
#include "platform/text/Text.h"

namespace vx {
namespace {

using testing::word;

TEST(AsideLists, TitlesThatNameAListBesideTheTransactions) {
    for (const std::string_view title :
         {"Next invoices", "Compras parceladas - próximas faturas", "PROCHAINES ÉCHÉANCES",
          "Parcelas futuras", "Example: what an overdraft costs", "Beispiel: Kosten",
          "Reward points"})
        EXPECT_TRUE(AsideLists::namesAsideList(text::lowercased(title))) << title;
    for (const std::string_view title :
         {"Your transactions", "Exemplary service", "Next day payments", "Details of your account"})
        EXPECT_FALSE(AsideLists::namesAsideList(text::lowercased(title))) << title;
}

// A table whose top edge is at `top`, with a header row of the given text.
ExtractedTable tableAt(double top, const std::string& heading = "Date") {
    std::vector<std::vector<Cell>> rows{
        {cellFromFragments({word(heading, 0.1, top, 0.3)})},
        {cellFromFragments({word("01/02", 0.1, top + 0.02, 0.05)})}};
    return makeExtractedTable(Uuid::random(), {0}, BoundingBox{0.05, top, 0.9, 0.1},
                              std::move(rows), 1, false, std::nullopt);
}

// A title names a list right above its table or in its header, never from
// further up the page (the holder's name above the first table) nor from the
// rows of another table.
TEST(AsideLists, ATitleCountsRightAboveItsTableOrInItsHeader) {
    const ExtractedTable transactions = tableAt(0.2);
    const ExtractedTable invoices = tableAt(0.5);
    const ExtractedTable instalments = tableAt(0.75, "Parcelas futuras");
    const ExtractedTable below = tableAt(0.86);
    Document document;
    document.pages.push_back(
        makePage(0, TextSource::textLayer,
                 {word("Ms Jane Example", 0.1, 0.12, 0.3), word("Next invoices", 0.1, 0.47, 0.3),
                  word("Example", 0.1, 0.84, 0.3)},
                 {transactions, invoices, instalments, below}, PageRole::unknown, {}, {}));
    EXPECT_EQ(AsideLists::asideListTables(document),
              (std::vector<Uuid>{invoices.id, instalments.id}));
    RuleSwitch::withRulesOff({std::string(AsideLists::ruleName)},
                             [&] { EXPECT_TRUE(AsideLists::asideListTables(document).empty()); });
}

} // namespace
} // namespace vx
