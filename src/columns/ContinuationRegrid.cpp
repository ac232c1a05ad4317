/*
 * Re-cuts tables that continue an earlier one onto that table's columns. regridContinuationTables
 * walks the tables, remembers the last one that sets a layout and hands the others to regridOnto.
 * That function measures where the reference's text lies in each column, groups the table's
 * fragments into words, drops each group into a column by its centre, and then judges the new rows
 * by fit, dates and amounts. A refused re-cut comes back as nothing and the table stays as it was.
 * The remaining functions are the tests and geometry these two steps are built from.
 */
#include "columns/ContinuationRegrid.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>

#include "core/AmountParser.h"
#include "core/RuleSwitch.h"
#include "core/StatementDate.h"
#include "grid/CellText.h"
#include "grid/HeaderKeywords.h"
#include "platform/text/Regex.h"
#include "platform/text/Text.h"

namespace vx::ContinuationRegrid {

namespace {

// Distances are fractions of the page. The reasons for the values are not
// recorded.

// Words fall on lines by their centres in steps of this height; words of one
// group lie at most wordGap apart.
constexpr double lineStep = 0.006;
constexpr double wordGap = 0.008;
// The confidence of roles a continuation inherits.
constexpr double inheritedConfidence = 0.8;
// A continuation is regridded only when at least this share of its words fit
// the earlier table's columns.
constexpr double fitShare = 0.8;
// A table of at most this many columns may have its columns run together;
// one of more has a full statement layout.
constexpr int mostSqueezedColumns = 4;
// A statement layout has more than this many rows.
constexpr int mostShortTableRows = 4;
// A table with header roles has at least this many columns.
constexpr int fewestHeaderColumns = 3;
// A text longer than this many characters may be a reference.
constexpr int longestPlainText = 8;
// With fewer new rows than this every one must be dated; otherwise this share.
constexpr int fewNewRows = 3;
constexpr double datedNewRowShare = 0.3;
constexpr std::string_view twoDecimalAmount = R"(\d[\d,]*\.\d{2}\b)";

const std::set<ColumnRole>& moneyRoles() {
    static const std::set<ColumnRole> roles{ColumnRole::debit, ColumnRole::credit,
                                            ColumnRole::amount, ColumnRole::balance};
    return roles;
}

// Unlike moneyRoles this leaves out balance, so a caller can ask for a movement of money beside
// the running balance.
bool isSignedMoneyRole(ColumnRole role) {
    return role == ColumnRole::debit || role == ColumnRole::credit || role == ColumnRole::amount;
}

bool debugMerge() {
    return std::getenv("VX_DEBUG_MERGE") != nullptr;
}

// The first piece of the text split at single spaces, empty pieces dropped.
std::string_view firstWord(std::string_view text) {
    std::size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos)
        return {};
    const std::size_t end = text.find(' ', start);
    return text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

// Only the first word reaches the date parser, so "05/03/2024 CARD PAYMENT" is judged by
// "05/03/2024" alone. A cell without text is not dated.
bool firstWordIsDate(const Cell& cell) {
    if (!cell.text)
        return false;
    const auto word = firstWord(*cell.text);
    return !word.empty() &&
           StatementDate::parseStatementDate(word, false, std::nullopt).has_value();
}

// The lowest index wins when a role occurs twice. Missing roles and an absent role give the same
// empty result, so a found index also proves that the role list exists.
std::optional<int> firstRoleIndex(const std::optional<std::vector<ColumnRoleGuess>>& roles,
                                  ColumnRole role) {
    if (!roles)
        return std::nullopt;
    for (std::size_t i = 0; i < roles->size(); ++i)
        if ((*roles)[i].role == role)
            return static_cast<int>(i);
    return std::nullopt;
}

// The clamp lets callers index table.rows up to this count without another check: a header count
// of 3 on a table of 2 rows gives 2, and a negative count gives 0.
int headerRows(const ExtractedTable& table) {
    return std::clamp(table.headerRowCount, 0, table.rowCount());
}

std::string intList(const std::vector<int>& values) {
    std::string out = "[";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0)
            out += ", ";
        out += std::to_string(values[i]);
    }
    return out + "]";
}

