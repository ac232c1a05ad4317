#include "pipeline/HeaderRowStage.h"

#include <algorithm>
#include <utility>

#include "columns/HeaderLineAbove.h"
#include "core/RuleSwitch.h"
#include "grid/CellText.h"
#include "pipeline/AssemblyTrace.h"
#include "platform/concurrency/Slots.h"
#include "platform/concurrency/Tasks.h"
#include "platform/text/Text.h"
#include "statement/BalanceLines.h"

namespace vx::HeaderRowStage {

namespace {

// A column guessed this weakly is put to the cascade when no classifier will look at it later.
constexpr double weakRoleConfidence = 0.5;
// Body rows a table needs before one of its columns is worth a question.
constexpr int minimumBodyRowsToAsk = 3;
// A debit or credit mark after a header word ("Amount Dr") has at most this
// many letters. Reason for the value not recorded.
constexpr int longestIndicatorMark = 2;

std::string joinedSignals(const std::vector<std::string>& signals) {
    std::string text;
    for (std::size_t i = 0; i < signals.size(); ++i) {
        if (i > 0)
            text += ", ";
        text += signals[i];
    }
    return text;
}

// One table, with its detection, through questions and repeated-header removal.
ExtractedTable settleTable(ExtractedTable table, HeaderDetector::Result detection,
                           const ExtractionPipeline& pipeline, AssemblyQuestions::State& state,
                           std::stop_token stop, std::string& signals) {
    if (detection.droppedLeadingRows > 0)
        HeaderDetector::dropLeadingRows(table, detection.droppedLeadingRows);
    const auto& options = pipeline.options;
    if (detection.confidence < options.headerConfidenceToAsk)
        AssemblyQuestions::askHeaderRows(pipeline, table, detection, state, stop);
    if (!pipeline.roleClassifier) {
        for (int column = 0; column < static_cast<int>(detection.roles.size()); ++column) {
            if (detection.roles[static_cast<std::size_t>(column)].confidence >=
                    weakRoleConfidence ||
                state.columnRoleQuestionCount >= options.maxColumnRoleQuestions ||
                table.rowCount() - detection.headerRowCount < minimumBodyRowsToAsk)
                continue;
            AssemblyQuestions::askColumnRole(pipeline, table, column, detection.headerRowCount,
                                             detection.roles, state, stop);
        }
    }
    table.headerRowCount = detection.headerRowCount;
    table.headerConfidence = detection.confidence;
    table.columnRoles = std::move(detection.roles);
    HeaderDetector::removeRepeatedHeaderRows(table);
    signals = joinedSignals(detection.signals);
    return table;
}

// An amount cell, also one whose figure a poor scan garbled while its sign
// mark stayed readable ("1.93458 H" for "1.934,58 H").
bool holdsAmount(std::string_view text) {
    if (CellText::isAmountText(text))
        return true;
    const std::string_view trimmed = text::trimWhitespace(text);
    const std::size_t space = trimmed.rfind(' ');
    if (space == std::string_view::npos)
        return false;
    const std::string_view mark = trimmed.substr(space + 1);
    return mark.size() <= longestIndicatorMark &&
           std::all_of(mark.begin(), mark.end(),
                       [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }) &&
           CellText::isAmountText(trimmed.substr(0, space));
}

} // namespace

bool isBalanceRowWithAmount(const std::vector<std::string>& cells) {
    if (!RuleSwitch::isRuleEnabled(Rule::balanceRowNotHeader))
        return false;
    const bool amount = std::any_of(cells.begin(), cells.end(),
                                    [](const std::string& text) { return holdsAmount(text); });
    if (!amount)
        return false;
    const std::string lowered = text::lowercased(text::joined(cells, " "));
    return BalanceLines::namesBalance(lowered) || BalanceLines::namesBalanceLoosely(lowered);
}

void detectHeaderRows(std::vector<Page>& pages,
                      const std::map<int, ExtractionPipeline::DeferredGrid>& deferredGrids,
                      const ExtractionPipeline& pipeline, AssemblyQuestions::State& state,
                      std::stop_token stop) {
    const bool tracing = isTracing(pipeline.options);
    std::map<std::string, std::string> info;
    const int pageCount = static_cast<int>(pages.size());
    std::vector<std::vector<RulingLine>> rulings;
    rulings.reserve(pages.size());
    // Detection looks at one table and its page's rulings only: every table is
    // measured at once. The questions that follow count against limits shared
    // by the document, so they are asked table by table in order.
    std::vector<std::pair<int, std::size_t>> tableAt;
    for (int pageIndex = 0; pageIndex < pageCount; ++pageIndex) {
        // The deferred grids are keyed by the page's own index.
        rulings.push_back(
            headerRulings(deferredGrids, pages[static_cast<std::size_t>(pageIndex)].index));
        const auto tableCount = pages[static_cast<std::size_t>(pageIndex)].tables.size();
        for (std::size_t t = 0; t < tableCount; ++t)
            tableAt.emplace_back(pageIndex, t);
    }
    const int count = static_cast<int>(tableAt.size());
    Slots<HeaderDetector::Result> detections(count);
    parallelFor(0, count, [&](int k) {
        checkCancellation(stop);
        const auto [pageIndex, t] = tableAt[static_cast<std::size_t>(k)];
        const auto page = static_cast<std::size_t>(pageIndex);
        auto& table = pages[page].tables[t];
        auto detection = HeaderDetector::detectHeader(table, rulings[page], isBalanceRowWithAmount);
        if (detection.headerRowCount == 0 && RuleSwitch::isRuleEnabled(Rule::headerLineAbove)) {
            // Each task changes only its own table; the page's fragments are only read.
            if (auto grown = HeaderLineAbove::withHeaderLineAbove(table, pages[page].fragments)) {
                auto again =
                    HeaderDetector::detectHeader(*grown, rulings[page], isBalanceRowWithAmount);
                if (again.headerRowCount >= 1 && again.droppedLeadingRows == 0) {
                    table = std::move(*grown);
                    detection = std::move(again);
                }
            }
        }
        detections.store(std::move(detection), k);
    });

    for (int k = 0; k < count; ++k) {
        const auto [pageIndex, t] = tableAt[static_cast<std::size_t>(k)];
        checkCancellation(stop);
        auto& tables = pages[static_cast<std::size_t>(pageIndex)].tables;
        std::string signals;
        tables[t] =
            settleTable(std::move(tables[t]), detections.take(k), pipeline, state, stop, signals);
        if (tracing)
            info[tables[t].id.text()] = std::move(signals);
    }
    if (tracing)
        traceDocumentStage(pipeline.options, "headers", pages, std::move(info));
}

std::vector<RulingLine>
headerRulings(const std::map<int, ExtractionPipeline::DeferredGrid>& deferredGrids, int pageIndex) {
    const auto grid = deferredGrids.find(pageIndex);
    if (grid == deferredGrids.end() || grid->second.turns != 0)
        return {};
    return grid->second.rulings;
}

} // namespace vx::HeaderRowStage
