/*
 * Turns the flags, repairs and verdict of an analysis into wording for the user. statementRows
 * joins flag entries and repairs to transactions by position and asks flagExplanation for each
 * flag's text; markedRowCount and rowLabel then work from those finished rows, while the verdict
 * functions read the analysis directly. Nothing is kept between calls, so they may come in any
 * order. The verdict functions test the same few fields, chainChecked and the statement flags
 * above all, and have to agree on them or title, sentences and advice would contradict each other.
 * Positions are 0-based and gain 1 only where they enter a text.
 */
#include "app/statement/StatementTexts.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <unordered_map>

#include "verification/TransactionExport.h"

namespace vx {

namespace {

using Flag = StatementVerification::Flag;

bool contains(const std::vector<Flag>& flags, Flag flag) {
    return std::find(flags.begin(), flags.end(), flag) != flags.end();
}

// One balance anywhere is enough. An empty list gives false, so a statement without transactions
// counts as one without balances.
bool anyBalance(const std::vector<StatementTransaction>& transactions) {
    return std::any_of(transactions.begin(), transactions.end(),
                       [](const StatementTransaction& t) { return t.balance.has_value(); });
}

// Only 1 takes the singular: 0 gives "0 rows" and 2 gives "2 rows".
std::string rowPhrase(int count) {
    return count == 1 ? std::string("1 row") : std::to_string(count) + " rows";
}

// The separator goes between parts only, so an empty list gives an empty text and a single part
// comes back unchanged: "2" and "5" with ", " give "2, 5".
std::string joined(const std::vector<std::string>& parts, const std::string& separator) {
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            text += separator;
        text += parts[i];
    }
    return text;
}

} // namespace

std::optional<std::string> flagExplanation(Flag flag, const StatementTransaction& transaction,
                                           bool statementHasNoBalance) {
    // There is no default label, so a compiler that warns about unhandled enumerators can point to
    // a flag added later. Until it has a case, such a flag falls to the last return and shows no
    // text.
    switch (flag) {
    case Flag::balanceBreak:
        return "Balance does not follow from the row before";
    case Flag::missingBalance:
        // When no transaction has a balance, its absence says nothing about this row in
        // particular, and a text here would mark each row that carries the flag.
        if (statementHasNoBalance)
            return std::nullopt;
        return "No balance printed, so this amount is not checked";
    case Flag::missingDate:
        // The flag covers two situations: a date text that is present but was not understood, and
        // no text at all.
        return transaction.date ? "Date could not be read as a date" : "No date";
    case Flag::dateOutOfOrder:
        return "Date is out of order";
    case Flag::unconfirmedRead:
        return "A money value on this row could not be read clearly and nothing confirms the "
               "value shown";
    case Flag::dateOutsidePeriod:
        return "Date falls outside the statement period";
    case Flag::chainAgainstSigns:
        return "Balances move against the amounts' signs: money in and money out may be swapped";
    case Flag::checkedAsGroup:
        return "No balance on this row: checked only together with the day's other rows";
    case Flag::firstRowUnchecked:
        return "First transaction: no opening balance checks its amount";
    case Flag::dateUnproven:
        // The check flags a date the recogniser read, or one carried down from
        // the row above when nothing proves the carry; the row knows which.
        if (transaction.dateFilledDown)
            return "Date carried from the row above: no date is printed on this row, so compare "
                   "it with the page";
        return "Date read by OCR: a one-digit misread would also fit here, so compare it with "
               "the page";
    case Flag::rowMisaligned:
        return "The date or description was read from a different line than the amounts: "
               "compare the row with the page";
    case Flag::ambiguousReading:
        return "The page can be read two ways that both balance, with different values on this "
               "row: compare it with the page";
    // A row with only these flags stays unmarked unless it has a repair. Repairs get their notes
    // from the repair list in statementRows, and the flags about the statement as a whole are
    // worded in verdictExplanation.
    case Flag::repairedByChain:
    case Flag::lowConfidenceRole:
    case Flag::notReconciled:
    case Flag::tooFewRows:
    case Flag::unusedTransactionLine:
    case Flag::yearFromPeriod:
        return std::nullopt;
    }
    return std::nullopt;
}

