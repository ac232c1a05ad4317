/*
 * Checks a statement that has been read into transactions: whether its balances follow from its
 * amounts, its dates are plausible and its totals agree with what is printed. verifyStatement
 * builds one Check and runs it once; the steps share row flags, link counters, statement flags and
 * reasons, and decideVerdict turns these into the result. The order of the steps matters: the
 * chain's direction is chosen first, the period is settled before the dates are resolved, and the
 * row list is built after the last step that flags rows. The costlier row tests are handed on as
 * functions that run only when asked for.
 */
#include "verification/StatementVerifier.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "core/DecimalText.h"
#include "core/RuleSwitch.h"
#include "statement/BalanceChainRepair.h"
#include "statement/StatementColumnLayout.h"
#include "verification/AsPrintedCheck.h"
#include "verification/DateProofChecks.h"
#include "verification/StatementVerdict.h"
#include "verification/VerifierChecks.h"
#include "verification/VerifierRowFlags.h"
#include "verification/VerifierRowPasses.h"

namespace vx::StatementVerifier {

namespace {

using StatementDate::Period;
using StatementDate::YMD;
using StatementExtractor::moneyAgrees;

// Two statement dates with years further apart than half a year cannot both
// belong to one statement's first (or last) two days.
constexpr long yearBoundaryGapDays = 184;
constexpr long periodSlackDays = 7;
// The comparison is strict, so a role guessed with a confidence of exactly 0.5 is not doubtful.
constexpr double lowRoleConfidence = 0.5;
// A period is applied to the dates only when at most this share of them fall
// outside it; with more, the period is wrong, not the dates. Reason for the
// value not recorded.
constexpr double outsidePeriodShare = 0.1;

// The shortest text that reads back as the same double, always with a decimal
// point or exponent, so 100 reads "100.0" and 12.5 "12.5".
std::string shortestDecimal(double value) {
    // Infinite and undefined values are handled first, since their text has neither a point nor an
    // "e" and would otherwise end up as "inf.0".
    if (!std::isfinite(value))
        return std::isnan(value) ? "nan" : (value > 0 ? "inf" : "-inf");
    char buffer[64];
    // The shortest form of a double takes at most 24 characters, so the buffer cannot run out and
    // the error code need not be read.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, result.ptr);
    if (text.find_first_of(".e") == std::string::npos)
        text += ".0";
    return text;
}

std::string plural(std::size_t count, std::string_view noun) {
    return std::to_string(count) + " " + std::string(noun) + (count == 1 ? "" : "s");
}

// Reasons number the transactions from 1 for the reader, while flags and lists keep the index from
// 0.
std::string transactionNumber(int index) {
    return std::to_string(static_cast<long>(index) + 1);
}

// The roles whose columns feed the chain and date checks; a doubtful guess for any other column
// raises nothing.
bool isGuessedMoneyOrDate(ColumnRole role) {
    return role == ColumnRole::date || role == ColumnRole::debit || role == ColumnRole::credit ||
           role == ColumnRole::amount || role == ColumnRole::balance;
}

// The working state of one verification: the checks in the order they run,
// each adding to the flags, counters and reasons.
class Check {
public:
    Check(const StatementSummary& summary, const std::vector<ExtractedTable>& tables,
          bool monthFirst, const std::optional<PrintedTotals>& totals,
          const std::unordered_set<Uuid>& accountStartTables, const std::optional<Period>& period,
          bool cardConvention, const VerifierRules& rules)
        : summary_(summary)
        , transactions_(summary.transactions)
        , tables_(tables)
        , monthFirst_(monthFirst)
        , totals_(totals)
        , accountStartTables_(accountStartTables)
        , period_(period)
        , cardConvention_(cardConvention)
        , rules_(rules)
        , count_(static_cast<int>(summary.transactions.size())) {}

