/*
 * Finds the cell of a table row that shows a transaction's date, and the fragments and cells that
 * show given text or an amount. Cell texts are folded by normalisedText before they are searched,
 * while needles are compared as they come, so a caller must fold them the same way first.
 * cellShowsDate holds the date test: dateColumnOfRow runs it along a row,
 * cellMentionsTransactionDate on a single cell. fragmentsUpToText then narrows a cell to the
 * fragments carrying the date. No state is kept between calls.
 */
#include "statement/RowTextMatching.h"

#include <algorithm>
#include <cmath>

#include "core/AmountParser.h"
#include "core/Document.h"
#include "platform/text/Text.h"
#include "statement/LeadingDates.h"

namespace vx::StatementVerifier {
namespace {

bool sameDay(const StatementDate::YMD& a, const StatementDate::YMD& b) {
    return a.month == b.month && a.day == b.day && a.year == b.year;
}

// An empty list gives false. all_of alone would be true for it, and a cell with text but no
// fragments would count as carried down.
bool onlyCarriedDown(const std::vector<TextFragment>& fragments) {
    return !fragments.empty() &&
           std::all_of(fragments.begin(), fragments.end(), [](const TextFragment& fragment) {
               return fragment.provenance.source == TextSource::filledDown;
           });
}

bool isPassedOver(std::size_t column, const std::vector<ColumnRole>& roles,
                  const std::vector<ColumnRole>& passOver) {
    return column < roles.size() &&
           std::find(passOver.begin(), passOver.end(), roles[column]) != passOver.end();
}

bool contains(std::string_view haystack, std::string_view needle) {
    return haystack.find(needle) != std::string_view::npos;
}

// An empty printed text is left out because every text contains the empty string. `dateText` has
// no such check, so an empty one matches every cell that has text.
bool matchesNeedle(std::string_view normalised, std::string_view dateText,
                   const std::optional<std::string>& printedDateText) {
    return contains(normalised, dateText) ||
           (printedDateText && !printedDateText->empty() && contains(normalised, *printedDateText));
}

// Step 3 of the date-column search, for one cell.
bool cellShowsDate(const Cell& cell, const DateNeedle& needle) {
    if (!cell.text)
        return false;
    if (matchesNeedle(normalisedText(*cell.text), needle.dateText, needle.printedDateText))
        return true;
    if (!needle.referenceDay)
        return false;
    // A date printed in another form than the needle's texts still matches when it parses to the
    // same day. The cell's own text is parsed here, not the folded one.
    const auto day =
        StatementDate::parseStatementDate(*cell.text, needle.monthFirst, needle.period);
    if (!day)
        return false;
    if (sameDay(*day, *needle.referenceDay))
        return true;
    // An inferred year may differ between the two readings, so month and day are enough. With a
    // reference day of 5 January 2024, a cell read as 5 January 2023 matches when the year was
    // inferred and fails when it was printed.
    return needle.yearInferred && day->month == needle.referenceDay->month &&
           day->day == needle.referenceDay->day;
}

} // namespace

std::string normalisedText(std::string_view text) {
    // An ASCII text is folded in one pass, to the same result as below.
    if (text::isAscii(text)) {
        std::string joined;
        joined.reserve(text.size());
        // Whitespace is only remembered here and written before the next character. Leading
        // whitespace is dropped because `joined` is still empty, trailing whitespace because no
        // character follows: "  AB   c " becomes "ab c".
        bool gap = false;
        for (const char c : text) {
            if (text::isAsciiWhiteSpace(c)) {
                gap = true;
                continue;
            }
            if (gap && !joined.empty())
                joined += ' ';
            gap = false;
            joined += text::asciiLowercased(c);
        }
        return joined;
    }
    const std::string lower = text::lowercased(text);
    std::string joined;
    for (const auto piece : text::splitWhitespace(lower)) {
        if (!joined.empty())
            joined += ' ';
        joined += piece;
    }
    return joined;
}

bool cellReadsAsDate(const std::optional<std::string>& text,
                     const std::vector<TextFragment>& fragments) {
    if (!text || text->empty() || onlyCarriedDown(fragments))
        return false;
    // The day order is not known here, so both are tried: 25/12/2024 is a day only with the day
    // first, 12/25/2024 only with the month first.
    if (StatementDate::parseStatementDate(*text, false, std::nullopt) ||
        StatementDate::parseStatementDate(*text, true, std::nullopt))
        return true;
    // The appended word lets a date that fills the whole cell be found too.
    if (StatementExtractor::splitLeadingDate(*text + " x", false))
        return true;
    return StatementExtractor::findDateInTexts({*text}).has_value();
}

bool rowHasDateCell(const std::vector<Cell>& cells, const std::vector<ColumnRole>& roles,
                    const std::vector<ColumnRole>& passOver) {
    for (std::size_t c = 0; c < cells.size(); ++c)
        if (!isPassedOver(c, roles, passOver) && cellReadsAsDate(cells[c].text, cells[c].fragments))
            return true;
    return false;
}

std::optional<std::string>
printedDateTextOfSameDay(const std::vector<StatementTransaction>& transactions, int index,
                         bool monthFirst, const std::optional<StatementDate::Period>& period,
                         const std::optional<StatementDate::YMD>& referenceDay,
                         std::string_view referenceText) {
    // at() throws for an index outside the list, a negative one included, since the cast makes it
    // huge. showsTransactionAmount answers false for such an index instead.
    const auto& transaction = transactions.at(static_cast<std::size_t>(index));
    if (!transaction.printedDate)
        return std::nullopt;
    std::string printed = normalisedText(*transaction.printedDate);
    if (printed.empty())
        return std::nullopt;
    // With an inferred year the printed text is returned without comparing days, so neither
    // `referenceDay` nor `referenceText` plays a part.
    if (transaction.dateYearInferred)
        return printed;
    const auto day = StatementDate::parseStatementDate(printed, monthFirst, period);
    // Without two days to compare, only equal texts count. `referenceText` is compared as it
    // stands and must already be normalised.
    if (!day || !referenceDay) {
        if (printed == referenceText)
            return printed;
        return std::nullopt;
    }
    if (sameDay(*day, *referenceDay))
        return printed;
    return std::nullopt;
}

std::optional<int> dateColumnOfRow(int lower, int upper, const std::vector<ColumnRole>& roles,
                                   const std::vector<ColumnRole>& passOver,
                                   const std::vector<Cell>& cells, const DateNeedle& needle) {
    // A negative `lower` starts at column 0 and an `upper` beyond the row stops at its last cell,
    // so callers may pass a window reaching over either edge. An empty window finds nothing.
    for (int c = std::max(0, lower); c < upper && c < static_cast<int>(cells.size()); ++c) {
        const auto column = static_cast<std::size_t>(c);
        if (isPassedOver(column, roles, passOver) || onlyCarriedDown(cells[column].fragments))
            continue;
        if (cellShowsDate(cells[column], needle))
            return c;
    }
    return std::nullopt;
}

std::vector<TextFragment> fragmentsUpToText(int column, const std::vector<ColumnRole>& roles,
                                            const std::vector<Cell>& cells,
                                            std::string_view dateText,
                                            const std::optional<std::string>& printedDateText) {
    if (column < 0 || static_cast<std::size_t>(column) >= cells.size())
        return {};
    const auto index = static_cast<std::size_t>(column);
    const auto& fragments = cells[index].fragments;
    // Only a description cell mixes the date with other words. A column without a known role is
    // treated like the other roles and gives all its fragments.
    if (index >= roles.size() || roles[index] != ColumnRole::description)
        return fragments;
    std::vector<TextFragment> taken;
    std::string running;
    for (const auto& fragment : fragments) {
        taken.push_back(fragment);
        if (!running.empty())
            running += ' ';
        // The text is built up over the fragments, so a date split between them is found. With
        // fragments "12", "Mar", "Coffee" and the date text "12 mar", the second step completes
        // the match and the first two are returned.
        running += normalisedText(fragment.text);
        if (matchesNeedle(running, dateText, printedDateText))
            return taken;
    }
    // No run of fragments completed either text, as when the cell matched only by its parsed day,
    // so the whole cell is given.
    return fragments;
}

bool cellMentionsTransactionDate(int column, const std::vector<ColumnRole>& roles,
                                 const std::vector<ColumnRole>& passOver, const DateNeedle& needle,
                                 const ExtractedTable& table, int row) {
    if (row < 0 || row >= table.rowCount() || column < 0)
        return false;
    const auto& cells = table.rows[static_cast<std::size_t>(row)];
    const auto index = static_cast<std::size_t>(column);
    if (index >= cells.size() || isPassedOver(index, roles, passOver))
        return false;
    return cellShowsDate(cells[index], needle);
}

// `later` and `current` are positions in `transactions`, not rows of the table. A negative `later`
// fails even above a smaller `current`, because the cast makes it larger than the list.
bool isLaterRowOfSameTable(int later, int current,
                           const std::vector<StatementTransaction>& transactions,
                           const Uuid& table) {
    return later > current && static_cast<std::size_t>(later) < transactions.size() &&
           transactions[static_cast<std::size_t>(later)].table == table;
}

// A cell without text is searched as an empty one, so it can match only an empty needle.
bool cellsContainText(const std::vector<Cell>& cells, std::string_view needle) {
    return std::any_of(cells.begin(), cells.end(), [&](const Cell& cell) {
        return contains(normalisedText(cell.text.value_or("")), needle);
    });
}

bool cellsContainWordAcrossLines(const std::vector<Cell>& cells, std::string_view word) {
    return std::any_of(cells.begin(), cells.end(), [&](const Cell& cell) {
        std::string spaceless = normalisedText(cell.text.value_or(""));
        // All spaces go, those between separate words too: "super mar ket" holds "supermarket",
        // and "car pet" holds "carpet".
        std::erase(spaceless, ' ');
        return contains(spaceless, word);
    });
}

bool tableRowContainsText(int row, const ExtractedTable& table, std::string_view needle) {
    if (row < 0 || row >= table.rowCount())
        return false;
    return cellsContainText(table.rows[static_cast<std::size_t>(row)], needle);
}

// The pointer leads into `cells` and is valid only while that list lives unchanged. A needle split
// over two fragments is not found, as each fragment is searched alone.
const TextFragment* firstFragmentContainingText(const std::vector<Cell>& cells,
                                                std::string_view needle) {
    for (const auto& cell : cells)
        for (const auto& fragment : cell.fragments)
            if (contains(normalisedText(fragment.text), needle))
                return &fragment;
    return nullptr;
}

std::optional<std::string> firstLongWord(const std::vector<std::string>& words) {
    for (const auto& candidate : words) {
        int letters = 0;
        // Letters are counted by character, not by byte, so an accented letter counts once. "no."
        // has two letters and is passed over, while "the" is taken.
        for (const char32_t c : text::ScalarsOf(candidate))
            letters += text::isLetter(c) ? 1 : 0;
        if (letters > 2)
            return candidate;
    }
    return std::nullopt;
}

// An empty text gives true.
bool hasNoLettersOrDigits(std::string_view value) {
    for (const char32_t c : text::ScalarsOf(value))
        if (text::isLetter(c) || text::isNumeric(c))
            return false;
    return true;
}

bool showsTransactionAmount(std::string_view value,
                            const std::unordered_map<Uuid, bool>& dotThousandsByTable,
                            const Uuid& table,
                            const std::vector<StatementTransaction>& transactions, int index) {
    const auto convention = dotThousandsByTable.find(table);
    if (convention == dotThousandsByTable.end() || index < 0 ||
        static_cast<std::size_t>(index) >= transactions.size())
        return false;
    const auto amount = AmountParser::amountInText(value, convention->second);
    // Signs are dropped on both sides, so a cell printing 45.00 shows an amount of -45.00. The
    // tolerance absorbs the rounding of floating-point amounts.
    return amount && std::abs(std::abs(*amount) -
                              std::abs(transactions[static_cast<std::size_t>(index)].amount)) <
                         Money::tolerance;
}

} // namespace vx::StatementVerifier
