/*
 * Looks for the mix of page readings and switched-off rules that makes the whole statement verify
 * best. Every page starts from the base reading; each page still in doubt is then tried with its
 * alternatives, and every trial composes, reads, verifies and scores the full document. A strictly
 * better trial replaces the current state unless an equally good one reads other transactions.
 * Alternatives that score no worse but read different rows mark those rows as ambiguous. Passes
 * repeat until one changes nothing or the limit is reached, and the final document is analysed
 * afresh.
 */
#include "verification/PageSearch.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "core/RuleCatalogue.h"
#include "core/RuleSwitch.h"
#include "core/StatementDate.h"
#include "platform/concurrency/Slots.h"
#include "platform/concurrency/Tasks.h"
#include "statement/AccountBoundaries.h"
#include "statement/StatementColumnLayout.h"
#include "statement/TransactionExtraction.h"
#include "verification/CardStatementDetection.h"
#include "verification/ReadingInterpretation.h"
#include "verification/StatementVerifier.h"

namespace vx::PageSearch {

namespace {

using Flag = StatementVerification::Flag;

// What every evaluation of one search shares, settled once from the base reading.
struct SearchContext {
    bool monthFirst = false;
    bool unmarkedMoneyOut = false; // the base reading's mark meaning
    std::optional<StatementDate::FoundPeriod> period;
    // Borrowed from searchPages, where the analysis lives until the search is over.
    const StatementAnalysis* baseAnalysis = nullptr;
};

struct EvaluatedComposition {
    // evaluateComposition leaves this at its default; searchPages fills it in, since only it knows
    // which alternative was tried.
    Choice choice;
    StatementAnalysis analysis;
    CandidateScore score;
    std::vector<std::string> keys;
};

// Runs in several tasks at once, so it only reads the shared arguments and changes nothing but its
// own copies.
EvaluatedComposition evaluateComposition(const std::vector<Choice>& choices,
                                         const std::vector<Document>& readings, int base,
                                         int pageCount, const SearchContext& context) {
    const Document document = composeDocument(choices, readings, base, pageCount);
    const auto tables = allTables(document);
    const auto accountStarts = AccountBoundaries::accountStartTables(document);
    // Starting from the base interpretation, with mark meaning and month order fixed, makes scores
    // comparable: trials differ in the content of their pages, not in how the statement is
    // understood.
    StatementRules::Interpretation interpretation = context.baseAnalysis->interpretation;
    interpretation.unmarkedMoneyOut = context.unmarkedMoneyOut;
    interpretation.monthFirst = context.monthFirst;
    auto summary =
        StatementRules::readStatement(interpretation, tables, accountStarts, context.period);
    std::optional<StatementDate::Period> period;
    if (context.period)
        period = context.period->period;
    const PrintedTotals& totals = context.baseAnalysis->totals;
    const auto verify = [&](const std::vector<ExtractedTable>& read) {
        return StatementVerifier::verifyStatement(
            summary, read, context.monthFirst, totals, accountStarts, 0, period,
            context.baseAnalysis->cardConvention, currentVerifierRules());
    };
    // The verifier is given tables but no interpretation, so swapped columns have to be put right
    // in the tables first. readStatement above takes the interpretation itself and gets the tables
    // as composed.
    auto verification = interpretation.debitCreditSwapped || interpretation.amountBalanceSwapped
                            ? verify(StatementRules::interpretedTables(interpretation, tables))
                            : verify(tables);

    EvaluatedComposition evaluated;
    // Whatever is not replaced below, such as the printed totals, stays that of the base reading.
    // Scoring has to wait until the summary and verification are in place.
    evaluated.analysis = *context.baseAnalysis;
    evaluated.analysis.summary = std::move(summary);
    evaluated.analysis.verification = std::move(verification);
    evaluated.analysis.accountStartTables = accountStarts;
    evaluated.score = ScoredCandidates::scoreReading(evaluated.analysis);
    evaluated.keys = ScoredCandidates::transactionKeys(evaluated.analysis.summary.transactions,
                                                       context.monthFirst);
    return evaluated;
}

// The alternatives of page p: other readings that read the page differently,
// then the rule switches, then the current reading with no rule off.
std::vector<Choice> pageAlternatives(const Choice& current, int page,
                                     const std::vector<int>& compatible,
                                     const std::vector<Document>& readings,
                                     const std::vector<Rule>& rules) {
    std::vector<Choice> alternatives;
    // Seeding the set with the current page's hash drops readings that read the page the same way.
    // Among the others, the first of each distinct result is kept, so no composition is evaluated
    // twice for it.
    std::unordered_set<std::size_t> seen{pageTablesHash(current.reading, page, readings)};
    for (const int reading : compatible) {
        if (reading != current.reading &&
            seen.insert(pageTablesHash(reading, page, readings)).second)
            alternatives.push_back({reading, std::nullopt});
    }
    const auto& pageTables = readings.at(static_cast<std::size_t>(current.reading))
                                 .pages.at(static_cast<std::size_t>(page))
                                 .tables;
    // Rules are switched off table by table, so on a page without tables these alternatives would
    // change nothing.
    if (!pageTables.empty()) {
        for (const Rule rule : rules) {
            if (rule != current.ruleOff)
                alternatives.push_back({current.reading, rule});
        }
    }
    // This lets a later pass take back a switch that no longer pays off.
    if (current.ruleOff)
        alternatives.push_back({current.reading, std::nullopt});
    return alternatives;
}

// The index of the last transaction on page p or before it (or on no page).
int lastRowUpTo(const StatementAnalysis& analysis, int page) {
    const auto& transactions = analysis.summary.transactions;
    for (int i = static_cast<int>(transactions.size()) - 1; i >= 0; --i) {
        const auto& onPage = transactions[static_cast<std::size_t>(i)].page;
        if (!onPage || *onPage <= page)
            return i;
    }
    // No row number is as low as -1, so the caller's filter then lets no row through.
    return -1;
}

// A run of consecutive rows on one page. If the rows return to an earlier page, that page gets a
// second group.
struct CutGroup {
    int page = 0;
    std::vector<std::vector<Cell>> rows;
    int headerRows = 0;
};

// The page of a data row: that of its first cell's first fragment.
std::optional<int> dataRowPage(const std::vector<Cell>& row) {
    for (const auto& cell : row) {
        if (!cell.fragments.empty())
            return cell.fragments.front().provenance.page;
    }
    return std::nullopt;
}

std::vector<CutGroup> cutGroups(const ExtractedTable& table) {
    std::vector<CutGroup> groups;
    // Needs a table with at least one page; perPageCut calls this only for two or more. Leading
    // header rows are put on the first page.
    int current = table.pages.front();
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        const bool header = static_cast<int>(r) < table.headerRowCount;
        if (!header) {
            // A row without fragments has no page of its own and stays with the row before it.
            if (const auto page = dataRowPage(table.rows[r]))
                current = *page;
        }
        // For a table on pages 2 and 3 with one header row and data rows on 2, 2 and 3, this gives
        // a group of three rows with one header row, then a group of one row with none.
        if (groups.empty() || groups.back().page != current)
            groups.push_back({current, {}, 0});
        groups.back().rows.push_back(table.rows[r]);
        if (header)
            ++groups.back().headerRows;
    }
    return groups;
}

} // namespace

