#pragma once

// Dates printed at the start of a description ("12 Jan 2024 Coffee shop",
// "03/01/2024 CARD PAYMENT") or hidden among a row's cells. Every candidate is
// confirmed by the statement date reader; no date value is returned, callers
// read the date text again.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Table.h"

namespace vx::StatementExtractor {

struct SplitDate {
    std::string date; // as printed
    std::string rest; // the text after it

    friend bool operator==(const SplitDate&, const SplitDate&) = default;
};

// A date cut off the start of a text. Broad mode allows separators (",", "·",
// "|", ...) after the date and longer month words; narrow mode needs a space.
// A text that is only a date, or whose rest begins with a year the date did
// not take, is not split.
std::optional<SplitDate> splitLeadingDate(std::string_view text, bool broad);

// A description column carries the dates of its transaction rows when at
// least this share of them (three in four) start with a date. Reason for the
// value not recorded.
inline constexpr double datedRowShare = 0.75;
// The transaction rows a description column's dates are judged on are those
// with an amount, or every body row when fewer than this many have one; with
// fewer still, the column is not judged. Reason for the value not recorded.
inline constexpr int fewestDateCandidates = 3;

// Whether the description column `column` of the table carries the dates of
// its transaction rows: three in four of them start with a date.
bool descriptionCarriesDates(const ExtractedTable& table, int headerRows, int column);

// The first date among the texts: a day and month word ("12 March", "12 Jan
// 2024") or a word that is a whole date.
std::optional<std::string> findDateInTexts(const std::vector<std::string>& texts);

} // namespace vx::StatementExtractor
