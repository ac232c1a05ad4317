/*
 * Writes transactions, chain repairs and digit suggestions as JSON and reads them back, and holds
 * the two memos shared by the whole process. Money read from JSON passes through one check that
 * refuses values that are not finite, and a required amount that is missing is refused as well.
 * Transactions are read through makeStatementTransaction, so the rule for the printed date holds
 * for stored records too. Errors leave as exceptions.
 */
#include "statement/StatementTransaction.h"

#include <cmath>

namespace vx {

namespace {

// A money value that is not finite cannot have been printed on a statement, and
// could not be written back; refusing it here keeps it out of every sum.
std::optional<double> finiteMoney(const Json& json, std::string_view key) {
    // No value passes through as nothing, so that an optional debit, credit or balance may be left
    // out.
    const auto value = json::optional<double>(json, key);
    if (value && !std::isfinite(*value))
        throw DecodingError(std::string(key), "expected a finite amount");
    return value;
}

double requiredMoney(const Json& json, std::string_view key) {
    // The finite check runs first, so a bad value and a missing one are reported with different
    // messages.
    const auto value = finiteMoney(json, key);
    if (!value)
        throw DecodingError(std::string(key), "missing value");
    return *value;
}

} // namespace

StatementTransaction makeStatementTransaction(StatementTransaction fields) {
    // A printed date that is given stays: date "2024-01-05" with printedDate "05/01" is left
    // alone, while date "05/01" without one gets printedDate "05/01". With neither given, both
    // stay empty.
    if (!fields.printedDate)
        fields.printedDate = fields.date;
    return fields;
}

namespace StatementExtractor {

Memo<RepairKey, std::vector<double>>& amountReadingsMemo() {
    // Built once on first use, even when several threads arrive together. The caller gets the
    // shared object itself, so its table may be touched only under its lock, as memoized does.
    static Memo<RepairKey, std::vector<double>> memo;
    return memo;
}

Memo<std::string, std::vector<std::pair<std::string, double>>>& digitAlternativesMemo() {
    // The key is the printed text alone. What is stored must therefore follow from that text and
    // nothing else, or one caller would get a value made for another's settings.
    static Memo<std::string, std::vector<std::pair<std::string, double>>> memo;
    return memo;
}

} // namespace StatementExtractor

void to_json(Json& json, const StatementTransaction& transaction) {
    // Starting from a fresh object drops whatever the target held before. The account index is not
    // written, so a record read back has account 0.
    json = Json::object();
    json::putOptional(json, "date", transaction.date);
    json::putOptional(json, "printedDate", transaction.printedDate);
    json::putOptional(json, "inferredDate", transaction.inferredDate);
    json::put(json, "description", transaction.description);
    json::put(json, "amount", transaction.amount);
    json::putOptional(json, "debit", transaction.debit);
    json::putOptional(json, "credit", transaction.credit);
    json::putOptional(json, "balance", transaction.balance);
    json::put(json, "table", transaction.table);
    json::put(json, "row", transaction.row);
    json::putOptional(json, "page", transaction.page);
    json::put(json, "dateFilledDown", transaction.dateFilledDown);
    json::put(json, "dateYearInferred", transaction.dateYearInferred);
    json::putOptional(json, "periodSource", transaction.periodSource);
}

void from_json(const Json& json, StatementTransaction& transaction) {
    json::expectObject(json, "a statement transaction");
    // The whole record is built before it is assigned, so an exception from one field leaves the
    // target as it was. The fields are read in the order written, which decides the error reported
    // when several are bad. The two flags may be absent and then read as false.
    transaction = makeStatementTransaction({
        .date = json::optional<std::string>(json, "date"),
        .printedDate = json::optional<std::string>(json, "printedDate"),
        .inferredDate = json::optional<std::string>(json, "inferredDate"),
        .description = json::required<std::string>(json, "description"),
        .amount = requiredMoney(json, "amount"),
        .debit = finiteMoney(json, "debit"),
        .credit = finiteMoney(json, "credit"),
        .balance = finiteMoney(json, "balance"),
        .table = json::required<Uuid>(json, "table"),
        .row = json::required<int>(json, "row"),
        .page = json::optional<int>(json, "page"),
        .dateFilledDown = json::orDefault<bool>(json, "dateFilledDown", false),
        .dateYearInferred = json::orDefault<bool>(json, "dateYearInferred", false),
        .periodSource = json::optional<std::string>(json, "periodSource"),
    });
}

void to_json(Json& json, const ChainRepair& repair) {
    json = Json::object();
    json::put(json, "index", repair.index);
    json::put(json, "column", repair.column);
    json::put(json, "printed", repair.printed);
    json::put(json, "repaired", repair.repaired);
    json::put(json, "isBalance", repair.isBalance);
}

void from_json(const Json& json, ChainRepair& repair) {
    // Unlike a transaction, the repair is filled field by field, so an exception part way leaves
    // the earlier fields already changed.
    json::expectObject(json, "a chain repair");
    repair.index = json::required<int>(json, "index");
    repair.column = json::required<int>(json, "column");
    repair.printed = json::required<std::string>(json, "printed");
    // The new value is a number and goes through the money check. The printed text is kept as
    // text, and must be present even when it is empty.
    repair.repaired = requiredMoney(json, "repaired");
    repair.isBalance = json::required<bool>(json, "isBalance");
}

void to_json(Json& json, const DigitSuggestion& suggestion) {
    json = Json::object();
    json::put(json, "table", suggestion.table);
    json::put(json, "row", suggestion.row);
    json::put(json, "column", suggestion.column);
    json::put(json, "printed", suggestion.printed);
    json::put(json, "suggested", suggestion.suggested);
}

void from_json(const Json& json, DigitSuggestion& suggestion) {
    json::expectObject(json, "a digit suggestion");
    suggestion.table = json::required<Uuid>(json, "table");
    suggestion.row = json::required<int>(json, "row");
    suggestion.column = json::required<int>(json, "column");
    suggestion.printed = json::required<std::string>(json, "printed");
    // A suggestion is held as text, not as a number, so no money check applies.
    suggestion.suggested = json::required<std::string>(json, "suggested");
}

} // namespace vx
