/*
 * Tells the columns and rows of a statement table apart by what their cells print. The column
 * tests gather the non-empty body texts of one column and ask whether at least half of them, out
 * of three or more, pass a pattern or a date test. The row tests fetch their cells through one
 * lookup that reads an index outside the table as a row without cells. A few small text helpers
 * stand beside them. The functions keep no state between calls beyond constants built on first
 * use.
 */
#include "statement/StatementRowKinds.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "core/AmountParser.h"
#include "core/Lexicon.h"
#include "core/LineWords.h"
#include "core/RuleSwitch.h"
#include "core/StatementDate.h"
#include "grid/HeaderKeywords.h"
#include "platform/text/Regex.h"
#include "platform/text/Text.h"
#include "statement/BalanceLines.h"

namespace vx::StatementExtractor {
namespace {

// Non-empty texts of a column in the body rows.
std::vector<std::string> bodyTexts(int column, const ExtractedTable& table, int headerRows) {
    std::vector<std::string> texts;
    // A negative header count is taken as 0 and one above the row count as the row count: with 5
    // rows and headerRows 8 the loop starts at 5 and gathers nothing.
    const int start = std::min(table.rowCount(), std::max(headerRows, 0));
    for (int r = start; r < table.rowCount(); ++r) {
        const auto& cells = table.rows[static_cast<std::size_t>(r)];
        // Rows may be shorter than the widest one. A missing cell is skipped like an empty one, so
        // it does not count against the share of texts that pass.
        if (column < 0 || static_cast<std::size_t>(column) >= cells.size())
            continue;
        const auto& value = cells[static_cast<std::size_t>(column)].text;
        if (value && !value->empty())
            texts.push_back(*value);
    }
    return texts;
}

// A column looks like money or dates when at least this many of its body
// texts, and at least columnLookShare of them, do. Reason for the values not
// recorded.
constexpr int fewestColumnTexts = 3;
constexpr double columnLookShare = 0.5;

// Stops as soon as the texts still to test cannot change the answer.
template <typename Test> bool atLeastHalfOfThree(const std::vector<std::string>& texts, Test test) {
    if (texts.size() < fewestColumnTexts)
        return false;
    // Compared as a fraction, not rounded: 5 texts need 2.5, so 3 must pass, while of 4 texts 2
    // are enough.
    const double needed = columnLookShare * static_cast<double>(texts.size());
    std::size_t count = 0;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (test(texts[i]))
            ++count;
        if (static_cast<double>(count) >= needed)
            return true;
        // Even if every remaining text passed, the share would be missed. With 6 texts needing 3,
        // four failures in a row leave 0 + 2 < 3 and the answer is no.
        if (static_cast<double>(count + (texts.size() - i - 1)) < needed)
            return false;
    }
    return false;
}

// Returns a reference, so the empty row is static and outlives the call. Otherwise the reference
// points into the table and holds only while its rows stay unchanged.
const std::vector<Cell>& rowCells(int row, const ExtractedTable& table) {
    static const std::vector<Cell> none;
    if (row < 0 || row >= table.rowCount())
        return none;
    return table.rows[static_cast<std::size_t>(row)];
}

} // namespace

bool parsesAsDate(std::string_view value) {
    // Both orders are tried, so the answer says that the text is a date but not in which order it
    // is written.
    return StatementDate::parseStatementDate(value, false, std::nullopt).has_value() ||
           StatementDate::parseStatementDate(value, true, std::nullopt).has_value();
}

bool looksLikeMoneyColumn(int column, const ExtractedTable& table, int headerRows) {
    // Anchored at the end of the text but not at its start: "1.234,56" and "EUR 12.50" pass,
    // "1,234" and "45.00 CR" do not.
    static const text::Regex twoDecimalEnd(R"(\d[.,]\d{2}$)");
    return atLeastHalfOfThree(bodyTexts(column, table, headerRows),
                              [](const std::string& t) { return twoDecimalEnd.contains(t); });
}

bool looksLikeDateColumn(int column, const ExtractedTable& table, int headerRows) {
    // The whole cell text must read as a date here, whereas rowHasLeadingDate tests just the first
    // word of a cell.
    return atLeastHalfOfThree(bodyTexts(column, table, headerRows),
                              [](const std::string& t) { return parsesAsDate(t); });
}

