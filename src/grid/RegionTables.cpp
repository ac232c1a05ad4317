/*
 * For each table region on a page, several rival readings are built from the same words, scored
 * alike, and one is kept. regionTables drives this: it prepares the regions, gathers each one's
 * words, has buildCandidates list the readings, optionally narrows them with keepPreferred, then
 * scores and picks. Candidates and their scores are matched by index alone, so the list must not
 * change once scoring starts. The column and side-table lookups come from the builder's tables and
 * must be taken before those tables are moved into the candidates.
 */
#include "grid/RegionTables.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "core/RuleSwitch.h"
#include "grid/CellText.h"
#include "grid/GridBuilder.h"
#include "grid/HeaderDetector.h"
#include "grid/RegionPreparation.h"
#include "grid/RegionScores.h"
#include "grid/VisionCellCandidates.h"
#include "platform/text/Text.h"

namespace vx::RegionTables {
namespace {

bool debugRegionsRequested() {
    // Read once, on the first call, so later changes to the environment have no effect. Only
    // presence counts: a variable set to an empty value also turns the output on.
    static const bool requested = std::getenv("VX_DEBUG_REGIONS") != nullptr;
    return requested;
}

bool hasHeaderRow(const ExtractedTable& table) {
    return HeaderDetector::detectHeaderRows(table, {}).headerRowCount >= 1;
}

// Builder output of several tables, some without a header, is a table the
// builder tore apart: scored as "builder-split", which pays for each piece.
std::string builderCandidateName(const std::vector<ExtractedTable>& tables) {
    // A single table, or none at all, stays "builder" even without a header. Three tables of which
    // one lacks a header give "builder-split". Both names start with "builder", so a preference
    // for that prefix matches either.
    if (tables.size() < 2 || std::all_of(tables.begin(), tables.end(), hasHeaderRow))
        return "builder";
    return "builder-split";
}

bool hasTextCell(const ExtractedTable& table) {
    return std::any_of(table.rows.begin(), table.rows.end(), [](const auto& row) {
        return std::any_of(row.begin(), row.end(),
                           [](const Cell& cell) { return !cell.isEmpty(); });
    });
}

std::vector<Candidate> buildCandidates(const Region& region,
                                       const std::vector<TextFragment>& regionFragments,
                                       std::vector<ExtractedTable> builderTables, int page,
                                       const BoundingBox& box, bool trustRegionBoxes,
                                       bool sideBySide) {
    std::vector<Candidate> candidates;
    // The builder's entry goes in first and unconditionally, so the list is never empty and index
    // 0 is a usable fallback. The tables are copied, not moved, because the row and column
    // rebuilds below still read them.
    candidates.push_back({builderCandidateName(builderTables), builderTables});
    // Two tables printed side by side: the recogniser's grid spans both
    // halves, so each of its rows would join lines of the two tables. Only
    // the builder reads the halves one after the other.
    if (sideBySide)
        return candidates;
    const bool hasCells = !region.cells.empty();
    if (hasCells) {
        ExtractedTable refilled = refillVisionTable(region, regionFragments);
        refilled.pages = {page};
        candidates.push_back({"vision-refilled", {std::move(refilled)}});
    }
    // The recogniser's own text competes only when the caller trusts its boxes and at least one
    // cell holds text; a table with no rows fails that test too.
    if (trustRegionBoxes && hasTextCell(region.table))
        candidates.push_back({"vision-raw", {region.table}});
    if (hasCells) {
        // An empty result means this rebuild does not apply, and no candidate is added for it.
        if (auto rows =
                visionRowsTable(region, region.cells, builderTables, regionFragments, page, box))
            candidates.push_back({"vision-rows", {std::move(*rows)}});
        if (auto columns =
                visionColumnsTable(region, region.cells, builderTables, regionFragments, page, box))
            candidates.push_back({"vision-columns", {std::move(*columns)}});
    }
    return candidates;
}

KeyFragments keyFragmentsOf(const std::vector<TextFragment>& regionFragments) {
    KeyFragments keys;
    for (const auto& fragment : regionFragments) {
        // These are the words a candidate is charged for losing. The date test gets trimmed text,
        // while the amount test gets the text as it stands.
        if (CellText::isAmountText(fragment.text) ||
            CellText::isDateLikeText(text::trimWhitespace(fragment.text)))
            keys.insert(fragment);
    }
    return keys;
}

void keepPreferred(std::vector<Candidate>& candidates, std::string_view preference) {
    const auto preferred = [&](const Candidate& candidate) {
        return std::string_view(candidate.name).starts_with(preference);
    };
    // The preference is a prefix: "vision" keeps "vision-refilled", "vision-raw", "vision-rows"
    // and "vision-columns". When nothing matches, the list is left whole, because the caller
    // indexes into it and needs at least one entry.
    if (std::any_of(candidates.begin(), candidates.end(), preferred))
        std::erase_if(candidates,
                      [&](const Candidate& candidate) { return !preferred(candidate); });
}

std::string shapes(const std::vector<ExtractedTable>& tables) {
    std::string text;
    for (const auto& table : tables) {
        if (!text.empty())
            text += ',';
        // Rows come first: tables of 3 rows by 4 columns and 2 by 5 give "3x4,2x5".
        text += std::to_string(table.rowCount()) + "x" + std::to_string(table.columnCount());
    }
    return text;
}

std::string formatEdge(double value) {
    char buffer[64];
    // Three decimals, so 0.12345 becomes "0.123"; snprintf cuts off a number too long for the
    // buffer instead of writing past it.
    std::snprintf(buffer, sizeof buffer, "%.3f", value);
    return buffer;
}

void writeDebugLine(int page, int region, const BoundingBox& box, const std::string& picked,
                    const std::vector<Candidate>& candidates,
                    const std::vector<CandidateScore>& scores) {
    std::string line = "regions p" + std::to_string(page) + " r" + std::to_string(region) +
                       " box=" + formatEdge(box.y) + "-" + formatEdge(box.maxY()) +
                       " pick=" + picked;
    // Each entry reads name=score[shapes]t<torn>l<lost>, for example "builder=5[3x4]t0l1".
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        line += " " + candidates[i].name + "=" + std::to_string(scores[i].value) + "[" +
                shapes(candidates[i].tables) + "]t" + std::to_string(scores[i].torn) + "l" +
                std::to_string(scores[i].lost);
    }
    line += "\n";
    std::cerr << line << std::flush;
}

Trace traceOf(int region, const BoundingBox& box, const std::string& picked,
              const std::vector<Candidate>& candidates, const std::vector<CandidateScore>& scores) {
    // The trace holds copies of the tables, so a sink may keep it after the region's candidates
    // are gone.
    Trace trace{region, box, picked, {}};
    for (std::size_t i = 0; i < candidates.size(); ++i)
        trace.candidates.push_back({candidates[i].name, scores[i].value, scores[i].conflated,
                                    scores[i].lost, candidates[i].tables});
    return trace;
}

bool isGridShaped(const ExtractedTable& table) {
    return table.rowCount() >= 2 && table.columnCount() >= 2;
}

} // namespace

