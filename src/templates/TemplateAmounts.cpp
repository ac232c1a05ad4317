/*
 * Turns positioned text fragments into signed amounts for table rows. Fragments are first sorted
 * into one cell per column by horizontal position, then cell text is cleaned of glyphs, stars and
 * debit or credit markers before AmountParser reads it. A full row read gathers debit, credit,
 * printed amount and balance, and derives one net amount in which money out is negative. A
 * separate pass splits two currency amounts that were fused into one tall fragment, using the rows
 * beside it as evidence. No state is kept between calls apart from compiled patterns and the rule
 * switches.
 */
#include "templates/TemplateAmounts.h"

#include <algorithm>
#include <cmath>

#include "core/AmountParser.h"
#include "core/LineWords.h"
#include "core/RuleSwitch.h"
#include "platform/text/SpaceTrim.h"
#include "platform/text/Text.h"
#include "templates/TemplateDates.h"
#include "templates/TemplateExtractionResult.h"

namespace vx::TemplateExtractor {

namespace {

// The same character twice: as a scalar for comparing decoded text, and as UTF-8 bytes for
// searching and cutting raw strings. The two must stay alike.
constexpr char32_t softHyphen = U'\u00AD';
constexpr std::string_view softHyphenText = "\u00AD";
// How far past a column's range a fragment may reach and still lie in it,
// strictly and loosely (page widths). Reasons for the values not recorded.
constexpr double strictSlack = 0.003;
constexpr double looseSlack = 0.005;
// An amount this close to zero (or closer) counts as none.
constexpr double zeroAmount = 0.0001;
// A fragment taller than this (page heights) is no amount of a column glued
// to its currency. Reason for the value not recorded.
constexpr double tallestGluedAmount = 0.016;
// A credit's fused soft hyphen stacks two lines into one box: the lines whose
// centres lie within stackSlack of the box, each at least smallestLineHeight
// high, must meet its top and bottom within stackSlack, and the box must be at
// least stackedHeights of them high. Reasons for the values not recorded.
constexpr double stackSlack = 0.002;
constexpr double smallestLineHeight = 0.005;
constexpr double stackedHeights = 1.8;

bool isInvisibleGlyph(char32_t c) {
    return c == U'\u200B' || c == U'\u200C' || c == U'\u200D' || c == U'\uFEFF' || c == U'\u200E' ||
           c == U'\u200F';
}

// `drop` is one of the tests above, which drop only scalars above 0x7F.
std::string withoutScalars(std::string_view text, bool (*drop)(char32_t)) {
    // ASCII text cannot hold a scalar that `drop` accepts, so it skips the decoding and
    // re-encoding.
    if (text::isAscii(text))
        return std::string(text);
    std::u32string kept;
    for (const char32_t c : text::ScalarsOf(text))
        if (!drop(c))
            kept.push_back(c);
    return text::fromScalars(kept);
}

bool isSoftHyphen(char32_t c) {
    return c == softHyphen;
}

std::string trimmedWhite(std::string_view text) {
    return std::string(text::trimWhitespace(text));
}

// Strips ASCII and full-width stars from the end, trimming white space after each one so that
// "12.50 * *" comes down to "12.50". Text that does not end in a star comes back untrimmed, which
// is why callers trim first.
std::string withoutTrailingStars(std::string text) {
    for (;;) {
        if (text.ends_with("*"))
            text.pop_back();
        else if (text.ends_with("\uFF0A"))
            text.resize(text.size() - std::string_view("\uFF0A").size());
        else
            return text;
        text = trimmedWhite(text);
    }
}

// Anchored at the end only: a digit, a separator and one or two decimals must close the text.
// "1,250.00" and "12,5" match; "1,234" does not, because three digits follow its separator.
const text::Regex& softHyphenBodyPattern() {
    static const text::Regex pattern("\\d[.,]\\d{1,2}$");
    return pattern;
}

// Positive when the fragment starts left of the column, negative when it starts inside, so
// comparing with a slack limits just the part that sticks out.
double overhangLeft(const TemplateColumn& column, double left) {
    return column.xStart() - left;
}
double overhangRight(const TemplateColumn& column, double right) {
    return right - column.xEnd();
}

// Null stands for an index past the end, a cell without text and an empty text alike. The pointer
// refers into `cells`, so it must not outlive or survive a change to that vector.
const std::string* cellText(const std::vector<Cell>& cells, std::size_t index) {
    if (index >= cells.size() || !cells[index].text || cells[index].text->empty())
        return nullptr;
    return &*cells[index].text;
}

// An empty range means the whole page width, 0 to 1. A range with one value uses it as both start
// and end, so 0.6 accepts only boxes lying between 0.597 and 0.603.
bool withinRange(const TextFragment& fragment, const std::vector<double>& xRange) {
    const auto& box = fragment.provenance.bbox;
    const double start = xRange.empty() ? 0.0 : xRange.front();
    const double end = xRange.empty() ? 1.0 : (xRange.size() > 1 ? xRange[1] : xRange.front());
    return box.x >= start - strictSlack && box.maxX() <= end + strictSlack;
}

// Looks anywhere in the text, not just at its ends. Both the reference amounts and the fused pairs
// must be free of these characters.
bool hasSignCharacters(std::string_view text) {
    return text.find("\u00AD") != std::string_view::npos ||
           text.find('-') != std::string_view::npos ||
           text.find("\u2212") != std::string_view::npos ||
           text.find('+') != std::string_view::npos || text.find('(') != std::string_view::npos ||
           text.find(')') != std::string_view::npos;
}

// Needs at least one value, since an empty list would be indexed out of bounds. With an even count
// it takes the higher of the middle two: 0.1, 0.2, 0.3, 0.4 gives 0.3. The list is passed by
// value, so the caller's order is left alone.
double upperMedian(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

// First in the template's own order, not the leftmost on the page. The index also fits the cells
// of templateRowCells, which keep that order.
std::optional<std::size_t> firstColumnOfRole(const std::vector<TemplateColumn>& columns,
                                             ColumnRole role) {
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (columns[i].role == role)
            return i;
    return std::nullopt;
}

// Cleans the text in a fixed order: invisible glyphs, outer stars, soft hyphens, stars again, then
// the marker. At most one of the two suffix flags is set, and the marker is cut from the returned
// text, so callers must apply its sign themselves.
TemplateAmountText parseTemplateAmount(std::string_view raw, bool filterInvisibleGlyphs) {
    std::string text =
        filterInvisibleGlyphs ? withoutScalars(raw, isInvisibleGlyph) : std::string(raw);
    text = withoutTrailingStars(trimmedWhite(text));
    bool keptSoftHyphen = false;
    if (RuleSwitch::isRuleEnabled(Rule::softHyphenAmount) && text.ends_with(softHyphenText)) {
        // `body` is a view into `text`, so the tests on it must be done before `text` is replaced.
        const std::string_view body = text::trimSpacesAndTabs(
            std::string_view(text).substr(0, text.size() - softHyphenText.size()));
        // A trailing soft hyphen is kept as part of the amount only when it is the sole one and
        // follows decimals: "1,250.00" plus a soft hyphen keeps it, while "1,250" plus a soft
        // hyphen does not qualify.
        if (body.find(softHyphenText) == std::string_view::npos &&
            softHyphenBodyPattern().contains(body)) {
            keptSoftHyphen = true;
            if (filterInvisibleGlyphs)
                text = withoutScalars(text, isSoftHyphen) + std::string(softHyphenText);
        }
    }
    // With filtering off, soft hyphens stay wherever they are, whether or not the test above
    // passed.
    if (!keptSoftHyphen && filterInvisibleGlyphs)
        text = withoutScalars(text, isSoftHyphen);
    // Dropping a soft hyphen can uncover a star or space in front of it, so the end is stripped a
    // second time.
    text = withoutTrailingStars(trimmedWhite(text));
    TemplateAmountText result;
    if (const auto marker = LineWords::templateAmountMarker(text)) {
        text = trimmedWhite(std::string_view(text).substr(0, marker->at));
        (marker->sign < 0 ? result.debitSuffix : result.creditSuffix) = true;
    }
    // Catches stars that stood between the number and the marker, which the earlier passes could
    // not reach.
    result.text = withoutTrailingStars(std::move(text));
    return result;
}

// With `signedBySuffix`, a marker overrides the sign that was parsed: a debit marker turns both
// 500 and -500 into -500, a credit marker turns both into 500. Without it the marker is removed
// but has no effect on the sign. Empty when the parser finds no amount.
std::optional<double> templateMoneyValue(std::string_view text,
                                         const TemplateNumberConfig& numberConfig,
                                         bool signedBySuffix) {
    const auto cleaned = parseTemplateAmount(text, numberConfig.filterInvisibleGlyphs);
    const auto value =
        AmountParser::parseAmount(cleaned.text, numberConfig.decimalSeparator == ",");
    if (!value || !signedBySuffix)
        return value;
    if (cleaned.debitSuffix)
        return -std::fabs(*value);
    if (cleaned.creditSuffix)
        return std::fabs(*value);
    return value;
}

// Returns one cell per column, in the order of `columns`. Strict mode gives up on the whole line
// if a fragment crosses a boundary or fits no column; loose mode leaves such a misfit out and goes
// on. Both modes give up when a fragment fits two columns equally well.
std::optional<std::vector<Cell>> templateRowCells(const std::vector<TextFragment>& line,
                                                  const std::vector<TemplateColumn>& columns,
                                                  bool strict) {
    // Sorts indices rather than columns: neighbours are needed left to right for the boundary
    // test, while results must stay in template order.
    std::vector<std::size_t> order(columns.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return columns[a].xStart() < columns[b].xStart();
    });
    std::vector<std::vector<TextFragment>> placed(columns.size());
    const double slack = strict ? strictSlack : looseSlack;
    for (const auto& fragment : line) {
        const double left = fragment.provenance.bbox.x;
        const double right = fragment.provenance.bbox.maxX();
        // A fragment crosses an inner edge when it reaches more than 0.003 past it on both sides.
        // With an edge at 0.500, a box from 0.490 to 0.510 is refused, but one from 0.498 to 0.560
        // passes this test. The outer edges of the table are not tested here.
        if (strict) {
            for (std::size_t k = 0; k + 1 < order.size(); ++k) {
                for (const double edge : {columns[order[k]].xEnd(), columns[order[k + 1]].xStart()})
                    if (left < edge - strictSlack && right > edge + strictSlack)
                        return std::nullopt;
            }
        }
        std::optional<std::size_t> target;
        // Full containment wins outright, so where columns overlap the leftmost one that holds the
        // fragment takes it and no ambiguity is counted.
        for (const auto index : order) {
            if (columns[index].xStart() <= left && right <= columns[index].xEnd()) {
                target = index;
                break;
            }
        }
        if (!target) {
            const double centre = (left + right) / 2;
            int candidates = 0;
            for (const auto index : order) {
                const auto& column = columns[index];
                // The centre must lie in the column, and neither side may stick out beyond the
                // slack. For a column from 0.40 to 0.50, a box from 0.43 to 0.504 overhangs by
                // 0.004: loose mode accepts it, strict mode does not.
                if (centre >= column.xStart() && centre <= column.xEnd() &&
                    overhangLeft(column, left) <= slack && overhangRight(column, right) <= slack) {
                    ++candidates;
                    target = index;
                }
            }
            // Happens, for example, when a narrow fragment is centred on an edge that two columns
            // share.
            if (candidates > 1)
                return std::nullopt;
            if (candidates == 0) {
                if (strict)
                    return std::nullopt;
                continue;
            }
        }
        placed[*target].push_back(fragment);
    }
    std::vector<Cell> cells;
    cells.reserve(columns.size());
    for (auto& fragments : placed) {
        // Fragments arrive in line order, so they are put left to right before being joined; equal
        // positions keep their order.
        std::stable_sort(fragments.begin(), fragments.end(), [](const auto& a, const auto& b) {
            return a.provenance.bbox.x < b.provenance.bbox.x;
        });
        cells.push_back(cellFromFragments(std::move(fragments)));
    }
    return cells;
}

// A printed "0.00" does not count, nor does a cell that cannot be read. The sign is irrelevant, so
// markers are ignored.
bool rowHasNonZeroDebitOrCredit(const std::optional<std::vector<Cell>>& cells,
                                const StatementTemplate& statementTemplate,
                                const std::vector<TemplateColumn>& columns) {
    if (!cells)
        return false;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].role != ColumnRole::debit && columns[i].role != ColumnRole::credit)
            continue;
        const auto* text = cellText(*cells, i);
        if (!text)
            continue;
        const auto value = templateMoneyValue(*text, statementTemplate.numberConfig, false);
        if (value && std::fabs(*value) > zeroAmount)
            return true;
    }
    return false;
}

