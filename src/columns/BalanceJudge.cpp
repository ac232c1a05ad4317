/*
 * Tests guesses about which columns hold debits, credits, amounts and balances by checking whether
 * the running balance adds up. Candidate labellings come from a beam search over probabilities,
 * from swapping the money labels of a labelling, or from enumerating labels for chosen columns. A
 * labelling is scored by counting neighbouring rows whose balances differ by the amount between
 * them. The cells are parsed once into a ParsedBody and reused for every candidate, since parsing
 * does not depend on the labels. A later candidate must beat the earlier ones outright, so the
 * order of the list is an order of preference.
 */
#include "columns/BalanceJudge.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "columns/LabelBeam.h"
#include "core/AmountParser.h"
#include "core/Document.h"
#include "core/LineWords.h"
#include "platform/text/SpaceTrim.h"
#include "platform/text/Text.h"

namespace vx::BalanceJudge {

namespace {

// Two balances link by an amount when they differ by it within half a cent.
constexpr double kLinkTolerance = Money::tolerance;
// Bounds on work: the most money columns whose labels are permuted, and the
// most columns whose labellings are enumerated.
constexpr int kMostMoneyColumnsToPermute = 5;
// Five choices for six columns make up to 15,625 combinations before pruning.
constexpr int kMostColumnsToEnumerate = 6;
// A plausible labelling has at most this many description columns. Reason
// for the value not recorded.
constexpr int kMostDescriptionColumns = 2;
// A one-sided labelling (money in or out only) is kept at half its
// probability: its log-score drops by this. Reason for the value not recorded.
const double oneSidedPenalty = std::log(2.0);

// Labels that may appear once in a labelling. Description has its own limit, while reference and
// other may repeat freely.
bool isUnique(Label label) {
    switch (label) {
    case Label::date:
    case Label::valueDate:
    case Label::debit:
    case Label::credit:
    case Label::amount:
    case Label::balance:
    case Label::currency:
        return true;
    default:
        return false;
    }
}

// Indexed by the label's numeric value; at() throws on a value outside the array.
std::array<int, ColumnRoleQuestion::labelCount> countLabels(const Labelling& labelling) {
    std::array<int, ColumnRoleQuestion::labelCount> counts{};
    for (const Label label : labelling)
        ++counts.at(static_cast<std::size_t>(label));
    return counts;
}

int countOf(const std::array<int, ColumnRoleQuestion::labelCount>& counts, Label label) {
    return counts.at(static_cast<std::size_t>(label));
}

// The sign of the row's first cell that holds a marker as printed after an
// amount ("CR", "Dr."), trimmed of spaces and tabs only; line breaks stay.
std::optional<int> rowIndicator(const std::vector<std::string>& cells) {
    // The first marker found decides; later cells are not read.
    for (const auto& cell : cells)
        if (const auto sign = LineWords(text::trimSpacesAndTabs(cell)).endMarkerSign())
            return sign;
    return std::nullopt;
}

// Keeps the order of first appearance, which ranks the candidates.
void appendIfNew(std::vector<Labelling>& list, const Labelling& labelling) {
    if (std::find(list.begin(), list.end(), labelling) == list.end())
        list.push_back(labelling);
}

// Puts each remaining label in turn at this depth and recurses. The second swap undoes the first,
// so the labelling is back as it was when the call returns.
void permuteMoney(Labelling& current, const std::vector<std::size_t>& positions, std::size_t depth,
                  std::vector<Labelling>& out) {
    if (depth == positions.size()) {
        // Two columns with the same label produce equal arrangements, and the starting labelling
        // is already in the list; both are dropped here.
        appendIfNew(out, current);
        return;
    }
    for (std::size_t k = depth; k < positions.size(); ++k) {
        std::swap(current[positions[depth]], current[positions[k]]);
        permuteMoney(current, positions, depth + 1, out);
        std::swap(current[positions[depth]], current[positions[k]]);
    }
}

// Fills the columns depth first and gives up a branch as soon as its labels conflict.
void enumerate(Labelling& current, const std::vector<int>& columns, std::size_t depth,
               std::size_t limit, std::vector<Labelling>& out) {
    static constexpr std::array<Label, 5> kChoices{Label::balance, Label::amount, Label::debit,
                                                   Label::credit, Label::other};
    if (out.size() >= limit)
        return;
    if (depth == columns.size()) {
        // One-sided labellings are let in separately, because the final check rejects a lone debit
        // or credit.
        if (isPlausibleLabelling(current, true) || isOneSided(current))
            out.push_back(current);
        return;
    }
    const auto column = static_cast<std::size_t>(columns[depth]);
    for (const Label choice : kChoices) {
        if (out.size() >= limit)
            return;
        current[column] = choice;
        // The looser check, since a lone debit here may still get its credit in a later column. A
        // second balance can never be mended, so that branch ends.
        if (isPlausibleLabelling(current, false))
            enumerate(current, columns, depth + 1, limit, out);
    }
    // Puts the column back to neutral. A label left here would count against the next choice made
    // one level up.
    current[column] = Label::other;
}

} // namespace

namespace {

// Empty and unreadable cells keep their place as missing values, so an index is still a column
// number.
std::vector<std::optional<double>> parseCells(const std::vector<std::string>& cells,
                                              bool dotThousands) {
    std::vector<std::optional<double>> values;
    values.reserve(cells.size());
    for (const auto& cell : cells)
        values.push_back(cell.empty() ? std::nullopt
                                      : AmountParser::parseAmount(cell, dotThousands));
    return values;
}

// A row without a marker counts as not debit, the same as one marked as credit.
bool hasDebitIndicator(const std::vector<std::string>& cells) {
    return rowIndicator(cells) == -1;
}

// Nets the money columns into one signed amount, money in being positive. hasAmount keeps an
// amount of zero apart from no amount at all.
RowValues rowValues(const std::vector<std::optional<double>>& cells, bool debitIndicator,
                    const Labelling& labelling) {
    RowValues values;
    double amount = 0;
    bool hasAmount = false;
    // Cells without a label, and labels without a cell, are ignored.
    const std::size_t width = std::min(labelling.size(), cells.size());
    for (std::size_t column = 0; column < width; ++column) {
        if (!cells[column])
            continue;
        double value = *cells[column];
        switch (labelling[column]) {
        case Label::debit:
            // Statements print money out with or without a minus; 30 and -30 in a debit column
            // both count as -30.
            amount -= std::abs(value);
            hasAmount = true;
            break;
        case Label::credit:
            amount += std::abs(value);
            hasAmount = true;
            break;
        case Label::amount:
            // In a row marked as debit 45 becomes -45, while an amount already negative keeps its
            // sign.
            if (debitIndicator && value > 0)
                value = -value;
            amount += value;
            hasAmount = true;
            break;
        case Label::balance:
            values.balance = value;
            break;
        default:
            break;
        }
    }
    if (hasAmount)
        values.amount = amount;
    return values;
}

// A score needs a balance column and at least one column that moves it.
bool canBeJudged(const Labelling& labelling) {
    const auto counts = countLabels(labelling);
    const bool hasBalance = countOf(counts, Label::balance) > 0;
    const bool hasMoney = countOf(counts, Label::debit) + countOf(counts, Label::credit) +
                              countOf(counts, Label::amount) >
                          0;
    return hasBalance && hasMoney;
}

} // namespace

RowValues rowAmountAndBalance(const std::vector<std::string>& cells, const Labelling& labelling,
                              bool dotThousands) {
    return rowValues(parseCells(cells, dotThousands), hasDebitIndicator(cells), labelling);
}

ParsedBody parseBody(const ExtractedTable& table, int headerRowCount) {
    const auto grid = table.textGrid();
    std::vector<std::string> allTexts;
    // The number style is decided from the whole grid, header rows included, so every cell is read
    // alike. A lone "1.234" could be either style.
    for (const auto& row : grid)
        allTexts.insert(allTexts.end(), row.begin(), row.end());
    const bool dotThousands = AmountParser::usesDotThousands(allTexts);
    ParsedBody body;
    // A negative header count is taken as 0; one beyond the last row gives an empty body.
    const auto first = static_cast<std::size_t>(std::max(headerRowCount, 0));
    for (std::size_t r = first; r < grid.size(); ++r) {
        body.values.push_back(parseCells(grid[r], dotThousands));
        body.debitIndicator.push_back(hasDebitIndicator(grid[r]));
    }
    return body;
}

std::vector<RowValues> balanceRows(const ParsedBody& body, const Labelling& labelling) {
    std::vector<RowValues> rows;
    for (std::size_t r = 0; r < body.values.size(); ++r)
        rows.push_back(rowValues(body.values[r], body.debitIndicator[r], labelling));
    return rows;
}

std::vector<RowValues> balanceRows(const ExtractedTable& table, const Labelling& labelling,
                                   int headerRowCount) {
    return balanceRows(parseBody(table, headerRowCount), labelling);
}

Score balanceScore(const ExtractedTable& table, const Labelling& labelling, int headerRowCount) {
    // Checked before the body is read: most candidates cannot be judged at all.
    if (!canBeJudged(labelling))
        return {};
    return balanceScore(parseBody(table, headerRowCount), labelling);
}

// Counts the neighbouring rows that can be checked and those that add up. Fewer than two usable
// rows give an empty score.
Score balanceScore(const ParsedBody& body, const Labelling& labelling) {
    if (!canBeJudged(labelling))
        return {};
    std::vector<RowValues> rows = balanceRows(body, labelling);
    // Rows with neither value, such as continued descriptions, are dropped so that the rows around
    // them become neighbours. A row with an amount but no balance stays, and its pairs cannot be
    // checked.
    std::erase_if(rows, [](const RowValues& row) { return !row.amount && !row.balance; });
    if (rows.size() < 2)
        return {};
    Score score;
    int forward = 0;
    int reverse = 0;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const RowValues& previous = rows[i - 1];
        const RowValues& next = rows[i];
        if (!previous.balance || !next.balance || (!previous.amount && !next.amount))
            continue;
        ++score.checkable;
        // Oldest row first: a balance of 100, then a row with -30 and 70, links because 100 - 30 =
        // 70.
        if (next.amount &&
            std::abs(*previous.balance + *next.amount - *next.balance) < kLinkTolerance)
            ++forward;
        // Newest row first: the row with -30 and 70 stands above the one with 100, so the upper
        // row's amount is added to the lower balance.
        if (previous.amount &&
            std::abs(*next.balance + *previous.amount - *previous.balance) < kLinkTolerance)
            ++reverse;
    }
    // A table runs one way, so the better direction counts. Adding both would let chance matches
    // in the wrong direction raise the score.
    score.consistent = std::max(forward, reverse);
    return score;
}

