/*
 * Lays out statement entries in columns and writes the pages as a PDF. write() picks the two-up
 * sheets, the card detail writer or the printed pages. For the column layouts, columnsOf fixes the
 * edges, pagesOf turns entries into rows of cells split over pages, writeTable draws one page's
 * rows, and pdfOf puts the pages into a file. Heights count up from the bottom edge, so most
 * writers take a `top` and return a lower bottom for the block that follows. Tables are split into
 * pages before drawing because the running lines print the page count. Content found too tall or
 * too wide throws InvalidStatement.
 */
#include "statementpdf/StatementLayouts.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "ingest/PdfWriter.h"
#include "statementpdf/CardDetailPages.h"
#include "statementpdf/PdfText.h"
#include "statementpdf/StatementPdf.h"

namespace vx::StatementPdf {

namespace {

using detail::Face;
using detail::leftMargin;
using detail::PageContent;
using detail::rightMargin;

constexpr double fontSize = 9;
constexpr double linePitch = 11;
// The drop from a row's top to its first baseline. Tables are measured by row tops, while titles
// and running lines are placed by baseline.
constexpr double ascent = 8;
// A table whose bottom falls under this height throws; it keeps rows clear of the footer, whose
// baseline is at 40.
constexpr double lowestLine = 64;

// Several columns of a table can share the kind location or amount; put() tells them apart by
// their order from the left.
enum class ColumnKind { date, secondDate, code, description, location, amount, balance };

// The order of these columns is also the order of the cells in a PrintedRow. Text stands 3 points
// inside the extent on its aligned side, so rulings do not touch it.
struct LaidOutColumn {
    ColumnKind kind;
    std::string heading;
    double x; // left edge, or right edge when right-aligned
    bool rightAligned;
    double left;  // the column's extent, for rulings
    double right; // ...
};

// The four rules of a box.
void writeBox(PageContent& page, double left, double bottom, double right, double top) {
    page.line(left, bottom, right, bottom);
    page.line(left, top, right, top);
    page.line(left, bottom, left, top);
    page.line(right, bottom, right, top);
}

// A heading prints over several lines where it holds line breaks.
std::vector<std::string> headingLines(const std::string& heading) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = heading.find('\n', start);
        // When no line break is left, end is npos and substr stops at the end of the text. An
        // empty heading gives one empty line, so the result is not empty.
        lines.push_back(heading.substr(start, end - start));
        if (end == std::string::npos)
            return lines;
        start = end + 1;
    }
}

// The columns set between `left` and `right` (points from the page's left edge).
// The summary panel beside the table: its left edge when it stands at the
// right, its width, and the space between it and the table.
constexpr double summaryPanelLeft = 420;
// The panel is 562 - 420 = 142 points wide. With the gap, a table to its right starts at 50 + 142
// + 16 = 208, and one to its left ends at 420 - 16 = 404.
constexpr double summaryPanelWidth = rightMargin - summaryPanelLeft;
constexpr double summaryPanelGap = 16;

// Left-aligned columns grow from the left edge while the money columns are taken off the right
// edge; at the end the two fronts must not have crossed. A layout with the same headings gives the
// same kinds in the same order whatever the edges are, which writeTwoUp depends on.
std::vector<LaidOutColumn> columnsOf(const Layout& layout, double left = leftMargin,
                                     double rightEdge = rightMargin) {
    if (layout.summaryBeside && layout.summaryOnTheLeft)
        left = std::max(left, leftMargin + summaryPanelWidth + summaryPanelGap);
    else if (layout.summaryBeside)
        rightEdge = std::min(rightEdge, summaryPanelLeft - summaryPanelGap);
    std::vector<LaidOutColumn> columns;
    double cursor = left;
    const auto leftColumn = [&](ColumnKind kind, const std::string& heading, double width,
                                bool headingOverruns = false) {
        // An empty heading drops its column, except for the description, which stays without one
        // when the codes stand under its heading.
        if (heading.empty() && kind != ColumnKind::description)
            return;
        // A column is at least as wide as its widest heading line in bold plus 10 points, so a
        // long heading widens it beyond the layout's figure.
        if (!headingOverruns)
            for (const auto& line : headingLines(heading))
                width = std::max(width, detail::textWidthOf(line, Face::bold, fontSize) + 10);
        // The extent is shifted by 3 points at both ends, so one column's right edge is exactly
        // the next one's left edge.
        columns.push_back({kind, heading, cursor, false, cursor - 3, cursor + width - 3});
        cursor += width;
    };
    leftColumn(ColumnKind::date, layout.dateHeading, layout.dateWidth);
    leftColumn(ColumnKind::secondDate, layout.secondDateHeading, layout.dateWidth);
    if (layout.codesUnderDescriptionHeading) {
        // The heading may run over into the description column, which has none here, so the code
        // column keeps its 40 points however long the heading is.
        leftColumn(ColumnKind::code, layout.descriptionHeading, 40, true);
        leftColumn(ColumnKind::description, "", layout.descriptionWidth + 10);
    } else {
        leftColumn(ColumnKind::code, layout.codeHeading, 34);
        leftColumn(ColumnKind::description, layout.descriptionHeading,
                   layout.descriptionWidth + 10);
    }
    for (const auto& heading : layout.locationHeadings)
        leftColumn(ColumnKind::location, heading, 66);

    // Gathered from right to left, the balance first, and turned round when appended below.
    std::vector<LaidOutColumn> money;
    double right = rightEdge;
    if (!layout.balanceHeading.empty()) {
        // From an edge of 562 the balance extends from 490 to 565, and the next column's right
        // edge is 562 - 76 = 486.
        money.push_back(
            {ColumnKind::balance, layout.balanceHeading, right, true, right - 72, right + 3});
        right -= 76;
    }
    const std::size_t amountColumns = layout.amounts == AmountStyle::paidOutPaidIn ? 2 : 1;
    // Too many headings are refused as well as too few, because the loop below reads exactly this
    // number of them.
    if (layout.amountHeadings.size() != amountColumns)
        throw InvalidStatement("the amount style needs " + std::to_string(amountColumns) +
                               " amount headings");
    // Counts down without letting the unsigned index wrap: the test sees i before it is lowered.
    // The last heading gets the rightmost place.
    for (std::size_t i = amountColumns; i-- > 0;) {
        money.push_back(
            {ColumnKind::amount, layout.amountHeadings[i], right, true, right - 66, right + 3});
        right -= 70;
    }
    // `right` already stands left of the last money column. With a balance and two amounts from
    // 562 it is 562 - 76 - 140 = 346, so the other columns may reach to 352.
    if (cursor > right + 6)
        throw InvalidStatement("the columns do not fit the page");
    // The reversed range puts the money columns back into reading order, balance last.
    columns.insert(columns.end(), money.rbegin(), money.rend());
    return columns;
}

// The mark between groups of digits, and the decimal mark, of a number style.
std::string_view groupMark(NumberStyle numbers) {
    // Some marks take several bytes, hence a view and not a char; the literals live as long as the
    // program. A style missing here would get the comma after the switch, so a new one has to be
    // added both here and in decimalMark.
    switch (numbers) {
    case NumberStyle::english:
    case NumberStyle::indian:
        return ",";
    case NumberStyle::german:
        return ".";
    case NumberStyle::spaced:
        return " ";
    case NumberStyle::noBreakSpaced:
        return "\u00A0";
    case NumberStyle::narrowSpaced:
        return "\u202F";
    case NumberStyle::apostrophe:
        return "'";
    case NumberStyle::rightQuote:
        return "\u2019";
    }
    return ",";
}

