/*
 * Turns the transactions of an analysis into export rows and carries those rows to and from JSON.
 * The verifier's flags are first gathered into a map by row index; each transaction then looks up
 * its names by its position in the summary and is copied with rounded money and a page counted
 * from 1. Rows the analysis left out go through the same copying step but skip the flag lookup and
 * carry one fixed flag. The functions keep no state between calls.
 */
#include "verification/TransactionExport.h"

#include <cmath>
#include <cstddef>

namespace vx {

void to_json(Json& json, const StatementAnalysis::ExportedTransaction& transaction) {
    json = Json::object();
    json::putOptional(json, "date", transaction.date);
    json::put(json, "description", transaction.description);
    json::put(json, "amount", transaction.amount);
    json::putOptional(json, "balance", transaction.balance);
    json::putOptional(json, "page", transaction.page);
    json::put(json, "flags", transaction.flags);
}

// The keys mirror those of to_json, so a renamed key has to change in both places.
void from_json(const Json& json, StatementAnalysis::ExportedTransaction& transaction) {
    json::expectObject(json, "an exported transaction");
    transaction.date = json::optional<std::string>(json, "date");
    transaction.description = json::required<std::string>(json, "description");
    transaction.amount = json::required<double>(json, "amount");
    transaction.balance = json::optional<double>(json, "balance");
    transaction.page = json::optional<int>(json, "page");
    transaction.flags = json::required<std::vector<std::string>>(json, "flags");
}

namespace TransactionExport {

double roundToCents(double value) {
    if (!std::isfinite(value))
        return value;
    if (value == 0)
        return 0.0;
    // Past this magnitude a double holds no cents to round to.
    constexpr double noCentsFrom = 45035996273704.0;
    if (std::fabs(value) >= noCentsFrom)
        return value;
    // A value of -0.004 becomes -0.4, rounds to negative zero and would keep its minus sign; the
    // comparison below turns it into plain zero.
    const double rounded = std::round(value * 100) / 100;
    return rounded == 0 ? 0.0 : rounded;
}

RowFlagNames rowFlagNames(const StatementVerification& verification) {
    RowFlagNames names;
    for (const auto& row : verification.rows) {
        if (names.contains(row.index))
            continue;
        // This creates the entry even when the row has no flags, so an empty first one still shuts
        // out a later one with the same index.
        auto& list = names[row.index];
        for (const auto flag : row.flags)
            list.emplace_back(toRaw(flag));
    }
    return names;
}

std::vector<std::string> flagNames(const RowFlagNames& rows,
                                   const StatementTransaction& transaction, int index) {
    std::vector<std::string> names;
    if (const auto found = rows.find(index); found != rows.end())
        names = found->second;
    if (transaction.dateYearInferred)
        names.emplace_back(toRaw(StatementVerification::Flag::yearFromPeriod));
    return names;
}

namespace {

StatementAnalysis::ExportedTransaction exported(const StatementTransaction& transaction,
                                                std::vector<std::string> flags) {
    StatementAnalysis::ExportedTransaction row;
    row.date = transaction.date;
    row.description = transaction.description;
    row.amount = roundToCents(transaction.amount);
    if (transaction.balance)
        row.balance = roundToCents(*transaction.balance);
    if (transaction.page)
        row.page = *transaction.page + 1;
    row.flags = std::move(flags);
    return row;
}

} // namespace

std::vector<StatementAnalysis::ExportedTransaction>
exportedTransactions(const StatementAnalysis& analysis) {
    std::vector<StatementAnalysis::ExportedTransaction> rows;
    const auto& transactions = analysis.summary.transactions;
    const auto flags = rowFlagNames(analysis.verification);
    rows.reserve(transactions.size());
    // The verifier's row index is taken as the position in the summary's transactions, so the list
    // must not be reordered or filtered before this loop.
    for (std::size_t i = 0; i < transactions.size(); ++i)
        rows.push_back(
            exported(transactions[i], flagNames(flags, transactions[i], static_cast<int>(i))));
    return rows;
}

std::vector<StatementAnalysis::ExportedTransaction>
exportedLeftOutRows(const StatementAnalysis& analysis) {
    std::vector<StatementAnalysis::ExportedTransaction> rows;
    for (const auto& transaction : analysis.leftOutRows)
        rows.push_back(exported(transaction, {std::string(leftOutFlag)}));
    return rows;
}

} // namespace TransactionExport
} // namespace vx
