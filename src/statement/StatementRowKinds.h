#pragma once

// How transaction extraction tells the kinds of the columns and rows of a
// statement table: columns that look like money or dates whatever their role,
// a body row that repeats the header, rows that carry a date or an amount,
// time words. Total and balance lines are told by the lexicon's words.

#include <array>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/Table.h"

namespace vx::StatementExtractor {

// Whether a text reads as a date, day first or failing that month first.
bool parsesAsDate(std::string_view text);

// At least three body texts, half of them ending in a two-decimal amount.
bool looksLikeMoneyColumn(int column, const ExtractedTable& table, int headerRows);
// At least three body texts, half of them dates.
bool looksLikeDateColumn(int column, const ExtractedTable& table, int headerRows);

// A body row that prints each money column's own header word under it.
bool repeatsHeader(int row, const std::vector<int>& moneyColumns, const ExtractedTable& table,
                   const std::vector<ColumnRole>& roles);

// Whether the first word of some cell of the row is a date.
bool rowHasLeadingDate(int row, const ExtractedTable& table);

// Whether the row carries an amount in a money column (by role or by look),
// and is no summary or total line.
bool rowHasMoneyAmount(int row, const ExtractedTable& table, const std::vector<ColumnRole>& roles,
                       bool dotThousands, const std::set<int>& moneyLookingColumns);

// The leading run of words that are times of day ("10:32", "14:05:09").
std::vector<std::string> leadingTimeWords(const std::vector<std::string>& words);

// The characters of the text that are numbers, in order.
std::string digitsOnly(std::string_view text);

// The fragment of the cell that starts furthest right.
std::optional<TextFragment> descriptionRightmostFragment(const Cell& cell);

std::optional<std::string> firstNonEmptyText(const std::vector<std::string>& texts);

} // namespace vx::StatementExtractor
