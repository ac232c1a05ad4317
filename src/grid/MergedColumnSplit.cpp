#include "grid/MergedColumnSplit.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/RuleSwitch.h"
#include "grid/CellText.h"
#include "grid/Deskew.h"
#include "grid/HeaderKeywords.h"
#include "grid/HeaderRules.h"
#include "platform/text/SpaceTrim.h"

namespace vx::MergedColumnSplit {
namespace {

// The reasons for the values below are not recorded.

// Heights are multiples of the header label's height. Two labels in one
// header cell stand this far apart; the body's parts left and right of the
// cut leave a gutter this wide.
constexpr double labelGapHeights = 1.5;
constexpr double gutterHeights = 1.5;
// A column splits only with text right of the cut on at least this many of
// the scanned rows (and, for a debit-credit pair, exclusively left or right
// on at least this many), in a table of more than mostRowsUnsplit rows.
constexpr int fewestRightRows = 3;
constexpr int mostRowsUnsplit = 3;
// Of the rows that put words left of a date heading's cut, the share whose
// words read as a date.
constexpr double datedShare = 0.8;
constexpr int fewestDates = 2;
// Rows with text right of that cut, fewest.
constexpr int fewestDescriptions = 3;

bool isFigure(const TextFragment& fragment) {
    return HeaderRules::isNumericCellText(text::trimSpacesAndTabs(fragment.text));
}

int cellsWithText(const std::vector<Cell>& row) {
    return static_cast<int>(std::count_if(row.begin(), row.end(),
                                          [](const Cell& cell) { return cell.text.has_value(); }));
}

// Whether a header cell can hold two labels: two words or more, none a figure.
bool mayHoldTwoLabels(const Cell& header) {
    const auto& fragments = header.fragments;
    return fragments.size() >= 2 && std::none_of(fragments.begin(), fragments.end(), isFigure);
}

// The header cell's words, turned into the grid frame, in two labels split at
// the widest gap between neighbouring words: the fragment indices of the left
// label and of the right one, left to right. The cell must hold two labels.
struct LabelGroups {
    std::vector<std::size_t> left;
    std::vector<std::size_t> right;
};

LabelGroups labelGroups(const std::vector<TextFragment>& turned) {
    std::vector<std::size_t> order(turned.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return turned[a].bbox().x < turned[b].bbox().x;
    });
    std::size_t cut = 1;
    double widest = -std::numeric_limits<double>::infinity();
    for (std::size_t k = 1; k < order.size(); ++k) {
        const double gap = turned[order[k]].bbox().x - turned[order[k - 1]].bbox().maxX();
        if (gap > widest) {
            widest = gap;
            cut = k;
        }
    }
    const auto begin = order.begin();
    return LabelGroups{{begin, begin + static_cast<std::ptrdiff_t>(cut)},
                       {begin + static_cast<std::ptrdiff_t>(cut), order.end()}};
}

// One label of several words as one fragment: the words' texts joined by
// spaces in a box around them all.
TextFragment joinedLabel(const std::vector<TextFragment>& turned,
                         const std::vector<std::size_t>& indices) {
    TextFragment label = turned[indices.front()];
    for (std::size_t k = 1; k < indices.size(); ++k) {
        const TextFragment& word = turned[indices[k]];
        label.text += " " + word.text;
        label.provenance.bbox = BoundingBox::unionOf(label.bbox(), word.bbox());
    }
    return label;
}

struct Labels {
    TextFragment left;  // turned
    TextFragment right; // turned
    LabelGroups groups;
    double height = 0;
    double gap = 0;
    bool debitCreditPair = false;
    // "Date" then "Description": a date glued to the text beside it.
    bool dateDescriptionPair = false;
};

Labels labelsOf(const Cell& header, double skewRadians, double aspectRatio) {
    const auto turned = Deskew::rotateFragments(header.fragments, skewRadians, aspectRatio);
    LabelGroups groups = labelGroups(turned);
    Labels labels{joinedLabel(turned, groups.left),
                  joinedLabel(turned, groups.right),
                  std::move(groups),
                  0,
                  0,
                  false};
    labels.height = std::max(labels.left.bbox().height, labels.right.bbox().height);
    labels.gap = labels.right.bbox().x - labels.left.bbox().maxX();
    const auto leftRole = HeaderKeywords::roleForHeaderText(labels.left.text);
    const auto rightRole = HeaderKeywords::roleForHeaderText(labels.right.text);
    // A label the recogniser parted inside a word ("Descri ption") is read whole.
    const auto wholeRole = [](std::string text) {
        std::erase(text, ' ');
        return HeaderKeywords::roleForHeaderText(text);
    };
    if (RuleSwitch::isRuleEnabled(Rule::exclusiveDebitCredit)) {
        std::set<ColumnRole> roles;
        for (const auto& role : {leftRole, rightRole}) {
            if (role)
                roles.insert(*role);
        }
        labels.debitCreditPair =
            roles == std::set<ColumnRole>{ColumnRole::debit, ColumnRole::credit};
    }
    labels.dateDescriptionPair = RuleSwitch::isRuleEnabled(Rule::dateDescriptionSplit) &&
                                 wholeRole(labels.left.text) == ColumnRole::date &&
                                 wholeRole(labels.right.text) == ColumnRole::description;
    return labels;
}

// The first candidate row holding the column's two labels under nothing but
// lone running lines. Two words are two labels; more words are taken as two
// labels only when they name the debit and the credit side ("Soll (EUR)" and
// "Haben (EUR)"), or a date and a description ("Date Descri ption").
std::optional<std::size_t> headerRow(const ExtractedTable& table, std::size_t column,
                                     double skewRadians, double aspectRatio) {
    const int candidates =
        RuleSwitch::isRuleEnabled(Rule::runningHeaderSplit) ? std::min(table.rowCount() - 3, 2) : 1;
    for (int n = 0; n < candidates; ++n) {
        const auto row = static_cast<std::size_t>(n);
        bool above = true;
        for (std::size_t r = 0; r < row; ++r)
            above = above && cellsWithText(table.rows[r]) <= 1;
        if (!above)
            continue;
        const Cell& cell = table.rows[row][column];
        if (!mayHoldTwoLabels(cell))
            continue;
        if (cell.fragments.size() == 2)
            return row;
        const Labels labels = labelsOf(cell, skewRadians, aspectRatio);
        if (labels.debitCreditPair || labels.dateDescriptionPair)
            return row;
    }
    return std::nullopt;
}

struct BodyParts {
    // Per row after the header: the fragments left and right of the cut.
    std::vector<std::pair<std::vector<TextFragment>, std::vector<TextFragment>>> rows;
    int scanned = 0;
    int withLeft = 0;
    int withRight = 0;
    int datedLeft = 0; // rows whose left words read as a date
    double maxLeftEnd = -std::numeric_limits<double>::infinity();
    double minRightStart = std::numeric_limits<double>::infinity();
};

// Of the words left of a date label's cut, the first ones that read as a date
// stay; the rest (a stray mark the recogniser read between the date and the
// text) go to the front of the words right of it. False when no first words
// read as a date: all then stay.
bool keepLeadingDate(std::vector<TextFragment>& left, std::vector<TextFragment>& right) {
    std::stable_sort(left.begin(), left.end(), [](const TextFragment& a, const TextFragment& b) {
        return a.bbox().x < b.bbox().x;
    });
    std::string text;
    std::size_t dated = 0;
    for (std::size_t k = 0; k < left.size(); ++k) {
        text += (k ? " " : "") + left[k].text;
        if (CellText::isDateLikeText(text::trimSpacesAndTabs(text)))
            dated = k + 1;
    }
    if (dated == 0)
        return false;
    right.insert(right.begin(), left.begin() + static_cast<std::ptrdiff_t>(dated), left.end());
    left.resize(dated);
    return true;
}

// Nothing as soon as one body fragment straddles the cut, starts left of the
// left label or, under labels other than a date and a description, is no
// figure.
std::optional<BodyParts> scanBody(const ExtractedTable& table, std::size_t column,
                                  std::size_t header, const Labels& labels, double skewRadians,
                                  double aspectRatio) {
    const double cut = labels.right.bbox().x;
    const double h = labels.height;
    BodyParts parts;
    parts.rows.resize(table.rows.size());
    for (std::size_t r = header + 1; r < table.rows.size(); ++r) {
        const Cell& cell = table.rows[r][column];
        if (!cell.text)
            continue;
        const auto turned = Deskew::rotateFragments(cell.fragments, skewRadians, aspectRatio);
        auto& [left, right] = parts.rows[r];
        for (std::size_t i = 0; i < turned.size(); ++i) {
            const BoundingBox& box = turned[i].bbox();
            if (!labels.dateDescriptionPair && !isFigure(cell.fragments[i]))
                return std::nullopt;
            if (box.x < cut - h / 2 && box.maxX() > cut + h / 2)
                return std::nullopt;
            if (!(box.x > labels.left.bbox().x - h))
                return std::nullopt;
            if (box.midX() < cut) {
                left.push_back(cell.fragments[i]);
                parts.maxLeftEnd = std::max(parts.maxLeftEnd, box.maxX());
            } else {
                right.push_back(cell.fragments[i]);
                parts.minRightStart = std::min(parts.minRightStart, box.x);
            }
        }
        ++parts.scanned;
        parts.withLeft += left.empty() ? 0 : 1;
        parts.withRight += right.empty() ? 0 : 1;
        if (labels.dateDescriptionPair && !left.empty())
            parts.datedLeft += keepLeadingDate(left, right) ? 1 : 0;
    }
    return parts;
}

bool shouldSplit(const Labels& labels, const BodyParts& parts) {
    // A date printed on a day's first entry only: the words left of the cut
    // are dates, on as many rows as there are days.
    if (labels.dateDescriptionPair)
        return parts.datedLeft >= fewestDates && parts.datedLeft >= datedShare * parts.withLeft &&
               parts.withRight >= fewestDescriptions;
    const double h = labels.height;
    const int e = parts.scanned;
    const int xl = parts.withLeft;
    const int xr = parts.withRight;
    const bool exclusive = xl + xr == e && e >= fewestRightRows;
    const bool gutter = parts.minRightStart >= parts.maxLeftEnd + gutterHeights * h;
    const bool half = 2 * xl <= e;
    const bool clearPair = labels.debitCreditPair && xr >= 1 && exclusive && gutter;
    if (labels.gap >= labelGapHeights * h && xl >= 1 && e - xl >= fewestRightRows)
        return half || clearPair;
    return xl >= 1 && clearPair;
}

void insertColumn(ExtractedTable& table, std::size_t column, std::size_t header,
                  const Cell& leftHeader, const Cell& rightHeader, BodyParts& parts) {
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        auto& row = table.rows[r];
        Cell left;
        Cell right;
        if (r < header) {
            left = cellFromFragments(row[column].fragments);
        } else if (r == header) {
            left = leftHeader;
            right = rightHeader;
        } else if (row[column].text) {
            left = cellFromFragments(std::move(parts.rows[r].first));
            right = cellFromFragments(std::move(parts.rows[r].second));
        }
        row[column] = std::move(left);
        row.insert(row.begin() + static_cast<std::ptrdiff_t>(column) + 1, std::move(right));
    }
}

