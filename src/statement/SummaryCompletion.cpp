/*
 * Finishes what an extraction run gathered into the summary handed to the rest of the program,
 * prepares the table entries and keeps the run's account bookkeeping. completeSummary settles
 * money first: directions, then repairs and suggestions table by table, then the checks against
 * opening and closing balances. Dates are mended and completed after that. The steps share the run
 * and a growing list of repairs, and later ones read what earlier ones changed, so their order
 * matters. Accounts are stretches of one transaction list, so that list must not be reordered once
 * an account start is recorded.
 */
#include "statement/SummaryCompletion.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "core/AmountParser.h"
#include "core/RuleSwitch.h"
#include "core/ScannedDateText.h"
#include "statement/CandidateReadings.h"
#include "statement/ChainConsistency.h"
#include "statement/ChainDirections.h"
#include "statement/DigitSuggestions.h"
#include "statement/MoneyCellUnstacking.h"
#include "statement/StatementColumnLayout.h"

namespace vx::StatementExtractor {

namespace {

std::vector<StatementTransaction> transactionsAt(const std::vector<StatementTransaction>& all,
                                                 const std::vector<int>& rows) {
    // Makes copies in the order of the given rows. The indices are not checked and must lie within
    // the list, and a position in the result is not an index into the run.
    std::vector<StatementTransaction> picked;
    picked.reserve(rows.size());
    for (const int row : rows)
        picked.push_back(all[static_cast<std::size_t>(row)]);
    return picked;
}

void runDirectionPasses(const std::vector<StatementTableEntry>& entries, ExtractionRun& run,
                        const AccountStartTables& accountStartTables, bool cardSignConvention,
                        std::vector<ChainRepair>& repairs) {
    const auto check = [&](const StatementTableEntry& entry) {
        runTableChainChecks(entry, run.transactions, accountStartTables, cardSignConvention,
                            repairs, run.sourceColumns);
    };
    // With the rule off the tables are checked once, in entry order. With it on they are split
    // into two passes, each of which keeps entry order.
    if (!RuleSwitch::isRuleEnabled(Rule::crossFragmentChain)) {
        std::for_each(entries.begin(), entries.end(), check);
        return;
    }
    // Long tables settle their directions first, so that a short table between
    // them is judged against neighbours that already hold.
    const auto isLong = [&](const StatementTableEntry& entry) {
        // Length is the number of transactions the table gave, not its printed rows. A table with
        // exactly shortChain of them waits for the second pass.
        return fragmentRows(run.transactions, entry.table().id).size() > shortChain;
    };
    for (const auto& entry : entries)
        if (isLong(entry))
            check(entry);
    for (const auto& entry : entries)
        if (!isLong(entry))
            check(entry);
}

// Every account of the run in print order, the one being read last.
std::vector<AccountBalances> accountsOfRun(const ExtractionRun& run) {
    std::vector<AccountBalances> accounts = run.finishedAccounts;
    // The account being read still lives in the run's own fields and is not among the finished
    // ones. Adding it means the list is never empty, so callers may take its front or back without
    // a test.
    accounts.push_back({run.accountFirst, run.openingBalance, run.closingBalance});
    return accounts;
}

// The transactions of account `k` of `accounts`: [first, end).
std::pair<std::size_t, std::size_t> accountRows(const std::vector<AccountBalances>& accounts,
                                                std::size_t k, std::size_t count) {
    const auto first = static_cast<std::size_t>(accounts[k].firstTransaction);
    // An account ends where the next one starts, and the last at the end of the list: starts 0 and
    // 12 with 30 transactions give [0, 12) and [12, 30). The clamp below turns a start past the
    // end into an empty range.
    const std::size_t end = k + 1 < accounts.size()
                                ? static_cast<std::size_t>(accounts[k + 1].firstTransaction)
                                : count;
    return {std::min(first, count), std::min(end, count)};
}

std::optional<double> closingOfAccount(const std::vector<StatementTransaction>& transactions,
                                       const AccountBalances& account, std::size_t end) {
    if (account.closing)
        return account.closing;
    // Without a printed closing the balance of the account's last row stands in, and that may be
    // missing too. The test keeps an account without rows from taking the last balance of the
    // account before it.
    if (end > static_cast<std::size_t>(account.firstTransaction))
        return transactions[end - 1].balance;
    return std::nullopt;
}

// Whether each account's rows carry its opening balance to its closing one:
// false when one does not, nothing when one lacks either balance.
std::optional<bool> reconciliation(const ExtractionRun& run) {
    const auto accounts = accountsOfRun(run);
    // Three answers are possible. A missing balance drops true to nothing, but the loop goes on,
    // because a later account that fails must still make the answer false.
    std::optional<bool> all = true;
    for (std::size_t k = 0; k < accounts.size(); ++k) {
        const auto [first, end] = accountRows(accounts, k, run.transactions.size());
        const auto closing = closingOfAccount(run.transactions, accounts[k], end);
        if (!accounts[k].opening || !closing) {
            all.reset();
            continue;
        }
        double sum = 0;
        for (std::size_t i = first; i < end; ++i)
            sum += run.transactions[i].amount;
        // With opening 100 and closing 70, rows of -50 and +20 sum to -30 and the account holds. A
        // difference of exactly moneyTolerance already counts as a failure.
        if (std::abs(sum - (*closing - *accounts[k].opening)) >= moneyTolerance)
            return false;
    }
    return all;
}

// An opening figure that lost its decimal mark, proved by the closing balance.
void proveUnreadOpening(ExtractionRun& run) {
    const auto accounts = accountsOfRun(run);
    // The last entry is the account being read, the one whose unread opening the run still holds,
    // so its rows reach to the end of the list.
    const std::optional<double> closing =
        closingOfAccount(run.transactions, accounts.back(), run.transactions.size());
    if (run.openingBalance || !run.unreadOpening || !closing)
        return;
    // An unread opening of 1250 with rows summing to -250 is accepted against a closing of 1000.
    // If the sum does not agree, the opening stays missing and the account cannot be reconciled.
    if (moneyAgrees(*run.unreadOpening + accountAmountSum(run), *closing))
        run.openingBalance = run.unreadOpening;
}

// Amounts read with the debit letter a scan turned into a digit are proved
// when the statement reconciles with them; each becomes a repair.
void proveLetterReadings(const ExtractionRun& run, std::optional<bool> reconciles,
                         std::vector<ChainRepair>& repairs) {
    // Both false and nothing stop here: a statement that lacks a balance proves no reading.
    if (reconciles != true)
        return;
    for (const ChainRepair& reading : run.letterReadings) {
        const bool repaired =
            std::any_of(repairs.begin(), repairs.end(), [&](const ChainRepair& r) {
                // A balance repair on the same row does not stand in the way. The list searched
                // grows inside the loop, so a second reading for one row is not added twice.
                return r.index == reading.index && !r.isBalance;
            });
        const auto index = static_cast<std::size_t>(reading.index);
        // The amount may have been changed since the reading was made. It becomes a repair just
        // when the transaction still carries that value.
        if (!repaired && index < run.transactions.size() &&
            moneyAgrees(run.transactions[index].amount, reading.repaired))
            repairs.push_back(reading);
    }
}

std::vector<int> unconfirmedReadings(const ExtractionRun& run,
                                     const std::vector<ChainRepair>& repairs) {
    // Amount and balance are matched apart, so a row with candidates for both and a repair for its
    // amount alone stays unconfirmed because of its balance.
    const auto repaired = [&](int index, bool isBalance) {
        return std::any_of(repairs.begin(), repairs.end(), [&](const ChainRepair& repair) {
            return repair.index == index && repair.isBalance == isBalance;
        });
    };
    // The set merges rows listed for more than one reason and yields the ascending order the
    // summary promises.
    std::set<int> indices;
    for (const auto& [index, readings] : run.amountCandidates)
        if (!repaired(index, false))
            indices.insert(index);
    for (const auto& [index, readings] : run.balanceCandidates)
        if (!repaired(index, true))
            indices.insert(index);
    for (const UnreadAmount& unread : run.unreadAmounts)
        indices.insert(unread.index);
    return {indices.begin(), indices.end()};
}

void completeYears(std::vector<StatementTransaction>& transactions,
                   const StatementDate::FoundPeriod& found, bool monthFirst) {
    // Kept in step with the transactions, with an empty slot where a date is missing or does not
    // read, so that index i means the same row in both lists.
    std::vector<std::optional<StatementDate::YMD>> days;
    std::vector<StatementDate::YMD> read;
    for (const auto& transaction : transactions) {
        std::optional<StatementDate::YMD> day;
        if (transaction.date)
            day = StatementDate::parseStatementDate(*transaction.date, monthFirst, std::nullopt);
        if (day)
            read.push_back(*day);
        days.push_back(day);
    }
    // The dates are judged together. If they do not fit the period no year is completed, not even
    // for a date that would fit by itself.
    if (!StatementDate::datesFitPeriod(found.period, read))
        return;
    for (std::size_t i = 0; i < transactions.size(); ++i) {
        // A date that prints its own year is left alone, as is one that did not read.
        if (!days[i] || days[i]->year)
            continue;
        const auto resolved = StatementDate::resolveYearFromPeriod(*days[i], found.period);
        if (!resolved)
            continue;
        auto& transaction = transactions[i];
        const std::string completed = StatementDate::statementDateText(resolved->date);
        // The printed text must be saved before date is overwritten. For "05/01" in a period that
        // puts it in 2024, printedDate becomes "05/01" and date "2024-01-05".
        transaction.printedDate = transaction.date;
        transaction.date = completed;
        transaction.inferredDate = completed;
        transaction.dateYearInferred = true;
        transaction.periodSource = found.source;
    }
}

// A day-first date that a scan read with a comma or a space for one of its
// points ("04 11 2024") is written with its points; the printed text stays.
// Only a date that reads no other way is touched.
void restoreDatePoints(std::vector<StatementTransaction>& transactions) {
    for (auto& transaction : transactions) {
        if (!transaction.date ||
            StatementDate::parseStatementDate(*transaction.date, false, std::nullopt))
            continue;
        // Assigns date alone, so printedDate keeps the text as read. A text that cannot be
        // rewritten keeps its date too.
        if (auto restored = StatementDate::dayMonthYearWithPoints(*transaction.date))
            transaction.date = std::move(*restored);
    }
}

// Whether a transaction's date was read by a recogniser.
bool isRecognisedDate(const StatementTransaction& transaction,
                      const std::vector<StatementTableEntry>& entries) {
    const auto entry = std::find_if(entries.begin(), entries.end(), [&](const auto& candidate) {
        return candidate.table().id == transaction.table;
    });
    // The row number counts header rows and so indexes the table directly. A transaction whose
    // table is not among the entries, or whose row lies outside it, counts as not recognised and
    // its date is left as it is.
    if (entry == entries.end() || transaction.row < 0 ||
        transaction.row >= entry->table().rowCount())
        return false;
    // The first date column decides when a table has several, such as a booking and a value date.
    const auto column = std::find(entry->roles.begin(), entry->roles.end(), ColumnRole::date);
    return column != entry->roles.end() &&
           cellTextIsRecognised(entry->table().rows[static_cast<std::size_t>(transaction.row)],
                                static_cast<int>(column - entry->roles.begin()));
}

// The shape most of the statement's dates that read are printed in.
std::optional<std::string>
commonDateShape(const std::vector<StatementTransaction>& transactions,
                const std::vector<std::optional<StatementDate::YMD>>& days) {
    std::map<std::string, int> counts;
    // A day that read implies that the transaction has a date, so the dereference is sound.
    for (std::size_t i = 0; i < transactions.size(); ++i)
        if (days[i])
            ++counts[StatementDate::dateShape(*transactions[i].date)];
    // Equal counts go to the shape that sorts first, since the map is ordered and max_element
    // keeps the first of equals.
    const auto most =
        std::max_element(counts.begin(), counts.end(),
                         [](const auto& a, const auto& b) { return a.second < b.second; });
    if (most == counts.end())
        return std::nullopt;
    return most->first;
}

// A date a recogniser misread ("07107" for "07/07", "21 /07") is written in the
// shape the statement's other dates share, where that is the one reading its
// marks allow and the dates read on the rows around it prove it: it falls
// between them in the order the statement runs. The reading stands for the
// printed date from then on (the checks of recognised dates test its digits);
// the table's cell keeps what the recogniser read.
void restoreMisreadDateMarks(std::vector<StatementTransaction>& transactions,
                             const std::vector<StatementTableEntry>& entries, bool monthFirst) {
    std::vector<std::optional<StatementDate::YMD>> days;
    days.reserve(transactions.size());
    int rising = 0;
    int falling = 0;
    std::optional<StatementDate::YMD> last;
    for (const auto& transaction : transactions) {
        std::optional<StatementDate::YMD> day;
        if (transaction.date)
            day = StatementDate::parseStatementDate(*transaction.date, monthFirst, std::nullopt);
        // Counts the steps up and down between neighbouring dates that read, passing over those
        // that did not. Days 3, unread, 4, 4, 2 of one month give one rise and one fall; equal
        // days count for neither.
        if (day && last) {
            rising += *last < *day ? 1 : 0;
            falling += *day < *last ? 1 : 0;
        }
        if (day)
            last = day;
        days.push_back(day);
    }
    const auto shape = commonDateShape(transactions, days);
    if (!shape)
        return;
    const auto inOrder = [falling, rising](const StatementDate::YMD& earlier,
                                           const StatementDate::YMD& later) {
        // A tie, or no step at all, is taken as rising. Equal days are in order either way, since
        // several transactions may fall on one day.
        return falling > rising ? !(earlier < later) : !(later < earlier);
    };
    for (std::size_t i = 0; i < transactions.size(); ++i) {
        auto& transaction = transactions[i];
        // Dates that already read are left alone, and so is text that did not come from a
        // recogniser.
        if (days[i] || !transaction.date || !isRecognisedDate(transaction, entries))
            continue;
        const auto read = StatementDate::dateInShape(*transaction.date, *shape);
        const auto day = read ? StatementDate::parseStatementDate(*read, monthFirst, std::nullopt)
                              : std::nullopt;
        if (!day)
            continue;
        // Looks for the nearest row above with a date that read. A restored date is not put back
        // into days, so it never serves as proof for another. The unsigned counter is tested
        // before it is lowered, which ends the search at row 0.
        std::optional<StatementDate::YMD> before;
        for (std::size_t j = i; j-- > 0 && !before;)
            before = days[j];
        std::optional<StatementDate::YMD> after;
        for (std::size_t j = i + 1; j < transactions.size() && !after; ++j)
            after = days[j];
        // One neighbour is enough, but every neighbour found must agree. In a rising statement
        // 07/07 is accepted between 06/07 and 08/07 and refused between 08/07 and 09/07.
        if ((!before && !after) || (before && !inOrder(*before, *day)) ||
            (after && !inOrder(*day, *after)))
            continue;
        transaction.date = *read;
        // Both fields change, unlike in restoreDatePoints, so that the misread text is not kept as
        // the printed date.
        transaction.printedDate = *read;
    }
}

} // namespace

double amountSum(const std::vector<StatementTransaction>& transactions) {
    // Sums over all accounts of the list; accountAmountSum is the one to use for the account being
    // read.
    double sum = 0;
    for (const auto& transaction : transactions)
        sum += transaction.amount;
    return sum;
}

MoneySums moneySums(const std::vector<StatementTransaction>& transactions) {
    MoneySums sums;
    for (const auto& transaction : transactions) {
        // Both sums come out as magnitudes: amounts 100 and -30 add 100 to in and 30 to out. A
        // zero amount, such as that of an unread cell, adds to neither.
        if (transaction.amount > 0)
            sums.in += transaction.amount;
        else if (transaction.amount < 0)
            sums.out -= transaction.amount;
    }
    return sums;
}

double accountAmountSum(const ExtractionRun& run) {
    double sum = 0;
    // Starts at the current account's first transaction, so rows of finished accounts stay out of
    // the check against its balances.
    for (std::size_t i = static_cast<std::size_t>(run.accountFirst); i < run.transactions.size();
         ++i)
        sum += run.transactions[i].amount;
    return sum;
}

bool accountIsEmpty(const ExtractionRun& run) {
    // A pending account counts as empty whatever rows the current one holds, because startAccount
    // has not yet run for it.
    return run.pendingAccount ||
           run.transactions.size() <= static_cast<std::size_t>(run.accountFirst);
}

void startAccount(ExtractionRun& run) {
    // The old account must be stored before its fields are overwritten below.
    run.finishedAccounts.push_back({run.accountFirst, run.openingBalance, run.closingBalance});
    // The index the next transaction will get, which also marks the end of the account just
    // stored.
    run.accountFirst = static_cast<int>(run.transactions.size());
    // The pending opening must be taken before the reset below discards it. Without a pending
    // account the new one starts with no opening.
    run.openingBalance = run.pendingAccount ? run.pendingAccount->opening : std::nullopt;
    run.pendingAccount.reset();
    // From here on whatever belonged to the old account is cleared. A closing balance or section
    // left behind would otherwise be read as the new account's.
    run.closingBalance.reset();
    run.closingPending = false;
    run.unreadOpening.reset();
    run.section.reset();
    run.continuationClosed = false;
    run.valuelessBalanceLine.reset();
}

std::optional<StatementTableEntry> prepareTableEntry(const ExtractedTable& table,
                                                     std::optional<bool> dotThousands) {
    const auto layout = statementColumnLayout(table);
    if (!layout)
        return std::nullopt;
    const int headerRows = std::min(table.rowCount(), std::max(0, layout->headerRowCount));
    // The entry holds a pointer to the table, so the table must outlive it and must not move.
    StatementTableEntry entry{&table, std::nullopt, layout->roles, headerRows, false};
    if (RuleSwitch::isRuleEnabledForTable(Rule::unstackRows, table))
        entry.changed = unstackedMoneyCells(table, layout->roles, headerRows);
    // A caller that already knows the separator wins, and the table's texts are not examined.
    if (dotThousands) {
        entry.dotThousands = *dotThousands;
        return entry;
    }
    std::vector<std::string> texts;
    for (const auto& row : entry.table().textGrid())
        texts.insert(texts.end(), row.begin(), row.end());
    // Decided once from the texts of the whole table, header cells included, so that its amounts
    // are all read with one separator.
    entry.dotThousands = AmountParser::usesDotThousands(texts);
    return entry;
}

std::vector<StatementTableEntry> statementTableEntries(const std::vector<ExtractedTable>& tables) {
    std::vector<StatementTableEntry> entries;
    // Tables without a transaction layout are left out, so an entry's position is not its table's
    // position. The entries point into the given vector, which must not be resized while they are
    // in use.
    for (const auto& table : tables)
        if (auto entry = prepareTableEntry(table))
            entries.push_back(std::move(*entry));
    return entries;
}

StatementSummary completeSummary(ExtractionRun run, const std::vector<StatementTableEntry>& entries,
                                 bool cardSignConvention,
                                 const AccountStartTables& accountStartTables,
                                 const std::optional<StatementDate::FoundPeriod>& statementPeriod,
                                 bool monthFirst) {
    StatementSummary summary;
    // Runs over all tables before the loop below, so that repairs start from settled directions
    // also where a chain goes on in another table.
    runDirectionPasses(entries, run, accountStartTables, cardSignConvention, summary.repairs);

    for (const auto& entry : entries) {
        // A table that gave no transactions has no chain to repair and gets no digit suggestions.
        const auto rows = fragmentRows(run.transactions, entry.table().id);
        if (rows.empty())
            continue;
        const ChainLinks links = chainLinks(run.transactions, rows, accountStartTables);
        if (RuleSwitch::isRuleEnabled(Rule::chainRepair)) {
            // The repairs made so far are passed in, and the new ones are appended after the call,
            // which keeps the summary's list in the order made.
            auto repairs =
                repairChainReadings(run.transactions, entry.table(), entry.dotThousands,
                                    run.sourceColumns, run.amountCandidates, run.balanceCandidates,
                                    cardSignConvention, links, accountStartTables, summary.repairs);
            summary.repairs.insert(summary.repairs.end(), repairs.begin(), repairs.end());
        }
        // The rows are copied after the repairs, so suggestions are sought for the chain as it now
        // stands.
        auto suggestions = digitSuggestionsForTable(entry.table(), entry.roles,
                                                    transactionsAt(run.transactions, rows));
        summary.digitSuggestions.insert(summary.digitSuggestions.end(), suggestions.begin(),
                                        suggestions.end());
    }

    // Counted after the last table, so the figures describe the repaired chain and not the one
    // first read.
    const ChainCounts counts = chainConsistency(run.transactions);
    summary.balanceCheckable = counts.checkable;
    summary.balanceConsistent = counts.consistent;
    // Each of these four steps needs the one before: the proved opening lets the account
    // reconcile, reconciling proves the letter readings, and the repairs they add take rows off
    // the unconfirmed list.
    proveUnreadOpening(run);
    summary.reconciles = reconciliation(run);
    proveLetterReadings(run, summary.reconciles, summary.repairs);
    summary.unconfirmed = unconfirmedReadings(run, summary.repairs);
    // Points are restored before the misread marks, so that these dates can serve as neighbours
    // and help to set the common shape. Months written first are left out because the rewrite
    // assumes the day first.
    if (!monthFirst && RuleSwitch::isRuleEnabled(Rule::scannedDatePoints))
        restoreDatePoints(run.transactions);
    if (RuleSwitch::isRuleEnabled(Rule::ocrDateMarks))
        restoreMisreadDateMarks(run.transactions, entries, monthFirst);
    // Comes last among the date steps because it replaces the printed form by a full day, while
    // the steps above work on dates as printed.
    if (statementPeriod && RuleSwitch::isRuleEnabled(Rule::yearInference))
        completeYears(run.transactions, *statementPeriod, monthFirst);

    summary.closingBalance = run.closingBalance;
    // With one account the list of accounts stays empty, as the summary promises, and the run's
    // own opening is used. With several, the run's opening is that of the last account, so the
    // first one's is taken from the list.
    if (run.finishedAccounts.empty()) {
        summary.openingBalance = run.openingBalance;
    } else {
        summary.accounts = accountsOfRun(run);
        summary.openingBalance = summary.accounts.front().opening;
    }
    // The run is emptied only here, once every step that reads its transactions is done.
    summary.transactions = std::move(run.transactions);
    summary.unreadAmounts = std::move(run.unreadAmounts);
    summary.repeatedListings = std::move(run.repeatedListings);
    summary.repeatedListingRows = run.repeatedListingRows;
    return summary;
}

} // namespace vx::StatementExtractor