std::string describeTableShape(const ExtractedTable& table) {
    return std::to_string(table.rowCount()) + "x" + std::to_string(table.columnCount()) + " p" +
           intList(table.pages);
}

std::string describeColumnRoles(const ExtractedTable& table) {
    std::string out = std::to_string(table.columnCount()) + " ";
    if (!table.columnRoles)
        return out;
    for (std::size_t i = 0; i < table.columnRoles->size(); ++i) {
        if (i > 0)
            out += ",";
        out += toRaw((*table.columnRoles)[i].role).substr(0, 3);
    }
    return out;
}

std::string describeExtents(const std::vector<std::optional<ClosedRange>>& extents) {
    std::string out = "[";
    for (std::size_t i = 0; i < extents.size(); ++i) {
        if (i > 0)
            out += ", ";
        if (!extents[i]) {
            out += "nil";
            continue;
        }
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.2f-%.2f", extents[i]->lower, extents[i]->upper);
        out += buffer;
    }
    return out + "]";
}

void writeDebugLine(const std::string& line) {
    // A lost diagnostic line changes nothing.
    std::fputs(line.c_str(), stderr);
}

// Changing the source from "header" to "inherited" matters beyond the label: hasHeaderRoles counts
// only "header" guesses, so a re-cut table cannot pass for one with its own header. Other sources
// keep their name, but their confidence is overwritten too.
std::vector<ColumnRoleGuess> inheritedRoles(const std::vector<ColumnRoleGuess>& roles) {
    std::vector<ColumnRoleGuess> out = roles;
    for (auto& guess : out) {
        guess.confidence = inheritedConfidence;
        if (guess.source == "header")
            guess.source = "inherited";
    }
    return out;
}

} // namespace

// The group must not be empty, since the span starts from its first fragment. The right edge needs
// a maximum over the whole group because an earlier fragment can reach further right than the last
// one.
ClosedRange groupSpan(const std::vector<TextFragment>& group) {
    ClosedRange span{group.front().bbox().x, group.front().bbox().maxX()};
    for (const auto& fragment : group) {
        span.lower = std::min(span.lower, fragment.bbox().x);
        span.upper = std::max(span.upper, fragment.bbox().maxX());
    }
    return span;
}

std::string joinedTexts(const std::vector<TextFragment>& group) {
    std::string joined;
    for (std::size_t i = 0; i < group.size(); ++i) {
        if (i > 0)
            joined += ' ';
        joined += group[i].text;
    }
    return joined;
}

// Where extents overlap, the lower index takes the centre. With extents 0.10-0.20 and 0.30-0.50 a
// centre of 0.24 lies in neither; the midpoints 0.15 and 0.40 are 0.09 and 0.16 away, so the
// result is column 0 with inside false.
ExtentPlacement placeInExtents(double centre, const std::vector<ClosedRange>& extents) {
    for (std::size_t k = 0; k < extents.size(); ++k)
        if (extents[k].lower <= centre && centre <= extents[k].upper)
            return {k, true};
    const auto distance = [&](std::size_t k) {
        return std::abs((extents[k].lower + extents[k].upper) / 2 - centre);
    };
    std::size_t best = 0;
    for (std::size_t k = 1; k < extents.size(); ++k)
        if (distance(k) < distance(best))
            best = k;
    return {best, false};
}

Cell cellInReadingOrder(std::vector<TextFragment> fragments) {
    // The y values are compared exactly, so the smallest difference in height outranks x.
    // Fragments at the same position keep their incoming order.
    std::stable_sort(fragments.begin(), fragments.end(), [](const auto& a, const auto& b) {
        if (a.bbox().y != b.bbox().y)
            return a.bbox().y < b.bbox().y;
        return a.bbox().x < b.bbox().x;
    });
    return cellFromFragments(std::move(fragments));
}

