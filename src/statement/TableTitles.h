#pragma once

// The words a statement prints right above a table: the account whose rows it
// lists, the title of the list.

#include <string>

#include "core/Document.h"

namespace vx::TableTitles {

// The page's fragments, watermarks left out, that stand above the table's top
// edge (reaching into it by no more than a sliver) and no further above it
// than `reach` of the page's height, in the page's order, joined with single
// spaces and lower-cased. With `outsideOtherTables`, the fragments inside
// another table of the page are left out: that table's rows are not a title.
std::string textAbove(const Page& page, const ExtractedTable& table, double reach,
                      bool outsideOtherTables = false);

} // namespace vx::TableTitles