char decimalMark(NumberStyle numbers) {
    switch (numbers) {
    case NumberStyle::german:
    case NumberStyle::spaced:
    case NumberStyle::noBreakSpaced:
    case NumberStyle::narrowSpaced:
        return ',';
    case NumberStyle::english:
    case NumberStyle::apostrophe:
    case NumberStyle::rightQuote:
    case NumberStyle::indian:
        return '.';
    }
    return '.';
}

// Whether a group mark stands before digit i of a whole part of `digits`
// digits: every three from the right, or with Indian grouping three and then
// every two (12,34,567).
bool groupStartsAt(std::size_t i, std::size_t digits, NumberStyle numbers) {
    // No mark stands before the first digit, even where the count from the right would call for
    // one, as in 123.
    if (i == 0)
        return false;
    // Counts the digits from i to the end. For the seven digits of 1234567 Indian grouping puts
    // marks before i = 2 (five left) and i = 4 (three left); the other styles put them before i =
    // 1 and i = 4.
    const std::size_t fromRight = digits - i;
    if (numbers == NumberStyle::indian)
        return fromRight == 3 || (fromRight > 3 && (fromRight - 3) % 2 == 0);
    return fromRight % 3 == 0;
}

// Takes an amount without its sign; callers strip the sign and print their own mark. In the
// English style 1234567 cents give 12345 and 67, printed as 12,345.67.
std::string grouped(std::int64_t magnitude, NumberStyle numbers) {
    const char decimal = decimalMark(numbers);
    const std::string whole = std::to_string(magnitude / 100);
    std::string text;
    for (std::size_t i = 0; i < whole.size(); ++i) {
        if (groupStartsAt(i, whole.size(), numbers))
            text += groupMark(numbers);
        text += whole[i];
    }
    const auto cents = static_cast<int>(magnitude % 100);
    text += decimal;
    // The two digits are written one by one so that 5 cents print as 05.
    text += static_cast<char>('0' + cents / 10);
    text += static_cast<char>('0' + cents % 10);
    return text;
}

// One printed row: the lines of each column's cell.
struct PrintedRow {
    // Indexed by column and then by line. The outer size equals the number of columns, while a
    // cell holds just the lines put into it, possibly none.
    std::vector<std::vector<std::string>> cells;
    Face face = Face::regular;
    // A line set whole from the first column's left, the cells left empty.
    std::string wholeLine;
    // A blank line above the row.
    bool blankLineBefore = false;
};

// Gives the row one empty cell for each column, which put() and writeTable both index by column
// without checking.
PrintedRow emptyRow(const std::vector<LaidOutColumn>& columns) {
    return {std::vector<std::vector<std::string>>(columns.size()), Face::regular, {}, false};
}

// Writes into the nth column of a kind, counted from 0 at the left. If the table has no such
// column the text is dropped without a word, so callers can put a code or a balance without asking
// whether the layout shows it.
void put(PrintedRow& row, const std::vector<LaidOutColumn>& columns, ColumnKind kind,
         std::size_t line, const std::string& text, std::size_t nth = 0) {
    if (text.empty())
        return;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        if (columns[c].kind != kind)
            continue;
        // Passes over the first nth matches. Once the count is 0 the test fails and the function
        // returns below, so the wrapped counter is not read again.
        if (nth-- > 0)
            continue;
        auto& cell = row.cells[c];
        // The cell grows to reach the line, leaving the lines above it empty; they are skipped in
        // drawing but keep their height.
        if (cell.size() <= line)
            cell.resize(line + 1);
        cell[line] = text;
        return;
    }
}

// Needs at least one line, since lines - 1 would wrap at 0. The middle rounds up the page: of four
// lines it is index 1, the second.
std::size_t amountLineOf(AmountLine where, std::size_t lines) {
    switch (where) {
    case AmountLine::first:
        return 0;
    case AmountLine::middle:
        return (lines - 1) / 2;
    case AmountLine::last:
        return lines - 1;
    }
    return 0;
}

// A figure of the table with the layout's currency code or symbol around it.
std::string withCurrency(const std::string& figure, const Layout& layout) {
    return layout.currencyBefore + figure + layout.currencyAfter;
}

// A balance as the balance column prints it.
std::string balanceText(std::int64_t cents, const Layout& layout) {
    // The overdrawn mark takes the place of the minus: with the mark OD, -1250 cents print as
    // 12.50 OD. Without a mark the minus stands between the currency sign and the digits.
    if (cents < 0 && !layout.overdrawnMark.empty())
        return withCurrency(grouped(-cents, layout.numbers), layout) + " " + layout.overdrawnMark;
    return withCurrency((cents < 0 ? "-" : "") + grouped(std::llabs(cents), layout.numbers),
                        layout);
}

// Builds the cells of one entry. The wrapped description decides how many lines there are, and
// from that comes the line for the amounts, so it has to be wrapped first. `balances` runs
// parallel to the statement's entries.
PrintedRow entryRow(const LaidOutStatement& statement, const std::vector<LaidOutColumn>& columns,
                    std::size_t index, const std::vector<std::int64_t>& balances) {
    const Layout& layout = statement.layout;
    const Entry& entry = statement.entries[index];
    PrintedRow row = emptyRow(columns);
    auto lines =
        layout.cutLongWords
            ? detail::wrappedCuttingLongWords(entry.description, layout.descriptionWidth, fontSize,
                                              Face::regular)
            : detail::wrapped(entry.description, layout.descriptionWidth, fontSize, Face::regular);
    // An entry without a description still takes up one line, and amountLineOf needs one to choose
    // from.
    if (lines.empty())
        lines.push_back("");
    const std::size_t amounts = amountLineOf(layout.amountLine, lines.size());
    // A vertically centred row sets every one-line cell on its middle line.
    const std::size_t single = layout.amountLine == AmountLine::middle ? amounts : 0;
    // The test for index 0 comes before the look back at the previous entry, which would otherwise
    // leave the list.
    const bool dateShown =
        !layout.dateOncePerDay || index == 0 || statement.entries[index - 1].date != entry.date;
    if (dateShown)
        put(row, columns, ColumnKind::date, single, entry.date);
    put(row, columns, ColumnKind::secondDate, single, entry.secondDate);
    put(row, columns, ColumnKind::code, single, entry.code);
    for (std::size_t l = 0; l < lines.size(); ++l)
        put(row, columns, ColumnKind::description, l, lines[l]);
    // The position in the list picks the location column. Locations beyond the layout's headings
    // find no column and are not printed.
    for (std::size_t l = 0; l < entry.locations.size(); ++l)
        put(row, columns, ColumnKind::location, amounts, entry.locations[l], l);
    const std::string amount =
        withCurrency(amountText(entry.amountCents, layout.amounts, layout.numbers), layout);
    // Column 0 is money out and column 1 money in, matching the order of the headings. An amount
    // of zero goes to money in.
    if (layout.amounts == AmountStyle::paidOutPaidIn)
        put(row, columns, ColumnKind::amount, amounts, amount, entry.amountCents < 0 ? 0 : 1);
    else
        put(row, columns, ColumnKind::amount, amounts, amount);
    if (printsBalance(statement, index))
        put(row, columns, ColumnKind::balance, amounts, balanceText(balances[index], layout));
    return row;
}

// Starts at 1 so that a row set as one whole line, whose cells are empty, still takes the height
// of a line.
std::size_t lineCount(const PrintedRow& row) {
    std::size_t lines = 1;
    for (const auto& cell : row.cells)
        lines = std::max(lines, cell.size());
    return lines;
}

// The rows of one page, and whether the page is the first.
struct PageRows {
    std::vector<PrintedRow> rows;
};