std::vector<std::optional<ClosedRange>> columnTextExtents(const ExtractedTable& table,
                                                          int skipRows) {
    const int columns = table.columnCount();
    std::vector<std::optional<ClosedRange>> extents(static_cast<std::size_t>(columns));
    const auto first = static_cast<std::size_t>(std::clamp(skipRows, 0, table.rowCount()));
    for (std::size_t c = 0; c < extents.size(); ++c) {
        std::optional<double> lo;
        std::optional<double> hi;
        for (std::size_t r = first; r < table.rows.size(); ++r) {
            // Rows may be shorter than the column count; a missing cell simply adds nothing to the
            // extent.
            if (c >= table.rows[r].size())
                continue;
            for (const auto& fragment : table.rows[r][c].fragments) {
                lo = std::min(lo.value_or(fragment.bbox().x), fragment.bbox().x);
                hi = std::max(hi.value_or(fragment.bbox().maxX()), fragment.bbox().maxX());
            }
        }
        // A column whose fragments all have zero width at one x ends with lo equal to hi and gets
        // no extent, which makes regridOnto refuse the table as a reference.
        if (lo && hi && *lo < *hi)
            extents[c] = ClosedRange{*lo, *hi};
    }
    return extents;
}

std::vector<std::vector<TextFragment>> wordGroups(const std::vector<TextFragment>& fragments) {
    // Keys beyond this bound (far outside any page) have no line.
    constexpr double keyLimit = 1e15;
    // The key is the centre divided by the step, cut to a whole number: centres 0.302 and 0.305
    // give 50 and share a line, while 0.307 gives 51. Two centres close together can therefore
    // still fall on different lines. The ordered map yields the lines from the top value down the
    // page.
    std::map<long long, std::vector<TextFragment>> lines;
    for (const auto& fragment : fragments) {
        const double step = fragment.bbox().midY() / lineStep;
        // This test must come before the cast and the sort: converting a non-finite or huge double
        // to long long is undefined, and a NaN edge would break the ordering the sort relies on.
        if (!std::isfinite(step) || std::abs(step) > keyLimit ||
            !std::isfinite(fragment.bbox().x) || !std::isfinite(fragment.bbox().maxX()))
            continue;
        lines[static_cast<long long>(std::trunc(step))].push_back(fragment);
    }
    std::vector<std::vector<TextFragment>> groups;
    for (auto& [key, line] : lines) {
        std::stable_sort(line.begin(), line.end(),
                         [](const auto& a, const auto& b) { return a.bbox().x < b.bbox().x; });
        // Reset for each line, so a word never chains onto the last group of the line before. It
        // also keeps groups.back() from being read while there are no groups yet. Overlapping
        // fragments have a negative gap and join.
        bool startNew = true;
        for (auto& fragment : line) {
            if (!startNew && fragment.bbox().x - groups.back().back().bbox().maxX() <= wordGap) {
                groups.back().push_back(std::move(fragment));
                continue;
            }
            groups.push_back({std::move(fragment)});
            startNew = false;
        }
    }
    return groups;
}

bool hasHeaderRoles(const ExtractedTable& table) {
    if (table.columnCount() < fewestHeaderColumns || !table.columnRoles)
        return false;
    int named = 0;
    bool money = false;
    for (const auto& guess : *table.columnRoles) {
        if (guess.source != "header" || guess.role == ColumnRole::other)
            continue;
        ++named;
        money = money || moneyRoles().contains(guess.role);
    }
    return named >= 2 && money;
}

// Amounts are counted in the joined text, not per cell, so one cell holding "25.00 1,250.00"
// supplies both matches. That is what lets a row with its columns run together qualify.
bool rowHasDatedAmounts(const std::vector<Cell>& row, std::string_view pattern) {
    if (row.empty() || !firstWordIsDate(row.front()))
        return false;
    std::string joined;
    for (const auto& cell : row) {
        if (!cell.text)
            continue;
        if (!joined.empty())
            joined += ' ';
        joined += *cell.text;
    }
    // The usual pattern is compiled once and kept; any other pattern is compiled again on each
    // call.
    static const text::Regex squeezedAmount{twoDecimalAmount};
    if (pattern == twoDecimalAmount)
        return squeezedAmount.allMatches(joined).size() >= 2;
    return text::Regex(pattern).allMatches(joined).size() >= 2;
}