// Rows are appended in transaction order with the left-out ones after them, so a row's index is
// also its position in the returned vector. Code that finds a row by its index depends on this.
std::vector<StatementRow> statementRows(const StatementAnalysis& analysis) {
    const auto& transactions = analysis.summary.transactions;
    // Judged once over all the transactions, because flagExplanation sees a single row and cannot
    // tell. Left-out rows play no part in it.
    const bool noBalance = !anyBalance(transactions);
    const int count = static_cast<int>(transactions.size());

    // Both maps point into the analysis instead of copying from it, which holds because the
    // analysis stays unchanged during the call and the maps end with it.
    std::unordered_map<int, const std::vector<Flag>*> flagsByRow;
    // An entry whose index names no transaction needs no range test: the loop below looks up 0 to
    // count - 1 only, so it is never found.
    for (const auto& entry : analysis.verification.rows)
        flagsByRow.emplace(entry.index, &entry.flags); // the first entry stays
    std::unordered_map<int, std::vector<const ChainRepair*>> repairsByRow;
    for (const auto& repair : analysis.summary.repairs)
        if (repair.index >= 0 && repair.index < count)
            repairsByRow[repair.index].push_back(&repair);

    std::vector<StatementRow> rows;
    rows.reserve(transactions.size());
    for (int i = 0; i < count; ++i) {
        StatementRow row;
        row.index = i;
        row.transaction = transactions[static_cast<std::size_t>(i)];
        // The transaction must already be in the row, since the date texts depend on it. Flags
        // without a text are dropped, so checks can be shorter than the flag list but keeps its
        // order.
        if (const auto flags = flagsByRow.find(i); flags != flagsByRow.end())
            for (const Flag flag : *flags->second)
                if (auto text = flagExplanation(flag, row.transaction, noBalance))
                    row.checks.push_back(std::move(*text));
        if (const auto repairs = repairsByRow.find(i); repairs != repairsByRow.end())
            for (const ChainRepair* repair : repairs->second) {
                // A row can collect both marks, one from a repaired amount and one from a repaired
                // balance, and then has two notes.
                if (repair->isBalance)
                    row.balanceRepaired = true;
                else
                    row.amountRepaired = true;
                row.repairs.push_back(std::string(repair->isBalance ? "Balance" : "Amount") +
                                      " corrected so the balances add up \u00B7 the page prints "
                                      "\u201C" +
                                      repair->printed + "\u201D");
            }
        rows.push_back(std::move(row));
    }
    for (const auto& transaction : analysis.leftOutRows) {
        StatementRow row;
        // The size before the push is the next free position: after 10 transactions the first
        // left-out row gets index 10. That lies beyond summary.transactions, so test leftOut
        // before using an index to look up a transaction.
        row.index = static_cast<int>(rows.size());
        row.transaction = transaction;
        row.leftOut = true;
        row.checks.emplace_back(leftOutExplanation);
        rows.push_back(std::move(row));
    }
    return rows;
}

// Each left-out row from statementRows carries a check and so counts as marked() too. The second
// test keeps it out of this number, because captionCount reports left-out rows separately.
int markedRowCount(const std::vector<StatementRow>& rows) {
    return static_cast<int>(std::count_if(rows.begin(), rows.end(), [](const StatementRow& row) {
        return row.marked() && !row.leftOut;
    }));
}

// Counts the verification's own entries, not finished rows: two entries for one transaction both
// count here, while statementRows uses the first alone.
int flaggedRowCount(Flag flag, const StatementVerification& verification) {
    return static_cast<int>(std::count_if(verification.rows.begin(), verification.rows.end(),
                                          [flag](const StatementVerification::RowFlag& entry) {
                                              return contains(entry.flags, flag);
                                          }));
}

std::string verdictTitle(const StatementAnalysis& analysis) {
    const auto& v = analysis.verification;
    switch (v.verdict) {
    case ImportVerdict::safe:
        return "Safe to import";
    case ImportVerdict::asPrinted:
        // Comparing with >= lets 0 of 0 pass, since a chain that was never checked contradicts
        // nothing. With 4 consistent of 5 checked, or with the notReconciled flag, the other title
        // is used.
        if (v.chainConsistent >= v.chainChecked && !contains(v.statementFlags, Flag::notReconciled))
            return "Copied as printed \u00B7 some rows cannot be checked";
        return "Copied as printed \u00B7 the statement itself does not balance";
    case ImportVerdict::checkRows:
        // Without a checked balance only the printed totals can have settled
        // it, and they settle no row on its own.
        if (v.chainChecked < 1)
            return "Totals check \u00B7 confirm the rows";
        return "Balances check \u00B7 confirm the marked rows";
    case ImportVerdict::review:
        return "Review before importing";
    }
    // Reached only by a value outside the cases above, which gets the most cautious title.
    return "Review before importing";
}

