#include "statement/TransactionExtraction.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>

#include "columns/ContinuationRegrid.h"
#include "core/AmountParser.h"
#include "core/BrokenWords.h"
#include "core/Lexicon.h"
#include "core/LineWords.h"
#include "core/RuleSwitch.h"
#include "core/RuleThresholds.h"
#include "grid/CellText.h"
#include "platform/concurrency/Tasks.h"
#include "platform/text/Regex.h"
#include "platform/text/SplitPieces.h"
#include "platform/text/Text.h"
#include "statement/BalanceLines.h"
#include "statement/BalancePairSplit.h"
#include "statement/CandidateReadings.h"
#include "statement/IndicatorColumns.h"
#include "statement/LeadingDates.h"
#include "statement/NonAmountNumbers.h"
#include "statement/RepeatedListings.h"
#include "statement/SectionSigns.h"
#include "statement/StatementColumnLayout.h"
#include "statement/StatementRowKinds.h"
#include "statement/SummaryCompletion.h"
#include "statement/SummaryTables.h"
#include "statement/WrappedDescriptions.h"

namespace vx::StatementExtractor {

namespace {

using Range = std::optional<ClosedRange>;

std::string joinedWithSpaces(std::span<const std::string> parts) {
    std::string joined;
    for (const auto& part : parts) {
        if (!joined.empty())
            joined += ' ';
        joined += part;
    }
    return joined;
}

std::string joinedWords(const std::vector<std::string_view>& words) {
    return joinedWithSpaces(std::vector<std::string>(words.begin(), words.end()));
}

// A credit or debit marker at the end of a printed amount, including the
// misreadings of "Cr" that the amount reader accepts.
bool carriesSignMarker(std::string_view printed) {
    const auto words = text::splitWhitespace(printed);
    if (words.empty())
        return false;
    if (LineWords::amountMarker(words.back()))
        return true;
    return words.size() > 1 && AmountParser::isMisreadCreditMarker(words.back());
}

bool hasRole(const std::vector<ColumnRole>& roles, ColumnRole role) {
    return std::find(roles.begin(), roles.end(), role) != roles.end();
}

// Everything about a table that every row of it reads.
struct TableFacts {
    const ExtractedTable* table = nullptr; // the table as read (unstacked)
    std::vector<ColumnRole> roles;
    int headerRows = 0;
    bool dotThousands = false;
    std::vector<Range> extents;
    std::set<int> moneyLooking;
    std::set<int> dateLooking;
    std::vector<int> descriptionColumns;
    bool hasDateRole = false;
    bool hasCreditColumn = false;
    bool hasBalanceColumn = false;
    bool hasAmountColumn = false;
    int bodyStart = 0;
    std::optional<int> indicator;                        // set only while the indicator applies
    std::vector<std::optional<SplitDate>> embeddedDates; // by row, when used
    std::set<std::pair<int, int>> identifiers; // (row, column) under an identifier's label
    bool zeroDetailLine = false;
    bool repairCandidates = false;
    bool sectionSigns = false;   // section headings sign the unsigned amount column
    std::set<int> letterColumns; // amount columns whose amounts print a debit or credit letter
    // The description columns whose printer cut words at the line's end.
    std::map<int, WrappedDescriptions::ColumnWraps> cutWords;
    // Of two or more date columns, the one whose heading names the
    // transaction's own date (see transactionDateColumn).
    std::optional<int> transactionDate;
};

// A table's entry and what its rows are read against.
struct PreparedTable {
    StatementTableEntry entry;
    TableFacts facts; // points into entry
    int lastRow = 0;  // the rows from here on are not read
};

// The state of one row while its cells are read.
struct RowState {
    int row = 0; // in the table
    std::vector<std::string> texts;
    std::string rowText; // lower-cased
    std::optional<double> amount;
    std::optional<double> debit;
    std::optional<double> credit;
    std::optional<double> balance;
    std::optional<AmountSource> amountColumn;
    std::optional<int> balanceColumn;
    std::optional<std::string> letterRestored; // the cell whose debit letter read as a 5
    // A balance line a scan ran into this row: its lower-cased words and amount.
    std::optional<std::pair<std::string, double>> mergedBalanceLine;
    std::optional<std::string> dateText;
    std::optional<int> dateColumn; // the cell dateText was read from
    std::vector<std::string> descriptionParts;
    // The description columns the first and the last of those parts come from.
    std::optional<int> firstDescriptionColumn;
    std::optional<int> lastDescriptionColumn;
    // How many of the parts, the last ones, come from columns after the first.
    std::size_t laterColumnParts = 0;
    std::optional<std::vector<double>> amountCandidates;
    std::optional<std::vector<double>> balanceCandidates;
    bool amountFromDescriptionEnd = false;
    // Text the user typed into a money cell that reads as no amount.
    std::optional<std::string> unreadTypedAmount;
    // Whether rowText names a balance, as worked out for that text when the
    // row's cells were read; a text changed since is asked again.
    std::optional<std::pair<std::string, bool>> balanceNamed;
};

bool namesBalance(const RowState& row) {
    if (row.balanceNamed && row.balanceNamed->first == row.rowText)
        return row.balanceNamed->second;
    return BalanceLines::namesBalance(row.rowText);
}

int bodyStartRow(const ExtractedTable& table, const std::vector<ColumnRole>& roles,
                 int headerRows) {
    const auto money = moneyColumnIndices(roles, 0, static_cast<int>(roles.size()));
    for (int j = std::min(headerRows + 10, table.rowCount()) - 1; j >= headerRows; --j) {
        if (!repeatsHeader(j, money, table, roles))
            continue;
        for (int r = headerRows; r < j; ++r)
            if (rowHasLeadingDate(r, table))
                return headerRows;
        return j + 1;
    }
    return headerRows;
}

std::optional<int> applyingIndicator(const ExtractedTable& table,
                                     const std::vector<ColumnRole>& roles, int headerRows) {
    if (!RuleSwitch::isRuleEnabled(Rule::indicatorColumn))
        return std::nullopt;
    const auto column = findIndicatorColumn(table, headerRows);
    if (!column)
        return std::nullopt;
    if (moneyColumnRoles(roles).size() == 1)
        return column;
    if (RuleSwitch::isRuleEnabled(Rule::shortIndicatorColumn) &&
        amountColumnsExcept(roles, 0, static_cast<int>(roles.size()), *column).size() == 1)
        return column;
    return std::nullopt;
}

std::vector<std::optional<SplitDate>> embeddedDatesOf(const TableFacts& facts) {
    const ExtractedTable& table = *facts.table;
    std::vector<std::optional<SplitDate>> dates(static_cast<std::size_t>(table.rowCount()));
    if (facts.hasDateRole || facts.descriptionColumns.empty() ||
        !RuleSwitch::isRuleEnabled(Rule::embeddedDateSplit))
        return {};
    std::vector<int> candidates;
    for (int r = facts.headerRows; r < table.rowCount(); ++r)
        if (rowHasMoneyAmount(r, table, facts.roles, facts.dotThousands, facts.moneyLooking))
            candidates.push_back(r);
    if (candidates.size() < fewestDateCandidates) {
        candidates.clear();
        for (int r = facts.headerRows; r < table.rowCount(); ++r)
            candidates.push_back(r);
    }
    if (candidates.size() < fewestDateCandidates)
        return {};
    const auto column = static_cast<std::size_t>(facts.descriptionColumns.front());
    for (int r = facts.headerRows; r < table.rowCount(); ++r) {
        const auto& cells = table.rows[static_cast<std::size_t>(r)];
        if (column < cells.size() && cells[column].text)
            dates[static_cast<std::size_t>(r)] = splitLeadingDate(*cells[column].text, true);
    }
    const auto found = std::count_if(candidates.begin(), candidates.end(), [&](int r) {
        return dates[static_cast<std::size_t>(r)].has_value();
    });
    if (double(found) < datedRowShare * double(candidates.size()))
        return {};
    return dates;
}

// A column signs its amounts by a trailing debit or credit letter when at
// least this many of them end in one (and more than those without): enough
// that a letter is no stray mark. Reason for the value not recorded.
constexpr int fewestLetterSignAmounts = 3;

// The amount columns most of whose amounts end in a debit or credit letter
// ("100,95 S", "3.612,70 H"): at least three, and more than the amounts without.
std::set<int> letterSignColumns(const ExtractedTable& table, const std::vector<ColumnRole>& roles,
                                int headerRows, bool dotThousands) {
    std::set<int> columns;
    if (!RuleSwitch::isRuleEnabled(Rule::shLetterDigit))
        return columns;
    for (std::size_t c = 0; c < roles.size(); ++c) {
        if (roles[c] != ColumnRole::amount)
            continue;
        int lettered = 0;
        int others = 0;
        for (int r = headerRows; r < table.rowCount(); ++r) {
            const auto& cells = table.rows[static_cast<std::size_t>(r)];
            if (c >= cells.size() || !cells[c].text)
                continue;
            const std::string& text = *cells[c].text;
            if (AmountParser::endsWithSignLetter(text))
                ++lettered;
            else if (AmountParser::amountInText(text, dotThousands))
                ++others;
        }
        if (lettered >= fewestLetterSignAmounts && lettered > others)
            columns.insert(static_cast<int>(c));
    }
    return columns;
}

// How a date column's heading ranks it as the row's date: the transaction's
// own date (its purchase, its operation) before a plain date, and a plain
// date before the day the bank posted, booked or valued it.
int dateHeadingRank(std::string_view heading) {
    const Lexicon::Text folded(heading);
    if (Lexicon::contains(Lexicon::Term::ownDateHeading, folded))
        return 0;
    if (Lexicon::contains(Lexicon::Term::bankDateHeading, folded))
        return 2;
    return 1;
}

// Of a table's two or more date columns whose first is headed as the day the
// bank posted, booked or valued the transaction, the one whose heading names
// the transaction's own date, or failing that a plain date; nothing when one
// or none has the date role or the first is not headed so (the first then
// stands, as it always has).
std::optional<int> transactionDateColumn(const ExtractedTable& table,
                                         const std::vector<ColumnRole>& roles, int headerRows) {
    if (!RuleSwitch::isRuleEnabled(Rule::transactionDateColumn))
        return std::nullopt;
    std::vector<std::pair<int, int>> ranked; // rank, column
    for (std::size_t c = 0; c < roles.size(); ++c) {
        if (roles[c] != ColumnRole::date)
            continue;
        std::string heading;
        for (int r = 0; r < std::min(headerRows, table.rowCount()); ++r) {
            const auto& row = table.rows[static_cast<std::size_t>(r)];
            if (c < row.size() && row[c].text)
                heading += *row[c].text + " ";
        }
        ranked.emplace_back(dateHeadingRank(heading), static_cast<int>(c));
    }
    if (ranked.size() < 2)
        return std::nullopt;
    const auto best = std::min_element(ranked.begin(), ranked.end());
    if (ranked.front().first < 2 || best->first == ranked.front().first)
        return std::nullopt;
    return best->second;
}

TableFacts tableFacts(const StatementTableEntry& entry, const ExtractedTable& original) {
    TableFacts facts;
    facts.table = &entry.table();
    facts.roles = entry.roles;
    facts.headerRows = entry.firstDataRow;
    facts.dotThousands = entry.dotThousands;
    const ExtractedTable& table = entry.table();
    facts.extents = ContinuationRegrid::columnTextExtents(table, facts.headerRows);
    for (int c = 0; c < table.columnCount(); ++c) {
        if (looksLikeMoneyColumn(c, table, facts.headerRows))
            facts.moneyLooking.insert(c);
        if (looksLikeDateColumn(c, table, facts.headerRows))
            facts.dateLooking.insert(c);
    }
    const int columns = static_cast<int>(facts.roles.size());
    facts.descriptionColumns = descriptionColumnIndices(facts.roles, 0, columns);
    facts.hasDateRole = hasRole(facts.roles, ColumnRole::date);
    facts.hasCreditColumn = hasRole(facts.roles, ColumnRole::credit);
    facts.hasBalanceColumn = hasRole(facts.roles, ColumnRole::balance);
    facts.hasAmountColumn = !moneyColumnRoles(facts.roles).empty();
    facts.bodyStart = bodyStartRow(table, facts.roles, facts.headerRows);
    facts.indicator = applyingIndicator(table, facts.roles, facts.headerRows);
    facts.embeddedDates = embeddedDatesOf(facts);
    facts.identifiers = labelledIdentifierCells(table);
    facts.sectionSigns = sectionsMaySign(table, facts.roles);
    facts.zeroDetailLine = RuleSwitch::isRuleEnabledForTable(Rule::zeroDetailLine, original);
    facts.repairCandidates = RuleSwitch::isRuleEnabledForTable(Rule::repairCandidates, original);
    facts.letterColumns =
        letterSignColumns(table, facts.roles, facts.headerRows, facts.dotThousands);
    facts.transactionDate = transactionDateColumn(table, facts.roles, facts.headerRows);
    for (const int column : facts.descriptionColumns) {
        WrappedDescriptions::ColumnWraps wraps(table, column, facts.headerRows);
        if (wraps.cutsWords())
            facts.cutWords.emplace(column, std::move(wraps));
    }
    return facts;
}

const Cell* cellAt(const std::vector<Cell>& cells, int column) {
    if (column < 0 || static_cast<std::size_t>(column) >= cells.size())
        return nullptr;
    return &cells[static_cast<std::size_t>(column)];
}

// A long identifier, or an account or reference number printed as a bare run
// of seven or more digits: a statement writes its amounts with separators or
// decimals.
bool isIdentifier(std::string_view text) {
    using threshold::accountNumberNotMoney::accountNumberDigits;
    using threshold::identifierNotMoney::identifierDigits;
    const auto atLeastDigits = [](int digits) {
        return text::Regex("^\\d{" + std::to_string(digits) + ",}$");
    };
    static const text::Regex longIdentifier = atLeastDigits(identifierDigits);
    static const text::Regex bareNumber = atLeastDigits(accountNumberDigits);
    const std::string_view trimmed = text::trimWhitespace(text);
    // An ASCII text is judged without the patterns; digits of other scripts
    // count too, so any other text goes to them.
    if (text::isAscii(trimmed)) {
        const bool digits =
            !trimmed.empty() && std::all_of(trimmed.begin(), trimmed.end(),
                                            [](char c) { return c >= '0' && c <= '9'; });
        return digits && (trimmed.size() >= identifierDigits ||
                          (RuleSwitch::isRuleEnabled(Rule::accountNumberNotMoney) &&
                           trimmed.size() >= accountNumberDigits));
    }
    return longIdentifier.matches(trimmed) ||
           (RuleSwitch::isRuleEnabled(Rule::accountNumberNotMoney) && bareNumber.matches(trimmed));
}

// In a column whose amounts print a debit or credit letter, a two-decimal
// amount that runs to a third decimal 5 and prints no letter is the debit
// letter misread ("100,485" for "100,48 S"). The column's other amounts are the
// ground for that reading, not its proof: the row keeps the digit's reading
// as a candidate and stays unconfirmed until the balance proves the letter.
bool readLetterReadAsFive(RowState& row, const std::string& cellText, const TableFacts& facts,
                          bool card) {
    if (row.amount)
        return false;
    const auto restored = AmountParser::debitLetterReadAsFive(cellText, facts.dotThousands);
    if (!restored)
        return false;
    const auto value = AmountParser::amountInText(*restored, facts.dotThousands);
    if (!value)
        return false;
    const double letter = signedAmountColumnValue(*restored, *value, card);
    std::vector<double> readings{letter};
    if (const auto plain = AmountParser::amountInText(cellText, facts.dotThousands);
        plain && !moneyAgrees(*plain, letter))
        readings.push_back(signedAmountColumnValue(cellText, *plain, card));
    row.amount = row.amount.value_or(0) + letter;
    row.amountCandidates = std::move(readings);
    row.letterRestored = cellText;
    return true;
}

void readCells(RowState& row, const TableFacts& facts, int r, bool card) {
    const auto& cells = facts.table->rows[static_cast<std::size_t>(r)];
    const std::size_t count = std::min(row.texts.size(), facts.roles.size());
    for (std::size_t k = 0; k < count; ++k) {
        const std::string& cellText = row.texts[k];
        const int column = static_cast<int>(k);
        if (cellText.empty() || facts.indicator == column)
            continue;
        const ColumnRole role = facts.roles[k];
        if (isAmountRole(role)) {
            if (RuleSwitch::isRuleEnabled(Rule::identifierNotMoney) && isIdentifier(cellText))
                continue;
            if (facts.identifiers.contains({r, column}))
                continue;
            row.amountColumn = AmountSource{column, role};
            if (facts.letterColumns.contains(column) &&
                readLetterReadAsFive(row, cellText, facts, card))
                continue;
            const auto value = AmountParser::amountInText(cellText, facts.dotThousands);
            if (!value) {
                // A value the user typed is never dropped with its row.
                if (const Cell* cell = k < cells.size() ? &cells[k] : nullptr;
                    cell && cell->typedByUser())
                    row.unreadTypedAmount = cellText;
                continue;
            }
            if (role == ColumnRole::credit) {
                row.credit = std::abs(*value);
                row.amount = row.amount.value_or(0) + std::abs(*value);
            } else if (role == ColumnRole::debit) {
                row.debit = std::abs(*value);
                row.amount = row.amount.value_or(0) - std::abs(*value);
            } else {
                row.amount =
                    row.amount.value_or(0) + signedAmountColumnValue(cellText, *value, card);
            }
        } else if (role == ColumnRole::balance) {
            row.balanceColumn = column;
            row.balance = AmountParser::amountInText(cellText, facts.dotThousands);
        } else if (role == ColumnRole::date) {
            if (!row.dateText || facts.transactionDate == column) {
                row.dateText =
                    std::string(text::trimWhitespace(CellText::withoutPostingDateMark(cellText)));
                row.dateColumn = column;
            }
        } else if (role == ColumnRole::description) {
            row.descriptionParts.push_back(cellText);
            if (row.firstDescriptionColumn)
                ++row.laterColumnParts;
            else
                row.firstDescriptionColumn = column;
            row.lastDescriptionColumn = column;
        }
    }
}

void applyColumnValue(RowState& row, ColumnRole role, double value, bool card,
                      std::string_view printed) {
    if (role == ColumnRole::credit) {
        row.credit = std::abs(value);
        row.amount = std::abs(value);
    } else if (role == ColumnRole::debit) {
        row.debit = std::abs(value);
        row.amount = -std::abs(value);
    } else {
        row.amount = signedAmountColumnValue(printed, value, card);
    }
}

// An amount printed at the start or the end of a description, on a row that
// prints its balance but no readable amount.
void readAmountInDescription(RowState& row, const TableFacts& facts, int r, bool card) {
    if (row.amount || !row.balance)
        return;
    static const text::Regex lead(R"(^[-−]?\d{1,3}(,\d{3})*\.\d{2}(?=\s))");
    static const text::Regex tail(R"(^[-−]?\d{1,3}(,\d{3})*\.\d{2}$)");
    if (RuleSwitch::isRuleEnabled(Rule::amountDescLead) && !row.descriptionParts.empty()) {
        std::string& first = row.descriptionParts.front();
        if (const auto match = lead.firstMatch(first)) {
            if (const auto value =
                    AmountParser::amountInText(match->text(first), facts.dotThousands)) {
                if (facts.hasCreditColumn) {
                    row.credit = std::abs(*value);
                    row.amount = std::abs(*value);
                } else {
                    row.amount = *value;
                }
                first = std::string(
                    text::trimWhitespace(std::string_view(first).substr(match->range.end)));
                return;
            }
        }
    }
    if (!RuleSwitch::isRuleEnabled(Rule::amountDescTail))
        return;
    const auto& cells = facts.table->rows[static_cast<std::size_t>(r)];
    for (const int column : facts.descriptionColumns) {
        const Cell* cell = cellAt(cells, column);
        if (!cell || !cell->text)
            continue;
        const auto fragment = descriptionRightmostFragment(*cell);
        if (!fragment || !cell->text->ends_with(" " + fragment->text) ||
            !tail.matches(fragment->text))
            continue;
        const auto value = AmountParser::amountInText(fragment->text, facts.dotThousands);
        if (!value)
            continue;
        const auto target = moneyColumnUnderFragment(
            facts.roles, 0, static_cast<int>(facts.roles.size()), facts.extents, *fragment);
        if (!target)
            continue;
        const auto part =
            std::find(row.descriptionParts.begin(), row.descriptionParts.end(), *cell->text);
        if (part == row.descriptionParts.end())
            continue;
        applyColumnValue(row, facts.roles[static_cast<std::size_t>(*target)], *value, card,
                         fragment->text);
        *part = std::string(text::trimWhitespace(
            std::string_view(*part).substr(0, part->size() - fragment->text.size())));
        row.amountFromDescriptionEnd = true;
        return;
    }
}

// A total of the rows above ("Total payments 1,718.84", "Summe Soll").
bool isTotalsLine(const RowState& row) {
    if (const auto first = firstNonEmptyText(row.texts)) {
        // "Summe Gutschriften": the total's word opens the line in German.
        const LineWords line(*first);
        if (line.opensAsTotal() || line.firstWordIsTotal())
            return true;
    }
    if (!RuleSwitch::isRuleEnabled(Rule::totalsLine) || row.dateText || row.balance)
        return false;
    return LineWords(row.rowText).holdsTotalWord();
}

bool isNonTransactionLine(const RowState& row) {
    return namesBalance(row) || isTotalsLine(row);
}

// The words a date's cell holds after the date on its line when they run on
// into the description beside it, a word gap apart: the description's first
// words, cut off by the column's edge. A code standing a column gap apart from
// the description ("VIS", "DD") is no part of it, nor are the cell's words on
// other lines.
std::optional<std::string> wordsRunningOn(const RowState& row, const TableFacts& facts) {
    if (!row.dateColumn || !row.firstDescriptionColumn)
        return std::nullopt;
    const auto& cells = facts.table->rows[static_cast<std::size_t>(row.row)];
    const Cell* dateCell = cellAt(cells, *row.dateColumn);
    const Cell* descriptionCell = cellAt(cells, *row.firstDescriptionColumn);
    if (!dateCell || !descriptionCell)
        return std::nullopt;
    const auto level = [](const TextFragment& a, const TextFragment& b) {
        return a.bbox().midY() > b.bbox().y && a.bbox().midY() < b.bbox().maxY();
    };
    // Words stand apart by a space, narrower than one of their letters;
    // columns stand further apart.
    const auto letterWidth = [](const TextFragment& a, const TextFragment& b) {
        const auto letters = text::graphemeCount(a.text) + text::graphemeCount(b.text);
        return letters == 0 ? 0.0 : (a.bbox().width + b.bbox().width) / double(letters);
    };
    for (const auto& word : dateCell->fragments)
        for (const auto& next : descriptionCell->fragments) {
            const double gap = next.bbox().x - word.bbox().maxX();
            if (!level(word, next) || gap < 0 || gap >= letterWidth(word, next))
                continue;
            std::vector<TextFragment> line;
            for (const auto& fragment : dateCell->fragments)
                if (level(fragment, word))
                    line.push_back(fragment);
            std::stable_sort(line.begin(), line.end(),
                             [](const auto& a, const auto& b) { return a.bbox().x < b.bbox().x; });
            const auto split = splitLeadingDate(joinedText(line), false);
            if (!split || split->rest.empty() || parsesAsDate(split->rest))
                return std::nullopt;
            return split->rest;
        }
    return std::nullopt;
}

void settleDate(RowState& row, const TableFacts& facts) {
    if (row.dateText && RuleSwitch::isRuleEnabled(Rule::timeBeforeDate)) {
        const auto words = text::splitWhitespace(*row.dateText);
        std::vector<std::string> owned(words.begin(), words.end());
        const auto times = leadingTimeWords(owned);
        if (!times.empty() && times.size() < owned.size()) {
            const std::string rest = joinedWords(std::vector<std::string_view>(
                words.begin() + std::ptrdiff_t(times.size()), words.end()));
            if (parsesAsDate(rest))
                row.dateText = rest;
        }
    }
    if (row.dateText && RuleSwitch::isRuleEnabled(Rule::embeddedDate)) {
        if (const auto split = splitLeadingDate(*row.dateText, false)) {
            row.dateText = split->date;
            if (row.descriptionParts.empty())
                row.descriptionParts = {split->rest};
            else if (const auto words = RuleSwitch::isRuleEnabled(Rule::dateCellRunOn)
                                            ? wordsRunningOn(row, facts)
                                            : std::nullopt)
                row.descriptionParts.insert(row.descriptionParts.begin(), *words);
        } else if (!parsesAsDate(*row.dateText)) {
            if (const auto found = findDateInTexts({*row.dateText}))
                row.dateText = *found;
        }
    }
    if (RuleSwitch::isRuleEnabled(Rule::firstDateColumn) && !facts.dateLooking.empty()) {
        const auto dateRole = std::find(facts.roles.begin(), facts.roles.end(), ColumnRole::date);
        if (dateRole == facts.roles.end())
            return;
        const int d = *facts.dateLooking.begin();
        const auto k = static_cast<int>(dateRole - facts.roles.begin());
        const auto role = roleAt(facts.roles, d);
        const bool otherRole = !role || (*role != ColumnRole::description && !isAmountRole(*role) &&
                                         *role != ColumnRole::balance);
        if (d < k && static_cast<std::size_t>(d) < row.texts.size() && otherRole &&
            parsesAsDate(row.texts[static_cast<std::size_t>(d)]))
            row.dateText = row.texts[static_cast<std::size_t>(d)];
    }
}

std::vector<double> readingsOf(const RowState& row, const TableFacts& facts, int r, int column) {
    const auto& cells = facts.table->rows[static_cast<std::size_t>(r)];
    const Cell* cell = cellAt(cells, column);
    if (!cell)
        return {};
    const std::optional<std::string> override =
        static_cast<std::size_t>(column) < row.texts.size()
            ? std::optional(row.texts[static_cast<std::size_t>(column)])
            : std::nullopt;
    return cellCandidateReadings(cell->text, override, cell->fragments, facts.dotThousands,
                                 cellTextIsRecognised(cells, column));
}

std::string textAt(const RowState& row, int column) {
    return static_cast<std::size_t>(column) < row.texts.size()
               ? row.texts[static_cast<std::size_t>(column)]
               : std::string();
}

bool hasColonOrSemicolon(std::string_view text) {
    return text.find_first_of(":;") != std::string_view::npos;
}

// A money text of fewer digits gets no candidate readings. Reason for the
// value not recorded.
constexpr int fewestRepairDigits = 3;

void readAmountCandidates(RowState& row, const TableFacts& facts, int r, bool card) {
    if (row.amount || !facts.repairCandidates || !row.amountColumn)
        return;
    const std::string printed = textAt(row, row.amountColumn->column);
    if (digitsOnly(printed).size() < fewestRepairDigits)
        return;
    if (hasColonOrSemicolon(printed) && !row.balance && !facts.hasBalanceColumn)
        return;
    std::vector<double> readings = readingsOf(row, facts, r, row.amountColumn->column);
    for (double& reading : readings) {
        if (row.amountColumn->role == ColumnRole::credit)
            reading = std::abs(reading);
        else if (row.amountColumn->role == ColumnRole::debit)
            reading = -std::abs(reading);
        else
            reading = signedAmountColumnValue(printed, reading, card);
    }
    if (readings.empty())
        return;
    row.amount = readings.front();
    row.amountCandidates = std::move(readings);
}

void findDateAnywhere(RowState& row, const TableFacts& facts) {
    if (row.dateText || !row.amount || !RuleSwitch::isRuleEnabled(Rule::dateAnywhere))
        return;
    const bool excludeDescription = facts.headerRows > 0 && !facts.hasDateRole &&
                                    facts.dateLooking.empty() && !facts.descriptionColumns.empty();
    const auto columns =
        dateSearchColumns(facts.roles, 0, static_cast<int>(row.texts.size()), excludeDescription);
    std::vector<std::string> searched;
    for (const int column : columns) {
        const std::string& candidate = row.texts[static_cast<std::size_t>(column)];
        searched.push_back(candidate);
        if (candidate.empty())
            continue;
        if (const auto split = splitLeadingDate(candidate, false)) {
            row.dateText = split->date;
            if (row.descriptionParts.empty())
                row.descriptionParts = {split->rest};
            return;
        }
    }
    const bool onlySearched = RuleSwitch::isRuleEnabled(Rule::dateNotMoney) || excludeDescription;
    if (const auto found = findDateInTexts(onlySearched ? searched : row.texts))
        row.dateText = *found;
}

void readBalanceCandidates(RowState& row, const TableFacts& facts, int r) {
    if (row.balance || !facts.repairCandidates || !facts.hasBalanceColumn || !row.balanceColumn)
        return;
    const std::string printed = textAt(row, *row.balanceColumn);
    if (digitsOnly(printed).size() < fewestRepairDigits)
        return;
    if (!row.amount && hasColonOrSemicolon(printed) && !facts.hasAmountColumn)
        return;
    auto readings = readingsOf(row, facts, r, *row.balanceColumn);
    if (readings.empty())
        return;
    row.balance = readings.front();
    row.balanceCandidates = std::move(readings);
}

// The balance the account's transactions read so far bring the opening balance to.
std::optional<double> runningBalance(const ExtractionRun& run) {
    if (!run.openingBalance)
        return std::nullopt;
    return *run.openingBalance + accountAmountSum(run);
}

// Whether a line that opens an account's balances, read after an account
// closed with its last transaction, starts the next account: its figure is
// not where the closed account stopped, so it carries nothing on. Lines that
// carry a balance over a page break never start one.
bool opensAnotherAccount(const Lexicon::Text& line, std::optional<double> value,
                         const ExtractionRun& run) {
    if (!value || accountIsEmpty(run) || !run.closingBalance || run.closingPending ||
        run.closingAfter != run.transactions.size() ||
        !RuleSwitch::isRuleEnabled(Rule::openingStartsAccount))
        return false;
    if (Lexicon::containsBroken(Lexicon::Term::carryWord, line) ||
        Lexicon::containsBroken(Lexicon::Term::broughtForwardMark, line) ||
        Lexicon::containsBroken(Lexicon::Term::carriedForwardMark, line))
        return false;
    return !moneyAgrees(*value, *run.closingBalance);
}

// The opening balance of the account being read, or of the one waiting for
// its first transaction, unless it has one.
void takeOpening(const RowState& row, std::optional<double> value, ExtractionRun& run) {
    if (run.pendingAccount) {
        if (!run.pendingAccount->opening)
            run.pendingAccount->opening = value;
        return;
    }
    if (run.openingBalance)
        return;
    run.openingBalance = value;
    if (!value && row.amountColumn)
        run.unreadOpening =
            AmountParser::lostDecimalMarkReading(textAt(row, row.amountColumn->column));
}

// The balance a line carries on while the account is being read: the closing
// balance unless a later transaction moves it on.
void takeCarriedBalance(double value, ExtractionRun& run) {
    if (run.closingBalance && !run.closingPending)
        return;
    run.closingBalance = value;
    run.closingPending =
        RuleSwitch::isRuleEnabled(Rule::carriedForwardClosing) && !accountIsEmpty(run);
    run.closingAfter = run.transactions.size();
}

// Opening and closing balance lines, and dropped rows that may be one.
void readBalanceLine(const RowState& row, ExtractionRun& run) {
    const LineWords line(row.rowText);
    const auto printed = line.balancePhrases();
    const std::optional<double> value = row.balance ? row.balance : row.amount;
    const auto kind = BalanceLines::balanceLineKind(row.rowText);
    const bool opens = printed.opening || kind == BalanceLines::Kind::opening ||
                       (kind == BalanceLines::Kind::dated && accountIsEmpty(run));
    if (opens && opensAnotherAccount(line.text(), value, run))
        run.pendingAccount.emplace();
    if (opens && accountIsEmpty(run))
        takeOpening(row, value, run);
    const bool closesFinally = printed.closing || kind == BalanceLines::Kind::closing ||
                               (kind == BalanceLines::Kind::dated && !accountIsEmpty(run));
    const bool carries = printed.carriedForward;
    if (!(closesFinally || carries) || !value)
        return;
    if (carries && !closesFinally) {
        takeCarriedBalance(*value, run);
        return;
    }
    run.closingBalance = value;
    run.closingPending = false;
    run.closingAfter = run.transactions.size();
}

// A line of a balance word and figures only (BalanceLines.h), read by the
// figures around it: the opening of an account with no transaction yet, and
// later a balance carried on where the running balance reaches its figure.
// A figure the running balance does not reach leaves the line a transaction
// ("Solde 12,00" settling a bill).
bool readStandingBalanceLine(const RowState& row, ExtractionRun& run) {
    const std::optional<double> value = row.balance ? row.balance : row.amount;
    if (!value || !BalanceLines::isStandingBalanceLine(row.rowText))
        return false;
    if (accountIsEmpty(run)) {
        takeOpening(row, value, run);
        return true;
    }
    const std::optional<double> reached =
        run.transactions.back().balance ? run.transactions.back().balance : runningBalance(run);
    if (!reached || !moneyAgrees(*reached, *value))
        return false;
    takeCarriedBalance(*value, run);
    return true;
}

// A line above the first transaction that names a balance and prints no
// date ("LAST MONTH'S BALANCE 484.05", "Balance 1,200.00") carries the
// opening balance in, whatever words it says it with.
bool isUndatedBalanceLine(const RowState& row, const ExtractionRun& run) {
    if (row.dateText || !accountIsEmpty(run) || !(row.amount || row.balance))
        return false;
    return LineWords(row.rowText).holdsWordOf(Lexicon::Term::balanceWord);
}

// An undated line whose amount is the running balance and whose words, however
// misread, name a balance carries the balance on: it is no transaction. An
// amount the running balance does not prove leaves the line a transaction.
//
// An opening balance whose figure lost its decimal mark is read with two
// decimals when such a line proves it: its amount less the rows above.
bool isProvedCarryLine(const RowState& row, ExtractionRun& run) {
    if (row.dateText || !row.amount || !RuleSwitch::isRuleEnabled(Rule::provedCarryLines) ||
        !BalanceLines::namesBalanceLoosely(row.rowText))
        return false;
    if (const auto balance = runningBalance(run))
        return moneyAgrees(*balance, *row.amount);
    if (!run.unreadOpening || !moneyAgrees(*run.unreadOpening + accountAmountSum(run), *row.amount))
        return false;
    run.openingBalance = run.unreadOpening;
    return true;
}

// The row below a balance line that printed no amount, when it holds nothing
// but an amount: the line's amount, which a slanted page set a little lower
// than its words. The line and its amount read as one balance line.
std::optional<RowState> balanceLineWithAmountBelow(const RowState& row, const TableFacts& facts,
                                                   int r, const ExtractionRun& run) {
    const auto& above = run.valuelessBalanceLine;
    if (!above || above->table != facts.table->id || above->row != r - 1 || row.dateText ||
        !(row.amount || row.balance) || !row.descriptionParts.empty() ||
        !RuleSwitch::isRuleEnabled(Rule::balanceAmountBelow))
        return std::nullopt;
    RowState joined = row;
    joined.rowText = above->text + " " + row.rowText;
    return joined;
}

// The two amounts a cell holds side by side ("333,55 S 899,82 H"): the one
// way of cutting its words in two that leaves an amount on either side.
std::optional<std::pair<std::string, std::string>> twoAmounts(std::string_view cell,
                                                              bool dotThousands) {
    const auto words = text::splitPieces(cell, ' ');
    std::optional<std::pair<std::string, std::string>> found;
    for (std::size_t cut = 1; cut < words.size(); ++cut) {
        const auto join = [&](std::size_t from, std::size_t to) {
            std::string joined;
            for (std::size_t i = from; i < to; ++i)
                joined += (i > from ? " " : "") + std::string(words[i]);
            return joined;
        };
        std::string left = join(0, cut);
        std::string right = join(cut, words.size());
        if (!AmountParser::amountInText(left, dotThousands) ||
            !AmountParser::amountInText(right, dotThousands))
            continue;
        if (found)
            return std::nullopt;
        found = std::pair{std::move(left), std::move(right)};
    }
    return found;
}

// A closing or carry line that a scan ran into the dated row above it
// ("Dauerauftrag Sparplan Depot Neuer Kontostand vom 31.05.2023" over
// "333,55 S 899,82 H"): the words before the balance phrase and the first
// amount are the transaction, the phrase and the second amount the balance
// line. Taken only when the running balance with the transaction reaches the
// second amount, which proves both.
void splitMergedBalanceLine(RowState& row, const TableFacts& facts, bool card,
                            const ExtractionRun& run) {
    if (row.amount || !row.dateText || !row.amountColumn ||
        row.amountColumn->role != ColumnRole::amount || row.descriptionParts.empty() ||
        !RuleSwitch::isRuleEnabled(Rule::mergedBalanceLine))
        return;
    const auto opening = runningBalance(run);
    const auto amounts = twoAmounts(textAt(row, row.amountColumn->column), facts.dotThousands);
    if (!opening || !amounts)
        return;
    const std::string description = joinedWithSpaces(row.descriptionParts);
    const Lexicon::Text folded(description);
    const std::string& lower = folded.caseFolded();
    const auto closing = Lexicon::earliest(Lexicon::Term::closingBalance, folded);
    const auto carried = Lexicon::earliest(Lexicon::Term::carriedForward, folded);
    const std::size_t at =
        std::min(closing.value_or(std::string::npos), carried.value_or(std::string::npos));
    // Folding keeps the byte length of the letters these phrases use.
    if (at == std::string::npos || at == 0 || lower.size() != description.size())
        return;
    const double amount = signedAmountColumnValue(
        amounts->first, *AmountParser::amountInText(amounts->first, facts.dotThousands), card);
    const double balance = *AmountParser::amountInText(amounts->second, facts.dotThousands);
    if (!moneyAgrees(*opening + amount, balance))
        return;
    row.amount = amount;
    row.descriptionParts = {std::string(text::trimWhitespace(description.substr(0, at)))};
    std::string line = lower.substr(at);
    if (const std::size_t inRow = row.rowText.find(line); inRow != std::string::npos)
        row.rowText.erase(inRow, line.size());
    row.mergedBalanceLine = std::pair{std::move(line), balance};
}

std::optional<int> pageOfRow(const std::vector<Cell>& cells) {
    for (const auto& cell : cells)
        if (!cell.fragments.empty())
            return cell.fragments.front().provenance.page;
    return std::nullopt;
}

bool hasFilledDownFragment(const std::vector<Cell>& cells) {
    return std::any_of(cells.begin(), cells.end(), [](const Cell& cell) {
        return std::any_of(cell.fragments.begin(), cell.fragments.end(), [](const auto& fragment) {
            return fragment.provenance.source == TextSource::filledDown;
        });
    });
}

// A description cell whose lines continue words cut at the column's edge
// reads with those lines joined without a space.
void rejoinCutWords(RowState& row, const TableFacts& facts, const std::vector<Cell>& cells) {
    for (const auto& [column, wraps] : facts.cutWords) {
        const auto k = static_cast<std::size_t>(column);
        if (k >= row.texts.size() || k >= cells.size())
            continue;
        const auto lines = WrappedDescriptions::printedLines(cells[k].fragments);
        if (lines.size() > 1 && row.texts[k] == WrappedDescriptions::joinedWithSpaces(lines))
            row.texts[k] = wraps.joined(lines);
    }
}

// Whether a continuation row's first line continues the word that the last
// transaction's description ends in, cut at the column's edge.
bool continuesCutWord(const RowState& row, const TableFacts& facts,
                      const std::optional<ExtractionRun::DescriptionEnd>& end) {
    if (!end || end->table != facts.table->id || row.firstDescriptionColumn != end->column)
        return false;
    const auto wraps = facts.cutWords.find(end->column);
    if (wraps == facts.cutWords.end())
        return false;
    const auto column = static_cast<std::size_t>(end->column);
    const auto& above = facts.table->rows[static_cast<std::size_t>(end->row)];
    const auto& below = facts.table->rows[static_cast<std::size_t>(row.row)];
    if (column >= above.size() || column >= below.size())
        return false;
    const auto aboveLines = WrappedDescriptions::printedLines(above[column].fragments);
    const auto belowLines = WrappedDescriptions::printedLines(below[column].fragments);
    return !aboveLines.empty() && !belowLines.empty() &&
           wraps->second.continuesWord(aboveLines.back(), belowLines.front());
}

void noteDescriptionEnd(const RowState& row, const TableFacts& facts, ExtractionRun& run) {
    if (row.lastDescriptionColumn)
        run.descriptionEnd =
            ExtractionRun::DescriptionEnd{facts.table->id, row.row, *row.lastDescriptionColumn};
    else
        run.descriptionEnd.reset();
}

// A transaction's description parts from the columns after its first
// ("ORLANDO", "FL" beside "THE LANTERN BAKERY").
void noteLaterColumnsText(const RowState& row, const TableFacts& facts, ExtractionRun& run) {
    run.laterColumnsText.reset();
    const auto& parts = row.descriptionParts;
    if (!RuleSwitch::isRuleEnabled(Rule::continuationBeforeLaterColumns) ||
        row.laterColumnParts == 0 || row.laterColumnParts >= parts.size() ||
        !row.firstDescriptionColumn)
        return;
    run.laterColumnsText = ExtractionRun::LaterColumnsText{
        {facts.table->id, row.row, *row.firstDescriptionColumn},
        joinedWithSpaces(std::span(parts).last(row.laterColumnParts))};
}

// Adds a continuation line's text to the last transaction's description: at
// its end, or, for a line wrapped under the description's first column while
// the columns to its right hold text, after the first column's text.
void joinContinuationLine(const RowState& row, const TableFacts& facts, ExtractionRun& run) {
    std::string& description = run.transactions.back().description;
    const std::string text = joinedWithSpaces(row.descriptionParts);
    auto& later = run.laterColumnsText;
    const bool underFirstColumn = later && later->firstColumnEnd.table == facts.table->id &&
                                  row.firstDescriptionColumn == later->firstColumnEnd.column &&
                                  row.lastDescriptionColumn == later->firstColumnEnd.column &&
                                  description.size() > later->text.size() &&
                                  description.ends_with(later->text) &&
                                  description[description.size() - later->text.size() - 1] == ' ';
    if (!underFirstColumn) {
        if (!continuesCutWord(row, facts, run.descriptionEnd))
            description += ' ';
        description += text;
        later.reset();
        return;
    }
    const std::size_t at = description.size() - later->text.size() - 1;
    description.insert(at, continuesCutWord(row, facts, later->firstColumnEnd) ? text : " " + text);
    later->firstColumnEnd.row = row.row;
}

void appendTransaction(RowState& row, const TableFacts& facts, int r, ExtractionRun& run) {
    const int index = static_cast<int>(run.transactions.size());
    SourceColumns sources;
    if (!row.amountFromDescriptionEnd)
        sources.amount = row.amountColumn;
    sources.balance = row.balanceColumn;
    run.sourceColumns[index] = sources;
    if (row.amountCandidates)
        run.amountCandidates[index] = std::move(*row.amountCandidates);
    if (row.letterRestored && row.amountColumn)
        run.letterReadings.push_back(
            ChainRepair{index, row.amountColumn->column, *row.letterRestored, *row.amount, false});
    if (row.balanceCandidates)
        run.balanceCandidates[index] = std::move(*row.balanceCandidates);
    if (run.pendingAccount)
        startAccount(run);
    if (run.closingPending) {
        run.closingBalance.reset();
        run.closingPending = false;
    }
    run.continuationClosed = false;
    noteDescriptionEnd(row, facts, run);
    noteLaterColumnsText(row, facts, run);
    const auto& cells = facts.table->rows[static_cast<std::size_t>(r)];
    run.transactions.push_back(makeStatementTransaction({
        .date = row.dateText,
        .printedDate = row.dateText,
        .description = joinedWithSpaces(row.descriptionParts),
        .amount = *row.amount,
        .debit = row.debit,
        .credit = row.credit,
        .balance = row.balance,
        .table = facts.table->id,
        .row = r,
        .page = pageOfRow(cells),
        .dateFilledDown = row.dateText.has_value() && hasFilledDownFragment(cells),
    }));
    run.transactions.back().account = static_cast<int>(run.finishedAccounts.size());
}

// Closes the section a heading with its subtotal opened: its amounts keep the
// heading's sign only where they add up to the subtotal, and stay unsigned
// where they do not (a row is missing or misread, and the sign is unproved).
void closeSubtotalSection(ExtractionRun& run) {
    if (!run.sectionSubtotal)
        return;
    double sum = 0;
    for (std::size_t i = run.sectionStart; i < run.transactions.size(); ++i)
        sum += std::abs(run.transactions[i].amount);
    // Unsigned amounts read as money in; only a debit heading turned them round.
    if (std::abs(sum - *run.sectionSubtotal) > moneyTolerance && run.section == ColumnRole::debit)
        for (std::size_t i = run.sectionStart; i < run.transactions.size(); ++i)
            run.transactions[i].amount = std::abs(run.transactions[i].amount);
    run.sectionSubtotal.reset();
}

// A heading line joined by dot leaders to its section's subtotal, anywhere in
// the table ("CHECKS PAID .......... 680.66"): it opens a section whose
// amounts must add up to the subtotal.
bool opensSubtotalSection(const RowState& row, const TableFacts& facts, ExtractionRun& run) {
    if (!facts.sectionSigns || row.dateText || row.balance ||
        !RuleSwitch::isRuleEnabledForTable(Rule::sectionHeadingSubtotal, *facts.table))
        return false;
    const auto leader = SectionTableSigns::leaderHeading(joinedWithSpaces(row.texts));
    if (!leader)
        return false;
    const auto sign = sectionHeadingSign(leader->words);
    if (!sign)
        return false;
    closeSubtotalSection(run);
    run.section = sign;
    run.sectionSubtotal = leader->subtotal;
    run.sectionStart = run.transactions.size();
    return true;
}

// A heading line that opens the table or follows a section's total, naming
// which way the amounts under it go ("Deposits and additions", "Checks paid").
bool opensSection(const RowState& row, const TableFacts& facts, int r, ExtractionRun& run) {
    if (opensSubtotalSection(row, facts, run))
        return true;
    if (!facts.sectionSigns || row.amount || row.dateText || row.balance ||
        row.descriptionParts.empty() || (r != facts.headerRows && !run.continuationClosed))
        return false;
    const auto sign = sectionHeadingSign(joinedWithSpaces(row.descriptionParts));
    if (!sign)
        return false;
    closeSubtotalSection(run);
    run.section = sign;
    return true;
}

// What a row's cells say by themselves, before the rows above it are taken
// into account.
RowState readRowCells(const TableFacts& facts, int r, bool card) {
    const auto& cells = facts.table->rows[static_cast<std::size_t>(r)];
    RowState row;
    row.row = r;
    for (const auto& cell : cells)
        row.texts.push_back(cell.text.value_or(std::string()));
    row.texts = splitBalancePairs(std::move(row.texts), facts.roles, cells, facts.extents,
                                  facts.dateLooking, facts.moneyLooking);
    if (!facts.embeddedDates.empty()) {
        if (const auto& embedded = facts.embeddedDates[static_cast<std::size_t>(r)];
            embedded &&
            static_cast<std::size_t>(facts.descriptionColumns.front()) < row.texts.size()) {
            row.dateText = embedded->date;
            row.texts[static_cast<std::size_t>(facts.descriptionColumns.front())] = embedded->rest;
        }
    }
    rejoinCutWords(row, facts, cells);
    row.rowText = text::lowercased(joinedWithSpaces(row.texts));

    readCells(row, facts, r, card);
    readAmountInDescription(row, facts, r, card);
    row.balanceNamed.emplace(row.rowText, BalanceLines::namesBalance(row.rowText));
    return row;
}

// Reads a row, its cells read, after the rows above it.
void readRow(const TableFacts& facts, RowState row, bool card, ExtractionRun& run) {
    const int r = row.row;
    splitMergedBalanceLine(row, facts, card, run);
    if (opensSection(row, facts, r, run))
        return;
    if (const auto joined = balanceLineWithAmountBelow(row, facts, r, run)) {
        run.valuelessBalanceLine.reset();
        readBalanceLine(*joined, run);
        return;
    }
    run.valuelessBalanceLine.reset();
    if (isNonTransactionLine(row)) {
        // A total ends the transactions above it: the text below it (a section
        // heading such as "PURCHASES") continues none of them.
        if (isTotalsLine(row))
            run.continuationClosed = true;
        else if (!row.amount && !row.balance && namesBalance(row))
            run.valuelessBalanceLine =
                ExtractionRun::ValuelessBalanceLine{facts.table->id, r, row.rowText};
        readBalanceLine(row, run);
        return;
    }
    if (readStandingBalanceLine(row, run))
        return;
    if (isUndatedBalanceLine(row, run)) {
        takeOpening(row, row.balance ? row.balance : row.amount, run);
        return;
    }
    settleDate(row, facts);
    const bool amountPrinted = row.amount.has_value();
    readAmountCandidates(row, facts, r, card);
    if (amountPrinted)
        findDateAnywhere(row, facts);
    readBalanceCandidates(row, facts, r);

    if (row.unreadTypedAmount) {
        run.unreadAmounts.push_back(
            UnreadAmount{static_cast<int>(run.transactions.size()), *row.unreadTypedAmount});
        if (!row.amount)
            row.amount = 0;
        appendTransaction(row, facts, r, run);
        return;
    }
    if (!row.amount) {
        if (RuleSwitch::isRuleEnabled(Rule::continuationLines) && !row.descriptionParts.empty() &&
            !row.dateText && !row.balance && !run.transactions.empty() &&
            run.transactions.back().table == facts.table->id && !run.continuationClosed) {
            joinContinuationLine(row, facts, run);
            noteDescriptionEnd(row, facts, run);
        }
        return;
    }
    if (isProvedCarryLine(row, run))
        return;
    if (!row.dateText &&
        ((std::abs(*row.amount) < moneyTolerance && facts.zeroDetailLine) || r < facts.bodyStart)) {
        readBalanceLine(row, run);
        return;
    }
    if (facts.sectionSigns && run.section && row.amountColumn && !row.amountFromDescriptionEnd &&
        row.amountColumn->role == ColumnRole::amount) {
        const double magnitude = std::abs(*row.amount);
        row.amount = *run.section == ColumnRole::credit ? magnitude : -magnitude;
    }
    appendTransaction(row, facts, r, run);
    if (row.mergedBalanceLine) {
        RowState line;
        line.rowText = row.mergedBalanceLine->first;
        line.amount = row.mergedBalanceLine->second;
        readBalanceLine(line, run);
    }
}

void applyIndicatorSigns(const TableFacts& facts, std::size_t firstIndex, ExtractionRun& run) {
    const auto column = static_cast<std::size_t>(*facts.indicator);
    for (std::size_t i = firstIndex; i < run.transactions.size(); ++i) {
        auto& transaction = run.transactions[i];
        const auto& cells = facts.table->rows[static_cast<std::size_t>(transaction.row)];
        if (column >= cells.size() || !cells[column].text)
            continue;
        const auto sign = LineWords(text::trimWhitespace(*cells[column].text)).markerSign();
        const double magnitude = std::abs(transaction.amount);
        if (sign == 1) {
            transaction.amount = magnitude;
            transaction.credit = magnitude;
            transaction.debit.reset();
        } else if (sign == -1) {
            transaction.amount = -magnitude;
            transaction.debit = magnitude;
            transaction.credit.reset();
        }
    }
}

} // namespace

double signedAmountColumnValue(std::string_view printed, double value, bool cardSignConvention) {
    return cardSignConvention && !carriesSignMarker(printed) ? -value : value;
}

StatementSummary
extractTransactions(const std::vector<ExtractedTable>& tables, bool cardSignConvention,
                    const AccountStartTables& accountStartTables,
                    const std::optional<StatementDate::FoundPeriod>& statementPeriod,
                    bool monthFirst, std::optional<bool> dotThousands) {
    // What each table's rows are read against depends on that table alone: the
    // tables are prepared at once, then read in order.
    std::vector<std::optional<PreparedTable>> prepared(tables.size());
    parallelFor(0, static_cast<int>(tables.size()), [&](int t) {
        const auto i = static_cast<std::size_t>(t);
        auto entry = prepareTableEntry(tables[i], dotThousands);
        if (!entry)
            return;
        // Facts point into the entry, so they are made where it stays.
        PreparedTable& table = prepared[i].emplace();
        table.entry = std::move(*entry);
        table.facts = tableFacts(table.entry, tables[i]);
        // The rows of a payment slip continued onto the table hold no transactions.
        table.lastRow =
            paymentSlipStart(table.entry.table()).value_or(table.entry.table().rowCount());
    });

    ExtractionRun run;
    std::optional<int> lastPage; // where the table read before ends
    for (std::size_t i = 0; i < tables.size(); ++i) {
        if (!prepared[i])
            continue;
        const ExtractedTable& table = tables[i];
        // A section runs on over a page break into the next page's table, never
        // into another table of the same page.
        if (!lastPage || table.pages.empty() || table.pages.front() <= *lastPage) {
            closeSubtotalSection(run);
            run.section.reset();
        }
        if (!table.pages.empty())
            lastPage = table.pages.back();
        // Rows under a new account's heading start its own balances.
        if (accountStartTables.contains(table.id) && !accountIsEmpty(run))
            run.pendingAccount.emplace();
        const TableFacts& facts = prepared[i]->facts;
        const std::size_t firstIndex = run.transactions.size();
        // A row's cells are read by themselves, a stretch of rows at once;
        // then the rows are read in order.
        constexpr int rowsAtOnce = 512;
        std::vector<RowState> rows;
        for (int first = facts.headerRows; first < prepared[i]->lastRow; first += rowsAtOnce) {
            const int count = std::min(rowsAtOnce, prepared[i]->lastRow - first);
            rows.assign(static_cast<std::size_t>(count), RowState{});
            parallelFor(0, count, [&](int k) {
                rows[static_cast<std::size_t>(k)] =
                    readRowCells(facts, first + k, cardSignConvention);
            });
            for (RowState& row : rows)
                readRow(facts, std::move(row), cardSignConvention, run);
        }
        if (facts.indicator)
            applyIndicatorSigns(facts, firstIndex, run);
        dropRepeatedListing(table, firstIndex, run);
    }
    closeSubtotalSection(run);
    std::vector<StatementTableEntry> entries;
    for (auto& table : prepared)
        if (table)
            entries.push_back(std::move(table->entry));
    return completeSummary(std::move(run), entries, cardSignConvention, accountStartTables,
                           statementPeriod, monthFirst);
}

} // namespace vx::StatementExtractor
