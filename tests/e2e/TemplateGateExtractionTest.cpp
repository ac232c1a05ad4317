// Generated statements read through the whole pipeline with the test
// templates: the template gate's outcome, read from the "template" trace, and
// the statement analysis of the accepted reading.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <mutex>

#include "core/Document.h"
#include "core/RuleSwitch.h"
#include "decisions/DefaultCascade.h"
#include "grid/GridBuilder.h"
#include "pipeline/ExtractionEntry.h"
#include "pipeline/ExtractionPipeline.h"
#include "statementpdf/StatementPdf.h"
#include "verification/StatementAnalysis.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

// An empty templateTrace means no "template" record ever arrived. That is a different outcome from
// a record without a fallbackReason, which stands for acceptance.
struct GateRun {
    ExtractionResult result;
    std::optional<std::map<std::string, std::string>> templateTrace;
};

// Writes the statement to a PDF on disk, runs the default pipeline over it and hands back the
// result with the gate's trace. All runs share one folder, so each caller needs its own file name
// or it overwrites another test's input.
GateRun extractWithTrace(const StatementPdf::Statement& statement, const std::string& name) {
    const fs::path folder = fs::path(VX_TEST_OUTPUT_DIR) / "template-gate";
    fs::create_directories(folder);
    const fs::path file = folder / name;
    // The stream is a temporary, closed at the end of this statement, so the whole PDF is on disk
    // before the pipeline opens it.
    std::ofstream(file, std::ios::binary) << StatementPdf::write(statement);
    // The callback moves into the pipeline with the options. Shared ownership keeps the slot and
    // its mutex alive for as long as any copy of the callback exists.
    auto trace = std::make_shared<std::optional<std::map<std::string, std::string>>>();
    auto lock = std::make_shared<std::mutex>();
    PipelineOptions options = defaultPipelineOptions();
    options.trace = [trace, lock](const PipelineTrace& record) {
        if (record.stage != "template")
            return;
        // Guards the slot in case records arrive from more than one thread. A later "template"
        // record replaces an earlier one.
        std::scoped_lock guard(*lock);
        *trace = record.info;
    };
    const ExtractionPipeline pipeline =
        makeExtractionPipeline(std::move(options), makeDefaultCascade(), GridBuilder{});
    GateRun run;
    run.result = extractDocument(pipeline, file, {});
    run.templateTrace = *trace;
    return run;
}

StatementPdf::Statement statementOf(std::string bank) {
    auto statement = StatementPdf::sampleStatement();
    statement.bankName = std::move(bank);
    return statement;
}

// Folds the three outcomes into one comparable string. The parentheses keep "(no trace)" and
// "(accepted)" apart from real reasons such as "no_match".
std::string reasonOf(const GateRun& run) {
    if (!run.templateTrace)
        return "(no trace)";
    const auto found = run.templateTrace->find("fallbackReason");
    return found == run.templateTrace->end() ? "(accepted)" : found->second;
}

