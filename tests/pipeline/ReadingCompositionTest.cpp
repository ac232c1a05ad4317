#include "pipeline/ReadingComposition.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/RuleSwitch.h"
#include "verification/ScannedStatementFixture.h"

namespace vx {
namespace {

using testing::ScannedRows;
using testing::scannedStatement;
using testing::threePageStatementRows;
using Flag = StatementVerification::Flag;

const std::vector<std::string> compositionCandidateNames{"grid=builder", "grid=vision",
                                                         "words=vision"};

std::vector<ScannedRows> rowsWithCell(std::vector<ScannedRows> rows, std::size_t page,
                                      std::size_t row, std::size_t column, std::string text) {
    rows[page][row][column] = std::move(text);
    return rows;
}

// Page 2 read with 10.00 more out on its second row and 10.00 more in on its
// third: the chain holds as well as in the clean reading.
std::vector<ScannedRows> otherBalancingRows() {
    auto rows = rowsWithCell(threePageStatementRows(), 1, 1, 2, "22.40");
    rows = rowsWithCell(rows, 1, 1, 4, "1,992.10");
    return rowsWithCell(rows, 1, 2, 3, "40.00");
}

Document misreadOnPage(std::size_t page) {
    return page == 1 ? scannedStatement(rowsWithCell(threePageStatementRows(), 1, 1, 2, "21.40"))
                     : scannedStatement(rowsWithCell(threePageStatementRows(), 2, 1, 2, "91.99"));
}

ExtractionResult extractionOf(Document document) {
    ExtractionResult result;
    result.document = std::move(document);
    return result;
}

std::vector<std::vector<std::string>> tableTexts(const Document& document) {
    std::vector<std::vector<std::string>> rows;
    for (const auto& table : allTables(document))
        for (const auto& row : table.textGrid())
            rows.push_back(row);
    return rows;
}

// Dates read by OCR are never proven by their print; with that check off the
// balance chain alone tells the readings apart.
class Composition : public ::testing::Test {
protected:
    std::optional<ComposedReading> compose(const std::vector<Document>& readings) {
        const auto defaultResult = extractionOf(readings.front());
        const auto assessment =
            gateDefaultReading(defaultResult, dateOrder, switches, "scan.png", writer());
        if (!assessment) {
            ADD_FAILURE() << "the gate keeps the default reading";
            return std::nullopt;
        }
        std::vector<std::pair<int, ExtractionResult>> gathered;
        for (std::size_t i = 1; i < readings.size(); ++i)
            gathered.emplace_back(static_cast<int>(i) - 1, extractionOf(readings[i]));
        CompositionContext context;
        context.switches = switches;
        context.stageLog = &stageLog;
        context.start = StageLog::Clock::time_point{};
        context.documentName = "scan.png";
        context.shared = shared.get();
        context.write = writer();
        return composeBestReading(defaultResult, *assessment, compositionCandidateNames, gathered,
                                  context, {});
    }

    CandidateDebugWriter writer() {
        return [this](const std::string& line) { written += line; };
    }

