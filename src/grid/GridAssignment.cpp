#include "grid/GridAssignment.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "grid/Deskew.h"
#include "grid/GridEdges.h"
#include "grid/HeaderDetector.h"
#include "platform/text/Text.h"

namespace vx::GridAssignment {
namespace {

// Centres this far outside the outer edges still count as inside.
constexpr double edgeMargin = 0.002;

// The share of the smaller box that two boxes have in common.
double overlapOfSmaller(const BoundingBox& a, const BoundingBox& b) {
    const auto common = BoundingBox::intersection(a, b);
    const double smaller = std::min(a.area(), b.area());
    if (!common || smaller <= 0)
        return 0;
    return common->area() / smaller;
}

// Cells can hold text the page does not list: typed by the user, read again
// from the image, or carried down from the row above.
bool madeForTheCell(const TextFragment& fragment) {
    const TextSource source = fragment.provenance.source;
    return source == TextSource::userEdit || source == TextSource::recovered ||
           source == TextSource::filledDown;
}

// The words the rebuilt cells take, each once. A page can list one word more
// than once (the words of two recognisers, a line over its own words), and a
// cell's reading can be a word of the page again or one piece of text over the
// whole cell. Two boxes that share at least half of the smaller one hold the
// same word; the first pooled is kept, in this order: the cells' own text that
// the page does not list (a typed value stays where it was typed), the page's
// words (so that a new line through a cell parts its words), then the rest of
// the cells' readings, for words the page does not list. Boxes without area
// (typed cells placed nowhere) never stand for a word of the page.
constexpr double sameWordOverlap = 0.5;

// Words looked up by place: each word is listed in every square of a coarse
// grid over the page that its box touches, so that a new word is compared only
// with the words whose boxes can share area with its own. Words with a box of
// no area are found by their exact text and box alone, and boxes that are not
// finite are compared with every word, as before.
class WordIndex {
public:
    // The position, in the order added, of a word that is the same word as
    // `fragment`; the earliest when the same text stands at the same place.
    std::optional<std::size_t> find(const TextFragment& fragment) const {
        const BoundingBox& box = fragment.bbox();
        if (hasNoNaN(box))
            if (const auto exact = exact_.find(exactKey(fragment)); exact != exact_.end())
                return exact->second;
        const auto sameWord = [&](std::size_t k) {
            return overlapOfSmaller(pool_[k].bbox(), box) >= sameWordOverlap;
        };
        if (!isFinite(box)) {
            for (std::size_t k = 0; k < pool_.size(); ++k)
                if (sameWord(k))
                    return k;
            return std::nullopt;
        }
        if (box.area() <= 0)
            return std::nullopt;
        if (const auto found = std::find_if(unplaced_.begin(), unplaced_.end(), sameWord);
            found != unplaced_.end())
            return *found;
        const auto [left, right] = squareRange(box.x, box.maxX());
        const auto [top, bottom] = squareRange(box.y, box.maxY());
        for (int row = top; row <= bottom; ++row)
            for (int column = left; column <= right; ++column)
                for (const std::size_t k : squares_[squareIndex(row, column)])
                    if (sameWord(k))
                        return k;
        return std::nullopt;
    }

    void add(const TextFragment& fragment) {
        const std::size_t k = pool_.size();
        pool_.push_back(fragment);
        const BoundingBox& box = fragment.bbox();
        if (hasNoNaN(box))
            exact_.emplace(exactKey(fragment), k);
        if (!isFinite(box)) {
            unplaced_.push_back(k);
            return;
        }
        if (box.area() <= 0)
            return;
        const auto [left, right] = squareRange(box.x, box.maxX());
        const auto [top, bottom] = squareRange(box.y, box.maxY());
        for (int row = top; row <= bottom; ++row)
            for (int column = left; column <= right; ++column)
                squares_[squareIndex(row, column)].push_back(k);
    }

