#include "statement/RepeatedListings.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <tuple>

#include "core/RuleSwitch.h"
#include "platform/text/Text.h"

namespace vx::StatementExtractor {

namespace {

// A transaction as a listing repeats it: its date and description as printed
// (spacing and case aside) and its amount in cents.
using ListingKey = std::tuple<std::string, std::string, long long>;

std::string normalised(std::string_view value) {
    const auto words = text::splitWhitespace(value);
    return text::caseFolded(text::joined({words.begin(), words.end()}, " "));
}

ListingKey keyOf(const StatementTransaction& transaction) {
    return {normalised(transaction.printedDate.value_or(transaction.date.value_or(""))),
            normalised(transaction.description), std::llround(transaction.amount * 100)};
}

// A transaction as a listing with other descriptions repeats it: its date as
// printed and its amount in cents.
using DatedAmount = std::tuple<std::string, long long>;

DatedAmount datedAmountOf(const StatementTransaction& transaction) {
    return {normalised(transaction.printedDate.value_or(transaction.date.value_or(""))),
            std::llround(transaction.amount * 100)};
}

// Whether every row from `firstIndex` on repeats, one for one, the date and
// amount of a transaction of the tables before, and the balances the rows print
// are the balances those transactions stand at. New transactions would have
// moved the balance by their sum; printed again at the same figures, they are
// the same transactions listed a second time, whatever their descriptions say.
// ownEarlierRows: the rows the listing's own table gave before it count too.
bool repeatsWithTheBalances(const std::vector<StatementTransaction>& transactions,
                            std::size_t firstIndex, const ExtractedTable& listing,
                            bool ownEarlierRows) {
    if (transactions.size() < firstIndex + 2 ||
        !RuleSwitch::isRuleEnabledForTable(Rule::balanceProvedListing, listing))
        return false;
    const Uuid& table = listing.id;
    std::map<DatedAmount, std::vector<std::optional<long long>>> earlier;
    for (std::size_t i = 0; i < firstIndex; ++i)
        if (ownEarlierRows || transactions[i].table != table) {
            const auto& balance = transactions[i].balance;
            earlier[datedAmountOf(transactions[i])].push_back(
                balance ? std::optional(std::llround(*balance * 100)) : std::nullopt);
        }
    bool provedByBalance = false;
    for (std::size_t i = firstIndex; i < transactions.size(); ++i) {
        const auto found = earlier.find(datedAmountOf(transactions[i]));
        if (found == earlier.end())
            return false;
        auto& balances = found->second;
        const auto& printed = transactions[i].balance;
        const auto match =
            printed ? std::find(balances.begin(), balances.end(), std::llround(*printed * 100))
                    : balances.begin();
        if (match == balances.end())
            return false;
        provedByBalance = provedByBalance || printed.has_value();
        balances.erase(match);
    }
    return provedByBalance;
}

template <typename Map> void eraseFrom(Map& map, int firstIndex) {
    std::erase_if(map, [&](const auto& entry) { return entry.first >= firstIndex; });
}

bool repeatsEveryRow(const std::vector<StatementTransaction>& transactions, std::size_t firstIndex,
                     const Uuid& table) {
    std::map<ListingKey, int> earlier;
    for (std::size_t i = 0; i < firstIndex; ++i)
        if (transactions[i].table != table)
            ++earlier[keyOf(transactions[i])];
    for (std::size_t i = firstIndex; i < transactions.size(); ++i) {
        const auto found = earlier.find(keyOf(transactions[i]));
        if (found == earlier.end() || found->second == 0)
            return false;
        --found->second;
    }
    return true;
}

} // namespace

bool dropRepeatedListing(const ExtractedTable& table, std::size_t firstIndex, ExtractionRun& run) {
    auto& transactions = run.transactions;
    // One repeated row is as likely a second equal purchase as a listing.
    if (transactions.size() < firstIndex + 2 ||
        !RuleSwitch::isRuleEnabledForTable(Rule::repeatedListing, table))
        return false;
    std::size_t from = firstIndex;
    if (firstIndex == 0 || (!repeatsEveryRow(transactions, firstIndex, table.id) &&
                            !repeatsWithTheBalances(transactions, firstIndex, table, false))) {
        // A listing on a page of its own may have been read as the table
        // continued over the page break: its rows are the last page's.
        const auto lastPage = transactions.back().page;
        from = transactions.size();
        while (from > firstIndex && transactions[from - 1].page == lastPage)
            --from;
        if (from == firstIndex || !repeatsWithTheBalances(transactions, from, table, true))
            return false;
    }
    const auto dropped = static_cast<int>(transactions.size() - from);
    transactions.resize(from);
    const auto first = static_cast<int>(from);
    eraseFrom(run.sourceColumns, first);
    eraseFrom(run.amountCandidates, first);
    eraseFrom(run.balanceCandidates, first);
    std::erase_if(run.unreadAmounts,
                  [first](const UnreadAmount& unread) { return unread.index >= first; });
    run.repeatedListings.push_back(table.id);
    run.repeatedListingRows += dropped;
    return true;
}

} // namespace vx::StatementExtractor