bool splitColumn(ExtractedTable& table, std::size_t column, double skewRadians,
                 double aspectRatio) {
    const auto header = headerRow(table, column, skewRadians, aspectRatio);
    if (!header)
        return false;
    const Cell& headerCell = table.rows[*header][column];
    const Labels labels = labelsOf(headerCell, skewRadians, aspectRatio);
    if (labels.gap < labelGapHeights * labels.height && !labels.debitCreditPair)
        return false;
    auto parts = scanBody(table, column, *header, labels, skewRadians, aspectRatio);
    if (!parts || !shouldSplit(labels, *parts))
        return false;
    const double cut = labels.right.bbox().x;
    if (table.geometry) {
        auto& ranges = table.geometry->columns;
        if (column >= ranges.size() || cut < ranges[column].lower || cut > ranges[column].upper)
            return false;
        const ClosedRange whole = ranges[column];
        ranges[column] = {whole.lower, cut};
        ranges.insert(ranges.begin() + static_cast<std::ptrdiff_t>(column) + 1, {cut, whole.upper});
    }
    const auto pick = [&](const std::vector<std::size_t>& indices) {
        std::vector<TextFragment> words;
        for (const std::size_t i : indices)
            words.push_back(headerCell.fragments[i]);
        return cellFromFragments(std::move(words));
    };
    const Cell leftHeader = pick(labels.groups.left);
    const Cell rightHeader = pick(labels.groups.right);
    insertColumn(table, column, *header, leftHeader, rightHeader, *parts);
    return true;
}

} // namespace

ExtractedTable splitMergedColumns(ExtractedTable table, double skewRadians, double aspectRatio) {
    if (table.rowCount() <= mostRowsUnsplit || table.spans)
        return table;
    // Rows shorter than the first cannot take a cut column.
    const auto width = static_cast<std::size_t>(table.columnCount());
    for (const auto& row : table.rows) {
        if (row.size() != width)
            return table;
    }
    for (std::size_t c = 0; c < static_cast<std::size_t>(table.columnCount());)
        c += splitColumn(table, c, skewRadians, aspectRatio) ? 2u : 1u;
    return table;
}

} // namespace vx::MergedColumnSplit
