#include "verification/VerifierRowPasses.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/AmountParser.h"
#include "core/Document.h"
#include "core/RuleSwitch.h"
#include "platform/concurrency/Tasks.h"
#include "platform/text/SplitPieces.h"
#include "statement/DateOrder.h"
#include "statement/LeadingDates.h"
#include "statement/MoneyCellUnstacking.h"
#include "statement/RowTextMatching.h"
#include "verification/RowBands.h"

namespace vx::StatementVerifier {
namespace {

// Amounts agree within half a cent.
constexpr double kMoneyTolerance = Money::tolerance;
// Half the text height of a table whose heights are unknown (page heights).
constexpr double kDefaultHalfHeight = 0.005;
// How much nearer to another row's amount line than to its own a date or a
// description word must sit before it counts as printed on another line.
constexpr double kDateTolerance = 0.3;
constexpr double kWordTolerance = 0.6;

const std::vector<ColumnRole> kMoneyRoles{ColumnRole::debit, ColumnRole::credit, ColumnRole::amount,
                                          ColumnRole::balance};

bool sameMagnitude(double a, double b) {
    return std::abs(std::abs(a) - std::abs(b)) < kMoneyTolerance;
}

// One call of the alignment pass: everything it works out once and then
// consults for every transaction.
class AlignmentPass {
public:
    AlignmentPass(const std::vector<StatementTransaction>& transactions,
                  const std::vector<ExtractedTable>& tables, bool monthFirst,
                  const std::optional<StatementDate::Period>& period)
        : transactions_(transactions)
        , monthFirst_(monthFirst)
        , period_(period)
        , working_(workingTables(tables))
        , slopes_(pageSlopes(tables))
        , wrapped_(RuleSwitch::isRuleEnabled(Rule::wrappedRowAlignment)) {
        TablesById byId;
        RolesByTable roles;
        for (const auto& [id, working] : working_) {
            byId.emplace(id, &working.table());
            roles[id] = working.layout ? working.layout->roles : std::vector<ColumnRole>{};
            heights_[id] = typicalTextHeight(working.table());
            known_[id];
        }
        bands_ = transactionRowBands(transactions_, byId, roles, slopes_);
        // The first transaction read from a row stands for it.
        for (std::size_t k = 0; k < transactions_.size(); ++k)
            transactionByRow_[transactions_[k].table].try_emplace(transactions_[k].row,
                                                                  static_cast<int>(k));
    }

    // The tables are worked through at once: what is worked out for a row is
    // asked only for the transactions of its table.
    std::vector<int> run() {
        std::vector<Uuid> ids;
        std::unordered_map<Uuid, std::vector<int>> byTable;
        for (std::size_t k = 0; k < transactions_.size(); ++k) {
            const Uuid& id = transactions_[k].table;
            if (!working_.contains(id))
                continue;
            auto [found, inserted] = byTable.try_emplace(id);
            if (inserted)
                ids.push_back(id);
            found->second.push_back(static_cast<int>(k));
        }
        std::vector<std::vector<int>> flaggedOfTable(ids.size());
        parallelFor(0, static_cast<int>(ids.size()), [&](int t) {
            auto& flagged = flaggedOfTable[static_cast<std::size_t>(t)];
            for (const int k : byTable.at(ids[static_cast<std::size_t>(t)]))
                if (isMisaligned(k))
                    flagged.push_back(k);
        });
        std::vector<int> flagged;
        for (const auto& ofTable : flaggedOfTable)
            flagged.insert(flagged.end(), ofTable.begin(), ofTable.end());
        std::sort(flagged.begin(), flagged.end());
        return flagged;
    }

private:
    const StatementTransaction& transaction(int index) const {
        return transactions_[static_cast<std::size_t>(index)];
    }