// The order matters: alternatives are tried in it, and the first of equally scored ones is kept.
const std::vector<Rule>& ruleSwitches() {
    static const std::vector<Rule> rules{Rule::repairCandidates, Rule::unstackRows};
    return rules;
}

// A single one of these flags on a row keeps its page open to the search.
const std::set<StatementVerification::Flag>& doubtfulRowFlags() {
    static const std::set<Flag> flags{Flag::balanceBreak, Flag::missingBalance,
                                      Flag::repairedByChain, Flag::unconfirmedRead,
                                      Flag::chainAgainstSigns};
    return flags;
}

// Cuts tables that span pages into one piece per run of rows on a page and files each piece under
// its page. Tables on a single page are passed on as they are.
Document perPageCut(const Document& document) {
    Document cut = document;
    const int pageCount = static_cast<int>(document.pages.size());
    std::vector<std::vector<ExtractedTable>> tablesByPage(document.pages.size());
    for (std::size_t h = 0; h < document.pages.size(); ++h) {
        for (const auto& table : document.pages[h].tables) {
            if (table.pages.size() < 2) {
                tablesByPage[h].push_back(table);
                continue;
            }
            const auto groups = cutGroups(table);
            for (std::size_t g = 0; g < groups.size(); ++g) {
                // The first piece keeps the table's id, so references to it still find a table,
                // and the others get new ones to keep ids distinct. Geometry and spans belong to
                // the uncut table and are not divided, so they are dropped.
                ExtractedTable piece = table;
                if (g > 0)
                    piece.id = Uuid::random();
                piece.pages = {groups[g].page};
                piece.rows = groups[g].rows;
                piece.headerRowCount = groups[g].headerRows;
                piece.geometry.reset();
                piece.spans.reset();
                const int page = groups[g].page;
                // A page number outside the document leaves the piece on the page that held the
                // whole table.
                const std::size_t target =
                    page >= 0 && page < pageCount ? static_cast<std::size_t>(page) : h;
                tablesByPage[target].push_back(std::move(piece));
            }
        }
    }
    // Assigned only after the loop, because a table can add pieces to pages other than its own.
    // Pieces continued from an earlier page come before the tables of the page they land on.
    for (std::size_t h = 0; h < cut.pages.size(); ++h)
        cut.pages[h].tables = std::move(tablesByPage[h]);
    return cut;
}

