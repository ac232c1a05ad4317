#pragma once

// The records in which transaction extraction hands a statement to the rest of
// the program: one transaction per line, the summary of one extraction run, and
// the two kinds of proposal the balance chain makes (a value it changed, a
// reading it only suggests). Also the bounded, lock-guarded memo in which the
// alternative readings of printed money texts are kept across extractions.

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/Json.h"
#include "platform/base/Uuid.h"

namespace vx {

// Every field has an initialiser, so that a designated initialiser may leave
// out any of them.
struct StatementTransaction {
    // The date used for the transaction: the printed date text, or the completed
    // day ("2024-01-05") once a missing year was taken from the statement period.
    std::optional<std::string> date{};
    std::optional<std::string> printedDate{};
    std::optional<std::string> inferredDate{};
    std::string description{};
    double amount = 0;              // negative for money out, positive for money in
    std::optional<double> debit{};  // magnitude
    std::optional<double> credit{}; // magnitude
    std::optional<double> balance{};
    Uuid table{};
    int row = 0; // header rows included in the count
    std::optional<int> page{};
    bool dateFilledDown = false;
    bool dateYearInferred = false;
    std::optional<std::string> periodSource{};
    // The account of the statement the row belongs to, counted from 0 in the
    // order the accounts are printed.
    int account = 0;

    friend bool operator==(const StatementTransaction&, const StatementTransaction&) = default;
};

// The record's initialiser, its fields given by name
// (`makeStatementTransaction({.date = ..., .amount = ...})`): a printedDate
// given as no value takes the date.
StatementTransaction makeStatementTransaction(StatementTransaction fields);

// A value the balance chain changed.
struct ChainRepair {
    int index = 0;       // into the summary's transactions
    int column = 0;      // 0 when unknown
    std::string printed; // empty when unknown
    double repaired = 0;
    bool isBalance = false;

    friend bool operator==(const ChainRepair&, const ChainRepair&) = default;
};

// A reading of a money cell that would make the chain hold, left to the user.
struct DigitSuggestion {
    Uuid table;
    int row = 0;
    int column = 0;
    std::string printed;
    std::string suggested;

    friend bool operator==(const DigitSuggestion&, const DigitSuggestion&) = default;
};

// A transaction whose money cell holds text the user typed that is not an
// amount: the row stays a transaction, its amount unread (0), and is never
// taken as checked.
struct UnreadAmount {
    int index = 0;       // into the summary's transactions
    std::string printed; // the cell's text

    friend bool operator==(const UnreadAmount&, const UnreadAmount&) = default;
};

// One account of a statement that holds several, each printed with its own
// opening, rows and closing: where its transactions start and the balances
// its balance lines print.
struct AccountBalances {
    int firstTransaction = 0;
    std::optional<double> opening;
    std::optional<double> closing;

    friend bool operator==(const AccountBalances&, const AccountBalances&) = default;
};

// The result of one extraction run; in memory only.
struct StatementSummary {
    std::vector<StatementTransaction> transactions; // their indices are used everywhere else
    // The first account's opening and the last account's closing balance.
    std::optional<double> openingBalance;
    std::optional<double> closingBalance;
    // Every account in print order when the statement holds more than one;
    // empty for a statement of one account.
    std::vector<AccountBalances> accounts;
    int balanceCheckable = 0;
    int balanceConsistent = 0;
    std::optional<bool> reconciles;
    std::vector<DigitSuggestion> digitSuggestions;
    std::vector<ChainRepair> repairs; // in the order made
    std::vector<int> unconfirmed;     // ascending transaction indices, unread amounts included
    std::vector<UnreadAmount> unreadAmounts; // ascending by index
    // Later tables that listed transactions already read, and their rows left out.
    std::vector<Uuid> repeatedListings;
    int repeatedListingRows = 0;
};

namespace StatementExtractor {

// The key under which the alternative readings of one printed money text are kept.
struct RepairKey {
    std::string text;
    bool dg = false; // the column writes "." for thousands
    bool oneDigit = false;
    bool colonDecimal = false; // Rule::colonDecimalRepair was on when the readings were made

