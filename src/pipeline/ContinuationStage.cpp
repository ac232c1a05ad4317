#include "pipeline/ContinuationStage.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "columns/ContinuationRegrid.h"
#include "columns/HeaderLineLayout.h"
#include "columns/OrphanLines.h"
#include "columns/RoleInheritance.h"
#include "core/RuleSwitch.h"
#include "grid/HeaderDetector.h"
#include "pipeline/AssemblyTrace.h"
#include "pipeline/PageWalkUtilities.h"
#include "statement/SamePageMerge.h"
#include "statement/SectionSigns.h"

namespace vx::ContinuationStage {

namespace {

// A table starting above this fraction of the page height starts near the top.
constexpr double nearTopFraction = 0.25;

// The shortest text that reads back as the same double, always with a digit
// after the point unless written with an exponent.
std::string shortestDecimal(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, result.ptr);
    if (text.find_first_of(".eEn") == std::string::npos)
        text += ".0";
    return text;
}

bool hasSectionHeadingRole(const ExtractedTable& table) {
    if (!table.columnRoles)
        return false;
    for (const auto& guess : *table.columnRoles)
        if (guess.source == SectionTableSigns::headingSource)
            return true;
    return false;
}

void writeDebug(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stderr);
}

// Writes the tables back page by page, by position; stops at the end of `all`
// should an operation have changed the count.
void writeBackByPosition(std::vector<Page>& pages, std::vector<ExtractedTable>& all) {
    std::size_t next = 0;
    for (auto& page : pages)
        for (auto& table : page.tables) {
            if (next == all.size())
                return;
            table = std::move(all[next++]);
        }
}

std::vector<std::optional<OrphanLines::PageSkew>> orphanSkews(const TableSkews& skews) {
    std::vector<std::optional<OrphanLines::PageSkew>> converted;
    converted.reserve(skews.size());
    for (const auto& skew : skews) {
        if (skew)
            converted.push_back(OrphanLines::PageSkew{skew->first, skew->second});
        else
            converted.push_back(std::nullopt);
    }
    return converted;
}

// The tables move out of the pages and back: neither step changes their
// count, and a table neither changes stays as it was.
void regridAndInheritRoles(std::vector<Page>& pages, const std::optional<ExtractedTable>& layout) {
    std::vector<ExtractedTable> all;
    for (auto& page : pages)
        std::move(page.tables.begin(), page.tables.end(), std::back_inserter(all));
    ContinuationRegrid::regridContinuationTables(all, layout);
    RoleInheritance::inheritColumnRoles(all, layout);
    writeBackByPosition(pages, all);
}

void attachOrphans(std::vector<Page>& pages,
                   const std::vector<std::vector<TextFragment>>& pageFragments,
                   const std::optional<ExtractedTable>& layout, const TableSkews& skews) {
    // The tables move out of the pages and back; when no line is attached
    // they come back as they were.
    std::vector<std::vector<ExtractedTable>> perPage;
    perPage.reserve(pages.size());
    for (auto& page : pages)
        perPage.push_back(std::move(page.tables));
    OrphanLines::attachOrphanLines(perPage, pageFragments, layout, orphanSkews(skews));
    for (std::size_t p = 0; p < pages.size(); ++p)
        pages[p].tables = std::move(perPage[p]);
}

} // namespace

std::string verdictText(const ContinuationVerdict& verdict) {
    if (const auto* continuation = std::get_if<ContinuationVerdict::Continuation>(&verdict.value))
        return std::string("continuation(dropRepeatedHeader: ") +
               (continuation->dropRepeatedHeader ? "true" : "false") + ")";
    if (std::holds_alternative<ContinuationVerdict::NewTable>(verdict.value))
        return "newTable";
    return "undecided";
}

std::string mergeDebugLine(int page, const ContinuationVerdict& verdict,
                           const ExtractedTable& previous, const ExtractedTable& next) {
    const double top = next.bbox ? next.bbox->y : -1.0;
    return "merge p" + std::to_string(page) + ": " + verdictText(verdict) +
           " top=" + shortestDecimal(top) + " cols " + std::to_string(previous.columnCount()) +
           "/" + std::to_string(next.columnCount()) + " hdr " +
           std::to_string(previous.headerRowCount) + "/" + std::to_string(next.headerRowCount) +
           "\n";
}

