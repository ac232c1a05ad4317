#pragma once

// The tables at which a document moves on to another account: the first table
// under an account number that no earlier table showed. The first account of a
// document never marks its table.

#include <string>
#include <unordered_set>

#include "core/Document.h"
#include "platform/base/Uuid.h"

namespace vx::AccountBoundaries {

std::unordered_set<Uuid> accountStartTables(const Document& document);

// The text printed in the band just over a table, where a label names it
// (its account, or what kind of list it is), watermarks left out.
std::string textOver(const Page& page, const ExtractedTable& table);

} // namespace vx::AccountBoundaries