    // Runs every step in a fixed order, as later steps read what earlier ones leave. For example,
    // endOfDayGroups takes back missingBalance flags set by balanceChain and needs days_ and the
    // table maps, and totalsWithoutRunningBalance looks at the link counter after all chain steps
    // have added to it.
    StatementVerification run(int unusedLineCount) {
        const LinkChoice choice = chooseLinkTest(transactions_);
        direction_ = choice.test;
        balanceChain();
        openingLink();
        transactionTables();
        periodForYears();
        days_ = transactionDays(transactions_, monthFirst_, yearPeriod_);
        dated_ = datedRows(days_);
        endOfDayGroups();
        missingDates();
        dateOrder();
        statementPeriod();
        chainAgainstSigns(choice.linksFound);
        reconciliation();
        printedClosing();
        rowCount();
        columnRoles();
        repairs();
        unconfirmedReads();
        // No step after this one flags a row; a flag added later would be lost from the list.
        const auto rows = rowList();
        totalsWithoutRunningBalance();
        return verdict(rows, unusedLineCount);
    }

private:
    const StatementTransaction& at(int index) const {
        return transactions_[static_cast<std::size_t>(index)];
    }

    void flag(int index, Flag flag) { addRowFlag(rowFlags_, index, flag); }

    // Keeps each statement flag together with a reason that explains it. Nothing here removes
    // repeats, so a step that raises twice leaves two entries.
    void raise(Flag flag, std::string reason) {
        statementFlags_.push_back(flag);
        reasons_.push_back(std::move(reason));
    }

    bool oldestFirst() const { return direction_ <= 1; }

    // The first row's step from an opening balance, for the chosen direction.
    bool openingHolds(double opening, const StatementTransaction& transaction) const {
        // A row without a printed balance cannot confirm the opening, so it counts as not holding.
        if (!transaction.balance)
            return false;
        // Directions 1 and 3 take the amount away from the balance. From an opening of 100 and an
        // amount of −20, direction 0 expects 80 and direction 1 expects 120.
        const bool subtracted = direction_ == 1 || direction_ == 3;
        return moneyAgrees(opening + (subtracted ? -transaction.amount : transaction.amount),
                           *transaction.balance);
    }

    // Tests each pair of neighbouring rows that both print a balance. Pairs with a gap are not
    // counted here; endOfDayGroups may settle them later from the sum of the amounts.
    void balanceChain() {
        const LinkTest test = chainLinkTests()[static_cast<std::size_t>(direction_)];
        for (int i = 0; i < count_; ++i) {
            if (!at(i).balance)
                flag(i, Flag::missingBalance);
            if (i < 1 || !at(i - 1).balance || !at(i).balance)
                continue;
            ++chainChecked_;
            if (linkHolds(test, at(i - 1), at(i))) {
                ++chainConsistent_;
            } else if (StatementExtractor::startsAccount(i, transactions_, accountStartTables_)) {
                // A new account starts from its own balance, so the link into it is neither right
                // nor wrong and its count is taken back. Five rows with balances and a restart at
                // index 3 give 3 links checked, not 4. An account start whose link happens to hold
                // stays an ordinary link and is not recorded as a restart.
                --chainChecked_;
                accountStarts_.push_back(i);
                reasons_.push_back("balance chain restarts at transaction " + transactionNumber(i) +
                                   " (new account printed above the table)");
            } else {
                flag(i, Flag::balanceBreak);
            }
        }
    }

    void openingLink() {
        if (count_ == 0)
            return;
        const StatementTransaction& first = at(0);
        // An opening balance in the summary counts as a full link: it raises both counters when it
        // holds and flags the first row when it does not.
        if (summary_.openingBalance) {
            if (oldestFirst() && first.balance) {
                ++chainChecked_;
                if (openingHolds(*summary_.openingBalance, first)) {
                    ++chainConsistent_;
                    firstRowChecked_ = true;
                } else {
                    flag(0, Flag::balanceBreak);
                }
            }
        } else if (totals_ && totals_->opening && oldestFirst() && first.balance) {
            // An opening known only from the printed totals can confirm the first row, but a
            // mismatch adds no flag and no link.
            firstRowChecked_ = openingHolds(*totals_->opening, first);
        }
        const auto opening = summary_.openingBalance ? summary_.openingBalance
                                                     : (totals_ ? totals_->opening : std::nullopt);
        const StatementTransaction& last = at(count_ - 1);
        // With the newest row first, the row next to the opening balance is the last one, so
        // firstRowChecked_ then speaks of that row. This too leaves the counters and flags alone.
        if (!oldestFirst() && opening && count_ >= 2 && last.balance)
            firstRowChecked_ = openingHolds(*opening, last);
        laterAccountOpenings();
    }