std::optional<Result> regionTables(std::vector<Region> regions,
                                   const std::vector<TextFragment>& fragments, int page,
                                   bool trustRegionBoxes, std::optional<double> skew,
                                   std::optional<std::string_view> gridPreference,
                                   double aspectRatio, const BuildGrid& buildGrid,
                                   const TraceSink& traceSink) {
    std::vector<TextFragment> words;
    // Everything below works from this filtered list, so watermark text can neither shape a grid
    // nor count as a region's content.
    std::copy_if(fragments.begin(), fragments.end(), std::back_inserter(words),
                 [](const TextFragment& fragment) { return fragment.role != TextRole::watermark; });

    std::vector<Region> prepared =
        mergeRegionsUnderSideBySide(mergeStackedRegions(std::move(regions)), words);
    // The conditions are tested before the call, so the extra grid over the whole page's words is
    // built only when it will be used.
    if (trustRegionBoxes && !prepared.empty() &&
        RuleSwitch::isRuleEnabled(Rule::regionCoversPageTable))
        prepared = coverPageTables(std::move(prepared), buildGrid(words));
    if (prepared.empty())
        return std::nullopt;
    // Runs parallel to the prepared regions and is filled before the loop, since preparing one
    // region takes the boxes of all of them. A region without a box keeps its empty slot, so
    // indexes still line up.
    std::vector<std::optional<BoundingBox>> boxes;
    for (const auto& region : prepared)
        boxes.push_back(regionBox(region));
    const bool hasPreference = gridPreference && !gridPreference->empty();

    Result result;
    // A region of two pages side by side: the regions below it may hold the
    // rest of its longer half.
    bool anySideBySide = false;
    for (std::size_t index = 0; index < prepared.size(); ++index) {
        const Region& region = prepared[index];
        if (!boxes[index])
            continue;
        const PreparedRegion preparedRegion =
            prepareRegion(region, index, boxes, words, trustRegionBoxes);
        const BoundingBox& box = preparedRegion.box;
        const std::vector<TextFragment> regionFragments = fragmentsInBox(preparedRegion.pool, box);
        // A region without words records no pick, so it has no say in whether the page yields a
        // result.
        if (regionFragments.empty())
            continue;

        std::vector<ExtractedTable> builderTables =
            region.pageTables.empty() ? buildGrid(regionFragments) : region.pageTables;
        // Both lookups read the builder's tables, which are moved away when the candidates are
        // built; taken later they would see emptied tables.
        const ColumnOfFragment columnOf = conflationColumns(builderTables);
        const TableOfFragment sideTableOf = sideBySideTableOf(builderTables);
        const bool sideBySide =
            GridBuilder::holdsSideBySideTables(regionFragments, GridBuilder::Options{});
        anySideBySide = anySideBySide || sideBySide;
        std::vector<Candidate> candidates =
            buildCandidates(region, regionFragments, std::move(builderTables), page, box,
                            trustRegionBoxes, sideBySide);
        const KeyFragments keys = keyFragmentsOf(regionFragments);
        const LineKey lineKey = chooseLineKey(regionFragments, skew, aspectRatio);
        // Filtering has to come before scoring, as removing a candidate afterwards would shift it
        // against its score.
        if (hasPreference)
            keepPreferred(candidates, *gridPreference);

        std::vector<CandidateScore> scores;
        for (const auto& candidate : candidates)
            scores.push_back(
                scoreCandidate(candidate, candidates, columnOf, keys, lineKey, sideTableOf));
        // If the scores name no winner, the first candidate stands: the builder's, or the first
        // one the preference left.
        const std::size_t best = pickCandidate(scores).value_or(0);
        const int regionIndex = static_cast<int>(index);
        const std::string& picked = candidates[best].name;

        if (debugRegionsRequested())
            writeDebugLine(page, regionIndex, box, picked, candidates, scores);
        if (traceSink)
            traceSink(traceOf(regionIndex, box, picked, candidates, scores));
        // The pick is recorded even if none of its tables has 2 rows and 2 columns, so a result
        // can hold picks but no tables.
        result.picks.push_back({regionIndex, picked, scores[best].value});
        for (const auto& table : candidates[best].tables) {
            if (isGridShaped(table))
                result.tables.push_back(table);
        }
    }
    // One region scoring 1 or more keeps the tables of every picked region: scores 0 and 3 return
    // both regions' tables, while 0 and 0, or no picks at all, return nothing.
    const bool anyScored = std::any_of(result.picks.begin(), result.picks.end(),
                                       [](const Pick& pick) { return pick.score >= 1; });
    if (!anyScored)
        return std::nullopt;
    // Reordering waits until the loop has ended because it needs the tables of all regions
    // together.
    if (anySideBySide)
        result.tables = GridBuilder::tablesHalfByHalf(std::move(result.tables));
    return result;
}

} // namespace vx::RegionTables
