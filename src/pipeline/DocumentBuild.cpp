/*
 * Turns the gathered inputs into the finished extraction result. buildDocument settles page roles
 * and metadata while the pages still sit in the inputs, then moves pages, reports and questions
 * into the result, which holds them from there on. With the template rule on, the gate judges that
 * document against the registry's templates, and an accepted match rewrites tables, roles and
 * reports in place through acceptTemplateReading. Rulings and ratios reach the gate as lists
 * matched to pages by position, although their maps are keyed by page index.
 */
#include "pipeline/DocumentBuild.h"

#include <set>

#include "core/RuleSwitch.h"
#include "grid/HeaderDetector.h"
#include "pipeline/AssemblyTrace.h"
#include "platform/base/Date.h"
#include "platform/base/Uuid.h"
#include "statement/KeyValueMetadata.h"
#include "templates/TemplateRegistry.h"

namespace vx::DocumentBuild {

namespace {

PageRole roleWithoutTables(const Page& page) {
    return page.fragments.empty() ? PageRole::blankOrNoise : PageRole::prose;
}

// The 0 for a table without listed pages is compared like a real index, so such a table lands on a
// page only when that page's index is 0.
int firstListedPage(const ExtractedTable& table) {
    return table.pages.empty() ? 0 : table.pages.front();
}

} // namespace

std::vector<std::vector<RulingLine>>
rulingsForPages(const std::vector<Page>& pages,
                const std::map<int, std::vector<RulingLine>>& pageRulings) {
    // Sized up front, so a page without rulings keeps an empty entry and the pages after it do not
    // shift.
    std::vector<std::vector<RulingLine>> rulings(pages.size());
    for (std::size_t position = 0; position < pages.size(); ++position)
        if (const auto found = pageRulings.find(pages[position].index); found != pageRulings.end())
            rulings[position] = found->second;
    return rulings;
}

std::vector<std::optional<double>> aspectRatiosForPages(const std::vector<Page>& pages,
                                                        const std::map<int, double>& aspectRatios,
                                                        const TableSkews& tableSkews) {
    std::vector<std::optional<double>> ratios(pages.size());
    for (std::size_t position = 0; position < pages.size(); ++position) {
        // A measured ratio wins over a skewed table's. Pages with indices 2 and 5, the ratio map
        // {5: 1.4} and skews [(0.01, 1.3), none] give [1.3, 1.4]: the map is asked by index, the
        // skews by position. The size check lets the skew list be shorter than the page list.
        if (const auto found = aspectRatios.find(pages[position].index);
            found != aspectRatios.end())
            ratios[position] = found->second;
        else if (position < tableSkews.size() && tableSkews[position])
            ratios[position] = tableSkews[position]->second;
    }
    return ratios;
}

std::vector<ExtractedTable> tablesStartingOnPage(const std::vector<ExtractedTable>& tables,
                                                 int page) {
    std::vector<ExtractedTable> starting;
    // A table listing pages 3 and 4 is returned for page 3 alone, so calling this for each page
    // never places a table twice.
    for (const auto& table : tables)
        if (firstListedPage(table) == page)
            starting.push_back(table);
    return starting;
}

void acceptTemplateReading(const TemplateGate::TemplateGateMatch& match, ExtractionResult& result,
                           const PipelineOptions& options) {
    auto& document = result.document;
    const auto& id = match.statementTemplate.id;
    document.templateId = id;
    document.extractionPath = "template:" + id;
    document.genericVerdict = std::string(toRaw(match.genericVerdict));
    document.documentType = DocumentType::bankStatement;
    result.pendingQuestions.clear();

    // Gathers continuation pages too. A table listing pages 3 and 4 is stored on page 3, yet page
    // 4 still becomes a table page, and its report names the template with 0 tables.
    std::set<int> covered;
    for (const auto& table : match.tables)
        covered.insert(table.pages.begin(), table.pages.end());
    for (auto& page : document.pages) {
        page.tables = tablesStartingOnPage(match.tables, page.index);
        // The second test catches a table that lists no pages: it adds nothing to `covered` but is
        // still placed on a page with index 0.
        const bool templatePage = covered.contains(page.index) || !page.tables.empty();
        page.role = templatePage ? PageRole::tablePage : roleWithoutTables(page);
        for (auto& report : result.pages) {
            if (report.page != page.index)
                continue;
            report.chosen = templatePage ? "template(" + id + ")" : "none";
            report.gridBuilderTables = templatePage ? static_cast<int>(page.tables.size()) : 0;
            break;
        }
    }
    // Traced after the loop, so the pages passed on already carry the template's tables and roles.
    traceDocumentStage(options, "template", document.pages,
                       {{"path", *document.extractionPath},
                        {"templateId", id},
                        {"verdict", std::string(toRaw(match.verification.verdict))},
                        {"verdictCapped", match.verdictCapped ? "true" : "false"}});
}

ExtractionResult buildDocument(Inputs inputs, const PipelineOptions& options,
                               const TemplateRegistry* registry, std::stop_token stop) {
    for (auto& page : inputs.pages)
        page.role = page.tables.empty() ? roleWithoutTables(page) : PageRole::tablePage;
    // Has to run before makeDocument below, whose arguments move the pages out of the inputs.
    auto metadata =
        KeyValueMetadata::extractKeyValueMetadataOfPages(inputs.furnitureMetadata, inputs.pages);
    ExtractionResult result;
    result.document = makeDocument(
        Uuid::random(), std::move(inputs.sourceName), std::move(inputs.pages), inputs.documentType,
        Date::now(), std::move(metadata), std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    result.pages = std::move(inputs.reports);
    result.pendingQuestions = std::move(inputs.pendingQuestions);

    if (RuleSwitch::isRuleEnabled(Rule::templateExtraction)) {
        const auto& templates = registry ? *registry : TemplateRegistry::shared();
        const auto& pages = result.document.pages;
        const auto outcome = TemplateGate::evaluateTemplateGate(
            result.document, templates.allTemplates(),
            aspectRatiosForPages(pages, inputs.pageAspectRatios, inputs.tableSkews),
            rulingsForPages(pages, inputs.pageRulings), templates);
        // When the outcome holds neither a match nor a refusal, nothing is traced and the generic
        // reading stands.
        if (const auto* match = outcome.accepted())
            acceptTemplateReading(*match, result, options);
        else if (const auto* refusal = outcome.fallback())
            traceDocumentStage(options, "template", result.document.pages,
                               {{"path", "generic"}, {"fallbackReason", refusal->reason}});
    }
    // Shown as read: the generic reading's header rows and a template's.
    for (auto& page : result.document.pages)
        for (auto& table : page.tables)
            HeaderDetector::joinBrokenHeadingWords(table);
    // `stop` is not handed to the gate or the heading pass, so a cancellation raised during them
    // takes effect only here, and the result already built is dropped.
    checkCancellation(stop);
    return result;
}

} // namespace vx::DocumentBuild