    // The first row of each later account of the statement against that
    // account's own opening balance.
    void laterAccountOpenings() {
        if (!oldestFirst())
            return;
        // Starts at 1 because the opening of the first account belongs to openingLink. A restart
        // that balanceChain left uncounted gets its link here: the five rows with a restart at
        // index 3 reach 4 links checked if that account prints its opening.
        for (std::size_t k = 1; k < summary_.accounts.size(); ++k) {
            const AccountBalances& account = summary_.accounts[k];
            const int first = account.firstTransaction;
            if (first <= 0 || first >= count_ || !account.opening || !at(first).balance)
                continue;
            ++chainChecked_;
            if (openingHolds(*account.opening, at(first)))
                ++chainConsistent_;
            else
                flag(first, Flag::balanceBreak);
        }
    }

    void transactionTables() {
        for (const StatementTransaction& transaction : transactions_)
            transactionTableIds_.insert(transaction.table);
        // The sources that count as the PDF's own text. Values the user edited join them only
        // while their rule is on.
        std::vector<TextSource> sources{TextSource::textLayer, TextSource::filledDown};
        if (RuleSwitch::isRuleEnabled(Rule::userEditTextLayer))
            sources.push_back(TextSource::userEdit);
        for (const auto& [id, printed] :
             textLayerOnlyTables(tables_, transactionTableIds_, sources))
            textLayer_.try_emplace(id, printed);
        tablesById_ = tablesById(tables_);
    }

    // The dates are first resolved without the period, so that the test of whether they fit it
    // does not rest on years borrowed from it. yearPeriod_ stays empty when the period does not
    // fit or the rule is off, and later steps then resolve dates without it.
    void periodForYears() {
        for (const auto& day : transactionDays(transactions_, monthFirst_, std::nullopt))
            if (day)
                plainDays_.push_back(*day);
        periodFits_ = period_ && StatementDate::datesFitPeriod(*period_, plainDays_);
        if (RuleSwitch::isRuleEnabled(Rule::yearInference) && periodFits_)
            yearPeriod_ = period_;
    }

