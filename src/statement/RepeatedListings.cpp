#include "statement/RepeatedListings.h"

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

template <typename Map> void eraseFrom(Map& map, int firstIndex) {
    std::erase_if(map, [&](const auto& entry) { return entry.first >= firstIndex; });
}

} // namespace

bool dropRepeatedListing(const ExtractedTable& table, std::size_t firstIndex, ExtractionRun& run) {
    auto& transactions = run.transactions;
    // One repeated row is as likely a second equal purchase as a listing.
    if (transactions.size() < firstIndex + 2 || firstIndex == 0 ||
        !RuleSwitch::isRuleEnabledForTable(Rule::repeatedListing, table))
        return false;
    std::map<ListingKey, int> earlier;
    for (std::size_t i = 0; i < firstIndex; ++i)
        if (transactions[i].table != table.id)
            ++earlier[keyOf(transactions[i])];
    for (std::size_t i = firstIndex; i < transactions.size(); ++i) {
        const auto found = earlier.find(keyOf(transactions[i]));
        if (found == earlier.end() || found->second == 0)
            return false;
        --found->second;
    }
    const auto dropped = static_cast<int>(transactions.size() - firstIndex);
    transactions.resize(firstIndex);
    const auto first = static_cast<int>(firstIndex);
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
