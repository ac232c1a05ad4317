// Tables reach header detection and the role cascade from any document, and
// stored tables are read back from disk: any table (ragged rows, spans and
// geometry that do not fit, odd header counts) must give a detection, edits
// and roles in bounded time, never a crash. The input is a table in its JSON
// form; bytes that do not decode are dropped.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "columns/AllowedLabels.h"
#include "columns/RoleCascade.h"
#include "core/Table.h"
#include "grid/HeaderDetector.h"

namespace {

// Beyond these the work per input grows without telling us anything new.
constexpr int kMostRows = 200;
constexpr int kMostColumns = 12;

bool isSmallEnough(const vx::ExtractedTable& table) {
    if (table.rowCount() > kMostRows)
        return false;
    for (const auto& row : table.rows) {
        if (row.size() > static_cast<std::size_t>(kMostColumns))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vx;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    ExtractedTable table;
    try {
        table = json::decode<ExtractedTable>(text);
    } catch (const Error&) {
        return 0;
    }
    if (!isSmallEnough(table))
        return 0;

    const std::vector<RulingLine> rulings = {
        makeRulingLine(RulingLine::Axis::horizontal, 0.12, 0, 1),
        makeRulingLine(RulingLine::Axis::vertical, 0.5, 0, 1)};
    const HeaderDetector::Result result = HeaderDetector::detectHeader(table, rulings);
    HeaderDetector::dropLeadingRows(table, result.droppedLeadingRows);
    table.headerRowCount = result.headerRowCount;
    (void)HeaderDetector::removeRepeatedHeaderRows(table);

    const int headerRows = table.headerRowCount;
    const auto rules = HeaderDetector::rolesFromHeaderText(table, headerRows);
    for (int column = 0; column < table.columnCount(); ++column) {
        // Callers pass only columns every row reaches.
        bool reachesEveryRow = true;
        for (const auto& row : table.rows)
            reachesEveryRow = reachesEveryRow && static_cast<std::size_t>(column) < row.size();
        if (reachesEveryRow)
            (void)ColumnRoleQuestion::columnKind(table, column, headerRows);
    }

    RoleCascade::ModelAnswers answers;
    std::size_t byte = 0;
    for (const int column : RoleCascade::openColumns(table, rules, headerRows)) {
        RoleCascade::LabelProbabilities probabilities{};
        for (double& p : probabilities)
            p = size == 0 ? 0.1 : data[byte++ % size] / 255.0;
        answers.emplace(column, probabilities);
    }
    (void)RoleCascade::decideRoles(table, rules, headerRows, std::nullopt, false);
    (void)RoleCascade::decideRoles(table, rules, headerRows, answers, true);
    (void)RoleCascade::decideRolesUnion(table, rules, headerRows, answers);
    return 0;
}