// Gives a sum without sign for either direction. It runs over the entries of the list including
// those printed as checks, so the totals agree with the closing balance.
std::int64_t sumWhere(const LaidOutStatement& statement, bool moneyIn) {
    std::int64_t sum = 0;
    for (const auto& entry : statement.entries)
        if ((entry.amountCents > 0) == moneyIn)
            sum += std::llabs(entry.amountCents);
    return sum;
}

// Such an entry moves to the checks table: pagesOf skips it, sectionSum leaves it out and
// printsBalance refuses it. The running balances still count it.
bool printedAsCheck(const LaidOutStatement& statement, const Entry& entry) {
    return statement.layout.checks && !entry.checkNumber.empty();
}

// The column headings as one line from the first column's left, each next
// heading joined by dots to the one before so that it starts near its column
// (or, right-aligned, ends near it).
std::string dottedHeadings(const std::vector<LaidOutColumn>& columns) {
    std::string line;
    // Widths are measured in the regular face because the line is printed as a whole row in that
    // face; bold widths would put the headings off their columns.
    const double dot = detail::textWidthOf(".", Face::regular, fontSize);
    for (const auto& column : columns) {
        if (column.heading.empty())
            continue;
        if (!line.empty()) {
            const double width = detail::textWidthOf(column.heading, Face::regular, fontSize);
            // Measured from the first column's left, where the line begins. A right-aligned
            // heading starts its own width before the column's edge.
            const double start =
                (column.rightAligned ? column.x - width : column.x) - columns.front().x;
            // One dot is set even when there is no room left, so two headings do not run together.
            // The loop then stops before a further dot would reach the start.
            line += '.';
            while (detail::textWidthOf(line, Face::regular, fontSize) + dot < start)
                line += '.';
        }
        line += column.heading;
    }
    return line;
}

// The sum of the section's entries that start at `first`, as its total prints.
std::int64_t sectionSum(const LaidOutStatement& statement, std::size_t first) {
    // Stops at the first entry of another section, so a section that comes back later has a sum of
    // its own. `first` must be the index of an entry.
    std::int64_t sum = 0;
    for (std::size_t i = first; i < statement.entries.size() &&
                                statement.entries[i].section == statement.entries[first].section;
         ++i)
        if (!printedAsCheck(statement, statement.entries[i]))
            sum += statement.entries[i].amountCents;
    return sum;
}

// Walks the entries once and appends rows to the last page: the opening balance, then for each
// entry a possible page break, a possible change of section and the entry's own row, and at the
// end the last section's total and the closing balance. Vertical space is not measured here;
// writeTable throws if the rows turn out too tall.
std::vector<PageRows> pagesOf(const LaidOutStatement& statement,
                              const std::vector<LaidOutColumn>& columns) {
    const Layout& layout = statement.layout;
    if (layout.entriesPerPage < 1)
        throw InvalidStatement("entries per page must be at least 1");
    const auto balances = runningBalances(statement);
    // Starts with one page so that a statement without entries still has a place for its opening
    // and closing rows, and callers can rely on a first page.
    std::vector<PageRows> pages(1);
    // An opening or closing balance stands in the balance column, or without
    // one in the amount column, signed as the amounts are.
    const auto balanceRow = [&](const std::string& label, std::int64_t cents) {
        PrintedRow row = emptyRow(columns);
        put(row, columns, ColumnKind::description, 0, label);
        // Without a balance column, two amount columns take the balance in the second one with a
        // minus where it is negative. Where the balance is one owed, its sign runs against the
        // entries', so it is printed as a plain number and not with the amount style's marks.
        if (!layout.balanceHeading.empty() && !layout.balanceRowsInAmountColumn)
            put(row, columns, ColumnKind::balance, 0, balanceText(cents, layout));
        else if (layout.amounts == AmountStyle::paidOutPaidIn)
            put(row, columns, ColumnKind::amount, 0,
                withCurrency(numberText(cents, layout.numbers), layout), 1);
        else
            put(row, columns, ColumnKind::amount, 0,
                withCurrency(statement.balanceOwed
                                 ? numberText(cents, layout.numbers)
                                 : amountText(cents, layout.amounts, layout.numbers),
                             layout));
        return row;
    };
    if (!layout.openingLabel.empty()) {
        pages.back().rows.push_back(balanceRow(layout.openingLabel, statement.openingCents));
        // Added after the row is stored; an empty opening date leaves the cell empty.
        put(pages.back().rows.back(), columns, ColumnKind::date, 0, layout.openingDate);
    }
    std::string section;
    std::int64_t sectionTotal = 0;
    const auto closeSection = [&] {
        // Before the first section, or after entries without one, there is nothing to total.
        if (section.empty() || !layout.sectionTotals)
            return;
        PrintedRow total = emptyRow(columns);
        total.face = Face::bold;
        std::string label = layout.sectionTotalLabel;
        // The first {} in the label is replaced by the section's name; a label without it is
        // printed as it stands.
        if (const auto at = label.find("{}"); at != std::string::npos)
            label.replace(at, 2, section);
        put(total, columns, ColumnKind::description, 0, label);
        put(total, columns, ColumnKind::amount, 0,
            withCurrency(amountText(sectionTotal, layout.amounts, layout.numbers), layout));
        pages.back().rows.push_back(total);
    };
    // Counts entries only. Section headings, totals and carried balances come on top of the
    // layout's limit, so a page can hold more rows than entriesPerPage.
    int onPage = 0;
    for (std::size_t i = 0; i < statement.entries.size(); ++i) {
        // Skipped before the page is counted, so a check neither uses up a place nor starts a
        // page.
        if (printedAsCheck(statement, statement.entries[i]))
            continue;
        // The break waits for another entry to print, so there is no empty last page: 25 entries
        // at 10 a page give pages of 10, 10 and 5. At least one entry has been printed by then,
        // which keeps i - 1 in range.
        if (onPage == layout.entriesPerPage) {
            if (layout.pageCarryLines)
                pages.back().rows.push_back(
                    balanceRow(layout.carriedForwardLabel, balances[i - 1]));
            // The carried balance must be appended before this line and the brought one after it,
            // since both go to the last page in the list; they print the same figure.
            pages.emplace_back();
            if (layout.pageCarryLines)
                pages.back().rows.push_back(
                    balanceRow(layout.broughtForwardLabel, balances[i - 1]));
            onPage = 0;
        }
        const Entry& entry = statement.entries[i];
        if (entry.section != section) {
            // Must run before the name and the sum are reset, because the lambda reads both by
            // reference. A page break does not reset them, so a heading is not repeated on the
            // next page.
            closeSection();
            section = entry.section;
            sectionTotal = 0;
            if (!section.empty()) {
                PrintedRow heading = emptyRow(columns);
                heading.face = Face::bold;
                // A line printer leaves a line free above each section.
                heading.blankLineBefore =
                    layout.dottedHeadingsUnderSections && !pages.back().rows.empty();
                // The total is looked up ahead with sectionSum because sectionTotal is complete
                // only when the section ends. It is printed without a sign.
                put(heading, columns, ColumnKind::description, 0,
                    layout.sectionTotalInHeading
                        ? section + " .......... " +
                              grouped(std::llabs(sectionSum(statement, i)), layout.numbers)
                        : section);
                pages.back().rows.push_back(heading);
            }
            if (layout.dottedHeadingsUnderSections) {
                PrintedRow headings = emptyRow(columns);
                headings.wholeLine = dottedHeadings(columns);
                pages.back().rows.push_back(headings);
            }
        }
        sectionTotal += entry.amountCents;
        pages.back().rows.push_back(entryRow(statement, columns, i, balances));
        ++onPage;
    }
    // The loop closes a section when the next one begins, so the last one is left to be closed
    // here.
    closeSection();
    if (!layout.closingLabel.empty()) {
        PrintedRow closing = balanceRow(layout.closingLabel, closingCents(statement));
        put(closing, columns, ColumnKind::date, 0, layout.closingDate);
        // The totals of money out and money in stand in the closing row under their own columns,
        // without currency marks.
        if (layout.closingRowTotals && layout.amounts == AmountStyle::paidOutPaidIn) {
            put(closing, columns, ColumnKind::amount, 0,
                grouped(sumWhere(statement, false), layout.numbers), 0);
            put(closing, columns, ColumnKind::amount, 0,
                grouped(sumWhere(statement, true), layout.numbers), 1);
        }
        pages.back().rows.push_back(closing);
    }
    return pages;
}

