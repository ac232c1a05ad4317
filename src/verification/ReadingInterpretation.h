#pragma once

// The printed figures choose among the readings of one statement. A reading
// rests on a few choices made once for the whole statement: whether its
// balance is held or owed (a bank account or a card), what an amount printed
// without a mark means, which money column is debit, credit, amount or
// balance, the decimal mark, the date order, and which tables hold the
// transactions. The layout and the words make each choice first. Where that
// reading does not reproduce the figures the statement prints about itself
// (opening + rows = closing, the running balance row by row, the totals of
// money in and money out), the other choices the page leaves open are tried,
// each a re-reading of the same cells, and the one reading that reproduces
// every figure is taken. When no reading or more than one does, the layout's
// reading stays and the statement is flagged. The date order is settled apart
// from the money: the printed statement period is the figure that proves it.
//
// How much is tried: the sign convention flipped; with a one-column amount,
// the two other pairings of sign convention and mark meaning; and each further
// choice the page leaves open (debit and credit exchanged, amount and balance
// exchanged, the other decimal mark) alone and with the sign convention
// flipped. Tables are left out only where a table's rows taken out of a
// reading already read make it reproduce the figures. Nothing is tried when
// the layout's reading reproduces its figures or the statement prints none.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/StatementDate.h"
#include "core/Table.h"
#include "platform/base/Uuid.h"
#include "statement/BalanceChainRepair.h"
#include "statement/PrintedTotals.h"
#include "statement/StatementTransaction.h"

namespace vx::StatementRules {

// With Rule::figuresChooseReading off the layout's reading stands, whatever
// the figures say.

// The figures a statement prints about its transactions, all magnitudes.
struct PrintedFigures {
    std::optional<double> opening;
    std::optional<double> closing;
    std::optional<double> credits;
    std::optional<double> debits;
    // The closing figure is an amount owed ("Total amount due"): it rises
    // with money out, whichever way the amounts are read.
    bool closingOwed = false;

    friend bool operator==(const PrintedFigures&, const PrintedFigures&) = default;
};

// The figures of every statement a document prints (PrintedStatements.h):
// each statement's figures prove or disprove the rows of its own tables only.
// A document of one statement holds its figures alone and no tables: they
// speak of all the rows.
struct DocumentFigures {
    std::vector<PrintedFigures> statements;
    std::vector<std::vector<Uuid>> tablesOf; // by statement, with several

    DocumentFigures() = default;
    DocumentFigures(PrintedFigures figures) // NOLINT(google-explicit-constructor)
        : statements{figures} {}
    friend bool operator==(const DocumentFigures&, const DocumentFigures&) = default;
};

// The totals found under the fixed labels, completed by a card's summary box
// whose figures add up (previous balance and new balance a step of debits and
// credits apart) and by an amount-due line of the page lines.
PrintedFigures printedFigures(const std::vector<std::string>& lines, const PrintedTotals& totals);

// Whether the printed opening, totals and closing do not add up either way:
// figures that disagree among themselves (a closing rounded to whole units)
// prove no reading by the step from opening to closing, only by their totals
// (Rule::disagreeingFigures).
bool figuresDisagree(const PrintedFigures& figures);

// One way of reading every cell of a statement's tables: each field a choice
// made once for the whole statement.
struct Interpretation {
    // The sign convention: the balance is an amount owed (a card), which money
    // out raises and money in lowers.
    bool balanceOwed = false;
    // What a mark means in a one-column amount: true when an amount printed
    // without a sign or mark is money out and the marked ones (a minus,
    // parentheses, "CR") money in, as a card prints purchases and payments;
    // false when unmarked amounts are money in and the marks make money out.
    bool unmarkedMoneyOut = false;
    bool debitCreditSwapped = false;   // the debit column holds money in, the credit column out
    bool amountBalanceSwapped = false; // the amount column holds the balance, and the other way
    // The decimal mark of every table: true when "." groups thousands; none
    // when each table's own texts settle it.
    std::optional<bool> dotThousands;
    std::vector<Uuid> leftOutTables; // tables whose rows are no transactions of the statement
    bool monthFirst = false;

