/*
 * Turns a document into a verified statement reading: transactions, the tables they refer to,
 * printed totals, a verdict and its reasons. analyzeStatement takes the template path when the
 * document names a template that can still be found and read by, and otherwise interprets the
 * document's own tables. Both paths build one StatementAnalysis in the same order: settle date
 * order and period, read the transactions, collect printed totals, count unused lines, then run
 * StatementVerifier. The verifier's result replaces the verification whole, so the steps that cap
 * the verdict or add reasons come after it. Pages that could not be read are weighed last, for
 * both paths.
 */
#include "verification/StatementAnalysis.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/AmountParser.h"
#include "core/DecimalText.h"
#include "core/Document.h"
#include "core/Lexicon.h"
#include "core/LineWords.h"
#include "core/RuleSwitch.h"
#include "core/StatementDate.h"
#include "platform/concurrency/Tasks.h"
#include "platform/text/Text.h"
#include "statement/AccountBoundaries.h"
#include "statement/ChainConsistency.h"
#include "statement/PrintedStatements.h"
#include "statement/StatementColumnLayout.h"
#include "statement/TransactionExtraction.h"
#include "templates/TemplateChecks.h"
#include "templates/TemplateExtractor.h"
#include "templates/TemplateRegistry.h"
#include "verification/CardStatementDetection.h"
#include "verification/FigureMisses.h"
#include "verification/ReadingInterpretation.h"
#include "verification/StatementVerifier.h"
#include "verification/UnusedTransactionLines.h"