// Returns the scores of all candidates, in their order, along with the chosen index.
Pick pickBestLabelling(const ExtractedTable& table, const std::vector<Labelling>& candidates,
                       int headerRowCount) {
    Pick pick;
    const ParsedBody body = parseBody(table, headerRowCount);
    for (const auto& candidate : candidates)
        pick.scores.push_back(balanceScore(body, candidate));
    for (std::size_t i = 1; i < pick.scores.size(); ++i) {
        const Score& challenger = pick.scores[i];
        const Score& best = pick.scores[static_cast<std::size_t>(pick.index)];
        // A tie leaves the earlier candidate in place. At least half of the checkable steps must
        // also add up: 5 of 9 passes, 4 of 9 does not.
        if (challenger.consistent >= fewestConsistentSteps &&
            challenger.consistent > best.consistent &&
            2 * challenger.consistent >= challenger.checkable)
            pick.index = static_cast<int>(i);
    }
    return pick;
}

bool isMoneyLabel(Label label) {
    return label == Label::debit || label == Label::credit || label == Label::amount ||
           label == Label::balance;
}

// With final false it applies just the rules that further labels cannot mend, so it can prune
// unfinished labellings. With final true it also asks whether the whole makes sense.
bool isPlausibleLabelling(const Labelling& labelling, bool final) {
    const auto counts = countLabels(labelling);
    for (const Label label : ColumnRoleQuestion::allLabels()) {
        if (isUnique(label) && countOf(counts, label) > 1)
            return false;
    }
    if (countOf(counts, Label::description) > kMostDescriptionColumns)
        return false;
    const int debitOrCredit = countOf(counts, Label::debit) + countOf(counts, Label::credit);
    // A signed amount column and separate debit or credit columns exclude each other.
    if (countOf(counts, Label::amount) > 0 && debitOrCredit > 0)
        return false;
    if (!final)
        return true;
    // Debit and credit must come as a pair; callers that accept one side ask isOneSided.
    if (debitOrCredit == 1)
        return false;
    // A value date needs a main date beside it.
    return countOf(counts, Label::valueDate) == 0 || countOf(counts, Label::date) > 0;
}

