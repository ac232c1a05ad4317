#pragma once

// Two small decisions about table text: whether a cell reads as a figure, and
// how many header rows a table built from recognised words has.

#include <optional>
#include <string_view>

#include "core/Table.h"

namespace vx::HeaderRules {

// Digits of any script with only the characters ",.()-+%/ ₫$€£¥₹" around them,
// after trimming spaces and tabs. "12.50 CR", "12:30" and "Total" are not numeric.
bool isNumericCellText(std::string_view text);

// 0 when the first row already holds a figure, 1 when it is a row of labels
// over a body that is mostly figures, nothing when neither is clear.
std::optional<int> applyHeaderRules(const ExtractedTable& table);

} // namespace vx::HeaderRules