void writeCell(PageContent& page, const LaidOutColumn& column,
               const std::vector<std::string>& lines, double top, Face face) {
    for (std::size_t l = 0; l < lines.size(); ++l) {
        // An empty line is not drawn but still counts in the height, which keeps an amount on the
        // third line at 8 + 22 = 30 points below the row's top.
        if (lines[l].empty())
            continue;
        const double y = top - ascent - static_cast<double>(l) * linePitch;
        if (column.rightAligned)
            page.rightAligned(lines[l], column.x, y, face, fontSize);
        else
            page.text(lines[l], column.x, y, face, fontSize);
    }
}

// The heading's lines, set from `top` down and aligned to the bottom line of
// the headings.
void writeHeading(PageContent& page, const Layout& layout, const LaidOutColumn& column, double top,
                  std::size_t headingLineCount, bool brokenWords) {
    // Heading lines are pushed down so that the last ones share a baseline. Beside a heading of
    // three lines, one of two starts at offset 3 - 2 + 0 = 1, leaving the first line free.
    const auto lines = headingLines(column.heading);
    for (std::size_t l = 0; l < lines.size(); ++l) {
        if (lines[l].empty())
            continue;
        const double y =
            top - ascent - static_cast<double>(headingLineCount - lines.size() + l) * linePitch;
        double x = column.x;
        // The width taken off must be that of the way the line is drawn below, so both choices
        // test brokenWords first. The 3.6 points are the two gaps of 1.8 that letterSpaced opens
        // in a word of five letters or more.
        if (column.rightAligned)
            x -= brokenWords ? detail::brokenWordsWidth(lines[l], Face::bold, fontSize)
                             : detail::textWidthOf(lines[l], Face::bold, fontSize) +
                                   (layout.letterSpacedHeadings ? 3.6 : 0);
        if (brokenWords)
            page.brokenWords(lines[l], x, y, Face::bold, fontSize);
        else if (layout.letterSpacedHeadings)
            page.letterSpaced(lines[l], x, y, Face::bold, fontSize);
        else
            page.text(lines[l], x, y, Face::bold, fontSize);
    }
}

// Writes the table rows of one page from `top` down; returns the bottom.
double writeTable(PageContent& page, const Layout& layout,
                  const std::vector<LaidOutColumn>& columns, const std::vector<PrintedRow>& rows,
                  double top, bool firstPage = false) {
    // The outline stands 3 points above the top of the text, as the rule under the headings does
    // above the first row.
    const double tableTop = top + 3;
    std::size_t headingLineCount = 1;
    for (const auto& column : columns)
        headingLineCount = std::max(headingLineCount, headingLines(column.heading).size());
    // With dotted headings pagesOf has already made them rows of their own, so none are drawn here
    // and the top stays where it is.
    if (!layout.dottedHeadingsUnderSections) {
        for (const auto& column : columns)
            writeHeading(page, layout, column, top, headingLineCount,
                         firstPage && layout.brokenFirstPageWords);
        // One line of headings lowers the top by 11 + 6 = 17 points.
        top -= static_cast<double>(headingLineCount) * linePitch + 6;
    }
    // Gathers the heights of the horizontal rules during the pass over the rows: above and under
    // the headings, then one under each row. The last entry serves as the bottom of the box.
    std::vector<double> rules{tableTop, top + 3};
    top -= layout.headingGap;
    for (const auto& row : rows) {
        if (row.blankLineBefore)
            top -= linePitch;
        if (!row.wholeLine.empty())
            page.text(row.wholeLine, columns.front().x, top - ascent, row.face, fontSize);
        // A cell is matched to its column by index, so the rows must come from columns of the same
        // kinds in the same order.
        for (std::size_t c = 0; c < columns.size(); ++c)
            writeCell(page, columns[c], row.cells[c], top, row.face);
        // The tallest cell sets the height: a description wrapped to three lines takes 33 points
        // even if the other cells have one.
        top -= static_cast<double>(lineCount(row)) * linePitch;
        if (layout.spacedEntries || layout.ruled)
            top -= layout.entrySpacing;
        // The spacing has already been taken off, so adding half of it back centres the rule
        // between two rows.
        rules.push_back(top + (layout.spacedEntries || layout.ruled ? layout.entrySpacing / 2 : 0));
        // Tested after the row is drawn. The table does not move on to a new page here, because
        // pagesOf has settled which rows belong together.
        if (top < lowestLine)
            throw InvalidStatement("more lines than a page holds");
    }
    if (layout.ruled) {
        // The rules run from the first column's left to the last one's right. Each column draws
        // its left side, so the right side of the table needs a line of its own.
        const double left = columns.front().left;
        const double right = columns.back().right;
        for (const double y : rules)
            page.line(left, y, right, y);
        for (const auto& column : columns)
            page.line(column.left, tableTop, column.left, rules.back());
        page.line(right, tableTop, right, rules.back());
    } else if (layout.tableBox) {
        writeBox(page, columns.front().left, rules.back(), columns.back().right, tableTop);
    }
    return top;
}

double writeSummary(PageContent& page, const LaidOutStatement& statement, double top,
                    double left = leftMargin, double figuresRight = 300) {
    const Layout& layout = statement.layout;
    // Without summary figures nothing is drawn and the top comes back unchanged, so the table
    // moves up into the free space.
    if (layout.summary.empty())
        return top;
    const auto valueOf = [&](SummaryFigure figure) -> std::int64_t {
        switch (figure) {
        case SummaryFigure::opening:
            return statement.openingCents;
        case SummaryFigure::moneyIn:
            return sumWhere(statement, true);
        case SummaryFigure::moneyOut:
            return sumWhere(statement, false);
        case SummaryFigure::closing:
            // Integer division drops the cents towards zero: 123456 becomes 123400 and -199
            // becomes -100.
            return layout.summaryClosingWhole ? closingCents(statement) / 100 * 100
                                              : closingCents(statement);
        }
        return 0;
    };
    // This form sets the figures side by side, 90 points apart, each under its label. It ignores
    // figuresRight, which belongs to the list form below.
    if (layout.summaryUnderLabels) {
        constexpr double columnWidth = 90;
        const double boxWidth = columnWidth * static_cast<double>(layout.summary.size());
        page.text(layout.summaryTitle, left + boxWidth / 2 - 40, top, Face::bold, 10);
        top -= 14;
        for (std::size_t k = 0; k < layout.summary.size(); ++k) {
            const auto& [label, figure] = layout.summary[k];
            const double x = left + columnWidth * static_cast<double>(k);
            const auto space = label.find(' ');
            page.text(label.substr(0, space), x, top, Face::regular, fontSize);
            if (space != std::string::npos)
                page.text(label.substr(space + 1), x, top - 11, Face::regular, fontSize);
            page.text(numberText(valueOf(figure), layout.numbers), x, top - 30, Face::regular,
                      fontSize);
        }
        return top - 50;
    }
    page.text(layout.summaryTitle, left, top, Face::bold, 10);
    top -= 14;
    for (const auto& [label, figure] : layout.summary) {
        const std::int64_t value = valueOf(figure);
        // The labels follow the headings' way of spacing letters, with broken words taking
        // precedence as in writeHeading. The figures stay plain so that they can be read whole.
        if (layout.brokenFirstPageWords)
            page.brokenWords(label, left, top, Face::regular, fontSize);
        else if (layout.letterSpacedHeadings)
            page.letterSpaced(label, left, top, Face::regular, fontSize);
        else
            page.text(label, left, top, Face::regular, fontSize);
        page.rightAligned(numberText(value, layout.numbers), figuresRight, top, Face::regular,
                          fontSize);
        top -= 12;
    }
    return top - 10;
}

