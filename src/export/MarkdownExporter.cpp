/*
 * Writes extracted tables as Markdown text. The markdownText overloads choose the tables, their
 * page and their number, appendTable adds the introducing comment and calls tableMarkdown, and
 * that builds the header and body lines with markdownRow, which escapes the cells through
 * markdownEscaped. Tables without rows are skipped but still use up a number, so numbers match
 * positions in the list or on the page.
 */
#include "export/MarkdownExporter.h"

#include <algorithm>

namespace vx::MarkdownExporter {

namespace {

std::string heading(std::string_view title) {
    return "# " + markdownEscaped(title) + "\n";
}

void appendTable(std::string& markdown, const ExtractedTable& table, int page, int number) {
    markdown +=
        "\n<!-- page " + std::to_string(page) + ", table " + std::to_string(number) + " -->\n\n";
    markdown += tableMarkdown(table);
}

} // namespace

std::string markdownText(const std::vector<ExtractedTable>& tables, std::string_view title) {
    // Checked before the heading is written, so that a list without any rows doesn't leave a lone
    // heading.
    const bool anyRows = std::any_of(tables.begin(), tables.end(), [](const ExtractedTable& table) {
        return !table.rows.empty();
    });
    if (!anyRows)
        return {};
    std::string markdown = title.empty() ? std::string() : heading(title);
    for (std::size_t t = 0; t < tables.size(); ++t) {
        const auto& table = tables[t];
        if (table.rows.empty())
            continue;
        // Stored pages count from 0, so a table starting on page 2 is labelled 3; a table without
        // pages is labelled 1.
        const int page = table.pages.empty() ? 1 : table.pages.front() + 1;
        appendTable(markdown, table, page, static_cast<int>(t) + 1);
    }
    return markdown;
}

std::string markdownText(const Document& document) {
    std::string markdown = heading(document.sourceName);
    for (const auto& page : document.pages) {
        // Numbers start again at 1 on each page here, unlike in the list version.
        for (std::size_t t = 0; t < page.tables.size(); ++t) {
            if (!page.tables[t].rows.empty())
                appendTable(markdown, page.tables[t], page.index + 1, static_cast<int>(t) + 1);
        }
    }
    return markdown;
}

std::string markdownText(const std::vector<Document>& documents) {
    std::string markdown;
    bool first = true;
    for (const auto& document : documents) {
        const std::string text = markdownText(document);
        if (text.empty())
            continue;
        if (!first)
            markdown += "\n\n";
        markdown += text;
        first = false;
    }
    return markdown;
}

std::string tableMarkdown(const ExtractedTable& table) {
    const auto grid = table.textGrid();
    if (grid.empty() || grid.front().empty())
        return {};
    const std::size_t width = grid.front().size();
    // The clamp keeps a negative count, or one larger than the table, from indexing past the grid
    // below.
    const std::size_t headerRows =
        static_cast<std::size_t>(std::clamp(table.headerRowCount, 0, table.rowCount()));

    // A pipe table has a single header line, so several header rows are merged per column: Amount
    // above EUR becomes Amount EUR. Without header rows the line keeps empty cells and every row
    // goes into the body.
    std::vector<std::string> header(width);
    for (std::size_t c = 0; c < width; ++c) {
        for (std::size_t r = 0; r < headerRows; ++r) {
            if (c >= grid[r].size() || grid[r][c].empty())
                continue;
            if (!header[c].empty())
                header[c] += ' ';
            header[c] += grid[r][c];
        }
    }
    std::string markdown = markdownRow(header) + "\n|";
    for (std::size_t c = 0; c < width; ++c)
        markdown += " --- |";
    markdown += "\n";
    for (std::size_t r = headerRows; r < grid.size(); ++r)
        markdown += markdownRow(grid[r]) + "\n";
    return markdown;
}

std::string markdownRow(const std::vector<std::string>& cells) {
    std::string line = "| ";
    for (std::size_t c = 0; c < cells.size(); ++c) {
        if (c > 0)
            line += " | ";
        line += markdownEscaped(cells[c]);
    }
    line += " |";
    return line;
}

std::string markdownEscaped(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // The backslash is escaped as well, since otherwise one standing before a pipe would
        // cancel the pipe's own escape.
        if (c == '\\')
            escaped += "\\\\";
        else if (c == '|')
            escaped += "\\|";
        else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            // A carriage return and line feed pair makes one break, so the line feed is skipped
            // here.
            escaped += "<br>";
            ++i;
        } else if (c == '\n')
            escaped += "<br>";
        else
            escaped.push_back(c);
    }
    return escaped;
}

} // namespace vx::MarkdownExporter