bool isSqueezedTransactionTable(const ExtractedTable& table) {
    if (table.columnCount() > mostSqueezedColumns)
        return false;
    int dated = 0;
    for (const auto& row : table.rows)
        if (rowHasDatedAmounts(row, twoDecimalAmount) && ++dated >= 2)
            return true;
    return false;
}

// The source of a guess plays no part here, so a table without header-sourced roles can still
// qualify. Date, debit, credit and balance are enough given five columns and five rows; date,
// amount and balance are not, as only one signed role is present.
bool hasStatementLayout(const ExtractedTable& table) {
    if (table.columnCount() <= mostSqueezedColumns || table.rowCount() <= mostShortTableRows ||
        !table.columnRoles)
        return false;
    bool date = false;
    int balances = 0;
    int signedMoney = 0;
    for (const auto& guess : *table.columnRoles) {
        date = date || guess.role == ColumnRole::date;
        balances += guess.role == ColumnRole::balance ? 1 : 0;
        signedMoney += isSignedMoneyRole(guess.role) ? 1 : 0;
    }
    return date && balances == 1 && signedMoney >= 2;
}

bool isReferenceLikeText(std::string_view text) {
    const auto trimmed = text::trim(text, [](char32_t c) {
        return c == U',' || c == U'.' || c == U'-' || c == U':' || c == U' ';
    });
    // Nine or more digits count as a reference even if they would parse as an amount. "12345678"
    // has only eight and goes on to the amount tests, which see the text untrimmed.
    if (text::graphemeCount(trimmed) > longestPlainText) {
        const auto scalars = text::toScalars(trimmed);
        if (std::all_of(scalars.begin(), scalars.end(), text::isNumeric))
            return true;
    }
    return !CellText::isAmountText(text) && !AmountParser::parseAmount(text, false);
}

// Text without letters has no lower-case letter either, so a cell such as "1,250.00" passes unless
// the keywords claim it.
bool isCapitalNonKeywordText(std::string_view text) {
    if (HeaderKeywords::roleForHeaderText(text))
        return false;
    const auto scalars = text::toScalars(text);
    return std::none_of(scalars.begin(), scalars.end(), text::isLowercase);
}

// Date and amount must meet in the same row; a date in one header row and an amount in the next do
// not count.
bool headerRowLooksLikeData(const ExtractedTable& table) {
    for (int r = 0; r < headerRows(table); ++r) {
        bool date = false;
        bool amount = false;
        for (const auto& cell : table.rows[static_cast<std::size_t>(r)]) {
            if (!cell.text)
                continue;
            date = date || CellText::isDateLikeText(*cell.text);
            amount = amount || CellText::isAmountText(*cell.text);
        }
        if (date && amount)
            return true;
    }
    return false;
}

