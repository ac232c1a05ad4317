// Pages printed two-up: a landscape sheet holding two pages of a statement
// side by side, each with its own column header line. Text rows grouped across
// the whole width hold a line of each half; the halves are parted at the
// gutter between their header lines and read one after the other. The two
// header lines share a text row when both pages start their tables at the
// same height, and stand at different heights when one page prints more
// above its table (a first page's summary box).

#include "core/LineWords.h"
#include "grid/GridBuilder.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/Lexicon.h"
#include "core/RuleSwitch.h"
#include "core/RuleThresholds.h"
#include "grid/CellText.h"
#include "grid/HeaderKeywords.h"
#include "platform/text/Text.h"

namespace vx {
namespace {

using TextRow = GridBuilder::TextRow;
using Segment = GridBuilder::Segment;

std::string wordsText(std::vector<TextFragment>::const_iterator first,
                      std::vector<TextFragment>::const_iterator last) {
    std::string text;
    for (auto fragment = first; fragment != last; ++fragment)
        text += (text.empty() ? "" : " ") + fragment->text;
    return text;
}

// One column heading of a header line: its role and its left and right edges.
struct SideBySideHeading {
    ColumnRole role = ColumnRole::other;
    double left = 0;
    double right = 0;
};

// The longest heading a run of words may be ("Date of transaction").
using threshold::sideBySideTables::maxHeadingWords;

// Whether a segment opens with a date (within its first valueOpeningWords
// words) or an amount ("14 Feb 2024 DIRECT DEBIT", "5,509.28 Balance on 29
// February"): an entry or a summary line, whatever its words name.
using threshold::sideBySideTables::valueOpeningWords;
bool opensWithValue(const std::vector<TextFragment>& words) {
    std::string text;
    for (std::size_t k = 0; k < std::min(words.size(), valueOpeningWords); ++k) {
        text += (text.empty() ? "" : " ") + words[k].text;
        if (CellText::isDateLikeText(text) || (k == 0 && CellText::isAmountText(text)))
            return true;
    }
    return false;
}

// A run heads a table of its own with at least this many headings: a date, a
// money column and a description (or a check number).
using threshold::sideBySideTables::fewestTableHeadings;

// The column headings a segment names: its words split into runs that each
// name a column, as many as they can be (on a page printed at half size,
// headings stand closer than the gap that parts segments, so "Date
// Description" is one segment, which as a whole names some column too), else
// the segment as a whole. Nothing when it names no column, nor when it names
// fewer columns than `fewest`: the caller has no use for fewer. (The segment
// opens with no value.)
std::optional<std::vector<SideBySideHeading>> namedHeadings(const Segment& segment,
                                                            std::size_t fewest) {
    const auto& words = segment.fragments;
    const std::size_t count = words.size();
    // Each heading is a word at least.
    if (count < fewest)
        return std::nullopt;
    // most[i]: the most headings words [0, i) split into (-1: none); from[i]:
    // where the last of them starts.
    std::vector<int> most{0};
    most.resize(count + 1, -1);
    std::vector<std::size_t> from(count + 1, 0);
    std::vector<ColumnRole> roleTo(count + 1, ColumnRole::other);
    for (std::size_t first = 0; first < count; ++first) {
        if (most[first] < 0)
            continue;
        const auto begin = words.begin() + static_cast<std::ptrdiff_t>(first);
        for (std::size_t last = first + 1; last <= std::min(count, first + maxHeadingWords);
             ++last) {
            const auto role = HeaderKeywords::roleForHeaderText(
                wordsText(begin, words.begin() + static_cast<std::ptrdiff_t>(last)));
            if (role && most[first] + 1 > most[last]) {
                most[last] = most[first] + 1;
                from[last] = first;
                roleTo[last] = *role;
            }
        }
    }
    if (most[count] < 0) {
        // The segment as a whole names one column at most.
        if (fewest > 1)
            return std::nullopt;
        const auto role = HeaderKeywords::roleForHeaderText(wordsText(words.begin(), words.end()));
        if (!role)
            return std::nullopt;
        return std::vector<SideBySideHeading>{{*role, segment.bbox.x, segment.bbox.maxX()}};
    }
    if (static_cast<std::size_t>(most[count]) < fewest)
        return std::nullopt;
    std::vector<SideBySideHeading> headings;
    for (std::size_t last = count; last > 0; last = from[last])
        headings.push_back(
            {roleTo[last], words[from[last]].bbox().x, words[last - 1].bbox().maxX()});
    std::reverse(headings.begin(), headings.end());
    return headings;
}

// The column headings a segment names; nothing when it opens with a value.
std::optional<std::vector<SideBySideHeading>> headingsOf(const Segment& segment) {
    if (opensWithValue(segment.fragments))
        return std::nullopt;
    return namedHeadings(segment, 1);
}

// Whether headings [first, last) head a statement table of their own: three
// or more, among them a date, a money column and a description (or, for a
// table of checks, the check number). Pairs of dates and balances printed
// side by side head no transactions.
bool headsATable(const std::vector<SideBySideHeading>& headings, std::size_t first,
                 std::size_t last) {
    if (last - first < fewestTableHeadings)
        return false;
    bool date = false;
    bool description = false;
    bool number = false;
    bool money = false;
    for (std::size_t k = first; k < last; ++k) {
        const ColumnRole role = headings[k].role;
        date = date || role == ColumnRole::date;
        description = description || role == ColumnRole::description;
        number = number || role == ColumnRole::reference;
        money = money || isMoneyRole(role);
    }
    const bool checkNumbers = number && RuleSwitch::isRuleEnabled(Rule::checkColumnGroups);
    return date && money && (description || checkNumbers);
}

// A run of a line's headings that heads a table of its own: its edges.
struct SideBySideRun {
    double left = 0;
    double right = 0;
};

// The lines between the column groups of a header row that heads tables side
// by side: two pages printed on one sheet head their halves alike, and a
// table of checks repeats its number, date and amount two or three times
// across the page, so the row parts into runs of the same headings. (A gap
// inside a group, between the description and the amounts, may be wider than
// the gutter.) The most groups that repeat win: four runs of three headings
// also read as two runs of six.
struct Gutters {
    std::vector<double> cuts;
    // Groups of checks (number, date, amount) rather than whole pages.
    bool checks = false;
};

// What a text row offers a side-by-side band: the gutters when the whole row
// heads tables side by side, and its runs of headings that head a table.
struct SideBySideRow {
    Gutters gutters;
    std::vector<SideBySideRun> runs;
};

Gutters guttersOf(const std::vector<SideBySideHeading>& headings) {
    if (headings.size() < 2 * fewestTableHeadings)
        return {};
    const bool checkGroups = RuleSwitch::isRuleEnabled(Rule::checkColumnGroups);
    const std::size_t mostGroups = checkGroups ? headings.size() / fewestTableHeadings : 2;
    for (std::size_t groups = mostGroups; groups >= 2; --groups) {
        if (headings.size() % groups != 0)
            continue;
        const std::size_t size = headings.size() / groups;
        bool alike = headsATable(headings, 0, size);
        for (std::size_t g = 1; g < groups && alike; ++g)
            for (std::size_t k = 0; k < size && alike; ++k)
                alike = headings[k].role == headings[g * size + k].role;
        if (!alike)
            continue;
        Gutters gutters;
        for (std::size_t g = 1; g < groups; ++g)
            gutters.cuts.push_back((headings[g * size - 1].right + headings[g * size].left) / 2);
        // A group with a check number and no running balance lists checks.
        bool number = false;
        bool balance = false;
        for (std::size_t k = 0; k < size; ++k) {
            number = number || headings[k].role == ColumnRole::reference;
            balance = balance || headings[k].role == ColumnRole::balance;
        }
        gutters.checks = checkGroups && number && !balance;
        return gutters;
    }
    return {};
}

// The runs of headings of a header line torn between two text rows: on a
// sheet turned a little, the line of one half stands as high as a line of the
// other half, and the rows grouped across the sheet part its headings
// ("Date Description" beside an entry of the other half, "Amount Balance" on
// a row of their own). Read as one line, the segments of the two rows that
// stand level with each other give the runs neither row gives alone; nothing
// when the rows do not overlap in height.
std::vector<SideBySideRun> tornRunsOf(const TextRow& upper, const TextRow& lower) {
    if (upper.empty() || lower.empty() ||
        GridBuilder::lineTop(lower) >= GridBuilder::lineBottom(upper))
        return {};
    // Each segment with the row it stands on (true: the upper one).
    std::vector<std::pair<const Segment*, bool>> joined;
    for (const auto& segment : upper)
        joined.emplace_back(&segment, true);
    for (const auto& segment : lower)
        joined.emplace_back(&segment, false);
    std::stable_sort(joined.begin(), joined.end(), [](const auto& a, const auto& b) {
        return a.first->bbox.x < b.first->bbox.x;
    });
    std::vector<SideBySideRun> runs;
    std::vector<SideBySideHeading> run;
    bool fromUpper = false;
    bool fromLower = false;
    const auto close = [&] {
        if (fromUpper && fromLower && headsATable(run, 0, run.size()))
            runs.push_back({run.front().left, run.back().right});
        run.clear();
        fromUpper = false;
        fromLower = false;
    };
    for (const auto& [segment, ofUpper] : joined) {
        const auto headings = headingsOf(*segment);
        if (!headings) {
            close();
            continue;
        }
        fromUpper = fromUpper || ofUpper;
        fromLower = fromLower || !ofUpper;
        run.insert(run.end(), headings->begin(), headings->end());
    }
    close();
    return runs;
}

SideBySideRow sideBySideRowOf(const TextRow& row) {
    SideBySideRow result;
    std::vector<SideBySideHeading> all; // of a row whose every segment is headings
    std::vector<SideBySideHeading> run;
    bool everySegment = true;
    const auto close = [&] {
        if (headsATable(run, 0, run.size()))
            result.runs.push_back({run.front().left, run.back().right});
        run.clear();
    };
    // A segment between two that open with a value (an entry's description
    // between its date and its amount), or a row's only segment, makes a run
    // on its own: its headings count only when they head a table by
    // themselves (the gutters of a row part at least twice as many).
    std::vector<bool> opensWithAValue;
    opensWithAValue.reserve(row.size());
    for (const auto& segment : row)
        opensWithAValue.push_back(opensWithValue(segment.fragments));
    for (std::size_t k = 0; k < row.size(); ++k) {
        const auto& segment = row[k];
        const bool alone =
            (k == 0 || opensWithAValue[k - 1]) && (k + 1 == row.size() || opensWithAValue[k + 1]);
        const auto headings = opensWithAValue[k]
                                  ? std::nullopt
                                  : namedHeadings(segment, alone ? fewestTableHeadings : 1);
        if (!headings) {
            everySegment = false;
            close();
            continue;
        }
        run.insert(run.end(), headings->begin(), headings->end());
        if (everySegment)
            all.insert(all.end(), headings->begin(), headings->end());
    }
    close();
    if (everySegment)
        result.gutters = guttersOf(all);
    return result;
}

bool crosses(const TextRow& row, const std::vector<double>& cuts) {
    for (const auto& segment : row)
        for (const auto& fragment : segment.fragments)
            for (const double cut : cuts)
                if (fragment.bbox().x < cut && fragment.bbox().maxX() > cut)
                    return true;
    return false;
}

// A line under groups of checks that starts with a total word ("Total Checks
// Paid ... 8,131.48") sums the groups above it: it belongs to none of them.
// (Inside a page printed two-up, a section's total is a row of its half.)
bool startsWithTotal(const TextRow& row) {
    if (row.empty() || !RuleSwitch::isRuleEnabled(Rule::checkColumnGroups))
        return false;
    return LineWords(joinedText(row.front().fragments)).opensAsTotal();
}

bool endsBand(const TextRow& row, const Gutters& gutters) {
    return crosses(row, gutters.cuts) || (gutters.checks && startsWithTotal(row));
}

// The index of the group a fragment lies in, left to right.
std::size_t groupOf(const TextFragment& fragment, const std::vector<double>& cuts) {
    const double middle = fragment.bbox().midX();
    return static_cast<std::size_t>(
        std::count_if(cuts.begin(), cuts.end(), [middle](double cut) { return middle >= cut; }));
}

// The open stretches of [left, right) that no segment of the row covers (the
// gaps between the words of a segment are too narrow for a gutter).
using SideBySideGaps = std::vector<std::pair<double, double>>;

SideBySideGaps uncoveredBy(SideBySideGaps gaps, const TextRow& row) {
    for (const auto& segment : row) {
        const double x0 = segment.bbox.x;
        const double x1 = segment.bbox.maxX();
        SideBySideGaps kept;
        for (const auto& [a, b] : gaps) {
            if (x1 <= a || x0 >= b) {
                kept.emplace_back(a, b);
                continue;
            }
            if (x0 > a)
                kept.emplace_back(a, x0);
            if (x1 < b)
                kept.emplace_back(x1, b);
        }
        gaps = std::move(kept);
    }
    return gaps;
}

// A side-by-side band from row `first` to `end` (exclusive), parted at `cuts`.
struct SideBySideBand {
    std::vector<double> cuts;
    std::size_t end = 0;
};

// Header lines at different heights: a run of headings on row `first` and
// one on a later row wholly to one side of it, with a gap between them that
// no line from `first` down to under the lower heading covers. The band
// ends at the first line that leaves no gap open; the cut runs down the
// middle of the widest gap left.
std::optional<SideBySideBand> staggeredBand(const std::vector<TextRow>& rows,
                                            const std::vector<SideBySideRow>& headers,
                                            std::size_t first) {
    for (std::size_t lowerRow = first + 1; lowerRow + 1 < rows.size(); ++lowerRow) {
        for (const auto& lower : headers[lowerRow].runs) {
            for (const auto& top : headers[first].runs) {
                SideBySideGaps gaps;
                if (top.right < lower.left)
                    gaps.emplace_back(top.right, lower.left);
                else if (lower.right < top.left)
                    gaps.emplace_back(lower.right, top.left);
                else
                    continue;
                std::size_t end = first;
                for (; end < rows.size(); ++end) {
                    auto narrowed = uncoveredBy(gaps, rows[end]);
                    if (narrowed.empty())
                        break;
                    gaps = std::move(narrowed);
                }
                // A line under each heading at least.
                if (end < lowerRow + 2)
                    continue;
                const auto widest =
                    std::max_element(gaps.begin(), gaps.end(), [](const auto& a, const auto& b) {
                        return a.second - a.first < b.second - b.first;
                    });
                return SideBySideBand{{(widest->first + widest->second) / 2}, end};
            }
        }
    }
    return std::nullopt;
}

// Checks listed line under line end their groups at a gap of more than
// groupGapSteps median line steps. Reason for the value not recorded.
using threshold::checkColumnGroups::groupGapSteps;

// The band that starts at row `first`, if one does: header lines of two
// tables on this one line, or on this line and a later one.
std::optional<SideBySideBand> bandFrom(const std::vector<TextRow>& rows,
                                       const std::vector<SideBySideRow>& headers,
                                       std::size_t first) {
    if (const auto& gutters = headers[first].gutters; !gutters.cuts.empty()) {
        std::size_t end = first + 1;
        // Checks are listed line under line: a gap of one and a half steps
        // between lines ends their groups (daily balances may follow with no
        // total between).
        std::vector<double> steps;
        while (end < rows.size() && !endsBand(rows[end], gutters)) {
            const double step =
                GridBuilder::lineTop(rows[end]) - GridBuilder::lineTop(rows[end - 1]);
            if (gutters.checks && !steps.empty()) {
                std::vector<double> sorted = steps;
                std::nth_element(sorted.begin(),
                                 sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2),
                                 sorted.end());
                if (step > groupGapSteps * sorted[sorted.size() / 2])
                    break;
            }
            steps.push_back(step);
            ++end;
        }
        // A header line with nothing under it heads no tables.
        if (end - first < 2)
            return std::nullopt;
        return SideBySideBand{gutters.cuts, end};
    }
    if (headers[first].runs.empty())
        return std::nullopt;
    return staggeredBand(rows, headers, first);
}

void append(std::vector<TextFragment>& part, const TextRow& row) {
    for (const auto& segment : row)
        part.insert(part.end(), segment.fragments.begin(), segment.fragments.end());
}

} // namespace

