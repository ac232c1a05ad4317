/*
 * Turns a statement's transactions and tables into small facts about balances, dates and text
 * sources, leaving its input unchanged. Dates pass through a chain: transactionDays reads one
 * optional day per transaction, datedRows drops the undated ones but keeps their transaction
 * indices, and the step functions compare what is left pair by pair. Balances are tried against a
 * fixed list of link formulas, from which chooseLinkTest picks the one that fits most neighbouring
 * pairs. The day group test joins read days, blank balance cells and text sources. TablesById
 * holds pointers, so the tables passed in must outlive it.
 */
#include "verification/VerifierChecks.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>

#include "core/AmountParser.h"
#include "core/RuleSwitch.h"
#include "platform/text/Text.h"
#include "statement/BalanceChainRepair.h"
#include "statement/RowTextMatching.h"
#include "statement/SectionSigns.h"

namespace vx::StatementVerifier {

namespace {

using StatementDate::YMD;

using StatementExtractor::moneyAgrees;

// Compares neighbours in the dated list, so two transactions with undated ones between them still
// form a step. Equal days give no step in either direction.
std::vector<DateStep> stepsWhere(const std::vector<DatedRow>& rows, bool rising) {
    std::vector<DateStep> steps;
    // Written as k + 1 < size because size() - 1 would wrap round to a huge number on an empty
    // list.
    for (std::size_t k = 0; k + 1 < rows.size(); ++k) {
        const auto order = rows[k].second <=> rows[k + 1].second;
        if (rising ? order < 0 : order > 0)
            steps.emplace_back(rows[k], rows[k + 1]);
    }
    return steps;
}

bool fragmentsFrom(const std::vector<std::vector<Cell>>& rows,
                   const std::vector<TextSource>& sources) {
    // Cells without fragments, rows without cells and an empty table all pass, since there is no
    // fragment to object to.
    return std::all_of(rows.begin(), rows.end(), [&](const std::vector<Cell>& row) {
        return std::all_of(row.begin(), row.end(), [&](const Cell& cell) {
            return std::all_of(cell.fragments.begin(), cell.fragments.end(),
                               [&](const TextFragment& fragment) {
                                   return std::find(sources.begin(), sources.end(),
                                                    fragment.provenance.source) != sources.end();
                               });
        });
    });
}

// The group's row prints no balance in a text-layer table that has balance
// columns: its empty balance cells are how the statement prints the day.
bool rowLeavesBalanceBlank(const StatementTransaction& transaction, const TablesById& tables,
                           const TextLayerByTable& textLayer,
                           const std::unordered_map<Uuid, std::vector<int>>& balanceColumns) {
    const auto table = tables.find(transaction.table);
    if (table == tables.end() || table->second == nullptr)
        return false;
    const auto flag = textLayer.find(transaction.table);
    // A table missing from the map is treated like one that is not from the text layer.
    if (flag == textLayer.end() || !flag->second)
        return false;
    const auto columns = balanceColumns.find(transaction.table);
    // An empty column list has to be turned away here: all_of below would be true for it and pass
    // a table that has no balance column.
    if (columns == balanceColumns.end() || columns->second.empty())
        return false;
    const ExtractedTable& extracted = *table->second;
    if (transaction.row < 0 || transaction.row >= extracted.rowCount())
        return false;
    const auto& cells = extracted.rows[static_cast<std::size_t>(transaction.row)];
    // A balance column beyond the end of a short row fails the test instead of counting as blank.
    // A cell whose text is present but empty fails too, since only a missing text counts.
    return std::all_of(columns->second.begin(), columns->second.end(), [&](int column) {
        return column >= 0 && column < extracted.columnCount() &&
               static_cast<std::size_t>(column) < cells.size() &&
               !cells[static_cast<std::size_t>(column)].text.has_value();
    });
}

// Gives the same empty answer for an index outside the list and for an undated transaction, so
// callers may ask for the row before or after without checking bounds.
std::optional<YMD> dayAt(const std::vector<std::optional<YMD>>& days, int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= days.size())
        return std::nullopt;
    return days[static_cast<std::size_t>(index)];
}

} // namespace

