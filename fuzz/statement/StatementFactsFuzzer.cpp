// Summary lines, label cells, section headings and the tables joined across
// pages all come from PDF text layers and OCR. The input's lines are read as page
// lines and, split at tabs, as the rows of a table laid out on a page: whatever
// they hold, the readers give a value or nothing, never crash or hang, and the
// values they give keep their promises.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "statement/CrossPageContinuation.h"
#include "statement/KeyValueMetadata.h"
#include "statement/PrintedTotals.h"
#include "statement/SectionSigns.h"

namespace {

void check(bool condition) {
    if (!condition)
        __builtin_trap();
}

std::vector<std::string> split(std::string_view text, char separator) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(separator, start);
        if (end == std::string_view::npos)
            end = text.size();
        pieces.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

void checkMagnitude(const std::optional<double>& figure) {
    if (figure)
        check(std::isfinite(*figure) && *figure >= 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vx;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto lines = split(text, '\n');

    const PrintedTotals totals = StatementExtractor::findPrintedTotals(lines);
    checkMagnitude(totals.opening);
    checkMagnitude(totals.closing);
    checkMagnitude(totals.credits);
    checkMagnitude(totals.debits);
    checkMagnitude(StatementExtractor::findLabelledAmount({lines.front()}, lines));

    // Each line a row of the page, its tab-separated pieces the cells.
    Page page;
    std::vector<std::vector<Cell>> rows;
    for (std::size_t r = 0; r < lines.size(); ++r) {
        const double y = 0.1 + 0.008 * static_cast<double>(r % 100);
        std::vector<Cell> row;
        const auto pieces = split(lines[r], '\t');
        for (std::size_t c = 0; c < pieces.size(); ++c) {
            TextFragment fragment{
                pieces[c],
                Provenance(0, {0.05 + 0.15 * static_cast<double>(c % 6), y, 0.1, 0.01},
                           TextSource::textLayer, 1.0),
                std::nullopt, std::nullopt, std::nullopt};
            page.fragments.push_back(fragment);
            row.push_back(r == 0 ? cellFromFragments({}) : cellFromFragments({fragment}));
        }
        rows.push_back(std::move(row));
    }
    check(StatementExtractor::pageTextLines(page).size() <= page.fragments.size());

    for (const auto& line : lines) {
        const auto role = SectionTableSigns::headingSign(line);
        check(!role || *role == ColumnRole::debit || *role == ColumnRole::credit);
        (void)SectionTableSigns::isTotalOrAmountLine(line);
        if (const auto field = KeyValueMetadata::labelField(line))
            (void)KeyValueMetadata::isPlausibleFieldValue(line, *field);
    }

    auto table =
        makeExtractedTable(Uuid(), {0}, std::nullopt, std::move(rows), 1, false, std::nullopt);
    (void)KeyValueMetadata::extractKeyValueMetadata(std::nullopt, {table});
    std::vector<ColumnRoleGuess> roles(static_cast<std::size_t>(table.columnCount()),
                                       {ColumnRole::description, 0.9, "header"});
    if (!roles.empty())
        roles.back().role = ColumnRole::amount;
    table.columnRoles = roles;
    for (int column = 0; column < table.columnCount(); ++column)
        (void)SectionTableSigns::amountColumnIsSigned(table, column);
    std::vector<ExtractedTable> tables{table, table};
    tables[1].bbox = BoundingBox{0.05, 0.5, 0.9, 0.3};
    SectionTableSigns::applySectionSigns(tables, page.fragments);
    for (const auto& signedTable : tables)
        if (!roles.empty()) {
            const auto role = signedTable.columnRoles->back().role;
            check(role == ColumnRole::amount || role == ColumnRole::debit ||
                  role == ColumnRole::credit);
        }

    auto next = table;
    next.pages = {1};
    // The same table on the next page continues it, unless it prints no money
    // in its money columns: then it is a table of its own.
    const auto verdict = CrossPageRules::continuationVerdict(table, next, true);
    const auto* continuation = std::get_if<ContinuationVerdict::Continuation>(&verdict.value);
    if (continuation == nullptr) {
        check(verdict == ContinuationVerdict::newTable());
        return 0;
    }
    const auto merged =
        CrossPageRules::mergeContinuation(table, next, continuation->dropRepeatedHeader);
    check(merged.rowCount() == 2 * table.rowCount() - (continuation->dropRepeatedHeader ? 1 : 0));
    return 0;
}
