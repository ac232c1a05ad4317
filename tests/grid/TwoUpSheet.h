#pragma once

// A landscape sheet printed two-up: two tables side by side, each under its
// own header line, the right one shorter, with a title above and a footer
// line below that run across the sheet.

#include <string>
#include <vector>

#include "FragmentBuilder.h"

namespace vx::testing {

inline const std::vector<std::vector<std::string>> kTwoUpLeft{
    {"Date", "Description", "Amount", "Balance"},
    {"01 Mar", "Coffee shop", "-3.50", "96.50"},
    {"02 Mar", "Rent", "-850.00", "-753.50"},
    {"03 Mar", "Salary", "2,000.00", "1,246.50"},
    {"04 Mar", "Books", "-12.00", "1,234.50"}};
inline const std::vector<std::vector<std::string>> kTwoUpRight{
    {"Date", "Description", "Amount", "Balance"},
    {"05 Mar", "Bakery", "-4.00", "1,230.50"},
    {"06 Mar", "Refund", "20.00", "1,250.50"},
    {"07 Mar", "Garage", "-50.00", "1,200.50"}};

// The tables' rows are 0.03 apart from their tops (0.2 unless given); each
// starts its cells at the xs given.
inline FragmentBuilder twoUpSheet(const std::vector<double>& leftColumns = {0.03, 0.11, 0.3, 0.39},
                                  const std::vector<double>& rightColumns = {0.53, 0.61, 0.8, 0.89},
                                  double leftTop = 0.2, double rightTop = 0.2) {
    FragmentBuilder sheet;
    sheet.at(0.05, 0.05, "Statement of account for March");
    sheet.table(leftTop, 0.03, leftColumns, kTwoUpLeft);
    sheet.table(rightTop, 0.03, rightColumns, kTwoUpRight);
    sheet.at(0.3, 0.9, "Harbour Lane Bank plc registered office 1 Harbour Lane Portsby");
    return sheet;
}

} // namespace vx::testing
