#include "statement/AmountLineRecords.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/AmountParser.h"
#include "core/Lexicon.h"
#include "core/LineWords.h"
#include "core/RuleSwitch.h"
#include "platform/concurrency/Tasks.h"
#include "platform/text/Text.h"
#include "statement/BalanceLines.h"
#include "statement/StatementColumnLayout.h"
#include "statement/StatementRowKinds.h"

namespace vx::StatementRules {
namespace {

enum class LineKind {
    blank,   // no text at all
    text,    // text and no amount: a line of some transaction
    amounts, // a line with an amount or a balance
    other,   // a total, or a balance brought or carried forward
};

struct Band {
    int page = 0;
    double lo = 0;
    double hi = 0;
};

struct Line {
    LineKind kind = LineKind::blank;
    bool datePrinted = false;
    bool codePrinted = false; // a payment-type code stands in the code column
    std::optional<Band> band;
};

bool allFilledDown(const Cell& cell) {
    return !cell.fragments.empty() &&
           std::all_of(cell.fragments.begin(), cell.fragments.end(), [](const auto& fragment) {
               return fragment.provenance.source == TextSource::filledDown;
           });
}

// The vertical extent of a row's printed text on the page of its first fragment.
std::optional<Band> bandOf(const std::vector<Cell>& row) {
    std::optional<Band> band;
    for (const Cell& cell : row)
        for (const TextFragment& fragment : cell.fragments) {
            if (fragment.provenance.source == TextSource::filledDown)
                continue;
            const BoundingBox& box = fragment.bbox();
            if (!band)
                band = Band{fragment.provenance.page, box.y, box.maxY()};
            else if (fragment.provenance.page == band->page) {
                band->lo = std::min(band->lo, box.y);
                band->hi = std::max(band->hi, box.maxY());
            }
        }
    return band;
}

bool isTotalOrCarryLine(const std::vector<std::string>& texts) {
    std::string joined;
    for (const auto& text : texts) {
        if (text.empty())
            continue;
        if (!joined.empty())
            joined += ' ';
        joined += text;
    }
    const std::string lower = text::lowercased(joined);
    return BalanceLines::namesBalance(lower) || LineWords(lower).isTotal();
}

Line lineOf(const std::vector<Cell>& row, const std::vector<ColumnRole>& roles, bool dotThousands) {
    Line line;
    std::vector<std::string> texts;
    bool money = false;
    for (std::size_t c = 0; c < row.size(); ++c) {
        const Cell& cell = row[c];
        texts.push_back(cell.text.value_or(std::string()));
        if (!cell.text || c >= roles.size())
            continue;
        if (isMoneyRole(roles[c]) && AmountParser::amountInText(*cell.text, dotThousands))
            money = true;
        if (roles[c] == ColumnRole::date && !line.datePrinted && !allFilledDown(cell) &&
            StatementExtractor::parsesAsDate(*cell.text))
            line.datePrinted = true;
    }
    const bool anyText = std::any_of(texts.begin(), texts.end(),
                                     [](const std::string& text) { return !text.empty(); });
    if (!anyText)
        line.kind = LineKind::blank;
    else if (isTotalOrCarryLine(texts))
        line.kind = LineKind::other;
    else
        line.kind = money ? LineKind::amounts : LineKind::text;
    line.band = bandOf(row);
    return line;
}

// Text lines [start, end) directly above the amount line `end`.
struct Run {
    int start = 0;
    int end = 0;
};

// The gap between the bottom of line `upper` and the top of line `lower`, when
// both lie on one page.
std::optional<double> gapBetween(const std::vector<Line>& lines, int upper, int lower) {
    const auto& a = lines[static_cast<std::size_t>(upper)].band;
    const auto& b = lines[static_cast<std::size_t>(lower)].band;
    if (!a || !b || a->page != b->page)
        return std::nullopt;
    return b->lo - a->hi;
}

double medianLineHeight(const std::vector<Line>& lines) {
    std::vector<double> heights;
    for (const Line& line : lines)
        if (line.band)
            heights.push_back(line.band->hi - line.band->lo);
    if (heights.empty())
        return 0;
    std::nth_element(heights.begin(), heights.begin() + std::ptrdiff_t(heights.size() / 2),
                     heights.end());
    return heights[heights.size() / 2];
}

Cell joinedCell(const std::vector<std::vector<Cell>>& rows, int start, int end,
                std::size_t column) {
    std::vector<TextFragment> fragments;
    for (int r = start; r <= end; ++r) {
        const auto& row = rows[static_cast<std::size_t>(r)];
        if (column < row.size())
            fragments.insert(fragments.end(), row[column].fragments.begin(),
                             row[column].fragments.end());
    }
    const bool withoutFragments =
        std::any_of(rows.begin() + start, rows.begin() + end + 1, [&](const auto& row) {
            return column < row.size() && row[column].text && row[column].fragments.empty();
        });
    if (!withoutFragments)
        return cellFromFragments(std::move(fragments));
    // Cells typed without fragments keep their texts, joined line by line.
    std::string text;
    for (int r = start; r <= end; ++r) {
        const auto& row = rows[static_cast<std::size_t>(r)];
        if (column >= row.size() || !row[column].text)
            continue;
        if (!text.empty())
            text += ' ';
        text += *row[column].text;
    }
    Cell cell;
    if (!text.empty())
        cell.text = text;
    cell.fragments = std::move(fragments);
    return cell;
}

// A payment-type code ("DD", "VIS", ")))") is one word of at most this many
// characters. Reason for the value not recorded.
constexpr int longestPaymentCode = 4;

// A payment-type code ("DD", "VIS", ")))"): one short word.
bool isPaymentCode(std::string_view cellText) {
    const std::string_view trimmed = text::trimWhitespace(cellText);
    return !trimmed.empty() && text::graphemeCount(trimmed) <= longestPaymentCode &&
           text::splitWhitespace(trimmed).size() == 1 &&
           std::none_of(trimmed.begin(), trimmed.end(),
                        [](char c) { return c >= '0' && c <= '9'; });
}

// The column of payment-type codes between the date and the description:
// a column without a role of its own whose every filled cell on the lines of
// transactions is a code, on at least two lines.
std::optional<std::size_t> paymentCodeColumn(const ExtractedTable& table,
                                             const std::vector<ColumnRole>& roles,
                                             const std::vector<Line>& lines, int first) {
    if (!RuleSwitch::isRuleEnabledForTable(Rule::paymentCodeOpensEntry, table))
        return std::nullopt;
    const auto description = std::find(roles.begin(), roles.end(), ColumnRole::description);
    const auto date = std::find(roles.begin(), roles.end(), ColumnRole::date);
    if (description == roles.end() || date == roles.end() || date > description)
        return std::nullopt;
    const auto column = static_cast<std::size_t>(description - roles.begin()) - 1;
    if (column <= static_cast<std::size_t>(date - roles.begin()) ||
        (roles[column] != ColumnRole::other && roles[column] != ColumnRole::reference))
        return std::nullopt;
    int codes = 0;
    for (int r = first; r < table.rowCount(); ++r) {
        const auto kind = lines[static_cast<std::size_t>(r)].kind;
        if (kind != LineKind::text && kind != LineKind::amounts)
            continue;
        const auto& row = table.rows[static_cast<std::size_t>(r)];
        if (column >= row.size() || !row[column].text ||
            text::trimWhitespace(*row[column].text).empty())
            continue;
        if (!isPaymentCode(*row[column].text))
            return std::nullopt;
        ++codes;
    }
    if (codes < 2)
        return std::nullopt;
    return column;
}

// A table needs at least this many body rows for its text lines to be joined
// to the amount lines they belong to. Reason for the value not recorded.
constexpr int fewestBodyRows = 3;

// The gap above a run of text lines and the gap below it tell which amount
// line the run belongs to only when they differ by more than this many median
// line heights. Reason for the value not recorded.
constexpr double gapDifferenceHeights = 0.25;

} // namespace

AmountLineJoin joinLinesAboveAmounts(ExtractedTable table) {
    if (!RuleSwitch::isRuleEnabledForTable(Rule::amountLineRecords, table))
        return {std::move(table), 0};
    const auto layout = StatementExtractor::statementColumnLayout(table);
    if (!layout || std::find(layout->roles.begin(), layout->roles.end(), ColumnRole::date) ==
                       layout->roles.end())
        return {std::move(table), 0};
    const int first = layout->headerRowCount;
    const int count = table.rowCount();
    if (count - first < fewestBodyRows)
        return {std::move(table), 0};

    std::vector<std::string> texts;
    for (const auto& row : table.textGrid())
        texts.insert(texts.end(), row.begin(), row.end());
    const bool dotThousands = AmountParser::usesDotThousands(texts);
    // Each row is read on its own: the rows are read at once.
    std::vector<Line> lines(static_cast<std::size_t>(count));
    parallelFor(first, count, [&](int r) {
        lines[static_cast<std::size_t>(r)] =
            lineOf(table.rows[static_cast<std::size_t>(r)], layout->roles, dotThousands);
    });
    // A code printed on a text line and not on the amount line below it opens
    // the transaction there, as a printed date does.
    if (const auto codeColumn = paymentCodeColumn(table, layout->roles, lines, first))
        for (int r = first; r < count; ++r) {
            const auto& row = table.rows[static_cast<std::size_t>(r)];
            lines[static_cast<std::size_t>(r)].codePrinted =
                *codeColumn < row.size() && row[*codeColumn].text &&
                !text::trimWhitespace(*row[*codeColumn].text).empty();
        }
    const double tolerance = gapDifferenceHeights * medianLineHeight(lines);

    // Evidence, run by run, of which amount line the text lines belong to.
    int below = 0;
    int above = 0;
    std::vector<Run> runs;
    int runStart = -1; // first line of the text run being read, -1 when none
    for (int r = first; r < count; ++r) {
        const Line& line = lines[static_cast<std::size_t>(r)];
        if (line.kind == LineKind::blank)
            continue;
        if (line.kind == LineKind::text) {
            if (runStart < 0)
                runStart = r;
            continue;
        }
        if (runStart >= 0) {
            const Line& opener = lines[static_cast<std::size_t>(runStart)];
            if (line.kind == LineKind::amounts) {
                runs.push_back({runStart, r});
                // A transaction's first line, dated, above an undated amount
                // line; a dated line above another date opens nothing.
                if (opener.datePrinted)
                    ++(line.datePrinted ? above : below);
                if (opener.codePrinted)
                    ++(line.codePrinted ? above : below);
                const int before = runStart - 1;
                const auto gapAbove =
                    before >= first &&
                            lines[static_cast<std::size_t>(before)].kind == LineKind::amounts
                        ? gapBetween(lines, before, runStart)
                        : std::nullopt;
                const auto gapBelow = gapBetween(lines, r - 1, r);
                if (gapAbove && gapBelow) {
                    if (*gapBelow < *gapAbove - tolerance)
                        ++below;
                    else if (*gapAbove < *gapBelow - tolerance)
                        ++above;
                }
            } else if (opener.datePrinted) {
                // A dated line that no amount line follows opens no transaction.
                ++above;
            }
        }
        runStart = -1;
    }
    if (runStart >= 0 && lines[static_cast<std::size_t>(runStart)].datePrinted)
        ++above;
    if (below == 0 || below <= above)
        return {std::move(table), 0};

    // Join each run into its amount line, unless that would put two printed
    // dates into one transaction.
    std::vector<bool> removed(static_cast<std::size_t>(count), false);
    ExtractedTable joined = table;
    int moved = 0;
    for (const Run& run : runs) {
        bool twoDates = lines[static_cast<std::size_t>(run.end)].datePrinted &&
                        lines[static_cast<std::size_t>(run.start)].datePrinted;
        for (int r = run.start + 1; r < run.end; ++r)
            twoDates = twoDates || lines[static_cast<std::size_t>(r)].datePrinted;
        if (twoDates)
            continue;
        auto& target = joined.rows[static_cast<std::size_t>(run.end)];
        for (std::size_t c = 0; c < target.size(); ++c)
            target[c] = joinedCell(table.rows, run.start, run.end, c);
        for (int r = run.start; r < run.end; ++r)
            removed[static_cast<std::size_t>(r)] = true;
        moved += run.end - run.start;
    }
    if (moved == 0)
        return {std::move(table), 0};

    // Row positions after the removal, for the grid lines and spans.
    std::vector<int> newIndex(static_cast<std::size_t>(count), -1);
    std::vector<std::vector<Cell>> rows;
    for (int r = 0; r < count; ++r) {
        if (removed[static_cast<std::size_t>(r)])
            continue;
        newIndex[static_cast<std::size_t>(r)] = static_cast<int>(rows.size());
        rows.push_back(std::move(joined.rows[static_cast<std::size_t>(r)]));
    }
    joined.rows = std::move(rows);
    if (joined.geometry && static_cast<int>(joined.geometry->rows.size()) == count) {
        std::vector<ClosedRange> ranges;
        std::optional<ClosedRange> pending;
        for (int r = 0; r < count; ++r) {
            const ClosedRange range = table.geometry->rows[static_cast<std::size_t>(r)];
            pending = pending ? ClosedRange{std::min(pending->lower, range.lower),
                                            std::max(pending->upper, range.upper)}
                              : range;
            if (!removed[static_cast<std::size_t>(r)]) {
                ranges.push_back(*pending);
                pending.reset();
            }
        }
        joined.geometry->rows = std::move(ranges);
    }
    if (joined.spans) {
        std::vector<CellSpan> spans;
        for (CellSpan span : *joined.spans) {
            if (span.row < 0 || span.row >= count || removed[static_cast<std::size_t>(span.row)])
                continue;
            span.row = newIndex[static_cast<std::size_t>(span.row)];
            spans.push_back(span);
        }
        joined.spans = std::move(spans);
    }
    return {std::move(joined), moved};
}

} // namespace vx::StatementRules
