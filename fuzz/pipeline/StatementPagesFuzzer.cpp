// The tables of a whole document go through the continuation regrid, role
// inheritance and orphan lines together, and every column is described for the
// model. Stored documents are read back from disk, so any list of tables
// (ragged rows, guesses that do not fit, odd coordinates and header counts)
// must come through in bounded time without a crash. The input is a JSON array
// of tables; bytes that do not decode are dropped.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "columns/ColumnContextText.h"
#include "columns/ContinuationRegrid.h"
#include "columns/HeaderLineLayout.h"
#include "columns/OrphanLines.h"
#include "columns/RoleInheritance.h"
#include "core/Table.h"
#include "decisions/KeywordLayaRuntime.h"
#include "pipeline/ColumnRoleClassifier.h"

namespace {

constexpr std::size_t kMostTables = 8;
constexpr std::size_t kMostPages = 4;
constexpr int kMostRows = 60;
constexpr std::size_t kMostColumns = 10;

bool isSmallEnough(const std::vector<vx::ExtractedTable>& tables) {
    if (tables.size() > kMostTables)
        return false;
    for (const auto& table : tables) {
        if (table.rowCount() > kMostRows)
            return false;
        for (const auto& row : table.rows)
            if (row.size() > kMostColumns)
                return false;
    }
    return true;
}

std::size_t pageOf(const vx::ExtractedTable& table) {
    if (table.pages.empty() || table.pages.front() < 0)
        return 0;
    return std::min(static_cast<std::size_t>(table.pages.front()), kMostPages - 1);
}

bool everyRowReaches(const vx::ExtractedTable& table, int column) {
    for (const auto& row : table.rows)
        if (static_cast<std::size_t>(column) >= row.size())
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vx;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<ExtractedTable> tables;
    try {
        tables = json::decode<std::vector<ExtractedTable>>(text);
    } catch (const Error&) {
        return 0;
    }
    if (!isSmallEnough(tables))
        return 0;

    std::vector<std::vector<TextFragment>> pageFragments(kMostPages);
    for (const auto& table : tables)
        for (const auto& row : table.rows)
            for (const auto& cell : row)
                for (const auto& fragment : cell.fragments) {
                    // A stray line outside the tables, as a grid may leave one.
                    auto loose = fragment;
                    loose.provenance.bbox.y += 0.5;
                    pageFragments[pageOf(table)].push_back(fragment);
                    pageFragments[pageOf(table)].push_back(std::move(loose));
                }

    const auto fallback = HeaderLineLayout::layoutHeaderLines(pageFragments);
    (void)ContinuationRegrid::regridContinuationTables(tables, fallback);
    (void)RoleInheritance::inheritColumnRoles(tables, fallback);

    std::vector<std::vector<ExtractedTable>> pageTables(kMostPages);
    for (const auto& table : tables)
        pageTables[pageOf(table)].push_back(table);
    const std::vector<std::optional<OrphanLines::PageSkew>> skews{
        std::nullopt, OrphanLines::PageSkew{0.01, 0.77}};
    (void)OrphanLines::attachOrphanLines(pageTables, pageFragments, fallback, skews);

    const ColumnRoleClassifier classifier(std::make_shared<KeywordLayaRuntime>(32), 0.6,
                                          ColumnRoleQuestion::Style::sentence,
                                          ColumnRoleQuestion::OptionStyle::labelDesc);
    for (const auto& page : pageTables) {
        for (const auto& table : page) {
            (void)ColumnRoleQuestion::tablePreviewText(table);
            (void)ColumnRoleQuestion::documentPreviewText(table, "bank_statement");
            bool rectangular = true;
            for (int column = 0; column < table.columnCount(); ++column) {
                if (!everyRowReaches(table, column)) {
                    rectangular = false;
                    continue;
                }
                for (const auto style : allCases<ColumnRoleQuestion::Style>())
                    (void)ColumnRoleQuestion::columnContextText(table, column, table.headerRowCount,
                                                                std::nullopt, 6, style);
                (void)ColumnRoleQuestion::describeColumnForQuestion(table, column,
                                                                    table.headerRowCount);
            }
            if (rectangular)
                (void)ColumnRoleClassifier::roleGuessesFromOutput(
                    classifier.classifyColumns(table, table.headerRowCount, std::nullopt));
        }
    }
    return 0;
}