// The amount column stands in only when the template has no balance column at all. An empty
// balance cell gives no value rather than falling back to the amount.
std::optional<double> rowBalanceValue(const std::optional<std::vector<Cell>>& cells,
                                      const std::vector<TemplateColumn>& columns,
                                      const TemplateNumberConfig& numberConfig) {
    if (!cells)
        return std::nullopt;
    auto column = firstColumnOfRole(columns, ColumnRole::balance);
    if (!column)
        column = firstColumnOfRole(columns, ColumnRole::amount);
    if (!column)
        return std::nullopt;
    const auto* text = cellText(*cells, *column);
    if (!text)
        return std::nullopt;
    return templateMoneyValue(*text, numberConfig, true);
}

bool rowHasAmount(const std::vector<TextFragment>& line, const std::vector<TemplateColumn>& columns,
                  const StatementTemplate& statementTemplate) {
    const auto cells = templateRowCells(line, columns, false);
    if (!cells)
        return false;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (!isMoneyRole(columns[i].role))
            continue;
        const auto* text = cellText(*cells, i);
        // Tests that a value was read, not its size, so "0.00" counts here, unlike in
        // rowHasNonZeroDebitOrCredit.
        if (text && templateMoneyValue(*text, statementTemplate.numberConfig, false))
            return true;
    }
    return false;
}

