// Readings of any shape reach the statement check: every summary and table
// mix must give a verdict without failing, and the verdict must keep its
// promise: a statement called safe is verified, reconciles, and every balance
// link it checked adds up.
//
// Input: two option bytes, then four bytes per transaction (bits, amount,
// balance slip, day).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "verification/StatementVerifier.h"

namespace {

using vx::StatementVerification;
using Flag = StatementVerification::Flag;

// Empty text yields emptyCell() rather than a fragment holding an empty string, so a transaction
// without a date or printed balance leaves that cell blank.
vx::Cell textCell(const std::string& text, vx::TextSource source, double y) {
    if (text.empty())
        return vx::emptyCell();
    vx::TextFragment fragment{text, vx::Provenance(0, {0.1, y, 0.05, 0.01}, source, 1.0),
                              std::nullopt, std::nullopt, std::nullopt};
    return vx::cellFromFragments({fragment});
}

bool keepsItsPromise(const StatementVerification& result, const vx::StatementSummary& summary) {
    if ((result.verdict == vx::ImportVerdict::safe) != result.verified)
        return false;
    for (std::size_t i = 0; i < result.rows.size(); ++i) {
        const auto& row = result.rows[i];
        if (row.index < 0 || static_cast<std::size_t>(row.index) >= summary.transactions.size())
            return false;
        // Indices must rise strictly, so a transaction has at most one row: 2 then 2 fails just as
        // 3 then 2 does.
        if (i > 0 && result.rows[i - 1].index >= row.index)
            return false;
        auto sorted = row.flags;
        vx::StatementVerifier::sortFlags(sorted);
        if (sorted != row.flags)
            return false;
    }
    // The checks above bind every result; those below bind only a verified one.
    if (!result.verified)
        return true;
    const bool brokenLink =
        std::any_of(result.rows.begin(), result.rows.end(), [](const auto& row) {
            return std::find(row.flags.begin(), row.flags.end(), Flag::balanceBreak) !=
                   row.flags.end();
        });
    // Comparing with false, not testing for true, lets a summary pass whose reconciles was never
    // assigned.
    return summary.reconciles != false && !brokenLink &&
           result.chainChecked == result.chainConsistent;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    const std::uint8_t options = data[0];
    const std::uint8_t switches = data[1];
    // Only whole records count: 11 bytes give (11 - 2) / 4 = 2 transactions and the last byte is
    // ignored. The size check above keeps the unsigned subtraction from wrapping, and the cap of
    // 200 bounds the work per input.
    const std::size_t count = std::min<std::size_t>((size - 2) / 4, 200);

    // Each table starts with a header as row 0, and the cells pushed later must keep the date,
    // amount, balance order of columnRoles.
    std::vector<vx::ExtractedTable> tables(2);
    for (std::size_t t = 0; t < tables.size(); ++t) {
        tables[t].id = vx::Uuid::random();
        tables[t].pages = {static_cast<int>(t)};
        tables[t].headerRowCount = 1;
        tables[t].rows.push_back({textCell("Date", vx::TextSource::textLayer, 0.1),
                                  textCell("Amount", vx::TextSource::textLayer, 0.1),
                                  textCell("Balance", vx::TextSource::textLayer, 0.1)});
        tables[t].columnRoles = std::vector<vx::ColumnRoleGuess>{
            {vx::ColumnRole::date, (options & 0x40) ? 0.3 : 0.9, "fuzz"},
            {vx::ColumnRole::amount, 0.9, "fuzz"},
            {vx::ColumnRole::balance, 0.9, "fuzz"}};
    }
    const vx::TextSource source =
        (options & 0x20) ? vx::TextSource::ocr : vx::TextSource::textLayer;

    vx::StatementSummary summary;
    // Starts at the same 1000 that the opening balance and printed totals use below, so those
    // figures agree with the amounts when present.
    double balance = 1000;
    double total = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* entry = data + 2 + 4 * i;
        const std::size_t table = entry[0] & 1;
        const double amount = static_cast<std::int8_t>(entry[1]);
        // Only the exact sum is carried on; the slip goes into the printed figure alone. From
        // 1000, an amount of 50 with slip byte 6 prints 1051.5, and a following -20 without a slip
        // prints 1030.
        balance += amount;
        total += amount;
        std::optional<double> printed;
        if (entry[0] & 2)
            printed = balance + ((entry[0] & 4) ? static_cast<std::int8_t>(entry[2]) / 4.0 : 0.0);
        std::optional<std::string> date;
        // Day runs from 0 to 39 and month from 1 to 13, so impossible dates occur too. With
        // entry[3] = 45, entry[0] = 0x28 gives "5/3/2024" and 0x98 gives "5/10": bit 0x80 drops
        // the year and also counts towards the month.
        if (entry[0] & 8)
            date = std::to_string(entry[3] % 40) + "/" + std::to_string(1 + (entry[0] >> 4) % 13) +
                   ((entry[0] & 0x80) ? "" : "/2024");
        auto& rows = tables[table].rows;
        const double y = 0.1 + 0.001 * static_cast<double>(rows.size());
        rows.push_back({textCell(date.value_or(""), source, y),
                        textCell(std::to_string(amount), source, y),
                        textCell(printed ? std::to_string(*printed) : "", source, y)});
        // Built after the push, so rows.size() - 1 is the row just added; with the header counted,
        // a table's first transaction gets row 1.
        summary.transactions.push_back(vx::makeStatementTransaction({
            .date = date,
            .description = "x",
            .amount = amount,
            .balance = printed,
            .table = tables[table].id,
            .row = static_cast<int>(rows.size()) - 1,
            .page = static_cast<int>(table),
            .dateFilledDown = (entry[2] & 0x80) != 0,
        }));
        // The index may lie up to 3 beyond i: with 5 transactions the last can give 7, which names
        // none, and the verifier must still return a verdict.
        if (entry[3] & 0x80)
            summary.repairs.push_back(
                {static_cast<int>(i) + (entry[2] & 3), 1, "1O", amount, false});
        if ((entry[3] & 0x60) == 0x60)
            summary.unconfirmed.push_back(static_cast<int>(i) + (entry[2] & 3));
    }
    if (options & 1)
        summary.openingBalance = 1000;
    if (options & 2)
        summary.closingBalance = balance;
    // Taken from the option bits and not from the figures, so it can contradict balances that add
    // up.
    if (options & 4)
        summary.reconciles = (options & 8) == 0;
    std::optional<vx::PrintedTotals> totals;
    if (options & 0x10)
        totals = vx::PrintedTotals{1000.0, 1000.0 + total, 10.0, 20.0};