void writeFurniture(PageContent& page, const LaidOutStatement& statement, int pageNumber,
                    int pages) {
    detail::writeRunningLines(page, statement.bankName, statement.accountNumber,
                              statement.footerText, pageNumber, pages);
}

double writeAccountBlock(PageContent& page, const LaidOutStatement& statement) {
    // Moves the title and the facts under it down the page. The address window's own lines keep
    // their heights and are printed only when there is a drop.
    const double drop = statement.accountBlockDrop;
    if (drop > 0) {
        // The sender line over the address window, and the holder's address in it.
        page.text(statement.bankName, leftMargin, 716, Face::regular, 7);
        page.text(statement.accountHolder, leftMargin, 700, Face::regular, 10);
    }
    page.text("Statement of account", leftMargin, 716 - drop, Face::bold, 14);
    page.text(statement.accountHolder, leftMargin, 696 - drop, Face::regular, 10);
    page.text(statement.periodLabel + " " + statement.periodText, leftMargin, 682 - drop,
              Face::regular, 10);
    page.text("Account number " + statement.accountNumber, leftMargin, 668 - drop, Face::regular,
              10);
    // Further account facts in a column on the right.
    double right = 696 - drop;
    for (const auto& [label, value] : statement.accountLines) {
        page.text(label, 330, right, Face::regular, 9);
        page.rightAligned(value, rightMargin, right, Face::regular, 9);
        right -= 12;
    }
    // The table starts below the longer of the two columns. Without a drop, three account lines
    // end at 660 and leave the top at 644, while five end at 636 and push it down to 626.
    const double top = std::min(644.0 - drop, right - 10);
    // A summary beside the table is drawn by printedPages after the table, so here just its start
    // is returned.
    if (statement.layout.summaryBeside)
        return top - 8;
    return writeSummary(page, statement, top) - 8;
}

// A ruled frame round the whole page, a little inside its edges.
void writePageFrame(PageContent& page) {
    // The frame runs from 30 to 582 across and from 20 to 772 upwards, which leaves the running
    // lines inside it.
    constexpr double inset = 20;
    writeBox(page, leftMargin - inset, inset, rightMargin + inset, detail::pageHeight - inset);
}

void writeSlip(PageContent& page, const std::vector<std::vector<std::string>>& rows) {
    page.text("Payment slip", leftMargin, 712, Face::bold, 12);
    double y = 690;
    for (const auto& row : rows) {
        // Cells stand at fixed steps of 130 points and are neither wrapped nor measured.
        for (std::size_t c = 0; c < row.size(); ++c)
            page.text(row[c], leftMargin + 130 * static_cast<double>(c), y, Face::regular,
                      fontSize);
        y -= 16;
    }
}

// The file of the pages, with the embedded fonts where a page uses them, and
// each page drawn over the picture of a scan when `scanned`.
std::string pdfOf(const std::vector<PageContent>& pages, const std::string& mediaBox = "",
                  bool scanned = false) {
    // One page with embedded text is enough to add those fonts, since the pages share a single set
    // of resources. The pages must therefore be complete before the file is begun.
    const bool embedded = std::any_of(pages.begin(), pages.end(), [](const PageContent& page) {
        return page.usesEmbeddedFonts();
    });
    testing::PdfWriter writer;
    auto frame =
        detail::addPageFrame(writer, embedded ? detail::Letters::unicode : detail::Letters::ascii);
    // Two characters from the end is after the font dictionary's closing marks and before those of
    // the whole, so /XObject becomes a neighbour of /Font. The picture is added once and shared by
    // the pages.
    if (scanned)
        frame.resources.insert(frame.resources.size() - 2,
                               " /XObject << /Scan " +
                                   testing::PdfWriter::ref(detail::addScanPicture(writer)) +
                                   " >> ");
    // An empty media box stands for the frame's own, US Letter upright.
    for (const auto& page : pages)
        writer.addPage(scanned ? detail::drawnScan(page.stream()) : page.stream(), frame.resources,
                       mediaBox.empty() ? frame.mediaBox : mediaBox);
    return writer.build();
}

// A page of the statement: printed, or scanned with the recogniser's text.
PageContent newPage(const Layout& layout) {
    PageContent page(detail::Letters::unicode);
    // Called before any text is set, so the running lines and the table alike go into the
    // recogniser's layer.
    if (layout.scanned)
        page.recognised(layout.misreadings);
    return page;
}

// Two-up sheets: US Letter turned on its side, two page halves parted by a
// gutter.
constexpr double sheetWidth = 792;
constexpr double sheetHeight = 612;
constexpr double sheetMargin = 36;
constexpr double gutter = 24;

void writeSheetLines(PageContent& page, const LaidOutStatement& statement, int sheet, int sheets) {
    const double right = sheetWidth - sheetMargin;
    page.text(statement.bankName, sheetMargin, 580, Face::bold, 13);
    page.rightAligned("Account " + statement.accountNumber, right, 580, Face::regular, 9);
    page.text(statement.footerText, sheetMargin, 24, Face::regular, 7);
    page.rightAligned("Page " + std::to_string(sheet) + " of " + std::to_string(sheets), right, 24,
                      Face::regular, 8);
}

std::string writeTwoUp(const LaidOutStatement& statement) {
    const Layout& layout = statement.layout;
    // Each half is (792 - 72 - 24) / 2 = 348 points wide: the left one runs from 36 to 384, the
    // right one from 408 to 756.
    const double half = (sheetWidth - 2 * sheetMargin - gutter) / 2;
    const auto leftColumns = columnsOf(layout, sheetMargin, sheetMargin + half);
    const auto rightColumns =
        columnsOf(layout, sheetMargin + half + gutter, sheetWidth - sheetMargin);
    // The rows are built once, with the left columns, and also drawn with the right ones. This
    // works because both sets come from the same layout and differ only in their positions.
    const auto halves = pagesOf(statement, leftColumns);
    // Rounded up, so five halves need three sheets and the last has its right side empty.
    const int sheets = static_cast<int>((halves.size() + 1) / 2);

    std::vector<PageContent> pages;
    for (int sheet = 0; sheet < sheets; ++sheet) {
        PageContent page(detail::Letters::unicode);
        writeSheetLines(page, statement, sheet + 1, sheets);
        // Both halves start at this height. On the first sheet the title block lowers it by 50
        // points for the right half too, which keeps the two tables level.
        double top = 556;
        if (sheet == 0) {
            page.text("Statement of account", sheetMargin, top, Face::bold, 12);
            page.text(statement.accountHolder, sheetMargin, top - 16, Face::regular, 9);
            page.text(statement.periodLabel + " " + statement.periodText, sheetMargin, top - 28,
                      Face::regular, 9);
            top -= 50;
        }
        const auto first = static_cast<std::size_t>(sheet) * 2;
        writeTable(page, layout, leftColumns, halves[first].rows, top);
        // With an odd number of halves the last sheet has no second one to read.
        if (first + 1 < halves.size())
            writeTable(page, layout, rightColumns, halves[first + 1].rows, top);
        pages.push_back(std::move(page));
    }
    return pdfOf(pages,
                 "[0 0 " + detail::number(sheetWidth) + " " + detail::number(sheetHeight) + "]");
}