// The sentences have a fixed order: origin of the values, balance chain, flagged rows, statement
// flags, repairs, accounts. Several can apply at once; only the last fallback depends on what was
// added before it.
std::vector<std::string> verdictExplanation(const StatementAnalysis& analysis) {
    const auto& v = analysis.verification;
    const auto& transactions = analysis.summary.transactions;
    const bool hasBalance = anyBalance(transactions);
    const bool safe = v.verdict == ImportVerdict::safe;
    std::vector<std::string> sentences;

    if (v.verdict == ImportVerdict::asPrinted)
        sentences.emplace_back("Every value is the PDF's own text: nothing was read by OCR and "
                               "nothing was corrected.");

    // With no balance checked, a verdict of safe or checkRows comes only from
    // the printed totals: the sentence says so rather than the opposite.
    const bool settledByTotals = safe || v.verdict == ImportVerdict::checkRows;
    // Two cases add nothing here. If the totals settled a statement that does print balances,
    // saying that none is printed would be untrue. If nothing settled it and it has under 3
    // transactions, the tooFewRows sentence below covers it when that flag is set.
    if (v.chainChecked < 1) {
        if (settledByTotals && !hasBalance)
            sentences.emplace_back("No running balance is printed. Money in and money out both "
                                   "match the totals printed on the statement.");
        else if (!settledByTotals && transactions.size() >= 3)
            sentences.emplace_back("No balance could be checked against the row before it, and "
                                   "the amounts were not confirmed by printed totals.");
    } else if (v.chainChecked == v.chainConsistent) {
        // With 12 checked and 12 consistent this ends in "(12 checked)."; with 11 consistent the
        // other branch says "11 of 12 balances follow".
        sentences.push_back("Every balance follows from the row before it (" +
                            std::to_string(v.chainChecked) + " checked).");
    } else {
        sentences.push_back(std::to_string(v.chainConsistent) + " of " +
                            std::to_string(v.chainChecked) +
                            " balances follow from the row before it.");
    }

    // Adds nothing for a count of 0. The ending starts with a space because it is glued to the
    // phrase: 2 entries with balanceBreak give "2 rows where the balance does not follow from the
    // row before."
    const auto rowSentence = [&](Flag flag, const char* ending) {
        if (const int k = flaggedRowCount(flag, v); k >= 1)
            sentences.push_back(rowPhrase(k) + ending);
    };
    rowSentence(Flag::balanceBreak, " where the balance does not follow from the row before.");
    // The same condition as in flagExplanation. If the two drifted apart, this sentence would
    // count rows that show no such mark, or leave marked rows unmentioned.
    if (hasBalance)
        rowSentence(Flag::missingBalance,
                    " with no printed balance, so the amount there is not checked.");
    rowSentence(Flag::missingDate, " with no date that could be read.");
    rowSentence(Flag::dateOutOfOrder, " with a date out of order.");
    rowSentence(Flag::unconfirmedRead, " with a money value that could not be read clearly, and "
                                       "nothing confirms the value shown.");

    if (contains(v.statementFlags, Flag::notReconciled))
        sentences.emplace_back("The amounts do not add up to the difference between the opening "
                               "and closing balance.");
    if (contains(v.statementFlags, Flag::tooFewRows))
        sentences.emplace_back("Fewer than 3 transactions: too few to check.");
    if (contains(v.statementFlags, Flag::unusedTransactionLine))
        sentences.emplace_back("A line of text outside the table looks like a transaction, so a "
                               "row may be missing here.");
    // Under a safe verdict this doubt would contradict the title, so it is left unsaid.
    if (contains(v.statementFlags, Flag::lowConfidenceRole) && !safe)
        sentences.emplace_back("It is not certain which columns hold the date, the amounts and "
                               "the balance. Check the columns in Tables.");

    // Counts corrected values, not rows: a row with both its amount and its balance corrected adds
    // 2.
    if (const std::size_t r = analysis.summary.repairs.size(); r >= 1) {
        const std::string middle = " corrected because only one reading makes the balances add "
                                   "up. The printed text is shown on ";
        if (r == 1)
            sentences.push_back("1 value was" + middle + "that row.");
        else
            sentences.push_back(std::to_string(r) + " values were" + middle + "those rows.");
    }

    if (!v.accountStarts.empty()) {
        std::vector<std::string> numbers;
        // Starts are 0-based, so 0 and 14 are listed as "1, 15". Widening before the addition
        // keeps the largest int from overflowing.
        for (const int start : v.accountStarts)
            numbers.push_back(std::to_string(static_cast<long long>(start) + 1));
        sentences.push_back("More than one account: the balance starts again at row " +
                            joined(numbers, ", ") + ".");
    } else if (!safe && sentences.empty()) {
        // Gives a statement that is not safe at least one reason, for example when the totals
        // settled it, balances are printed but none was checked, and no flag has a sentence. A
        // safe statement may end with an empty list.
        sentences.emplace_back("The balances could not be checked from the first row to the last.");
    }
    return sentences;
}