    // Settles rows without a balance on statements that print one only after several rows. The
    // amounts between two known balances are summed, and if the sum leads from one to the other
    // and isCheckableDayGroup accepts the rows, they count as checked together.
    void endOfDayGroups() {
        if (!oldestFirst() || rules_.endOfDay == VerifierRules::EndOfDay::off)
            return;
        const double sign = direction_ == 0 ? 1.0 : -1.0;
        const bool legacy = rules_.endOfDay == VerifierRules::EndOfDay::legacy;
        const std::vector<int> balanceRows = rowsWithBalance(transactions_, 0, count_);
        std::unordered_map<Uuid, std::vector<int>> balanceColumns;
        for (const ExtractedTable& table : tables_) {
            // Only tables that hold transactions matter, and the first table with a given id
            // decides. A table without a recognised layout gets no entry.
            if (!transactionTableIds_.contains(table.id) || balanceColumns.contains(table.id))
                continue;
            if (const auto layout = StatementExtractor::statementColumnLayout(table))
                balanceColumns.emplace(table.id, balanceColumnIndices(layout->roles));
        }
        // Both ends are included, so the sum covers the row that prints the next balance as well.
        auto amounts = [&](int from, int to) {
            double sum = 0;
            for (int i = from; i <= to; ++i)
                sum += at(i).amount;
            return sum;
        };
        auto accepts = [&](int first, int last, std::optional<int> endRow, bool closing) {
            return isCheckableDayGroup(first, last, endRow, closing, legacy, tablesById_,
                                       transactions_, textLayer_, balanceColumns, days_);
        };
        std::vector<std::pair<int, int>> groups;
        for (std::size_t k = 1; k < balanceRows.size(); ++k) {
            const int q = balanceRows[k - 1];
            const int p = balanceRows[k];
            if (q + 1 >= p)
                continue;
            // With balances 100 on row 2 and 75 on row 5 and amounts −10, −20 and 5 on rows 3 to
            // 5, direction 0 gives 100 − 25 = 75. Three links are added and rows 3 and 4 form the
            // group; row 5 has a balance of its own. No link is counted twice, because
            // balanceChain skipped each pair in the gap.
            if (moneyAgrees(*at(q).balance + sign * amounts(q + 1, p), *at(p).balance) &&
                accepts(q + 1, p - 1, p, false)) {
                chainChecked_ += p - q;
                chainConsistent_ += p - q;
                groups.emplace_back(q + 1, p - 1);
            }
        }
        // Rows before the first printed balance are summed from the opening balance. As the sum
        // starts with row 0, success also confirms the first row.
        if (!balanceRows.empty() && balanceRows.front() >= 1 && summary_.openingBalance) {
            const int r = balanceRows.front();
            if (moneyAgrees(*summary_.openingBalance + sign * amounts(0, r), *at(r).balance) &&
                accepts(0, r - 1, r, false)) {
                chainChecked_ += r;
                chainConsistent_ += r;
                groups.emplace_back(0, r - 1);
                firstRowChecked_ = true;
            }
        }
        // Rows after the last printed balance are measured against the closing balance. No row
        // ends this group, hence the empty end row and the closing mark.
        if (!balanceRows.empty() && balanceRows.back() < count_ - 1 && summary_.closingBalance) {
            const int s = balanceRows.back();
            if (moneyAgrees(*at(s).balance + sign * amounts(s + 1, count_ - 1),
                            *summary_.closingBalance) &&
                accepts(s + 1, count_ - 1, std::nullopt, true)) {
                chainChecked_ += count_ - 1 - s;
                chainConsistent_ += count_ - 1 - s;
                groups.emplace_back(s + 1, count_ - 1);
            }
        }
        // These rows lose missingBalance, yet they are remembered in groupRows_, because a right
        // sum does not prove each single amount: two errors that cancel out would pass.
        for (const auto& [first, last] : groups) {
            for (int row = first; row <= last; ++row) {
                groupRows_.insert(row);
                removeRowFlag(rowFlags_, row, Flag::missingBalance);
            }
        }
    }

    void missingDates() {
        for (int i = 0; i < count_; ++i)
            if (!days_[static_cast<std::size_t>(i)])
                flag(i, Flag::missingDate);
    }

    void dateOrder() {
        const bool someWithYear = std::any_of(dated_.begin(), dated_.end(),
                                              [](const DatedRow& row) { return row.second.year; });
        const bool someWithout = std::any_of(dated_.begin(), dated_.end(),
                                             [](const DatedRow& row) { return !row.second.year; });
        // When some dates print a year and others do not, only those without one are flagged.
        if (someWithYear && someWithout)
            for (const auto& [index, day] : dated_)
                if (!day.year)
                    flag(index, Flag::dateOutOfOrder);
        // Dates start over in each section of the statement.
        std::unordered_set<int> starts;
        if (RuleSwitch::isRuleEnabled(Rule::sectionHeadingSign))
            starts = sectionStarts(transactions_, tablesById_);
        // And in each account.
        for (int i = 1; i < count_; ++i)
            if (StatementExtractor::startsAccount(i, transactions_, accountStartTables_))
                starts.insert(i);
        auto withinSections = [&starts](std::vector<DateStep> steps) {
            // A step that arrives at the first row of a section or account is dropped, since dates
            // may jump there without being wrong.
            std::erase_if(steps, [&starts](const DateStep& step) {
                return starts.contains(step.second.first);
            });
            return steps;
        };
        const auto rising = withinSections(risingDateSteps(dated_));
        const auto falling = withinSections(fallingDateSteps(dated_));
        // If all remaining steps go one way, or there are none, the order is sound in either
        // direction.
        if (rising.empty() || falling.empty())
            return;
        // The steps against the statement's main direction are out of order.
        for (const DateStep& step : falling.size() >= rising.size() ? rising : falling)
            flag(step.second.first, Flag::dateOutOfOrder);
    }