bool isOneSided(const Labelling& labelling) {
    const auto counts = countLabels(labelling);
    return countOf(counts, Label::debit) + countOf(counts, Label::credit) == 1 &&
           countOf(counts, Label::amount) == 0;
}

// Damps the probabilities by the allowed labels if given, searches, and keeps plausible and
// one-sided results, best first. A limit of zero or less gives an empty list.
std::vector<Labelling> candidateLabellings(const ProbabilityTable& probabilities,
                                           const std::optional<std::vector<LabelSet>>& allowed,
                                           const std::map<int, Label>& locks, int limit,
                                           int beamWidth, int optionsPerColumn) {
    const ProbabilityTable adjusted =
        allowed ? LabelBeam::damped(probabilities, *allowed) : probabilities;
    std::vector<LabelBeam::Entry> finished;
    for (auto& entry : LabelBeam::search(adjusted, locks, beamWidth, optionsPerColumn)) {
        if (isPlausibleLabelling(entry.labelling, true)) {
            finished.push_back(std::move(entry));
        } else if (isOneSided(entry.labelling)) {
            // Scores are logarithms, so subtracting log 2 halves the probability: a one-sided 0.4
            // ranks as 0.2, behind a two-sided 0.3.
            entry.score -= oneSidedPenalty;
            finished.push_back(std::move(entry));
        }
    }
    // Sorted again because the penalties may have upset the order.
    LabelBeam::sortByScore(finished);
    std::vector<Labelling> result;
    for (const auto& entry : finished) {
        if (result.size() >= static_cast<std::size_t>(std::max(limit, 0)))
            break;
        appendIfNew(result, entry.labelling);
    }
    return result;
}

