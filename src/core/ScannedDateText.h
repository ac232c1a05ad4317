#pragma once

// Date texts as scans misread them.

#include <optional>
#include <string>
#include <string_view>

namespace vx::StatementDate {

// A day-first date with a four-digit year whose points a scan read as commas
// or spaces ("04 11 2024", "15.06, 2023", "29,05. 2025"), written with points
// ("04.11.2024"); nothing for any other text, or for a day the calendar lacks.
// Only digits, points, commas and spaces may appear, in three groups, with one
// mark (a point or a comma, or a space) and then only spaces between two groups.
std::optional<std::string> dayMonthYearWithPoints(std::string_view printed);

} // namespace vx::StatementDate
