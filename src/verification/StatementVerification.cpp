/*
 * Sorts flags into classes, turns the rule switches into a VerifierRules, adds notes about
 * ambiguous readings to a finished verification, and stores verifications as JSON. Both note
 * functions end in ambiguousRowsNote, which flags the rows, appends a reason and can lower a safe
 * verdict but never raises one, so they work on a verification whose verdict is already set. The
 * JSON writers and readers form pairs that share their key names.
 */
#include "verification/StatementVerification.h"

#include <algorithm>

#include "core/RuleSwitch.h"
#include "verification/VerifierRowFlags.h"

namespace vx {

namespace StatementVerifier {

bool isHarmlessRowFlag(Flag flag) {
    return flag == Flag::repairedByChain || flag == Flag::yearFromPeriod;
}

bool isPrintedTextFlag(Flag flag) {
    return flag == Flag::balanceBreak || flag == Flag::missingBalance ||
           flag == Flag::dateOutOfOrder || flag == Flag::notReconciled ||
           flag == Flag::yearFromPeriod;
}

bool allowsTotalsCheck(Flag flag) {
    return flag == Flag::missingBalance || flag == Flag::repairedByChain ||
           flag == Flag::yearFromPeriod;
}

// The sort has to come first, because unique drops only neighbouring repeats: {yearFromPeriod,
// balanceBreak, yearFromPeriod} becomes {balanceBreak, yearFromPeriod}. Row flags are compared
// element by element, so two rows with the same flags are equal only in this form.
void sortFlags(std::vector<Flag>& flags) {
    std::sort(flags.begin(), flags.end(), [](Flag a, Flag b) { return toRaw(a) < toRaw(b); });
    flags.erase(std::unique(flags.begin(), flags.end()), flags.end());
}

} // namespace StatementVerifier

VerifierRules currentVerifierRules() {
    VerifierRules rules;
    // With eodGaps off the mode is off, whatever eodRestricted says; that second switch only picks
    // between restricted and legacy.
    if (!RuleSwitch::isRuleEnabled(Rule::eodGaps))
        rules.endOfDay = VerifierRules::EndOfDay::off;
    else if (RuleSwitch::isRuleEnabled(Rule::eodRestricted))
        rules.endOfDay = VerifierRules::EndOfDay::restricted;
    else
        rules.endOfDay = VerifierRules::EndOfDay::legacy;
    rules.datePlausibility = RuleSwitch::isRuleEnabled(Rule::datePeriod);
    rules.signsMatchChain = RuleSwitch::isRuleEnabled(Rule::chainSigns);
    rules.repairsAreNotSafe = RuleSwitch::isRuleEnabled(Rule::repairsNotSafe);
    rules.firstRowNeedsOpening = RuleSwitch::isRuleEnabled(Rule::firstRowOpening);
    rules.ocrDatesNeedProof = RuleSwitch::isRuleEnabled(Rule::ocrDates);
    rules.rowAlignment = RuleSwitch::isRuleEnabled(Rule::rowAlignment);
    rules.filledDatesUnproven = RuleSwitch::isRuleEnabled(Rule::filledDatesUnproven);
    return rules;
}

namespace {

// Flags the rows in range as read two ways, with the reason `lead` followed by
// their count; a safe verdict drops to checkRows.
void ambiguousRowsNote(StatementVerification& verification, const std::vector<int>& rows,
                       const std::vector<StatementTransaction>& transactions,
                       const std::string& lead) {
    // The reason counts the entries of this list, so a row passed twice would count twice.
    std::vector<int> kept;
    for (const int row : rows) {
        if (row >= 0 && static_cast<std::size_t>(row) < transactions.size())
            kept.push_back(row);
    }
    if (kept.empty())
        return;
    StatementVerifier::mergeFlagEntries(
        verification.rows,
        StatementVerifier::flagEntries(kept, StatementVerification::Flag::ambiguousReading),
        transactions);
    // The note goes to the end of the list, so a leading reason already there keeps the first
    // place.
    verification.reasons.push_back(lead + std::to_string(kept.size()) +
                                   (kept.size() == 1 ? " row" : " rows"));
    // The verdicts checkRows, asPrinted and review stay as they are, being no stronger than
    // checkRows. The field verified has to fall together with safe, since it may be true only with
    // that verdict.
    if (verification.verdict == ImportVerdict::safe) {
        verification.verdict = ImportVerdict::checkRows;
        verification.verified = false;
    }
}

// Whether a cell holds a recognised word that a second recognition read otherwise.
bool readTwoWays(const Cell& cell) {
    // One such fragment is enough for the whole cell. Fragments from any source but OCR do not
    // count, even if they carry alternatives.
    return std::any_of(cell.fragments.begin(), cell.fragments.end(), [](const TextFragment& f) {
        return f.provenance.source == TextSource::ocr && f.alternatives && !f.alternatives->empty();
    });
}

} // namespace

void alternativeReadingNote(StatementVerification& verification, const std::vector<int>& rows,
                            const std::vector<StatementTransaction>& transactions) {
    ambiguousRowsNote(verification, rows, transactions,
                      "another reading of the page balances as well with different values on ");
}

std::vector<int> rowsWithTextReadTwoWays(const std::vector<ExtractedTable>& tables,
                                         const std::vector<StatementTransaction>& transactions) {
    // Gathers transaction indices in ascending order, each at most once, by scanning the table
    // rows that belong to each transaction.
    std::vector<int> rows;
    for (std::size_t i = 0; i < transactions.size(); ++i) {
        const auto& transaction = transactions[i];
        const auto table = std::find_if(tables.begin(), tables.end(), [&](const ExtractedTable& t) {
            return t.id == transaction.table;
        });
        // Without its table or a row in it, the transaction has no cells to look at.
        if (table == tables.end() || transaction.row < 0)
            continue;
        // The transaction's own row and the lines that continue its text: up
        // to the next transaction of the table, or while no date or money is printed.
        int end = table->rowCount();
        // With transactions on rows 4 and 7 of one table, rows 4 to 6 are scanned for the first.
        // If the next transaction lies in another table or not further down, the end of the table
        // is the limit and the test for figures below ends the scan.
        if (i + 1 < transactions.size() && transactions[i + 1].table == transaction.table &&
            transactions[i + 1].row > transaction.row)
            end = transactions[i + 1].row;
        // A table without guessed roles, or a column past the end of the list, counts as other:
        // its cells are then tested for two readings and do not end the scan.
        const auto& roles = table->columnRoles.value_or(std::vector<ColumnRoleGuess>{});
        const auto roleAt = [&](std::size_t column) {
            return column < roles.size() ? roles[column].role : ColumnRole::other;
        };
        bool twoWays = false;
        for (int r = transaction.row; r < end && !twoWays; ++r) {
            const auto& cells = table->rows[static_cast<std::size_t>(r)];
            if (r > transaction.row) {
                // The counter kept inside the lambda moves on with each cell, so that every cell
                // is judged by the role of its own column. The transaction's own row skips this
                // test, as it normally prints a date and money itself.
                const bool printsFigures =
                    std::any_of(cells.begin(), cells.end(),
                                [&, column = std::size_t{0}](const Cell& c) mutable {
                                    const ColumnRole role = roleAt(column++);
                                    return (isMoneyRole(role) || role == ColumnRole::date) &&
                                           c.text && !c.text->empty();
                                });
                if (printsFigures)
                    break;
            }
            // Money cells are left out, because this note is about text that the balance chain
            // cannot settle. The first hit ends both loops.
            for (std::size_t column = 0; column < cells.size() && !twoWays; ++column)
                twoWays = !isMoneyRole(roleAt(column)) && readTwoWays(cells[column]);
        }
        if (twoWays)
            rows.push_back(static_cast<int>(i));
    }
    return rows;
}

void disagreeingReadingsNote(StatementVerification& verification,
                             const std::vector<ExtractedTable>& tables,
                             const std::vector<StatementTransaction>& transactions) {
    // The switch is tested before the tables are scanned, so with the rule off the verification
    // stays untouched.
    if (!RuleSwitch::isRuleEnabled(Rule::ocrDisagreement))
        return;
    ambiguousRowsNote(verification, rowsWithTextReadTwoWays(tables, transactions), transactions,
                      "the two recognitions of the page read the text differently on ");
}

void to_json(Json& json, const StatementVerification::RowFlag& row) {
    json = Json::object();
    json::put(json, "index", row.index);
    json::putOptional(json, "page", row.page);
    json::put(json, "flags", row.flags);
}

// Only the page may be missing. The flags are taken in their stored order and not sorted again, so
// the JSON must already hold them in the form sortFlags gives.
void from_json(const Json& json, StatementVerification::RowFlag& row) {
    json::expectObject(json, "a flagged row");
    row.index = json::required<int>(json, "index");
    row.page = json::optional<int>(json, "page");
    row.flags = json::required<std::vector<StatementVerification::Flag>>(json, "flags");
}

// The reader below requires all of these keys, so a key renamed or dropped here must change there
// too.
void to_json(Json& json, const StatementVerification& verification) {
    json = Json::object();
    json::put(json, "verified", verification.verified);
    json::put(json, "transactions", verification.transactions);
    json::put(json, "chainChecked", verification.chainChecked);
    json::put(json, "chainConsistent", verification.chainConsistent);
    json::put(json, "rows", verification.rows);
    json::put(json, "statementFlags", verification.statementFlags);
    json::put(json, "reasons", verification.reasons);
    json::put(json, "accountStarts", verification.accountStarts);
    json::put(json, "verdict", verification.verdict);
}

// The field verified is read from its own key and not derived from the verdict, so whoever writes
// the JSON has to keep the two in step.
void from_json(const Json& json, StatementVerification& verification) {
    using Flag = StatementVerification::Flag;
    json::expectObject(json, "a statement verification");
    verification.verified = json::required<bool>(json, "verified");
    verification.transactions = json::required<int>(json, "transactions");
    verification.chainChecked = json::required<int>(json, "chainChecked");
    verification.chainConsistent = json::required<int>(json, "chainConsistent");
    verification.rows = json::required<std::vector<StatementVerification::RowFlag>>(json, "rows");
    verification.statementFlags = json::required<std::vector<Flag>>(json, "statementFlags");
    verification.reasons = json::required<std::vector<std::string>>(json, "reasons");
    verification.accountStarts = json::required<std::vector<int>>(json, "accountStarts");
    verification.verdict = json::required<ImportVerdict>(json, "verdict");
}

} // namespace vx
