#pragma once

#include <string>

#include "core/Table.h"

namespace vx::TextExporter {

// Tab-separated text: cells joined by tabs, each row ended by a line feed.
// Cell texts are written unchanged (tabs and line breaks inside a cell too),
// as spreadsheets expect of pasted text. A table without rows gives "".
std::string tsvText(const ExtractedTable& table);

} // namespace vx::TextExporter
