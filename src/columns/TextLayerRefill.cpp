/*
 * Fills empty money and date cells of recognised tables from the page's text layer. Each table's
 * columns are first classed by the texts they already hold. Then, for each body row with a gap, a
 * money cell whose text the text layer repeats at nearly the same height serves as the anchor. The
 * fragments level with that anchor form the row's line, and an empty cell is filled only when
 * exactly one of them suits its column in place and kind. Rows without an anchor are left alone.
 */
#include "columns/TextLayerRefill.h"

#include <algorithm>
#include <cmath>

#include "grid/CellText.h"
#include "platform/text/Regex.h"
#include "platform/text/SpaceTrim.h"

namespace vx::TextLayerRefill {
namespace {

// The kinds of column that can be refilled; a column that is neither has no kind, and its empty
// cells stay empty.
enum class Kind { money, date };

// Money cells are refilled from the text layer in tables of at least this
// many columns; a column is of a kind (money, dates) when it has at least
// minimumKindTexts texts, kindShare of them of that kind. Reasons for the
// values not recorded.
constexpr int minimumColumns = 3;
constexpr int minimumKindTexts = 3;
constexpr double kindShare = 0.6;
// The text layer repeats an amount cell's text on its line within this much.
constexpr double anchorTolerance = 0.008;
// Fragments of one text-layer line.
constexpr double lineTolerance = 0.004;
constexpr double extentSlack = 0.01;

// The pattern spans the whole text and wants two decimals and grouped thousands: "1,234.56",
// "1.234,56" and "(12.50)" pass, while "1234.56", "$12.50" and "12.50 CR" do not. It decides both
// which columns count as money and which fragments may fill them.
bool isMoneyText(std::string_view text) {
    static const text::Regex pattern(R"(^[-−(]?\d{1,3}([,.\s]\d{3})*[.,]\d{2}\)?$)");
    return pattern.contains(text);
}

bool fitsKind(std::string_view text, Kind kind) {
    return kind == Kind::money ? isMoneyText(text) : CellText::isDateLikeText(text);
}

// Empty cells and rows too short to reach the column are not counted, so gaps do not lower the
// share. With four texts, three must be of the kind, as 0.6 * 4 is 2.4; with two texts the column
// has no kind however well they fit. Money is tested before dates.
std::optional<Kind> columnKind(const ExtractedTable& table, std::size_t column, int headerRows) {
    int texts = 0;
    int money = 0;
    int dates = 0;
    for (std::size_t r = static_cast<std::size_t>(headerRows); r < table.rows.size(); ++r) {
        const auto& row = table.rows[r];
        if (column >= row.size() || !row[column].text || row[column].text->empty())
            continue;
        const std::string& text = *row[column].text;
        ++texts;
        money += isMoneyText(text) ? 1 : 0;
        dates += CellText::isDateLikeText(text) ? 1 : 0;
    }
    if (texts < minimumKindTexts)
        return std::nullopt;
    if (money >= kindShare * texts)
        return Kind::money;
    if (dates >= kindShare * texts)
        return Kind::date;
    return std::nullopt;
}

bool within(double value, const ClosedRange& range, double slack = 0) {
    return value >= range.lower - slack && value <= range.upper + slack;
}

// The text-layer fragment that prints the cell's text on the cell's line.
const TextFragment* anchorFragment(const Cell& cell, const std::vector<TextFragment>& textLayer) {
    if (!cell.text || cell.fragments.empty())
        return nullptr;
    // Only the height is compared, not the horizontal place: the anchor serves to find the line,
    // so the same amount printed elsewhere on that line does as well. The text must be equal
    // character for character.
    const double centre = cell.fragments.front().bbox().midY();
    const auto match = std::find_if(textLayer.begin(), textLayer.end(), [&](const auto& fragment) {
        return fragment.text == *cell.text &&
               std::abs(fragment.bbox().midY() - centre) <= anchorTolerance;
    });
    return match == textLayer.end() ? nullptr : &*match;
}

int refillTable(ExtractedTable& table, const std::vector<TextFragment>& textLayer,
                const ColumnExtents& extentsOf) {
    // Capped so that a header count beyond the table's rows leaves no body rows to visit instead
    // of an index past the end.
    const int headerRows = std::min(table.headerRowCount, table.rowCount());
    const auto extents = extentsOf(table, headerRows);
    // Kinds and spans are taken once, before any cell is filled, so a refilled value does not
    // influence how later rows of this table are judged.
    std::vector<std::optional<Kind>> kinds;
    for (std::size_t c = 0; c < static_cast<std::size_t>(table.columnCount()); ++c)
        kinds.push_back(columnKind(table, c, headerRows));
    const auto extentOf = [&](std::size_t column) -> std::optional<ClosedRange> {
        // The spans come from the caller's function and may be fewer than the columns; a column
        // without one is not refilled.
        return column < extents.size() ? extents[column] : std::nullopt;
    };
    // A value that also lies in another column's span cannot be told apart.
    const auto inOtherColumn = [&](double centre, std::size_t column) {
        for (std::size_t other = 0; other < extents.size(); ++other) {
            if (other != column && extents[other] && within(centre, *extents[other]))
                return true;
        }
        return false;
    };

    int refilled = 0;
    for (std::size_t r = static_cast<std::size_t>(headerRows); r < table.rows.size(); ++r) {
        auto& row = table.rows[r];
        // A row without gaps needs no search through the text layer.
        if (std::none_of(row.begin(), row.end(), [](const Cell& cell) { return cell.isEmpty(); }))
            continue;
        const TextFragment* anchor = nullptr;
        // The first money cell from the left with a matching fragment ends the search. Dates are
        // not used as anchors.
        for (std::size_t c = 0; c < row.size() && c < kinds.size() && !anchor; ++c) {
            if (kinds[c] == Kind::money)
                anchor = anchorFragment(row[c], textLayer);
        }
        if (!anchor)
            continue;
        std::vector<const TextFragment*> line;
        for (const auto& fragment : textLayer) {
            // Heights are measured from the anchor fragment rather than the table cell, so both
            // sides come from the text layer and the tighter lineTolerance can be used.
            if (std::abs(fragment.bbox().midY() - anchor->bbox().midY()) <= lineTolerance)
                line.push_back(&fragment);
        }
        for (std::size_t m = 0; m < row.size() && m < kinds.size(); ++m) {
            const auto extent = extentOf(m);
            if (!row[m].isEmpty() || !kinds[m] || !extent)
                continue;
            std::vector<const TextFragment*> candidates;
            for (const TextFragment* fragment : line) {
                const double centre = fragment->bbox().midX();
                // The slack applies to the cell's own column only, while other columns claim just
                // their exact spans. For a column spanning 0.60 to 0.70, a centre at 0.705 is
                // accepted unless another column's span covers it.
                if (within(centre, *extent, extentSlack) && fitsKind(fragment->text, *kinds[m]) &&
                    !inOtherColumn(centre, m))
                    candidates.push_back(fragment);
            }
            // With two or more candidates there is no telling which belongs here, so the cell
            // stays empty.
            if (candidates.size() == 1) {
                row[m] = cellFromFragments({*candidates.front()});
                ++refilled;
            }
        }
    }
    return refilled;
}

} // namespace

int refillFromTextLayer(std::vector<ExtractedTable>& tables,
                        const std::vector<TextFragment>& textLayer,
                        const ColumnExtents& extentsOf) {
    std::vector<TextFragment> kept;
    std::copy_if(textLayer.begin(), textLayer.end(), std::back_inserter(kept),
                 [](const TextFragment& fragment) {
                     // Blank fragments are dropped once for all tables. The kept list must outlive
                     // the loop below, since refillTable works with pointers into it.
                     return !text::trimSpacesAndTabs(fragment.text).empty();
                 });
    if (kept.empty())
        return 0;
    int refilled = 0;
    for (auto& table : tables) {
        if (table.columnCount() < minimumColumns)
            continue;
        refilled += refillTable(table, kept, extentsOf);
        if (refilled >= 1)
            table.needsReview = true;
    }
    return refilled;
}

int refillFromTextLayer(std::vector<ExtractedTable>& tables,
                        const std::vector<TextFragment>& textLayer) {
    return refillFromTextLayer(tables, textLayer, tableColumnGeometry().textExtents);
}

} // namespace vx::TextLayerRefill
