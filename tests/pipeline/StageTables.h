#pragma once

// Statement tables the header-row and column-role stages' tests read.

#include <string>
#include <vector>

#include "TableSupport.h"

namespace vx::testing {

// Five transactions under a one-row header whose words name every role; the
// running balance holds on every row.
inline std::vector<std::vector<std::string>> statementRows() {
    return {{"Date", "Description", "Debit", "Credit", "Balance"},
            {"01/03/2024", "Salary", "", "2,000.00", "3,000.00"},
            {"02/03/2024", "Coffee", "3.50", "", "2,996.50"},
            {"03/03/2024", "Rent", "800.00", "", "2,196.50"},
            {"04/03/2024", "Refund", "", "20.00", "2,216.50"},
            {"05/03/2024", "Books", "16.50", "", "2,200.00"}};
}

inline const std::vector<ColumnRole>& statementRoles() {
    static const std::vector<ColumnRole> roles{ColumnRole::date, ColumnRole::description,
                                               ColumnRole::debit, ColumnRole::credit,
                                               ColumnRole::balance};
    return roles;
}

inline std::vector<ColumnRole> rolesOf(const ExtractedTable& table) {
    std::vector<ColumnRole> roles;
    for (const auto& guess : table.columnRoles.value_or(std::vector<ColumnRoleGuess>{}))
        roles.push_back(guess.role);
    return roles;
}

} // namespace vx::testing
