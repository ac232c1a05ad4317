#pragma once

// Decides between alternative column labellings of one table by arithmetic: a
// labelling whose running balance adds up from row to row is the better one.

#include <array>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "columns/ColumnRoleQuestion.h"
#include "core/Table.h"

namespace vx::BalanceJudge {

using Label = ColumnRoleQuestion::Label;
// One label per table column, by column index; cells past its end are not read.
using Labelling = std::vector<Label>;
// Per column, ten probabilities in label order.
using ProbabilityTable = std::vector<std::array<double, ColumnRoleQuestion::labelCount>>;
using LabelSet = std::set<Label>;

struct Score {
    int checkable = 0;  // links that could be tested
    int consistent = 0; // links that hold, in the better of the two row orders

    friend bool operator==(const Score&, const Score&) = default;
};

struct RowValues {
    std::optional<double> amount;
    std::optional<double> balance;

    friend bool operator==(const RowValues&, const RowValues&) = default;
};

// A table's body cells read once as amounts under the table's decimal
// convention, so that many labellings can be judged without reading the
// texts again.
struct ParsedBody {
    std::vector<std::vector<std::optional<double>>> values; // per body row, per cell
    std::vector<bool> debitIndicator; // the row's first "cr"/"dr" mark reads "dr"

    friend bool operator==(const ParsedBody&, const ParsedBody&) = default;
};

struct Pick {
    int index = 0; // 0 is the baseline
    std::vector<Score> scores;
};

// The amount and balance of every body row, in table order.
std::vector<RowValues> balanceRows(const ExtractedTable& table, const Labelling& labelling,
                                   int headerRowCount);
RowValues rowAmountAndBalance(const std::vector<std::string>& cells, const Labelling& labelling,
                              bool dotThousands);

ParsedBody parseBody(const ExtractedTable& table, int headerRowCount);
std::vector<RowValues> balanceRows(const ParsedBody& body, const Labelling& labelling);

// {0, 0} when the labelling cannot be judged.
Score balanceScore(const ExtractedTable& table, const Labelling& labelling, int headerRowCount);
Score balanceScore(const ParsedBody& body, const Labelling& labelling);

// A labelling wins over the current one only when at least this many steps of
// its balance chain (and at least half of those it can check) add up. Reason
// for the value not recorded.
inline constexpr int fewestConsistentSteps = 2;

// The baseline (candidate 0) is displaced only by a strictly higher consistent
// count of at least 2 that is at least half its checkable links.
Pick pickBestLabelling(const ExtractedTable& table, const std::vector<Labelling>& candidates,
                       int headerRowCount);

// Beam search over the model's label probabilities, best first. allowed (when
// given) holds the labels each column's content admits; locks fix labels.
std::vector<Labelling> candidateLabellings(const ProbabilityTable& probabilities,
                                           const std::optional<std::vector<LabelSet>>& allowed,
                                           const std::map<int, Label>& locks, int limit,
                                           int beamWidth, int optionsPerColumn);

// The labelling first, then the distinct permutations of its money labels
// among its money columns (two to five of them).
std::vector<Labelling> moneyPermutations(const Labelling& labelling);
std::vector<Labelling> expandMoneyPermutations(const std::vector<Labelling>& labellings, int limit);

// Every plausible assignment of money labels to the given columns (at most six).
std::vector<Labelling> enumerateMoneyLabellings(const Labelling& base,
                                                const std::vector<int>& columns, int limit);

// debit, credit, amount or balance.
bool isMoneyLabel(Label label);

// The partial check applies to prefixes; the final check to complete labellings.
bool isPlausibleLabelling(const Labelling& labelling, bool final);
// Exactly one debit-or-credit column and no amount column.
bool isOneSided(const Labelling& labelling);

} // namespace vx::BalanceJudge
