#pragma once

// The column roles and header-row count with which every statement stage reads
// a table, so that one table is always read the same way; and the small column
// selections transaction extraction makes over a role list.

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "core/Geometry.h"
#include "core/Table.h"

namespace vx::StatementExtractor {

struct StatementLayout {
    std::vector<ColumnRole> roles; // one per column
    int headerRowCount = 0;

    friend bool operator==(const StatementLayout&, const StatementLayout&) = default;
};

// The table's own roles when they make a transaction table, else roles read
// from the header words of one of its first six rows; nothing for a table that
// is no transaction table (an interest-rate table, a payment slip or dates and
// balances side by side among them).
std::optional<StatementLayout> statementColumnLayout(const ExtractedTable& table);

// A card's interest charge table whose rate rows carry the date the rate
// applies from is an interest-rate table too (Rule::datedRateTable).

// A card statement's interest-rate table: a header naming the annual
// percentage rate over a body without dates; or a header naming a percentage
// or interest rate over rows that each print a rate beside their figures
// (totals aside), dated or not.
bool isAPRTable(const ExtractedTable& table);

// Whether at least two card-statement phrases occur in the text.
bool isCardStatementText(std::string_view text);

std::vector<ColumnRole> moneyColumnRoles(const std::vector<ColumnRole>& roles);

// Positions in [lower, upper), ascending.
std::vector<int> moneyColumnIndices(const std::vector<ColumnRole>& roles, int lower, int upper);
std::vector<int> amountColumnsExcept(const std::vector<ColumnRole>& roles, int lower, int upper,
                                     int except);
std::vector<int> descriptionColumnIndices(const std::vector<ColumnRole>& roles, int lower,
                                          int upper);
std::vector<int> dateSearchColumns(const std::vector<ColumnRole>& roles, int lower, int upper,
                                   bool excludeDescription);
// The first debit, credit or amount column whose x-range holds the fragment's centre.
std::optional<int> moneyColumnUnderFragment(const std::vector<ColumnRole>& roles, int lower,
                                            int upper,
                                            const std::vector<std::optional<ClosedRange>>& ranges,
                                            const TextFragment& fragment);

} // namespace vx::StatementExtractor
