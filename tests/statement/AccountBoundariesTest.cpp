/*
 * Checks which tables are reported as the start of another account's transactions, given the
 * labels printed on the pages. The helpers build small documents from a label's text and height
 * and a table's top edge, and the tests compare the returned set of table ids with the expected
 * one. The first account seen starts nothing, since there is no earlier account to part it from.
 * Later pages are read against the accounts already met, so the order of the pages in a document
 * matters.
 */
#include "statement/AccountBoundaries.h"

#include <gtest/gtest.h>

#include "core/RuleSwitch.h"
#include "grid/FragmentBuilder.h"

namespace vx {
namespace {

using testing::word;

// A table whose top edge is at `top`, with one header row unless told otherwise.
ExtractedTable tableAt(double top, int headerRows = 1, bool withBox = true) {
    std::vector<std::vector<Cell>> rows{
        {cellFromFragments({word("Date", 0.1, top, 0.05)})},
        {cellFromFragments({word("01/02", 0.1, top + 0.02, 0.05)})}};
    // Each call draws a new random id, so tables of identical content and position can still be
    // told apart in the expected sets.
    return makeExtractedTable(Uuid::random(), {0},
                              withBox ? std::optional<BoundingBox>(BoundingBox{0.05, top, 0.9, 0.1})
                                      : std::nullopt,
                              std::move(rows), headerRows, false, std::nullopt);
}

TextFragment label(const std::string& text, double y, std::optional<TextRole> role = std::nullopt) {
    TextFragment fragment = word(text, 0.1, y, 0.3);
    fragment.role = role;
    return fragment;
}

Page page(int index, std::vector<TextFragment> fragments, std::vector<ExtractedTable> tables) {
    return makePage(index, TextSource::textLayer, std::move(fragments), std::move(tables),
                    PageRole::unknown, {}, {});
}

Document document(std::vector<Page> pages) {
    Document d;
    d.pages = std::move(pages);
    return d;
}

// The label at 0.55 names a second number just above the table at 0.6, so that table is marked. On
// the last page "1234 5678" is 12345678 printed with a space, an account already known, so
// returning to it marks nothing.
TEST(AccountBoundaries, OnlyTheFirstTableUnderANewAccountIsMarked) {
    const ExtractedTable first = tableAt(0.2);
    const ExtractedTable repeated = tableAt(0.2);
    const ExtractedTable second = tableAt(0.6);
    const ExtractedTable back = tableAt(0.2);
    const Document d = document({
        page(0, {label("Account number 12345678", 0.15)}, {first}),
        page(1, {label("Account number 12345678", 0.15), label("Account 87654321", 0.55)},
             {repeated, second}),
        page(2, {label("Account 1234 5678", 0.15)}, {back}),
    });
    EXPECT_EQ(AccountBoundaries::accountStartTables(d), std::unordered_set<Uuid>{second.id});
}

// A file of two accounts' statements names each account in the header of
// its pages, with no label over the tables: the first table of the page whose
// header names a new account starts it; a repeat of a known one starts nothing.
TEST(AccountBoundaries, APageHeaderNamingAnotherAccountStartsItsFirstTable) {
    const ExtractedTable first = tableAt(0.4);
    const ExtractedTable again = tableAt(0.4);
    const ExtractedTable second = tableAt(0.4);
    // Shares the page with the new account's first table, so it must stay unmarked.
    const ExtractedTable later = tableAt(0.7);
    const Document d = document({
        page(0, {label("Account number 12345678", 0.1)}, {first}),
        page(1, {label("Account number 12345678", 0.1)}, {again}),
        page(2, {label("Account number 55501234", 0.1)}, {second, later}),
    });
    EXPECT_EQ(AccountBoundaries::accountStartTables(d), std::unordered_set<Uuid>{second.id});
    // The labels stand 0.3 above their tables, so with this rule off nothing links them and no
    // table is marked.
    RuleSwitch::withRulesOff({Rule::statementsInOneFile}, [&] {
        EXPECT_TRUE(AccountBoundaries::accountStartTables(d).empty());
    });
}

// Both labels carry the same sort code and differ only in the last digit, 4455667 against 4455668.
// Were the sort code taken as the account, the two would look alike and the second table would go
// unmarked.
TEST(AccountBoundaries, TheRightmostLongNumberIsTheAccount) {
    const ExtractedTable first = tableAt(0.2);
    const ExtractedTable second = tableAt(0.6);
    const Document d = document({page(0,
                                      {label("Sort code 11-22-33 Account 4455667", 0.15),
                                       label("Sort code 11-22-33 Account 4455668", 0.55)},
                                      {first, second})});
    EXPECT_EQ(AccountBoundaries::accountStartTables(d), std::unordered_set<Uuid>{second.id});
}

TEST(AccountBoundaries, LabelsThatDoNotCount) {
    const ExtractedTable first = tableAt(0.2);
    // Each case changes one thing about a label that would otherwise count, such as "Account
    // 87654321" at 0.55 over the table at 0.6. At 0.45 the gap is 0.15, which is too far; at 0.595
    // the label starts only 0.005 above the edge.
    const std::vector<std::pair<std::string, std::vector<TextFragment>>> cases{
        {"no account word", {label("Reference 99887766", 0.55)}},
        {"too far above", {label("Account 87654321", 0.45)}},
        {"overlapping the top edge", {label("Account 87654321", 0.595)}},
        {"watermark", {label("Account 87654321", 0.55, TextRole::watermark)}},
        {"short number", {label("Account 12345", 0.55)}},
    };
    for (const auto& [name, fragments] : cases) {
        SCOPED_TRACE(name);
        // The first account must be known beforehand, or an empty result would prove nothing about
        // the label under test.
        std::vector<TextFragment> all{label("Account 12345678", 0.15)};
        all.insert(all.end(), fragments.begin(), fragments.end());
        const Document d = document({page(0, all, {first, tableAt(0.6)})});
        EXPECT_TRUE(AccountBoundaries::accountStartTables(d).empty());
    }
    // Here the label itself is good, but neither table can take it: one has no header row and the
    // other has no bounding box.
    const Document unboxed =
        document({page(0, {label("Account 12345678", 0.15), label("Account 87654321", 0.55)},
                       {first, tableAt(0.6, 0), tableAt(0.6, 1, false)})});
    EXPECT_TRUE(AccountBoundaries::accountStartTables(unboxed).empty());
}

} // namespace
} // namespace vx
