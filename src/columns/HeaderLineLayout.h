#pragma once
// Some statements print their column headings once, as loose text above the
// first transactions, and grid construction leaves that line outside every
// table. Found again here, it becomes a one-row header table spread over the
// page width, which later stages use as the layout of last resort for
// continuation tables and orphan lines.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/Table.h"

namespace vx::HeaderLineLayout {

// The first line of role-less fragments, page by page, that names a date, a
// balance and at least two money columns among five or more headings, laid out
// as a one-row header table; nothing when no page has one. A line that names
// the same columns twice (two pages printed side by side on one sheet) lays
// out no page (Rule::headerLineLayoutOnePage).
std::optional<ExtractedTable>
layoutHeaderLines(const std::vector<std::vector<TextFragment>>& pages);

// One text line as a header table on page `pageNumber`, or nothing.
std::optional<ExtractedTable> layoutHeaderLine(const std::vector<TextFragment>& line,
                                               int pageNumber);

// A word group's text as a heading and its role, or nothing when it reads like
// no heading (too short, no lower-case letter, or holding a digit).
std::optional<std::pair<std::string, ColumnRole>> headerTerm(std::string_view text);

} // namespace vx::HeaderLineLayout