    void statementPeriod() {
        if (!rules_.datePlausibility)
            return;
        // A set, so a row caught by both tests below is flagged and counted once.
        std::set<int> outside;
        // Either branch gives a period only when the dates fit it; with a period that does not
        // fit, only the test of the outer dates below remains.
        const std::optional<Period> tested = yearPeriod_   ? yearPeriod_
                                             : periodFits_ ? period_
                                                           : std::nullopt;
        if (tested && tested->lower.year && tested->upper.year) {
            // A period from 1 to 31 January is widened to 25 December through 7 February, so
            // entries booked a little outside it still pass.
            const long lo = dayNumber(tested->lower.year, tested->lower.month, tested->lower.day) -
                            periodSlackDays;
            const long hi = dayNumber(tested->upper.year, tested->upper.month, tested->upper.day) +
                            periodSlackDays;
            // A date without a year is tried in both years of the period. In a period from
            // December 2023 to January 2024, "3 January" passes as a 2024 date although it fails
            // as a 2023 one.
            std::vector<int> candidateYears{*tested->lower.year};
            if (*tested->upper.year != *tested->lower.year)
                candidateYears.push_back(*tested->upper.year);
            for (const auto& [index, day] : dated_) {
                const std::vector<int> years =
                    day.year ? std::vector<int>{*day.year} : candidateYears;
                if (!dayInWindowForSomeYear(years, lo, hi, day.month, day.day))
                    outside.insert(index);
            }
            // A statement with many dates outside its period has the wrong
            // period, not wrong dates.
            if (static_cast<double>(outside.size()) <=
                outsidePeriodShare * static_cast<double>(dated_.size()))
                periodApplied_ = true;
            else
                outside.clear();
        }
        // This test needs no period. 31 December 2023 next to 1 January 2024 passes, being one day
        // apart, while 2 January 2023 followed by 3 January 2024 is 366 days apart and flags the
        // outer row. With just two dates, each is the outer row of one test, so both are flagged.
        if (dated_.size() >= 2) {
            auto farApart = [](const YMD& a, const YMD& b) {
                return a.year && b.year && *a.year != *b.year &&
                       std::labs(dayNumber(a.year, a.month, a.day) -
                                 dayNumber(b.year, b.month, b.day)) >= yearBoundaryGapDays;
            };
            if (farApart(dated_[0].second, dated_[1].second))
                outside.insert(dated_[0].first);
            const std::size_t n = dated_.size();
            if (farApart(dated_[n - 2].second, dated_[n - 1].second))
                outside.insert(dated_[n - 1].first);
        }
        for (const int index : outside)
            flag(index, Flag::dateOutsidePeriod);
        if (!outside.empty())
            reasons_.push_back(plural(outside.size(), "date") + " outside the statement period");
    }

    void chainAgainstSigns(bool linksFound) {
        // In directions 1 and 3 a negative amount raises the balance. That is normal for a card,
        // where the balance is what is owed, so the card convention silences this; so does a chain
        // without any link found, as its direction then proves nothing.
        if (rules_.signsMatchChain && !cardConvention_ && (direction_ == 1 || direction_ == 3) &&
            linksFound)
            raise(Flag::chainAgainstSigns, "the balance moves against the amounts' signs (debits "
                                           "raise it): debit and credit may be swapped");
    }

    void reconciliation() {
        if (summary_.reconciles == false)
            raise(Flag::notReconciled, "Σ amounts ≠ closing − opening");
    }

