// First role guesses of a table's columns: from the header text when it names
// a role, otherwise from the shape of the column's body values.

#include <algorithm>
#include <limits>
#include <optional>
#include <unordered_set>

#include "core/Lexicon.h"
#include "core/LineWords.h"
#include "core/RuleSwitch.h"
#include "grid/CellText.h"
#include "grid/HeaderDetector.h"
#include "grid/HeaderKeywords.h"
#include "platform/text/Regex.h"
#include "platform/text/SpaceTrim.h"
#include "platform/text/Text.h"

namespace vx::HeaderDetector {

namespace {

// The reasons for the values below are not recorded.

// A guess from the header text is surer than any guess from the values.
constexpr double kHeaderConfidence = 0.9;
// A serial-number column holds only numbers of this many digits, at least
// kMinSerialValues of them, beside a column with at least kMinMoneyValues
// money values.
constexpr int kMinSerialLength = 3;
constexpr int kMaxSerialLength = 12;
constexpr int kMinSerialValues = 3;
constexpr int kMinMoneyValues = 3;
// A code holds at least this many digits and no white space.
constexpr int kMinCodeNumerals = 4;

// Shares of a column's filled values, in percent. Most of a column: dates,
// amounts, money values beside a serial column, amounts under a debit-credit
// header.
constexpr int kMostlyPercent = 60;
// Once this share is loosely dates, only full dates count.
constexpr int kLooseDatePercent = 30;
// Serial numbers that are this distinct are references.
constexpr int kDistinctSerialPercent = 80;
// A money column filled on this share of the body rows or more runs the whole
// table (a balance, or signed amounts); one filled less is an amount column.
constexpr int kFilledMoneyPercent = 85;
// Text with amounts on less than this share, and at least
// kDescriptionCharacters characters a value, is a description.
constexpr int kFewAmountsPercent = 20;
constexpr int kDescriptionCharacters = 10;

// The confidence of each guess made from the values alone, by what the values
// show.
constexpr double kEmptyColumnConfidence = 0.3;
constexpr double kDateConfidence = 0.75;
constexpr double kSerialConfidence = 0.5;
constexpr double kPartlyFilledMoneyConfidence = 0.4;
constexpr double kFilledMoneyConfidence = 0.45;
constexpr double kDescriptionConfidence = 0.6;
constexpr double kCodeConfidence = 0.5;
constexpr double kOtherConfidence = 0.4;
// The right-most of several money columns beside a date column, as a balance.
constexpr double kContentBalanceConfidence = 0.55;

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
    const bool pair =
        HeaderKeywords::namesDebitAndCredit(wordSet, joinedHeader,
                                            Lexicon::Languages::only(Lexicon::Language::english)) ||
        HeaderKeywords::isDebitCreditPairHeader(wordSet, joinedHeader);
    if (!pair)
        return std::nullopt;
    const auto values = filledTexts(body);
    const auto amounts = std::count_if(values.begin(), values.end(), [](const std::string& v) {
        return CellText::isAmountText(v);
    });
    const bool mostlyAmounts =
        !values.empty() &&
        shareAtLeast(static_cast<int>(amounts), static_cast<int>(values.size()), kMostlyPercent);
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
    if (!isMoneyRole(guess.role) || !RuleSwitch::isRuleEnabled(Rule::sectionTitleOverDates))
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
    return LineWords::amountMarker(value).has_value();
}

ColumnRoleGuess contentGuess(const ExtractedTable& table, int column, int headerRowCount,
                             const std::vector<std::string>& body) {
    const auto values = filledTexts(body);
    const auto n = static_cast<int>(values.size());
    if (n == 0)
        return fromContent(ColumnRole::other, kEmptyColumnConfidence);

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
    const int dateCount = shareAtLeast(looseDates, n, kLooseDatePercent) ? dates : looseDates;
    if (shareAtLeast(dateCount, n, kMostlyPercent))
        return fromContent(ColumnRole::date, kDateConfidence);

    if (isSerialNumberColumn(table, column, headerRowCount)) {
        const std::unordered_set<std::string> distinct(values.begin(), values.end());
        return shareAtLeast(static_cast<int>(distinct.size()), n, kDistinctSerialPercent)
                   ? fromContent(ColumnRole::reference, kSerialConfidence)
                   : fromContent(ColumnRole::other, kSerialConfidence);
    }

    if (shareAtLeast(amounts, n, kMostlyPercent)) {
        const int bodyRows = std::max(static_cast<int>(body.size()), 1);
        if (!shareAtLeast(n, bodyRows, kFilledMoneyPercent))
            return fromContent(ColumnRole::amount, kPartlyFilledMoneyConfidence);
        const bool signedValues = std::any_of(values.begin(), values.end(), isSigned);
        return fromContent(signedValues ? ColumnRole::amount : ColumnRole::balance,
                           kFilledMoneyConfidence);
    }

    if (!shareAtLeast(amounts, n, kFewAmountsPercent) && characters >= kDescriptionCharacters * n)
        return fromContent(ColumnRole::description, kDescriptionConfidence);
    if (std::all_of(values.begin(), values.end(),
                    [](const std::string& v) { return isCodeLikeText(v); }))
        return fromContent(ColumnRole::reference, kCodeConfidence);
    return fromContent(ColumnRole::other, kOtherConfidence);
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
        guesses[money.back()] = fromContent(ColumnRole::balance, kContentBalanceConfidence);
}

} // namespace

