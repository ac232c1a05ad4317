#include "statement/PageFurniture.h"

#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/DocumentPrinters.h"
#include "core/RuleSwitch.h"
#include "grid/FragmentBuilder.h"
#include "platform/text/Regex.h"
#include "platform/text/Text.h"

namespace vx {

namespace {

using PageFurniture::findPageFurniture;
using PageFurniture::furnitureMetadata;
using PageFurniture::Line;
using testing::FragmentBuilder;

using Pages = std::vector<std::vector<TextFragment>>;

// The role given to the line whose text is `text` on page `page`.
std::optional<TextRole> roleOf(const std::vector<std::vector<Line>>& lines, int page,
                               std::string_view text) {
    for (const auto& line : lines.at(static_cast<std::size_t>(page)))
        if (line.text == text)
            return line.role;
    return std::nullopt;
}

std::vector<Line> flat(const std::vector<std::vector<Line>>& lines) {
    std::vector<Line> all;
    for (const auto& page : lines)
        all.insert(all.end(), page.begin(), page.end());
    return all;
}

// A three-page statement: the holder, the account facts and the period at the
// top of every page, the transactions in between, the regulator notice and the
// page number at the bottom.
Pages threePageStatement() {
    Pages pages;
    for (int p = 0; p < 3; ++p) {
        FragmentBuilder page(p);
        page.at(0.05, 0.02, "Jane A. Doe | Current account")
            .at(0.05, 0.05, "Sort code 12-34-56 Account number 12345678")
            .at(0.05, 0.08, "Statement period 01/03/2024 to 31/03/2024");
        page.row(0.20, {{0.05, "Date"}, {0.2, "Description"}, {0.7, "Amount"}});
        for (int r = 0; r < 5; ++r)
            page.row(0.25 + 0.03 * r, {{0.05, "0" + std::to_string(r + 1) + "/03"},
                                       {0.2, "Card payment " + std::to_string(p * 5 + r)},
                                       {0.7, std::to_string(10 + r) + ".00"}});
        page.at(0.05, 0.92, "Registered office: 1 High Street, London")
            .at(0.45, 0.96, "Page " + std::to_string(p + 1) + " of 3");
        pages.push_back(page.fragments());
    }
    return pages;
}

TEST(PageFurniture, RunningHeadersAndFootersOfAThreePageStatement) {
    const auto lines = findPageFurniture(threePageStatement());
    ASSERT_EQ(lines.size(), 3u);
    for (int p = 0; p < 3; ++p) {
        SCOPED_TRACE(p);
        EXPECT_EQ(roleOf(lines, p, "Jane A. Doe | Current account"), TextRole::pageHeader);
        EXPECT_EQ(roleOf(lines, p, "Sort code 12-34-56 Account number 12345678"),
                  TextRole::pageHeader);
        EXPECT_EQ(roleOf(lines, p, "Statement period 01/03/2024 to 31/03/2024"),
                  TextRole::pageHeader);
        EXPECT_EQ(roleOf(lines, p, "Registered office: 1 High Street, London"),
                  TextRole::pageFooter);
        EXPECT_EQ(roleOf(lines, p, "Page " + std::to_string(p + 1) + " of 3"),
                  TextRole::pageFooter);
        EXPECT_EQ(roleOf(lines, p, "Card payment " + std::to_string(p * 5)), TextRole::body);
        EXPECT_EQ(roleOf(lines, p, "01/03"), TextRole::body) << "leading dates are cut off";
    }

    DocumentMetadata expected;
    expected.accountHolder = "Jane A. Doe";
    expected.account = "12345678";
    expected.sortCode = "12-34-56";
    expected.statementPeriod = "01/03/2024 to 31/03/2024";
    expected.headerLines = {"Jane A. Doe | Current account",
                            "Sort code 12-34-56 Account number 12345678",
                            "Statement period 01/03/2024 to 31/03/2024"};
    expected.footerLines = {"Registered office: 1 High Street, London"};
    EXPECT_EQ(furnitureMetadata(flat(lines)), expected);
}

// One line of text on each of `pageCount` pages; `onPages` of them carry it at
// height y (the others at `otherY` when given).
Pages repeatedLine(int pageCount, int onPages, std::string_view text, double y = 0.03,
                   std::optional<double> otherY = std::nullopt) {
    Pages pages;
    for (int p = 0; p < pageCount; ++p) {
        FragmentBuilder page(p);
        if (p < onPages)
            page.at(0.05, y, text);
        else if (otherY)
            page.at(0.05, *otherY, text);
        page.at(0.05, 0.5, "Body text " + std::to_string(p));
        pages.push_back(page.fragments());
    }
    return pages;
}

struct RepeatCase {
    std::string_view name;
    int pageCount;
    int onPages;
    std::optional<double> otherY;
    bool furniture;
};

void PrintTo(const RepeatCase& c, std::ostream* out) {
    *out << c.name;
}

const RepeatCase kRepeatCases[] = {
    {"ThreeOfFivePages", 5, 3, std::nullopt, true},
    {"TwoOfFivePages", 5, 2, std::nullopt, false},
    {"TwoOfFourPages", 4, 2, std::nullopt, true},
    {"TwoOfTwoPages", 2, 2, std::nullopt, true},
    {"MovedDownOnTheOtherPage", 2, 1, 0.03 + 0.026, false},
    {"MovedSlightlyOnTheOtherPage", 2, 1, 0.03 + 0.02, true},
    {"MovedUpOnTheOtherPage", 2, 1, 0.03 - 0.026, false},
    {"MovedUpSlightlyOnTheOtherPage", 2, 1, 0.03 - 0.02, true},
};

class RepeatedLines : public ::testing::TestWithParam<RepeatCase> {};

TEST_P(RepeatedLines, AreFurnitureOnHalfThePagesAtTheSameHeight) {
    const auto& c = GetParam();
    const std::string text = "Statement 01/03/2024 Account 12345678";
    const auto lines =
        findPageFurniture(repeatedLine(c.pageCount, c.onPages, text, 0.03, c.otherY));
    EXPECT_EQ(roleOf(lines, 0, text), c.furniture ? TextRole::pageHeader : TextRole::body);
}

INSTANTIATE_TEST_SUITE_P(PageFurniture, RepeatedLines, ::testing::ValuesIn(kRepeatCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A line without a finite height stands at no height: it repeats nowhere, and
// the lines beside it are compared as before.
TEST(PageFurniture, ALineWithoutAFiniteHeightRepeatsNowhere) {
    const std::string text = "Statement 01/03/2024 Account 12345678";
    Pages pages = repeatedLine(3, 3, text);
    for (auto& page : pages) {
        TextFragment lost = page.front();
        lost.provenance.bbox.y = std::numeric_limits<double>::quiet_NaN();
        page.push_back(lost);
    }
    const auto lines = findPageFurniture(pages);
    for (int p = 0; p < 3; ++p)
        EXPECT_EQ(roleOf(lines, p, text), TextRole::pageHeader) << p;
}

// A balance carried to the next page repeats its label at the foot of every
// page; it is part of the statement, and without it the amount beside it would
// read as a transaction.
TEST(PageFurniture, CarriedBalancesAreNoFurniture) {
    for (const std::string_view label : {"Balance carried forward", "Übertrag auf Blatt 1"}) {
        SCOPED_TRACE(label);
        Pages pages;
        for (int p = 0; p < 3; ++p) {
            FragmentBuilder page(p);
            page.at(0.3, 0.9, std::string(label));
            page.at(0.85, 0.9, std::to_string(100 + p) + ".00");
            page.at(0.05, 0.5, "Body text");
            pages.push_back(page.fragments());
        }
        EXPECT_EQ(roleOf(findPageFurniture(pages), 0, label), TextRole::body);
    }
    // Any other label at that place is a running footer.
    EXPECT_EQ(roleOf(findPageFurniture(repeatedLine(3, 3, "Bank of Somewhere plc", 0.9)), 0,
                     "Bank of Somewhere plc"),
              TextRole::pageFooter);
}

TEST(PageFurniture, PageNumbersAloneOrBesideALongTitle) {
    Pages pages;
    for (int p = 0; p < 2; ++p)
        pages.push_back(FragmentBuilder(p)
                            .at(0.45, 0.96, "Page " + std::to_string(p + 1) + " of 2")
                            .fragments());
    auto lines = findPageFurniture(pages);
    EXPECT_EQ(roleOf(lines, 0, "Page 1 of 2"), TextRole::pageFooter);
    EXPECT_EQ(roleOf(lines, 1, "Page 2 of 2"), TextRole::pageFooter);

    // Beside a title of 25 characters or more a bare page number is furniture,
    // beside a short word it is not. Single pages, so no repetition can help.
    const auto beside = [](std::string_view title) {
        return findPageFurniture(
            {FragmentBuilder().at(0.05, 0.02, title).box("3", 0.9, 0.02, 0.01, 0.01).fragments()});
    };
    EXPECT_EQ(roleOf(beside("Current account statement of March"), 0, "3"), TextRole::pageHeader);
    EXPECT_EQ(roleOf(beside("Summary"), 0, "3"), TextRole::body);
}

TEST(PageFurniture, BoilerplateAndAccountLinesOfASinglePage) {
    const auto lines =
        findPageFurniture({FragmentBuilder()
                               .at(0.05, 0.03, "Sort code 12-34-56 Account number 12345678")
                               .at(0.05, 0.5, "Sort code 12-34-56 in the body")
                               .at(0.05, 0.95, "Registered office: 1 High Street")
                               .at(0.6, 0.95, "London")
                               .at(0.8, 0.95, "EC1")
                               .fragments()});
    EXPECT_EQ(roleOf(lines, 0, "Sort code 12-34-56 Account number 12345678"), TextRole::pageHeader);
    EXPECT_EQ(roleOf(lines, 0, "Sort code 12-34-56 in the body"), TextRole::body);
    EXPECT_EQ(roleOf(lines, 0, "Registered office: 1 High Street"), TextRole::pageFooter)
        << "boilerplate needs no piece count";
    const auto metadata = furnitureMetadata(flat(lines));
    ASSERT_TRUE(metadata);
    EXPECT_EQ(metadata->sortCode, "12-34-56");
    EXPECT_EQ(metadata->account, "12345678");
}

TEST(PageFurniture, RepeatedTableHeaderIsNoFurniture) {
    // One line whose two words stand 0.022 apart: one piece, two clusters.
    Pages pages;
    for (int p = 0; p < 3; ++p)
        pages.push_back(FragmentBuilder(p)
                            .box("Date", 0.05, 0.05, 0.03, 0.01)
                            .box("Balance", 0.102, 0.05, 0.05, 0.01)
                            .fragments());
    EXPECT_EQ(roleOf(findPageFurniture(pages), 0, "Date Balance"), TextRole::body);
}

TEST(PageFurniture, BalanceBroughtForwardAtTheSameHeightIsATableRow) {
    // Every continuation page opens its table with the balance brought
    // forward, in the top band and at the same height; only the amount differs.
    const std::vector<std::string> balances{"2,774.13", "1,549.44", "2,603.22"};
    Pages pages;
    for (int p = 0; p < 3; ++p)
        pages.push_back(FragmentBuilder(p)
                            .at(0.17, 0.12, "BALANCE BROUGHT FORWARD")
                            .at(0.88, 0.12, balances[static_cast<std::size_t>(p)])
                            .fragments());
    const auto lines = findPageFurniture(pages);
    for (int p = 0; p < 3; ++p)
        EXPECT_EQ(roleOf(lines, p, "BALANCE BROUGHT FORWARD"), TextRole::body) << "page " << p;

    // The same words without an amount beside them repeat like a running header.
    Pages bare;
    for (int p = 0; p < 3; ++p)
        bare.push_back(FragmentBuilder(p).at(0.17, 0.12, "BALANCE BROUGHT FORWARD").fragments());
    EXPECT_EQ(roleOf(findPageFurniture(bare), 0, "BALANCE BROUGHT FORWARD"), TextRole::pageHeader);
}

// Only an amount with decimals or a carried balance makes a row a table row:
// a running header beside a bare page number or an account number printed as
// its own word is still a running header.
TEST(PageFurniture, RunningHeaderBesideAPageOrAccountNumberIsFurniture) {
    for (const bool accountNumber : {false, true}) {
        SCOPED_TRACE(accountNumber ? "account number" : "page number");
        Pages pages;
        for (int p = 0; p < 3; ++p)
            pages.push_back(
                FragmentBuilder(p)
                    .at(0.05, 0.03, "Harbour Lane Bank current account")
                    .at(0.9, 0.03, accountNumber ? std::string("41478542") : std::to_string(p + 1))
                    .at(0.05, 0.5, "Body text")
                    .fragments());
        EXPECT_EQ(roleOf(findPageFurniture(pages), 0, "Harbour Lane Bank current account"),
                  TextRole::pageHeader);
    }
}

// A description wrapped at the foot of every full page, above the balance
// carried to the next page, repeats its shape ("EREF: # MREF: M#") at the same
// height; the table line below it keeps it in the table.
TEST(PageFurniture, LineAboveATableLineAtTheFootIsNoFooter) {
    Pages pages;
    for (int p = 0; p < 3; ++p) {
        FragmentBuilder page(p);
        page.at(0.3, 0.872,
                "EREF: 2024030" + std::to_string(p) + "420203 MREF: M82710" + std::to_string(p));
        page.at(0.3, 0.888, "Übertrag auf Blatt " + std::to_string(p + 2));
        page.at(0.85, 0.888, std::to_string(117 + p) + ",73+");
        page.at(0.45, 0.95, "Page " + std::to_string(p + 1) + " of 3");
        pages.push_back(page.fragments());
    }
    const auto lines = findPageFurniture(pages);
    EXPECT_EQ(roleOf(lines, 0, "EREF: 20240300420203 MREF: M827100"), TextRole::body);
    EXPECT_EQ(roleOf(lines, 0, "Page 1 of 3"), TextRole::pageFooter);
}

// The last row of a page with its description wrapped onto a line at the
// foot, whose text another page wraps at about the same height: the wrapped
// line stays in the table.
TEST(PageFurniture, DescriptionWrappedUnderTheLastRowIsNoFooter) {
    Pages pages;
    for (const double rowTop : {0.856, 0.871, 0.5}) {
        FragmentBuilder page(static_cast<int>(pages.size()));
        page.row(rowTop, {{0.05, "11/20"}, {0.15, "PURCHASE TARGET T-0877"}, {0.8, "-46.95"}});
        page.at(0.15, rowTop + 0.014, "DAYTON OH");
        page.at(0.45, 0.95, "Page " + std::to_string(pages.size() + 1) + " of 3");
        pages.push_back(page.fragments());
    }
    const auto lines = findPageFurniture(pages);
    EXPECT_EQ(roleOf(lines, 1, "DAYTON OH"), TextRole::body);
    EXPECT_EQ(roleOf(lines, 1, "Page 2 of 3"), TextRole::pageFooter);
}

// A card statement's foot: a code at the left edge, and at the right one run of
// text ending in the page number. The last page holds nothing else.
TEST(PageFurniture, CodeBeforeAPageNumberAtTheFootIsFurniture) {
    Pages pages;
    for (int p = 0; p < 4; ++p) {
        FragmentBuilder page(p);
        if (p < 3)
            page.at(0.05, 0.5, "Card purchase " + std::to_string(p));
        page.at(0.22, 0.977, "HCBS12345(12345)")
            .at(0.81, 0.977, "12345 - PAGE " + std::to_string(p + 1) + " OF 4");
        pages.push_back(page.fragments());
    }
    const auto lines = findPageFurniture(pages);
    for (int p = 0; p < 4; ++p) {
        SCOPED_TRACE(p);
        for (const auto& line : lines[static_cast<std::size_t>(p)])
            EXPECT_EQ(line.role,
                      line.text.starts_with("Card") ? TextRole::body : TextRole::pageFooter)
                << line.text;
    }
    // Switched off, the page number is a third piece of the line, and no
    // line of it is a footer.
    const auto off = RuleSwitch::withRulesOff({Rule::pageNumberAfterCode},
                                              [&] { return findPageFurniture(pages); });
    EXPECT_EQ(roleOf(off, 3, "HCBS12345(12345)"), TextRole::body);
}

// A running header printed as a block of five lines, of which the last two
// reach past the band; below it, after a wider gap or in another column,
// repeated lines are no part of it. The same block at the foot grows upwards.
TEST(PageFurniture, RunningBlockReachingPastTheBandIsFurniture) {
    const std::vector<std::string> block{
        "Contact tel 03457 404 404", "see reverse for call times", "Text phone 03457 125 563",
        "used by deaf or speech impaired customers", "www.bank.example"};
    for (const bool header : {true, false}) {
        SCOPED_TRACE(header ? "header" : "footer");
        // Heights from the block's edge of the page inwards.
        const auto y = [&](double fromEdge) { return header ? fromEdge : 0.99 - fromEdge; };
        Pages pages;
        for (int p = 0; p < 3; ++p) {
            FragmentBuilder page(p);
            for (std::size_t i = 0; i < block.size(); ++i)
                page.at(0.66, y(0.085 + 0.013 * static_cast<double>(header ? i : 4 - i)), block[i]);
            page.at(0.73, y(0.165), "Your Statement")
                .at(0.09, y(0.137), "Account Name")
                .at(0.05, 0.5, "Body text " + std::to_string(p));
            pages.push_back(page.fragments());
        }
        const auto lines = findPageFurniture(pages);
        const TextRole role = header ? TextRole::pageHeader : TextRole::pageFooter;
        for (int p = 0; p < 3; ++p) {
            SCOPED_TRACE(p);
            for (const auto& text : block)
                EXPECT_EQ(roleOf(lines, p, text), role) << text;
            EXPECT_EQ(roleOf(lines, p, "Your Statement"), TextRole::body);
            EXPECT_EQ(roleOf(lines, p, "Account Name"), TextRole::body);
        }
        // Switched off, the lines past the band stay in the body.
        const auto off = RuleSwitch::withRulesOff({Rule::furnitureBlockPastBand},
                                                  [&] { return findPageFurniture(pages); });
        EXPECT_EQ(roleOf(off, 0, header ? block.back() : block.front()), TextRole::body);
    }
}

TEST(PageFurnitureMetadata, AccountEndingHolderAndPageNumbers) {
    auto line = [](std::string text, TextRole role) {
        Line made;
        made.text = std::move(text);
        made.role = role;
        return made;
    };
    const auto metadata = furnitureMetadata({
        line("Statement", TextRole::pageHeader),
        line("JOHN SMITH · Account ending in XXXX-1234", TextRole::pageHeader),
        line("Page 1 of 3", TextRole::pageFooter),
        line("Routing number: 021000021", TextRole::pageFooter),
        line("Body line Jane Doe", TextRole::body),
    });
    ASSERT_TRUE(metadata);
    EXPECT_EQ(metadata->accountHolder, "JOHN SMITH");
    EXPECT_EQ(metadata->account, "XXXX-1234");
    EXPECT_EQ(metadata->routingNumber, "021000021");
    EXPECT_EQ(metadata->footerLines, std::vector<std::string>({"Routing number: 021000021"}));
    EXPECT_EQ(furnitureMetadata({line("Body", TextRole::body)}), std::nullopt);
}

TEST(PageLines, LeadingDatesAndTrailingPageNumbersAreCutOff) {
    auto texts = [](const std::vector<Line>& lines) {
        std::vector<std::string> all;
        for (const auto& line : lines)
            all.push_back(line.text);
        return all;
    };
    // Two segments: the date at the start of one is its own line.
    EXPECT_EQ(
        texts(PageFurniture::buildPageLines(
            FragmentBuilder().at(0.05, 0.5, "12/03 Card payment").at(0.7, 0.5, "45.00").fragments(),
            0)),
        std::vector<std::string>({"12/03", "Card payment", "45.00"}));
    EXPECT_EQ(texts(PageFurniture::buildPageLines(
                  FragmentBuilder().at(0.05, 0.5, "12/03 Card payment").fragments(), 0)),
              std::vector<std::string>({"12/03 Card payment"}));
    // A short decimal is no date, but the three-word prefix reads as 12 May.
    EXPECT_EQ(texts(PageFurniture::buildPageLines(FragmentBuilder()
                                                      .at(0.05, 0.5, "12.05 Card payment 45.00")
                                                      .at(0.7, 0.5, "X")
                                                      .fragments(),
                                                  0)),
              std::vector<std::string>({"12.05 Card payment", "45.00", "X"}));
    EXPECT_EQ(texts(PageFurniture::buildPageLines(
                  FragmentBuilder().at(0.05, 0.95, "Current account Page 2 of 5").fragments(), 0)),
              std::vector<std::string>({"Current account", "Page 2 of 5"}));
}

TEST(PageLines, SmallPrintInTheFooterStaysApartWhileItsRuleIsOn) {
    auto styled = [](std::string text, double x, double size) {
        TextFragment fragment = testing::word(std::move(text), x, 0.9, 0.1, 0.012);
        fragment.style = TextStyle{false, size};
        return fragment;
    };
    const std::vector<TextFragment> fragments{styled("Total", 0.05, 10), styled("small", 0.17, 6),
                                              styled("print", 0.29, 6)};
    EXPECT_EQ(PageFurniture::buildPageLines(fragments, 0).size(), 2u);
    RuleSwitch::withRulesOff({Rule::footerFontSplit}, [&] {
        EXPECT_EQ(PageFurniture::buildPageLines(fragments, 0).size(), 1u);
    });
}

// The key as two patterns give it: digit runs to "#", then runs of anything
// but letters and "#" to one space, trimmed.
std::string patternKey(std::string_view value) {
    static const text::Regex digits(R"(\d+)");
    static const text::Regex nonLetters(R"([^\p{L}#]+)");
    const std::string hashed = digits.replaceAll(text::lowercased(value), "#");
    return std::string(text::trimWhitespace(nonLetters.replaceAll(hashed, " ")));
}

TEST(FurnitureTexts, KeysAgreeWithTheirPatterns) {
    for (const std::string_view text :
         {"Page 2 of 12", "  --ACC#1234--  ", "12#34", "##", "a1b2c3", "", "   ", "\t\n",
          "Konto-Nr. \u0661\u0662\u0663 \u0664\u0665", "\u00C9T\u00C9 2024 \u00DCbersicht",
          "\u03A3\u03B5\u03BB\u03AF\u03B4\u03B1 3 \u03B1\u03C0\u03CC 7", "\u30DA\u30FC\u30B8 3/7",
          "\u00BD price \u216B", "x\u00A0y\u2003z", "\xff\xfe abc 12\xc3",
          "Statement\u200B01/02/2024."})
        EXPECT_EQ(PageFurniture::furnitureKey(text), patternKey(text)) << text;
}

TEST(FurnitureTexts, PageNumbersKeysAndSimilarity) {
    for (const std::string_view text :
         {"page 3", "Page 3 of 7", "page3/7", "3 of 7", "3/7", "- 3 -", "– 3 –", "1234"})
        EXPECT_TRUE(PageFurniture::isPageNumberText(text)) << text;
    for (const std::string_view text : {"12345", "page", "3 of", "Page 3 of 7 pages"})
        EXPECT_FALSE(PageFurniture::isPageNumberText(text)) << text;
    EXPECT_EQ(PageFurniture::furnitureKey("Page 2 of 12"), "page # of #");
    EXPECT_EQ(PageFurniture::furnitureKey("Statement 01/02/2024"), "statement # # #");
    EXPECT_TRUE(PageFurniture::isSimilarFurnitureText("a b c", "a b c"));
    EXPECT_FALSE(PageFurniture::isSimilarFurnitureText("", ""));
    EXPECT_TRUE(PageFurniture::isSimilarFurnitureText("a b c d e f g h i j", "a b c d e f g h i"));
    EXPECT_FALSE(PageFurniture::isSimilarFurnitureText("a b c", "a b d"));
}

TextFragment at(std::string text, double x, double y) {
    return testing::word(std::move(text), x, y, 0.05, 0.01);
}

Cell cellOf(std::vector<TextFragment> fragments) {
    return cellFromFragments(std::move(fragments));
}

TEST(StrippedTables, LoseFurnitureTextRowsAndHeaderRows) {
    const BoundingBox footer{0.0, 0.94, 1.0, 0.03};
    const BoundingBox header{0.0, 0.01, 1.0, 0.03};
    ExtractedTable table = makeExtractedTable(
        Uuid::random(), {0}, BoundingBox{0, 0, 1, 1},
        {{cellOf({at("Running", 0.05, 0.02)}), cellOf({at("header", 0.3, 0.02)})},
         {cellOf({at("Date", 0.05, 0.1)}), cellOf({at("Amount", 0.3, 0.1)})},
         {cellOf({at("01/03", 0.05, 0.5)}), cellOf({at("10.00", 0.3, 0.5), at("Page", 0.3, 0.95)})},
         {cellOf({at("02/03", 0.05, 0.6)}), cellOf({at("12.00", 0.3, 0.6)})}},
        2, false, std::nullopt);
    table.spans = std::vector<CellSpan>{{0, 0, 2, 1}, {2, 0, 2, 2}};

    const auto stripped = PageFurniture::stripFurnitureFromTable(table, {header, footer});
    ASSERT_TRUE(stripped);
    ASSERT_EQ(stripped->rowCount(), 3);
    EXPECT_EQ(stripped->headerRowCount, 1);
    EXPECT_EQ(stripped->rows[0][0].text, "Date");
    EXPECT_EQ(stripped->rows[1][1].text, "10.00");
    EXPECT_EQ(stripped->spans, (std::vector<CellSpan>{{1, 0, 2, 2}}));
    EXPECT_NEAR(stripped->bbox->y, 0.1, 1e-9);

    EXPECT_EQ(PageFurniture::stripFurnitureFromTable(table, {}), table);
    EXPECT_EQ(PageFurniture::stripFurnitureFromTable(table, {BoundingBox{0, 0.08, 1, 0.92}}),
              std::nullopt)
        << "a table left with one header row is dropped";

    const ExtractedTable oneRow =
        makeExtractedTable(Uuid::random(), {0}, BoundingBox{0, 0, 1, 1},
                           {{cellOf({at("01/03", 0.05, 0.5)})}}, 0, false, std::nullopt);
    EXPECT_EQ(PageFurniture::stripFurnitureFromTable(oneRow, {header, footer}), oneRow)
        << "a table the boxes take nothing from is kept, however few its rows";
}

} // namespace
} // namespace vx