// Needs a choice for each page and readings that have all those pages; a missing one throws
// through at().
Document composeDocument(const std::vector<Choice>& choices, const std::vector<Document>& readings,
                         int base, int pageCount) {
    Document document = readings.at(static_cast<std::size_t>(base));
    // The base reading's row numbers need not match the rows of the composed document.
    document.ambiguousRows.reset();
    for (int g = 0; g < pageCount; ++g) {
        const Choice& choice = choices.at(static_cast<std::size_t>(g));
        Page& page = document.pages.at(static_cast<std::size_t>(g));
        // The page is replaced before any rule is switched off, as the copy would otherwise
        // overwrite the switch. Both act on the new document, so the readings stay unchanged.
        if (choice.reading != base)
            page = readings.at(static_cast<std::size_t>(choice.reading))
                       .pages.at(static_cast<std::size_t>(g));
        if (choice.ruleOff) {
            for (auto& table : page.tables)
                RuleSwitch::switchOffForTable(*choice.ruleOff, table);
        }
    }
    return document;
}

std::size_t pageTablesHash(int reading, int page, const std::vector<Document>& readings) {
    Hasher hasher;
    const auto& tables = readings.at(static_cast<std::size_t>(reading))
                             .pages.at(static_cast<std::size_t>(page))
                             .tables;
    for (const auto& table : tables) {
        const auto grid = table.textGrid();
        // Sizes go in ahead of the texts, so that rows {a, b}, {c} and {a}, {b, c} feed the hash
        // differently. In the same way, has_value separates missing column roles from an empty
        // list of them.
        hasher.add(static_cast<int>(grid.size()));
        for (const auto& row : grid) {
            hasher.add(static_cast<int>(row.size()));
            for (const auto& text : row)
                hasher.add(text);
        }
        hasher.add(table.columnRoles.has_value());
        if (table.columnRoles) {
            hasher.add(static_cast<int>(table.columnRoles->size()));
            for (const auto& guess : *table.columnRoles)
                hasher.add(toRaw(guess.role));
        }
    }
    return hasher.value();
}