// The balance at the end of each day, in pairs of date and balance side by
// side under a heading, from `top` down.
// A ruled box of interest rates: three rows of three cells.
void writeRatesBox(PageContent& page, double top) {
    const std::vector<std::vector<std::string>> rows{{"Credit interest rates", "balance", "AER"},
                                                     {"Credit interest", "up to 25", "0.00%"},
                                                     {"Overdraft interest", "over 25", "39.90%"}};
    const double pitch = 16;
    const std::array<double, 4> edges{leftMargin, leftMargin + 200, leftMargin + 320, rightMargin};
    // One more line than there are rows, to close the box at the foot. Its top edge is 12 points
    // above the first baseline.
    for (std::size_t r = 0; r <= rows.size(); ++r) {
        const double y = top + 12 - pitch * static_cast<double>(r);
        page.line(edges.front(), y, edges.back(), y);
    }
    const double bottom = top + 12 - pitch * static_cast<double>(rows.size());
    for (const double x : edges)
        page.line(x, top + 12, x, bottom);
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size(); ++c)
            page.text(rows[r][c], edges[c] + 4, top - pitch * static_cast<double>(r) + 1,
                      r == 0 ? Face::bold : Face::regular, fontSize);
}

// The checks table under its title from `top` down; returns the bottom.
double writeChecksTable(PageContent& page, const LaidOutStatement& statement, double top) {
    // Dereferences the layout's checks, so the caller has to test that the table is set.
    const ChecksTable& table = *statement.layout.checks;
    // Holds pointers into the statement's entries, which stay valid because the statement is not
    // changed while the table is written.
    std::vector<const Entry*> checks;
    std::int64_t total = 0;
    for (const auto& entry : statement.entries)
        if (printedAsCheck(statement, entry)) {
            checks.push_back(&entry);
            // Summed with signs, so an entry the other way lowers the total; the sign is dropped
            // only in print.
            total += entry.amountCents;
        }
    // At least one group, since the count is divided by below.
    const auto groups = static_cast<std::size_t>(std::max(table.groups, 1));
    // Rounded up: seven checks in two groups take four lines.
    const std::size_t lines = (checks.size() + groups - 1) / groups;
    const double pitch = (rightMargin - leftMargin) / static_cast<double>(groups);
    // Left edges of number, description and date, right edge of the amount:
    // columns 20 points apart, groups 24.
    const auto width = [](const std::string& heading, double least) {
        return std::max(least, detail::textWidthOf(heading, Face::bold, fontSize));
    };
    const auto edges = [&](std::size_t group) {
        const double x = leftMargin + pitch * static_cast<double>(group);
        // With two groups the pitch is 512 / 2 = 256, so the first group's amounts end at 50 + 256
        // - 24 = 282.
        const double amountRight = x + pitch - 24;
        const double date =
            amountRight - width(table.amountHeading, 40) - 20 - width(table.dateHeading, 25);
        return std::array<double, 4>{x, x + width(table.numberHeading, 25) + 20, date, amountRight};
    };
    const NumberStyle numbers = statement.layout.numbers;
    page.text(table.title, leftMargin, top, Face::bold, 10);
    top -= 16;
    // The groups have equal widths, so testing the first one speaks for the others. The date must
    // start no further left than the end of the number column.
    if (edges(0)[2] - edges(0)[0] < width(table.numberHeading, 25) + 20)
        throw InvalidStatement("the checks' columns do not fit the page");
    for (std::size_t g = 0; g < groups; ++g) {
        const auto at = edges(g);
        page.text(table.numberHeading, at[0], top, Face::bold, fontSize);
        if (table.descriptions)
            page.text(table.descriptionHeading, at[1], top, Face::bold, fontSize);
        page.text(table.dateHeading, at[2], top, Face::bold, fontSize);
        page.rightAligned(table.amountHeading, at[3], top, Face::bold, fontSize);
    }
    for (std::size_t line = 0; line < lines; ++line) {
        top -= linePitch + 2;
        if (top < lowestLine)
            throw InvalidStatement("more lines than a page holds");
        for (std::size_t g = 0; g < groups; ++g) {
            // The checks run down a group before the next one begins. With seven in two groups of
            // four lines, the first line holds checks 0 and 4, and index 7 on the last line has no
            // check.
            const std::size_t k = g * lines + line;
            if (k >= checks.size())
                continue;
            const Entry& check = *checks[k];
            const auto at = edges(g);
            page.text(check.checkNumber, at[0], top, Face::regular, fontSize);
            if (table.descriptions) {
                // Descriptions are not wrapped here; one that would come closer than 20 points to
                // the date is refused.
                if (detail::textWidthOf(check.description, Face::regular, fontSize) >
                    at[2] - at[1] - 20)
                    throw InvalidStatement("a check's description does not fit its column");
                page.text(check.description, at[1], top, Face::regular, fontSize);
            }
            page.text(check.date, at[2], top, Face::regular, fontSize);
            page.rightAligned(grouped(std::llabs(check.amountCents), numbers), at[3], top,
                              Face::regular, fontSize);
        }
    }
    if (!table.totalLabel.empty()) {
        top -= linePitch + 6;
        page.text(table.totalLabel, leftMargin, top, Face::bold, fontSize);
        // The total stands under the amounts of the last group, whether or not that group is full.
        page.rightAligned(grouped(std::llabs(total), numbers), edges(groups - 1)[3], top,
                          Face::bold, fontSize);
    }
    return top;
}

double writeDailyBalances(PageContent& page, const LaidOutStatement& statement, double top) {
    const int pairs = statement.layout.dailyBalancePairs;
    // Days in the order they first appear, each with all of its entries.
    std::vector<std::pair<std::string, std::int64_t>> days;
    for (const auto& entry : statement.entries) {
        // A linear search keeps the days in the order they appear, which sorting the date texts
        // would not.
        const auto day = std::find_if(days.begin(), days.end(),
                                      [&](const auto& known) { return known.first == entry.date; });
        // The same sign rule as in runningBalances; the two must agree or the last day would not
        // end on the closing balance.
        const std::int64_t change = statement.balanceOwed ? -entry.amountCents : entry.amountCents;
        if (day == days.end())
            days.emplace_back(entry.date, change);
        else
            day->second += change;
    }
    std::int64_t balance = statement.openingCents;
    // Turns the change of each day into the balance at its end: from 10000, changes of -2500 and
    // +1000 give 7500 and 8500.
    for (auto& day : days) {
        balance += day.second;
        day.second = balance;
    }
    page.text("DAILY ENDING BALANCE", leftMargin, top, Face::bold, 10);
    top -= 16;
    // `pairs` must be above 0, which printedPages tests before it calls.
    const double pitch = (rightMargin - leftMargin) / pairs;
    for (int k = 0; k < pairs && statement.layout.dailyBalanceHeadings; ++k) {
        const double x = leftMargin + pitch * k;
        page.text("DATE", x, top, Face::bold, fontSize);
        page.rightAligned("AMOUNT", x + pitch - 20, top, Face::bold, fontSize);
    }
    for (std::size_t d = 0; d < days.size(); ++d) {
        // Days fill a line from left to right, unlike the checks, which run down their group. With
        // three pairs, days 0 to 2 share the first line and day 3 starts the next.
        const auto k = static_cast<int>(d % static_cast<std::size_t>(pairs));
        if (k == 0)
            top -= linePitch + 2;
        if (top < lowestLine)
            throw InvalidStatement("more lines than a page holds");
        const double x = leftMargin + pitch * k;
        page.text(days[d].first, x, top, Face::regular, fontSize);
        page.rightAligned(numberText(days[d].second, statement.layout.numbers), x + pitch - 20, top,
                          Face::regular, fontSize);
    }
    return top;
}

