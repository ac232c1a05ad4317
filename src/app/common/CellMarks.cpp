/*
 * Turns the sources and confidence of a cell's fragments into a set of marks, and that set into a
 * single background tint. Separately, it tests texts against two whole-text patterns behind a
 * length limit, and counts the matches per column to decide which columns of a table are numeric.
 * The functions share no state apart from the two patterns, each built on first use.
 */
#include "app/common/CellMarks.h"

#include <algorithm>
#include <cstdio>

#include "platform/text/Regex.h"
#include "platform/text/Text.h"

namespace vx {

namespace {

constexpr int maximumNumberOrDateLength = 39;

const text::Regex& numericCellRegex() {
    static const text::Regex regex(
        R"(^[\(\-−+]?\s*(?:[A-Z]{3}\s?|[$£€¥₨]\s?)?[\d][\d.,' ]*\)?\s*(?:%|CR|DR|Cr|Dr|-)?$)");
    return regex;
}

// Checks shape, not ranges: "2024-02-04", "5/3" and "3 Feb 24" match, and so does "45/13".
const text::Regex& dateCellRegex() {
    static const text::Regex regex(
        R"(^\d{1,4}[/.\-](?:\d{1,2}|[A-Za-z]{3})(?:[/.\-]\d{2,4})?$|^\d{1,2} [A-Za-z]{3}(?: \d{2,4})?$)");
    return regex;
}

} // namespace

CellState cellState(const Cell& cell) {
    CellState state;
    const std::set<TextSource> sources = cell.sources();
    const bool edited = sources.contains(TextSource::userEdit);
    if (edited)
        state.insert(CellState::edited);
    if (sources.contains(TextSource::recovered))
        state.insert(CellState::recovered);
    if (sources.contains(TextSource::filledDown))
        state.insert(CellState::filledDown);
    // A user edit suppresses the low-confidence mark even when a fragment scored low, while
    // recovered and filled-down marks stay beside it.
    if (!edited) {
        const auto lowest = cell.minimumConfidence();
        if (lowest && *lowest < CellConfidence::lowConfidenceThreshold)
            state.insert(CellState::lowConfidence);
    }
    return state;
}

// The order of the tests is the precedence, so an edited and recovered cell gets just the edited
// tint, at 0.08 * 1.6 = 0.128 when dark.
CellTint cellTintSpec(bool dark, CellState state) {
    const double scale = dark ? 1.6 : 1.0;
    if (state.contains(CellState::edited))
        return {MarkColour::edited, 0.08 * scale};
    if (state.contains(CellState::lowConfidence))
        return {MarkColour::lowConfidence, 0.1 * scale};
    if (state.contains(CellState::recovered))
        return {MarkColour::recovered, 0.08 * scale};
    return {};
}

bool matchesNumericCellPattern(std::string_view text) {
    return numericCellRegex().matches(text);
}

bool matchesDateCellPattern(std::string_view text) {
    return dateCellRegex().matches(text);
}

// The byte limit is 3 * 39 = 117: a text of 118 bytes is refused uncounted, while 40 plain digits
// pass it and fail on the count.
bool looksLikeNumberOrDate(std::string_view text) {
    // The length limit comes first, so long texts cost no pattern work. Every
    // character the patterns accept takes at most 3 bytes, so a longer text is
    // refused before its characters are counted.
    if (text.empty() || text.size() > 3 * std::size_t{maximumNumberOrDateLength} ||
        text::graphemeCount(text) > maximumNumberOrDateLength)
        return false;
    return matchesNumericCellPattern(text) || matchesDateCellPattern(text);
}

std::set<int> numericColumns(const ExtractedTable& table) {
    std::set<int> numeric;
    const int columns = table.columnCount();
    if (table.rows.empty() || columns == 0)
        return numeric;
    // Clamped at both ends: a negative header count starts at row 0, and one beyond the table
    // leaves no body rows, hence no numeric columns.
    const std::size_t firstBody =
        std::min(static_cast<std::size_t>(std::max(table.headerRowCount, 0)), table.rows.size());
    for (int column = 0; column < columns; ++column) {
        // Short rows and cells without text add to neither count; the collected > 0 test keeps a
        // column with no texts from passing as 0 >= 0.
        int collected = 0;
        int numberLike = 0;
        for (std::size_t row = firstBody; row < table.rows.size(); ++row) {
            const auto& cells = table.rows[row];
            if (static_cast<std::size_t>(column) >= cells.size())
                continue;
            const auto& text = cells[static_cast<std::size_t>(column)].text;
            if (!text)
                continue;
            ++collected;
            if (looksLikeNumberOrDate(*text))
                ++numberLike;
        }
        // At least 60 %, in whole numbers: 3 of 5 is enough.
        if (collected > 0 && numberLike * 5 >= collected * 3)
            numeric.insert(column);
    }
    return numeric;
}

// The word is chosen from the unrounded value, so 0.899 gives "Good (0.90)".
std::string confidenceText(std::optional<double> confidence) {
    if (!confidence)
        return "—";
    const char* word = *confidence < 0.3 ? "Low" : *confidence < 0.9 ? "Good" : "High";
    char value[64];
    std::snprintf(value, sizeof value, "%.2f", *confidence);
    return std::string(word) + " (" + value + ")";
}

} // namespace vx