bool repeatsHeader(int row, const std::vector<int>& moneyColumns, const ExtractedTable& table,
                   const std::vector<ColumnRole>& roles) {
    // With fewer than two money columns the answer is no, whatever the row prints. Beyond that a
    // single column that does not match is enough to refuse the row. With debit in column 2 and
    // credit in column 3, a row naming them the other way round is no repeated header.
    if (!RuleSwitch::isRuleEnabledForTable(Rule::repeatedHeaderStart, table) ||
        moneyColumns.size() < 2)
        return false;
    const auto& cells = rowCells(row, table);
    for (const int column : moneyColumns) {
        std::string cellText;
        // A row too short to reach the column is treated like a cell without text.
        if (column >= 0 && static_cast<std::size_t>(column) < cells.size())
            cellText = cells[static_cast<std::size_t>(column)].text.value_or(std::string());
        const auto named = HeaderKeywords::roleForHeaderText(cellText);
        if (!named || column < 0 || static_cast<std::size_t>(column) >= roles.size() ||
            *named != roles[static_cast<std::size_t>(column)])
            return false;
    }
    return true;
}

bool rowHasLeadingDate(int row, const ExtractedTable& table) {
    for (const Cell& cell : rowCells(row, table)) {
        if (!cell.text || cell.text->empty())
            continue;
        std::string_view rest = *cell.text;
        while (!rest.empty() && rest.front() == ' ')
            rest.remove_prefix(1);
        // Without a space find returns npos and substr keeps the whole text. "05/01 CARD PAYMENT"
        // is tested as "05/01". A cell of spaces alone leaves an empty word, which the next test
        // skips.
        const std::string_view first = rest.substr(0, rest.find(' '));
        if (!first.empty() && parsesAsDate(first))
            return true;
    }
    return false;
}

bool rowHasMoneyAmount(int row, const ExtractedTable& table, const std::vector<ColumnRole>& roles,
                       bool dotThousands, const std::set<int>& moneyLookingColumns) {
    // Refusals come first, because balance and total lines print amounts in the same columns as
    // transactions do.
    const auto& cells = rowCells(row, table);
    std::vector<std::string> texts;
    for (const Cell& cell : cells)
        if (cell.text && !cell.text->empty())
            texts.push_back(*cell.text);
    std::string joined;
    for (const std::string& t : texts)
        joined += (joined.empty() ? "" : " ") + t;
    joined = text::lowercased(joined);
    // Tested on the joined row, so a phrase split over two cells, "Opening" and "Balance", is seen
    // as "opening balance". The total test below looks at the opening of the first non-empty cell
    // instead.
    if (BalanceLines::namesBalance(joined))
        return false;
    if (const auto first = firstNonEmptyText(texts); first && LineWords(*first).opensAsTotal())
        return false;
    for (std::size_t l = 0; l < cells.size(); ++l) {
        if (!cells[l].text || cells[l].text->empty())
            continue;
        // The role list may be shorter than the row. A cell beyond its end can still count, but
        // then by look alone.
        const bool byRole = l < roles.size() && isAmountRole(roles[l]);
        const bool byLook = moneyLookingColumns.contains(static_cast<int>(l));
        if ((byRole || byLook) && AmountParser::amountInText(*cells[l].text, dotThousands))
            return true;
    }
    return false;
}

std::vector<std::string> leadingTimeWords(const std::vector<std::string>& words) {
    static const text::Regex timeWord(R"(^\d{1,2}:\d{2}(:\d{2})?$)");
    std::vector<std::string> times;
    // Stops at the first other word: "10:32", "14:05:09", "SHOP", "11:00" gives the first two. The
    // pattern checks the number of digits and not their range.
    for (const std::string& word : words) {
        if (!timeWord.matches(word))
            break;
        times.push_back(word);
    }
    return times;
}

std::string digitsOnly(std::string_view value) {
    std::string digits;
    for (std::size_t offset = 0; offset < value.size();) {
        const std::size_t start = offset;
        // decodeAt moves offset past one whole character, so a numeral of several bytes is copied
        // unbroken in its original form. "12.03-A4" gives "12034".
        if (text::isNumeric(text::detail::decodeAt(value, offset)))
            digits.append(value.substr(start, offset - start));
    }
    return digits;
}

std::optional<TextFragment> descriptionRightmostFragment(const Cell& cell) {
    const TextFragment* rightmost = nullptr;
    // Compares where fragments start, not where they end. The strict comparison keeps the earlier
    // fragment when two start at the same x, and a cell without fragments gives nothing.
    for (const TextFragment& fragment : cell.fragments)
        if (!rightmost || fragment.bbox().x > rightmost->bbox().x)
            rightmost = &fragment;
    if (!rightmost)
        return std::nullopt;
    return *rightmost;
}

std::optional<std::string> firstNonEmptyText(const std::vector<std::string>& texts) {
    // A text of spaces alone counts as non-empty. The result is a copy, so it does not depend on
    // the list afterwards.
    for (const std::string& t : texts)
        if (!t.empty())
            return t;
    return std::nullopt;
}

} // namespace vx::StatementExtractor