// Debit and credit are stored as magnitudes, and the sign lives in `amount`. When two filled
// columns end up with the same role, the later one overwrites the earlier, except that
// descriptions are collected. `amount` stays unset if no debit, credit or printed amount was read.
TemplateRowMoney readTemplateRowMoney(const std::vector<Cell>& cells,
                                      const std::vector<TemplateColumn>& columns,
                                      const StatementTemplate& statementTemplate,
                                      const TemplateSectionConfig* section) {
    const auto& numbers = statementTemplate.numberConfig;
    TemplateRowMoney row;
    std::optional<double> printedAmount;
    const bool dehyphenate = RuleSwitch::isRuleEnabled(Rule::templateDehyphenateCredit);
    for (std::size_t i = 0; i < columns.size() && i < cells.size(); ++i) {
        const auto* text = cellText(cells, i);
        if (!text)
            continue;
        ColumnRole role = columns[i].role;
        // A section can declare all its money to be of one role, so a credit section turns a debit
        // column into a credit. While the dehyphenate rule is on, a section that continues a table
        // keeps the columns' own roles instead. Balance columns are not affected.
        if (section && section->amountRole &&
            (role == ColumnRole::debit || role == ColumnRole::credit ||
             role == ColumnRole::amount) &&
            (!dehyphenate || section->continuesTable != true))
            role = *section->amountRole;
        const auto cleaned = parseTemplateAmount(*text, numbers.filterInvisibleGlyphs);
        // Parsing is delayed until a money role asks for it, so dates and descriptions cannot set
        // `unreadableMoney`.
        const auto value = [&] {
            return AmountParser::parseAmount(cleaned.text, numbers.decimalSeparator == ",");
        };
        switch (role) {
        case ColumnRole::date:
            row.dateText = *text;
            break;
        case ColumnRole::description:
            row.descriptionParts.push_back(*text);
            break;
        case ColumnRole::debit:
        case ColumnRole::credit: {
            const auto v = value();
            // An unreadable cell flags the row but does not stop it; the other columns are still
            // read.
            if (!v)
                row.unreadableMoney = true;
            else
                (role == ColumnRole::debit ? row.debit : row.credit) = std::fabs(*v);
            break;
        }
        case ColumnRole::amount: {
            const auto v = value();
            if (!v) {
                row.unreadableMoney = true;
            } else if (cleaned.debitSuffix) {
                row.debit = std::fabs(*v);
                printedAmount = -std::fabs(*v);
            } else if (cleaned.creditSuffix) {
                row.credit = std::fabs(*v);
                printedAmount = std::fabs(*v);
            } else {
                printedAmount = *v;
            }
            break;
        }
        case ColumnRole::balance: {
            const auto v = value();
            if (!v)
                row.unreadableMoney = true;
            else
                row.balance = cleaned.debitSuffix    ? -std::fabs(*v)
                              : cleaned.creditSuffix ? std::fabs(*v)
                                                     : *v;
            break;
        }
        case ColumnRole::reference:
        case ColumnRole::other:
            break;
        }
    }
    // The section's override comes before the template's own convention.
    const auto convention =
        section && section->signOverride ? *section->signOverride : numbers.signConvention;
    // Explicit sides take precedence over a printed amount. With both present the net is taken:
    // credit 100 and debit 40 give 60, while debit 40 alone gives -40.
    if (row.debit) {
        row.amount = row.credit.value_or(0) - *row.debit;
    } else if (row.credit) {
        row.amount = *row.credit;
    } else if (printedAmount) {
        const double s = *printedAmount;
        switch (convention) {
        // No marker was found if this point is reached, so the parsed sign decides: -25 becomes a
        // debit of 25. Zero is recorded as a credit of 0, whereas the other conventions leave both
        // sides unset.
        case NumberSignConvention::crDrSuffix:
            row.amount = s < 0 ? -std::fabs(s) : std::fabs(s);
            (s < 0 ? row.debit : row.credit) = std::fabs(s);
            break;
        // Printed signs are reversed: 30 becomes a debit of 30 with amount -30, and -30 becomes a
        // credit of 30 with amount 30.
        case NumberSignConvention::creditNegative:
            row.amount = -s;
            if (s > 0)
                row.debit = s;
            else if (s < 0)
                row.credit = std::fabs(s);
            break;
        // The printed sign is already the wanted one: negative is a debit, positive a credit.
        case NumberSignConvention::debitNegative:
        case NumberSignConvention::signedAmount:
        case NumberSignConvention::parenNegative:
            row.amount = s;
            if (s < 0)
                row.debit = std::fabs(s);
            else if (s > 0)
                row.credit = s;
            break;
        }
    }
    return row;
}