// Works in stages that can each refuse: the table's header and width, the reference's columns, the
// share of words that fit, and last the dates and amounts of the new rows. Both inputs are only
// read.
std::optional<ExtractedTable> regridOnto(const ExtractedTable& table,
                                         const ExtractedTable& reference, bool anyWidth) {
    // Header rows are measured too, so headings widen their columns, and a reference that consists
    // of a single header row still yields extents.
    const auto extents = columnTextExtents(reference, 0);

    // Stays true when there are no header rows. One cell such as "Details", which has lower-case
    // letters, is enough to clear it.
    bool capitalHeaders = true;
    for (int r = 0; r < headerRows(table); ++r)
        for (const auto& cell : table.rows[static_cast<std::size_t>(r)])
            if (cell.text && !isCapitalNonKeywordText(*cell.text))
                capitalHeaders = false;
    const bool headerIsData = headerRowLooksLikeData(table);
    bool noMoneyRoles = true;
    if (table.columnRoles)
        for (const auto& guess : *table.columnRoles)
            noMoneyRoles = noMoneyRoles && !isSignedMoneyRole(guess.role);
    const bool squeezed = isSqueezedTransactionTable(table);

    // A header that reads as a real heading means the table has a layout of its own, so it is left
    // alone unless its columns have run together.
    if (!(headerIsData || table.headerRowCount <= 0 || capitalHeaders || squeezed))
        return std::nullopt;
    const int columns = table.columnCount();
    const int referenceColumns = reference.columnCount();
    const bool widthDiffers = columns != referenceColumns;
    // Without anyWidth a table of 5 columns may go onto 7, but one of 7 onto 7 is refused. One of
    // 8 onto 7 needs either no debit, credit or amount role, or a header row that is really data.
    // A single column is refused in every case.
    if (columns < 2 || !(anyWidth || columns < referenceColumns || (noMoneyRoles && widthDiffers) ||
                         (headerIsData && widthDiffers)))
        return std::nullopt;
    // Each reference column needs an extent, because ranges, buckets and roles are all addressed
    // by the same index; leaving one out would shift those after it.
    if (extents.empty() || std::any_of(extents.begin(), extents.end(),
                                       [](const auto& extent) { return !extent.has_value(); }))
        return std::nullopt;
    std::vector<ClosedRange> ranges;
    for (const auto& extent : extents)
        ranges.push_back(*extent);
    // Words are placed by their centres, which only sorts them while a word at
    // the middle of each column lands in that column. A line above the table
    // that the grid took in as a row (an address, an account summary beside
    // it) can stretch one column over the middle of the next.
    for (std::size_t k = 0; k < ranges.size(); ++k)
        if (placeInExtents((ranges[k].lower + ranges[k].upper) / 2, ranges).column != k)
            return std::nullopt;

    const auto& referenceRoles = reference.columnRoles;
    int total = 0;
    int placed = 0;
    // One new row is made for each old row, in order, and the old header rows are among them.
    std::vector<std::vector<Cell>> newRows;
    for (const auto& row : table.rows) {
        // In a squeezed table only rows with a dated cell count towards the fit. The other rows
        // are still re-cut, but their words neither help nor harm the share.
        const bool counts = !squeezed || std::any_of(row.begin(), row.end(), [](const Cell& cell) {
            return firstWordIsDate(cell);
        });
        // Grouping runs cell by cell, so words from two old cells stay separate groups however
        // close they lie.
        std::vector<std::vector<TextFragment>> groups;
        for (const auto& cell : row)
            for (auto& group : wordGroups(cell.fragments))
                groups.push_back(std::move(group));
        std::vector<std::vector<TextFragment>> buckets(ranges.size());
        for (auto& group : groups) {
            const auto span = groupSpan(group);
            const double left = span.lower;
            const double centre = (span.lower + span.upper) / 2;
            total += counts ? 1 : 0;
            // With a money column at 0.60-0.70 after a text column, "123456789" spanning 0.59-0.66
            // has its centre at 0.625, inside the money column, but starts left of 0.60 and so
            // moves one column back. It still counts as placed.
            auto [column, inside] = placeInExtents(centre, ranges);
            if (inside) {
                // A reference number printed just left of a money column belongs
                // to the text column before it.
                if (column > 0 && referenceRoles && referenceRoles->size() > column &&
                    moneyRoles().contains((*referenceRoles)[column].role) &&
                    !moneyRoles().contains((*referenceRoles)[column - 1].role) &&
                    left < ranges[column].lower && isReferenceLikeText(joinedTexts(group)))
                    --column;
                placed += counts ? 1 : 0;
            }
            // A group outside all extents goes to the nearest column, so its text is kept and only
            // the fit share suffers.
            for (auto& fragment : group)
                buckets[column].push_back(std::move(fragment));
        }
        auto& cells = newRows.emplace_back();
        for (auto& bucket : buckets)
            cells.push_back(cellInReadingOrder(std::move(bucket)));
    }

    if (debugMerge())
        writeDebugLine("  regrid fit " + std::to_string(table.rowCount()) + "x" +
                       std::to_string(columns) + " onto " + std::to_string(referenceColumns) +
                       ": inside " + std::to_string(placed) + "/" + std::to_string(total) +
                       " rows " + std::to_string(newRows.size()) + " anyWidth " +
                       (anyWidth ? "true" : "false") + "\n");

    // Of 10 counted words 8 must lie inside an extent; 7 are refused. The test for a total below 1
    // is needed because 0 placed of 0 would otherwise pass.
    if (total < 1 || fitShare * total > placed)
        return std::nullopt;
    // With anyWidth a single new row is enough to go on; without it at least three are needed.
    if ((newRows.empty() && anyWidth) || (newRows.size() < fewNewRows && !anyWidth))
        return std::nullopt;
    // A reference without a date column cannot be judged. Passing this point also guarantees that
    // referenceRoles holds a value, which the dereferences below depend on.
    const auto dateColumn = firstRoleIndex(referenceRoles, ColumnRole::date);
    if (!dateColumn)
        return std::nullopt;
    // The role list may be longer than the row, so an index past the end gives null, which the two
    // tests below treat as not dated and not an amount.
    const auto cellAt = [&](const std::vector<Cell>& row, int column) -> const Cell* {
        return column >= 0 && static_cast<std::size_t>(column) < row.size()
                   ? &row[static_cast<std::size_t>(column)]
                   : nullptr;
    };
    const auto isDated = [&](const std::vector<Cell>& row) {
        const Cell* cell = cellAt(row, *dateColumn);
        return cell && firstWordIsDate(*cell);
    };
    const auto isAmountAt = [&](const std::vector<Cell>& row, int column) {
        const Cell* cell = cellAt(row, column);
        return cell && cell->text && CellText::isAmountText(*cell->text);
    };

    const auto balanceColumn = firstRoleIndex(referenceRoles, ColumnRole::balance);
    // Only rows with an amount in the balance column are judged here, so lines of plain
    // description do not count against the table. Of 10 such rows at least 8 must be dated and at
    // least 8 must hold a debit, credit or amount.
    if (anyWidth && balanceColumn) {
        // These pointers lead into newRows, which must not grow or be moved from until the checks
        // are over.
        std::vector<const std::vector<Cell>*> balanceRows;
        for (const auto& row : newRows)
            if (isAmountAt(row, *balanceColumn))
                balanceRows.push_back(&row);
        if (balanceRows.empty())
            return std::nullopt;
        const auto share = fitShare * static_cast<double>(balanceRows.size());
        const auto dated = std::count_if(balanceRows.begin(), balanceRows.end(),
                                         [&](const auto* row) { return isDated(*row); });
        if (static_cast<double>(dated) < share)
            return std::nullopt;
        std::vector<int> moneyColumns;
        for (std::size_t i = 0; i < referenceRoles->size(); ++i)
            if (isSignedMoneyRole((*referenceRoles)[i].role))
                moneyColumns.push_back(static_cast<int>(i));
        // A reference with a balance but no debit, credit or amount column skips this check, as no
        // row could meet it.
        if (!moneyColumns.empty()) {
            const auto withAmount =
                std::count_if(balanceRows.begin(), balanceRows.end(), [&](const auto* row) {
                    return std::any_of(moneyColumns.begin(), moneyColumns.end(),
                                       [&](int column) { return isAmountAt(*row, column); });
                });
            if (static_cast<double>(withAmount) < share)
                return std::nullopt;
        }
    } else {
        const auto dated = std::count_if(newRows.begin(), newRows.end(), isDated);
        // Of 10 new rows 3 must be dated. The full share applies only to one or two rows, which
        // get this far only with anyWidth and a reference that has no balance column.
        const double share = newRows.size() >= fewNewRows ? datedNewRowShare : 1.0;
        if (static_cast<double>(dated) < share * static_cast<double>(newRows.size()))
            return std::nullopt;
    }

    // Starting from a copy keeps the other fields, such as the pages. The header count becomes 0
    // because the former header rows are now data, and geometry and spans are cleared because they
    // belong to the old grid.
    ExtractedTable result = table;
    result.rows = std::move(newRows);
    result.headerRowCount = 0;
    result.geometry.reset();
    result.spans.reset();
    result.columnRoles = inheritedRoles(*referenceRoles);
    return result;
}