    // A closing balance printed in the summary must be where the rows read end: a chain that
    // holds from row to row says nothing of a last row that was never read.
    void printedClosing() {
        // One closing balance cannot be matched to rows that span several accounts, and a mismatch
        // that reconciliation has already raised is not reported a second time.
        if (!RuleSwitch::isRuleEnabled(Rule::printedClosingEndsRows) || !totals_ ||
            !totals_->closing || count_ == 0 || !accountStarts_.empty() ||
            summary_.accounts.size() > 1 || summary_.reconciles == false)
            return;
        // Signs are ignored on both sides, because a debt may be printed with or without a minus.
        const double printed = std::fabs(*totals_->closing);
        // The latest row is the last one with the oldest first, and row 0 otherwise.
        const StatementTransaction& end = oldestFirst() ? at(count_ - 1) : at(0);
        const auto opening = summary_.openingBalance ? summary_.openingBalance : totals_->opening;
        if (!end.balance && !opening)
            return;
        if (end.balance && moneyAgrees(std::fabs(*end.balance), printed))
            return;
        // The amounts may still lead to the closing balance when the end row's own balance is
        // missing or differs. From an opening of 100 and a sum of −30, a printed 70 fits a bank
        // account and a printed 130 fits a card.
        if (opening) {
            double sum = 0;
            for (const StatementTransaction& transaction : transactions_)
                sum += transaction.amount;
            // Either convention: money in raises a bank balance and lowers what a card owes.
            if (moneyAgrees(std::fabs(*opening + sum), printed) ||
                moneyAgrees(std::fabs(*opening - sum), printed))
                return;
        }
        raise(Flag::notReconciled, "the rows read do not end at the printed closing balance " +
                                       shortestDecimal(printed) + ": a row may be missing");
    }

    void rowCount() {
        // The text names the number 3 outright and does not follow fewestCheckedRows, so the two
        // must be changed together.
        if (count_ < fewestCheckedRows)
            raise(Flag::tooFewRows, "fewer than 3 transactions");
    }

    void columnRoles() {
        for (const ExtractedTable& table : tables_) {
            if (!transactionTableIds_.contains(table.id) || !table.columnRoles)
                continue;
            const auto& guesses = *table.columnRoles;
            // At most one reason per table, for its first doubtful column; two such tables raise
            // the flag twice.
            const auto doubtful =
                std::find_if(guesses.begin(), guesses.end(), [](const ColumnRoleGuess& guess) {
                    return isGuessedMoneyOrDate(guess.role) && guess.confidence < lowRoleConfidence;
                });
            if (doubtful != guesses.end())
                raise(Flag::lowConfidenceRole, std::string(toRaw(doubtful->role)) +
                                                   " column role at " +
                                                   twoDecimalText(doubtful->confidence));
        }
    }

    void repairs() {
        for (const ChainRepair& repair : summary_.repairs) {
            if (repair.index < 0 || repair.index >= count_)
                continue;
            // The flag repairedByChain is a harmless one, so a row with nothing else against it
            // does not add to the count of flagged rows.
            flag(repair.index, Flag::repairedByChain);
            // Quotes the cell as printed next to the value now in use, as in: transaction 4:
            // amount “1O.00” read as 10.00.
            reasons_.push_back("transaction " + transactionNumber(repair.index) + ": " +
                               (repair.isBalance ? "balance" : "amount") + " \u201C" +
                               repair.printed + "\u201D read as " +
                               twoDecimalText(repair.repaired) +
                               " (the only reading that reconciles the chain)");
        }
    }

    void unconfirmedReads() {
        for (const int index : summary_.unconfirmed) {
            if (index < 0 || index >= count_)
                continue;
            flag(index, Flag::unconfirmedRead);
            // A cell known not to be a number gets the more exact reason; otherwise the general
            // one is given. The row is flagged alike in both cases.
            const auto unread =
                std::find_if(summary_.unreadAmounts.begin(), summary_.unreadAmounts.end(),
                             [index](const UnreadAmount& entry) { return entry.index == index; });
            if (unread != summary_.unreadAmounts.end())
                reasons_.push_back("transaction " + transactionNumber(index) +
                                   ": the amount \u201C" + unread->printed +
                                   "\u201D is not a number, so the row's amount is not read");
            else
                reasons_.push_back("transaction " + transactionNumber(index) +
                                   ": a money cell could not be read and nothing confirms the "
                                   "value shown");
        }
    }