bool pageIsSettled(const StatementAnalysis& analysis, int page) {
    std::set<int> onPage;
    const auto& transactions = analysis.summary.transactions;
    for (std::size_t i = 0; i < transactions.size(); ++i) {
        if (transactions[i].page == page)
            onPage.insert(static_cast<int>(i));
    }
    // A page without transactions is not settled, since another reading may find rows there.
    if (onPage.empty())
        return false;
    const auto& doubtful = doubtfulRowFlags();
    for (const auto& row : analysis.verification.rows) {
        if (onPage.count(row.index) == 0)
            continue;
        if (std::any_of(row.flags.begin(), row.flags.end(),
                        [&](Flag flag) { return doubtful.count(flag) > 0; }))
            return false;
    }
    for (const auto& repair : analysis.summary.repairs) {
        if (onPage.count(repair.index) > 0)
            return false;
    }
    return std::none_of(analysis.summary.unconfirmed.begin(), analysis.summary.unconfirmed.end(),
                        [&](int index) { return onPage.count(index) > 0; });
}

std::string describeChoice(const Choice& choice) {
    std::string text = "reading " + std::to_string(choice.reading);
    if (choice.ruleOff)
        text += " without " + std::string(ruleName(*choice.ruleOff));
    return text;
}

// Base must be a valid index into readings. With passes at zero or below, nothing is tried and the
// base reading comes back with its own score and analysis.
Outcome searchPages(const std::vector<Document>& readings, int base, std::optional<bool> monthFirst,
                    const std::vector<Rule>& rules, const std::optional<std::set<int>>& pages,
                    int passes) {
    const Document& baseReading = readings.at(static_cast<std::size_t>(base));
    const int pageCount = static_cast<int>(baseReading.pages.size());
    std::vector<int> compatible;
    for (std::size_t r = 0; r < readings.size(); ++r) {
        // Pages are exchanged by number, so only readings with the same page count can take part.
        // The base reading is among them, which lets a page return to it later.
        if (readings[r].pages.size() == baseReading.pages.size())
            compatible.push_back(static_cast<int>(r));
    }
    std::vector<Choice> choices(static_cast<std::size_t>(pageCount), Choice{base, std::nullopt});

    // If the caller gives no month order, a first analysis finds it, and the second runs with it
    // fixed like every later step.
    const bool monthOrder =
        monthFirst
            ? *monthFirst
            : StatementRules::analyzeStatement(baseReading, std::nullopt, std::nullopt).monthFirst;
    const StatementAnalysis baseAnalysis =
        StatementRules::analyzeStatement(baseReading, monthOrder, std::nullopt);
    SearchContext context;
    context.monthFirst = monthOrder;
    // With the card statement rule off, the mark meaning comes from the text of the base reading
    // instead of its interpretation.
    context.unmarkedMoneyOut = RuleSwitch::isRuleEnabled(Rule::cardStatement)
                                   ? baseAnalysis.interpretation.unmarkedMoneyOut
                                   : StatementExtractor::isCardStatementText(
                                         StatementRules::documentFragmentText(baseReading));
    context.period = StatementDate::findStatementPeriod(baseReading, monthOrder);
    context.baseAnalysis = &baseAnalysis;

    // The base goes through the same evaluation as its rivals, so that its score is comparable
    // with theirs.
    EvaluatedComposition current = evaluateComposition(choices, readings, base, pageCount, context);
    Outcome outcome;
    outcome.score = current.score;
    outcome.evaluated = 1;
    std::set<int> ambiguous;
    std::set<int> searched;

    for (int pass = 0; pass < passes; ++pass) {
        bool changed = false;
        for (int p = 0; p < pageCount; ++p) {
            if (pages && pages->count(p) == 0)
                continue;
            // Judged on the current state, not the base: a change on one page can settle another
            // or put it in doubt, which is why there are several passes.
            if (pageIsSettled(current.analysis, p))
                continue;
            searched.insert(p);
            const Choice currentChoice = choices[static_cast<std::size_t>(p)];
            const auto alternatives =
                pageAlternatives(currentChoice, p, compatible, readings, rules);
            const int count = static_cast<int>(alternatives.size());
            Slots<EvaluatedComposition> slots(count);
            // Each task writes only its own slot, and the slots are read in index order, so the
            // result does not depend on which task ends first. The choices do not change while the
            // tasks run.
            parallelFor(0, count, [&](int i) {
                auto tried = choices;
                tried[static_cast<std::size_t>(p)] = alternatives[static_cast<std::size_t>(i)];
                auto evaluated = evaluateComposition(tried, readings, base, pageCount, context);
                evaluated.choice = alternatives[static_cast<std::size_t>(i)];
                slots.store(std::move(evaluated), i);
            });
            outcome.evaluated += count;

            std::vector<EvaluatedComposition> results;
            for (int i = 0; i < count; ++i)
                results.push_back(slots.take(i));
            const EvaluatedComposition* best = nullptr;
            for (const auto& result : results) {
                // A trial with more flagged rows cannot win, however good its score. If that rules
                // out all of them, the page is skipped and no row is marked ambiguous.
                if (result.score.flagged > current.score.flagged)
                    continue;
                if (best == nullptr || result.score > best->score)
                    best = &result;
            }
            if (best == nullptr)
                continue;
            // Equal scores with different transactions leave nothing to choose by, so the page
            // keeps its current choice. Equal scores with the same transactions do not matter, and
            // the first stands.
            const bool tied = std::any_of(results.begin(), results.end(), [&](const auto& result) {
                return result.score == best->score && result.keys != best->keys;
            });
            if (current.score < best->score && !tied) {
                outcome.log.push_back(
                    "page " + std::to_string(p + 1) + ": " + describeChoice(best->choice) + " " +
                    best->score.description() + " over " + current.score.description());
                choices[static_cast<std::size_t>(p)] = best->choice;
                // Copied rather than moved, because the loop below still reads the keys and scores
                // of all results.
                current = *best;
                outcome.score = current.score;
                changed = true;
            }

            // Taken after a possible change, so the alternatives are compared with the state just
            // chosen. Rows after this page are left out, as a difference there need not come from
            // the page's own rows.
            const int lastRow = lastRowUpTo(current.analysis, p);
            for (const auto& result : results) {
                // Only a trial with other transactions and a score at least as good as the current
                // one casts doubt. After a tie, the current state is still the old one, so each of
                // the tied trials can mark rows here.
                if (result.keys == current.keys || result.score < current.score)
                    continue;
                std::vector<int> rows;
                for (const int row : ScoredCandidates::differingRows(current.keys, result.keys)) {
                    if (row <= lastRow)
                        rows.push_back(row);
                }
                if (rows.empty())
                    continue;
                ambiguous.insert(rows.begin(), rows.end());
                outcome.log.push_back("page " + std::to_string(p + 1) + ": veto, " +
                                      describeChoice(result.choice) + " " +
                                      result.score.description() + " differs on " +
                                      std::to_string(rows.size()) + " rows");
            }
        }
        // A further pass would start from the same choices and end the same way.
        if (!changed)
            break;
    }

    outcome.document = composeDocument(choices, readings, base, pageCount);
    const int transactionCount = static_cast<int>(current.analysis.summary.transactions.size());
    // Row numbers were noted against the state of their time, and a later change may have left
    // fewer transactions, so those past the end are dropped. The set yields them ascending and
    // without duplicates.
    for (const int row : ambiguous) {
        if (row < transactionCount)
            outcome.ambiguousRows.push_back(row);
    }
    if (!outcome.ambiguousRows.empty())
        outcome.document.ambiguousRows = outcome.ambiguousRows;
    // The trial analyses kept the base interpretation and totals, so the result is analysed anew
    // from the composed document. The ambiguous rows are set beforehand and are therefore part of
    // what is analysed.
    outcome.analysis = StatementRules::analyzeStatement(outcome.document, monthOrder, std::nullopt);
    outcome.choices = std::move(choices);
    // A page searched in several passes counts once here, whereas outcome.evaluated counts every
    // composition, the base included.
    outcome.searchedPages = static_cast<int>(searched.size());
    return outcome;
}

} // namespace vx::PageSearch