// Tables are replaced in place and the vector is never resized, which keeps the pointer to the
// layout table valid during the walk.
int regridContinuationTables(std::vector<ExtractedTable>& tables,
                             const std::optional<ExtractedTable>& fallback) {
    // The last table that sets the layout; a table it points to is never
    // regridded, so it stays as it was when chosen.
    const ExtractedTable* previous = nullptr;
    int count = 0;
    for (std::size_t j = 0; j < tables.size(); ++j) {
        const ExtractedTable& current = tables[j];
        // A table with a real header takes over as the layout, except that a narrower one does not
        // displace a layout chosen without header rows.
        if (hasHeaderRoles(current) && current.headerRowCount >= 1 &&
            !headerRowLooksLikeData(current) && !isSqueezedTransactionTable(current) &&
            (!previous || previous->headerRowCount >= 1 ||
             current.columnCount() >= previous->columnCount())) {
            previous = &current;
            continue;
        }
        // With no layout yet, any statement layout may become one. With the rule on, a layout that
        // has a header and more than 4 columns is not displaced here, so a 7-column table after a
        // 6-column one stays a candidate for the re-cut. Otherwise the table must have strictly
        // more columns than the layout.
        bool wider = true;
        if (previous) {
            if (RuleSwitch::isRuleEnabled(Rule::regridHeaderPriority) &&
                previous->headerRowCount >= 1 && previous->columnCount() > mostSqueezedColumns)
                wider = false;
            else
                wider = previous->columnCount() < current.columnCount();
        }
        if (wider && hasStatementLayout(current)) {
            previous = &current;
            continue;
        }
        const ExtractedTable* reference = previous;
        // The fallback stands in as the reference only when there is no layout or the layout has
        // fewer columns.
        if (fallback && (!previous || previous->columnCount() < fallback->columnCount()))
            reference = &*fallback;

        // These are extra trial runs whose results are thrown away; regridOnto writes its own fit
        // lines during them as well.
        if (debugMerge()) {
            const bool ontoReference = reference && regridOnto(current, *reference, false);
            const bool ontoFallback = fallback && regridOnto(current, *fallback, false);
            writeDebugLine(
                "regrid? t" + std::to_string(j) + " p" + intList(current.pages) + " " +
                std::to_string(current.rowCount()) + "x" + std::to_string(current.columnCount()) +
                " hdr " + std::to_string(current.headerRowCount) + " src " +
                (reference ? describeTableShape(*reference) : std::string("nil")) + " fb " +
                (fallback ? describeColumnRoles(*fallback) : std::string("nil")) + " ext " +
                (reference ? describeExtents(columnTextExtents(*reference, 0)) : "[]") + " -> " +
                (ontoReference ? "true" : "false") + " fb " + (ontoFallback ? "true" : "false") +
                "\n");
        }

        if (!reference)
            continue;
        // The second attempt can succeed where the first failed even if both use the fallback:
        // without anyWidth the width rule is stricter, but the rows are judged by their share of
        // dates instead of by the balance column.
        std::optional<ExtractedTable> regridded;
        if (fallback)
            regridded = regridOnto(current, *fallback, true);
        if (!regridded)
            regridded = regridOnto(current, *reference, false);
        if (regridded) {
            // The re-cut table is not made the new layout, so later tables are still measured
            // against the original one.
            tables[j] = std::move(*regridded);
            ++count;
        }
    }
    return count;
}

} // namespace vx::ContinuationRegrid