    std::vector<TextFragment> take() { return std::move(pool_); }

private:
    // The page is cut into this many squares a side for looking words up by
    // place.
    static constexpr int squaresPerSide = 32;

    static bool isFinite(const BoundingBox& box) {
        return std::isfinite(box.x) && std::isfinite(box.y) && std::isfinite(box.maxX()) &&
               std::isfinite(box.maxY());
    }
    // A box with a NaN equals no box, itself included.
    static bool hasNoNaN(const BoundingBox& box) {
        return !std::isnan(box.x) && !std::isnan(box.y) && !std::isnan(box.width) &&
               !std::isnan(box.height);
    }
    // The squares an extent touches; positions off the page fall in the edge squares.
    static std::pair<int, int> squareRange(double from, double to) {
        const auto square = [](double position) {
            return static_cast<int>(
                std::clamp(std::floor(position * squaresPerSide), 0.0, squaresPerSide - 1.0));
        };
        return {square(from), square(to)};
    }
    static std::size_t squareIndex(int row, int column) {
        return static_cast<std::size_t>(row * squaresPerSide + column);
    }
    // The text and the box, with a negative zero read as zero (equal boxes, one key).
    static std::string exactKey(const TextFragment& fragment) {
        std::string key = fragment.text;
        const BoundingBox& box = fragment.bbox();
        for (const double value : {box.x, box.y, box.width, box.height}) {
            const double plain = value + 0.0;
            key += '\0';
            key.append(reinterpret_cast<const char*>(&plain), sizeof plain);
        }
        return key;
    }