const std::array<LinkTest, 4>& chainLinkTests() {
    // The position of a test in this array is what LinkChoice::test stores, so reordering the
    // entries changes the meaning of a stored choice and which test wins a tie.
    static const std::array<LinkTest, 4> tests{
        [](double balanceP, double amountC, double balanceC, double) {
            // Balance 100, then amount -30 and balance 70: 100 + (-30) = 70 holds. With the amount
            // printed as 30, the next test holds instead: 100 - 30 = 70.
            return moneyAgrees(balanceP + amountC, balanceC);
        },
        [](double balanceP, double amountC, double balanceC, double) {
            return moneyAgrees(balanceP - amountC, balanceC);
        },
        [](double balanceP, double, double balanceC, double amountP) {
            // In newest-first order the upper row p is the later one, so its own amount leads from
            // c's balance to p's. With p at 70 and amount -30 above c at 100, 100 + (-30) = 70
            // holds.
            return moneyAgrees(balanceC + amountP, balanceP);
        },
        [](double balanceP, double, double balanceC, double amountP) {
            return moneyAgrees(balanceC - amountP, balanceP);
        },
    };
    return tests;
}

bool linkHolds(LinkTest test, const StatementTransaction& p, const StatementTransaction& c) {
    // A pair with a balance missing on either side never counts as a link, whichever test is
    // asked.
    if (!p.balance || !c.balance)
        return false;
    return test(*p.balance, c.amount, *c.balance, p.amount);
}

LinkChoice chooseLinkTest(const std::vector<StatementTransaction>& transactions) {
    LinkChoice choice;
    int best = 0;
    const auto& tests = chainLinkTests();
    for (std::size_t test = 0; test < tests.size(); ++test) {
        int count = 0;
        // Starts at 1 because each transaction is paired with the one before it. With fewer than
        // two transactions no pair exists, and the choice stays at test 0 with linksFound false.
        for (std::size_t i = 1; i < transactions.size(); ++i)
            count += linkHolds(tests[test], transactions[i - 1], transactions[i]) ? 1 : 0;
        // The strict comparison keeps the lower test on a tie: counts of 3, 5, 5 and 0 choose test
        // 1. A test that no pair passes can never be chosen over the default.
        if (count > best) {
            best = count;
            choice.test = static_cast<int>(test);
        }
    }
    choice.linksFound = best > 0;
    return choice;
}

TablesById tablesById(const std::vector<ExtractedTable>& tables) {
    TablesById byId;
    // Stores addresses of the vector's own elements, so the map is usable only while that vector
    // lives and is not resized. try_emplace leaves an earlier table in place when an id repeats.
    for (const ExtractedTable& table : tables)
        byId.try_emplace(table.id, &table);
    return byId;
}

std::vector<std::optional<YMD>>
transactionDays(const std::vector<StatementTransaction>& transactions, bool monthFirst,
                const std::optional<StatementDate::Period>& period) {
    std::vector<std::optional<YMD>> days;
    days.reserve(transactions.size());
    // Pushes an entry even for a missing date, which keeps the list as long as the transactions:
    // position i in it is transaction i. isCheckableDayGroup looks days up by that index.
    for (const StatementTransaction& transaction : transactions)
        days.push_back(transaction.date ? StatementDate::parseStatementDate(*transaction.date,
                                                                            monthFirst, period)
                                        : std::nullopt);
    return days;
}

std::vector<DatedRow> datedRows(const std::vector<std::optional<YMD>>& days) {
    std::vector<DatedRow> rows;
    for (std::size_t i = 0; i < days.size(); ++i)
        if (days[i])
            rows.emplace_back(static_cast<int>(i), *days[i]);
    return rows;
}

std::vector<DateStep> risingDateSteps(const std::vector<DatedRow>& rows) {
    return stepsWhere(rows, true);
}

std::vector<DateStep> fallingDateSteps(const std::vector<DatedRow>& rows) {
    return stepsWhere(rows, false);
}