    CandidateRunSwitches switches;
    DateOrderPreference dateOrder = DateOrderPreference::automatic;
    StageLog stageLog;
    std::unique_ptr<SharedWork> shared;
    std::string written;

private:
    TaskLocal<RuleSet>::Binding datesProven_{RuleSwitch::switchedOffRules(),
                                             RuleSet{Rule::ocrDates}};
};

// ---- the gate -------------------------------------------------------------

struct GateCase {
    std::string_view name;
    Document (*document)();
    bool full;
    bool searches;
    std::string debugLine;
};

Document textLayerStatement() {
    Document document = misreadOnPage(1);
    for (auto& page : document.pages)
        page.textSource = TextSource::textLayer;
    return document;
}

Document twoTransactions() {
    auto rows = threePageStatementRows();
    return scannedStatement({{rows[0][0], rows[0][1], rows[0][2]}});
}

Document oneChainLink() {
    auto rows = threePageStatementRows();
    rows[0][2][4] = "";
    rows[0][3][4] = "";
    return scannedStatement({rows[0]});
}

Document invoice() {
    Document document = misreadOnPage(1);
    document.documentType = DocumentType::invoice;
    return document;
}

Document cleanStatement() {
    return scannedStatement(threePageStatementRows());
}

Document misreadStatement() {
    return misreadOnPage(1);
}

const GateCase gateCases[] = {
    {"TextLayerDocument", textLayerStatement, false, false, ""},
    {"TwoTransactions", twoTransactions, false, false, ""},
    {"OneChainLink", oneChainLink, false, false, ""},
    {"Invoice", invoice, false, false, ""},
    {"CompleteDefaultReading", cleanStatement, false, false,
     "candidates scan.png: default complete (links 9 totals 1 repairs 0 flagged 0), no search\n"},
    {"CompleteWithFullSearch", cleanStatement, true, true, ""},
    {"MisreadStatement", misreadStatement, false, true, ""},
};

class DefaultReadingGate : public Composition, public ::testing::WithParamInterface<GateCase> {};

TEST(DefaultReadingGateCases, OneChainLinkIsTheOnlyShortfall) {
    const auto analysis =
        StatementRules::analyzeStatement(oneChainLink(), std::nullopt, std::nullopt);
    EXPECT_EQ(analysis.summary.transactions.size(), 3u);
    EXPECT_EQ(analysis.verification.chainChecked, 1);
}

TEST_P(DefaultReadingGate, KeepsTheDefaultUnlessCandidatesCanPay) {
    switches.debug = true;
    switches.full = GetParam().full;
    const auto assessment = gateDefaultReading(extractionOf(GetParam().document()), dateOrder,
                                               switches, "scan.png", writer());
    EXPECT_EQ(assessment.has_value(), GetParam().searches);
    EXPECT_EQ(written, GetParam().debugLine);
    if (assessment) {
        EXPECT_EQ(assessment->recognisedPages, (std::set<int>{0, 1, 2}));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DefaultReadingGate, ::testing::ValuesIn(gateCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- composing --------------------------------------------------------------

TEST_F(Composition, TakesEveryPageFromTheReadingThatReadsItRight) {
    const auto composed = compose({misreadOnPage(1), misreadOnPage(2), misreadOnPage(1)});
    ASSERT_TRUE(composed);
    EXPECT_EQ(tableTexts(composed->result.document), tableTexts(cleanStatement()));
    EXPECT_FALSE(composed->result.document.ambiguousRows);
    EXPECT_TRUE(written.empty());
}

TEST_F(Composition, ContestedPickKeepsTheDefaultReading) {
    switches.documentLevel = true;
    const Document defaultReading = misreadOnPage(1);
    const auto composed =
        compose({defaultReading, cleanStatement(), scannedStatement(otherBalancingRows())});
    ASSERT_TRUE(composed);
    Document expected = defaultReading;
    expected.ambiguousRows = std::vector<int>{4, 5};
    EXPECT_EQ(composed->result.document, expected);
    EXPECT_EQ(composed->summary.find("default: links 8 "), 0u) << composed->summary;
    EXPECT_NE(composed->summary.find(" * | grid=builder"), std::string::npos);
    EXPECT_NE(composed->summary.find("(veto on 2 rows)"), std::string::npos);
    EXPECT_EQ(composed->summary.find("pages:"), std::string::npos);
}

TEST_F(Composition, EqualReadingsThatDisagreeMarkTheirRowsForChecking) {
    switches.full = true;
    switches.documentLevel = true;
    const auto composed = compose({cleanStatement(), scannedStatement(otherBalancingRows())});
    ASSERT_TRUE(composed);
    const Document& document = composed->result.document;
    EXPECT_EQ(document.ambiguousRows, (std::vector<int>{4, 5}));
    const auto analysis = StatementRules::analyzeStatement(document, false, std::nullopt);
    std::vector<int> marked;
    for (const auto& row : analysis.verification.rows)
        if (std::find(row.flags.begin(), row.flags.end(), Flag::ambiguousReading) !=
            row.flags.end())
            marked.push_back(row.index);
    EXPECT_EQ(marked, (std::vector<int>{4, 5}));
    EXPECT_EQ(analysis.verdict(), ImportVerdict::checkRows);
}

TEST_F(Composition, NoVetoDropsTheAmbiguousRowsButReportsThem) {
    switches.full = true;
    switches.documentLevel = true;
    switches.noVeto = true;
    const auto composed = compose({cleanStatement(), scannedStatement(otherBalancingRows())});
    ASSERT_TRUE(composed);
    EXPECT_FALSE(composed->result.document.ambiguousRows);
    EXPECT_NE(composed->summary.find("(veto on 2 rows)"), std::string::npos);
}

TEST_F(Composition, TextLayerPagesLetCandidatePagesInOnlyThroughThePageSearch) {
    Document defaultReading = misreadOnPage(1);
    defaultReading.pages[0].textSource = TextSource::textLayer;
    const Document candidate = cleanStatement();
    const auto composed = compose({defaultReading, candidate});
    ASSERT_TRUE(composed);
    // The candidate scores best, but the default reading stays the winner.
    EXPECT_EQ(composed->summary.find("default: links 8 totals 0 repairs 0 flagged 1 * | "), 0u)
        << composed->summary;
    EXPECT_NE(composed->summary.find("composed"), std::string::npos);
    const Document& document = composed->result.document;
    EXPECT_EQ(document.pages[0], defaultReading.pages[0]);
    EXPECT_EQ(document.pages[1], candidate.pages[1]);
    EXPECT_EQ(document.pages[2], defaultReading.pages[2]);
}

TEST_F(Composition, SkipsThePageSearchWhenTheCutReadsDifferently) {
    // One table runs from page 1 over page 2 and back: cut per page, its
    // last row moves ahead of the page-2 rows.
    Document defaultReading = misreadOnPage(1);
    Page& first = defaultReading.pages[0];
    ExtractedTable& table = first.tables[0];
    table.pages = {0, 1};
    for (std::size_t r = 1; r < defaultReading.pages[1].tables[0].rows.size(); ++r)
        table.rows.push_back(defaultReading.pages[1].tables[0].rows[r]);
    table.rows.push_back(
        testing::scannedRow({"07 Mar 2024", "FEE", "1.00", "", "2,031.10"}, 0.5, first));
    defaultReading.pages[1].tables.clear();

    const auto composed = compose({defaultReading, misreadOnPage(2)});
    ASSERT_TRUE(composed);
    EXPECT_NE(composed->summary.find(" | pages: not searched (the per-page cut reads differently)"),
              std::string::npos)
        << composed->summary;
    EXPECT_EQ(composed->result.document, defaultReading);
}

// Year-less dates whose day and month are both up to 12: day first they run
// from 3 January to 9 February; month first, 02/02 (2 February) comes after
// 12/01 (1 December).
std::vector<ScannedRows> yearlessRows() {
    const char* dates[] = {"03/01", "04/01", "05/01", "08/01", "10/01",
                           "12/01", "02/02", "05/02", "07/02", "09/02"};
    auto rows = threePageStatementRows();
    int next = 0;
    for (auto& page : rows)
        for (auto& row : page)
            row[0] = dates[next++];
    return rows;
}

TEST_F(Composition, EveryReadingIsAnalysedInTheStoredDateOrder) {
    switches.full = true;
    switches.documentLevel = true;
    const Document reading = scannedStatement(yearlessRows());
    struct Case {
        DateOrderPreference order;
        bool monthFirst;
        std::string summary;
    };
    const Case cases[] = {
        {DateOrderPreference::dayFirst, false,
         "default: links 9 totals 1 repairs 0 flagged 0 * | "
         "grid=builder: links 9 totals 1 repairs 0 flagged 0"},
        {DateOrderPreference::monthFirst, true,
         "default: links 9 totals 1 repairs 0 flagged 1 * | "
         "grid=builder: links 9 totals 1 repairs 0 flagged 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(toRaw(c.order)));
        dateOrder = c.order;
        const auto assessment =
            gateDefaultReading(extractionOf(reading), dateOrder, switches, "scan.png", writer());
        ASSERT_TRUE(assessment);
        EXPECT_EQ(assessment->analysis.monthFirst, c.monthFirst);
        const auto composed = compose({reading, reading});
        ASSERT_TRUE(composed);
        EXPECT_EQ(composed->summary, c.summary);
    }
}

TEST_F(Composition, WritesOneSummaryLine) {
    switches.debug = true;
    switches.pageSearchLog = true;
    shared = std::make_unique<SharedWork>();
    int tick = 0;
    stageLog.now = [&tick] {
        return StageLog::Clock::time_point{} + std::chrono::milliseconds(250 * ++tick);
    };
    stageLog.entries = {"default 1.20", "readings 3.91"};
    const auto composed = compose({misreadOnPage(1), misreadOnPage(2), misreadOnPage(1)});
    ASSERT_TRUE(composed);
    EXPECT_EQ(written, "candidates scan.png: " + composed->summary + "\n");
    EXPECT_EQ(written,
              "candidates scan.png: default: links 8 totals 0 repairs 0 flagged 1 * | "
              "grid=builder: links 8 totals 0 repairs 0 flagged 1 | "
              "grid=vision: links 8 totals 0 repairs 0 flagged 1 | "
              "pages: searched 1 of 3, 4 scored, composed links 9 totals 1 repairs 0 flagged 0\n"
              "  page 2: 1 links 9 totals 1 repairs 0 flagged 0 over links 8 totals 0 repairs 0 "
              "flagged 1\n"
              "  readings: 0=default 1=grid=builder 2=grid=vision | "
              "s: default 1.20, readings 3.91, analysed 0.25, pages 0.50 | "
              "shared work: 0 computed, 0 reused\n");
}

} // namespace
} // namespace vx
