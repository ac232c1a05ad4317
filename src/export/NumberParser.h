#pragma once

// Decides which cell texts of an exported table become real numbers in a
// workbook, and with which cell format. Anything that could be read two ways
// stays text: a wrong number in a spreadsheet is worse than a number left as text.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx::NumberParser {

enum class Style { dotDecimal, commaDecimal, unknown };

struct Parsed {
    // Plain form: an optional leading "-", ASCII digits, at most one "." as
    // decimal mark, no grouping; decimals as printed, trailing zeros kept.
    std::string value;
    // The workbook cell format: 0 General, 2 grouped, 3 grouped with two
    // decimals, 4 two decimals.
    int styleIndex = 0;

    friend bool operator==(const Parsed&, const Parsed&) = default;
};

// Votes on the decimal mark over all body cells of one table.
Style detectStyle(const std::vector<std::string>& texts);
// One cell text under the table's style; nothing when it is not safely a number.
std::optional<Parsed> parse(std::string_view text, Style style);

} // namespace vx::NumberParser
