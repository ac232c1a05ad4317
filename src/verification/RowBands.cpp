/*
 * Works out the vertical band each transaction's row takes up on its page and judges whether other
 * text lies on that row. pageSlopes finds the slope of scanned pages, the deskewed measures
 * subtract it, and transactionRowBands gathers the results into bands by transaction index and by
 * table and page. fitsRowBand and isAlignedWithOwnRow then hold fragments against those bands,
 * with tolerances scaled by the table's typical text height. Bands and fragments compare only when
 * both were measured with the same slopes, and an index has meaning only with the transaction list
 * the bands were built from.
 */
#include "verification/RowBands.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "core/RuleSwitch.h"
#include "grid/Deskew.h"

namespace vx::StatementVerifier {
namespace {

// The reasons for the values below are not recorded.

// Text lines slope at most this much; a table's skew of at most
// kTableAngleFloor, and an estimated skew of at most kEstimatedAngleFloor
// (radians), count as none.
constexpr double kMaximumSlope = 0.08;
constexpr double kTableAngleFloor = 0.001;
constexpr double kEstimatedAngleFloor = 0.002;
// The text height of a page whose heights are unknown, and the band
// tolerance then (page heights).
constexpr double kDefaultTypicalHeight = 0.01;
// Half the default height, just as fitsRowBand takes half the text height when it knows the
// table's.
constexpr double kDefaultTolerance = 0.005;

// A page without an entry counts as level; pageSlopes leaves out the pages that need no
// correction.
double slopeOf(const TextFragment& fragment, const PageSlopes& slopes) {
    const auto found = slopes.find(fragment.provenance.page);
    return found == slopes.end() ? 0.0 : found->second;
}

// The shift is zero at the middle of the page and grows towards both sides. With slope 0.02, a
// fragment centred at 0.9 has 0.008 taken off and one at 0.1 has 0.008 added, which brings both
// ends of a sloping line to one height.
double skewShift(const TextFragment& fragment, const PageSlopes& slopes) {
    return (fragment.bbox().midX() - 0.5) * slopeOf(fragment, slopes);
}

} // namespace

std::optional<ExtractedTable> firstTableOnPage(const std::vector<ExtractedTable>& tables,
                                               int page) {
    for (const auto& table : tables)
        if (std::find(table.pages.begin(), table.pages.end(), page) != table.pages.end())
            return table;
    return std::nullopt;
}

// Keeps the order of the given tables, on which pageSlopes relies: the first table with a marked
// skew settles the page.
std::vector<ExtractedTable> tablesOnPage(const std::vector<ExtractedTable>& tables, int page) {
    std::vector<ExtractedTable> found;
    for (const auto& table : tables)
        if (std::find(table.pages.begin(), table.pages.end(), page) != table.pages.end())
            found.push_back(table);
    return found;
}

std::vector<TextFragment> joinedFragments(const std::vector<Cell>& cells) {
    std::vector<TextFragment> fragments;
    for (const auto& cell : cells)
        fragments.insert(fragments.end(), cell.fragments.begin(), cell.fragments.end());
    return fragments;
}

std::vector<double> fragmentHeights(const std::vector<std::vector<Cell>>& rows) {
    std::vector<double> heights;
    for (const auto& row : rows)
        for (const auto& cell : row)
            for (const auto& fragment : cell.fragments)
                heights.push_back(fragment.bbox().height);
    return heights;
}

// The result holds only pages to be corrected. With the rule off it is empty, and the deskewed
// measures return the plain positions.
PageSlopes pageSlopes(const std::vector<ExtractedTable>& tables) {
    PageSlopes slopes;
    if (!RuleSwitch::isRuleEnabled(Rule::verifierSkew))
        return slopes;
    std::vector<int> pages;
    for (const auto& table : tables)
        for (const int page : table.pages)
            if (std::find(pages.begin(), pages.end(), page) == pages.end())
                pages.push_back(page);
    // Each page's fragments in table, row and cell order, gathered in one walk.
    std::map<int, std::vector<const TextFragment*>> onPage;
    for (const auto& table : tables)
        for (const auto& row : table.rows)
            for (const auto& cell : row)
                for (const auto& fragment : cell.fragments)
                    onPage[fragment.provenance.page].push_back(&fragment);
    for (const int page : pages) {
        const auto found = onPage.find(page);
        if (found == onPage.end())
            continue;
        const auto& gathered = found->second;
        // One recognised or recovered fragment is enough to treat the page as scanned. A page
        // without any gets no slope, even when a table's geometry carries a skew.
        const bool scanned = std::any_of(gathered.begin(), gathered.end(), [](const auto* f) {
            return f->provenance.source == TextSource::ocr ||
                   f->provenance.source == TextSource::recovered;
        });
        if (!scanned)
            continue;
        std::vector<TextFragment> fragments;
        fragments.reserve(gathered.size());
        for (const auto* fragment : gathered)
            fragments.push_back(*fragment);
        const auto first = firstTableOnPage(tables, page);
        // Scales the tangent of the skew to the page's proportions, since positions are fractions
        // of the page. It comes from the page's first table, even when a later table supplies the
        // skew.
        const double aspect = first && first->geometry ? first->geometry->aspectRatio : 1.0;
        bool tableAngle = false;
        for (const auto& table : tablesOnPage(tables, page)) {
            if (!table.geometry || std::abs(table.geometry->skewRadians) <= kTableAngleFloor)
                continue;
            // The first table with a skew above the floor decides alone. If its slope is too
            // steep, the page stays level and no estimate is made: with aspect 1, a skew of 0.1
            // gives about 0.1003, over 0.08, so nothing is stored.
            const double slope = aspect * std::tan(table.geometry->skewRadians);
            if (std::abs(slope) <= kMaximumSlope)
                slopes[page] = slope;
            tableAngle = true;
            break;
        }
        if (tableAngle)
            continue;
        // Reached only when no table on the page has a skew above its floor. The floor here is
        // higher: an estimate of 0.0015 is ignored, while a table's skew of 0.0015 is applied.
        const auto estimate = Deskew::estimateSkew(fragments, aspect, Deskew::skewSearchDegrees,
                                                   Deskew::skewStepDegrees);
        if (estimate && std::abs(*estimate) > kEstimatedAngleFloor) {
            const double slope = aspect * std::tan(*estimate);
            if (std::abs(slope) <= kMaximumSlope)
                slopes[page] = slope;
        }
    }
    return slopes;
}

double typicalTextHeight(const ExtractedTable& table) {
    std::vector<double> heights = fragmentHeights(table.rows);
    if (heights.empty())
        return kDefaultTypicalHeight;
    std::sort(heights.begin(), heights.end());
    // The upper median, which a few very tall or flat fragments hardly move: of 0.008, 0.010,
    // 0.012 and 0.020 it takes 0.012.
    return heights[heights.size() / 2];
}

// A table without text gets an entry too, with the default height, so a lookup fails only for a
// table that was not in the list.
TypicalHeights typicalTextHeights(const std::vector<ExtractedTable>& tables) {
    TypicalHeights heights;
    for (const auto& table : tables)
        heights[table.id] = typicalTextHeight(table);
    return heights;
}

// The shift depends on the fragment's horizontal centre, so top, bottom and centre move by the
// same amount and the height is kept.
double deskewedTop(const TextFragment& fragment, const PageSlopes& slopes) {
    return fragment.bbox().y - skewShift(fragment, slopes);
}

double deskewedBottom(const TextFragment& fragment, const PageSlopes& slopes) {
    return fragment.bbox().maxY() - skewShift(fragment, slopes);
}

double deskewedCentre(const TextFragment& fragment, const PageSlopes& slopes) {
    return fragment.bbox().midY() - skewShift(fragment, slopes);
}

std::vector<double> deskewedTops(const std::vector<TextFragment>& fragments,
                                 const PageSlopes& slopes) {
    std::vector<double> tops;
    for (const auto& fragment : fragments)
        tops.push_back(deskewedTop(fragment, slopes));
    return tops;
}

std::vector<double> deskewedBottoms(const std::vector<TextFragment>& fragments,
                                    const PageSlopes& slopes) {
    std::vector<double> bottoms;
    for (const auto& fragment : fragments)
        bottoms.push_back(deskewedBottom(fragment, slopes));
    return bottoms;
}

double distanceFromBand(double value, const Band& band) {
    return std::max({band.lo - value, value - band.hi, 0.0});
}

std::optional<Band> rowBand(const std::vector<TextFragment>& fragments, const PageSlopes& slopes) {
    if (fragments.empty())
        return std::nullopt;
    // The first fragment sets the page, and fragments on other pages are passed over because their
    // heights do not compare. That first fragment always counts, so both infinities are replaced.
    Band band{fragments.front().provenance.page, std::numeric_limits<double>::infinity(),
              -std::numeric_limits<double>::infinity()};
    for (const auto& fragment : fragments) {
        if (fragment.provenance.page != band.page)
            continue;
        band.lo = std::min(band.lo, deskewedTop(fragment, slopes));
        band.hi = std::max(band.hi, deskewedBottom(fragment, slopes));
    }
    return band;
}

RowBands transactionRowBands(const std::vector<StatementTransaction>& transactions,
                             const std::vector<ExtractedTable>& tables, const RolesByTable& roles,
                             const PageSlopes& slopes) {
    TablesById byId;
    // Where an id occurs twice, the first table is kept. The pointers lead into the caller's list
    // and are used only during this call.
    for (const auto& table : tables)
        byId.try_emplace(table.id, &table);
    return transactionRowBands(transactions, byId, roles, slopes);
}

// A transaction gets no band when its table is unknown, its row is out of range or its row has no
// usable fragments. fitsRowBand then answers false and isAlignedWithOwnRow true.
RowBands transactionRowBands(const std::vector<StatementTransaction>& transactions,
                             const TablesById& tables, const RolesByTable& roles,
                             const PageSlopes& slopes) {
    // Static so that the reference to a table's roles has a lasting object to bind to when the
    // table has none.
    static const std::vector<ColumnRole> noRoles;
    RowBands bands;
    for (std::size_t i = 0; i < transactions.size(); ++i) {
        const auto& transaction = transactions[i];
        const auto byId = tables.find(transaction.table);
        const ExtractedTable* table = byId == tables.end() ? nullptr : byId->second;
        if (!table || transaction.row < 0 || transaction.row >= table->rowCount())
            continue;
        const auto& row = table->rows[static_cast<std::size_t>(transaction.row)];
        const auto found = roles.find(table->id);
        const auto& tableRoles = found == roles.end() ? noRoles : found->second;
        std::vector<TextFragment> fragments;
        // The money cells alone set the band where they have text, so a description running over
        // several lines does not stretch it. Cells beyond the known roles are ignored.
        for (std::size_t c = 0; c < row.size() && c < tableRoles.size(); ++c)
            if (isMoneyRole(tableRoles[c]))
                fragments.insert(fragments.end(), row[c].fragments.begin(), row[c].fragments.end());
        // Without money text the whole row serves, except filled-down fragments.
        if (fragments.empty())
            for (const auto& fragment : joinedFragments(row))
                if (fragment.provenance.source != TextSource::filledDown)
                    fragments.push_back(fragment);
        const auto band = rowBand(fragments, slopes);
        if (!band)
            continue;
        const int index = static_cast<int>(i);
        bands.byTransaction[index] = *band;
        bands.byTablePage[{transaction.table, band->page}].emplace_back(index, *band);
    }
    return bands;
}

// The text must end within half a text height of its own row's band and start below the previous
// row's. With a band from 0.400 to 0.412 and height 0.012, a bottom at 0.417 is 0.005 away and
// passes; one at 0.420 is 0.008 away and fails.
bool fitsRowBand(const BandsByTransaction& bands, int index,
                 const std::vector<TextFragment>& fragments, const PageSlopes& slopes,
                 const TypicalHeights& heights, const Uuid& table,
                 const std::vector<StatementTransaction>& transactions) {
    const auto own = bands.find(index);
    if (own == bands.end() || fragments.empty())
        return false;
    const auto bottoms = deskewedBottoms(fragments, slopes);
    const auto tops = deskewedTops(fragments, slopes);
    const double bottom = *std::max_element(bottoms.begin(), bottoms.end());
    const double top = *std::min_element(tops.begin(), tops.end());
    // Only the bottom is measured against the band, so text of several lines may begin well above
    // it.
    const double gap = distanceFromBand(bottom, own->second);
    const auto height = heights.find(table);
    const double tolerance = height == heights.end() ? kDefaultTolerance : height->second / 2;
    // Stays true when the previous transaction belongs to another table or has no band, as there
    // is then nothing to overlap.
    bool belowPrevious = true;
    if (index >= 1 && static_cast<std::size_t>(index - 1) < transactions.size() &&
        transactions[static_cast<std::size_t>(index - 1)].table == table) {
        if (const auto previous = bands.find(index - 1); previous != bands.end())
            belowPrevious = previous->second.hi < top;
    }
    return gap <= tolerance && belowPrevious;
}

// Both limits are included, and an empty list passes.
bool centresWithin(const std::vector<TextFragment>& fragments, const PageSlopes& slopes,
                   double lower, double upper) {
    return std::all_of(fragments.begin(), fragments.end(), [&](const TextFragment& fragment) {
        const double centre = deskewedCentre(fragment, slopes);
        return lower <= centre && centre <= upper;
    });
}

// Answers false only when another row of the same table and page is clearly nearer; a missing
// band, height or usable fragment counts as aligned.
bool isAlignedWithOwnRow(int index, const std::vector<TextFragment>& fragments,
                         const BandsByTransaction& bands, const TypicalHeights& heights,
                         const std::vector<StatementTransaction>& transactions,
                         const PageSlopes& slopes, const BandsByTablePage& bandsByTablePage,
                         double factor) {
    const auto own = bands.find(index);
    if (own == bands.end() || index < 0 || static_cast<std::size_t>(index) >= transactions.size())
        return true;
    const Uuid& table = transactions[static_cast<std::size_t>(index)].table;
    const auto height = heights.find(table);
    if (height == heights.end())
        return true;
    const Band& band = own->second;
    double sum = 0;
    int count = 0;
    for (const auto& fragment : fragments)
        if (fragment.provenance.page == band.page &&
            fragment.provenance.source != TextSource::filledDown) {
            sum += deskewedCentre(fragment, slopes);
            ++count;
        }
    if (count == 0)
        return true;
    const double mean = sum / count;
    const double distance = distanceFromBand(mean, band);
    if (distance == 0)
        return true;
    const auto neighbours = bandsByTablePage.find({table, band.page});
    if (neighbours == bandsByTablePage.end())
        return true;
    // The own row must be farther away than the other by more than factor text heights. With
    // factor 1, height 0.01 and an own distance of 0.02, a row at distance 0 makes the text
    // misaligned, while one at 0.015 does not, as 0.02 is below 0.025.
    for (const auto& [other, otherBand] : neighbours->second)
        if (other != index &&
            distance > factor * height->second + distanceFromBand(mean, otherBand))
            return false;
    return true;
}

} // namespace vx::StatementVerifier
