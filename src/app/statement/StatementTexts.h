#pragma once

// The texts of the Statement tab, as pure functions of a statement analysis:
// the rows with their check texts and repair notes, the verdict's title and
// explanation sentences, the money text, a row's date help and label, the
// caption's count and the row preview's title. No Qt here, so they can be
// exercised without any user interface.

#include <optional>
#include <string>
#include <vector>

#include "statement/StatementTransaction.h"
#include "verification/StatementAnalysis.h"
#include "verification/StatementVerification.h"

namespace vx {

// One transaction as the Statement tab shows it; its identity is `index`.
struct StatementRow {
    int index = 0; // 0-based position in summary.transactions
    StatementTransaction transaction;
    std::vector<std::string> checks;  // one text per flag of the row that has one
    std::vector<std::string> repairs; // one note per corrected value, in repair order
    bool amountRepaired = false;
    bool balanceRepaired = false;
    // A row the reading left out of the transactions (StatementAnalysis::leftOutRows).
    bool leftOut = false;

    bool marked() const { return !checks.empty() || !repairs.empty(); }
    friend bool operator==(const StatementRow&, const StatementRow&) = default;
};

// The row text of a flag on a row, or nothing for a flag without one.
std::optional<std::string> flagExplanation(StatementVerification::Flag flag,
                                           const StatementTransaction& transaction,
                                           bool statementHasNoBalance);

// One row per transaction, in order, then one per row the reading left out,
// each with its note. Flag entries and repairs that name no transaction are
// ignored; of two flag entries for one row the first counts.
std::vector<StatementRow> statementRows(const StatementAnalysis& analysis);

// The note on a row the reading left out.
inline constexpr std::string_view leftOutExplanation =
    "Left out: listed under a heading that says it is not a transaction of this statement, and "
    "the printed figures agree; it is not exported";

// The number of transactions' rows with checks or repairs.
int markedRowCount(const std::vector<StatementRow>& rows);

// The number of flag entries whose list holds the flag (each entry once).
int flaggedRowCount(StatementVerification::Flag flag, const StatementVerification& verification);

std::string verdictTitle(const StatementAnalysis& analysis);
// Plain-language sentences, each with its full stop; possibly none.
std::vector<std::string> verdictExplanation(const StatementAnalysis& analysis);
// What the user should do before import; none for a safe statement.
std::optional<std::string> verdictAdvice(const StatementAnalysis& analysis);

// Rounded to cents, two decimals, "." and no grouping, "-" for money out,
// whatever the process locale.
std::string moneyText(double value);

// The date cell's tooltip: where an inferred year came from and what the page
// printed, else the date; empty for no tooltip.
std::string dateHelpText(const StatementTransaction& transaction);

// The row's accessible text: "Row 1, date, description, amount …, balance …"
// and the marks.
std::string rowLabel(const StatementRow& row);

// "1 transaction", "24 transactions · 3 marked".
std::string captionCount(int rows, int marked, int leftOut = 0);

// "Row 3 on page 1, as printed (with the row above)"; both counted from 0.
std::string previewTitle(int index, int page);

} // namespace vx
