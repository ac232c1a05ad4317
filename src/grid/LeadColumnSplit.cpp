#include "grid/LeadColumnSplit.h"

#include <algorithm>
#include <optional>

#include "grid/Deskew.h"

namespace vx::LeadColumnSplit {
namespace {

// The reasons for the values below are not recorded.

// A cell's first word stands where the column's heading starts when it lies
// within this share of the cell's tallest fragment of it.
constexpr double lineShare = 0.6;
// A lead word splits off when more than mostRowsUnsplit rows, and at least
// this share of the rows with text in the column, start with one.
constexpr double candidateShare = 0.8;
constexpr int mostRowsUnsplit = 2;
// Only a column with text on at least this many rows, in a table of at least
// fewestTableRows rows, is looked at.
constexpr int fewestFilledRows = 3;
constexpr int fewestTableRows = 4;

struct LineWord {
    std::size_t index = 0; // into the cell's fragments
    double x = 0;          // turned
};

// The words of the cell's top line, left to right in the grid frame.
std::vector<LineWord> firstLineWords(const Cell& cell, double skewRadians, double aspectRatio) {
    std::vector<LineWord> words;
    if (!cell.text || cell.fragments.empty())
        return words;
    const auto turned = Deskew::rotateFragments(cell.fragments, skewRadians, aspectRatio);
    double topmost = turned.front().bbox().midY();
    double tallest = 0;
    for (const auto& fragment : turned) {
        topmost = std::min(topmost, fragment.bbox().midY());
        tallest = std::max(tallest, fragment.bbox().height);
    }
    for (std::size_t i = 0; i < turned.size(); ++i) {
        if (turned[i].bbox().midY() - topmost < lineShare * tallest)
            words.push_back({i, turned[i].bbox().x});
    }
    std::stable_sort(words.begin(), words.end(),
                     [](const LineWord& a, const LineWord& b) { return a.x < b.x; });
    return words;
}

double tallestFragment(const Cell& cell) {
    double tallest = 0;
    for (const auto& fragment : cell.fragments)
        tallest = std::max(tallest, fragment.bbox().height);
    return tallest;
}

// Moves the first word of the right cell's top line into the left cell of each
// row that begins with such a word; false when the pair does not qualify.
bool splitPair(ExtractedTable& table, std::size_t left, double skewRadians, double aspectRatio) {
    const std::size_t right = left + 1;
    const auto& header = table.rows.front();
    if (!header[left].text)
        return false;
    const auto rightHeader = firstLineWords(header[right], skewRadians, aspectRatio);
    if (rightHeader.empty())
        return false;
    const double rightStart = rightHeader.front().x;

    std::vector<std::size_t> taken;
    for (std::size_t r = 1; r < table.rows.size(); ++r) {
        if (table.rows[r][right].text)
            taken.push_back(r);
    }
    if (taken.size() < fewestFilledRows)
        return false;
    for (const std::size_t r : taken) {
        if (table.rows[r][left].text)
            return false;
    }
    const auto leftHeader = firstLineWords(header[left], skewRadians, aspectRatio);
    if (leftHeader.empty())
        return false;
    const double leftStart = leftHeader.front().x;

    std::vector<std::pair<std::size_t, std::size_t>> candidates; // row, fragment index
    for (const std::size_t r : taken) {
        const Cell& cell = table.rows[r][right];
        const auto line = firstLineWords(cell, skewRadians, aspectRatio);
        if (line.size() < 2)
            continue;
        const double height = tallestFragment(cell);
        const double slack = lineShare * height;
        if (std::abs(line[1].x - rightStart) <= slack && line[0].x < rightStart - height &&
            line[0].x > leftStart - slack)
            candidates.emplace_back(r, line[0].index);
    }
    if (candidates.size() <= mostRowsUnsplit ||
        static_cast<double>(candidates.size()) < candidateShare * static_cast<double>(taken.size()))
        return false;

    for (const auto& [r, moved] : candidates) {
        const auto& fragments = table.rows[r][right].fragments;
        std::vector<TextFragment> rest;
        for (std::size_t i = 0; i < fragments.size(); ++i) {
            if (i != moved)
                rest.push_back(fragments[i]);
        }
        Cell lead = cellFromFragments({fragments[moved]});
        table.rows[r][right] = cellFromFragments(std::move(rest));
        table.rows[r][left] = std::move(lead);
    }
    return true;
}

} // namespace

ExtractedTable splitLeadColumn(ExtractedTable table, double skewRadians, double aspectRatio) {
    if (table.rowCount() < fewestTableRows || table.columnCount() < 2)
        return table;
    const auto columns = static_cast<std::size_t>(table.columnCount());
    // Rows shorter than the first would make the pair's cells unreachable.
    for (const auto& row : table.rows) {
        if (row.size() < columns)
            return table;
    }
    for (std::size_t left = 0; left + 1 < columns; ++left)
        splitPair(table, left, skewRadians, aspectRatio);
    return table;
}

} // namespace vx::LeadColumnSplit