std::vector<std::vector<TextFragment>>
GridBuilder::sideBySideParts(const std::vector<TextRow>& rows) {
    if (!RuleSwitch::isRuleEnabled(Rule::sideBySideTables))
        return {};
    // Most pages hold no band: that is known before any fragment is copied.
    std::vector<SideBySideRow> headers;
    headers.reserve(rows.size());
    bool anyRun = false;
    for (const auto& row : rows) {
        headers.push_back(sideBySideRowOf(row));
        anyRun = anyRun || !headers.back().runs.empty();
    }
    for (std::size_t r = 0; r + 1 < rows.size(); ++r) {
        auto torn = tornRunsOf(rows[r], rows[r + 1]);
        anyRun = anyRun || !torn.empty();
        headers[r].runs.insert(headers[r].runs.end(), torn.begin(), torn.end());
    }
    if (!anyRun)
        return {};
    std::vector<std::optional<SideBySideBand>> bands(rows.size());
    bool anyBand = false;
    for (std::size_t r = 0; r + 1 < rows.size(); ++r) {
        bands[r] = bandFrom(rows, headers, r);
        anyBand = anyBand || bands[r].has_value();
    }
    if (!anyBand)
        return {};

    std::vector<std::vector<TextFragment>> parts;
    std::vector<TextFragment> across; // lines outside any band, since the last band
    for (std::size_t r = 0; r < rows.size();) {
        const auto& band = bands[r];
        if (!band) {
            append(across, rows[r++]);
            continue;
        }
        std::vector<std::vector<TextFragment>> groups(band->cuts.size() + 1);
        for (std::size_t k = r; k < band->end; ++k)
            for (const auto& segment : rows[k])
                for (const auto& fragment : segment.fragments)
                    groups[groupOf(fragment, band->cuts)].push_back(fragment);
        if (!across.empty())
            parts.push_back(std::move(across));
        across.clear();
        for (auto& group : groups)
            parts.push_back(std::move(group));
        r = band->end;
    }
    if (!across.empty())
        parts.push_back(std::move(across));
    return parts;
}