// A table of other figures under a title, from `top` down; returns the bottom.
double writePrintedTable(PageContent& page, const PrintedTable& table, double top) {
    page.text(table.title, leftMargin, top, Face::bold, 10);
    top -= 16;
    // Counting at least one column keeps columns - 1 from wrapping when the table has no headings.
    const std::size_t columns = std::max<std::size_t>(table.headings.size(), 1);
    const double first = 180;
    // The first column has 180 points. Four headings leave 332 points for three more, about 110.67
    // each, so their right edges stand at 230, 340.67 and 451.33.
    const double pitch =
        columns > 1 ? (rightMargin - leftMargin - first) / static_cast<double>(columns - 1) : 0;
    const auto writeLine = [&](const std::vector<std::string>& cells, Face face) {
        if (top < lowestLine)
            throw InvalidStatement("more lines than a page holds");
        // The headings set the number of columns: further cells of a row are left out, and a short
        // row leaves its last places blank.
        for (std::size_t c = 0; c < cells.size() && c < columns; ++c) {
            if (c == 0)
                page.text(cells[c], leftMargin, top, face, fontSize);
            else
                page.rightAligned(cells[c], leftMargin + first + pitch * static_cast<double>(c - 1),
                                  top, face, fontSize);
        }
        // `top` is captured by reference, so each line written lowers it for the next and for the
        // returned bottom.
        top -= linePitch + 2;
    };
    writeLine(table.headings, Face::bold);
    for (const auto& row : table.rows)
        writeLine(row, Face::regular);
    return top;
}

// The statement's entries as the listing after its transactions prints them:
// the same columns with one signed amount and no balance, money in before
// money out.
LaidOutStatement listingOf(const LaidOutStatement& statement) {
    // Works on a copy, so the statement's own entries keep their order and sections for the tables
    // that are printed from it.
    LaidOutStatement listing = statement;
    Layout& layout = listing.layout;
    layout.balanceHeading.clear();
    layout.openingLabel.clear();
    layout.closingLabel.clear();
    layout.sectionTotals = false;
    layout.dateOncePerDay = false;
    layout.balanceAtDayEnd = false;
    layout.listingTitle.clear();
    // The number of headings and the amount style must change together, since columnsOf throws
    // when they do not match.
    layout.amountHeadings = {"Amount"};
    layout.amounts = AmountStyle::signedMinus;
    // With one amount and no balance the description has room for one line.
    layout.descriptionWidth = 250;
    layout.entriesPerPage = maxRowsPerPage;
    // A stable partition keeps the entries of each direction in their old order. It brings them
    // together before the sections are named, so pagesOf meets one run for each name.
    std::stable_partition(listing.entries.begin(), listing.entries.end(),
                          [](const Entry& entry) { return entry.amountCents > 0; });
    // An amount of zero counts as money out here, in line with the partition above.
    for (auto& entry : listing.entries)
        entry.section = entry.amountCents > 0 ? "MONEY IN" : "MONEY OUT";
    return listing;
}

} // namespace

std::string numberText(std::int64_t cents, NumberStyle numbers) {
    return (cents < 0 ? "-" : "") + grouped(std::llabs(cents), numbers);
}

// A negative amount is money out. In the English style -1250 cents give 12.50 with two columns,
// -12.50 with signedMinus, 12.50 Dr with debitMarker and 12.50- with trailingSign.
std::string amountText(std::int64_t cents, AmountStyle style, NumberStyle numbers) {
    const std::string magnitude = grouped(std::llabs(cents), numbers);
    // Zero is not out, so it takes the marks of money in, such as CR or the plus sign.
    const bool out = cents < 0;
    switch (style) {
    // The direction is told by the column the amount stands in, which entryRow chooses from the
    // sign.
    case AmountStyle::paidOutPaidIn:
        return magnitude;
    case AmountStyle::signedMinus:
        return out ? "-" + magnitude : magnitude;
    case AmountStyle::creditMarker:
        return out ? magnitude : magnitude + " CR";
    case AmountStyle::debitMarker:
        return out ? magnitude + " Dr" : magnitude;
    case AmountStyle::pointedMarkers:
        return magnitude + (out ? " Dr." : " Cr.");
    case AmountStyle::parenthesisedCredits:
        return out ? magnitude : "(" + magnitude + ")";
    case AmountStyle::trailingSign:
        return magnitude + (out ? "-" : "+");
    case AmountStyle::softHyphen:
        return out ? magnitude + "\u00AD" : magnitude;
    case AmountStyle::letterSign:
        return magnitude + (out ? " S" : " H");
    case AmountStyle::unsignedAmounts:
        return magnitude;
    }
    return magnitude;
}

// Gives the balance after each entry, so the result is as long as the list and shares its indexes.
// Entries printed as checks count too.
std::vector<std::int64_t> runningBalances(const LaidOutStatement& statement) {
    std::vector<std::int64_t> balances;
    std::int64_t balance = statement.openingCents;
    for (const auto& entry : statement.entries) {
        // A balance owed grows when money goes out: from 50000 owed, an entry of -2000 leads to
        // 52000.
        balance += statement.balanceOwed ? -entry.amountCents : entry.amountCents;
        balances.push_back(balance);
    }
    return balances;
}

std::int64_t closingCents(const LaidOutStatement& statement) {
    const auto balances = runningBalances(statement);
    // Without entries the closing balance is the opening one, and back() on an empty list must not
    // be called.
    return balances.empty() ? statement.openingCents : balances.back();
}

// Copies the statement and exchanges what belongs to the account; the layout stays the same, so
// the columns of the main table fit its pages too. An index past the end throws std::out_of_range.
LaidOutStatement furtherAccountStatement(const LaidOutStatement& statement, std::size_t k) {
    const FurtherAccount& further = statement.furtherAccounts.at(k);
    LaidOutStatement account = statement;
    account.accountNumber = further.accountNumber;
    account.openingCents = further.openingCents;
    account.entries = further.entries;
    // Cleared so that the result stands for a single account and does not carry the others along.
    account.furtherAccounts.clear();
    return account;
}

// Tells whether an entry's row shows a balance; entryRow asks this before it fills the balance
// cell.
bool printsBalance(const LaidOutStatement& statement, std::size_t index) {
    const Layout& layout = statement.layout;
    if (layout.balanceHeading.empty() || printedAsCheck(statement, statement.entries[index]))
        return false;
    // The last entry has no successor to compare with and ends its day in any case, so it is
    // settled before the look ahead.
    if (!layout.balanceAtDayEnd || index + 1 >= statement.entries.size())
        return true;
    return statement.entries[index + 1].date != statement.entries[index].date;
}

std::vector<std::pair<int, int>> cardDetailEntryPages(const LaidOutStatement& statement) {
    return detail::cardDetailEntryPages(statement);
}

