/*
 * Finds the transaction dates that nothing on the statement backs up, using plain data passed in
 * and keeping no state between calls. Two row tests, whether a date was carried down and whether a
 * row came from OCR, feed the other checks. An OCR date is tried with its digits swapped one at a
 * time and counts as proven only if no swapped date fits between its neighbours and in the period.
 * A carried date is traced back to the nearest row above that has its own date, and is doubted
 * when that row cannot vouch for it. Results come in two kinds: unprovenOCRDates returns positions
 * in datedRows, while unprovenFilledDates and carriedDatesOutOfOrder return transaction indices.
 */
#include "verification/DateProofChecks.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <limits>
#include <string_view>

#include "core/RuleSwitch.h"
#include "verification/VerifierChecks.h"

namespace vx::StatementVerifier {

namespace {

using StatementDate::YMD;

const StatementTransaction* transactionAt(int index,
                                          const std::vector<StatementTransaction>& transactions) {
    // The sign is tested before the cast, because a negative index would turn into a huge unsigned
    // one. Callers treat the null result as a plain "no" or skip the row.
    if (index < 0 || static_cast<std::size_t>(index) >= transactions.size())
        return nullptr;
    return &transactions[static_cast<std::size_t>(index)];
}

// The cells of the transaction's row in its table; none when either is missing.
const std::vector<Cell>* rowCells(const StatementTransaction& transaction,
                                  const TablesById& tables) {
    const auto found = tables.find(transaction.table);
    if (found == tables.end() || found->second == nullptr)
        return nullptr;
    const ExtractedTable& table = *found->second;
    if (transaction.row < 0 || transaction.row >= table.rowCount())
        return nullptr;
    return &table.rows[static_cast<std::size_t>(transaction.row)];
}

// One fragment from a listed source is enough, whatever the rest of the row came from. A row
// without fragments gives false.
bool rowHasSource(const std::vector<Cell>& cells, std::initializer_list<TextSource> sources) {
    return std::any_of(cells.begin(), cells.end(), [&](const Cell& cell) {
        return std::any_of(cell.fragments.begin(), cell.fragments.end(),
                           [&](const TextFragment& fragment) {
                               return std::find(sources.begin(), sources.end(),
                                                fragment.provenance.source) != sources.end();
                           });
    });
}

// Steps over a whole run of carried dates: if row 4 has its own date and 5 to 7 are carried, index
// 7 gives 4. The walk does not stop at a table or account edge, and the row found may have no date
// at all, so callers pass the result through sourceDoesNotProve.
std::optional<int> nearestOwnDate(int index, const std::vector<StatementTransaction>& transactions,
                                  const TablesById& tables) {
    for (int m = index - 1; m >= 0; --m) {
        if (!isDateFilledDown(m, transactions, tables))
            return m;
    }
    return std::nullopt;
}

// The range excludes its lower end and includes its upper one. With after 3 and upTo 6, starts at
// 4, 5 and 6 count, but a start at 3 does not, since row 3 then already belongs to the account it
// opens.
bool accountStartBetween(int after, int upTo, const std::vector<int>& accountStarts) {
    return std::any_of(accountStarts.begin(), accountStarts.end(),
                       [&](int start) { return start > after && start <= upTo; });
}

// The source row of a carried-down date does not vouch for it.
bool sourceDoesNotProve(int index, int source,
                        const std::vector<StatementTransaction>& transactions,
                        const TablesById& tables, const TextLayerByTable& textLayer,
                        const std::vector<int>& accountStarts) {
    // Both indices must be valid here, as the rows are read without a range check. Any one ground
    // is enough: an account starts in between, the date texts differ, or the source row itself
    // came from OCR.
    return accountStartBetween(source, index, accountStarts) ||
           transactions[static_cast<std::size_t>(source)].date !=
               transactions[static_cast<std::size_t>(index)].date ||
           isRowReadByOCR(source, tables, transactions, textLayer);
}

long dayCount(const YMD& date) {
    return dayNumber(date.year, date.month, date.day);
}

bool isCalendarDay(const YMD& date) {
    using namespace std::chrono;
    // The ranges are tested before the conversion because chrono keeps month and day in a byte,
    // where a negative or large value could wrap into a valid one. What is left for ok() are days
    // the month lacks, such as 31 April.
    if (!date.year || date.month < 1 || date.month > 12 || date.day < 1 || date.day > 31)
        return false;
    return year_month_day{year{*date.year}, month{static_cast<unsigned>(date.month)},
                          day{static_cast<unsigned>(date.day)}}
        .ok();
}

// A variant that survived the order test: does it also fit the period?
bool variantFitsPeriod(YMD variant, const std::optional<YMD>& lower,
                       const OCRDateContext& context) {
    // Without a confirmed period no variant can be ruled out, so it counts as fitting and the date
    // stays unproven. The same goes for a missing period below.
    if (!context.periodConfirmed)
        return true;
    const auto& period = context.yearPeriod ? context.yearPeriod : context.statementPeriod;
    if (!period)
        return true;
    // A variant without a year borrows that of the lower neighbour. If there is none to borrow,
    // the variant cannot be placed in the period and is rejected. The parameter is a copy, so the
    // caller's variant keeps its missing year.
    if (!variant.year) {
        if (!lower || !lower->year)
            return false;
        variant.year = lower->year;
    }
    if (*variant.year < 1 || *variant.year > 9999 || !isCalendarDay(variant))
        return false;
    const long count = dayCount(variant);
    // Dates up to seven days outside the period still fit: for 10 to 31 May, that is 3 May to 7
    // June, both included.
    return count >= dayCount(period->lower) - 7 && count <= dayCount(period->upper) + 7;
}

} // namespace

// The transaction's own flag settles it first. Otherwise a carried-down fragment in any cell of
// its row counts, not only one in a date cell.
bool isDateFilledDown(int index, const std::vector<StatementTransaction>& transactions,
                      const TablesById& tables) {
    const StatementTransaction* transaction = transactionAt(index, transactions);
    if (transaction == nullptr)
        return false;
    if (transaction->dateFilledDown)
        return true;
    const auto* cells = rowCells(*transaction, tables);
    return cells != nullptr && rowHasSource(*cells, {TextSource::filledDown});
}

bool isRowReadByOCR(int index, const TablesById& tables,
                    const std::vector<StatementTransaction>& transactions,
                    const TextLayerByTable& textLayer) {
    const StatementTransaction* transaction = transactionAt(index, transactions);
    if (transaction == nullptr)
        return false;
    const auto table = tables.find(transaction->table);
    if (table == tables.end() || table->second == nullptr)
        return false;
    // A false flag makes every row of the table count as OCR without a look at its cells. A true
    // or absent flag decides nothing, and the row's own fragments are still searched.
    if (const auto flag = textLayer.find(transaction->table);
        flag != textLayer.end() && !flag->second)
        return true;
    const auto* cells = rowCells(*transaction, tables);
    return cells != nullptr && rowHasSource(*cells, {TextSource::ocr, TextSource::recovered});
}

std::unordered_map<Uuid, bool>
tablesWithRepeatedDates(const std::vector<ExtractedTable>& statementTables,
                        const std::vector<StatementTransaction>& transactions,
                        const TablesById& tables, const std::vector<int>& accountStarts,
                        const std::vector<std::optional<YMD>>& parsedDates) {
    std::unordered_map<Uuid, bool> repeats;
    for (const ExtractedTable& table : statementTables) {
        bool found = false;
        // Writing the bound as j + 1 < size keeps it right for an empty list, where size - 1 would
        // wrap around. Both neighbours must belong to this table, so a repeat across a table edge
        // is not counted.
        for (std::size_t j = 0; j + 1 < transactions.size() && !found; ++j) {
            found = transactions[j].table == table.id && transactions[j + 1].table == table.id &&
                    neighboursRepeatDate(static_cast<int>(j), transactions, tables, accountStarts,
                                         parsedDates);
        }
        // Every listed table gets an entry, false included. The "or" keeps an earlier true if the
        // same id turns up twice.
        repeats[table.id] = repeats[table.id] || found;
    }
    return repeats;
}

bool neighboursRepeatDate(int index, const std::vector<StatementTransaction>& transactions,
                          const TablesById& tables, const std::vector<int>& excluded,
                          const std::vector<std::optional<YMD>>& days) {
    const int next = index + 1;
    if (index < 0 || static_cast<std::size_t>(next) >= transactions.size())
        return false;
    if (isDateFilledDown(index, transactions, tables) ||
        isDateFilledDown(next, transactions, tables) ||
        std::find(excluded.begin(), excluded.end(), next) != excluded.end())
        return false;
    // The days list may be shorter than the transactions; rows past its end count as having no
    // parsed day.
    auto day = [&](int i) {
        return static_cast<std::size_t>(i) < days.size() ? days[static_cast<std::size_t>(i)]
                                                         : std::nullopt;
    };
    const auto& a = transactions[static_cast<std::size_t>(index)];
    const auto& b = transactions[static_cast<std::size_t>(next)];
    // Parsed days are compared first, so one day written in two ways still matches. The text
    // comparison then catches dates that did not parse, and leaves out empty texts so that two
    // blanks are no repeat.
    if (day(index) && day(next) && *day(index) == *day(next))
        return true;
    return a.date && b.date && !a.date->empty() && *a.date == *b.date;
}

std::optional<YMD> previousDatedEntry(int position, const std::vector<DatedRow>& datedRows,
                                      const std::vector<StatementTransaction>& transactions,
                                      const TablesById& tables) {
    // The position itself is not looked at. One past the end is pulled back so that the search
    // starts at the last row, and zero or less finds nothing.
    for (int k = std::min(position, static_cast<int>(datedRows.size())) - 1; k >= 0; --k) {
        const auto& [index, date] = datedRows[static_cast<std::size_t>(k)];
        if (!isDateFilledDown(index, transactions, tables))
            return date;
    }
    return std::nullopt;
}

std::optional<YMD> nextDatedEntry(int position, const std::vector<DatedRow>& datedRows,
                                  const std::vector<StatementTransaction>& transactions,
                                  const TablesById& tables) {
    // A negative position starts the search at the first row, and the last position or beyond
    // finds nothing.
    for (int k = std::max(position + 1, 0); k < static_cast<int>(datedRows.size()); ++k) {
        const auto& [index, date] = datedRows[static_cast<std::size_t>(k)];
        if (!isDateFilledDown(index, transactions, tables))
            return date;
    }
    return std::nullopt;
}

// Pairs with equal dates count for neither side, and a tie gives false. Empty lists, single rows
// and statements of one day are therefore treated as ascending.
bool isMostlyDescending(const std::vector<DatedRow>& datedRows) {
    int rising = 0;
    int falling = 0;
    for (std::size_t k = 0; k + 1 < datedRows.size(); ++k) {
        const auto order = datedRows[k].second <=> datedRows[k + 1].second;
        if (order < 0)
            ++rising;
        else if (order > 0)
            ++falling;
    }
    return falling > rising;
}

std::vector<std::string> digitMisreadVariants(const std::string& text) {
    // Entry d lists the replacements for digit d. Pairs stand in both entries (0 lists 8 and 8
    // lists 0), so a new pair has to be added twice. "12/03" gives eight variants: 72/03, 42/03,
    // 17/03, 12/83, 12/63, 12/93, 12/08 and 12/05.
    static constexpr std::array<std::string_view, 10> confusions{"869", "74",  "7",  "85",   "19",
                                                                 "638", "580", "12", "3065", "40"};
    std::vector<std::string> variants;
    for (std::size_t position = 0; position < text.size(); ++position) {
        const char digit = text[position];
        if (digit < '0' || digit > '9')
            continue;
        for (const char replacement : confusions[static_cast<std::size_t>(digit - '0')]) {
            std::string variant = text;
            variant[position] = replacement;
            variants.push_back(std::move(variant));
        }
    }
    return variants;
}

std::vector<int> unprovenOCRDates(int first, int last, const std::vector<DatedRow>& datedRows,
                                  const TablesById& tables,
                                  const std::vector<StatementTransaction>& transactions,
                                  const TextLayerByTable& textLayer,
                                  const std::vector<int>& accountStarts,
                                  const OCRDateContext& context) {
    // The direction is taken from all dated rows, not only [first, last), so a short range still
    // follows the order of the whole statement.
    const bool descending = isMostlyDescending(datedRows);
    const bool inferYears = RuleSwitch::isRuleEnabled(Rule::yearInference);
    std::vector<int> unproven;
    const int end = std::min(last, static_cast<int>(datedRows.size()));
    for (int k = std::max(first, 0); k < end; ++k) {
        const auto& [index, date] = datedRows[static_cast<std::size_t>(k)];
        const StatementTransaction* transaction = transactionAt(index, transactions);
        if (transaction == nullptr)
            continue;
        const bool filledDown = isDateFilledDown(index, transactions, tables);
        // A date printed on a row not read by OCR needs no test. A carried one inherits the doubt
        // of its source, and is tested when it has no source or one that does not prove it.
        if (!isRowReadByOCR(index, tables, transactions, textLayer)) {
            if (!filledDown)
                continue;
            const auto source = nearestOwnDate(index, transactions, tables);
            if (source &&
                !sourceDoesNotProve(index, *source, transactions, tables, textLayer, accountStarts))
                continue;
        }
        const auto& text = transaction->printedDate ? transaction->printedDate : transaction->date;
        if (!text)
            continue;

        std::optional<YMD> previous;
        std::optional<YMD> next;
        // In this mode carried dates are neither tested nor used as bounds, since a copied date
        // says nothing new about its neighbours. Otherwise the directly adjacent dated rows serve,
        // carried or not. Either way, neighbours may lie outside [first, last).
        if (context.filledDatesUnproven) {
            if (filledDown)
                continue;
            previous = previousDatedEntry(k, datedRows, transactions, tables);
            next = nextDatedEntry(k, datedRows, transactions, tables);
        } else {
            if (k > 0)
                previous = datedRows[static_cast<std::size_t>(k - 1)].second;
            if (k + 1 < static_cast<int>(datedRows.size()))
                next = datedRows[static_cast<std::size_t>(k + 1)].second;
        }
        // In a descending list the row above holds the later date, so the two bounds change
        // places. A missing neighbour leaves its side open.
        const auto& lower = descending ? next : previous;
        const auto& upper = descending ? previous : next;

        for (const std::string& variantText : digitMisreadVariants(*text)) {
            const auto variant = StatementDate::parseStatementDate(
                variantText, context.monthFirst,
                inferYears ? context.yearPeriod : std::optional<StatementDate::Period>());
            // A variant tells nothing if it does not parse, loses the year the date has, or comes
            // out as the same date.
            if (!variant || (!variant->year && date.year) || *variant == date)
                continue;
            // The bounds are inclusive, because neighbouring rows may share a day. Take 13/03, day
            // first: between 12/03 and 14/03 its variants 18/03 and 15/03 fall outside and the
            // date holds, but between 10/03 and 19/03 the variant 18/03 fits and leaves it
            // unproven.
            if ((lower && *variant < *lower) || (upper && *variant > *upper))
                continue;
            if (variantFitsPeriod(*variant, lower, context)) {
                unproven.push_back(k);
                // One fitting variant is enough, and stopping here keeps each position in the
                // result once.
                break;
            }
        }
    }
    return unproven;
}

std::vector<int> unprovenFilledDates(int first, int last,
                                     const std::vector<StatementTransaction>& transactions,
                                     const TablesById& tables, const std::vector<RowMark>& given,
                                     const TextLayerByTable& textLayer,
                                     const std::vector<int>& accountStarts,
                                     bool statementRepeatsDates,
                                     const std::unordered_map<Uuid, bool>& tablesRepeatingDates) {
    std::vector<int> unproven;
    const int end = std::min(last, static_cast<int>(transactions.size()));
    for (int index = std::max(first, 0); index < end; ++index) {
        if (!isDateFilledDown(index, transactions, tables))
            continue;
        // Rows that already carry this mark are left out, so the caller does not get them a second
        // time.
        if (std::find(given.begin(), given.end(), RowMark{index, Flag::dateUnproven}) !=
            given.end())
            continue;
        const auto source = nearestOwnDate(index, transactions, tables);
        const auto repeats =
            tablesRepeatingDates.find(transactions[static_cast<std::size_t>(index)].table);
        // The test for a missing source must come before the source is used. Repeated dates count
        // against a carried one because filling down assumes that a blank means "same day as
        // above", and a layout that prints the same day twice in a row does not support that. A
        // table absent from the map counts as not repeating.
        if (isRowReadByOCR(index, tables, transactions, textLayer) || !source ||
            sourceDoesNotProve(index, *source, transactions, tables, textLayer, accountStarts) ||
            statementRepeatsDates || (repeats != tablesRepeatingDates.end() && repeats->second))
            unproven.push_back(index);
    }
    return unproven;
}

std::vector<int> carriedDatesOutOfOrder(const std::vector<DatedRow>& datedRows,
                                        const std::vector<StatementTransaction>& transactions,
                                        const TablesById& tables,
                                        const std::vector<int>& accountStarts) {
    std::vector<int> outOfOrder;
    if (!RuleSwitch::isRuleEnabled(Rule::carriedDateOrder))
        return outOfOrder;
    const bool descending = isMostlyDescending(datedRows);
    const std::size_t count = datedRows.size();
    // Whether each row's date was read on it, not carried down; and for each
    // position the nearest such row before and after it (or none), found in
    // one pass each way so that long runs of carried dates stay cheap.
    std::vector<bool> own(count);
    for (std::size_t k = 0; k < count; ++k)
        own[k] = !isDateFilledDown(datedRows[k].first, transactions, tables);
    constexpr std::size_t none = std::numeric_limits<std::size_t>::max();
    std::vector<std::size_t> ownBefore(count, none);
    std::vector<std::size_t> ownAfter(count, none);
    // With own dates at positions 0 and 3 of four, ownBefore becomes none, 0, 0, 0 and ownAfter
    // becomes 3, 3, 3, none.
    for (std::size_t k = 1; k < count; ++k)
        ownBefore[k] = own[k - 1] ? k - 1 : ownBefore[k - 1];
    // The test compares k before lowering it: four rows run the body with k = 3, 2, 1, and an
    // empty or single-row list does not run it at all.
    for (std::size_t k = count; k-- > 1;)
        ownAfter[k - 1] = own[k] ? k : ownAfter[k];
    for (std::size_t k = 0; k < count; ++k) {
        if (own[k])
            continue;
        const auto& [index, date] = datedRows[k];
        std::optional<YMD> previous;
        // A neighbour across an account start gives no bound. Trying a farther row would not help,
        // as it lies beyond the same start.
        if (const std::size_t m = ownBefore[k];
            m != none && !accountStartBetween(datedRows[m].first, index, accountStarts))
            previous = datedRows[m].second;
        std::optional<YMD> next;
        if (const std::size_t m = ownAfter[k];
            m != none && !accountStartBetween(index, datedRows[m].first, accountStarts))
            next = datedRows[m].second;
        const auto& lower = descending ? next : previous;
        const auto& upper = descending ? previous : next;
        // Equal dates are in order, and a row without bounds is not reported. In an ascending
        // statement, a carried 5 March followed by an own 3 March is reported, since the upper
        // bound lies before it.
        if ((lower && date < *lower) || (upper && *upper < date))
            outOfOrder.push_back(index);
    }
    return outOfOrder;
}

} // namespace vx::StatementVerifier