namespace {

// Joins the row's non-blank cells into one line and asks whether that line is a section heading.
// The row must hold nothing else, because any further cell text becomes part of the line tested.
bool headsSection(const std::vector<Cell>& row, const StatementTransaction& before,
                  const StatementTransaction& after) {
    std::string line;
    for (const Cell& cell : row) {
        if (cell.isEmpty() || text::trimWhitespace(*cell.text).empty())
            continue;
        if (!line.empty())
            line += ' ';
        line += *cell.text;
    }
    // A heading joined by dot leaders to its subtotal heads its section too.
    if (RuleSwitch::isRuleEnabled(Rule::sectionHeadingSubtotal))
        if (auto leader = SectionTableSigns::leaderHeading(line))
            line = std::move(leader->words);
    if (line.empty() || !SectionTableSigns::isSectionHeading(line))
        return false;
    // A line that also occurs in a neighbour's description is wrapped description text, not a
    // heading. Both sides are normalised first, and the line may be just a part of the
    // description.
    const std::string wanted = normalisedText(line);
    return normalisedText(before.description).find(wanted) == std::string::npos &&
           normalisedText(after.description).find(wanted) == std::string::npos;
}

} // namespace

std::unordered_set<int> sectionStarts(const std::vector<StatementTransaction>& transactions,
                                      const TablesById& tables) {
    std::unordered_set<int> starts;
    // Starts at the second transaction: the first has no predecessor to be separated from, so
    // index 0 is never in the result.
    for (std::size_t i = 1; i < transactions.size(); ++i) {
        const StatementTransaction& before = transactions[i - 1];
        const StatementTransaction& after = transactions[i];
        const auto found = tables.find(after.table);
        if (found == tables.end() || !found->second)
            continue;
        const ExtractedTable& table = *found->second;
        const bool sameTable = before.table == after.table;
        bool opensSection = !sameTable && SectionTableSigns::isSectionTable(table);
        // Capped by the row count so that a transaction row beyond the table cannot lead the loop
        // outside it.
        const int last = std::min(after.row, table.rowCount());
        // Looks only at rows strictly between the two transactions, or from the end of the header
        // when the table changes. With one header row, the transaction before on row 4 and this
        // one on row 7, rows 5 and 6 are read. The loop stops at the first heading, and does not
        // run at all when the table itself already opens a section.
        for (int r = std::max(table.headerRowCount, sameTable ? before.row + 1 : 0);
             !opensSection && r < last; ++r)
            opensSection = headsSection(table.rows[static_cast<std::size_t>(r)], before, after);
        if (opensSection)
            starts.insert(static_cast<int>(i));
    }
    return starts;
}

std::vector<int> balanceColumnIndices(const std::vector<ColumnRole>& roles) {
    std::vector<int> columns;
    for (std::size_t i = 0; i < roles.size(); ++i)
        if (roles[i] == ColumnRole::balance)
            columns.push_back(static_cast<int>(i));
    return columns;
}

std::vector<std::pair<Uuid, bool>> textLayerOnlyTables(const std::vector<ExtractedTable>& tables,
                                                       const std::unordered_set<Uuid>& ids,
                                                       const std::vector<TextSource>& sources) {
    std::vector<std::pair<Uuid, bool>> flags;
    // Walks the tables, not the ids, so the result follows table order, and an id without a table
    // gets no entry. A listed table without fragments is flagged true.
    for (const ExtractedTable& table : tables)
        if (ids.contains(table.id))
            flags.emplace_back(table.id, fragmentsFrom(table.rows, sources));
    return flags;
}

bool rowsFromTextLayer(const std::vector<std::vector<Cell>>& rows) {
    // Filled-down fragments are accepted beside text-layer ones, so a value carried down does not
    // disqualify the rows.
    return fragmentsFrom(rows, {TextSource::textLayer, TextSource::filledDown});
}

std::vector<int> rowsWithBalance(const std::vector<StatementTransaction>& transactions, int from,
                                 int to) {
    std::vector<int> rows;
    // The range is half-open and is clipped to the transactions at both ends. The size is cast to
    // int so that a negative bound compares as negative.
    for (int i = std::max(from, 0); i < std::min(to, static_cast<int>(transactions.size())); ++i)
        if (transactions[static_cast<std::size_t>(i)].balance)
            rows.push_back(i);
    return rows;
}

