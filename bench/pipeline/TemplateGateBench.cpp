// The template gate on a generated 50-page statement printed under the test
// template's bank name: the whole extraction with the gate switched off,
// beside the gate alone on the assembled document, once with the matching
// test template and once with the shipped templates, none of which match.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "core/RuleSwitch.h"
#include "statementpdf/StatementPdf.h"
#include "templates/TemplateRegistry.h"
#include "verification/TemplateGate.h"
#include "vx-extract/PipelineSeams.h"

namespace {

namespace fs = std::filesystem;

constexpr int gateStatementPages = 50;
constexpr int gateRowsPerPage = 25;

// The static's initialiser writes the file on the first call and later calls return the same path.
// With 50 pages of 25 rows the statement holds 1250 rows. The temporary stream closes at the end
// of its statement, so the file is complete before a caller sees the path.
const fs::path& gateStatementFile() {
    static const fs::path path = [] {
        const fs::path file = fs::temp_directory_path() /
                              ("vx-bench-template-gate-" + std::to_string(::getpid()) + ".pdf");
        auto statement = vx::StatementPdf::generatedStatement(gateStatementPages * gateRowsPerPage,
                                                              gateRowsPerPage);
        statement.bankName = "Larkfield Test Bank";
        std::ofstream(file, std::ios::binary) << vx::StatementPdf::write(statement);
        return file;
    }();
    return path;
}

// The pipeline is built anew on each call, so its construction counts towards the time of the
// benchmark that calls this in its loop.
vx::ExtractionResult extractWithoutGate() {
    const auto seams = vx::extractdriver::pipelineSeams();
    return vx::RuleSwitch::withRulesOff(vx::RuleSet{vx::Rule::templateExtraction},
                                        [&] { return seams.extract(gateStatementFile(), {}); });
}

// The document as the assembly hands it to the gate.
const vx::Document& assembledDocument() {
    // Extracted once and then shared, so the gate benchmarks work on the same document and pay for
    // one extraction between them.
    static const vx::Document document = extractWithoutGate().document;
    return document;
}

// Fetching the document and building the inputs happen before the loop, so only the gate itself is
// timed.
void runGate(benchmark::State& state, const std::vector<vx::StatementTemplate>& templates,
             const vx::TemplateRegistry& registry) {
    const auto& document = assembledDocument();
    // Both lists need one entry per page of the document. Each page gets the height to width ratio
    // of a US Letter sheet, 792 / 612 or about 1.294, and an empty list of ruling lines.
    const std::vector<std::optional<double>> ratios(document.pages.size(), 792.0 / 612.0);
    const std::vector<std::vector<vx::RulingLine>> rulings(document.pages.size());
    for (auto _ : state) {
        auto outcome =
            vx::TemplateGate::evaluateTemplateGate(document, templates, ratios, rulings, registry);
        benchmark::DoNotOptimize(outcome);
    }
}

void BM_ExtractionWithGateOff(benchmark::State& state) {
    for (auto _ : state) {
        auto result = extractWithoutGate();
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_ExtractionWithGateOff)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GateWithTheMatchingTestTemplate(benchmark::State& state) {
    // Nothing is loaded into this registry; the template is looked up by its id through a static
    // call and passed as a list of one.
    const vx::TemplateRegistry registry;
    const auto found = vx::TemplateRegistry::testTemplateWithId("test_generated_statement");
    if (!found) {
        state.SkipWithError("the test template is not found");
        return;
    }
    runGate(state, {*found}, registry);
}
BENCHMARK(BM_GateWithTheMatchingTestTemplate)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GateWithTheShippedTemplates(benchmark::State& state) {
    vx::TemplateRegistry registry;
    // Folders are tried in order until one load returns something that is not empty; the folders
    // after it are not read, so their templates do not add to the list.
    for (const auto& folder : vx::TemplateRegistry::resourceTemplateFolders())
        if (!registry.loadTemplateDirectory(folder, true, false).empty())
            break;
    // Reported because the gate's time is for the whole list; a count of 0 shows that the gate ran
    // without templates and the time says little.
    state.counters["templates"] = static_cast<double>(registry.allTemplates().size());
    runGate(state, registry.allTemplates(), registry);
}
BENCHMARK(BM_GateWithTheShippedTemplates)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
