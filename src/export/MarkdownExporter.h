#pragma once

// Markdown: a heading, then one pipe table per table, each introduced by a
// comment naming its page and its number.

#include <string>
#include <string_view>
#include <vector>

#include "core/Document.h"
#include "core/Table.h"

namespace vx::MarkdownExporter {

// The given tables under "# title" (no heading for an empty title); the empty
// text when no table has a row. Tables are numbered by their place in the list.
std::string markdownText(const std::vector<ExtractedTable>& tables, std::string_view title);
// All tables of the document, page by page, under the document's name.
std::string markdownText(const Document& document);
// Each document's Markdown, empty ones dropped, separated by a blank line.
std::string markdownText(const std::vector<Document>& documents);

std::string tableMarkdown(const ExtractedTable& table);
std::string markdownRow(const std::vector<std::string>& cells);
// Backslashes and pipes escaped, line breaks as <br>.
std::string markdownEscaped(std::string_view text);

} // namespace vx::MarkdownExporter
