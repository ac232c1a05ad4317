#include "pipeline/PageTables.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/Lexicon.h"
#include "core/LineWords.h"
#include "core/RuleSwitch.h"
#include "grid/CellText.h"
#include "grid/HeaderKeywords.h"
#include "grid/LeadColumnSplit.h"
#include "pipeline/TurnedPage.h"
#include "platform/text/Text.h"

namespace vx {

namespace {

// Fewer words than this outside the regions make no table worth looking for.
constexpr std::size_t minOutsideWords = 12;
constexpr double regionMargin = 0.005;

double boxTop(const ExtractedTable& table) {
    return table.bbox ? table.bbox->y : 0;
}

void sortByTop(std::vector<ExtractedTable>& tables) {
    std::stable_sort(tables.begin(), tables.end(),
                     [](const auto& a, const auto& b) { return boxTop(a) < boxTop(b); });
}

bool insideGrown(const BoundingBox& box, const BoundingBox& word) {
    const double cx = word.x + word.width * 0.5;
    const double cy = word.y + word.height * 0.5;
    const double left = box.x - regionMargin;
    const double top = box.y - regionMargin;
    return left <= cx && cx <= left + (box.width + 2 * regionMargin) && top <= cy &&
           cy <= top + (box.height + 2 * regionMargin);
}

// A first row whose cells name a date column and a money column.
bool opensWithTransactionHeadings(const std::vector<std::vector<std::string>>& grid) {
    if (grid.empty() || !RuleSwitch::isRuleEnabled(Rule::headedShortTransactionTable))
        return false;
    bool date = false;
    bool money = false;
    for (const auto& text : grid.front()) {
        const auto role = HeaderKeywords::roleForHeaderText(text);
        date = date || role == ColumnRole::date;
        money = money || role == ColumnRole::debit || role == ColumnRole::credit ||
                role == ColumnRole::amount;
    }
    return date && money;
}

// A table looks like transactions with at least this many columns and this
// many rows holding a date and an amount. Reason for the values not recorded.
constexpr int fewestTransactionColumns = 3;
constexpr int fewestTransactionRows = 3;

std::string_view firstFilled(const std::vector<std::string>& row) {
    for (const auto& text : row)
        if (!text::trimWhitespace(text).empty())
            return text::trimWhitespace(text);
    return {};
}

// A section of a few transactions printed apart from the others, as a card
// statement prints its payments, credits and fees: each of its rows with an
// amount opens with a date or totals the section, and a line without figures
// names the amount column above the amounts or a total closes the section.
bool isDatedSection(const std::vector<std::vector<std::string>>& grid) {
    if (!RuleSwitch::isRuleEnabled(Rule::datedSectionTable))
        return false;
    int dated = 0;
    bool named = false;
    bool totalled = false;
    for (const auto& row : grid) {
        const bool amount = std::any_of(row.begin(), row.end(), [](const std::string& text) {
            return CellText::isAmountText(text);
        });
        const std::string_view first = firstFilled(row);
        if (amount) {
            if (CellText::isDateLikeText(first))
                ++dated;
            else if (LineWords(first).opensAsTotal())
                totalled = true;
            else
                return false;
            continue;
        }
        if (std::any_of(row.begin(), row.end(),
                        [](const std::string& text) { return CellText::isDateLikeText(text); }))
            continue;
        named = named || std::any_of(row.begin(), row.end(), [](const std::string& text) {
                    return HeaderKeywords::roleForHeaderText(text) == ColumnRole::amount;
                });
    }
    return dated >= 1 && (named || totalled);
}

// Three rows or more that each hold a date and an amount, in a table of at
// least three columns; under column headings that name a date and a money
// column, a date and an amount are enough (the last page of a statement may
// hold a single transaction, wrapped with its amount on a line of its own).
bool looksLikeTransactions(const ExtractedTable& table) {
    if (table.columnCount() < fewestTransactionColumns)
        return false;
    const auto grid = table.textGrid();
    int rows = 0;
    bool anyDate = false;
    bool anyAmount = false;
    for (const auto& row : grid) {
        const bool date = std::any_of(row.begin(), row.end(), [](const std::string& text) {
            return CellText::isDateLikeText(text);
        });
        const bool amount = std::any_of(row.begin(), row.end(), [](const std::string& text) {
            return CellText::isAmountText(text);
        });
        rows += date && amount ? 1 : 0;
        anyDate = anyDate || date;
        anyAmount = anyAmount || amount;
    }
    return rows >= fewestTransactionRows ||
           (anyDate && anyAmount && opensWithTransactionHeadings(grid)) || isDatedSection(grid);
}

void writeDebugLine(int page, std::size_t outsideWords, const std::vector<ExtractedTable>& tables,
                    const std::vector<bool>& flags) {
    std::string line =
        "outside p" + std::to_string(page) + ": " + std::to_string(outsideWords) + " words → ";
    for (std::size_t k = 0; k < tables.size(); ++k) {
        char top[32];
        std::snprintf(top, sizeof top, "%.3f", tables[k].bbox ? tables[k].bbox->y : -1.0);
        line += (k ? " " : "") + std::to_string(tables[k].rowCount()) + "x" +
                std::to_string(tables[k].columnCount()) + "@" + top;
    }
    line += " like [";
    for (std::size_t k = 0; k < flags.size(); ++k)
        line += std::string(k ? ", " : "") + (flags[k] ? "true" : "false");
    line += "]\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

} // namespace

std::optional<std::string_view> gridPreferenceOf(const PipelineOptions& options) {
    if (!options.gridPreference)
        return std::nullopt;
    return *options.gridPreference;
}

RegionTables::TraceSink collectingTraceSink(const PipelineOptions& options,
                                            std::vector<RegionTables::Trace>& candidates) {
    if (!options.trace)
        return {};
    return [&candidates](const RegionTables::Trace& trace) { candidates.push_back(trace); };
}

std::vector<ExtractedTable> regionAndGridTables(const ExtractionPipeline& pipeline,
                                                const ExtractionPipeline::DeferredGrid& grid,
                                                const std::vector<TextFragment>& fragments,
                                                int page) {
    std::vector<TextFragment> words;
    for (const TextFragment& fragment : fragments)
        if (!fragment.role)
            words.push_back(fragment);
    if (grid.turns != 0)
        words = TurnedPage::unrotateFragments(words, grid.turns);

    const auto& options = pipeline.options;
    const auto buildTables = [&](const std::vector<TextFragment>& found) {
        return pipeline.gridBuilder.buildPageTables(found, page, grid.rulings);
    };
    std::vector<RegionTables::Trace> candidates;
    auto regionResult = RegionTables::regionTables(grid.regions, words, page, false, std::nullopt,
                                                   gridPreferenceOf(options), 1.0, buildTables,
                                                   collectingTraceSink(options, candidates));

    std::vector<ExtractedTable> tables;
    if (!regionResult) {
        // Without regions the page-wide grid is all there is: a page of
        // entries wrapped over two lines still holds a table.
        GridBuilder pageWide = pipeline.gridBuilder;
        pageWide.options.countWrappedEntryMoney = true;
        tables = pageWide.buildPageTables(words, page, grid.rulings);
    } else {
        std::vector<BoundingBox> occupied;
        for (const auto& region : grid.regions)
            if (region.table.bbox)
                occupied.push_back(*region.table.bbox);
        for (const auto& table : regionResult->tables)
            if (table.bbox)
                occupied.push_back(*table.bbox);
        std::vector<TextFragment> outside;
        for (const auto& word : words) {
            const bool inside = std::any_of(occupied.begin(), occupied.end(), [&](const auto& box) {
                return insideGrown(box, word.bbox());
            });
            if (!inside)
                outside.push_back(word);
        }
        tables = std::move(regionResult->tables);
        if (outside.size() >= minOutsideWords) {
            std::vector<ExtractedTable> built = buildTables(outside);
            sortByTop(built);
            std::vector<bool> flags;
            for (const auto& table : built)
                flags.push_back(looksLikeTransactions(table));
            if (std::getenv("VX_DEBUG_REGIONS"))
                writeDebugLine(page, outside.size(), built, flags);
            const auto flaggedWithColumns = [&](std::size_t k, int columns) {
                return flags[k] && built[k].columnCount() == columns;
            };
            for (std::size_t k = 0; k < built.size(); ++k) {
                const int columns = built[k].columnCount();
                if (flags[k] || (k > 0 && flaggedWithColumns(k - 1, columns)) ||
                    (k + 1 < built.size() && flaggedWithColumns(k + 1, columns)))
                    tables.push_back(std::move(built[k]));
            }
            sortByTop(tables);
        }
    }

    if (options.splitLeadColumn)
        for (auto& table : tables)
            table = LeadColumnSplit::splitLeadColumn(std::move(table), 0.0, 1.0);

    Page result =
        makePage(page, TextSource::textLayer, {}, std::move(tables), PageRole::unknown, {}, {});
    if (grid.turns % 4 != 0)
        result = TurnedPage::unrotatePage(result, grid.turns);

    if (options.trace) {
        PipelineTrace trace;
        trace.stage = "candidates";
        trace.page = page;
        trace.pages = {result};
        trace.info["words"] = std::to_string(words.size());
        trace.candidates = std::move(candidates);
        options.trace(trace);
    }
    return std::move(result.tables);
}

} // namespace vx
