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

// The shape of a date text: each ASCII digit written "d", every other
// character as it stands ("21/07" has the shape "dd/dd").
std::string dateShape(std::string_view printed);

// The one reading of a date text a scan misread that has `shape`, the shape of
// the statement's other dates: the spaces beside its marks left out ("21 /07"
// for "21/07"), and a mark the scan read as a stroke ("1", "l", "I", "|", "!")
// put back where the shape has a mark ("07107" for "07/07"). The digits are
// never changed. Nothing when the text has the shape already, or no such
// reading has it.
std::optional<std::string> dateInShape(std::string_view printed, std::string_view shape);

} // namespace vx::StatementDate