    bool dotThousands(const WorkingTable& table) {
        std::optional<bool>& known = known_.at(table.table().id).dotThousands;
        if (known)
            return *known;
        std::vector<std::string> texts;
        for (auto& row : table.table().textGrid())
            texts.insert(texts.end(), row.begin(), row.end());
        known = AmountParser::usesDotThousands(texts);
        return *known;
    }

    double halfHeight(const Uuid& table) const {
        const auto found = heights_.find(table);
        return found == heights_.end() ? kDefaultHalfHeight : 0.5 * found->second;
    }

    // Whether the fragments begin below the amount line of the transaction
    // listed just before, when that one comes from the same table.
    bool startsBelowPrevious(int k, double top) const {
        if (k < 1 || transaction(k - 1).table != transaction(k).table)
            return true;
        const auto previous = bands_.byTransaction.find(k - 1);
        return previous == bands_.byTransaction.end() || previous->second.hi < top;
    }

    bool fitsOwnBand(int k, const std::vector<TextFragment>& fragments, double tolerance) const {
        return isAlignedWithOwnRow(k, fragments, bands_.byTransaction, heights_, transactions_,
                                   slopes_, bands_.byTablePage, tolerance);
    }

    bool isMisaligned(int k) {
        const auto& t = transaction(k);
        const auto found = working_.find(t.table);
        if (found == working_.end() || t.row < 0 || t.row >= found->second.table().rowCount())
            return false;
        const WorkingTable& working = found->second;
        const ExtractedTable& table = working.table();
        const auto& cells = table.rows[static_cast<std::size_t>(t.row)];
        if (!rowPrintsAmount(cells, t.amount, dotThousands(working)))
            return false;

        const std::vector<ColumnRole> roles =
            working.layout ? working.layout->roles : std::vector<ColumnRole>{};
        const int headerRows =
            working.layout ? working.layout->headerRowCount : table.headerRowCount;
        std::vector<TextFragment> description;
        for (const int c : StatementExtractor::descriptionColumnIndices(
                 roles, 0, static_cast<int>(cells.size()))) {
            const auto& fragments = cells[static_cast<std::size_t>(c)].fragments;
            description.insert(description.end(), fragments.begin(), fragments.end());
        }
        const bool descAligned = wrapped_ && !description.empty() &&
                                 fitsRowBand(bands_.byTransaction, k, description, slopes_,
                                             heights_, t.table, transactions_);

        const std::string dateNorm = normalisedText(t.date.value_or(""));
        if (!dateNorm.empty() &&
            !dateInPlace(k, working, roles, headerRows, description, descAligned, dateNorm))
            return true;
        return !descriptionInPlace(k, table, descAligned);
    }

    // The last row at or above `row`, and below the header rows, that prints
    // a date of its own; -1 when there is none. Worked out once per table, so
    // that a long run of undated lines is not searched again for each of them.
    int nearestDatedRow(const WorkingTable& working, int headerRows, int row) {
        const ExtractedTable& table = working.table();
        std::optional<std::vector<int>>& known = known_.at(table.id).nearestDated;
        if (!known) {
            known.emplace();
            std::vector<int>& nearest = *known;
            nearest.assign(static_cast<std::size_t>(table.rowCount()), -1);
            int last = -1;
            for (int r = std::max(headerRows, 0); r < table.rowCount(); ++r) {
                if (!datesOfRow(working, r).empty())
                    last = r;
                nearest[static_cast<std::size_t>(r)] = last;
            }
        }
        const std::vector<int>& nearest = *known;
        if (row < 0 || row >= static_cast<int>(nearest.size()))
            return -1;
        return nearest[static_cast<std::size_t>(row)];
    }