TEST(TemplateGateEndToEnd, TheTestLayoutIsReadByItsTemplate) {
    const auto statement = statementOf("Larkfield Test Bank");
    const auto run = extractWithTrace(statement, "larkfield.pdf");
    // Has to be an ASSERT: "(accepted)" also proves that a trace exists, which the dereference
    // below relies on.
    ASSERT_EQ(reasonOf(run), "(accepted)");
    const auto& document = run.result.document;
    EXPECT_EQ(run.templateTrace->at("path"), "template:test_generated_statement");
    EXPECT_EQ(document.templateId, "test_generated_statement");
    EXPECT_EQ(document.extractionPath, "template:test_generated_statement");
    EXPECT_TRUE(document.genericVerdict);
    for (const auto& table : allTables(document)) {
        ASSERT_TRUE(table.columnRoles);
        EXPECT_EQ(table.columnRoles->front().source, "template");
    }

    const auto analysis = StatementRules::analyzeStatement(document, std::nullopt, std::nullopt);
    ASSERT_FALSE(analysis.verification.reasons.empty());
    EXPECT_EQ(analysis.verification.reasons.front(), "template: test_generated_statement");
    const auto balances = StatementPdf::runningBalances(statement);
    // Equal sizes are required first because the loop indexes both lists, and the balances, with
    // the same i.
    ASSERT_EQ(analysis.summary.transactions.size(), statement.transactions.size());
    for (std::size_t i = 0; i < statement.transactions.size(); ++i) {
        const auto& read = analysis.summary.transactions[i];
        const auto& printed = statement.transactions[i];
        EXPECT_EQ(read.description, printed.description);
        // Rounds instead of truncating, since decimal amounts are inexact in binary: 0.29 * 100
        // comes out just under 29 and would truncate to 28 cents.
        EXPECT_EQ(std::llround(read.amount * 100), printed.amountCents);
        // A missing balance becomes -1, so it fails against any other expected balance instead of
        // dereferencing an empty optional.
        EXPECT_EQ(read.balance ? std::llround(*read.balance * 100) : -1, balances[i]);
    }

    // The stored result read back and analysed again reads the same way.
    const auto stored = Json(document).dump();
    const Document reread = Json::parse(stored).get<Document>();
    const auto again = StatementRules::analyzeStatement(reread, std::nullopt, std::nullopt);
    EXPECT_EQ(again.summary.transactions, analysis.summary.transactions);
    EXPECT_EQ(again.verification.reasons.front(), "template: test_generated_statement");

    // A template id no longer registered: read generically, still named first.
    auto unknown = document;
    unknown.templateId = "retired_bank";
    const auto generic = StatementRules::analyzeStatement(unknown, std::nullopt, std::nullopt);
    EXPECT_EQ(generic.verification.reasons.front(), "template: retired_bank");
}

TEST(TemplateGateEndToEnd, WithTheRuleOffNoGateRuns) {
    // The whole extraction has to run inside the lambda, as the rule is switched off around that
    // call. The gate then leaves no record at all, not even a fallback reason.
    const auto run = RuleSwitch::withRulesOff(RuleSet{Rule::templateExtraction}, [] {
        return extractWithTrace(statementOf("Larkfield Test Bank"), "larkfield-off.pdf");
    });
    EXPECT_FALSE(run.templateTrace);
    EXPECT_FALSE(run.result.document.templateId);
}

// The name serves as both PDF file name and test name suffix, so it must be unique and made of
// letters and digits.
struct GateCase {
    std::string_view name;
    std::string bank;
    std::string reason;
    bool acrossColumnEdge = false;
};

class TemplateGateFallbacks : public ::testing::TestWithParam<GateCase> {};

TEST_P(TemplateGateFallbacks, KeepTheGenericReading) {
    const auto& param = GetParam();
    auto statement = statementOf(param.bank);
    if (param.acrossColumnEdge)
        statement.transactions[1].description =
            "A description long enough to run on into the paid out column of the page";
    const auto run = extractWithTrace(statement, std::string(param.name) + ".pdf");
    EXPECT_EQ(reasonOf(run), param.reason);
    // value_or yields a temporary map, so operator[] can be used on it. Without a trace the lookup
    // gives an empty string and the check fails without throwing.
    EXPECT_EQ(run.templateTrace.value_or(std::map<std::string, std::string>{})["path"], "generic");
    EXPECT_FALSE(run.result.document.templateId);
}

// AcrossAColumnEdge uses the same bank name as the accepted statement, so the overlong description
// alone turns that reading into "extraction_nil".
INSTANTIATE_TEST_SUITE_P(
    EndToEnd, TemplateGateFallbacks,
    ::testing::Values(GateCase{"AnotherBankName", "Larkhill Test Bank", "no_match"},
                      GateCase{"TwoTemplates", "Twinbrook Test Bank", "ambiguous_match"},
                      GateCase{"AcrossAColumnEdge", "Larkfield Test Bank", "extraction_nil", true},
                      GateCase{"SwappedColumns", "Swapwell Test Bank", "weaker_verdict"},
                      GateCase{"TheEarlierStatements", "Harbour Lane Bank", "no_match"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vx
