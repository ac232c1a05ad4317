#pragma once

// Card and some bank statements list transactions in sections ("Payments and
// credits", "Fees charged") with one unsigned amount column whose direction only
// the section heading gives. The heading printed just above such a table, or a
// title row inside it, turns the amount column into a debit or a credit column.
//
// The words of headings are the lexicon's, in English and the other
// languages statements are read in.
//
// Rule::sectionHeadingSign is asked for the process, and per table.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Geometry.h"
#include "core/Table.h"

namespace vx::SectionTableSigns {

// The source of a column role read from a section heading. A table carrying it
// is a section of its own and is never joined to the table before it.
inline constexpr std::string_view headingSource = "section-heading";
// The confidence of a role read from a section heading.
inline constexpr double headingConfidence = 0.95;

// Whether some column of the table took its role from a section heading.
bool isSectionTable(const ExtractedTable& table);

// For each table of the page, in order: when it has column roles with an amount
// column and no balance, debit or credit column (or, while Rule::loneMoneyColumn
// is on, dates, descriptions and one money column only its content called a
// balance), and that column carries no signs of its own, the heading above it
// may make that column a debit or a credit column (confidence 0.95, source
// "section-heading"). Headings are looked for only below the tables before it
// on the page.
void applySectionSigns(std::vector<ExtractedTable>& tables,
                       const std::vector<TextFragment>& fragments);

// The role the table's heading gives its amount column. The heading is the
// nearest line of page text above the table within 0.055 of the page height and
// below previousBottom, leaving out totals and amount lines; failing that, the
// first row of a table with more than one header row. A line of column
// headings right above the table is passed over for the line above it
// (Rule::sectionHeadingOverColumnHeadings). A heading joined by dot leaders to
// a subtotal signs the table only where the subtotal is the sum of its amounts
// (Rule::sectionHeadingSubtotal).
std::optional<ColumnRole> sectionSignForTable(const ExtractedTable& table,
                                              const std::vector<TextFragment>& fragments,
                                              std::optional<double> previousBottom);

// debit for withdrawals, cheques and fees; credit for deposits, credits and
// refunds; reversals turn the direction round. Nothing for headings that name
// both directions, returned cheques, summaries and totals.
std::optional<ColumnRole> headingSign(std::string_view heading);

// A line that heads a section of transactions: one headingSign gives a
// direction, or one naming the usual sections of a card statement (purchases,
// payments, cash advances, balance transfers, interest, adjustments). A line
// holding a digit, or of more than eight words, is never a heading.
bool isSectionHeading(std::string_view line);

// A line that is a total ("Total fees", "Subtotal") or ends in or holds an amount.
bool isTotalOrAmountLine(std::string_view line);

// A heading whose words a run of dots joins to one figure, the section's
// subtotal ("Deposits ........ 1,234.56"): its words and the figure's magnitude.
struct LeaderHeading {
    std::string words;
    double subtotal = 0;
};
std::optional<LeaderHeading> leaderHeading(std::string_view line);

// A line of column headings: no digit, no direction of its own, and among its
// words, perhaps joined by dot leaders ("DATE......AMOUNT.DESCRIPTION"), the
// heading of a date column and of another column.
bool isColumnHeadingLine(std::string_view line);

// Whether the column's body cells already carry signs: a sign, parentheses or a
// CR/DR marker in any cell, or both positive and negative values.
bool amountColumnIsSigned(const ExtractedTable& table, int column);

} // namespace vx::SectionTableSigns