    bool dateInPlace(int k, const WorkingTable& working, const std::vector<ColumnRole>& roles,
                     int headerRows, const std::vector<TextFragment>& description, bool descAligned,
                     const std::string& dateNorm) {
        const auto& t = transaction(k);
        const ExtractedTable& table = working.table();
        const auto& cells = table.rows[static_cast<std::size_t>(t.row)];
        DateNeedle needle;
        needle.dateText = dateNorm;
        needle.referenceDay = StatementDate::parseStatementDate(*t.date, monthFirst_, period_);
        needle.printedDateText = printedDateTextOfSameDay(transactions_, k, monthFirst_, period_,
                                                          needle.referenceDay, dateNorm);
        needle.monthFirst = monthFirst_;
        needle.period = period_;
        needle.yearInferred = t.dateYearInferred;

        const auto column =
            dateColumnOfRow(0, static_cast<int>(cells.size()), roles, kMoneyRoles, cells, needle);
        if (column) {
            const auto dates =
                fragmentsUpToText(*column, roles, cells, dateNorm, needle.printedDateText);
            if (descAligned && !dates.empty()) {
                const auto tops = deskewedTops(dates, slopes_);
                const auto descTops = deskewedTops(description, slopes_);
                const auto descBottoms = deskewedBottoms(description, slopes_);
                const double t2 = halfHeight(t.table);
                // A date printed inside a wrapped description block stands
                // where the description does.
                if (startsBelowPrevious(k, *std::min_element(tops.begin(), tops.end())) &&
                    centresWithin(dates, slopes_,
                                  *std::min_element(descTops.begin(), descTops.end()) - t2,
                                  *std::max_element(descBottoms.begin(), descBottoms.end()) + t2))
                    return true;
            }
            return fitsOwnBand(k, dates, kDateTolerance);
        }

        const auto& printed = datesOfRow(working, t.row);
        if (std::any_of(printed.begin(), printed.end(),
                        [&](const std::string& text) { return !namesDay(text, needle); }))
            return false; // the amount line prints some other date
        if (hasNoLettersOrDigits(t.description))
            return false;
        // A statement may print the date once per day: the nearest dated line
        // above must show this one.
        if (const int r = nearestDatedRow(working, headerRows, t.row - 1); r >= 0) {
            const auto& above = table.rows[static_cast<std::size_t>(r)];
            for (int c = 0; c < static_cast<int>(above.size()); ++c)
                if (cellMentionsTransactionDate(c, roles, kMoneyRoles, needle, table, r))
                    return true;
            const auto& dated = datesOfRow(working, r);
            return std::any_of(dated.begin(), dated.end(),
                               [&](const std::string& text) { return namesDay(text, needle); });
        }
        return k >= 1 && transaction(k - 1).date &&
               normalisedText(*transaction(k - 1).date) == dateNorm;
    }

    // What datesDownToAmountLine gives for a row of the table, with the table's
    // own column roles, worked out once per row: the nearest dated row, the
    // row's transaction and the rows below it that look up to it all ask.
    const std::vector<std::string>& datesOfRow(const WorkingTable& working, int row) {
        const ExtractedTable& table = working.table();
        auto& known = known_.at(table.id).datesOfRows;
        if (const auto found = known.find(row); found != known.end())
            return found->second;
        static const std::vector<ColumnRole> noRoles;
        const auto& roles = working.layout ? working.layout->roles : noRoles;
        return known
            .emplace(row, datesDownToAmountLine(table.id, row,
                                                table.rows[static_cast<std::size_t>(row)], roles))
            .first->second;
    }

    std::optional<Band> bandOfRow(const Uuid& table, int row) const {
        const auto rows = transactionByRow_.find(table);
        if (rows == transactionByRow_.end())
            return std::nullopt;
        const auto k = rows->second.find(row);
        if (k == rows->second.end())
            return std::nullopt;
        const auto band = bands_.byTransaction.find(k->second);
        if (band == bands_.byTransaction.end())
            return std::nullopt;
        return band->second;
    }