// The pattern is searched for, not matched whole, so it must carry its own anchors if longer text
// is to be refused.
bool isColumnCurrencyAmount(const TextFragment& fragment, const std::vector<double>& xRange,
                            const text::Regex& pattern) {
    if (fragment.provenance.source != TextSource::textLayer || !withinRange(fragment, xRange) ||
        fragment.provenance.bbox.height > tallestGluedAmount)
        return false;
    const std::string_view text = text::trimWhitespace(fragment.text);
    return !hasSignCharacters(text) && pattern.contains(text);
}

// Works on a right-aligned credit or amount column found by name; otherwise the input comes back
// with `made` empty. Ordinary amounts in that column serve as measures for right edge and width. A
// fused fragment is split only if text, neighbouring rows and geometry all agree, and any failed
// test keeps it whole.
GluedAmountSplit splitCurrencyGluedAmounts(const std::vector<TextFragment>& fragments,
                                           const std::string& columnName,
                                           const StatementTemplate& statementTemplate,
                                           double minRightEdgeExtension) {
    GluedAmountSplit unchanged{fragments, {}};
    const auto& columns = statementTemplate.columns;
    const auto target = std::find_if(columns.begin(), columns.end(),
                                     [&](const auto& column) { return column.name == columnName; });
    if (target == columns.end() ||
        (target->role != ColumnRole::credit && target->role != ColumnRole::amount) ||
        target->alignment != ColumnAlignment::right)
        return unchanged;
    // Splits "$1,200.00$35.50" into "$1,200.00" and "$35.50". Thousands need their commas, so
    // "$1200.00$35.50" does not match.
    static const auto pairPattern =
        text::Regex::compileBounded("^([\\p{Sc}$£€₹₨¥]\\d{1,3}(?:,\\d{3})*\\.\\d{2})"
                                    "([\\p{Sc}$£€₹₨¥]\\d{1,3}(?:,\\d{3})*\\.\\d{2})$");
    static const auto singlePattern =
        text::Regex::compileBounded("^[\\p{Sc}$£€₹₨¥]\\d{1,3}(?:,\\d{3})*\\.\\d{2}$");
    if (!pairPattern.regex || !singlePattern.regex)
        return unchanged;
    std::vector<const TextFragment*> references;
    for (const auto& fragment : fragments)
        if (isColumnCurrencyAmount(fragment, target->xRange, *singlePattern.regex))
            references.push_back(&fragment);
    // Without an ordinary amount there is nothing to measure a fused one against.
    if (references.empty())
        return unchanged;
    std::vector<double> rightEdges;
    for (const auto* reference : references)
        rightEdges.push_back(reference->provenance.bbox.maxX());
    const double medianRight = upperMedian(rightEdges);

    const auto dateColumn = firstColumnOfRole(columns, ColumnRole::date);
    const auto descriptionColumn = firstColumnOfRole(columns, ColumnRole::description);
    const auto targetIndex = static_cast<std::size_t>(target - columns.begin());

    GluedAmountSplit result;
    for (std::size_t f = 0; f < fragments.size(); ++f) {
        const auto& fused = fragments[f];
        const auto& box = fused.provenance.bbox;
        const std::string text(text::trimWhitespace(fused.text));
        // Runs at once for this fragment; an empty result means it is kept as it was. Neighbours
        // are read from the input, so a decision does not depend on earlier splits.
        const auto replace = [&]() -> std::optional<std::pair<TextFragment, TextFragment>> {
            if (fused.provenance.source != TextSource::textLayer ||
                !withinRange(fused, target->xRange) || hasSignCharacters(text))
                return std::nullopt;
            const auto match = pairPattern.regex->firstMatch(text);
            if (!match)
                return std::nullopt;
            const std::string upper(match->group(text, 1).value_or(""));
            const std::string lower(match->group(text, 2).value_or(""));
            if (upper == lower)
                return std::nullopt;
            // The fused fragment is left out, because the rows beside it must show an empty target
            // cell.
            std::vector<TextFragment> others;
            for (std::size_t g = 0; g < fragments.size(); ++g)
                if (g != f)
                    others.push_back(fragments[g]);
            std::vector<std::vector<TextFragment>> near;
            for (auto& line : groupFragmentsIntoLines(others)) {
                const double centre = meanVerticalCentre(line);
                if (centre >= box.y - stackSlack && centre <= box.maxY() + stackSlack)
                    near.push_back(std::move(line));
            }
            // Exactly two rows must lie beside the box, one for each amount; with one or three the
            // pairing would be a guess.
            if (near.size() != 2 || !dateColumn || !descriptionColumn)
                return std::nullopt;
            // Vertical positions grow downwards, so near[0] is the upper row and gets the first
            // amount.
            std::stable_sort(near.begin(), near.end(), [](const auto& a, const auto& b) {
                return meanVerticalCentre(a) < meanVerticalCentre(b);
            });
            // Both rows must look like entries that lack their amount: a readable date, a
            // description that is not blank and nothing yet in the target column.
            for (const auto& line : near) {
                const auto cells = templateRowCells(line, columns, false);
                if (!cells || cellText(*cells, targetIndex))
                    return std::nullopt;
                const auto* date = cellText(*cells, *dateColumn);
                const auto* description = cellText(*cells, *descriptionColumn);
                if (!date || !description || text::isBlank(*description) ||
                    !parseTemplateDate(*date, statementTemplate.dateConfig.format,
                                       statementTemplate.isMonthFirst()))
                    return std::nullopt;
            }
            // Takes the outermost top and bottom over the line's fragments; the line must not be
            // empty.
            const auto extent = [](const std::vector<TextFragment>& line) {
                double top = line.front().provenance.bbox.y;
                double bottom = line.front().provenance.bbox.maxY();
                for (const auto& fragment : line) {
                    top = std::min(top, fragment.provenance.bbox.y);
                    bottom = std::max(bottom, fragment.provenance.bbox.maxY());
                }
                return std::pair{top, bottom};
            };
            const auto [topV, bottomV] = extent(near[0]);
            const auto [topU, bottomU] = extent(near[1]);
            const double heightV = std::max(bottomV - topV, smallestLineHeight);
            const double heightU = std::max(bottomU - topU, smallestLineHeight);
            // For rows at 0.300 to 0.310 and 0.315 to 0.325, a box from 0.300 to 0.325 fits: its
            // ends agree and its height of 0.025 exceeds 1.8 times 0.010. It must also reach
            // further right than the usual amounts by the given extension.
            if (std::fabs(box.y - topV) > stackSlack ||
                std::fabs(box.maxY() - bottomU) > stackSlack ||
                box.height < stackedHeights * std::max(heightV, heightU) ||
                box.maxX() - medianRight < minRightEdgeExtension)
                return std::nullopt;
            // Width is compared with references as long as the longer amount, so a short reference
            // cannot make the box look too wide. For "$1,200.00" and "$35.50" that means
            // references of nine graphemes. Without one of that length the split is refused.
            const int longer = std::max(text::graphemeCount(upper), text::graphemeCount(lower));
            std::vector<double> widths;
            for (const auto* reference : references)
                if (text::graphemeCount(text::trimWhitespace(reference->text)) == longer)
                    widths.push_back(reference->provenance.bbox.width);
            if (widths.empty() || box.width - upperMedian(widths) < minRightEdgeExtension)
                return std::nullopt;
            const double confidence = std::clamp(fused.provenance.confidence, 0.0, 1.0);
            // The upper amount gets the soft hyphen, the lower does not. Both keep the full fused
            // width but take top and height from their own rows, so they can be grouped with them.
            // The added character also makes hasSignCharacters refuse the upper piece as a
            // reference in a later pass.
            TextFragment upperFragment{upper + std::string(softHyphenText),
                                       Provenance(fused.provenance.page,
                                                  {box.x, topV, box.width, heightV},
                                                  TextSource::textLayer, confidence),
                                       std::nullopt, fused.style, std::nullopt};
            TextFragment lowerFragment{lower,
                                       Provenance(fused.provenance.page,
                                                  {box.x, topU, box.width, heightU},
                                                  TextSource::textLayer, confidence),
                                       std::nullopt, fused.style, std::nullopt};
            return std::pair{std::move(upperFragment), std::move(lowerFragment)};
        }();
        if (!replace) {
            result.fragments.push_back(fused);
            continue;
        }
        // The two pieces take the fused fragment's place, so the order of the rest is unchanged;
        // `made` lists them again for callers that need just the new ones.
        result.fragments.push_back(replace->first);
        result.fragments.push_back(replace->second);
        result.made.push_back(replace->first);
        result.made.push_back(replace->second);
    }
    return result;
}

} // namespace vx::TemplateExtractor
