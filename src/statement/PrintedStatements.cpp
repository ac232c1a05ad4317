/*
 * Divides a document's pages into the statements printed one after another in it, and gives each
 * statement its figure lines and its period. Starting places come from periods that move forward
 * and from tables marked as starting an account; lines and periods are then dealt out by place,
 * and a statement without figures is folded into the one before it. Place lookup takes the last
 * statement beginning at or before a place, so the list has to stay in ascending order of place.
 * With the rule for several statements switched off, everything lands in a single statement that
 * has no period.
 */
#include "statement/PrintedStatements.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "core/Lexicon.h"
#include "core/RuleSwitch.h"
#include "statement/AccountBoundaries.h"
#include "statement/PrintedTotals.h"

namespace vx::PrintedStatements {
namespace {

// How far above a table the label naming its account may stand (as the
// account boundaries look for it).
constexpr double labelReach = 0.12;

// Whether the period follows the one before it: it starts and ends later.
bool follows(const StatementDate::Period& later, const StatementDate::Period& earlier) {
    // Both ends must be later, so the same period repeated on the next page, or a longer one with
    // the same start, does not count as following.
    return later.lower > earlier.lower && later.upper > earlier.upper;
}

// The places at which statements after the first begin, in order.
std::vector<Place>
laterStarts(const Document& document,
            const std::vector<std::optional<StatementDate::FoundPeriod>>& periods,
            const std::unordered_set<Uuid>& accountStartTables) {
    std::vector<Place> starts;
    std::optional<StatementDate::Period> current;
    // Periods are looked up by position in the page list, while places carry the page's own index.
    for (std::size_t position = 0; position < document.pages.size(); ++position) {
        const Page& page = document.pages[position];
        if (const auto& printed = periods[position]) {
            if (current && follows(printed->period, *current))
                starts.push_back({page.index, 0});
            // An earlier or overlapping period that does not follow leaves this unchanged, so
            // later pages are still compared with the furthest period reached.
            if (!current || follows(printed->period, *current))
                current = printed->period;
        }
        double firstTop = 1;
        for (const ExtractedTable& table : page.tables)
            if (table.bbox)
                firstTop = std::min(firstTop, table.bbox->y);
        for (const ExtractedTable& table : page.tables) {
            if (!accountStartTables.contains(table.id) || !table.bbox)
                continue;
            const double top = table.bbox->y;
            // The topmost table takes the whole page from its top, including what is printed above
            // it. A lower one at 0.50 starts at 0.38, so that its label goes with it; the result
            // is held at 0.
            starts.push_back({page.index, top <= firstTop ? 0 : std::max(0.0, top - labelReach)});
        }
    }
    std::sort(starts.begin(), starts.end());
    // A new period and an account's first table can both give the top of the same page.
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    // The first statement already begins at the top of the first page, so a start there would
    // leave it empty.
    std::erase_if(starts, [&](const Place& place) {
        return !document.pages.empty() && place == Place{document.pages.front().index, 0};
    });
    return starts;
}

} // namespace

std::vector<PrintedStatement> printedStatements(const Document& document, bool monthFirst,
                                                const std::unordered_set<Uuid>& accountStartTables,
                                                const PrintsFigures& printsFigures) {
    const bool several = RuleSwitch::isRuleEnabled(Rule::statementsInOneFile);
    std::vector<std::optional<StatementDate::FoundPeriod>> periods(document.pages.size());
    if (several)
        periods = StatementDate::periodsPrintedOnPages(document, monthFirst);
    const std::vector<Place> starts =
        several ? laterStarts(document, periods, accountStartTables) : std::vector<Place>{};

    // There is one statement even for a document without pages, so a lookup has an entry to
    // return.
    std::vector<PrintedStatement> statements(1);
    if (!document.pages.empty())
        statements.front().begins = {document.pages.front().index, 0};
    for (const Place& start : starts)
        statements.push_back({start, std::nullopt, {}});
    for (std::size_t position = 0; position < document.pages.size(); ++position) {
        const Page& page = document.pages[position];
        for (auto& line : StatementExtractor::placedFigureLines(page)) {
            auto& statement = statements[statementAt(statements, {page.index, line.y})];
            statement.lines.push_back(std::move(line.text));
        }
        // A page's period goes to the statement in force at the top of that page, and the first
        // period found is kept.
        if (periods[position]) {
            auto& statement = statements[statementAt(statements, {page.index, 0})];
            if (!statement.period)
                statement.period = periods[position];
        }
    }
    if (statements.size() < 2)
        return statements;
    // A later statement without figures of its own is the one before it, read on.
    std::vector<PrintedStatement> joined;
    for (auto& statement : statements) {
        // The first statement is kept even without figures, as there is nothing before it to join.
        if (!joined.empty() && !printsFigures(statement.lines)) {
            auto& before = joined.back();
            before.lines.insert(before.lines.end(),
                                std::make_move_iterator(statement.lines.begin()),
                                std::make_move_iterator(statement.lines.end()));
            // The earlier statement keeps its own beginning and period; it takes over the joined
            // one's period only if it had none.
            if (!before.period)
                before.period = std::move(statement.period);
            continue;
        }
        joined.push_back(std::move(statement));
    }
    return joined;
}

// Searches the text over the table together with its header rows, joined by spaces so that words
// of neighbouring cells do not run together.
bool listedApart(const Page& page, const ExtractedTable& table) {
    std::string heading = AccountBoundaries::textOver(page, table);
    for (int r = 0; r < table.headerRowCount && r < table.rowCount(); ++r)
        for (const Cell& cell : table.rows[static_cast<std::size_t>(r)])
            if (cell.text)
                heading += ' ' + *cell.text;
    return Lexicon::contains(Lexicon::Term::listApartHeading, heading);
}

Place placeOf(const ExtractedTable& table) {
    return {table.pages.empty() ? 0 : table.pages.front(), table.bbox ? table.bbox->y : 0};
}

// With beginnings at 0 and 0.38 on one page, a line at 0.30 belongs to the first statement and one
// at 0.38 to the second. A place before all beginnings gives 0.
std::size_t statementAt(const std::vector<PrintedStatement>& statements, const Place& place) {
    std::size_t at = 0;
    for (std::size_t k = 1; k < statements.size(); ++k)
        if (statements[k].begins <= place)
            at = k;
    return at;
}

// Gives a period only when there are at least two statements, each has one, and each follows the
// last: 1 to 31 January and 1 to 28 February give 1 January to 28 February. Days missing between
// them do not prevent it.
std::optional<StatementDate::FoundPeriod>
spannedPeriod(const std::vector<PrintedStatement>& statements) {
    if (statements.size() < 2)
        return std::nullopt;
    for (std::size_t k = 0; k < statements.size(); ++k) {
        if (!statements[k].period)
            return std::nullopt;
        if (k > 0 && !follows(statements[k].period->period, statements[k - 1].period->period))
            return std::nullopt;
    }
    const auto& first = *statements.front().period;
    const auto& last = *statements.back().period;
    return StatementDate::FoundPeriod{{first.period.lower, last.period.upper},
                                      first.source + "; " + last.source};
}

} // namespace vx::PrintedStatements
