#pragma once

// Decides the role label of every column of one table. Columns whose rule
// role is confident and admitted by their content stay locked; the balance
// judge and, when the on-device model was asked, its label probabilities
// decide the open ones.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "columns/BalanceJudge.h"
#include "core/Table.h"

namespace vx::RoleCascade {

using BalanceJudge::Label;
using BalanceJudge::Labelling;
using BalanceJudge::LabelSet;
using BalanceJudge::ProbabilityTable;
using BalanceJudge::Score;

// Ten probabilities in label order.
using LabelProbabilities = std::array<double, ColumnRoleQuestion::labelCount>;
// The model's answers by column index.
using ModelAnswers = std::map<int, LabelProbabilities>;

// A rule guess at least this confident may lock its column.
inline constexpr double defaultLockThreshold = 0.5;
// The least probability at which union mode adopts the model's label of a
// column the judge does not decide.
inline constexpr double defaultUnionGate = 0.6;

struct Result {
    Labelling labels;   // one label per column
    std::string source; // "rules", "laya" or "judge"
    Score baseline;     // score of the rule labelling
    Score chosen;       // score of the chosen candidate; baseline unless the judge chose
    int candidates = 1; // labellings judged, the baseline included

    friend bool operator==(const Result&, const Result&) = default;
};

// The columns the model should be asked about: those without a lock, ascending.
std::vector<int> openColumns(const ExtractedTable& table,
                             const std::vector<ColumnRoleGuess>& guesses, int headerRowCount,
                             double lockThreshold = defaultLockThreshold);

// Cascade and judge modes, and every call without a model (answers absent).
// With `trustModel`, the model's best labelling stands when the balance chain
// offers nothing to check.
Result decideRoles(const ExtractedTable& table, const std::vector<ColumnRoleGuess>& guesses,
                   int headerRowCount, const std::optional<ModelAnswers>& answers, bool trustModel,
                   double lockThreshold = defaultLockThreshold);

// Union mode: the judge decides the money-capable open columns; the model's
// confident answers label the other open ones.
Result decideRolesUnion(const ExtractedTable& table, const std::vector<ColumnRoleGuess>& guesses,
                        int headerRowCount, const ModelAnswers& answers,
                        double lockThreshold = defaultLockThreshold,
                        double gate = defaultUnionGate);

// Rule roles as labels; every date column after the first is a value date.
Labelling baseLabels(const std::vector<ColumnRoleGuess>& guesses);
// A money label the column's content does not admit becomes other.
Labelling restrictMoneyLabels(const Labelling& labelling, const std::vector<LabelSet>& allowed);
// Columns fixed by confident rule roles their content admits. A balance chain
// that the rule labelling breaks (more than two links, under half of them
// holding) reopens the money columns.
std::map<int, Label> lockedColumns(const ExtractedTable& table,
                                   const std::vector<ColumnRoleGuess>& guesses, int headerRowCount,
                                   double lockThreshold = defaultLockThreshold);
// At least three body values shaped like 1,234.56, and at least half of the
// column's filled body cells.
bool looksLikeMoneyColumn(const ExtractedTable& table, int column, int headerRowCount);
// The sum of the log-probabilities of the labelling's labels over the open columns.
double modelLogScore(const Labelling& labelling, const std::vector<int>& openColumns,
                     const ProbabilityTable& probabilities);

} // namespace vx::RoleCascade
