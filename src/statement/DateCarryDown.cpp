/*
 * Finds a table's date column, then fills its empty cells on amount rows with the last date
 * printed above. A first pass judges the data rows independently, so it can run in parallel; a
 * second walks them in order, remembering each printed date and writing it into the rows that
 * qualified. Across tables and pages, the last date of a dated table is offered to one that looks
 * like its continuation, so pages and their tables must come in document order.
 */
#include "statement/DateCarryDown.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/Lexicon.h"
#include "core/LineWords.h"
#include "core/RuleSwitch.h"
#include "grid/HeaderRules.h"
#include "platform/concurrency/Tasks.h"
#include "platform/text/Regex.h"
#include "platform/text/Text.h"
#include "statement/BalanceLines.h"
#include "statement/LeadingDates.h"
#include "statement/StatementRowKinds.h"

namespace vx::StatementRules {
namespace {

// A column is the date column when at least this many of its filled cells,
// and this share of them, are dates. Reasons for the values not recorded.
constexpr double kMinimumDateShare = 0.6;
constexpr int kMinimumDates = 2;

bool isDateShaped(const std::optional<std::string>& cellText) {
    // Both patterns are anchored at both ends, so a date followed by other words does not count.
    // Only the first accepts the glued form, a day directly followed by a month abbreviation and
    // then a year. Function statics are initialised once even when parallel rows arrive here
    // together.
    static const text::Regex withGluedDayMonth(
        R"(^(\d{1,2}[/.\-]\d{1,2}([/.\-]\d{2,4})?|\d{4}-\d{2}-\d{2}|\d{1,2}[ \-/][A-Za-z]{3,9}([ \-/,]+\d{2,4})?|\d{1,2})" +
        std::string(R"((?i:)") + LineWords::englishMonthAbbreviations() + R"())" +
        R"([ \-/]\d{2,4}|[A-Za-z]{3,9} \d{1,2}(, \d{4})?)$)");
    static const text::Regex withoutGluedDayMonth(
        R"(^(\d{1,2}[/.\-]\d{1,2}([/.\-]\d{2,4})?|\d{4}-\d{2}-\d{2}|\d{1,2}[ \-/][A-Za-z]{3,9}([ \-/,]+\d{2,4})?|[A-Za-z]{3,9} \d{1,2}(, \d{4})?)$)");
    if (!cellText)
        return false;
    const auto& pattern =
        RuleSwitch::isRuleEnabled(Rule::gluedDayMonth) ? withGluedDayMonth : withoutGluedDayMonth;
    return pattern.matches(*cellText);
}

const Cell* cellAt(const ExtractedTable& table, std::size_t row, std::size_t column) {
    const auto& cells = table.rows[row];
    return column < cells.size() ? &cells[column] : nullptr;
}

// For every row from firstData on, whether its cell in `column` holds a
// date-shaped text; the rows are read at once.
std::vector<char> dateShapedRows(const ExtractedTable& table, std::size_t firstData,
                                 std::size_t column) {
    // A char for each row, not vector<bool>: parallel tasks write neighbouring elements, and
    // packed bits would share a byte. Entries before firstData stay 0, so the vector is indexed by
    // table row.
    std::vector<char> shaped(table.rows.size(), 0);
    parallelFor(static_cast<int>(firstData), static_cast<int>(table.rows.size()), [&](int r) {
        const Cell* cell = cellAt(table, static_cast<std::size_t>(r), column);
        shaped[static_cast<std::size_t>(r)] = cell && isDateShaped(cell->text) ? 1 : 0;
    });
    return shaped;
}

// The date column, with which of its rows are date-shaped.
struct DateColumn {
    std::size_t column = 0;
    std::vector<char> shaped;
};

// Takes the first column from the left that passes. Needs at least one row, since the column count
// comes from the first; the caller has already returned for tables with too few rows.
std::optional<DateColumn> findDateColumn(const ExtractedTable& table, std::size_t firstData) {
    const std::size_t columnCount = table.rows.front().size();
    for (std::size_t c = 0; c < columnCount; ++c) {
        auto shaped = dateShapedRows(table, firstData, c);
        int withText = 0;
        int dates = 0;
        for (std::size_t r = firstData; r < table.rows.size(); ++r) {
            const Cell* cell = cellAt(table, r, c);
            if (!cell || !cell->text)
                continue;
            ++withText;
            dates += shaped[r] ? 1 : 0;
        }
        // The share is of filled cells only, so the blanks to be filled do not count against the
        // column. Two dates among three filled cells pass (2 >= 1.8); two among four do not (2 <
        // 2.4).
        if (dates < kMinimumDates ||
            static_cast<double>(dates) < kMinimumDateShare * static_cast<double>(withText))
            continue;
        // The leftmost column needs no heading; any other must have a date heading word in one of
        // the header rows, so without header rows it cannot qualify.
        if (c == 0)
            return DateColumn{c, std::move(shaped)};
        for (std::size_t r = 0; r < firstData; ++r) {
            const Cell* cell = cellAt(table, r, c);
            if (cell && cell->text &&
                Lexicon::contains(Lexicon::Term::dateHeadingWord, *cell->text))
                return DateColumn{c, std::move(shaped)};
        }
    }
    return std::nullopt;
}

bool isBalanceOrTotalRow(const std::vector<Cell>& row) {
    std::string joined;
    for (const auto& cell : row)
        if (cell.text) {
            if (!joined.empty())
                joined += ' ';
            joined += *cell.text;
        }
    const std::string lower = text::lowercased(joined);
    return BalanceLines::namesBalance(lower) || LineWords(lower).isTotal();
}

// The cell must have at least one fragment; the caller tests for that first.
double leftmostX(const Cell& cell) {
    double x = cell.fragments.front().bbox().x;
    for (const auto& fragment : cell.fragments)
        x = std::min(x, fragment.bbox().x);
    return x;
}

// No roles, or a column beyond them, gives nullopt, which differs from every role: without roles a
// numeric cell in any other column counts as an amount.
std::optional<ColumnRole> roleOf(const ExtractedTable& table, std::size_t column) {
    if (!table.columnRoles || column >= table.columnRoles->size())
        return std::nullopt;
    return (*table.columnRoles)[column].role;
}

// The roles of the table's columns that have one, left to right; empty
// without roles.
std::vector<ColumnRole> namedColumnRoles(const ExtractedTable& table) {
    std::vector<ColumnRole> roles;
    if (table.columnRoles)
        for (const auto& guess : *table.columnRoles)
            if (guess.role != ColumnRole::other)
                roles.push_back(guess.role);
    return roles;
}

// Tables of at most this many columns, or this many data rows, come back
// unchanged. Reason for the values not recorded.
constexpr int mostColumnsUncarried = 2;
constexpr int mostRowsUncarried = 2;

} // namespace

CarryDownResult applyStatementRules(ExtractedTable table,
                                    const std::optional<CarriedDate>& dateBefore) {
    const std::size_t rowCount = table.rows.size();
    // Clamped to 0..rowCount, so that the unsigned subtraction below cannot wrap when the header
    // count is negative or larger than the table.
    const std::size_t firstData =
        std::min(static_cast<std::size_t>(std::max(0, table.headerRowCount)), rowCount);
    if (table.columnCount() <= mostColumnsUncarried || rowCount - firstData <= mostRowsUncarried)
        return {std::move(table), 0, std::nullopt};
    // The column must hold two dates of its own, so a table with fewer printed dates stays
    // unfilled even when dateBefore is given.
    const auto found = findDateColumn(table, firstData);
    if (!found)
        return {std::move(table), 0, std::nullopt};
    const std::size_t dateColumn = found->column;
    const std::vector<char>& dateShaped = found->shaped;

    double rightEdge = 0;
    for (std::size_t r = firstData; r < rowCount; ++r)
        if (const Cell* cell = cellAt(table, r, dateColumn); cell && dateShaped[r])
            for (const auto& fragment : cell->fragments)
                rightEdge = std::max(rightEdge, fragment.bbox().maxX());

    // Whether a row without a date takes the date above it depends on that
    // row alone: the rows are judged at once, then filled in order.
    std::vector<char> takesDate(rowCount, 0);
    parallelFor(static_cast<int>(firstData), static_cast<int>(rowCount), [&](int index) {
        const auto r = static_cast<std::size_t>(index);
        const auto& row = table.rows[r];
        const Cell* dateCell = cellAt(table, r, dateColumn);
        if (!dateCell || dateCell->text)
            return;
        bool dateInAnotherCell = false;
        bool hasAmount = false;
        bool anyFragment = false;
        for (std::size_t c = 0; c < row.size(); ++c) {
            const Cell& cell = row[c];
            anyFragment = anyFragment || !cell.fragments.empty();
            if (c == dateColumn || !cell.text)
                continue;
            // A date that landed in a neighbouring cell starts left of where the printed dates
            // end. With rightEdge 0.16, a cell starting at 0.12 with a leading date means the row
            // has its own date and takes none; a date starting at 0.30 does not count.
            if (!cell.fragments.empty() && leftmostX(cell) < rightEdge &&
                StatementExtractor::splitLeadingDate(*cell.text, false))
                dateInAnotherCell = true;
            // A wrapped description's line of digits ("02-07-2024", an account
            // number) is not the row's amount.
            if (HeaderRules::isNumericCellText(*cell.text) &&
                roleOf(table, c) != ColumnRole::description)
                hasAmount = true;
        }
        // anyFragment guarantees that the fill below finds a fragment to take its position from;
        // without it the search could reach the row's end and be dereferenced.
        takesDate[r] =
            !dateInAnotherCell && hasAmount && anyFragment && !isBalanceOrTotalRow(row) ? 1 : 0;
    });

    std::optional<CarriedDate> remembered = dateBefore;
    // A row's date cell is filled after the row has been read, and no later
    // row reads an earlier one's cells: the table is filled in place.
    int count = 0;
    for (std::size_t r = firstData; r < rowCount; ++r) {
        const auto& row = table.rows[r];
        const Cell* dateCell = cellAt(table, r, dateColumn);
        if (!dateCell)
            continue;
        if (!dateCell->fragments.empty() && dateShaped[r]) {
            const auto& first = dateCell->fragments.front();
            remembered = CarriedDate{*dateCell->text, first.bbox().x, first.bbox().width,
                                     first.provenance.confidence};
            continue;
        }
        if (dateCell->text || !remembered || !takesDate[r])
            continue;
        const auto withFragments = std::find_if(
            row.begin(), row.end(), [](const Cell& cell) { return !cell.fragments.empty(); });
        // The row's first fragment supplies the vertical position, the remembered date the
        // horizontal one: a date at x 0.08 filled into a row at y 0.45 gets a box at (0.08, 0.45).
        Provenance provenance = withFragments->fragments.front().provenance;
        provenance.bbox.x = remembered->x;
        provenance.bbox.width = remembered->width;
        provenance.source = TextSource::filledDown;
        provenance.confidence = remembered->confidence;
        table.rows[r][dateColumn] = cellFromFragments(
            {TextFragment{remembered->text, provenance, std::nullopt, std::nullopt, std::nullopt}});
        ++count;
    }
    return {std::move(table), count, remembered};
}

void carryDatesDown(std::vector<Page>& pages, const BesideOnSheet& besideOnSheet) {
    // The last dated table of a page, as a later table continues it.
    struct LastDate {
        CarriedDate date;
        int columns = 0;
        std::vector<ColumnRole> roles;
        std::optional<BoundingBox> box;
    };
    std::optional<LastDate> before;
    for (auto& page : pages) {
        std::optional<LastDate> pageLast;
        for (auto& table : page.tables) {
            const auto continues = [&](const LastDate& last) {
                // Same column count, or the same named roles in the same order. Five and six
                // columns still match when the extra one has the role other.
                return last.columns == table.columnCount() ||
                       (!last.roles.empty() && last.roles == namedColumnRoles(table));
            };
            std::optional<CarriedDate> dateBefore;
            // The earlier page's date is offered only until this page has a dated table. After
            // that a table can take only that table's date, and only when besideOnSheet accepts
            // the pair and the columns match.
            if (!pageLast) {
                if (before && continues(*before))
                    dateBefore = before->date;
            } else if (pageLast->box && besideOnSheet(*pageLast->box, table) &&
                       continues(*pageLast)) {
                dateBefore = pageLast->date;
            }
            // The table is moved out and must be put back before its column count and roles are
            // read for pageLast. A result without a date leaves pageLast at the earlier table.
            auto result = applyStatementRules(std::move(table), dateBefore);
            table = std::move(result.table);
            if (result.lastDate)
                pageLast = LastDate{std::move(*result.lastDate), table.columnCount(),
                                    namedColumnRoles(table), table.bbox};
        }
        // Replaced even when this page had no dated table, so a date never skips over a page.
        before = std::move(pageLast);
    }
}

} // namespace vx::StatementRules