namespace {

// The pages of a statement in the columns layout.
std::vector<PageContent> printedPages(const LaidOutStatement& statement) {
    // The order is fixed: the statement's own table, further accounts, the listing, the repeated
    // entries, the payment slip. The tables are split into pages first, since the total has to be
    // known when the first page is written.
    const auto columns = columnsOf(statement.layout);
    const auto tablePages = pagesOf(statement, columns);
    const bool slip = !statement.layout.paymentSlip.empty();
    const bool listed = !statement.layout.listingTitle.empty();
    const LaidOutStatement listing = listed ? listingOf(statement) : LaidOutStatement{};
    const auto listingColumns = listed ? columnsOf(listing.layout) : std::vector<LaidOutColumn>{};
    const auto listingPages = listed ? pagesOf(listing, listingColumns) : std::vector<PageRows>{};
    std::vector<std::vector<PageRows>> accountPages;
    std::size_t accountPageCount = 0;
    for (std::size_t k = 0; k < statement.furtherAccounts.size(); ++k) {
        accountPages.push_back(pagesOf(furtherAccountStatement(statement, k), columns));
        // An account that begins on the page before it brings one page less than its table has, as
        // its first rows go under the table already there.
        accountPageCount +=
            accountPages.back().size() - (statement.furtherAccounts[k].samePage ? 1 : 0);
    }
    const bool repeated = statement.layout.repeatedEntries > 0;
    // Must match the pages written below, because each prints it. Three table pages, an account of
    // two pages starting on the third of them, and a slip make 3 + 1 + 1 = 5.
    const int pages = static_cast<int>(tablePages.size() + accountPageCount + listingPages.size()) +
                      (repeated ? 1 : 0) + (slip ? 1 : 0);

    std::vector<PageContent> written;
    double lastBottom = 0; // of the table written last
    for (std::size_t p = 0; p < tablePages.size(); ++p) {
        PageContent page = newPage(statement.layout);
        writeFurniture(page, statement, static_cast<int>(p) + 1, pages);
        if (statement.layout.pageFrame)
            writePageFrame(page);
        double top = 712;
        // The first page has the account block and starts its table where that ends. Later pages
        // start at 712, or at 560 when they repeat the account lines.
        if (p == 0) {
            top = writeAccountBlock(page, statement);
        } else if (statement.layout.accountLinesOnEveryPage) {
            page.text(statement.accountHolder, leftMargin, 712, Face::regular, 10);
            page.text(statement.periodLabel + " " + statement.periodText, leftMargin, 698,
                      Face::regular, 10);
            page.text("Account number " + statement.accountNumber + "   Sheet number " +
                          std::to_string(p + 1),
                      leftMargin, 684, Face::regular, 10);
            top = 560;
        }
        double bottom =
            writeTable(page, statement.layout, columns, tablePages[p].rows, top, p == 0);
        // Drawn from the same `top` as the table, so that panel and table are level.
        if (p == 0 && statement.layout.summaryBeside) {
            const double panelLeft =
                statement.layout.summaryOnTheLeft ? leftMargin : summaryPanelLeft;
            writeSummary(page, statement, top, panelLeft, panelLeft + summaryPanelWidth);
        }
        if (p + 1 == tablePages.size() && !statement.layout.noteUnderTable.empty()) {
            // On the next line under the last row, as a wrapped line would be.
            const Layout& layout = statement.layout;
            // The table's bottom lies one entry spacing below its last row. Adding the spacing
            // back and taking off the ascent gives the baseline of the next line.
            const double spacing = layout.spacedEntries || layout.ruled ? layout.entrySpacing : 0;
            page.text(layout.noteUnderTable, leftMargin, bottom + spacing - ascent, Face::regular,
                      fontSize);
        }
        // The blocks after the last table follow in this order, and each lowers `bottom` for the
        // next, so moving one changes where those after it stand.
        if (p + 1 == tablePages.size() && statement.layout.checks)
            bottom = writeChecksTable(page, statement, bottom - 24);
        if (p + 1 == tablePages.size() && statement.layout.dailyBalancePairs > 0)
            bottom = writeDailyBalances(page, statement, bottom - 24);
        if (p + 1 == tablePages.size())
            for (const auto& table : statement.layout.tablesAfter)
                bottom = writePrintedTable(page, table, bottom - 24);
        if (p + 1 == tablePages.size() && statement.layout.ratesBox)
            writeRatesBox(page, bottom - 40);
        // The page is moved away here, so anything to be set on it must come before.
        written.push_back(std::move(page));
        lastBottom = bottom;
    }
    for (std::size_t k = 0; k < accountPages.size(); ++k) {
        const FurtherAccount& account = statement.furtherAccounts[k];
        for (std::size_t p = 0; p < accountPages[k].size(); ++p) {
            double top = 712;
            if (p == 0 && account.samePage) {
                // Continues 30 points under the table written last. There is such a page because
                // pagesOf gives the main table at least one.
                top = lastBottom - 30;
            } else {
                written.emplace_back(detail::Letters::unicode);
                // The page is already in the list, so the size of the list is its number.
                writeFurniture(written.back(), statement, static_cast<int>(written.size()), pages);
            }
            if (p == 0) {
                written.back().text(account.heading + "   Account number " + account.accountNumber,
                                    leftMargin, top, Face::bold, 11);
                top -= 22;
            }
            lastBottom =
                writeTable(written.back(), statement.layout, columns, accountPages[k][p].rows, top);
        }
    }
    for (std::size_t p = 0; p < listingPages.size(); ++p) {
        PageContent page = newPage(statement.layout);
        writeFurniture(page, statement, static_cast<int>(tablePages.size() + p) + 1, pages);
        page.text(statement.layout.listingTitle, leftMargin, 712, Face::bold, 12);
        writeTable(page, listing.layout, listingColumns, listingPages[p].rows, 690);
        written.push_back(std::move(page));
    }
    if (repeated) {
        LaidOutStatement again = statement;
        again.entries.resize(static_cast<std::size_t>(statement.layout.repeatedEntries));
        for (auto& entry : again.entries)
            entry.description += statement.layout.repeatedMark;
        again.layout.openingLabel.clear();
        again.layout.closingLabel.clear();
        // The limit equals the number of entries, so all rows fall on one page and taking the
        // front one loses none.
        again.layout.entriesPerPage = statement.layout.repeatedEntries;
        PageContent page = newPage(statement.layout);
        writeFurniture(page, statement, static_cast<int>(written.size()) + 1, pages);
        writeTable(page, again.layout, columns, pagesOf(again, columns).front().rows, 690);
        written.push_back(std::move(page));
    }
    if (slip) {
        PageContent page = newPage(statement.layout);
        // The slip is the last page, so its number equals the count.
        writeFurniture(page, statement, pages, pages);
        writeSlip(page, statement.layout.paymentSlip);
        written.push_back(std::move(page));
    }
    return written;
}

} // namespace

std::string write(const LaidOutStatement& statement) {
    // The two-up layout is tested first and wins if card detail is set as well; a scan is
    // considered only for the printed pages.
    if (statement.layout.twoUp)
        return writeTwoUp(statement);
    if (statement.layout.cardDetail)
        return detail::writeCardDetail(statement);
    return pdfOf(printedPages(statement), "", statement.layout.scanned);
}

std::string write(const std::vector<LaidOutStatement>& statements) {
    std::vector<PageContent> written;
    for (const auto& statement : statements) {
        // The file is built with upright pages and without a scan picture, so layouts that need a
        // sheet of their own, another writer or that picture cannot join in. The page numbers
        // start again with each statement.
        if (statement.layout.twoUp || statement.layout.cardDetail || statement.layout.scanned)
            throw InvalidStatement("only printed statements in columns go several to a file");
        auto pages = printedPages(statement);
        written.insert(written.end(), std::make_move_iterator(pages.begin()),
                       std::make_move_iterator(pages.end()));
    }
    return pdfOf(written);
}

} // namespace vx::StatementPdf
