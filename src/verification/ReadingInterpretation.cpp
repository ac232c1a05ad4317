/*
 * Weighs ways of reading a statement's tables against the figures printed on it and settles on
 * one. printedFigures gathers those figures from the page text; layoutInterpretation gives the
 * starting point, and readStatement turns an interpretation into rows. chooseReading holds the
 * layout's reading to the figures with checkFigures and, if one is contradicted, reads
 * alternatives in parallel and adopts one when it alone proves right. chooseDateOrder takes that
 * result and may turn its date order. When the figures do not decide, the layout's rows stay and a
 * sentence for the user says why.
 */
#include "verification/ReadingInterpretation.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <unordered_set>
#include <utility>

#include "core/AmountParser.h"
#include "core/Lexicon.h"
#include "core/RuleSwitch.h"
#include "platform/concurrency/Slots.h"
#include "platform/concurrency/Tasks.h"
#include "platform/text/Text.h"
#include "statement/StatementColumnLayout.h"
#include "statement/SummaryCompletion.h"
#include "statement/TransactionExtraction.h"
#include "verification/CardStatementDetection.h"
#include "verification/FigureMisses.h"

namespace vx::StatementRules {

namespace {

using StatementExtractor::moneyAgrees;

// The amount a card statement asks to be paid: the balance owed. The minimum
// payment is a part of it, never the balance.
std::optional<double> amountDue(const std::vector<std::string>& lines) {
    // Built on the first call and kept for later ones; the initialisation of a local static is
    // thread-safe, so parallel callers need no lock.
    static const std::vector<std::string> labels = [] {
        std::vector<std::string> made;
        for (const auto& phrase : Lexicon::phrases(Lexicon::Term::amountDue))
            made.push_back(phrase.folded);
        return made;
    }();
    std::vector<std::string> candidates;
    // A line with a minimum-payment phrase is dropped whole, even when it also names the amount
    // due, because an amount found on it could be the smaller one.
    for (const auto& line : lines)
        if (!Lexicon::contains(Lexicon::Term::minimumPayment, line))
            candidates.push_back(line);
    return StatementExtractor::findLabelledAmount(labels, candidates);
}

// Absence stays absence: a missing balance must not turn into 0.00, which would then be checked as
// a real figure.
std::optional<double> magnitude(const std::optional<double>& value) {
    if (!value)
        return std::nullopt;
    return std::fabs(*value);
}

// A printed magnitude with the sign of the first of the reading's own figures
// of that size; positive when none has it.
double signedLike(double printed, std::initializer_list<std::optional<double>> references) {
    // The reference itself is returned, not the printed value. With 250.00 printed and references
    // {none, -250.00} the result is -250.00. The references are tried in order, so the more
    // reliable one goes first.
    for (const auto& reference : references)
        if (reference && moneyAgrees(std::fabs(*reference), printed))
            return *reference;
    return printed;
}

// Whether the reading's transactions lie in more than one account: its figures
// then speak of one account, not of all the rows.
bool spansAccounts(const StatementSummary& reading,
                   const StatementExtractor::AccountStartTables& accountStartTables) {
    const auto& transactions = reading.transactions;
    // Starts at the second row: the first row opens the first account and would say nothing about
    // whether there is another.
    for (std::size_t k = 1; k < transactions.size(); ++k)
        if (StatementExtractor::startsAccount(static_cast<int>(k), transactions,
                                              accountStartTables))
            return true;
    return false;
}

void record(FigureCheck& check, Figure figure, bool holds) {
    (holds ? check.reproduced : check.contradicted).push_back(figure);
}

// A printed figure the reading reproduces or contradicts; none when not printed.
void record(FigureCheck& check, Figure figure, const std::optional<FigureMiss>& miss) {
    // An absent miss means that there was nothing to compare, so the figure enters neither list
    // and counts neither for nor against the reading.
    if (miss)
        record(check, figure, miss->holds());
}

void recordRunningBalance(FigureCheck& check, const StatementSummary& reading, bool owed,
                          const StatementExtractor::AccountStartTables& accountStartTables) {
    // holds() is itself optional: rows that allow no running-balance test leave the check
    // untouched instead of counting as a failure.
    if (const auto holds =
            runningBalanceMisses(reading.transactions, owed, accountStartTables).holds())
        record(check, Figure::runningBalance, *holds);
}

// The tables the reading's transactions come from, in reading order.
std::vector<Uuid> transactionTables(const StatementSummary& reading) {
    // Each id appears once, at the place of its first row. leftOutTablesProved relies on this
    // order when it drops a run of tables reaching to the last one.
    std::vector<Uuid> ids;
    for (const auto& transaction : reading.transactions)
        if (std::find(ids.begin(), ids.end(), transaction.table) == ids.end())
            ids.push_back(transaction.table);
    return ids;
}

// ---- What the page leaves open ---------------------------------------------

struct OpenChoices {
    bool markerMeaning = false;     // a one-column amount holds transactions
    bool debitCredit = false;       // a table holds a debit and a credit column
    bool amountBalance = false;     // a table holds one amount and one balance column
    // Holds at most both values: two tables that settle on different marks can each add the
    // opposite of their own.
    std::vector<bool> decimalMarks; // dotThousands values that read some money text otherwise
};

// Compares each money cell under the mark the table settled on and under the other. A text that
// gives an amount under just one of the two counts as a change as well. Header rows, cells beyond
// the known roles and cells without text are passed over.
bool changesUnderOtherMark(const ExtractedTable& table, const std::vector<ColumnRole>& roles,
                           int headerRows, bool settled) {
    for (int r = headerRows; r < table.rowCount(); ++r) {
        const auto& cells = table.rows[static_cast<std::size_t>(r)];
        for (std::size_t c = 0; c < cells.size() && c < roles.size(); ++c) {
            if (!isMoneyRole(roles[c]) || !cells[c].text)
                continue;
            const auto own = AmountParser::amountInText(*cells[c].text, settled);
            const auto other = AmountParser::amountInText(*cells[c].text, !settled);
            if (own.has_value() != other.has_value() || (own && !moneyAgrees(*own, *other)))
                return true;
        }
    }
    return false;
}

// Looks at no table but those that gave the reading its transactions, since another way of reading
// the rest would be a needless alternative. The flags are joined over the tables: one table that
// leaves a choice open opens it for the whole statement.
OpenChoices openChoices(const std::vector<ExtractedTable>& tables,
                        const std::vector<Uuid>& transactionTableIds) {
    OpenChoices open;
    for (const ExtractedTable& table : tables) {
        if (std::find(transactionTableIds.begin(), transactionTableIds.end(), table.id) ==
            transactionTableIds.end())
            continue;
        const auto layout = StatementExtractor::statementColumnLayout(table);
        if (!layout)
            continue;
        const auto count = [&](ColumnRole role) {
            return std::count(layout->roles.begin(), layout->roles.end(), role);
        };
        open.markerMeaning = open.markerMeaning || count(ColumnRole::amount) > 0;
        open.debitCredit =
            open.debitCredit || (count(ColumnRole::debit) > 0 && count(ColumnRole::credit) > 0);
        // Exactly one column of each kind is required, and no debit or credit column beside them;
        // with two amount columns, for instance, it would be unclear which one trades places with
        // the balance.
        open.amountBalance = open.amountBalance ||
                             (count(ColumnRole::amount) == 1 && count(ColumnRole::balance) == 1 &&
                              count(ColumnRole::debit) == 0 && count(ColumnRole::credit) == 0);
        std::vector<std::string> texts;
        for (const auto& row : table.textGrid())
            texts.insert(texts.end(), row.begin(), row.end());
        // The mark is settled from the texts of the whole table, headers included, and the
        // alternative to try is its opposite.
        const bool settled = AmountParser::usesDotThousands(texts);
        // The lookup comes first, so once a mark is listed further tables are not scanned for it
        // again.
        if (std::find(open.decimalMarks.begin(), open.decimalMarks.end(), !settled) ==
                open.decimalMarks.end() &&
            changesUnderOtherMark(table, layout->roles, layout->headerRowCount, settled))
            open.decimalMarks.push_back(!settled);
    }
    return open;
}

// ---- Readings and their descriptions -----------------------------------------

struct Candidate {
    // The three belong together: the summary is what the reader returned for this interpretation,
    // and the check was made on that summary under the same interpretation.
    Interpretation interpretation;
    StatementSummary summary;
    FigureCheck check;
};

// Takes its argument by value, so the other choices, such as swapped columns or tables left out,
// carry over while the two signs are replaced.
Interpretation withSigns(Interpretation interpretation, bool owed, bool unmarkedOut) {
    interpretation.balanceOwed = owed;
    interpretation.unmarkedMoneyOut = unmarkedOut;
    return interpretation;
}

// The alternatives to read, nearest the layout's reading first: the sign
// convention flipped (with the mark meaning that goes with it), the other two
// pairings of convention and mark meaning, then each further open choice
// alone and with the convention flipped.
std::vector<Interpretation> alternativesOf(const Interpretation& layout, const OpenChoices& open) {
    const bool owed = layout.balanceOwed;
    const bool out = layout.unmarkedMoneyOut;
    // For a bank layout (owed false, unmarked out false) this gives (true, true) first, then
    // (false, true) and (true, false) if an amount column exists. The joint flip must stay in
    // front: chooseReading takes the first candidate as the reading with the convention flipped.
    std::vector<Interpretation> alternatives{withSigns(layout, !owed, !out)};
    if (open.markerMeaning) {
        alternatives.push_back(withSigns(layout, owed, !out));
        alternatives.push_back(withSigns(layout, !owed, out));
    }
    // Every entry is the layout with one choice changed, so two of these choices are never
    // combined. With all three kinds open and one decimal mark to try, the list ends at 3 + 3 * 2
    // = 9 readings.
    std::vector<Interpretation> further;
    if (open.debitCredit) {
        further.push_back(layout);
        further.back().debitCreditSwapped = !layout.debitCreditSwapped;
    }
    if (open.amountBalance) {
        further.push_back(layout);
        further.back().amountBalanceSwapped = !layout.amountBalanceSwapped;
    }
    for (const bool mark : open.decimalMarks) {
        further.push_back(layout);
        further.back().dotThousands = mark;
    }
    for (const auto& choice : further) {
        alternatives.push_back(choice);
        alternatives.push_back(withSigns(choice, !owed, !out));
    }
    return alternatives;
}

// The reader is called from several tasks at once, so whatever it touches must bear concurrent
// use.
std::vector<Candidate> readAll(const std::vector<Interpretation>& interpretations,
                               const DocumentFigures& figures,
                               const StatementExtractor::AccountStartTables& accountStartTables,
                               const StatementReader& read) {
    const int count = static_cast<int>(interpretations.size());
    Slots<Candidate> slots(count);
    parallelFor(0, count, [&](int i) {
        const Interpretation& interpretation = interpretations[static_cast<std::size_t>(i)];
        StatementSummary summary = read(interpretation);
        FigureCheck check = checkFigures(figures, summary, interpretation, accountStartTables);
        // Storing by index keeps the results in the order of the interpretations whatever order
        // the tasks finish in; callers depend on that order. The check has to be made before this
        // line, because the summary is moved away here.
        slots.store(Candidate{interpretation, std::move(summary), std::move(check)}, i);
    });
    std::vector<Candidate> candidates;
    for (int i = 0; i < count; ++i)
        candidates.push_back(slots.take(i));
    return candidates;
}

// The reading without the rows of the given tables, the rest as read.
StatementSummary withoutTables(const StatementSummary& reading, const std::vector<Uuid>& tables) {
    // The opening and closing balances stay as read, even if they were printed in a table that is
    // being left out. Fields other than these and the transactions keep their defaults.
    StatementSummary rest;
    rest.openingBalance = reading.openingBalance;
    rest.closingBalance = reading.closingBalance;
    for (const auto& transaction : reading.transactions)
        if (std::find(tables.begin(), tables.end(), transaction.table) == tables.end())
            rest.transactions.push_back(transaction);
    return rest;
}

// Tables to leave out of a reading: each table that holds some of its rows,
// and each run of such tables to the last; only those whose rows, taken out
// of the reading as read, leave every figure reproduced.
std::vector<Interpretation>
leftOutTablesProved(const Candidate& base, const DocumentFigures& figures,
                    const StatementExtractor::AccountStartTables& accountStartTables) {
    const auto tables = transactionTables(base.summary);
    std::vector<Interpretation> proved;
    // Rows left out of a chain that holds leave it holding, and the closing
    // then falls back on the last row kept: only a closing or totals printed
    // apart from the tables can say that the rows left are the statement's.
    const bool printedApart = std::any_of(
        figures.statements.begin(), figures.statements.end(),
        [](const PrintedFigures& one) { return one.closing || one.credits || one.debits; });
    // With a single table, leaving it out would leave no rows to check.
    if (tables.size() < 2 || !printedApart)
        return proved;
    std::vector<std::vector<Uuid>> groups;
    // For tables A, B, C, D the groups are {A}, {B}, {C}, {D} and then {B, C, D} and {C, D}.
    for (std::size_t i = 0; i < tables.size(); ++i)
        groups.push_back({tables[i]});
    // The run from the first table is omitted because it would empty the reading, and the run of
    // just the last table because it is already there as a single.
    for (std::size_t i = 1; i + 1 < tables.size(); ++i)
        groups.emplace_back(tables.begin() + static_cast<std::ptrdiff_t>(i), tables.end());
    for (auto& group : groups) {
        // This is a trial on rows already read, which costs no extraction. Groups that pass are
        // read anew by chooseReading, and it is that second reading that has to prove itself.
        const auto check = checkFigures(figures, withoutTables(base.summary, group),
                                        base.interpretation, accountStartTables);
        if (!check.reproducesEvery())
            continue;
        Interpretation interpretation = base.interpretation;
        // The group is moved only here, after its last use in the check above.
        interpretation.leftOutTables = std::move(group);
        proved.push_back(std::move(interpretation));
    }
    return proved;
}

// Two readings alike in every choice but the sign convention and the mark
// meaning, flipped together, read every amount with the other sign: a
// running balance or a balance step cannot tell a held balance from an owed
// one with all its signs turned. Their other choices are proved all the
// same; of the two, the one with the layout's sign convention stays.
void settleConventionTwins(std::vector<const Candidate*>& proving, const Interpretation& layout) {
    // With three or more proving readings the doubt is about more than the sign convention, so
    // nothing is settled here.
    if (proving.size() != 2)
        return;
    const Candidate& a = *proving[0];
    const Candidate& b = *proving[1];
    const auto& first = a.interpretation;
    // Both signs must be flipped and every other choice must be equal; a pair that differs in one
    // sign alone is left as two readings.
    if (b.interpretation != withSigns(first, !first.balanceOwed, !first.unmarkedMoneyOut))
        return;
    const auto& left = a.summary.transactions;
    const auto& right = b.summary.transactions;
    if (left.size() != right.size())
        return;
    // Each pair of rows must come from the same table and row with opposite amounts, such as 40.00
    // against -40.00. One row that differs otherwise means the two really disagree about the
    // transactions.
    for (std::size_t i = 0; i < left.size(); ++i)
        if (left[i].table != right[i].table || left[i].row != right[i].row ||
            !moneyAgrees(left[i].amount, -right[i].amount))
            return;
    const auto layoutSigns = [&](const Candidate* candidate) {
        return candidate->interpretation.balanceOwed == layout.balanceOwed &&
               candidate->interpretation.unmarkedMoneyOut == layout.unmarkedMoneyOut;
    };
    const auto kept = std::find_if(proving.begin(), proving.end(), layoutSigns);
    // If neither twin has the layout's pair of signs there is no ground to prefer one, so both
    // stay and chooseReading reports the reading as unsettled.
    if (kept == proving.end())
        return;
    proving = {*kept};
}

// The phrases come in a fixed order whatever the order of the list, and a figure entered several
// times is named once. Money in and money out share one phrase.
std::string figureNames(const std::vector<Figure>& figures, bool owed) {
    std::vector<std::string> names;
    const auto has = [&](Figure figure) {
        return std::find(figures.begin(), figures.end(), figure) != figures.end();
    };
    if (has(Figure::closingBalance))
        names.emplace_back(owed ? "previous balance + purchases - payments = new balance"
                                : "opening balance + money in - money out = closing balance");
    if (has(Figure::runningBalance))
        names.emplace_back("the running balance on every row");
    if (has(Figure::moneyIn) || has(Figure::moneyOut))
        names.emplace_back("the printed totals of money in and money out");
    return text::joined(names, "; ");
}

std::string pagesOfTables(const std::vector<Uuid>& ids, const std::vector<ExtractedTable>& tables) {
    std::vector<int> pages;
    // Table pages count from zero and are shown from one, so tables on pages 2 and 3 give " on
    // pages 3, 4". A page shared by two tables is listed once. The leading space lets the caller
    // append the result directly, and no pages give an empty text.
    for (const auto& table : tables)
        if (std::find(ids.begin(), ids.end(), table.id) != ids.end())
            for (const int page : table.pages)
                if (std::find(pages.begin(), pages.end(), page + 1) == pages.end())
                    pages.push_back(page + 1);
    std::sort(pages.begin(), pages.end());
    std::vector<std::string> numbers;
    for (const int page : pages)
        numbers.push_back(std::to_string(page));
    if (numbers.empty())
        return "";
    return (numbers.size() == 1 ? " on page " : " on pages ") + text::joined(numbers, ", ");
}

// What the interpretation reads otherwise than the layout's, in words.
std::vector<std::string> differences(const Interpretation& chosen, const Interpretation& layout,
                                     const std::vector<ExtractedTable>& tables) {
    std::vector<std::string> parts;
    if (chosen.balanceOwed != layout.balanceOwed)
        parts.emplace_back(chosen.balanceOwed ? "as a card statement" : "as a bank statement");
    // Compared with the chosen convention, not with the layout: unmarked money out is the usual
    // companion of a balance owed, so it is worth a mention only when the two part ways.
    if (chosen.unmarkedMoneyOut != chosen.balanceOwed)
        parts.emplace_back(chosen.unmarkedMoneyOut
                               ? "with unmarked amounts as money out and marked ones as money in"
                               : "with unmarked amounts as money in and marked ones as money out");
    if (chosen.debitCreditSwapped != layout.debitCreditSwapped)
        parts.emplace_back("with the debit and credit columns the other way round");
    if (chosen.amountBalanceSwapped != layout.amountBalanceSwapped)
        parts.emplace_back("with the amount and balance columns the other way round");
    // Worded only when a mark is set; an interpretation that leaves the mark to the table has
    // nothing to state.
    if (chosen.dotThousands != layout.dotThousands && chosen.dotThousands)
        parts.emplace_back(*chosen.dotThousands ? "with \u201C.\u201D grouping thousands"
                                                : "with \u201C.\u201D as the decimal mark");
    if (!chosen.leftOutTables.empty())
        parts.push_back("without the rows of " +
                        std::string(chosen.leftOutTables.size() == 1 ? "the table" : "the tables") +
                        pagesOfTables(chosen.leftOutTables, tables));
    return parts;
}

constexpr std::string_view cardByFiguresReason =
    "read as a card statement: only with purchases as money out do the transactions add up to "
    "the printed figures (previous balance + purchases - payments = new balance)";
constexpr std::string_view bankByFiguresReason =
    "read as a bank statement: only with the amounts as printed do the transactions add up to "
    "the printed figures (opening balance + money in - money out = closing balance)";

std::string provedReason(const Candidate& chosen, const Interpretation& layout,
                         const std::vector<ExtractedTable>& tables) {
    const Interpretation& interpretation = chosen.interpretation;
    // True when turning the two signs back gives exactly the layout's interpretation, so that the
    // convention is the whole difference. Any further difference, such as a table left out, makes
    // the equality fail and leads to the itemised wording below.
    const bool conventionOnly =
        interpretation.balanceOwed != layout.balanceOwed &&
        interpretation.unmarkedMoneyOut == interpretation.balanceOwed &&
        withSigns(interpretation, layout.balanceOwed, layout.unmarkedMoneyOut) == layout;
    if (conventionOnly)
        return std::string(interpretation.balanceOwed ? cardByFiguresReason : bankByFiguresReason);
    return "read " + text::joined(differences(interpretation, layout, tables), ", ") +
           ": only so do the transactions add up to the printed figures (" +
           figureNames(chosen.check.reproduced, interpretation.balanceOwed) + ")";
}

// Both directions are accepted because the box may be that of a debt or of a held balance. With
// opening 500.00, debits 200.00 and credits 300.00, moved is -100.00, and a closing of either
// 400.00 or 600.00 adds up. A missing figure counts as not adding up.
bool addsUp(const CardSummary& box) {
    if (!box.opening || !box.closing || !box.debits || !box.credits)
        return false;
    const double moved = *box.debits - *box.credits;
    return moneyAgrees(*box.opening + moved, *box.closing) ||
           moneyAgrees(*box.opening - moved, *box.closing);
}

bool debugRequested() {
    // The environment is looked up once per process; changing the variable later has no effect.
    static const bool requested = std::getenv("VX_DEBUG_FIGURES") != nullptr;
    return requested;
}

} // namespace

// This is not the plain opposite of addsUp: with a figure missing, nothing can be said to disagree
// and the answer is false. checkFigures uses it to leave out the closing-balance step when the
// printed figures contradict one another in both directions, since no set of rows could then
// satisfy them all.
bool figuresDisagree(const PrintedFigures& figures) {
    if (!figures.opening || !figures.closing || !figures.credits || !figures.debits ||
        !RuleSwitch::isRuleEnabled(Rule::disagreeingFigures))
        return false;
    const double moved = *figures.credits - *figures.debits;
    return !moneyAgrees(*figures.opening + moved, *figures.closing) &&
           !moneyAgrees(*figures.opening - moved, *figures.closing);
}

// The order of the steps matters. The amount due must close the box before the sum is tested, and
// the debits may be dropped only after it, because addsUp needs all four figures.
PrintedFigures printedFigures(const std::vector<std::string>& lines, const PrintedTotals& totals) {
    CardSummary box = readCardSummary(lines);
    const std::optional<double> due = amountDue(lines);
    // A box that prints the amount due where its new balance would stand is
    // closed by it: what is owed (Rule::amountDueClosesBox).
    const bool closedByDue =
        !box.closing && due && RuleSwitch::isRuleEnabled(Rule::amountDueClosesBox);
    if (closedByDue)
        box.closing = due;
    // A box read under a card's words is a card's box only when its figures
    // add up, one way or the other; a bank's "Payments in" and "Payments out"
    // both read as payments and would make a figure nobody printed.
    if (!addsUp(box))
        box = {};
    // Interest and fees the box adds to the purchases close the box, but the
    // rows need not list them: the sum is no total of the rows
    // (Rule::cardChargesApart).
    if (box.charges && RuleSwitch::isRuleEnabled(Rule::cardChargesApart))
        box.debits.reset();
    // Each figure is chosen on its own, the printed totals before the box, so the result can mix
    // both sources.
    PrintedFigures figures{totals.opening ? totals.opening : box.opening,
                           totals.closing ? totals.closing : box.closing,
                           totals.credits ? totals.credits : box.credits,
                           totals.debits ? totals.debits : box.debits, false};
    // Marked as owed only if the amount due really became the closing: printed totals may have
    // supplied it instead, or the box may have been emptied because it did not add up.
    if (!totals.closing && box.closing && closedByDue)
        figures.closingOwed = true;
    // The last resort when neither source gave a closing. The flag then makes checkFigures step
    // the balance as a debt even if the reading is not a card statement.
    if (!figures.closing) {
        figures.closing = due;
        figures.closingOwed = figures.closing.has_value();
    }
    return figures;
}

// The convention sets both signs together, the usual pairing that differences later measures
// against; the other choices keep their defaults.
Interpretation layoutInterpretation(bool cardConvention, bool monthFirst) {
    Interpretation interpretation;
    interpretation.balanceOwed = cardConvention;
    interpretation.unmarkedMoneyOut = cardConvention;
    interpretation.monthFirst = monthFirst;
    return interpretation;
}

// Applies the column swaps and nothing else; tables to be left out are still in the result, and
// the number and order of tables are unchanged. A table without a recognised layout is passed
// through as it is.
std::vector<ExtractedTable> interpretedTables(const Interpretation& interpretation,
                                              const std::vector<ExtractedTable>& tables) {
    std::vector<ExtractedTable> read = tables;
    if (!interpretation.debitCreditSwapped && !interpretation.amountBalanceSwapped)
        return read;
    for (ExtractedTable& table : read) {
        const auto layout = StatementExtractor::statementColumnLayout(table);
        if (!layout)
            continue;
        std::vector<ColumnRole> roles = layout->roles;
        const auto count = [&](ColumnRole role) {
            return std::count(roles.begin(), roles.end(), role);
        };
        // The condition is judged per table, so a swap asked for the whole statement skips a table
        // with, say, two amount columns. It is computed before the loop because the loop changes
        // the roles being counted.
        const bool swapAmountBalance = interpretation.amountBalanceSwapped &&
                                       count(ColumnRole::amount) == 1 &&
                                       count(ColumnRole::balance) == 1;
        bool changed = false;
        for (ColumnRole& role : roles) {
            const ColumnRole before = role;
            // One chain of alternatives, so a role changes at most once per pass; separate tests
            // would turn a debit into a credit and straight back.
            if (interpretation.debitCreditSwapped && role == ColumnRole::debit)
                role = ColumnRole::credit;
            else if (interpretation.debitCreditSwapped && role == ColumnRole::credit)
                role = ColumnRole::debit;
            else if (swapAmountBalance && role == ColumnRole::amount)
                role = ColumnRole::balance;
            else if (swapAmountBalance && role == ColumnRole::balance)
                role = ColumnRole::amount;
            changed = changed || role != before;
        }
        if (!changed)
            continue;
        std::vector<ColumnRoleGuess> guesses;
        // The table's own guesses are kept, with just the role replaced, when they match the
        // layout column for column. Otherwise new ones are made, since taking them by index could
        // go out of range or describe another column.
        const bool ownGuesses = table.columnRoles && table.columnRoles->size() == roles.size();
        for (std::size_t c = 0; c < roles.size(); ++c) {
            ColumnRoleGuess guess =
                ownGuesses ? (*table.columnRoles)[c] : ColumnRoleGuess{roles[c], 1.0, "figures"};
            guess.role = roles[c];
            guesses.push_back(std::move(guess));
        }
        // Roles and header row count are written together because both come from the same layout;
        // the changed roles then reach the extraction through the table itself.
        table.columnRoles = std::move(guesses);
        table.headerRowCount = layout->headerRowCount;
    }
    return read;
}

// The balanceOwed choice plays no part in the extraction: two interpretations that differ in it
// alone give the same rows here and are told apart by checkFigures.
StatementSummary readStatement(const Interpretation& interpretation,
                               const std::vector<ExtractedTable>& tables,
                               const StatementExtractor::AccountStartTables& accountStartTables,
                               const std::optional<StatementDate::FoundPeriod>& period) {
    const auto extract = [&](const std::vector<ExtractedTable>& read) {
        return StatementExtractor::extractTransactions(
            read, interpretation.unmarkedMoneyOut, accountStartTables, period,
            interpretation.monthFirst, interpretation.dotThousands);
    };
    // With no swap and no table left out the caller's tables are used directly, which spares a
    // copy of them all.
    if (!interpretation.debitCreditSwapped && !interpretation.amountBalanceSwapped &&
        interpretation.leftOutTables.empty())
        return extract(tables);
    std::vector<ExtractedTable> read = interpretedTables(interpretation, tables);
    // Done after the swaps on the private copy; the swaps leave the ids alone, so the ids gathered
    // from an earlier reading still match.
    std::erase_if(read, [&](const ExtractedTable& table) {
        return std::find(interpretation.leftOutTables.begin(), interpretation.leftOutTables.end(),
                         table.id) != interpretation.leftOutTables.end();
    });
    return extract(read);
}

FigureCheck checkFigures(const PrintedFigures& figures, const StatementSummary& reading,
                         const Interpretation& interpretation,
                         const StatementExtractor::AccountStartTables& accountStartTables) {
    FigureCheck check;
    const auto& transactions = reading.transactions;
    // A reading without rows gets an empty check, with nothing reproduced and nothing
    // contradicted.
    if (transactions.empty())
        return check;
    const bool owed = interpretation.balanceOwed;
    // Comes before the test for several accounts, because the running balance is told where
    // accounts start and can be checked across them, unlike the printed figures below.
    recordRunningBalance(check, reading, owed, accountStartTables);
    // The printed figures of one account say nothing of the rows of several.
    if (spansAccounts(reading, accountStartTables))
        return check;

    const auto totals = totalsMisses(transactions, figures.credits, figures.debits);
    record(check, Figure::moneyIn, totals.moneyIn);
    record(check, Figure::moneyOut, totals.moneyOut);

    // An owed balance prints positive; a held one is negative when overdrawn,
    // and the reading's own balances say so where the printed figure is bare.
    const bool signsRead = !owed && !interpretation.unmarkedMoneyOut;
    const StatementTransaction& first = transactions.front();
    const StatementTransaction& last = transactions.back();
    std::optional<double> beforeFirst;
    // The first row's balance already includes its amount. A balance of -120.00 after an amount of
    // -20.00 gives -100.00 before it, so a bare printed opening of 100.00 is taken as -100.00.
    if (first.balance)
        beforeFirst = *first.balance - first.amount;
    std::optional<double> opening;
    if (figures.opening)
        opening =
            owed ? *figures.opening
                 : signedLike(*figures.opening,
                              {signsRead ? reading.openingBalance : std::nullopt, beforeFirst});
    else
        opening = signsRead ? reading.openingBalance : magnitude(reading.openingBalance);
    // Sources in order: the printed closing, the closing line the reading found, then the balance
    // on the last row. If none exists, the closing step is not checked.
    std::optional<double> closing;
    if (figures.closing)
        closing =
            owed ? *figures.closing
                 : signedLike(*figures.closing,
                              {signsRead ? reading.closingBalance : std::nullopt, last.balance});
    else if (reading.closingBalance)
        closing = signsRead ? reading.closingBalance : magnitude(reading.closingBalance);
    else
        closing = last.balance;
    // A balance owed falls with money in; a bank balance rises with it.
    if (opening && closing && !figuresDisagree(figures))
        record(check, Figure::closingBalance,
               balanceStepMiss(*opening, transactions, *closing, owed || figures.closingOwed));
    return check;
}

// Checks a document that prints figures for several statements, each against the rows of its own
// tables. With one statement, or when tables and statements do not pair up, the first statement's
// figures are held against the whole reading.
FigureCheck checkFigures(const DocumentFigures& figures, const StatementSummary& reading,
                         const Interpretation& interpretation,
                         const StatementExtractor::AccountStartTables& accountStartTables) {
    if (figures.statements.size() == 1 || figures.tablesOf.size() != figures.statements.size())
        return figures.statements.empty() ? FigureCheck{}
                                          : checkFigures(figures.statements.front(), reading,
                                                         interpretation, accountStartTables);
    FigureCheck check;
    if (reading.transactions.empty())
        return check;
    // Checked once over the whole reading, where the chain of balances is unbroken. The
    // per-statement checks below find it again, and their entries are erased so that it is not
    // counted twice.
    recordRunningBalance(check, reading, interpretation.balanceOwed, accountStartTables);
    const std::size_t last = figures.statements.size() - 1;
    for (std::size_t k = 0; k <= last; ++k) {
        const PrintedFigures& own = figures.statements[k];
        const auto& tables = figures.tablesOf[k];
        StatementSummary rows;
        // The balance lines the tables print belong to the first and last statement.
        if (k == 0)
            rows.openingBalance = reading.openingBalance;
        if (k == last)
            rows.closingBalance = reading.closingBalance;
        // Rows are assigned by table, so a row whose table belongs to no statement takes part in
        // the running balance alone.
        for (const auto& transaction : reading.transactions)
            if (std::find(tables.begin(), tables.end(), transaction.table) != tables.end())
                rows.transactions.push_back(transaction);
        // A statement without rows is still held to its figures: its opening must equal its
        // closing and its totals must be zero. Otherwise a reading that lost all of its rows would
        // pass unnoticed.
        if (rows.transactions.empty()) {
            if (own.opening && own.closing)
                record(check, Figure::closingBalance,
                       balanceStepMiss(*own.opening, {}, *own.closing, false));
            const auto totals = totalsMisses({}, own.credits, own.debits);
            record(check, Figure::moneyIn, totals.moneyIn);
            record(check, Figure::moneyOut, totals.moneyOut);
            continue;
        }
        FigureCheck part = checkFigures(own, rows, interpretation, accountStartTables);
        std::erase(part.reproduced, Figure::runningBalance);
        std::erase(part.contradicted, Figure::runningBalance);
        // A figure may be entered once per statement, and can stand in both lists when one
        // statement agrees and another does not.
        for (const Figure figure : part.reproduced)
            record(check, figure, true);
        for (const Figure figure : part.contradicted)
            record(check, figure, false);
    }
    return check;
}

ChosenReading chooseReading(const DocumentFigures& figures, const Interpretation& layout,
                            StatementSummary layoutSummary,
                            const std::vector<ExtractedTable>& tables,
                            const StatementExtractor::AccountStartTables& accountStartTables,
                            const StatementReader& read, const ListedApart& listedApart) {
    // The result starts as the layout's reading, so every early return below leaves the rows as
    // the layout reads them.
    ChosenReading chosen{
        layout, std::move(layoutSummary), 0, std::nullopt, std::nullopt, std::nullopt, {}};
    const FigureCheck layoutCheck =
        checkFigures(figures, chosen.summary, layout, accountStartTables);
    if (debugRequested()) {
        // In this debug output -1.00 stands for a figure that was not printed.
        const auto show = [](const std::optional<double>& value) { return value ? *value : -1.0; };
        for (const PrintedFigures& one : figures.statements)
            std::fprintf(stderr, "figures: opening %.2f closing %.2f%s credits %.2f debits %.2f\n",
                         show(one.opening), show(one.closing), one.closingOwed ? " (owed)" : "",
                         show(one.credits), show(one.debits));
        std::fprintf(stderr, "figures: layout reproduces %zu, contradicts %zu\n",
                     layoutCheck.reproduced.size(), layoutCheck.contradicted.size());
    }
    // Nothing contradicted is enough to keep the layout, even if nothing was reproduced either:
    // alternatives are tried on evidence against it, not for want of evidence in its favour.
    if (layoutCheck.contradicted.empty())
        return chosen;

    const auto open = openChoices(tables, transactionTables(chosen.summary));
    std::vector<Candidate> candidates =
        readAll(alternativesOf(layout, open), figures, accountStartTables, read);
    // Tables are left out of the layout's reading and of the one with the sign
    // convention flipped (the first alternative).
    std::vector<Interpretation> leftOut = leftOutTablesProved(
        Candidate{layout, chosen.summary, layoutCheck}, figures, accountStartTables);
    if (!candidates.empty()) {
        auto flipped = leftOutTablesProved(candidates.front(), figures, accountStartTables);
        leftOut.insert(leftOut.end(), flipped.begin(), flipped.end());
    }
    auto more = readAll(leftOut, figures, accountStartTables, read);
    candidates.insert(candidates.end(), std::make_move_iterator(more.begin()),
                      std::make_move_iterator(more.end()));
    // Counts the alternatives only; the layout's own reading is not among them.
    chosen.tried = static_cast<int>(candidates.size());

    // Readings that read every row alike are one reading.
    std::vector<const Candidate*> proving;
    // The proving list holds pointers into candidates, so candidates must not grow from here on.
    // Since the alternatives run from nearest to farthest, the first of several with equal rows is
    // the one whose interpretation is kept.
    for (const Candidate& candidate : candidates) {
        if (!candidate.check.reproducesEvery())
            continue;
        const bool same = std::any_of(proving.begin(), proving.end(), [&](const Candidate* other) {
            return other->summary.transactions == candidate.summary.transactions;
        });
        if (!same)
            proving.push_back(&candidate);
    }
    // Must follow the removal of equal readings, because it acts only when exactly two are left.
    settleConventionTwins(proving, layout);
    if (debugRequested())
        std::fprintf(stderr,
                     "figures: layout contradicts %zu figures; %d readings tried, %zu prove\n",
                     layoutCheck.contradicted.size(), chosen.tried, proving.size());

    if (proving.size() == 1) {
        const Candidate& proved = *proving.front();
        const auto& dropped = proved.interpretation.leftOutTables;
        // The figures alone never show that a list of dated amounts is no
        // part of the statement: the rows of the next statement reproduce
        // them as well. Only a heading printed over it says so.
        const bool named = !dropped.empty() && listedApart &&
                           RuleSwitch::isRuleEnabled(Rule::listApartHeading) &&
                           std::all_of(dropped.begin(), dropped.end(), listedApart);
        // Nothing of the proved reading is adopted here, not even a changed sign convention: it
        // was proved only together with the missing tables. One dropped table without such a
        // heading is enough to come here.
        if (!dropped.empty() && !named) {
            chosen.rowsKept =
                "the transactions add up to the printed figures (" +
                figureNames(proved.check.reproduced, proved.interpretation.balanceOwed) +
                ") only " + text::joined(differences(proved.interpretation, layout, tables), ", ") +
                ", and no heading printed over them names them as anything but transactions: the "
                "rows stay in; confirm them before import";
            return chosen;
        }
        if (!dropped.empty()) {
            // The proved summary no longer has the dropped rows, so the tables are read once more
            // with them included and every other choice the same. The left-out rows then carry the
            // signs and columns of the adopted reading.
            Interpretation whole = proved.interpretation;
            whole.leftOutTables.clear();
            for (auto& row : read(whole).transactions)
                if (std::find(dropped.begin(), dropped.end(), row.table) != dropped.end())
                    chosen.leftOutRows.push_back(std::move(row));
        }
        chosen.reason = provedReason(proved, layout, tables);
        chosen.interpretation = proved.interpretation;
        chosen.summary = proved.summary;
        return chosen;
    }
    // Names the figures the layout's reading contradicts, since there is no better reading to
    // describe.
    if (proving.empty()) {
        chosen.unsettled = "no reading of the tables adds up to the printed figures (" +
                           figureNames(layoutCheck.contradicted, layout.balanceOwed) +
                           "): the rows stay as the layout reads them; confirm them before import";
        return chosen;
    }
    // Several readings with different rows fit, and the figures cannot choose between them. Each
    // is described by how it departs from the layout, so the user can see what is in question.
    std::vector<std::string> readings;
    for (const Candidate* candidate : proving)
        readings.push_back(
            text::joined(differences(candidate->interpretation, layout, tables), ", "));
    chosen.unsettled = std::to_string(proving.size()) +
                       " readings of the tables add up to the printed figures (read " +
                       text::joined(readings, "; read ") +
                       "): the rows stay as the layout reads them; confirm them before import";
    return chosen;
}

// Works on the outcome of chooseReading and changes nothing in it but the date order, the rows
// read under it, the reason and the count of readings tried.
ChosenReading
chooseDateOrder(const DocumentFigures& figures, ChosenReading reading, bool orderOpen,
                const std::function<std::optional<StatementDate::FoundPeriod>(bool)>& periodFor,
                const StatementExtractor::AccountStartTables& accountStartTables,
                const StatementReader& read) {
    if (!orderOpen)
        return reading;
    const bool monthFirst = reading.interpretation.monthFirst;
    const auto fits = [](const StatementSummary& summary, bool order,
                         const std::optional<StatementDate::FoundPeriod>& period) {
        std::vector<StatementDate::YMD> days;
        for (const auto& transaction : summary.transactions) {
            // The date as printed is preferred, because it can be parsed afresh under either
            // order.
            const auto& printed =
                transaction.printedDate ? transaction.printedDate : transaction.date;
            if (!printed)
                continue;
            if (const auto day = StatementDate::parseStatementDate(*printed, order, std::nullopt))
                days.push_back(*day);
        }
        // Dates that do not parse are skipped, but if none parses the answer is no: an empty list
        // must not pass as falling within the period.
        return period && !days.empty() && StatementDate::datesFitPeriod(period->period, days);
    };
    const auto period = periodFor(monthFirst);
    // Without a period there is nothing to measure the dates against, and dates that already fit
    // give no cause for a change.
    if (!period || fits(reading.summary, monthFirst, period))
        return reading;
    // The period is looked up again because its own dates depend on the order: 03/04 is 3 April
    // with the day first and 4 March with the month first.
    const auto otherPeriod = periodFor(!monthFirst);
    if (!otherPeriod)
        return reading;
    Interpretation other = reading.interpretation;
    other.monthFirst = !monthFirst;
    StatementSummary summary = read(other);
    // Counted before the outcome is known, so a date order that is then rejected still shows in
    // the number tried.
    ++reading.tried;
    if (!fits(summary, !monthFirst, otherPeriod))
        return reading;
    // The date order moves no money: a money figure the reading reproduced
    // must hold under the other order too.
    const auto before =
        checkFigures(figures, reading.summary, reading.interpretation, accountStartTables);
    const auto after = checkFigures(figures, summary, other, accountStartTables);
    // Compares how many figures are contradicted, not which ones: one before and one after lets
    // the change through, none before and one after stops it.
    if (after.contradicted.size() > before.contradicted.size())
        return reading;
    const std::string order = !monthFirst ? "month first" : "day first";
    const std::string because = "dates read " + order +
                                ": only so do they fall within the statement period (" +
                                otherPeriod->source + ")";
    // A reason chooseReading gave is kept and the date order added behind it, so the user sees
    // both departures from the layout.
    reading.reason = reading.reason ? *reading.reason + "; " + because : because;
    reading.interpretation = other;
    reading.summary = std::move(summary);
    return reading;
}

} // namespace vx::StatementRules