// A page's tables are merged where they stand: a pair is replaced only once
// its merge is whole, and a page with nothing to merge is left as it was.
void mergeTablesOnEachPage(std::vector<Page>& pages) {
    for (auto& page : pages)
        if (page.tables.size() >= 2)
            SamePageMerge::mergeSamePageTables(page.tables);
}

CrossPageOutcome continueAcrossPages(std::vector<Page>& pages, const AskContinuation& ask,
                                     std::stop_token stop) {
    CrossPageOutcome outcome;
    for (std::size_t j = 1; j < pages.size(); ++j) {
        checkCancellation(stop);
        if (pages[j].tables.empty())
            continue;
        std::size_t i = j;
        while (i > 0 && pages[i - 1].tables.empty())
            --i;
        if (i == 0)
            continue;
        --i;
        const ExtractedTable& previous = pages[i].tables.back();
        const ExtractedTable& next = pages[j].tables.front();
        const int pageBefore = static_cast<int>(j) - 1;
        const bool endsOnPageBefore =
            previous.pages.empty() ? i + 1 == j : previous.pages.back() == pageBefore;
        if (!endsOnPageBefore)
            continue;
        const bool nearTop = next.bbox && next.bbox->y < nearTopFraction;
        ContinuationVerdict verdict = CrossPageRules::continuationVerdict(previous, next, nearTop);
        if (hasSectionHeadingRole(previous) || hasSectionHeadingRole(next))
            verdict = ContinuationVerdict::newTable();
        if (std::holds_alternative<ContinuationVerdict::Undecided>(verdict.value) && ask)
            verdict = ask(previous, next);
        if (std::getenv("VX_DEBUG_MERGE"))
            writeDebug(mergeDebugLine(static_cast<int>(j), verdict, previous, next));
        outcome.verdicts[std::to_string(j)] = verdictText(verdict);
        const auto* continuation = std::get_if<ContinuationVerdict::Continuation>(&verdict.value);
        if (!continuation)
            continue;
        auto columnRoles = previous.columnRoles ? previous.columnRoles : next.columnRoles;
        const auto headerConfidence = previous.headerConfidence;
        // Both tables move into the merge: the table so far grows page by page
        // and is not copied again at each one, and the next page's table is
        // dropped from its page below.
        ExtractedTable merged = CrossPageRules::mergeContinuation(
            std::move(pages[i].tables.back()), std::move(pages[j].tables.front()),
            continuation->dropRepeatedHeader);
        merged.columnRoles = std::move(columnRoles);
        merged.headerConfidence = headerConfidence;
        pages[i].tables.back() = std::move(merged);
        pages[j].tables.erase(pages[j].tables.begin());
        outcome.mergedPages.insert(static_cast<int>(i));
    }
    return outcome;
}

void runContinuationStages(const ExtractionPipeline& pipeline, std::vector<Page>& pages,
                           const TableSkews& skews, const AskContinuation& ask,
                           std::stop_token stop) {
    const PipelineOptions& options = pipeline.options;
    if (RuleSwitch::isRuleEnabled(Rule::sectionHeadingSign))
        for (auto& page : pages)
            SectionTableSigns::applySectionSigns(page.tables, page.fragments);

    mergeTablesOnEachPage(pages);
    traceDocumentStage(options, "samePageMerge", pages, {});

    CrossPageOutcome outcome = continueAcrossPages(pages, ask, std::move(stop));
    for (const int page : outcome.mergedPages)
        for (auto& table : pages[static_cast<std::size_t>(page)].tables)
            HeaderDetector::removeRepeatedHeaderRows(table);
    traceDocumentStage(options, "crossPageMerge", pages, std::move(outcome.verdicts));

    // The fragments do not change between the regrid and the orphan lines, so
    // one header layout serves both. Both steps move only the tables.
    std::optional<ExtractedTable> layout;
    {
        const PageWalk::LentPageFragments fragments(pages);
        layout = HeaderLineLayout::layoutHeaderLines(fragments.lists());
        regridAndInheritRoles(pages, layout);
    }
    traceDocumentStage(options, "regrid", pages, {});

    {
        const PageWalk::LentPageFragments fragments(pages);
        attachOrphans(pages, fragments.lists(), layout, skews);
    }
    traceDocumentStage(options, "orphanLines", pages, {});

    if (RuleSwitch::isRuleEnabled(Rule::postRegridMerge)) {
        mergeTablesOnEachPage(pages);
        traceDocumentStage(options, "postRegridSamePageMerge", pages, {});
    }
}

} // namespace vx::ContinuationStage