    std::vector<RowFlag> rowList() {
        std::vector<int> indices;
        for (const auto& entry : rowFlags_)
            indices.push_back(entry.first);
        auto rows = rowFlagsForRows(indices, transactions_, rowFlags_);
        // Rows that carry only harmless flags stay in the list but are left out of this count.
        if (const auto flagged = rowsFlaggedBeyond(rows).size(); flagged > 0)
            reasons_.push_back(std::to_string(flagged) + " rows flagged");
        return rows;
    }

    void totalsWithoutRunningBalance() {
        // The printed totals step in only when no link was counted at all, be it between rows,
        // from an opening balance or through a group. Even one failed link is enough to skip them.
        if (chainChecked_ != 0 || count_ < fewestCheckedRows || !totals_)
            return;
        double credits = 0;
        double debits = 0;
        for (const StatementTransaction& transaction : transactions_) {
            if (transaction.amount > 0)
                credits += transaction.amount;
            else if (transaction.amount < 0)
                debits -= transaction.amount;
        }
        // Both totals must be printed and both must agree; a single matching one proves nothing
        // about the other side and leads to the second reason.
        if (totals_->credits && totals_->debits && moneyAgrees(*totals_->credits, credits) &&
            moneyAgrees(*totals_->debits, debits)) {
            reasons_.push_back("no running balance; Σ credits " + twoDecimalText(credits) +
                               " and Σ debits " + twoDecimalText(debits) +
                               " match the printed totals");
            printedTotalsMatched_ = true;
            return;
        }
        // A total that is not printed appears as a dash. Printed values keep their shortest form
        // while sums have two decimals, so a line may read "credits 100.0 vs 90.00".
        auto printed = [](const std::optional<double>& value) {
            return value ? shortestDecimal(*value) : std::string("\u2013");
        };
        reasons_.push_back("no running balance and the printed totals do not both match (credits " +
                           printed(totals_->credits) + " vs " + twoDecimalText(credits) +
                           ", debits " + printed(totals_->debits) + " vs " +
                           twoDecimalText(debits) + ")");
    }

    // Copies the results into a CheckedState and wraps the remaining row tests as functions for
    // decideVerdict.
    StatementVerification verdict(std::vector<RowFlag> rows, int unusedLineCount) {
        CheckedState state;
        state.rows = std::move(rows);
        state.chainChecked = chainChecked_;
        state.chainConsistent = chainConsistent_;
        state.accountStarts = accountStarts_;
        state.statementFlags = statementFlags_;
        state.reasons = reasons_;
        state.firstRowChecked = firstRowChecked_;
        // The set is ordered, which gives the ascending list that CheckedState asks for.
        state.groupRows.assign(groupRows_.begin(), groupRows_.end());
        state.direction = direction_;
        state.printedTotalsMatched = printedTotalsMatched_;
        state.everyTableHasDateColumn = !someTableLacksDateColumn(tables_, transactionTableIds_);
        // A negative count is taken as no unused lines.
        state.unusedLineCount = std::max(unusedLineCount, 0);

        ConfirmationChecks checks;
        // This function and the next three capture this Check and read its members when called, so
        // they may run only while it is alive.
        checks.misreadableOCRDates = [this] {
            OCRDateContext context;
            context.filledDatesUnproven = rules_.filledDatesUnproven;
            context.yearPeriod = yearPeriod_;
            context.monthFirst = monthFirst_;
            // The period counts as confirmed only if statementPeriod applied it; that it merely
            // fitted the dates is not enough.
            context.periodConfirmed = periodApplied_;
            context.statementPeriod = period_;
            std::vector<int> indices;
            // The results are positions in dated_, which leaves out rows without a date, so they
            // must be turned back into transaction indices. If rows 0, 2 and 3 have dates,
            // position 1 means transaction 2.
            for (const int position :
                 unprovenOCRDates(0, static_cast<int>(dated_.size()), dated_, tablesById_,
                                  transactions_, textLayer_, accountStarts_, context))
                indices.push_back(dated_[static_cast<std::size_t>(position)].first);
            return indices;
        };
        checks.unprovenFilledDates = [this] {
            const bool statementRepeats = repeatsDatesOnNeighbourRows(
                0, count_, transactions_, tablesById_, accountStarts_, days_);
            const auto tablesRepeating =
                tablesWithRepeatedDates(tables_, transactions_, tablesById_, accountStarts_, days_);
            auto unproven =
                unprovenFilledDates(0, count_, transactions_, tablesById_, {}, textLayer_,
                                    accountStarts_, statementRepeats, tablesRepeating);
            // Joins carried dates that lack proof with carried dates that break the order. A row
            // can be in both lists, so the joined list is sorted and its repeats dropped.
            const auto outOfOrder =
                carriedDatesOutOfOrder(dated_, transactions_, tablesById_, accountStarts_);
            unproven.insert(unproven.end(), outOfOrder.begin(), outOfOrder.end());
            std::sort(unproven.begin(), unproven.end());
            unproven.erase(std::unique(unproven.begin(), unproven.end()), unproven.end());
            return unproven;
        };
        checks.misalignedRows = [this] {
            return findMisalignedRows(transactions_, tables_, monthFirst_, period_);
        };
        checks.readsAsPrinted = [this] { return readsAsPrinted(summary_, tables_); };
        return decideVerdict(std::move(state), summary_, totals_, rules_, checks);
    }

