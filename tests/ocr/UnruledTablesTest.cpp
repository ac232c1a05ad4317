#include "ocr/UnruledTables.h"

#include <initializer_list>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "core/RuleSwitch.h"
#include "ocr/PageRenderer.h"
#include "platform/text/Text.h"

namespace vx {
namespace {

using Grid = std::vector<std::vector<std::string>>;

// Text made by appending its pieces in turn.
std::string joined(std::initializer_list<std::string_view> pieces) {
    std::string text;
    for (const auto piece : pieces)
        text += piece;
    return text;
}

// Words set as a text recogniser reports them, on a square page: every
// character 0.006 wide, words 0.01 high and 0.004 apart, so a column gap
// (0.8 of the height) is wider than any space between words.
struct Layout {
    std::vector<PositionedWord> words;

    // The words of `text` set from x on the line whose top is y.
    Layout& put(std::string_view text, double x, double y) {
        const int line = static_cast<int>(y * 10000);
        for (const auto piece : text::splitWhitespace(text)) {
            const double width = 0.006 * static_cast<double>(piece.size());
            words.push_back({std::string(piece), {x, y, width, 0.01}, 0.9, line});
            x += width + 0.004;
        }
        return *this;
    }
};

// A header and `rows` dated rows 0.035 apart, each with its description
// wrapped onto a second line 0.013 below the first.
Layout wrappedStatement(int rows) {
    Layout layout;
    layout.put("Date", 0.05, 0.10).put("Value", 0.15, 0.10).put("Description", 0.25, 0.10);
    layout.put("Amount", 0.80, 0.10);
    for (int i = 0; i < rows; ++i) {
        const double y = 0.125 + 0.035 * i;
        const std::string day = joined({"0", std::to_string(i + 1), ".02.2023"});
        layout.put(day, 0.05, y).put(day, 0.15, y).put("Card payment", 0.25, y);
        layout.put(joined({"-12,5", std::to_string(i)}), 0.80, y);
        layout.put(joined({"Shop ", std::to_string(i + 1)}), 0.25, y + 0.013);
    }
    return layout;
}

// The statement above with a line of prose set close under its last row,
// reaching over the columns, as a wrapped line would be set.
Layout wrappedStatementAboveANote() {
    Layout layout = wrappedStatement(5);
    layout.put("Please check this statement and tell us within six weeks", 0.05,
               0.125 + 0.035 * 4 + 0.026);
    return layout;
}

Grid wrappedStatementGrid(int rows) {
    Grid grid{{"Date", "Value", "Description", "Amount"}};
    for (int i = 0; i < rows; ++i) {
        const std::string day = joined({"0", std::to_string(i + 1), ".02.2023"});
        grid.push_back({day, day, joined({"Card payment Shop ", std::to_string(i + 1)}),
                        joined({"-12,5", std::to_string(i)})});
    }
    return grid;
}

// Rows set apart by more than a line gap, with a section heading over the first two
// columns, and a summary line under the table whose label and amount reach
// over the column gaps.
Layout sectionedStatement() {
    Layout layout;
    layout.put("Date", 0.05, 0.10).put("Posted", 0.15, 0.10).put("Description", 0.25, 0.10);
    layout.put("Amount", 0.80, 0.10);
    layout.put("PAYMENTS AND CREDITS", 0.05, 0.127);
    for (int i = 0; i < 4; ++i) {
        const double y = 0.155 + 0.025 * i;
        layout.put("06/2" + std::to_string(i), 0.05, y).put("06/2" + std::to_string(i), 0.15, y);
        layout.put("ONLINE PAYMENT", 0.25, y).put("1" + std::to_string(i) + ".00", 0.80, y);
    }
    layout.put("Total debits: 10,00 EUR", 0.05, 0.255);
    layout.put("Total credits: 46,00 EUR", 0.25, 0.255);
    return layout;
}

// Debit and credit columns side by side, each row with an amount in one of them.
Layout debitCreditStatement() {
    Layout layout;
    layout.put("Date", 0.05, 0.10).put("Description", 0.20, 0.10);
    layout.put("Debit", 0.66, 0.10).put("Credit", 0.80, 0.10);
    for (int i = 0; i < 4; ++i) {
        const double y = 0.12 + 0.02 * i;
        layout.put(joined({"1", std::to_string(i), ".03.2025"}), 0.05, y)
            .put("Standing order", 0.20, y);
        layout.put("157,10", i % 2 == 0 ? 0.66 : 0.80, y);
    }
    return layout;
}

// A brought-forward line whose date, set wider than the others (bold), runs
// closer to its description than a column gap, under the header.
Layout broughtForwardStatement() {
    Layout layout;
    layout.put("Date", 0.05, 0.10).put("Description", 0.116, 0.10);
    layout.put("Amount", 0.60, 0.10).put("Balance", 0.80, 0.10);
    layout.put("01.02.2024", 0.05, 0.12).put("BALANCE BROUGHT FORWARD", 0.116, 0.12);
    layout.put("100.00", 0.80, 0.12);
    for (int i = 0; i < 4; ++i) {
        const double y = 0.14 + 0.02 * i;
        layout.put(joined({"0", std::to_string(i + 2), ".02.24"}), 0.05, y);
        layout.put("Card payment", 0.116, y).put("-5.00", 0.60, y);
        layout.put(joined({"9", std::to_string(i), ".00"}), 0.80, y);
    }
    return layout;
}

Grid broughtForwardGrid() {
    Grid grid{{"Date", "Description", "Amount", "Balance"},
              {"01.02.2024", "BALANCE BROUGHT FORWARD", "", "100.00"}};
    for (int i = 0; i < 4; ++i)
        grid.push_back({joined({"0", std::to_string(i + 2), ".02.24"}), "Card payment", "-5.00",
                        joined({"9", std::to_string(i), ".00"})});
    return grid;
}

Layout prose() {
    Layout layout;
    for (int i = 0; i < 6; ++i)
        layout.put("Please check this statement and tell us within six weeks", 0.05,
                   0.1 + 0.013 * i);
    return layout;
}

struct FindCase {
    const char* name;
    Layout (*layout)();
    std::vector<Grid> tables;
};

const FindCase kFindCases[] = {
    {"WrappedDescriptionsStayWithTheirRow",
     [] { return wrappedStatement(5); },
     {wrappedStatementGrid(5)}},
    {"SectionHeadingIsARowOfItsOwnAndSummaryLineEndsTheTable",
     &sectionedStatement,
     {{{"Date", "Posted", "Description", "Amount"},
       {"PAYMENTS AND CREDITS", "", "", ""},
       {"06/20", "06/20", "ONLINE PAYMENT", "10.00"},
       {"06/21", "06/21", "ONLINE PAYMENT", "11.00"},
       {"06/22", "06/22", "ONLINE PAYMENT", "12.00"},
       {"06/23", "06/23", "ONLINE PAYMENT", "13.00"}}}},
    {"DebitAndCreditAmountsKeepTheirColumns",
     &debitCreditStatement,
     {{{"Date", "Description", "Debit", "Credit"},
       {"10.03.2025", "Standing order", "157,10", ""},
       {"11.03.2025", "Standing order", "", "157,10"},
       {"12.03.2025", "Standing order", "157,10", ""},
       {"13.03.2025", "Standing order", "", "157,10"}}}},
    {"DateSetCloseToItsDescriptionKeepsTheRowsAbove",
     &broughtForwardStatement,
     {broughtForwardGrid()}},
    {"ProseCloseUnderTheLastRowIsNotItsWrappedLine",
     &wrappedStatementAboveANote,
     {wrappedStatementGrid(5)}},
    {"ThreeRowsAreNoTable", [] { return wrappedStatement(2); }, {}},
    {"ProseIsNoTable", &prose, {}},
};

class UnruledTableFinding : public ::testing::TestWithParam<FindCase> {};

TEST_P(UnruledTableFinding, GivesTheExpectedGrids) {
    const Layout layout = GetParam().layout();
    DocumentObservation document;
    document.tables = UnruledTables::findTables(layout.words, {}, 1.0);
    const OCRPageResult result = pageResultFromDocuments({document}, 0, 1.0);
    std::vector<Grid> grids;
    for (const auto& table : result.tables)
        grids.push_back(table.textGrid());
    EXPECT_EQ(grids, GetParam().tables);
}

INSTANTIATE_TEST_SUITE_P(Layouts, UnruledTableFinding, ::testing::ValuesIn(kFindCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A page whose words are known (a text layer) needs no text recognition: the
// blank page below has no ink to read, and the table comes from the words.
TEST(UnruledTables, KnownWordsOfABlankPageGiveTheTable) {
    const testing::PageCanvas canvas(800, 800);
    const OCRPageResult result =
        VisionDocumentRecognizer{}.recognizeTables(canvas.image(), wrappedStatement(5).words, 3);
    ASSERT_EQ(result.tables.size(), 1u);
    EXPECT_EQ(result.tables[0].textGrid(), wrappedStatementGrid(5));
    EXPECT_TRUE(result.fragments.empty());
}

TEST(UnruledTables, CellBoxesTileTheTableAndHoldTheirWords) {
    const Layout layout = wrappedStatement(5);
    const auto tables = UnruledTables::findTables(layout.words, {}, 1.0);
    ASSERT_EQ(tables.size(), 1u);
    const auto& table = tables[0];
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        const auto& row = table.rows[r];
        for (std::size_t c = 0; c < row.size(); ++c) {
            const auto& box = row[c].box;
            if (c > 0) {
                const auto& left = row[c - 1].box;
                EXPECT_NEAR(left.x + left.width, box.x, 1e-12) << "row " << r << " column " << c;
            }
            if (r > 0) {
                const auto& above = table.rows[r - 1][c].box;
                EXPECT_NEAR(above.y, box.y + box.height, 1e-12) << "row " << r << " column " << c;
            }
            for (const auto& line : row[c].lines) {
                EXPECT_GE(line.box.x, box.x);
                EXPECT_LE(line.box.x + line.box.width, box.x + box.width);
                EXPECT_GE(line.box.y, box.y);
                EXPECT_LE(line.box.y + line.box.height, box.y + box.height);
            }
        }
    }
}

// Taken into the last row, the prose would also move the edge between the
// first two columns, so that refilled words land in the wrong cells.
TEST(UnruledTables, ProseUnderTheTableStaysOutByItsRuleOnly) {
    const Layout layout = wrappedStatementAboveANote();
    RuleSwitch::withRulesOff({Rule::wrappedLineWithinItsColumn}, [&] {
        const auto tables = UnruledTables::findTables(layout.words, {}, 1.0);
        ASSERT_EQ(tables.size(), 1u);
        EXPECT_NE(tables[0].rows.back()[0].transcript.find("Please check"), std::string::npos);
    });
}

TEST(UnruledTables, TakenWordsAndOversizedPagesGiveNoTable) {
    const Layout layout = wrappedStatement(5);
    EXPECT_TRUE(
        UnruledTables::findTables(layout.words, std::vector<bool>(layout.words.size(), true), 1.0)
            .empty())
        << "words a ruled table holds";
    UnruledTables::Options options;
    options.maxWords = layout.words.size() - 1;
    EXPECT_TRUE(UnruledTables::findTables(layout.words, {}, 1.0, options).empty())
        << "more words than the limit";
    EXPECT_TRUE(UnruledTables::findTables({}, {}, 1.0).empty());
    EXPECT_TRUE(UnruledTables::findTables(layout.words, {}, 0.0).empty()) << "no aspect ratio";
}

} // namespace
} // namespace vx