    // The texts, cell by cell outside the money columns, that print a date on
    // the lines of the row down to the amount line of the transaction read
    // from it. A description wrapped below the amounts may name a date of its
    // own (a card payment's date, say) on a later line: that line is not the
    // row's. Lines above the amounts stay the row's own (a date printed with
    // the first line of a description whose last line carries the amounts).
    // Cells without fragments, and rows that no transaction was read from,
    // give their whole text.
    std::vector<std::string> datesDownToAmountLine(const Uuid& table, int row,
                                                   const std::vector<Cell>& cells,
                                                   const std::vector<ColumnRole>& roles) const {
        const auto band = bandOfRow(table, row);
        const double tolerance = halfHeight(table);
        std::vector<std::string> dates;
        for (std::size_t c = 0; c < cells.size(); ++c) {
            if (c < roles.size() &&
                std::find(kMoneyRoles.begin(), kMoneyRoles.end(), roles[c]) != kMoneyRoles.end())
                continue;
            const auto& cell = cells[c];
            if (!band || cell.fragments.empty()) {
                if (cellReadsAsDate(cell.text, cell.fragments))
                    dates.push_back(*cell.text);
                continue;
            }
            std::vector<TextFragment> onLine;
            std::string text;
            for (const auto& fragment : cell.fragments) {
                if (fragment.provenance.page != band->page)
                    continue;
                const double centre = deskewedCentre(fragment, slopes_);
                if (centre > band->hi + tolerance)
                    continue;
                if (!text.empty())
                    text += ' ';
                text += fragment.text;
                onLine.push_back(fragment);
            }
            if (!onLine.empty() && cellReadsAsDate(text, onLine))
                dates.push_back(std::move(text));
        }
        return dates;
    }

    // Whether a text that reads as a date names the transaction's own day: the
    // text itself, or a date among its words or at its start. A date that
    // cannot be told apart from the day does not name it.
    bool namesDay(const std::string& text, const DateNeedle& needle) const {
        if (!needle.referenceDay)
            return false;
        std::vector<std::string> candidates{text};
        if (const auto found = StatementExtractor::findDateInTexts({text}))
            candidates.push_back(*found);
        if (const auto leading = StatementExtractor::splitLeadingDate(text + " x", false))
            candidates.push_back(leading->date);
        const auto& day = *needle.referenceDay;
        return std::any_of(candidates.begin(), candidates.end(), [&](const std::string& candidate) {
            const auto read = StatementDate::parseStatementDate(candidate, monthFirst_, period_);
            if (!read)
                return false;
            if (read->year == day.year && read->month == day.month && read->day == day.day)
                return true;
            return (needle.yearInferred || !read->year) && read->month == day.month &&
                   read->day == day.day;
        });
    }

    bool descriptionInPlace(int k, const ExtractedTable& table, bool descAligned) const {
        const auto& t = transaction(k);
        const auto& cells = table.rows[static_cast<std::size_t>(t.row)];
        std::vector<std::string> words;
        for (const auto piece : text::splitPieces(t.description, ' '))
            words.emplace_back(piece);
        const auto longWord = firstLongWord(words);
        if (!longWord)
            return true;
        const std::string word = normalisedText(*longWord);
        if (const TextFragment* hit = firstFragmentContainingText(cells, word))
            return (descAligned && wrapped_) || fitsOwnBand(k, {*hit}, kWordTolerance);
        if (cellsContainText(cells, word) || cellsContainWordAcrossLines(cells, word))
            return true;
        // A description may continue below the amount line, down to the next
        // transaction of the table.
        int next = table.rowCount();
        for (int j = k + 1; j < static_cast<int>(transactions_.size()); ++j)
            if (transaction(j).table == t.table) {
                next = transaction(j).row;
                break;
            }
        for (int r = t.row + 1; r < std::max(next, t.row + 1); ++r)
            if (tableRowContainsText(r, table, word))
                return true;
        return false;
    }