bool GridBuilder::holdsSideBySideTables(const std::vector<TextFragment>& fragments,
                                        const Options& options) {
    std::vector<TextFragment> placeable;
    std::copy_if(fragments.begin(), fragments.end(), std::back_inserter(placeable), isPlaceable);
    return !placeable.empty() && !sideBySideParts(textRows(placeable, options)).empty();
}

namespace {

// A half of a two-up sheet keeps at least this share of the sheet's cell gap
// (the gap shrinks with the half's width). Reason for the value not recorded.
using threshold::sideBySideTables::smallestHalfGapScale;

// The width the words span, left edge to right edge.
double extentOf(const std::vector<TextFragment>& words) {
    double left = words.front().bbox().x;
    double right = words.front().bbox().maxX();
    for (const auto& fragment : words) {
        left = std::min(left, fragment.bbox().x);
        right = std::max(right, fragment.bbox().maxX());
    }
    return right - left;
}

} // namespace

std::optional<std::vector<ExtractedTable>>
GridBuilder::twoUpTables(const std::vector<TextFragment>& kept, const std::vector<TextRow>& rows,
                         int page) const {
    const auto parts = sideBySideParts(rows);
    if (parts.empty())
        return std::nullopt;
    // Each half holds a page printed at about half the sheet's width, its
    // columns as much closer together: the gap that parts segments shrinks
    // with the part's share of the width.
    const double sheet = extentOf(kept);
    std::vector<ExtractedTable> tables;
    for (const auto& part : parts) {
        if (part.empty())
            continue;
        GridBuilder half = *this;
        if (sheet > 0)
            half.options.cellGap *= std::clamp(extentOf(part) / sheet, smallestHalfGapScale, 1.0);
        half.options.countWrappedEntryMoney = true;
        auto built = half.tablesOfRows(textRows(part, half.options), page);
        std::move(built.begin(), built.end(), std::back_inserter(tables));
    }
    return tables;
}

std::vector<ExtractedTable> GridBuilder::tablesHalfByHalf(std::vector<ExtractedTable> tables) {
    if (tables.size() < 2 || std::any_of(tables.begin(), tables.end(),
                                         [](const ExtractedTable& table) { return !table.bbox; }))
        return tables;
    // The cut runs along a table's right edge that every other table keeps
    // wholly to one side of; the leftmost such edge parts the two halves.
    std::vector<double> edges;
    for (const auto& table : tables)
        edges.push_back(table.bbox->maxX());
    std::sort(edges.begin(), edges.end());
    const auto leftOf = [](const ExtractedTable& table, double cut) {
        return table.bbox->maxX() <= cut;
    };
    for (const double cut : edges) {
        const bool parts = std::all_of(tables.begin(), tables.end(), [&](const ExtractedTable& t) {
            return leftOf(t, cut) || t.bbox->x >= cut;
        });
        const bool right = std::any_of(tables.begin(), tables.end(),
                                       [&](const ExtractedTable& t) { return !leftOf(t, cut); });
        if (!parts || !right)
            continue;
        std::stable_partition(tables.begin(), tables.end(),
                              [&](const ExtractedTable& t) { return leftOf(t, cut); });
        break;
    }
    return tables;
}

} // namespace vx