    // References to the caller's data, with transactions_ pointing into summary_. Nothing is
    // copied, so all of it must outlive the Check and stay unchanged during the run.
    const StatementSummary& summary_;
    const std::vector<StatementTransaction>& transactions_;
    const std::vector<ExtractedTable>& tables_;
    bool monthFirst_;
    const std::optional<PrintedTotals>& totals_;
    const std::unordered_set<Uuid>& accountStartTables_;
    const std::optional<Period>& period_;
    bool cardConvention_;
    const VerifierRules& rules_;
    int count_;

    // The index of the step rule in chainLinkTests, set at the start of run before any step reads
    // it.
    int direction_ = 0;
    RowFlagMap rowFlags_;
    int chainChecked_ = 0;
    int chainConsistent_ = 0;
    std::vector<int> accountStarts_;
    std::vector<Flag> statementFlags_;
    std::vector<std::string> reasons_;
    bool firstRowChecked_ = false;
    std::set<int> groupRows_;
    bool printedTotalsMatched_ = false;

    std::unordered_set<Uuid> transactionTableIds_;
    TextLayerByTable textLayer_;
    TablesById tablesById_;
    // Dates resolved without the period, kept only to test whether the period fits them.
    std::vector<YMD> plainDays_;
    bool periodFits_ = false;
    std::optional<Period> yearPeriod_;
    bool periodApplied_ = false;
    // One entry per transaction, empty where no date was found; dated_ keeps only the rows with a
    // date, each paired with its transaction index.
    std::vector<std::optional<YMD>> days_;
    std::vector<DatedRow> dated_;
};

} // namespace

StatementVerification verifyStatement(const StatementSummary& summary,
                                      const std::vector<ExtractedTable>& tables, bool monthFirst,
                                      const std::optional<PrintedTotals>& totals,
                                      const std::unordered_set<Uuid>& accountStartTables,
                                      int unusedLineCount,
                                      const std::optional<StatementDate::Period>& period,
                                      bool cardConvention, const VerifierRules& rules) {
    // Each call uses a new Check, so no flags or counters carry over. Some switches are read
    // directly from RuleSwitch during the run and not from rules, so the call has to happen inside
    // the task for which they are bound.
    return Check(summary, tables, monthFirst, totals, accountStartTables, period, cardConvention,
                 rules)
        .run(unusedLineCount);
}

} // namespace vx::StatementVerifier