    // The remainder keeps the cast within 0 to 2. The low two bits also drive rowAlignment, which
    // is off only when both are clear.
    vx::VerifierRules rules;
    rules.endOfDay = static_cast<vx::VerifierRules::EndOfDay>(switches % 3);
    rules.datePlausibility = switches & 0x04;
    rules.signsMatchChain = switches & 0x08;
    rules.repairsAreNotSafe = switches & 0x10;
    rules.firstRowNeedsOpening = switches & 0x20;
    rules.ocrDatesNeedProof = switches & 0x40;
    rules.filledDatesUnproven = switches & 0x80;
    rules.rowAlignment = (switches & 0x03) != 0;

    std::unordered_set<vx::Uuid> accountStarts;
    if (options & 0x80)
        accountStarts.insert(tables[1].id);
    const std::optional<vx::StatementDate::Period> period =
        (switches & 1) ? std::optional(vx::StatementDate::Period{{2024, 3, 1}, {2024, 3, 31}})
                       : std::nullopt;
    // switches >> 5 is 0 to 7, so that argument spans -2 to 5; 0xA0 gives 3 while also turning on
    // firstRowNeedsOpening and filledDatesUnproven.
    const auto result = vx::StatementVerifier::verifyStatement(
        summary, tables, (options & 0x40) != 0, totals, accountStarts,
        static_cast<int>(switches >> 5) - 2, period, (options & 0x08) != 0, rules);
    if (!keepsItsPromise(result, summary))
        __builtin_trap();
    return 0;
}
