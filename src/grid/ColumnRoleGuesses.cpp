// First role guesses of a table's columns: from the header text when it names
// a role, otherwise from the shape of the column's body values.

#include <algorithm>
#include <unordered_set>

#include "core/RuleSwitch.h"
#include "grid/CellText.h"
#include "grid/HeaderDetector.h"
#include "grid/HeaderKeywords.h"
#include "platform/text/Regex.h"
#include "platform/text/SpaceTrim.h"
#include "platform/text/Text.h"

namespace vx::HeaderDetector {

namespace {

constexpr double kHeaderConfidence = 0.9;
constexpr int kMinSerialLength = 3;
constexpr int kMaxSerialLength = 12;
constexpr int kMinMoneyValues = 3;

// Shares are compared as exact fractions: count / total >= percent / 100.
bool shareAtLeast(int count, int total, int percent) {
    return count * 100 >= percent * total;
}

ColumnRoleGuess fromHeader(ColumnRole role) {
    return {role, kHeaderConfidence, "header"};
}

ColumnRoleGuess fromContent(ColumnRole role, double confidence) {
    return {role, confidence, "content"};
}

std::vector<std::string> filledTexts(const std::vector<std::string>& texts) {
    std::vector<std::string> filled;
    std::copy_if(texts.begin(), texts.end(), std::back_inserter(filled),
                 [](const std::string& text) { return !text.empty(); });
    return filled;
}

bool isAllNumeric(std::string_view text) {
    for (std::size_t offset = 0; offset < text.size();) {
        if (!text::isNumeric(text::detail::decodeAt(text, offset)))
            return false;
    }
    return true;
}

// A header naming debit and credit together heads a signed amount column when
// its body is mostly amounts.
std::optional<ColumnRoleGuess> debitCreditPairGuess(const std::string& joinedHeader,
                                                    const std::vector<std::string>& body) {
    const auto words = HeaderKeywords::headerWords(joinedHeader);
    const std::unordered_set<std::string> wordSet(words.begin(), words.end());
    const bool pair = (wordSet.contains("dr") && wordSet.contains("cr")) ||
                      wordSet.contains("crdr") || wordSet.contains("drcr") ||
                      HeaderKeywords::isDebitCreditPairHeader(wordSet, joinedHeader);
    if (!pair)
        return std::nullopt;
    const auto values = filledTexts(body);
    const auto amounts = std::count_if(values.begin(), values.end(), [](const std::string& v) {
        return CellText::isAmountText(v);
    });
    const bool mostlyAmounts = !values.empty() && shareAtLeast(static_cast<int>(amounts),
                                                               static_cast<int>(values.size()), 60);
    return fromHeader(mostlyAmounts ? ColumnRole::amount : ColumnRole::other);
}

std::optional<ColumnRoleGuess> headerGuess(const std::vector<std::string>& headerTexts,
                                           const std::vector<std::string>& body) {
    std::vector<std::string> named;
    std::copy_if(headerTexts.begin(), headerTexts.end(), std::back_inserter(named),
                 [](const std::string& text) { return !text.empty(); });
    std::string joinedHeader;
    for (std::size_t i = 0; i < named.size(); ++i)
        joinedHeader += (i == 0 ? "" : " ") + named[i];
    if (auto pair = debitCreditPairGuess(joinedHeader, body))
        return pair;
    // The lowest header line is the most specific one ("Date" under "Transaction").
    for (auto text = named.rbegin(); text != named.rend(); ++text) {
        if (const auto role = HeaderKeywords::roleForHeaderText(*text))
            return fromHeader(*role);
    }
    if (const auto role = HeaderKeywords::roleForHeaderText(joinedHeader))
        return fromHeader(*role);
    return std::nullopt;
}

// A money role named over a column whose filled body cells are mostly dates and
// never an amount: the header cell is a section's title, not the column's name.
bool titlesDates(const ColumnRoleGuess& guess, const std::vector<std::string>& body) {
    if (!isMoneyRole(guess.role) || !RuleSwitch::isRuleEnabled(sectionTitleOverDatesRule))
        return false;
    const auto values = filledTexts(body);
    const auto dates = std::count_if(values.begin(), values.end(), [](const std::string& value) {
        return CellText::valueKind(value) == ValueKind::date;
    });
    return dates > 0 &&
           shareAtLeast(static_cast<int>(dates), static_cast<int>(values.size()), 60) &&
           std::none_of(values.begin(), values.end(),
                        [](const std::string& value) { return CellText::isAmountText(value); });
}

bool isSigned(const std::string& value) {
    if (value.find('-') != value.npos || value.find('(') != value.npos)
        return true;
    const std::string upper = text::uppercased(value);
    return upper.ends_with("CR") || upper.ends_with("DR");
}

ColumnRoleGuess contentGuess(const ExtractedTable& table, int column, int headerRowCount,
                             const std::vector<std::string>& body) {
    const auto values = filledTexts(body);
    const auto n = static_cast<int>(values.size());
    if (n == 0)
        return fromContent(ColumnRole::other, 0.3);

    int looseDates = 0;
    int dates = 0;
    int amounts = 0;
    int characters = 0;
    for (const auto& value : values) {
        const bool dateKind = CellText::valueKind(value) == ValueKind::date;
        if ((dateKind && !CellText::isTimeText(value)) || CellText::isDateLikeText(value))
            ++looseDates;
        if (dateKind)
            ++dates;
        if (CellText::isAmountText(value))
            ++amounts;
        characters += text::graphemeCount(value);
    }
    // Once dates are plausible at all, only full date values count.
    const int dateCount = shareAtLeast(looseDates, n, 30) ? dates : looseDates;
    if (shareAtLeast(dateCount, n, 60))
        return fromContent(ColumnRole::date, 0.75);

    if (isSerialNumberColumn(table, column, headerRowCount)) {
        const std::unordered_set<std::string> distinct(values.begin(), values.end());
        return shareAtLeast(static_cast<int>(distinct.size()), n, 80)
                   ? fromContent(ColumnRole::reference, 0.5)
                   : fromContent(ColumnRole::other, 0.5);
    }

    if (shareAtLeast(amounts, n, 60)) {
        const int bodyRows = std::max(static_cast<int>(body.size()), 1);
        if (!shareAtLeast(n, bodyRows, 85))
            return fromContent(ColumnRole::amount, 0.4);
        const bool signedValues = std::any_of(values.begin(), values.end(), isSigned);
        return fromContent(signedValues ? ColumnRole::amount : ColumnRole::balance, 0.45);
    }

    if (!shareAtLeast(amounts, n, 20) && characters >= 10 * n)
        return fromContent(ColumnRole::description, 0.6);
    if (std::all_of(values.begin(), values.end(),
                    [](const std::string& v) { return isCodeLikeText(v); }))
        return fromContent(ColumnRole::reference, 0.5);
    return fromContent(ColumnRole::other, 0.4);
}

// Of several money columns inferred from content, the right-most is the
// running balance whenever the table has a date column.
void markContentBalance(std::vector<ColumnRoleGuess>& guesses) {
    std::vector<std::size_t> money;
    for (std::size_t c = 0; c < guesses.size(); ++c) {
        const auto role = guesses[c].role;
        if ((role == ColumnRole::amount || role == ColumnRole::balance) &&
            guesses[c].source == "content")
            money.push_back(c);
    }
    const bool hasDate = std::any_of(guesses.begin(), guesses.end(), [](const auto& guess) {
        return guess.role == ColumnRole::date;
    });
    if (money.size() >= 2 && hasDate)
        guesses[money.back()] = fromContent(ColumnRole::balance, 0.55);
}

} // namespace

std::vector<ColumnRoleGuess> rolesFromHeaderText(const ExtractedTable& table, int headerRowCount) {
    const auto grid = table.textGrid();
    const int headerRows = std::clamp(headerRowCount, 0, static_cast<int>(grid.size()));
    std::vector<ColumnRoleGuess> guesses;
    for (int column = 0; column < table.columnCount(); ++column) {
        std::vector<std::string> headerTexts;
        for (int r = 0; r < headerRows; ++r) {
            const auto& row = grid[static_cast<std::size_t>(r)];
            if (static_cast<std::size_t>(column) < row.size())
                headerTexts.push_back(row[static_cast<std::size_t>(column)]);
        }
        const auto body = columnBodyTexts(grid, column, headerRows);
        if (auto guess = headerGuess(headerTexts, body); guess && !titlesDates(*guess, body))
            guesses.push_back(std::move(*guess));
        else
            guesses.push_back(contentGuess(table, column, headerRows, body));
    }
    markContentBalance(guesses);
    return guesses;
}

bool isSerialNumberColumn(const ExtractedTable& table, int column, int headerRowCount) {
    // Ends in a digit, a point or comma and two digits, optionally with CR or DR.
    static const text::Regex moneyTailPattern(R"(\d[.,]\d{2}(\s*(CR|DR|Cr|Dr))?$)");
    const auto grid = table.textGrid();
    int serials = 0;
    for (const auto& value : columnBodyTexts(grid, column, headerRowCount)) {
        const std::string_view trimmed = text::trimSpacesAndTabs(value);
        if (trimmed.empty() || trimmed == "-")
            continue;
        const int length = text::graphemeCount(trimmed);
        if (length < kMinSerialLength || length > kMaxSerialLength || !isAllNumeric(trimmed))
            return false;
        ++serials;
    }
    if (serials < 3)
        return false;
    for (int other = 0; other < table.columnCount(); ++other) {
        if (other == column)
            continue;
        const auto values = filledTexts(columnBodyTexts(grid, other, headerRowCount));
        const auto money =
            static_cast<int>(std::count_if(values.begin(), values.end(), [](const std::string& v) {
                return moneyTailPattern.contains(v);
            }));
        if (money >= kMinMoneyValues && shareAtLeast(money, static_cast<int>(values.size()), 60))
            return true;
    }
    return false;
}

bool isCodeLikeText(std::string_view text) {
    int numerals = 0;
    for (std::size_t offset = 0; offset < text.size();) {
        const char32_t c = text::detail::decodeAt(text, offset);
        if (text::isWhiteSpace(c))
            return false;
        if (text::isNumeric(c))
            ++numerals;
    }
    return numerals >= 4;
}

} // namespace vx::HeaderDetector