    std::vector<TextFragment> pool_;
    std::vector<std::size_t> unplaced_;
    std::vector<std::vector<std::size_t>> squares_ =
        std::vector<std::vector<std::size_t>>(squaresPerSide * squaresPerSide);
    std::unordered_map<std::string, std::size_t> exact_;
};

std::vector<TextFragment> fragmentPool(const ExtractedTable& table,
                                       const std::vector<TextFragment>& pageFragments, int page) {
    WordIndex pool;
    const auto take = [&](const TextFragment& fragment) {
        if (fragment.provenance.page != page)
            return;
        if (!pool.find(fragment))
            pool.add(fragment);
    };
    const auto takeCells = [&](bool made) {
        for (const auto& row : table.rows)
            for (const auto& cell : row)
                for (const auto& fragment : cell.fragments)
                    if (madeForTheCell(fragment) == made)
                        take(fragment);
    };
    takeCells(true);
    for (const auto& fragment : pageFragments)
        take(fragment);
    takeCells(false);
    return pool.take();
}

// The band holding `position`: a position on an inner edge belongs to the band
// after it; one just outside the grid to the outer band.
int bandOf(const std::vector<double>& edges, double position) {
    const auto next = std::upper_bound(edges.begin(), edges.end(), position);
    const int band = next == edges.end() ? static_cast<int>(edges.size()) - 1
                                         : static_cast<int>(next - edges.begin()) - 1;
    return std::clamp(band, 0, static_cast<int>(edges.size()) - 2);
}

// Two edges this close are one line that stayed where it was.
constexpr double sameLine = 1e-7;

// The new bands that the words of one old band may go to on one axis: those
// between the two lines that bounded it, for each of them still there. So a
// line added inside a column parts only that column's words, and a moved line
// re-decides only the words of the two bands it bounds; everything else keeps
// its cell even where its centre strays over a line it was never assigned by.
struct Pin {
    std::optional<int> first;
    std::optional<int> last;
};

std::optional<int> lineAt(const std::vector<double>& edges, double position) {
    for (std::size_t i = 0; i < edges.size(); ++i)
        if (std::abs(edges[i] - position) <= sameLine)
            return static_cast<int>(i);
    return std::nullopt;
}

Pin pinOf(const std::vector<double>& before, const std::vector<double>& now, int firstBand,
          int lastBand) {
    Pin pin;
    if (firstBand < 0 || lastBand + 1 >= static_cast<int>(before.size()))
        return pin;
    pin.first = lineAt(now, before[static_cast<std::size_t>(firstBand)]);
    if (const auto end = lineAt(now, before[static_cast<std::size_t>(lastBand + 1)]))
        pin.last = *end - 1;
    return pin;
}

// A centre outside the outer edges is left out, unless the line its band
// kept on that side says where it belongs.
bool isInside(const std::vector<double>& edges, double position, const Pin& pin) {
    return (pin.first || position >= edges.front() - edgeMargin) &&
           (pin.last || position <= edges.back() + edgeMargin);
}

int pinnedBand(const std::vector<double>& edges, double position, const Pin& pin) {
    const int band = bandOf(edges, position);
    const int last = static_cast<int>(edges.size()) - 2;
    const int low = std::clamp(pin.first.value_or(0), 0, last);
    const int high = std::clamp(pin.last.value_or(last), 0, last);
    return low <= high ? std::clamp(band, low, high) : band;
}

// The cell of the table being rebuilt that holds each word: the words of all
// its cells on the page, with their row and column bands (a merged cell's
// whole extent).
struct HeldWords {
    WordIndex words;
    struct Bands {
        int firstRow = 0;
        int lastRow = 0;
        int firstColumn = 0;
        int lastColumn = 0;
    };
    std::vector<Bands> bands;
};

HeldWords heldWords(const ExtractedTable& table, int page) {
    HeldWords held;
    for (std::size_t r = 0; r < table.rows.size(); ++r)
        for (std::size_t c = 0; c < table.rows[r].size(); ++c) {
            HeldWords::Bands bands{static_cast<int>(r), static_cast<int>(r), static_cast<int>(c),
                                   static_cast<int>(c)};
            if (table.spans)
                for (const CellSpan& span : *table.spans)
                    if (span.row == bands.firstRow && span.column == bands.firstColumn) {
                        bands.lastRow = span.row + std::max(span.rowSpan, 1) - 1;
                        bands.lastColumn = span.column + std::max(span.columnSpan, 1) - 1;
                    }
            for (const TextFragment& fragment : table.rows[r][c].fragments)
                if (fragment.provenance.page == page) {
                    held.words.add(fragment);
                    held.bands.push_back(bands);
                }
        }
    return held;
}

// A description can stand in several columns: their texts join, in order, into
// the row's description. A column cut from a description column, or left
// mostly within one by a moved line, stays a description where its header
// names no role and its values show no date or money; otherwise a line the
// user adds through a description would take its words out of it.
void keepDescriptionRoles(std::vector<ColumnRoleGuess>& guesses,
                          const std::vector<ColumnRoleGuess>& previous,
                          const std::vector<double>& before, const std::vector<double>& now) {
    for (std::size_t c = 0; c < guesses.size() && c + 1 < now.size(); ++c) {
        ColumnRoleGuess& guess = guesses[c];
        if (guess.source != "content" || guess.role == ColumnRole::date || isMoneyRole(guess.role))
            continue;
        const double width = now[c + 1] - now[c];
        for (std::size_t old = 0; old < previous.size() && old + 1 < before.size(); ++old) {
            const double common =
                std::min(now[c + 1], before[old + 1]) - std::max(now[c], before[old]);
            if (previous[old].role == ColumnRole::description && common * 2 > width) {
                guess = previous[old];
                break;
            }
        }
    }
}

} // namespace

void sortInReadingOrder(std::vector<TextFragment>& fragments) {
    std::stable_sort(fragments.begin(), fragments.end(),
                     [](const TextFragment& a, const TextFragment& b) {
                         const BoundingBox& boxA = a.bbox();
                         const BoundingBox& boxB = b.bbox();
                         const double tolerance = std::min(boxA.height, boxB.height) / 2;
                         if (std::abs(boxA.midY() - boxB.midY()) > tolerance)
                             return boxA.midY() < boxB.midY();
                         return boxA.x < boxB.x;
                     });
}

ExtractedTable rebuildTable(const ExtractedTable& table, const std::vector<double>& xs,
                            const std::vector<double>& ys,
                            const std::vector<TextFragment>& pageFragments, double skewRadians,
                            double aspectRatio) {
    const GridEdges edges{xs, ys, skewRadians, aspectRatio};
    const int columns = edges.columnCount();
    const int rows = edges.rowCount();
    if (columns < 1 || rows < 1)
        return table;
    const int page = table.pages.empty() ? 0 : table.pages.front();

    // The lines the table had, where they can be told: in the same frame and
    // with one band per row and column of the table.
    std::optional<GridEdges> before = gridEdgesOfTable(table);
    if (before &&
        (before->columnCount() != table.columnCount() || before->rowCount() != table.rowCount() ||
         std::abs(before->skewRadians - skewRadians) > sameLine ||
         std::abs(before->aspectRatio - aspectRatio) > sameLine))
        before.reset();
    const HeldWords held = before ? heldWords(table, page) : HeldWords{};

    std::vector<std::vector<std::vector<TextFragment>>> grid(
        static_cast<std::size_t>(rows),
        std::vector<std::vector<TextFragment>>(static_cast<std::size_t>(columns)));
    for (auto& fragment : fragmentPool(table, pageFragments, page)) {
        const auto centre = edges.pageToGrid({fragment.bbox().midX(), fragment.bbox().midY()});
        Pin across;
        Pin down;
        if (const auto word = before ? held.words.find(fragment) : std::nullopt) {
            const HeldWords::Bands& bands = held.bands[*word];
            across = pinOf(before->xs, xs, bands.firstColumn, bands.lastColumn);
            down = pinOf(before->ys, ys, bands.firstRow, bands.lastRow);
        }
        if (!isInside(xs, centre.x, across) || !isInside(ys, centre.y, down))
            continue;
        const auto row = static_cast<std::size_t>(pinnedBand(ys, centre.y, down));
        const auto column = static_cast<std::size_t>(pinnedBand(xs, centre.x, across));
        grid[row][column].push_back(std::move(fragment));
    }

    ExtractedTable rebuilt = table;
    rebuilt.rows.clear();
    for (auto& gridRow : grid) {
        std::vector<Cell> cells;
        for (auto& fragments : gridRow) {
            sortInReadingOrder(fragments);
            cells.push_back(cellFromFragments(std::move(fragments)));
        }
        rebuilt.rows.push_back(std::move(cells));
    }
    rebuilt.geometry = edges.gridGeometry();
    rebuilt.headerRowCount = std::min(table.headerRowCount, rows);
    HeaderDetector::joinBrokenHeadingWords(rebuilt);
    rebuilt.spans.reset();
    rebuilt.columnRoles = HeaderDetector::rolesFromHeaderText(rebuilt, rebuilt.headerRowCount);
    if (before && table.columnRoles && table.columnRoles->size() == before->xs.size() - 1)
        keepDescriptionRoles(*rebuilt.columnRoles, *table.columnRoles, before->xs, xs);
    BoundingBox outline = edges.cellBox(0, 0);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            outline = BoundingBox::unionOf(outline, edges.cellBox(r, c));
    rebuilt.bbox = outline;
    return rebuilt;
}

Cell userEditCell(std::string_view text, int page, std::optional<BoundingBox> box) {
    const std::string_view trimmed = text::trimWhitespace(text);
    if (trimmed.empty())
        return emptyCell();
    TextFragment typed{std::string(trimmed),
                       Provenance(page, box.value_or(BoundingBox{}), TextSource::userEdit, 1.0),
                       std::nullopt, std::nullopt, std::nullopt};
    return cellFromFragments({std::move(typed)});
}

} // namespace vx::GridAssignment