namespace vx {

std::string StatementAnalysis::pathLabel() const {
    // The id is copied from the document on the generic path too, so this label tells which
    // template the document was accepted under, not that the template produced the reading.
    return templateId ? "template:" + *templateId : std::string("generic");
}

namespace StatementRules {

namespace {

// Whether the amount columns mark some amounts as money in ("17,706.01 Cr")
// and none as money out, by a mark or a sign, the rest printed bare: the bare
// ones are the other way, money out (Rule::creditMarksSignTheRest), where no
// printed figure chooses. Tables with a balance column are left to their
// balances.
bool onlyCreditsMarked(const std::vector<ExtractedTable>& tables) {
    // With the rule off the answer is no, and bare amounts keep the meaning the layout gives them.
    if (!RuleSwitch::isRuleEnabled(Rule::creditMarksSignTheRest))
        return false;
    // The counts run over all the tables together, so a single debit in one table decides for the
    // others as well.
    int credits = 0;
    int debits = 0;
    int bare = 0;
    for (const ExtractedTable& table : tables) {
        // A table whose columns cannot be made out adds nothing to the counts but does not end the
        // search.
        const auto layout = StatementExtractor::statementColumnLayout(table);
        if (!layout)
            continue;
        const auto& roles = layout->roles;
        // One balance column in any table with a layout settles it for the whole document,
        // whatever was counted before.
        if (std::find(roles.begin(), roles.end(), ColumnRole::balance) != roles.end())
            return false;
        for (int r = layout->headerRowCount; r < table.rowCount(); ++r) {
            const auto& cells = table.rows[static_cast<std::size_t>(r)];
            for (std::size_t c = 0; c < cells.size() && c < roles.size(); ++c) {
                if (roles[c] != ColumnRole::amount || !cells[c].text)
                    continue;
                // Cells with no amount in them, such as a repeated heading or a dash, must not
                // count as bare: they would turn a table of marked credits into one with unmarked
                // amounts.
                const std::string_view text = text::trimWhitespace(*cells[c].text);
                if (!AmountParser::amountInText(text, false))
                    continue;
                // "17,706.01 Cr" splits into two pieces and the last is looked up as a mark. Text
                // in one piece has no mark standing apart, so there only a minus or an opening
                // bracket can show money out.
                const auto pieces = text::splitWhitespace(text);
                const auto sign =
                    pieces.size() > 1 ? Lexicon::markerSign(pieces.back()) : std::nullopt;
                // The mark is asked before the printed sign, so an amount with both is counted
                // once, by its mark.
                if (sign)
                    ++(*sign > 0 ? credits : debits);
                else if (text.starts_with('-') || text.starts_with('(') || text.ends_with('-'))
                    ++debits;
                else
                    ++bare;
            }
        }
    }
    // Three amounts marked "Cr" beside ten bare ones give true. Add one "-20.00" and it is false,
    // because the statement then shows money out in its own way and the bare amounts may mean
    // something else.
    return credits > 0 && debits == 0 && bare > 0;
}

// Sums and printed figures agree within half a cent.
constexpr double tolerance = Money::tolerance;

constexpr std::string_view cardCapReason =
    "card statement verdict capped at checkRows: transaction sums do not match printed totals";
constexpr std::string_view runningBalanceCapReason =
    "verdict capped at generic result: statement has no running balance";

// The magnitude of the last amount on a line, each space-separated piece read
// without the punctuation around it.
std::optional<double> lastAmountOnLine(std::string_view line) {
    // Each amount found replaces the one before, so "closing balance 1,200.00 1,350.50" gives
    // 1350.50. Pieces that do not parse leave the last good value standing, and a line without
    // amounts gives nothing.
    std::optional<double> last;
    std::size_t start = 0;
    // The bound includes the line's size because a trailing space puts start there: the rest is
    // then an empty piece, and the missing next space ends the loop. Runs of spaces give empty
    // pieces too, which are passed over.
    while (start <= line.size()) {
        const std::size_t space = line.find(' ', start);
        const std::size_t end = space == std::string_view::npos ? line.size() : space;
        // Sentence punctuation would keep a figure such as "1,350.50." from being read cleanly.
        // Only the ends are trimmed, so separators inside the number stay.
        const std::string_view piece = text::trim(line.substr(start, end - start), [](char32_t c) {
            return c == U'.' || c == U',' || c == U'-' || c == U';' || c == U':' || c == U'(' ||
                   c == U')';
        });
        if (!piece.empty()) {
            if (const auto value = AmountParser::parseAmount(piece, false))
                last = std::fabs(*value);
        }
        if (space == std::string_view::npos)
            break;
        start = space + 1;
    }
    return last;
}

// A statement read under a template may lack the balances its tables did not
// print; the summary lines of the pages still do.
void fillOpeningAndClosing(StatementSummary& summary, const std::vector<std::string>& lines) {
    // Balances the reading already has are kept as they are for the opening: only the first
    // opening line with an amount fills an empty one. The closing follows its own rule below, and
    // may move on while the lines are walked in order.
    for (const auto& original : lines) {
        const LineWords line(original);
        const auto printed = line.balancePhrases();
        if (!printed.any())
            continue;
        // A heading that names a balance but prints no amount on its line is passed over, so a
        // later line with the figure can still supply it.
        const auto value = lastAmountOnLine(line.folded());
        if (!value)
            continue;
        if (printed.opening && !summary.openingBalance)
            summary.openingBalance = value;
        // A later carried-forward line moves the closing on; a later closing line does not.
        if ((printed.closing || printed.carriedForward) &&
            (!summary.closingBalance || (printed.carriedForward && !printed.closing)))
            summary.closingBalance = value;
    }
    // The counts are redone only with an opening balance known and fewer rows checked than there
    // are transactions. A reading whose checks already cover all its rows keeps its own counts and
    // its own reconciles flag.
    const auto& transactions = summary.transactions;
    if (!summary.openingBalance ||
        summary.balanceCheckable >= static_cast<int>(transactions.size()))
        return;
    const auto counts = StatementExtractor::chainConsistency(transactions);
    summary.balanceCheckable = counts.checkable;
    summary.balanceConsistent = counts.consistent;
    std::optional<double> closing = summary.closingBalance;
    // With no closing printed, the balance on the last transaction stands in for it. If that row
    // has none either, reconciles is left untouched.
    if (!closing && !transactions.empty())
        closing = transactions.back().balance;
    if (!closing)
        return;
    // With an opening of 100.00, amounts of +50.00 and -30.00 and a closing of 120.00, the sum
    // 20.00 equals 120.00 - 100.00 and the statement reconciles. The comparison needs a tolerance
    // because adding doubles leaves tiny remainders.
    double sum = 0;
    for (const auto& transaction : transactions)
        sum += transaction.amount;
    summary.reconciles = std::fabs(sum - (*closing - *summary.openingBalance)) < tolerance;
}

// Sets the verdict without comparing it with the present one, so the caller must first make sure
// the new one is lower. It also clears verified, which must not outlive a lowered verdict.
void lowerVerdict(StatementVerification& verification, ImportVerdict verdict,
                  std::string_view reason) {
    verification.verdict = verdict;
    verification.verified = false;
    verification.reasons.emplace_back(reason);
}

// A statement without a running balance cannot prove more than the generic
// reading of the same document already did.
void capWithoutRunningBalance(StatementVerification& verification, bool runningBalance,
                              const Document& document) {
    if (runningBalance)
        return;
    // The stored verdict is a raw value and may be absent or not convert; either way there is no
    // generic result to lean on and the cap falls to review.
    std::optional<ImportVerdict> generic;
    if (document.genericVerdict)
        generic = fromRaw<ImportVerdict>(*document.genericVerdict);
    // The generic verdict is a ceiling, not a replacement: a safe reading with checkRows stored
    // drops to checkRows, while one already at or below the stored verdict keeps its own and gains
    // no reason.
    if (generic) {
        if (*generic < verification.verdict)
            lowerVerdict(verification, *generic, runningBalanceCapReason);
    } else if (verification.verdict != ImportVerdict::review) {
        // Reached only when the verdict is not review yet, so the reason is given only where the
        // cap changed something.
        lowerVerdict(verification, ImportVerdict::review, runningBalanceCapReason);
    }
}

void addTemplateReason(StatementVerification& verification, const Document& document) {
    if (!document.templateId)
        return;
    // The reason is appended and then rotated to the front, so [a, b] becomes [template, a, b].
    // Reasons added later still go to the end and leave it first.
    auto& reasons = verification.reasons;
    reasons.push_back("template: " + *document.templateId);
    std::rotate(reasons.begin(), reasons.end() - 1, reasons.end());
}

// A page marked unreadable may have held rows that no check can miss: the
// reading is never better than review.
void noteUnreadablePages(StatementVerification& verification, const Document& document) {
    for (const Page& page : document.pages) {
        if (page.unreadableRegions.empty())
            continue;
        // Page indexes start at 0, while the reason counts pages from 1 as a reader does.
        const std::string reason = "page " + std::to_string(page.index + 1) +
                                   " could not be read: rows printed on it may be missing";
        // The first such page may lower the verdict; from then on it is review, and further pages
        // only add their reasons. No page is left unnamed.
        if (verification.verdict != ImportVerdict::review)
            lowerVerdict(verification, ImportVerdict::review, reason);
        else
            verification.reasons.push_back(reason);
    }
}

void noteAlternativeReadings(StatementVerification& verification, const Document& document,
                             const StatementSummary& summary) {
    if (document.ambiguousRows)
        alternativeReadingNote(verification, *document.ambiguousRows, summary.transactions);
}

std::unordered_set<Uuid> transactionTableIds(const StatementSummary& summary) {
    // The set tells the search for unused lines which tables were read. A table missing from it
    // has its lines counted as ones no transaction came from, which is why repeated listings are
    // put in as well.
    std::unordered_set<Uuid> ids;
    for (const auto& transaction : summary.transactions)
        ids.insert(transaction.table);
    // A listing of the transactions again is read, though none of its rows is kept.
    ids.insert(summary.repeatedListings.begin(), summary.repeatedListings.end());
    return ids;
}

// The cell edits the user made in the document's tables, carried into the
// transactions of a reading rebuilt from the page text. `tables` are the
// tables the transactions refer to; `readingTables` the reading's own.
void applyTableEdits(std::vector<StatementTransaction>& transactions,
                     const std::vector<ExtractedTable>& tables,
                     const std::vector<ExtractedTable>& readingTables,
                     const StatementTemplate& statementTemplate, bool monthFirst,
                     const std::optional<StatementDate::Period>& period) {
    // A decimal comma means that dots group thousands, so "1.234,56" typed by the user is to be
    // read as 1234.56 and not as 1.234 with something after it.
    const bool dotThousands = statementTemplate.numberConfig.decimalSeparator == ",";
    const bool creditNegative =
        statementTemplate.numberConfig.signConvention == NumberSignConvention::creditNegative;
    for (auto& transaction : transactions) {
        // The table is found by id in the edited list, and its place there picks the counterpart
        // in the reading's list. This needs both lists in the same order, with the transactions
        // already carrying the ids of `tables`.
        const auto found = std::find_if(tables.begin(), tables.end(), [&](const auto& table) {
            return table.id == transaction.table;
        });
        if (found == tables.end())
            continue;
        const auto position = static_cast<std::size_t>(found - tables.begin());
        if (position >= readingTables.size())
            continue;
        const auto& edited = *found;
        const auto& read = readingTables[position];
        const int r = transaction.row;
        // A row must exist in both versions to be compared. Transactions whose row lies outside
        // either one keep what the template read.
        if (r < 0 || r >= edited.rowCount() || r >= read.rowCount())
            continue;
        const auto& row = edited.rows[static_cast<std::size_t>(r)];
        const auto& readRow = read.rows[static_cast<std::size_t>(r)];
        std::vector<std::string> descriptions;
        bool descriptionEdited = false;
        for (std::size_t i = 0; i < row.size(); ++i) {
            const auto& cell = row[i];
            // An edited row can be longer than the one read; its extra cells are compared with an
            // empty cell, so text in them counts as a change.
            const Cell& original = i < readRow.size() ? readRow[i] : emptyCell();
            // The typed mark matters where both lists are the same tables: the texts are then
            // equal, and the mark alone shows the edit.
            const bool changed = cell.text != original.text || cell.typedByUser();
            std::optional<ColumnRole> role;
            // Roles come from the edited table. Without them no cell has a role, and nothing of
            // the transaction is changed.
            if (edited.columnRoles && i < edited.columnRoles->size())
                role = (*edited.columnRoles)[i].role;
            const std::string trimmed =
                cell.text ? std::string(text::trimWhitespace(*cell.text)) : std::string();
            // Unchanged description cells are collected too: the text is rebuilt from all of them,
            // and leaving one out would drop its words when only its neighbour was edited.
            if (role == ColumnRole::description) {
                if (!trimmed.empty())
                    descriptions.push_back(trimmed);
                descriptionEdited = descriptionEdited || changed;
                continue;
            }
            if (!changed || !role)
                continue;
            // Parsing waits until a money column asks for it. Text that does not parse gives no
            // value, and the branches below then leave the transaction's figure as read.
            const auto value = [&] { return AmountParser::parseAmount(trimmed, dotThousands); };
            switch (*role) {
            case ColumnRole::date:
                // A cell without text was emptied and takes the date away, whereas a cell with
                // nothing but spaces leaves the date as read.
                if (!cell.text) {
                    transaction.date.reset();
                    transaction.printedDate.reset();
                } else if (!trimmed.empty()) {
                    transaction.printedDate = trimmed;
                    // A date that cannot be parsed is kept as typed rather than lost. The period
                    // helps with dates that do not carry everything themselves, and monthFirst
                    // decides which part is the month.
                    const auto day = StatementDate::parseStatementDate(trimmed, monthFirst, period);
                    transaction.date = day ? StatementDate::statementDateText(*day) : trimmed;
                }
                break;
            // Debit and credit are stored as magnitudes and amount is always credit minus debit
            // here. Typing 45.00, or -45.00, into the debit cell of a row without a credit gives
            // debit 45.00 and amount -45.00; emptying the cell gives back the credit alone.
            case ColumnRole::debit:
                if (!cell.text) {
                    transaction.debit.reset();
                    transaction.amount = transaction.credit.value_or(0);
                } else if (const auto v = value()) {
                    transaction.debit = std::fabs(*v);
                    transaction.amount = transaction.credit.value_or(0) - std::fabs(*v);
                }
                break;
            // The mirror of the debit case: a credit of 80.00 on a row with a debit of 5.00 gives
            // an amount of 75.00, and emptying the cell leaves -5.00.
            case ColumnRole::credit:
                if (!cell.text) {
                    transaction.credit.reset();
                    transaction.amount = -transaction.debit.value_or(0);
                } else if (const auto v = value()) {
                    transaction.credit = std::fabs(*v);
                    transaction.amount = std::fabs(*v) - transaction.debit.value_or(0);
                }
                break;
            case ColumnRole::amount:
                if (!cell.text) {
                    transaction.amount = 0;
                    transaction.debit.reset();
                    transaction.credit.reset();
                } else if (const auto v = value()) {
                    // Amounts are kept with money in as positive. Where the template prints
                    // credits as negative, "-30.00" becomes +30.00 and a credit of 30.00, while
                    // "30.00" becomes a debit.
                    const double signedValue = creditNegative ? -*v : *v;
                    transaction.amount = signedValue;
                    // One signed amount stands for one direction, so setting one side clears the
                    // other; a leftover debit beside a new credit would contradict the amount.
                    if (signedValue < 0) {
                        transaction.debit = std::fabs(signedValue);
                        transaction.credit.reset();
                    } else if (signedValue > 0) {
                        transaction.credit = signedValue;
                        transaction.debit.reset();
                    }
                }
                break;
            case ColumnRole::balance:
                if (!cell.text)
                    transaction.balance.reset();
                else if (const auto v = value())
                    transaction.balance = *v;
                break;
            case ColumnRole::description:
            case ColumnRole::reference:
            case ColumnRole::other:
                break;
            }
        }
        // Only a changed description cell replaces the description, since the reading's own text
        // need not equal the cells joined together. If all the description cells were emptied, the
        // result is an empty string.
        if (descriptionEdited) {
            std::string joined;
            for (const auto& part : descriptions) {
                if (!joined.empty())
                    joined += ' ';
                joined += part;
            }
            transaction.description = std::string(text::trimWhitespace(joined));
        }
    }
}

// The figures of a file of several statements: the first one's opening, the
// last one's closing, and the totals of money in and out added up over the
// statements when each prints its own.
PrintedTotals documentTotals(const std::vector<PrintedTotals>& statements) {
    // With no statements all four figures stay empty, which also keeps front() and back() from
    // being called on an empty list.
    PrintedTotals totals;
    if (statements.empty())
        return totals;
    totals.opening = statements.front().opening;
    totals.closing = statements.back().closing;
    // One missing figure makes the whole sum empty: credits of 100.00 and 250.00 give 350.00, but
    // if the second statement prints none there is no total, as 100.00 would be compared with the
    // rows of both.
    const auto sum = [&](std::optional<double> PrintedTotals::*figure) -> std::optional<double> {
        double total = 0;
        for (const auto& statement : statements) {
            if (!(statement.*figure))
                return std::nullopt;
            total += *(statement.*figure);
        }
        return total;
    };
    totals.credits = sum(&PrintedTotals::credits);
    totals.debits = sum(&PrintedTotals::debits);
    return totals;
}

// The reading of a document by the template it was accepted under.
StatementAnalysis analyzeByTemplate(const Document& document,
                                    const StatementTemplate& statementTemplate,
                                    TemplateExtractor::TemplateExtractionResult reading,
                                    const AnalysisOptions& options) {
    // The order below matters: table ids are mapped first, the user's edits follow because they
    // look tables up by id, and the balance chain, the sums and the verifier come last so that
    // they see the edited figures.
    StatementAnalysis analysis;
    analysis.templateId = document.templateId;
    // A date order set by the caller wins over the template's.
    analysis.monthFirst = options.monthFirst.value_or(statementTemplate.isMonthFirst());
    analysis.cardConvention =
        statementTemplate.accountType == AccountType::creditCard ||
        StatementExtractor::isCardStatementText(documentFragmentText(document));
    // This one switch governs three steps: whose printed totals win, how the summary balances are
    // reconciled, and whether section starts may break the date order.
    const bool summaryTotals = RuleSwitch::isRuleEnabled(Rule::templateSummaryBox);

    const auto lines = documentPageLines(document);
    const auto found = StatementExtractor::findPrintedTotals(lines);
    auto& totals = analysis.totals;
    totals = found;
    // The choice is made figure by figure: the template reading's own printed figure goes first,
    // and the one found in the page lines fills a gap.
    if (summaryTotals) {
        const auto& printed = reading.printedTotals;
        totals = PrintedTotals{printed.opening ? printed.opening : found.opening,
                               printed.closing ? printed.closing : found.closing,
                               printed.credits ? printed.credits : found.credits,
                               printed.debits ? printed.debits : found.debits};
    }

    auto& summary = analysis.summary;
    summary = reading.summary;
    const auto documentTables = allTables(document);
    // The document's tables hold the user's edits, the reading's tables what the template made of
    // the text. Equal counts are taken to mean that they match by position, and the transactions
    // are pointed at the document's tables. Otherwise the reading's tables are used, and the ids
    // already fit.
    if (!documentTables.empty() && documentTables.size() == reading.tables.size()) {
        std::unordered_map<Uuid, Uuid> mapped;
        for (std::size_t i = 0; i < documentTables.size(); ++i)
            mapped.emplace(reading.tables[i].id, documentTables[i].id);
        for (auto& transaction : summary.transactions)
            if (const auto it = mapped.find(transaction.table); it != mapped.end())
                transaction.table = it->second;
        analysis.tables = documentTables;
    } else {
        analysis.tables = reading.tables;
    }

    // Searches over the document must see the tables the transactions refer to, or the ids handed
    // to the unused-line search would match none of them when the reading's tables are in use.
    const Document working = documentWithTables(document, analysis.tables);
    const auto period = templateReadingPeriod(reading, working, analysis.monthFirst);
    analysis.accountStartTables = AccountBoundaries::accountStartTables(working);
    applyTableEdits(summary.transactions, analysis.tables, reading.tables, statementTemplate,
                    analysis.monthFirst, period);

    const auto& balance = statementTemplate.balanceConfig;
    // The counts that came with the reading were made before the edits and are replaced here.
    const auto counts = TemplateExtractor::checkTemplateBalanceChain(
        summary.transactions, summary.openingBalance, balance.mode, balance.order,
        balance.direction);
    summary.balanceCheckable = counts.checkable;
    summary.balanceConsistent = counts.consistent;
    if (summaryTotals) {
        summary.reconciles = TemplateExtractor::reconcileWithSummaryBalances(
            summary, reading, statementTemplate, totals);
    } else if (summary.openingBalance && summary.closingBalance) {
        double sum = 0;
        for (const auto& transaction : summary.transactions)
            sum += transaction.amount;
        // An owed balance grows as money goes out: from 100.00 a purchase of -40.00 leads to
        // 140.00. The sum -40.00 is turned to 40.00 to match 140.00 - 100.00.
        if (balance.direction == BalanceDirection::liability)
            sum = -sum;
        summary.reconciles =
            std::fabs(sum - (*summary.closingBalance - *summary.openingBalance)) < tolerance;
    }

    const int unusedLines =
        UnusedTransactionLines::findUnusedTransactionLines(working, transactionTableIds(summary));
    auto& verification = analysis.verification;
    verification = StatementVerifier::verifyStatement(
        summary, analysis.tables, analysis.monthFirst, totals, analysis.accountStartTables,
        unusedLines, period, analysis.cardConvention, currentVerifierRules());
    // Dates may start over where a new section of the statement begins, so the first row of a
    // section loses its out-of-order flag. The flag alone is removed; the verdict stays as the
    // verifier set it.
    if (summaryTotals) {
        for (auto& row : verification.rows)
            if (reading.sectionStartIndices.contains(row.index))
                std::erase(row.flags, StatementVerification::Flag::dateOutOfOrder);
    }
    // Both must hold: the template says that balances are printed by row or by day, and the
    // verifier's chain bears it out on the rows.
    const bool runningBalance =
        (balance.mode == BalanceMode::everyRow || balance.mode == BalanceMode::endOfDay) &&
        hasRunningBalance(verification, static_cast<int>(summary.transactions.size()));
    capWithoutRunningBalance(verification, runningBalance, document);
    addTemplateReason(verification, document);
    noteAlternativeReadings(verification, document, summary);
    return analysis;
}

// The reading of the document's own tables, without a template.
StatementAnalysis analyzeGenerically(const Document& document, const AnalysisOptions& options) {
    StatementAnalysis analysis;
    analysis.templateId = document.templateId;
    analysis.tables = allTables(document);
    const auto& tables = analysis.tables;

    // An empty settings object stands in when the caller gives no defaults. It is a named local
    // because the reference below must stay valid through the call.
    const InMemorySettings noDefaults;
    const Settings& defaults = options.defaults ? *options.defaults : noDefaults;
    std::optional<std::string_view> localeName;
    if (options.localeName)
        localeName = *options.localeName;
    const auto order = DateOrder::settleDateOrder(document, tables, options.monthFirst,
                                                  options.dateOrder, defaults, localeName);
    analysis.monthFirst = order.monthFirst;
    analysis.inferredMonthFirst = order.inferredMonthFirst;

    const bool cardRule = RuleSwitch::isRuleEnabled(Rule::cardStatement);
    // The switch picks between the document-wide card test and the plain text test; the result is
    // only the layout's suggestion, which the printed figures may overturn later.
    const bool layoutCard =
        cardRule ? isCardStatement(document)
                 : StatementExtractor::isCardStatementText(documentFragmentText(document));

    analysis.accountStartTables = AccountBoundaries::accountStartTables(document);
    // Without a printed period, the statement's own date places the dates
    // printed without their year.
    const auto placingPeriod = [&](bool monthFirst) {
        auto period = StatementDate::findStatementPeriod(document, monthFirst);
        if (!period)
            period = StatementDate::findStatementDateYear(document, monthFirst);
        return period;
    };
    // Kept changeable and read by reference in periodFor: replacing it further down changes the
    // period of later readings in the same date order without rebuilding the lambdas.
    auto layoutPeriod = placingPeriod(analysis.monthFirst);
    // The period for the layout's order is found once and reused. The opposite order needs its own
    // search, because the same printed period can name other days when day and month trade places.
    const auto periodFor = [&](bool monthFirst) {
        return monthFirst == order.monthFirst ? layoutPeriod : placingPeriod(monthFirst);
    };
    const auto read = [&](const Interpretation& interpretation) {
        return readStatement(interpretation, tables, analysis.accountStartTables,
                             periodFor(interpretation.monthFirst));
    };
    // The printed figures come from the document's lines alone: they are read
    // while the statement is read as its layout suggests. A file of several
    // statements has each statement's figures.
    std::vector<std::string> lines;
    PrintedTotals printed;
    std::optional<DocumentFigures> figures;
    std::vector<PrintedStatements::PrintedStatement> statements;
    const bool figuresChoose = RuleSwitch::isRuleEnabled(Rule::figuresChooseReading);
    TaskGroup figuresRead;
    // The task writes lines, printed, figures and statements while this thread reads the layout.
    // Until wait() returns nothing else may touch them, and what both sides read (document,
    // tables, monthFirst, accountStartTables) must not change.
    figuresRead.run([&] {
        statements = PrintedStatements::printedStatements(
            document, analysis.monthFirst, analysis.accountStartTables,
            [](const std::vector<std::string>& own) {
                const PrintedTotals totals = StatementExtractor::findPrintedTotals(own);
                return totals.opening && totals.closing;
            });
        for (auto& statement : statements)
            lines.insert(lines.end(), statement.lines.begin(), statement.lines.end());
        // A single statement keeps its figures directly in `figures`. With several, the
        // per-statement figures go into `statements` and `printed` holds only the combined totals.
        if (statements.size() == 1) {
            printed = StatementExtractor::findPrintedTotals(lines);
            if (figuresChoose)
                figures = printedFigures(lines, printed);
            return;
        }
        std::vector<PrintedTotals> each;
        for (const auto& statement : statements)
            each.push_back(StatementExtractor::findPrintedTotals(statement.lines));
        printed = documentTotals(each);
        if (!figuresChoose)
            return;
        figures.emplace();
        // tablesOf and statements share their index: entry k lists the tables that stand within
        // statement k, so that rows are weighed against the figures of their own statement.
        figures->tablesOf.resize(statements.size());
        for (std::size_t k = 0; k < statements.size(); ++k)
            figures->statements.push_back(printedFigures(statements[k].lines, each[k]));
        for (const ExtractedTable& table : tables)
            figures
                ->tablesOf[PrintedStatements::statementAt(statements,
                                                          PrintedStatements::placeOf(table))]
                .push_back(table.id);
    });
    Interpretation layout = layoutInterpretation(layoutCard, analysis.monthFirst);
    ChosenReading chosen{layout, read(layout), 0, std::nullopt, std::nullopt, std::nullopt, {}};
    // From here on the task's results may be read.
    figuresRead.wait();
    // Where no figure is printed to choose the meaning of the marks, credit
    // marks alone say that the bare amounts are money out.
    const bool figuresPrinted =
        printed.opening || printed.closing || printed.credits || printed.debits ||
        (figures && std::any_of(figures->statements.begin(), figures->statements.end(),
                                [](const PrintedFigures& one) {
                                    return one.opening || one.closing || one.credits || one.debits;
                                }));
    // Card layouts are left out because there a bare amount already has a meaning of its own. The
    // statement is read a second time, as the first reading took the bare amounts the other way.
    if (!layoutCard && !figuresPrinted && onlyCreditsMarked(tables)) {
        layout.unmarkedMoneyOut = true;
        chosen = {layout, read(layout), 0, std::nullopt, std::nullopt, std::nullopt, {}};
    }
    // Statements one after another print a period each: their dates are
    // placed in the months from the first to the last.
    if (const auto spanned = PrintedStatements::spannedPeriod(statements);
        spanned && !StatementDate::findStatementPeriod(document, analysis.monthFirst)) {
        // The period must be replaced before the statement is read again, since read() fetches it
        // through periodFor. The new reading places the dates in the spanned months.
        layoutPeriod = spanned;
        chosen.summary = read(layout);
    }

    if (figures) {
        // Finds the page that holds the table, as the test needs both; an id on no page counts as
        // not listed apart.
        const auto listedApart = [&](const Uuid& id) {
            for (const Page& page : document.pages)
                for (const ExtractedTable& table : page.tables)
                    if (table.id == id)
                        return PrintedStatements::listedApart(page, table);
            return false;
        };
        // The layout's reading is handed over as the starting point, so it need not be made again,
        // and the other interpretations are read through `read` as they are tried.
        chosen = chooseReading(*figures, layout, std::move(chosen.summary), tables,
                               analysis.accountStartTables, read, listedApart);
        // The figures may settle day and month only where neither the caller nor the dates
        // themselves did.
        const bool orderOpen = !options.monthFirst && !order.inferredMonthFirst;
        chosen = chooseDateOrder(*figures, std::move(chosen), orderOpen, periodFor,
                                 analysis.accountStartTables, read);
    }
    analysis.interpretation = chosen.interpretation;
    analysis.cardConvention = chosen.interpretation.balanceOwed;
    // The figures chose the other date order. It is recorded as inferred, and before the period is
    // fetched below, so that period and dates use the same order.
    if (chosen.interpretation.monthFirst != analysis.monthFirst) {
        analysis.monthFirst = chosen.interpretation.monthFirst;
        analysis.inferredMonthFirst = analysis.monthFirst;
    }
    // The verifier must see the columns in the roles the transactions were read with. `tables`
    // refers to analysis.tables, so after this assignment it names the swapped tables too.
    if (chosen.interpretation.debitCreditSwapped || chosen.interpretation.amountBalanceSwapped)
        analysis.tables = interpretedTables(chosen.interpretation, tables);
    const auto period = periodFor(analysis.monthFirst);
    analysis.summary = std::move(chosen.summary);
    auto& summary = analysis.summary;
    // Only a document accepted under a template reaches for the summary lines here; its missing
    // balances are filled before the verifier runs.
    if (document.templateId && (!summary.openingBalance || !summary.closingBalance))
        fillOpeningAndClosing(summary, lines);

    analysis.totals = printed;
    // A card's summary box that names its figures in words of its own
    // ("Debits", "Credits") gives the totals the label lists do not find.
    if (analysis.cardConvention) {
        // The box only fills totals that are missing, and does so before the verifier and the card
        // cap, which both compare them with the sums.
        const CardSummary box = readCardSummary(lines);
        if (!analysis.totals.credits)
            analysis.totals.credits = box.credits;
        // Interest and fees added to the purchases make no total of the rows
        // (Rule::cardChargesApart).
        if (!analysis.totals.debits &&
            !(box.charges && RuleSwitch::isRuleEnabled(Rule::cardChargesApart)))
            analysis.totals.debits = box.debits;
    }

    // The lines of a table the figures left out are lines no transaction was read from.
    const int unusedLines =
        UnusedTransactionLines::findUnusedTransactionLines(document, transactionTableIds(summary));
    // Moved out of the chosen reading, which is not asked for these rows again.
    analysis.leftOutRows = std::move(chosen.leftOutRows);
    std::optional<StatementDate::Period> statementPeriod;
    if (period)
        statementPeriod = period->period;
    auto& verification = analysis.verification;
    // This assignment replaces the verification, so a reason added above it would be lost.
    verification = StatementVerifier::verifyStatement(
        summary, analysis.tables, analysis.monthFirst, analysis.totals, analysis.accountStartTables,
        unusedLines, statementPeriod, analysis.cardConvention, currentVerifierRules());

    if (chosen.reason)
        verification.reasons.push_back(*chosen.reason);
    if (figures) {
        // The message reads both balances without asking, so figuresDisagree must hold only for a
        // statement that has an opening and a closing. The first such statement is named, not each
        // one.
        const auto disagreeing =
            std::find_if(figures->statements.begin(), figures->statements.end(), figuresDisagree);
        if (disagreeing != figures->statements.end())
            verification.reasons.push_back(
                "the printed figures disagree among themselves: the closing balance " +
                twoDecimalText(*disagreeing->closing) +
                " does not follow from the opening balance " +
                twoDecimalText(*disagreeing->opening) + " and the printed totals");
    }
    // A balance chain that holds on every row proves the rows as read: a
    // summary figure it does not reach is the verifier's to weigh (a misread
    // figure or a row missing at either end), not a doubt about the reading.
    if (chosen.unsettled &&
        !hasRunningBalance(verification, static_cast<int>(summary.transactions.size()))) {
        // Only a verdict above checkRows is lowered. One already at checkRows or review gains the
        // reason alone, because setting checkRows on a review would raise it.
        if (verification.verdict > ImportVerdict::checkRows)
            lowerVerdict(verification, ImportVerdict::checkRows, *chosen.unsettled);
        else
            verification.reasons.push_back(*chosen.unsettled);
    }
    // Rows only a reading without them proves stay in, and are the user's to confirm.
    if (chosen.rowsKept) {
        // Guarded in the same way, so a review verdict from the step above or from the verifier is
        // not raised.
        if (verification.verdict > ImportVerdict::checkRows)
            lowerVerdict(verification, ImportVerdict::checkRows, *chosen.rowsKept);
        else
            verification.reasons.push_back(*chosen.rowsKept);
    }
    if (summary.repeatedListingRows > 0)
        verification.reasons.push_back(
            std::to_string(summary.repeatedListingRows) +
            " rows of a later table list transactions already read again and are left out");
    if (analysis.cardConvention && cardRule)
        capCardVerdict(verification, summary, analysis.totals);
    if (document.templateId) {
        // This path may already be the generic reading, yet the verdict stored with the document
        // still limits it when the balance chain does not hold.
        capWithoutRunningBalance(
            verification,
            hasRunningBalance(verification, static_cast<int>(summary.transactions.size())),
            document);
        addTemplateReason(verification, document);
    }
    noteAlternativeReadings(verification, document, summary);
    // `tables` are the tables as interpreted, so a swap of columns is already in them when they
    // are compared with the transactions.
    disagreeingReadingsNote(verification, tables, summary.transactions);
    return analysis;
}

} // namespace

// Rebuilds the document around other tables. A table goes to the page it starts on, so one
// spanning the pages with index 2 and 3 is placed on 2 alone and is not counted twice; a table
// without pages goes to index 0. All other fields of pages and document are carried over.
Document documentWithTables(const Document& document, const std::vector<ExtractedTable>& tables) {
    // The pages are built field by field so that the tables they replace are
    // never copied.
    std::vector<Page> pages;
    pages.reserve(document.pages.size());
    for (const Page& page : document.pages) {
        std::vector<ExtractedTable> pageTables;
        for (const auto& table : tables)
            if ((table.pages.empty() ? 0 : table.pages.front()) == page.index)
                pageTables.push_back(table);
        pages.push_back(makePage(page.index, page.textSource, page.fragments, std::move(pageTables),
                                 page.role, page.unreadableRegions, page.discardedGlyphs));
    }
    return makeDocument(document.id, document.sourceName, std::move(pages), document.documentType,
                        document.createdAt, document.metadata, document.ambiguousRows,
                        document.templateId, document.extractionPath, document.genericVerdict);
}

std::optional<StatementDate::Period>
templateReadingPeriod(const TemplateExtractor::TemplateExtractionResult& reading,
                      const Document& document, bool monthFirst) {
    // Sources are asked from the most direct to the least: the template's period, one printed in
    // the document, then the dates in a transaction's periodSource.
    if (reading.statementPeriod)
        return reading.statementPeriod;
    if (const auto found = StatementDate::findStatementPeriod(document, monthFirst))
        return found->period;
    // The first transaction with a periodSource decides, even when its text yields no period;
    // later ones are not tried.
    for (const auto& transaction : reading.summary.transactions)
        if (transaction.periodSource)
            return StatementDate::periodFromFirstTwoDates(*transaction.periodSource, monthFirst);
    return std::nullopt;
}

bool hasRunningBalance(const StatementVerification& verification, int transactionCount) {
    // A chain nobody could check would otherwise pass as consistent, with 0 of 0 rows holding.
    if (verification.chainChecked < 1)
        return false;
    // The first row has no earlier one to follow, and neither has the first row of a further
    // account. For 10 transactions and 1 account start, at least 8 checked rows are needed: 8 + 1
    // = 10 - 1.
    if (transactionCount >= 2 &&
        verification.chainChecked + static_cast<int>(verification.accountStarts.size()) <
            transactionCount - 1)
        return false;
    // A single step that does not hold is enough to deny the running balance.
    if (verification.chainConsistent != verification.chainChecked)
        return false;
    for (const auto& row : verification.rows) {
        for (const auto flag : row.flags) {
            if (flag == StatementVerification::Flag::missingBalance)
                return false;
        }
    }
    return true;
}

void capCardVerdict(StatementVerification& verification, const StatementSummary& summary,
                    const PrintedTotals& totals) {
    // Lower verdicts are left alone, so this can never raise one and adds no reason where nothing
    // is capped.
    if (verification.verdict != ImportVerdict::safe)
        return;
    // Money in and money out are tested apart, so that an error in one cannot be hidden by the
    // other; either one not reproduced takes the verdict from safe to checkRows.
    const auto printed = totalsMisses(summary.transactions, totals.credits, totals.debits);
    if (!reproduced(printed.moneyIn) || !reproduced(printed.moneyOut))
        lowerVerdict(verification, ImportVerdict::checkRows, cardCapReason);
}

StatementAnalysis analyzeStatement(const Document& document, const AnalysisOptions& options) {
    // A document accepted under a template is read by it again; without the
    // template or a reading, the generic path still caps the verdict and names
    // the template in the reasons.
    const auto analysis = [&] {
        // Both conditions must succeed, the lookup and the extraction. If either gives nothing,
        // control falls through to the generic reading instead of failing.
        if (document.templateId) {
            if (const auto statementTemplate =
                    TemplateRegistry::shared().templateWithId(*document.templateId)) {
                if (auto reading = TemplateExtractor::extractDocumentWithTemplate(
                        document, *statementTemplate))
                    return analyzeByTemplate(document, *statementTemplate, std::move(*reading),
                                             options);
            }
        }
        return analyzeGenerically(document, options);
    };
    StatementAnalysis result = analysis();
    // Runs after both paths because it may only lower the verdict, and no later step is there to
    // judge the reading again.
    noteUnreadablePages(result.verification, document);
    return result;
}

StatementAnalysis analyzeStatement(const Document& document, std::optional<bool> monthFirst,
                                   std::optional<DateOrderPreference> dateOrder) {
    // Options not named by this overload keep their defaults, so no settings or locale are passed
    // on unless AnalysisOptions sets them itself.
    AnalysisOptions options;
    options.monthFirst = monthFirst;
    options.dateOrder = dateOrder;
    return analyzeStatement(document, options);
}

} // namespace StatementRules
} // namespace vx