    friend bool operator==(const Interpretation&, const Interpretation&) = default;
};

// The layout's reading: the sign convention and mark meaning the layout chose
// (tied together), every other choice left to the tables.
Interpretation layoutInterpretation(bool cardConvention, bool monthFirst);

// The tables as the interpretation reads them, in the same order and with the
// same ids: the money columns' roles exchanged where it exchanges them. The
// left-out tables stay (their rows are simply not read).
std::vector<ExtractedTable> interpretedTables(const Interpretation& interpretation,
                                              const std::vector<ExtractedTable>& tables);

// The statement's transactions read from the tables under the interpretation.
StatementSummary readStatement(const Interpretation& interpretation,
                               const std::vector<ExtractedTable>& tables,
                               const StatementExtractor::AccountStartTables& accountStartTables,
                               const std::optional<StatementDate::FoundPeriod>& period);

// The figures a reading can be checked against.
enum class Figure { closingBalance, runningBalance, moneyIn, moneyOut };

struct FigureCheck {
    std::vector<Figure> reproduced;
    std::vector<Figure> contradicted;

    // At least one figure checked, and none contradicted.
    bool reproducesEvery() const { return !reproduced.empty() && contradicted.empty(); }
    friend bool operator==(const FigureCheck&, const FigureCheck&) = default;
};

// Which figures the reading made under the interpretation reproduces. The
// running balance holds when every pair of neighbouring rows with a balance
// links (a new account's first row excepted), oldest or newest first, moving
// with the amounts or, for a balance owed, against them. The printed opening
// and closing are magnitudes: an owed balance reads positive; a held one takes
// the sign of the reading's own figure of that size (its balance line, the
// balance before its first row, its last row's balance), else positive. An
// opening or closing the page prints nowhere else is the reading's own
// balance line (the closing else its last row's balance). The printed figures
// are not checked against rows of several accounts.
FigureCheck checkFigures(const PrintedFigures& figures, const StatementSummary& reading,
                         const Interpretation& interpretation,
                         const StatementExtractor::AccountStartTables& accountStartTables);

// The same over a document of several statements: the running balance over
// all the rows (it runs on from one statement to the next), each statement's
// other figures over its own rows; a statement without rows reproduces only
// figures of no movement.
FigureCheck checkFigures(const DocumentFigures& figures, const StatementSummary& reading,
                         const Interpretation& interpretation,
                         const StatementExtractor::AccountStartTables& accountStartTables);

// What the figures made of a statement's reading.
struct ChosenReading {
    Interpretation interpretation;
    StatementSummary summary;
    int tried = 0; // readings made besides the layout's
    // Why the figures changed the reading; set only when they did.
    std::optional<std::string> reason;
    // Why the figures could not settle the reading (none or several readings
    // reproduce them). Unless a whole running balance proves the rows as
    // read, the verdict is then no better than checkRows.
    std::optional<std::string> unsettled;
    // Why rows stay in that only a reading without them reproduces the
    // figures: nothing printed says they are no transactions of the
    // statement. The verdict is then no better than checkRows.
    std::optional<std::string> rowsKept;
    // The rows of the tables the chosen reading leaves out, as read.
    std::vector<StatementTransaction> leftOutRows;
};

// Whether a table is listed apart from the statement's transactions under a
// heading that names it so.
using ListedApart = std::function<bool(const Uuid& table)>;

using StatementReader = std::function<StatementSummary(const Interpretation&)>;

// The reading of the money the figures prove: the layout's when it reproduces
// every figure (or there is none), else the one alternative that does, else
// the layout's with the reason it stays unsettled. `read` makes a reading of
// the same tables under another interpretation. A reading that leaves tables
// out is taken only when every one of them is listed apart; else the rows
// stay in with the reason.
ChosenReading chooseReading(const DocumentFigures& figures, const Interpretation& layout,
                            StatementSummary layoutSummary,
                            const std::vector<ExtractedTable>& tables,
                            const StatementExtractor::AccountStartTables& accountStartTables,
                            const StatementReader& read, const ListedApart& listedApart = {});

// The date order the printed statement period proves over the reading's:
// when most of the reading's dates fall outside the period found under its
// own order, and under the other order they fall inside the period found
// under that order, with every money figure the reading reproduced still
// reproduced. `periodFor` finds the period under an order; `orderOpen` is
// false when the caller or the printed dates settled the order.
ChosenReading
chooseDateOrder(const DocumentFigures& figures, ChosenReading reading, bool orderOpen,
                const std::function<std::optional<StatementDate::FoundPeriod>(bool)>& periodFor,
                const StatementExtractor::AccountStartTables& accountStartTables,
                const StatementReader& read);

} // namespace vx::StatementRules
