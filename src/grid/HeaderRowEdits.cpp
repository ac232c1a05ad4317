// The table edits that follow header detection: dropping title rows above the
// real header, removing header rows repeated inside the body (a table
// continued over several pages carries its header again on each), and the
// header's words that the text layer broke, joined again.

#include <algorithm>
#include <limits>

#include "core/Lexicon.h"
#include "core/RuleSwitch.h"
#include "grid/HeaderDetector.h"
#include "platform/text/Text.h"

namespace vx::HeaderDetector {

namespace {

// A row's letters, lower-cased, column by column: "DATE", "details",
// "Amount*" and "Date", "Details", "Amount" share one key.
std::string rowTextKey(const std::vector<Cell>& row) {
    std::string key;
    for (std::size_t c = 0; c < row.size(); ++c) {
        if (c > 0)
            key += '|';
        if (!row[c].text)
            continue;
        const std::string lowered = text::lowercased(*row[c].text);
        for (std::size_t offset = 0; offset < lowered.size();) {
            const char32_t scalar = text::detail::decodeAt(lowered, offset);
            if (text::isLetter(scalar))
                text::appendUtf8(key, scalar);
        }
    }
    return key;
}

// Keys this short (a lone "Nr" over an empty cell) say too little to match on.
constexpr int kShortestHeaderKey = 4;

std::optional<BoundingBox> fragmentBounds(const std::vector<std::vector<Cell>>& rows) {
    double left = std::numeric_limits<double>::infinity();
    double top = left;
    double right = -left;
    double bottom = -left;
    bool any = false;
    for (const auto& row : rows) {
        for (const auto& cell : row) {
            for (const auto& fragment : cell.fragments) {
                const BoundingBox& box = fragment.bbox();
                left = std::min(left, box.x);
                top = std::min(top, box.y);
                right = std::max(right, box.maxX());
                bottom = std::max(bottom, box.maxY());
                any = true;
            }
        }
    }
    if (!any)
        return std::nullopt;
    return BoundingBox{left, top, right - left, bottom - top};
}

} // namespace

void dropLeadingRows(ExtractedTable& table, int count) {
    if (count < 1 || count >= table.rowCount())
        return;
    table.rows.erase(table.rows.begin(), table.rows.begin() + count);
    if (table.spans) {
        std::vector<CellSpan> kept;
        for (CellSpan span : *table.spans) {
            // A span starting in a removed row goes, even when it reaches below.
            if (span.row < count)
                continue;
            span.row -= count;
            kept.push_back(span);
        }
        table.spans = std::move(kept);
    }
    if (auto bounds = fragmentBounds(table.rows))
        table.bbox = bounds;
    table.geometry.reset();
}

std::vector<int> repeatedHeaderRows(const ExtractedTable& table) {
    const int headerRows = std::clamp(table.headerRowCount, 0, table.rowCount());
    std::vector<std::string> headerKeys;
    for (int r = 0; r < headerRows; ++r) {
        std::string key = rowTextKey(table.rows[static_cast<std::size_t>(r)]);
        if (text::graphemeCount(key) >= kShortestHeaderKey)
            headerKeys.push_back(std::move(key));
    }
    std::vector<int> repeated;
    if (headerKeys.empty())
        return repeated;
    for (int r = headerRows; r < table.rowCount(); ++r) {
        const std::string key = rowTextKey(table.rows[static_cast<std::size_t>(r)]);
        if (std::find(headerKeys.begin(), headerKeys.end(), key) != headerKeys.end())
            repeated.push_back(r);
    }
    return repeated;
}

int removeRepeatedHeaderRows(ExtractedTable& table) {
    const std::vector<int> repeated = repeatedHeaderRows(table);
    if (repeated.empty())
        return 0;
    for (auto row = repeated.rbegin(); row != repeated.rend(); ++row)
        table.rows.erase(table.rows.begin() + *row);
    if (table.spans) {
        std::vector<CellSpan> kept;
        for (CellSpan span : *table.spans) {
            if (std::binary_search(repeated.begin(), repeated.end(), span.row))
                continue;
            span.row -= static_cast<int>(
                std::lower_bound(repeated.begin(), repeated.end(), span.row) - repeated.begin());
            kept.push_back(span);
        }
        table.spans = std::move(kept);
    }
    table.geometry.reset();
    return static_cast<int>(repeated.size());
}

void joinBrokenHeadingWords(ExtractedTable& table) {
    if (!RuleSwitch::isRuleEnabled(Rule::brokenHeadingWords))
        return;
    const auto rows =
        static_cast<std::size_t>(std::clamp(table.headerRowCount, 0, table.rowCount()));
    for (std::size_t row = 0; row < rows; ++row)
        for (Cell& cell : table.rows[row])
            if (cell.text)
                cell.text = Lexicon::withBrokenWordsJoined(*cell.text);
}

} // namespace vx::HeaderDetector