std::optional<std::string> verdictAdvice(const StatementAnalysis& analysis) {
    switch (analysis.verification.verdict) {
    case ImportVerdict::safe:
        return std::nullopt;
    case ImportVerdict::asPrinted:
        return "Review this statement before you import it. The export copies the rows as the PDF "
               "prints them and lists what is marked in its \u201Cflags\u201D column.";
    case ImportVerdict::checkRows:
        // Splits on chainChecked just as verdictTitle does, so that title and advice name the same
        // kind of confirmation. Change both together.
        if (analysis.verification.chainChecked < 1)
            return "The amounts match the printed totals only as a whole, not row by row. "
                   "Confirm the rows before you import.";
        return "The balances add up, but some values were corrected by the balance chain or add "
               "up only as a group. Confirm the marked rows before you import.";
    case ImportVerdict::review:
        return "Review this statement before you import it. The export still works and lists "
               "what is marked in its \u201Cflags\u201D column.";
    }
    return std::nullopt;
}

std::string moneyText(double value) {
    // Rounding comes first because to_chars rounds the exact binary value: 1.005 is stored
    // slightly below that, and formatting alone would print 1.00.
    const double rounded = TransactionExport::roundToCents(value);
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, rounded, std::chars_format::fixed, 2);
    // A number of more than about 60 whole digits does not fit into the buffer. The result is then
    // an empty text, not a cut-off amount.
    if (result.ec != std::errc())
        return {};
    // to_chars writes no terminating zero, so the length has to come from the end pointer.
    return std::string(buffer, result.ptr);
}

std::string dateHelpText(const StatementTransaction& transaction) {
    // A missing period source or printed date leaves its place in the sentence empty; the tooltip
    // still appears.
    if (transaction.dateYearInferred)
        return "Year inferred from statement period (" + transaction.periodSource.value_or("") +
               ") \u00B7 printed as \u201C" + transaction.printedDate.value_or("") + "\u201D";
    return transaction.date.value_or("");
}

std::string rowLabel(const StatementRow& row) {
    const auto& t = row.transaction;
    // A left-out row gets no number, since its index is not the position of a transaction. A
    // missing date or balance is spelled out, so the listener hears the same five parts for each
    // row.
    std::vector<std::string> parts{
        row.leftOut ? std::string("Left out")
                    : "Row " + std::to_string(static_cast<long long>(row.index) + 1),
        t.date.value_or("no date"),
        t.description,
        "amount " + moneyText(t.amount),
        t.balance ? "balance " + moneyText(*t.balance) : std::string("no balance"),
    };
    if (row.marked()) {
        std::vector<std::string> marks = row.checks;
        // Checks come before repairs. They are joined with ". " because the parts around them are
        // separated by commas: "Marked: No date. Date is out of order".
        marks.insert(marks.end(), row.repairs.begin(), row.repairs.end());
        parts.push_back("Marked: " + joined(marks, ". "));
    }
    return joined(parts, ", ");
}

// The three numbers are printed as given and none is derived from another: 24, 3 and 1 give "24
// transactions · 3 marked · 1 left out". Marked and left-out counts below 1 are omitted, while 0
// rows still gives "0 transactions".
std::string captionCount(int rows, int marked, int leftOut) {
    std::string text = std::to_string(rows) + " transaction" + (rows == 1 ? "" : "s");
    if (marked >= 1)
        text += " \u00B7 " + std::to_string(marked) + " marked";
    if (leftOut >= 1)
        text += " \u00B7 " + std::to_string(leftOut) + " left out";
    return text;
}

std::string previewTitle(int index, int page) {
    // Both numbers are widened before 1 is added, as in rowLabel.
    return "Row " + std::to_string(static_cast<long long>(index) + 1) + " on page " +
           std::to_string(static_cast<long long>(page) + 1) + ", as printed (with the row above)";
}

} // namespace vx