namespace {

// The header cell's words that stand over the column's body text, when some
// of its words stand over it and others past it: the grid joined the names of
// two columns in one cell (a name over an empty column beside the figures'
// name), and the column is named by the words over its text. Nothing when the
// cell is not so split or those words name no money column (the words of one
// heading stand wider than its column's dates or text: "Transaction date").
std::optional<std::string> namesOverTheBody(const ExtractedTable& table, int column,
                                            int headerRow) {
    const auto at = [&](int row) -> const Cell* {
        const auto& cells = table.rows[static_cast<std::size_t>(row)];
        return static_cast<std::size_t>(column) < cells.size()
                   ? &cells[static_cast<std::size_t>(column)]
                   : nullptr;
    };
    const Cell* header = at(headerRow);
    if (!header || header->fragments.size() < 2)
        return std::nullopt;
    double left = std::numeric_limits<double>::infinity();
    double right = -std::numeric_limits<double>::infinity();
    for (int row = headerRow + 1; row < table.rowCount(); ++row)
        if (const Cell* cell = at(row))
            for (const auto& fragment : cell->fragments) {
                left = std::min(left, fragment.bbox().x);
                right = std::max(right, fragment.bbox().x + fragment.bbox().width);
            }
    if (!(left < right))
        return std::nullopt;
    std::vector<std::string> over;
    bool past = false;
    for (const auto& fragment : header->fragments) {
        const double from = fragment.bbox().x;
        const double to = from + fragment.bbox().width;
        if (to > left && from < right)
            over.push_back(fragment.text);
        else
            past = true;
    }
    if (!past || over.empty())
        return std::nullopt;
    std::string named = text::joined(over, " ");
    const auto role = HeaderKeywords::roleForHeaderText(named);
    if (!role || !isMoneyRole(*role))
        return std::nullopt;
    return named;
}

// A header cell read as a reference's name whose first words name a
// description ("Histórico  N.docto"): the grid kept a description and the
// reference printed after it in one column, which reads as the description.
std::optional<std::string> descriptionNamedFirst(const ExtractedTable& table, int column,
                                                 int headerRow, std::string_view cellText) {
    const auto& cells = table.rows[static_cast<std::size_t>(headerRow)];
    if (static_cast<std::size_t>(column) >= cells.size() ||
        HeaderKeywords::roleForHeaderText(cellText) != ColumnRole::reference)
        return std::nullopt;
    const auto& fragments = cells[static_cast<std::size_t>(column)].fragments;
    std::vector<std::string> texts;
    for (const auto& fragment : fragments)
        texts.push_back(fragment.text);
    while (texts.size() > 1) {
        texts.pop_back();
        std::string first = text::joined(texts, " ");
        if (HeaderKeywords::roleForHeaderText(first) == ColumnRole::description)
            return first;
    }
    return std::nullopt;
}

} // namespace

std::vector<ColumnRoleGuess> rolesFromHeaderText(const ExtractedTable& table, int headerRowCount) {
    const auto grid = table.textGrid();
    const int headerRows = std::clamp(headerRowCount, 0, static_cast<int>(grid.size()));
    const bool overTheBody = RuleSwitch::isRuleEnabled(Rule::headingOverFigures);
    std::vector<ColumnRoleGuess> guesses;
    for (int column = 0; column < table.columnCount(); ++column) {
        std::vector<std::string> headerTexts;
        for (int r = 0; r < headerRows; ++r) {
            const auto& row = grid[static_cast<std::size_t>(r)];
            if (static_cast<std::size_t>(column) >= row.size())
                continue;
            auto named =
                overTheBody && headerRows == 1 ? namesOverTheBody(table, column, r) : std::nullopt;
            if (!named && RuleSwitch::isRuleEnabled(Rule::descriptionNamedFirst))
                named =
                    descriptionNamedFirst(table, column, r, row[static_cast<std::size_t>(column)]);
            headerTexts.push_back(named ? std::move(*named)
                                        : row[static_cast<std::size_t>(column)]);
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
    int serials = 0;
    for (const auto& value : columnBodyTexts(table, column, headerRowCount)) {
        const std::string_view trimmed = text::trimSpacesAndTabs(value);
        if (trimmed.empty() || trimmed == "-")
            continue;
        const int length = text::graphemeCount(trimmed);
        if (length < kMinSerialLength || length > kMaxSerialLength || !isAllNumeric(trimmed))
            return false;
        ++serials;
    }
    if (serials < kMinSerialValues)
        return false;
    for (int other = 0; other < table.columnCount(); ++other) {
        if (other == column)
            continue;
        const auto values = filledTexts(columnBodyTexts(table, other, headerRowCount));
        const auto money =
            static_cast<int>(std::count_if(values.begin(), values.end(), [](const std::string& v) {
                return moneyTailPattern.contains(v);
            }));
        if (money >= kMinMoneyValues &&
            shareAtLeast(money, static_cast<int>(values.size()), kMostlyPercent))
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
    return numerals >= kMinCodeNumerals;
}

} // namespace vx::HeaderDetector