    friend bool operator==(const RepairKey&, const RepairKey&) = default;
};

} // namespace StatementExtractor

} // namespace vx

template <> struct std::hash<vx::StatementExtractor::RepairKey> {
    std::size_t operator()(const vx::StatementExtractor::RepairKey& k) const noexcept {
        return vx::Hasher().add(k.text).add(k.dg).add(k.oneDigit).add(k.colonDecimal).value();
    }
};

namespace vx {

// ---- Memo --------------------------------------------------------------------

// A cache shared by every extraction in the process. Its users take the lock
// around each read and write of the table. The bound is kept by emptying the
// table, not by eviction: the texts of one document come back many times
// within its extraction, so a fresh table refills with what matters.
template <typename Key, typename Value, typename Hash = std::hash<Key>> struct Memo {
    std::mutex lock;
    std::unordered_map<Key, Value, Hash> table;
    std::size_t limit = 200000;
};

// The memoised value for key: looked up under the lock; on a miss computed
// outside it and stored, the table first emptied when it holds `limit` entries
// or more. Two threads may compute the same key at once; the later store wins.
template <typename Key, typename Value, typename Hash, typename Compute>
requires std::convertible_to<std::invoke_result_t<Compute&, const Key&>, Value>
    Value memoized(Memo<Key, Value, Hash>& memo, const Key& key, Compute&& compute) {
    {
        std::scoped_lock guard(memo.lock);
        if (const auto found = memo.table.find(key); found != memo.table.end())
            return found->second;
    }
    Value value = compute(key);
    std::scoped_lock guard(memo.lock);
    if (memo.table.size() >= memo.limit)
        memo.table.clear();
    memo.table.insert_or_assign(key, value);
    return value;
}

namespace StatementExtractor {

// The process-wide memos: candidate readings of a printed money text, and the
// (alternative text, value) pairs proposed as digit suggestions.
Memo<RepairKey, std::vector<double>>& amountReadingsMemo();
Memo<std::string, std::vector<std::pair<std::string, double>>>& digitAlternativesMemo();

} // namespace StatementExtractor

// ---- JSON ----------------------------------------------------------------------

void to_json(Json& json, const StatementTransaction& transaction);
void from_json(const Json& json, StatementTransaction& transaction);
void to_json(Json& json, const ChainRepair& repair);
void from_json(const Json& json, ChainRepair& repair);
void to_json(Json& json, const DigitSuggestion& suggestion);
void from_json(const Json& json, DigitSuggestion& suggestion);

} // namespace vx

template <> struct std::hash<vx::StatementTransaction> {
    std::size_t operator()(const vx::StatementTransaction& t) const noexcept {
        return vx::Hasher()
            .add(t.date)
            .add(t.printedDate)
            .add(t.inferredDate)
            .add(t.description)
            .add(t.amount)
            .add(t.debit)
            .add(t.credit)
            .add(t.balance)
            .add(t.table)
            .add(t.row)
            .add(t.page)
            .add(t.dateFilledDown)
            .add(t.dateYearInferred)
            .add(t.periodSource)
            .value();
    }
};

template <> struct std::hash<vx::ChainRepair> {
    std::size_t operator()(const vx::ChainRepair& r) const noexcept {
        return vx::Hasher()
            .add(r.index)
            .add(r.column)
            .add(r.printed)
            .add(r.repaired)
            .add(r.isBalance)
            .value();
    }
};

template <> struct std::hash<vx::DigitSuggestion> {
    std::size_t operator()(const vx::DigitSuggestion& s) const noexcept {
        return vx::Hasher()
            .add(s.table)
            .add(s.row)
            .add(s.column)
            .add(s.printed)
            .add(s.suggested)
            .value();
    }
};