// The given labelling comes first, followed by its other arrangements. Three different money
// labels give six in all; with fewer than two money columns, or more than five, it is returned
// alone.
std::vector<Labelling> moneyPermutations(const Labelling& labelling) {
    std::vector<std::size_t> positions;
    for (std::size_t i = 0; i < labelling.size(); ++i) {
        if (isMoneyLabel(labelling[i]))
            positions.push_back(i);
    }
    std::vector<Labelling> variants{labelling};
    if (positions.size() < 2 || positions.size() > kMostMoneyColumnsToPermute)
        return variants;
    Labelling current = labelling;
    permuteMoney(current, positions, 0, variants);
    return variants;
}

// Takes the variants of earlier labellings first, so the limit cuts the less preferred ones. With
// limit 6, a first labelling with three different money labels fills the list by itself.
std::vector<Labelling> expandMoneyPermutations(const std::vector<Labelling>& labellings,
                                               int limit) {
    const auto most = static_cast<std::size_t>(std::max(limit, 0));
    std::vector<Labelling> result;
    for (const auto& labelling : labellings) {
        for (const auto& variant : moneyPermutations(labelling)) {
            if (result.size() >= most)
                return result;
            appendIfNew(result, variant);
        }
    }
    return result;
}

// Tries money labels on the given columns and leaves the rest of the base as it is. Too many
// columns, or an index outside the labelling, returns the base alone.
std::vector<Labelling> enumerateMoneyLabellings(const Labelling& base,
                                                const std::vector<int>& columns, int limit) {
    if (columns.size() > kMostColumnsToEnumerate)
        return {base};
    Labelling current = base;
    for (const int column : columns) {
        if (column < 0 || static_cast<std::size_t>(column) >= current.size())
            return {base};
        // The old labels are cleared before the search; a balance left in a later column would
        // make every earlier balance look like a second one.
        current[static_cast<std::size_t>(column)] = Label::other;
    }
    std::vector<Labelling> result;
    // Choices are tried in the order of kChoices, so a small limit keeps labellings with balance
    // in the first column. The result is empty when nothing fits.
    enumerate(current, columns, 0, static_cast<std::size_t>(std::max(limit, 0)), result);
    return result;
}

} // namespace vx::BalanceJudge