bool isCheckableDayGroup(int first, int last, std::optional<int> closingRow,
                         bool closedByStatementClosing, bool legacy, const TablesById& tables,
                         const std::vector<StatementTransaction>& transactions,
                         const TextLayerByTable& textLayer,
                         const std::unordered_map<Uuid, std::vector<int>>& balanceColumns,
                         const std::vector<std::optional<YMD>>& days) {
    // Comes before the index checks, so the legacy rule accepts any range, even an empty or
    // invalid one.
    if (legacy)
        return true;
    if (first < 0 || last < first || static_cast<std::size_t>(last) >= transactions.size())
        return false;
    for (int row = first; row <= last; ++row) {
        if (!rowLeavesBalanceBlank(transactions[static_cast<std::size_t>(row)], tables, textLayer,
                                   balanceColumns))
            return false;
    }
    // The first row's day is the reference for the whole group. An undated row anywhere in the
    // group fails it, here or in the loop below.
    const auto groupDay = dayAt(days, first);
    if (!groupDay)
        return false;
    for (int row = first + 1; row <= last; ++row)
        if (dayAt(days, row) != groupDay)
            return false;
    // Closed by the statement's own closing balance, the group has no closing row whose day could
    // be compared, so the remaining checks do not apply.
    if (closedByStatementClosing)
        return true;
    if (!closingRow || dayAt(days, *closingRow) != groupDay)
        return false;
    // If the next row showed the same day, the balance on the closing row would not end that day.
    // Closing row 5 on 5 March passes when row 6 is on 6 March, and fails when row 6 is on 5 March
    // too. An undated next row, or none, is accepted.
    const auto following = dayAt(days, *closingRow + 1);
    return !following || *following != *groupDay;
}

long dayNumber(std::optional<int> year, int month, int day) {
    using namespace std::chrono;
    // The clamps keep year and month inside what the calendar types accept, so the conversion is
    // always defined; a month of 13 counts as December.
    const auto start = sys_days(
        std::chrono::year{std::clamp(year.value_or(2000), -30000, 30000)} /
        std::chrono::month{static_cast<unsigned>(std::clamp(month, 1, 12))} / std::chrono::day{1});
    // The day is added to the first of the month as a plain offset, so an impossible day runs on
    // into the next month: 30 February 2023 gets the number of 2 March 2023.
    return static_cast<long>(start.time_since_epoch().count()) +
           static_cast<long>(std::clamp(day, -1000, 1000)) - 1;
}

bool dayInWindowForSomeYear(const std::vector<int>& years, long lo, long hi, int month, int day) {
    // Both ends of the window count as inside. For a window from 20 December 2023 to 10 January
    // 2024, 5 January fits through 2024 though not through 2023. An empty list of years gives
    // false.
    return std::any_of(years.begin(), years.end(), [&](int year) {
        const long count = dayNumber(year, month, day);
        return lo <= count && count <= hi;
    });
}

bool repeatsDatesOnNeighbourRows(int from, int to,
                                 const std::vector<StatementTransaction>& transactions,
                                 const TablesById& tables, const std::vector<int>& excluded,
                                 const std::vector<std::optional<YMD>>& days) {
    for (int a = std::max(from, 0); a + 1 < std::min(to, static_cast<int>(transactions.size()) + 1);
         ++a) {
        if (neighboursRepeatDate(a, transactions, tables, excluded, days))
            return true;
    }
    return false;
}

bool someTableLacksDateColumn(const std::vector<ExtractedTable>& tables,
                              const std::unordered_set<Uuid>& ids) {
    return std::any_of(tables.begin(), tables.end(), [&](const ExtractedTable& table) {
        if (!ids.contains(table.id))
            return false;
        // A table whose column roles were never set counts as lacking a date column. Ids that
        // match no table have no effect.
        if (!table.columnRoles)
            return true;
        return std::none_of(
            table.columnRoles->begin(), table.columnRoles->end(),
            [](const ColumnRoleGuess& guess) { return guess.role == ColumnRole::date; });
    });
}

std::vector<ChainRepair> unconfirmedRepairs(const std::vector<ChainRepair>& repairs) {
    std::vector<ChainRepair> unconfirmed;
    for (const ChainRepair& repair : repairs) {
        bool confirmed = false;
        // Tries both meanings of a point before three digits, so "1.234" can confirm a repair to
        // 1234 as well as one to 1.234. One matching reading is enough. Signs are ignored, and a
        // text that cannot be read confirms nothing, so its repair stays in the list.
        for (const bool dotThousands : {false, true}) {
            const auto read = AmountParser::parseAmount(repair.printed, dotThousands);
            if (read && moneyAgrees(std::abs(*read), std::abs(repair.repaired)))
                confirmed = true;
        }
        if (!confirmed)
            unconfirmed.push_back(repair);
    }
    return unconfirmed;
}

} // namespace vx::StatementVerifier
