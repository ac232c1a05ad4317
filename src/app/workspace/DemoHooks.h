#pragma once

// The texts of the demonstration settings, read by pure functions: a cell
// ("table,row,column"), navigation keys ("down,down,shiftreturn") and review
// grid edits ("left=0.05,addx=0.5,reread=1").

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/CellNavigator.h"

namespace vx::DemoHooks {

// A decimal integer with an optional leading sign, nothing around it.
std::optional<int> parseInteger(std::string_view text);
// Exactly three integers among the comma-separated pieces (empty pieces and
// pieces that are not integers dropped).
std::optional<std::array<int, 3>> parseSelection(std::string_view text);
// The moves of the known key names, in order; other names are skipped.
std::vector<CellNavigator::Move> parseKeys(std::string_view text);
// name=value pairs; a value that is not a finite number counts as 0.
std::map<std::string, double, std::less<>> parseGrid(std::string_view text);

} // namespace vx::DemoHooks
