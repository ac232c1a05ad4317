/*
 * Turns one column, or the first rows of a table, into short texts that describe it to a model.
 * Column texts start from the table's text grid: columnBody gathers the non-empty cells below the
 * header rows, and the fill percentage, samples and value kinds are all derived from that one
 * result. Neighbour headers come from the same header functions, called with the column index one
 * lower or higher, so an index beyond the edge yields a fixed word. Nothing is kept between calls.
 */
#include "columns/ColumnContextText.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "columns/AllowedLabels.h"
#include "core/AmountParser.h"
#include "core/LineWords.h"
#include "grid/CellText.h"
#include "platform/text/Text.h"

namespace vx::ColumnRoleQuestion {

namespace {

constexpr std::string_view ellipsis = "\u2026";

// A change from one row's amount to the next is small below this share of
// the mean amount; how amounts change is told from at least
// fewestChangeAmounts of them. Reasons for the values not recorded.
constexpr double smallChangeShare = 0.25;
constexpr int fewestChangeAmounts = 4;

// The text whole when it has at most `wholeUpTo` characters, else its first
// `wholeUpTo` − 1 characters and an ellipsis.
std::string shortened(std::string_view text, int wholeUpTo) {
    if (text::graphemeCount(text) <= wholeUpTo)
        return std::string(text);
    // The ellipsis takes the place of one character, so the result stays within the limit: with
    // 24, a text of 30 characters becomes its first 23 and the ellipsis.
    return std::string(text::prefixCharacters(text, wholeUpTo - 1)) + std::string(ellipsis);
}

// The column's non-empty header cells joined with one space; "" when none.
std::string headerCells(int column, int headerRowCount,
                        const std::vector<std::vector<std::string>>& grid) {
    std::vector<std::string> parts;
    // A negative header count must become 0 before the cast, or it would turn into a huge unsigned
    // number. A count above the grid's height ends at the last row.
    const auto rows = std::min(static_cast<std::size_t>(std::max(headerRowCount, 0)), grid.size());
    for (std::size_t r = 0; r < rows; ++r) {
        const auto c = static_cast<std::size_t>(column);
        // Rows may be shorter than the column index; such a row adds nothing.
        if (c < grid[r].size() && !grid[r][c].empty())
            parts.push_back(grid[r][c]);
    }
    return text::joined(parts, " ");
}

// bodyCount includes rows that are empty or too short in this column, while filled holds only the
// non-empty cells, top to bottom. So filled is never larger than bodyCount and the percentage
// stays within 0 to 100.
struct ColumnBody {
    std::size_t bodyCount = 0;
    std::vector<std::string> filled;
};

ColumnBody columnBody(const std::vector<std::vector<std::string>>& grid, int column,
                      int headerRowCount) {
    ColumnBody body;
    const auto c = static_cast<std::size_t>(column);
    for (std::size_t r = static_cast<std::size_t>(std::max(headerRowCount, 0)); r < grid.size();
         ++r) {
        ++body.bodyCount;
        if (c < grid[r].size() && !grid[r][c].empty())
            body.filled.push_back(grid[r][c]);
    }
    return body;
}

// 100 × filled ÷ body rounded half away from zero, in integers so that 12.5 is 13.
int fillPercentage(const ColumnBody& body) {
    // Header rows may cover the whole grid; this avoids dividing by zero.
    if (body.bodyCount == 0)
        return 0;
    // Adding half the divisor first does the rounding: 1 filled of 8 gives (200 + 8) / 16 = 13.
    return static_cast<int>((200 * body.filled.size() + body.bodyCount) / (2 * body.bodyCount));
}

// Filled values at a fixed stride, at most `limit` of them.
std::vector<std::string> samplesOf(const std::vector<std::string>& filled, int limit) {
    const auto count = filled.size();
    // A limit below 1 counts as 1, which also keeps the next division valid.
    const auto cap = static_cast<std::size_t>(std::max(limit, 1));
    // The stride rounds down, so the last values may go unsampled: 10 values with a limit of 4
    // give stride 2 and indexes 0, 2, 4 and 6. The minimum of 1 keeps the loop moving when there
    // are fewer values than the limit.
    const std::size_t stride = std::max<std::size_t>(count / cap, 1);
    std::vector<std::string> samples;
    for (std::size_t i = 0; i < count && samples.size() < cap; i += stride)
        samples.push_back(filled[i]);
    return samples;
}

std::string kindName(std::string_view sample) {
    return std::string(toRaw(CellText::valueKind(sample)));
}

// The most frequent kind; among equals, the one met first.
std::string dominantKind(const std::vector<std::string>& samples) {
    if (samples.empty())
        return "text";
    std::vector<std::string> kinds;
    std::map<std::string, int> counts;
    for (const auto& sample : samples) {
        kinds.push_back(kindName(sample));
        ++counts[kinds.back()];
    }
    std::string best = kinds.front();
    // Walks the kinds in the order met, not the map's alphabetical order, and needs a strictly
    // higher count, so a tie stays with the earlier kind.
    for (const auto& kind : kinds)
        if (counts[kind] > counts[best])
            best = kind;
    return best;
}

// A single marked cell decides the phrase, before any number's sign is looked at.
std::string signPhrase(const std::vector<std::string>& filled, const std::vector<double>& parsed) {
    for (const auto& value : filled) {
        if (LineWords::amountMarker(value))
            return "Cr/Dr suffixes";
    }
    // Zero counts as not negative, and an empty list also ends here.
    if (std::none_of(parsed.begin(), parsed.end(), [](double v) { return v < 0; }))
        return "all positive";
    if (std::all_of(parsed.begin(), parsed.end(), [](double v) { return v < 0; }))
        return "all negative";
    return "mixed +/-";
}

// Needs a non-empty list, since the mean divides by its size; the caller asks for at least
// fewestChangeAmounts.
std::string changePhrase(const std::vector<double>& parsed) {
    double sum = 0;
    for (const double value : parsed)
        sum += std::abs(value);
    const double mean = sum / static_cast<double>(parsed.size());
    const auto changes = rowToRowChanges(parsed);
    const auto small = std::count_if(changes.begin(), changes.end(), [&](double change) {
        return change < mean * smallChangeShare;
    });
    // For 100, 110, 105, 300 the mean is 153.75 and the bound about 38.4. The changes 10, 5 and
    // 195 hold two small ones, and 4 < 3 fails, so it "changes little". An even split also reads
    // as little change.
    return 2 * static_cast<std::size_t>(small) < changes.size() ? "; jumps row to row"
                                                                : "; changes little row to row";
}

} // namespace

std::string columnHeaderText(int column, const ExtractedTable& table, int headerRowCount,
                             const std::vector<std::vector<std::string>>& grid) {
    // Must come before headerCells, which casts the index to unsigned.
    if (column < 0 || column >= table.columnCount())
        return "-";
    const auto text = headerCells(column, headerRowCount, grid);
    // The sentence style compares against this exact "(none)", so both must change together.
    return text.empty() ? "(none)" : shortened(text, 24);
}

std::string columnContextText(const ExtractedTable& table, int column, int headerRowCount,
                              const std::optional<std::string>& documentKind, int sampleLimit,
                              Style style) {
    const auto grid = table.textGrid();
    const auto body = columnBody(grid, column, headerRowCount);
    const auto fill = std::to_string(fillPercentage(body));
    const auto samples = samplesOf(body.filled, sampleLimit);
    const auto header = columnHeaderText(column, table, headerRowCount, grid);
    const auto left = columnHeaderText(column - 1, table, headerRowCount, grid);
    const auto right = columnHeaderText(column + 1, table, headerRowCount, grid);
    std::string documentName = "document";
    if (documentKind) {
        documentName = *documentKind;
        // Only the sentence and compact styles use this spaced name; the structured style prints
        // the kind with its underscores.
        std::replace(documentName.begin(), documentName.end(), '_', ' ');
    }

    std::vector<std::string> shown;
    switch (style) {
    case Style::structured:
        // The kind is read from the whole cell, not from its shortened form.
        for (const auto& sample : samples)
            shown.push_back(shortened(sample, 22) + " [" + kindName(sample) + "]");
        return "document: " + documentKind.value_or("unknown") + "\ncolumn " +
               std::to_string(column + 1) + " of " + std::to_string(table.columnCount()) +
               ", header: " + header + "\nleft: " + left + " | right: " + right +
               "\nfilled: " + fill + "% of rows\nvalues: " + text::joined(shown, "; ");
    case Style::sentence:
        for (const auto& sample : samples)
            shown.push_back(shortened(sample, 22));
        return "A column in a table from a " + documentName + ". " +
               (header == "(none)" ? std::string("It has no header. ")
                                   : "Its header is \"" + header + "\". ") +
               "The column to its left is \"" + left + "\" and to its right \"" + right + "\". " +
               "It is filled on " + fill + "% of the rows, mostly with " + dominantKind(samples) +
               "s, for example: " + text::joined(shown, " ; ");
    case Style::compact:
        // Shows five samples at most, though dominantKind still counts all of them.
        for (std::size_t i = 0; i < samples.size() && i < 5; ++i)
            shown.push_back(shortened(samples[i], 18));
        return documentName + "; header: " + header + "; left: " + left + "; right: " + right +
               "; filled " + fill + "%; mostly " + dominantKind(samples) +
               "; cells: " + text::joined(shown, " ; ");
    }
    return {};
}

std::string previewRowLine(int rowIndex, const std::vector<std::string>& cells, int cellLimit) {
    std::vector<std::string> shown;
    // Empty cells keep their place between separators, so positions still match the columns.
    for (const auto& cell : cells)
        shown.push_back(shortened(cell, cellLimit - 1));
    return "row" + std::to_string(rowIndex + 1) + ": " + text::joined(shown, " | ");
}

std::string tablePreviewText(const ExtractedTable& table) {
    const auto grid = table.textGrid();
    std::vector<std::string> lines;
    for (std::size_t r = 0; r < grid.size() && r < 4; ++r)
        lines.push_back(previewRowLine(static_cast<int>(r), grid[r], 19));
    return text::joined(lines, "\n");
}

std::string documentPreviewText(const ExtractedTable& table,
                                const std::optional<std::string>& documentKind) {
    const auto grid = table.textGrid();
    std::vector<std::string> lines;
    for (std::size_t r = 0; r < grid.size() && r < 5; ++r)
        lines.push_back(previewRowLine(static_cast<int>(r), grid[r], 17));
    return "document: " + documentKind.value_or("unknown") + "\n" + text::joined(lines, "\n");
}

std::string kindQuestionHeaderText(int column, const ExtractedTable& table, int headerRowCount,
                                   const std::vector<std::vector<std::string>>& grid) {
    if (column < 0 || column >= table.columnCount())
        return "edge";
    const auto text = headerCells(column, headerRowCount, grid);
    return text.empty() ? "none" : shortened(text, 20);
}

std::vector<double> rowToRowChanges(const std::vector<double>& values) {
    std::vector<double> changes;
    for (std::size_t i = 1; i < values.size(); ++i)
        changes.push_back(std::abs(values[i] - values[i - 1]));
    return changes;
}

std::string describeColumnForQuestion(const ExtractedTable& table, int column, int headerRowCount) {
    const auto grid = table.textGrid();
    const auto body = columnBody(grid, column, headerRowCount);
    std::string out =
        "header: " + kindQuestionHeaderText(column, table, headerRowCount, grid) +
        "; left: " + kindQuestionHeaderText(column - 1, table, headerRowCount, grid) +
        "; right: " + kindQuestionHeaderText(column + 1, table, headerRowCount, grid) +
        "; column " + std::to_string(column + 1) + " of " + std::to_string(table.columnCount()) +
        "; filled " + std::to_string(fillPercentage(body)) + "%";
    if (columnKind(table, column, headerRowCount) == Kind::number) {
        std::vector<double> parsed;
        // Cells that do not parse are dropped, so two neighbours in parsed may come from rows
        // further apart.
        for (const auto& value : body.filled)
            if (const auto amount = AmountParser::parseAmount(value, false))
                parsed.push_back(*amount);
        out += "; signs: " + signPhrase(body.filled, parsed);
        if (parsed.size() >= fewestChangeAmounts)
            out += changePhrase(parsed);
    }
    std::vector<std::string> shown;
    for (const auto& sample : samplesOf(body.filled, 4))
        shown.push_back(shortened(sample, 20));
    return out + "; e.g. " + text::joined(shown, " ; ");
}

} // namespace vx::ColumnRoleQuestion
