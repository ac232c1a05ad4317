#include "pipeline/PageWalkUtilities.h"

#include <gtest/gtest.h>

#include "pipeline/TableSupport.h"
#include <string>
#include <vector>

namespace vx {
namespace {

using namespace PageWalk;

TextFragment fragment(std::string text, std::optional<TextRole> role = std::nullopt,
                      double confidence = 1.0) {
    return TextFragment{std::move(text),
                        Provenance(0, {0.1, 0.1, 0.1, 0.02}, TextSource::ocr, confidence),
                        role,
                        {},
                        {}};
}

using testing::tableOf;

GridGeometry skewed(double radians, double aspect) {
    return GridGeometry{{}, {}, radians, aspect};
}

TEST(PairFragments, TakeThePartnersRoleForTheCommonLength) {
    const std::vector<TextFragment> page{fragment("a", TextRole::body),
                                         fragment("b", TextRole::body), fragment("c"),
                                         fragment("d"), fragment("e")};
    const std::vector<TextFragment> upright{fragment("A"), fragment("B", TextRole::pageHeader),
                                            fragment("C", TextRole::watermark)};
    const auto paired = pairFragments(page, upright);
    ASSERT_EQ(paired.size(), 3u);
    EXPECT_EQ(paired[0].role, std::nullopt);
    EXPECT_EQ(paired[1].role, TextRole::pageHeader);
    EXPECT_EQ(paired[2].role, TextRole::watermark);
    EXPECT_EQ(paired[1].text, "b");
}

struct WordsCase {
    const char* name;
    ExtractedTable candidate;
    ExtractedTable reference;
    bool same;
};

class SameWords : public ::testing::TestWithParam<WordsCase> {};

TEST_P(SameWords, CompareTheWordsOfEveryRow) {
    EXPECT_EQ(sameWordsPerRow(GetParam().candidate, GetParam().reference), GetParam().same);
}

const WordsCase kWordsCases[] = {
    {"splitCells", tableOf({{"12 Mar", ""}}), tableOf({{"12", "Mar"}}), true},
    {"extraColumn", tableOf({{"12", "Mar", ""}}), tableOf({{"12 Mar", ""}}), true},
    {"lineBreaks", tableOf({{"12\nMar"}}), tableOf({{"12 Mar"}}), true},
    {"fewerColumns", tableOf({{"12 Mar"}}), tableOf({{"12", "Mar"}}), false},
    {"otherWords", tableOf({{"12", "Apr"}}), tableOf({{"12", "Mar"}}), false},
    {"otherRowCount", tableOf({{"12"}, {"13"}}), tableOf({{"12"}}), false},
    {"withGeometry", tableOf({{"12"}}, skewed(0, 1)), tableOf({{"12"}}), false},
    {"noRows", tableOf({}), tableOf({}), true},
};
INSTANTIATE_TEST_SUITE_P(Tables, SameWords, ::testing::ValuesIn(kWordsCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SkewedTables, TheFirstBeyondTheThresholdCounts) {
    Page page;
    page.tables = {tableOf({{"a"}}), tableOf({{"a"}}, skewed(0.001, 1.2)),
                   tableOf({{"a"}}, skewed(-0.004, 1.3)), tableOf({{"a"}}, skewed(0.01, 1.4))};
    EXPECT_EQ(firstSkewedTableGeometry(page), (std::pair{-0.004, 1.3}));

    Page exact;
    exact.tables = {tableOf({{"a"}}, skewed(0.002, 1.2)), tableOf({{"a"}})};
    EXPECT_EQ(firstSkewedTableGeometry(exact), std::nullopt);
    const auto skews = tableSkewsOfPages({page, exact});
    ASSERT_EQ(skews.size(), 2u);
    EXPECT_EQ(skews[0], (std::pair{-0.004, 1.3}));
    EXPECT_EQ(skews[1], std::nullopt);
}

TEST(ConfidenceWeightedLength, CountsUserPerceivedCharacters) {
    EXPECT_DOUBLE_EQ(confidenceWeightedLength({fragment("abc", {}, 0.5), fragment("de", {}, 1.0)}),
                     3.5);
    EXPECT_DOUBLE_EQ(confidenceWeightedLength({fragment("e\u0301", {}, 1.0)}), 1.0);
    EXPECT_DOUBLE_EQ(confidenceWeightedLength({}), 0.0);
}

TEST(AssemblyHelpers, ColumnTextsAndNumberedLinesKeepEmptyTexts) {
    const ExtractedTable table = tableOf({{"Date", "Amount"}, {"1 Mar", ""}, {"2 Mar", "3.00"}});
    EXPECT_EQ(columnTexts(table, 1, 3, 1), (std::vector<std::string>{"", "3.00"}));
    EXPECT_TRUE(columnTexts(table, 2, 2, 0).empty());
    EXPECT_EQ(numberedRowLines({"a", ""}), (std::vector<std::string>{"row1: a", "row2: "}));
    std::string text = "merged=";
    appendBoolText(false, text);
    EXPECT_EQ(text, "merged=false");
}

TEST(AssemblyHelpers, FurnitureRolesAndTablesOfPages) {
    Page page;
    page.fragments = {fragment("a"), fragment("b", TextRole::body), fragment("c"),
                      fragment("d", TextRole::watermark), fragment("e")};
    const auto before = page.fragments;
    applyFurnitureRoles(page.fragments, {});
    EXPECT_EQ(page.fragments, before);
    applyFurnitureRoles(page.fragments,
                        {{before[2], TextRole::pageFooter}, {fragment("z"), TextRole::pageHeader}});
    EXPECT_EQ(page.fragments[2].role, TextRole::pageFooter);
    EXPECT_EQ(page.fragments[0].role, std::nullopt);
    EXPECT_EQ(page.fragments[3].role, TextRole::watermark);
    EXPECT_EQ(tablesOfPages({page})[0], page.tables);
}

TEST(AssemblyHelpers, LentFragmentsGoBackToTheirPages) {
    std::vector<Page> pages(2);
    pages[0].fragments = {fragment("a"), fragment("b")};
    pages[1].fragments = {fragment("c")};
    const auto before = pages;
    {
        const LentPageFragments lent(pages);
        EXPECT_EQ(lent.lists(), (std::vector<std::vector<TextFragment>>{before[0].fragments,
                                                                        before[1].fragments}));
    }
    EXPECT_EQ(pages, before);
}

} // namespace
} // namespace vx