    const std::vector<StatementTransaction>& transactions_;
    bool monthFirst_;
    std::optional<StatementDate::Period> period_;
    std::unordered_map<Uuid, WorkingTable> working_;
    PageSlopes slopes_;
    bool wrapped_;
    TypicalHeights heights_;
    RowBands bands_;
    // What is worked out once for a table: made for every table up front, so
    // that the tables' work never changes the map itself.
    struct Known {
        std::optional<bool> dotThousands;
        std::optional<std::vector<int>> nearestDated;
        std::unordered_map<int, std::vector<std::string>> datesOfRows;
    };
    std::unordered_map<Uuid, Known> known_;
    std::unordered_map<Uuid, std::unordered_map<int, int>> transactionByRow_;
};

} // namespace

std::optional<ExtractedTable>
unstackedCopy(const ExtractedTable& table,
              const std::optional<StatementExtractor::StatementLayout>& layout) {
    if (layout && RuleSwitch::isRuleEnabled(Rule::verifierUnstack) &&
        RuleSwitch::isRuleEnabledForTable(Rule::unstackRows, table))
        return StatementExtractor::unstackedMoneyCells(table, layout->roles,
                                                       layout->headerRowCount);
    return std::nullopt;
}

std::unordered_map<Uuid, WorkingTable> workingTables(const std::vector<ExtractedTable>& tables) {
    // The first table of each id stands for it; each one's layout and copy
    // depend on that table alone, so they are made at once.
    std::vector<const ExtractedTable*> firsts;
    std::unordered_set<Uuid> seen;
    for (const auto& table : tables)
        if (seen.insert(table.id).second)
            firsts.push_back(&table);
    std::vector<std::optional<WorkingTable>> made(firsts.size());
    parallelFor(0, static_cast<int>(firsts.size()), [&](int t) {
        const ExtractedTable& table = *firsts[static_cast<std::size_t>(t)];
        auto layout = StatementExtractor::statementColumnLayout(table);
        auto unstacked = unstackedCopy(table, layout);
        made[static_cast<std::size_t>(t)] =
            WorkingTable{&table, std::move(unstacked), std::move(layout)};
    });
    std::unordered_map<Uuid, WorkingTable> working;
    for (std::size_t t = 0; t < firsts.size(); ++t)
        working.emplace(firsts[t]->id, std::move(*made[t]));
    return working;
}

bool rowPrintsAmount(const std::vector<Cell>& cells, double amount, bool dotThousands) {
    const auto shows = [&](std::string_view candidate) {
        const auto read = AmountParser::amountInText(candidate, dotThousands);
        return read && sameMagnitude(*read, amount);
    };
    // The money cells stand to the right of the description in most layouts,
    // so the search starts there; the answer does not depend on the order.
    for (auto cell = cells.rbegin(); cell != cells.rend(); ++cell) {
        if (!cell->text)
            continue;
        if (shows(*cell->text))
            return true;
        // Without a space the only piece is the text just read.
        if (cell->text->find(' ') == std::string::npos)
            continue;
        for (const auto piece : text::splitPieces(*cell->text, ' '))
            if (shows(piece))
                return true;
    }
    return false;
}

std::vector<double> amountsPrintedInRow(const std::vector<Cell>& cells, bool dotThousands) {
    std::vector<double> amounts;
    const auto read = [&](std::string_view candidate) {
        if (const auto amount = AmountParser::amountInText(candidate, dotThousands))
            amounts.push_back(*amount);
    };
    for (const auto& cell : cells) {
        if (!cell.text)
            continue;
        read(*cell.text);
        for (const auto piece : text::splitPieces(*cell.text, ' '))
            read(piece);
    }
    return amounts;
}

std::vector<int> findMisalignedRows(const std::vector<StatementTransaction>& transactions,
                                    const std::vector<ExtractedTable>& tables, bool monthFirst,
                                    const std::optional<StatementDate::Period>& period) {
    return AlignmentPass(transactions, tables, monthFirst, period).run();
}

std::optional<bool> inferMonthFirst(const std::vector<std::string>& texts, int minimumVotes) {
    return dateOrderVote(texts, minimumVotes);
}

} // namespace vx::StatementVerifier
