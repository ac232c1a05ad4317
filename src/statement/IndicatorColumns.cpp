#include "statement/IndicatorColumns.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/Lexicon.h"
#include "core/LineWords.h"
#include "core/RuleSwitch.h"
#include "platform/text/Text.h"

namespace vx::StatementExtractor {
namespace {

bool isIndicatorWord(std::string_view value) {
    return LineWords(value).markerSign().has_value();
}

// Lower-cased, trimmed, non-empty texts of a column in rows [from, end).
std::vector<std::string> columnValues(const ExtractedTable& table, int column, int from) {
    std::vector<std::string> values;
    for (int r = std::max(from, 0); r < table.rowCount(); ++r) {
        const auto& cells = table.rows[static_cast<std::size_t>(r)];
        if (column < 0 || static_cast<std::size_t>(column) >= cells.size())
            continue;
        const auto& cellText = cells[static_cast<std::size_t>(column)].text;
        if (!cellText)
            continue;
        std::string value = text::lowercased(text::trimWhitespace(*cellText));
        if (!value.empty())
            values.push_back(std::move(value));
    }
    return values;
}

bool allIndicatorWords(const std::vector<std::string>& values) {
    return std::all_of(values.begin(), values.end(),
                       [](const std::string& value) { return isIndicatorWord(value); });
}

// A column is a column of debit and credit markers when it holds at least this
// many values, at least indicatorShare of them markers ("CR", "DR", "C",
// "D"); shorter columns fall to the stricter test of isIndicatorColumn.
// Reason for the values not recorded.
constexpr int fewestIndicatorValues = 3;
constexpr double indicatorShare = 0.8;

} // namespace

std::optional<int> findIndicatorColumn(const ExtractedTable& table, int headerRows) {
    for (int column = 0; column < table.columnCount(); ++column) {
        const std::vector<std::string> values = columnValues(table, column, headerRows);
        const auto indicators = std::count_if(
            values.begin(), values.end(), [](const std::string& v) { return isIndicatorWord(v); });
        if (values.size() >= fewestIndicatorValues &&
            static_cast<double>(indicators) >= indicatorShare * static_cast<double>(values.size()))
            return column;
        if (RuleSwitch::isRuleEnabledForTable(Rule::shortIndicatorColumn, table) &&
            !values.empty() && allIndicatorWords(values) &&
            isIndicatorColumn(table, column, headerRows))
            return column;
    }
    return std::nullopt;
}

bool isIndicatorColumn(const ExtractedTable& table, int column, int headerRows) {
    const int n = std::min(table.rowCount(), std::max(headerRows, 0));
    if (n >= 1) {
        std::string header;
        for (int r = 0; r < n; ++r) {
            const auto& cells = table.rows[static_cast<std::size_t>(r)];
            if (column < 0 || static_cast<std::size_t>(column) >= cells.size())
                continue;
            if (const auto& cellText = cells[static_cast<std::size_t>(column)].text; cellText) {
                if (!header.empty())
                    header.push_back(' ');
                header.append(*cellText);
            }
        }
        // Its words as runs of letters: "Cr/Dr" gives cr and dr.
        if (Lexicon::holdsWords(Lexicon::Term::indicatorHeading, LineWords(header).letterRuns()))
            return true;
    }
    // A column beyond the guesses has no guess to consult.
    if (table.columnRoles && column >= 0 &&
        static_cast<std::size_t>(column) < table.columnRoles->size()) {
        const ColumnRoleGuess& guess = (*table.columnRoles)[static_cast<std::size_t>(column)];
        if (guess.role == ColumnRole::debit || guess.role == ColumnRole::credit)
            return true;
        if (n == 0 && guess.role == ColumnRole::other &&
            (guess.source == "header" || guess.source == "inherited")) {
            const std::vector<std::string> values = columnValues(table, column, 0);
            return !values.empty() && allIndicatorWords(values);
        }
    }
    return false;
}

} // namespace vx::StatementExtractor
