/*
 * Chooses a role label for each column of an extracted table by combining rule guesses, what the
 * table's contents permit, a balance check and, where given, a model's label probabilities. Both
 * deciding functions first run the same preparation, which locks confident columns and leaves the
 * others open; with no open column the rule labels are returned at once. Otherwise they build
 * candidate labellings with the baseline at index 0, score them by how many balance steps add up,
 * and leave the baseline only for a candidate that earns it. One version consults the enumeration
 * or the model's beam, the other pools both and then lets the model relabel open columns that
 * cannot hold money.
 */
#include "columns/RoleCascade.h"

#include <algorithm>
#include <cmath>

#include "columns/AllowedLabels.h"
#include "grid/HeaderDetector.h"
#include "platform/concurrency/Slots.h"
#include "platform/concurrency/Tasks.h"
#include "platform/text/Regex.h"

namespace vx::RoleCascade {

namespace {

// The reasons for the values below are not recorded.

// The label beam search: the labellings it returns, the labellings it keeps
// at each column, and the labels it tries a column with. Bounds on work
// follow: the most permutations and enumerated labellings tried.
constexpr int kBeamResults = 16;
constexpr int kBeamWidth = 128;
constexpr int kBeamOptions = 10;
constexpr int kMostPermutations = 200;
constexpr int kMostEnumerated = 20000;
// The probability of each label of a column the model gave no answer for,
// and the least probability a label is scored with.
constexpr double kUnansweredProbability = 0.1;
constexpr double kProbabilityFloor = 1e-6;
// A column may hold money when at least this many of its values, and half of
// them, are amounts.
constexpr int kMinMoneyValues = 3;
// A chain of more than this many checkable steps, fewer than half of which add
// up, releases the locks on money columns.
constexpr int kFewCheckableSteps = 2;

// One guess per column: extra guesses are ignored, missing ones padded, so
// that every labelling built here is as wide as the table.
std::vector<ColumnRoleGuess> guessesForColumns(const ExtractedTable& table,
                                               const std::vector<ColumnRoleGuess>& guesses) {
    // With 5 columns and 3 guesses, two pads are appended; with 7 guesses, the last two are
    // dropped. The min keeps the end iterator inside the guesses when there are too few. A pad has
    // confidence 0, so its column stays open under any positive lock threshold.
    const auto columns = static_cast<std::size_t>(table.columnCount());
    std::vector<ColumnRoleGuess> result(
        guesses.begin(),
        guesses.begin() + static_cast<std::ptrdiff_t>(std::min(columns, guesses.size())));
    result.resize(columns, ColumnRoleGuess{ColumnRole::other, 0, "pad"});
    return result;
}

// Each column's labels come from the table alone: the columns are judged at once.
std::vector<LabelSet> allowedSets(const ExtractedTable& table, int headerRowCount) {
    const int columns = table.columnCount();
    // Each task writes only the slot of its own column, so the tasks share no mutable result. The
    // loop after them takes the slots in column order, which makes index c of the returned vector
    // belong to column c.
    Slots<LabelSet> allowed(columns);
    parallelFor(0, columns, [&](int column) {
        allowed.store(ColumnRoleQuestion::allowedLabels(table, column, headerRowCount), column);
    });
    std::vector<LabelSet> sets;
    sets.reserve(static_cast<std::size_t>(columns));
    for (int column = 0; column < columns; ++column)
        sets.push_back(allowed.take(column));
    return sets;
}

// A lock fixes a column's label so that the search does not vary it. It needs a confident guess
// and a label the table itself permits, so a confident guess that the contents rule out leaves its
// column open.
std::map<int, Label> locksFor(const BalanceJudge::ParsedBody& body,
                              const std::vector<ColumnRoleGuess>& guesses,
                              const std::vector<LabelSet>& allowed, double lockThreshold) {
    const Labelling labels = baseLabels(guesses);
    std::map<int, Label> locks;
    for (std::size_t c = 0; c < labels.size() && c < allowed.size(); ++c) {
        if (guesses[c].confidence >= lockThreshold && allowed[c].contains(labels[c]))
            locks.emplace(static_cast<int>(c), labels[c]);
    }
    // Scored on the labels as guessed, before any money label is restricted, so the score tests
    // the guesses themselves. With 5 checkable steps and 2 consistent, 4 < 5 releases the money
    // locks; with 4 and 2 they stay, and with only 2 checkable steps they stay even if neither
    // adds up. Locks on other labels are kept in each case.
    const Score score = BalanceJudge::balanceScore(body, labels);
    if (score.checkable > kFewCheckableSteps && 2 * score.consistent < score.checkable)
        std::erase_if(locks,
                      [](const auto& lock) { return BalanceJudge::isMoneyLabel(lock.second); });
    return locks;
}

// What both entry points measure first.
struct Setup {
    // The table body parsed once, so that scoring many labellings does not parse it again.
    BalanceJudge::ParsedBody body;
    std::vector<LabelSet> allowed;
    // The rule labels with unsupported money labels replaced; the fallback answer, and candidate 0
    // in both deciding functions.
    Labelling baseline;
    Score baselineScore;
    std::map<int, Label> locks;
    // The columns without a lock, in ascending order. The binary search in decideRolesUnion
    // depends on that order.
    std::vector<int> open;
};

// The guesses are brought to the table's width first, because the labels, allowed sets and locks
// are all indexed by column afterwards.
Setup prepare(const ExtractedTable& table, const std::vector<ColumnRoleGuess>& rawGuesses,
              int headerRowCount, double lockThreshold) {
    const auto guesses = guessesForColumns(table, rawGuesses);
    Setup setup;
    setup.body = BalanceJudge::parseBody(table, headerRowCount);
    setup.allowed = allowedSets(table, headerRowCount);
    setup.baseline = restrictMoneyLabels(baseLabels(guesses), setup.allowed);
    setup.baselineScore = BalanceJudge::balanceScore(setup.body, setup.baseline);
    setup.locks = locksFor(setup.body, guesses, setup.allowed, lockThreshold);
    for (int column = 0; column < table.columnCount(); ++column) {
        if (!setup.locks.contains(column))
            setup.open.push_back(column);
    }
    return setup;
}

// The baseline is its own result here, so the same score fills both score fields.
Result rulesResult(const Setup& setup, int candidates) {
    return {setup.baseline, "rules", setup.baselineScore, setup.baselineScore, candidates};
}

bool isMoneyCapable(const ExtractedTable& table, const Setup& setup, int column,
                    int headerRowCount) {
    // Permitted debit without permitted description marks a column as numeric enough. A column
    // where both are permitted must instead show enough amounts in its body.
    const LabelSet& allowed = setup.allowed[static_cast<std::size_t>(column)];
    return (allowed.contains(Label::debit) && !allowed.contains(Label::description)) ||
           looksLikeMoneyColumn(table, column, headerRowCount);
}

std::vector<int> moneyCapableColumns(const ExtractedTable& table, const Setup& setup,
                                     int headerRowCount) {
    std::vector<int> columns;
    for (const int column : setup.open) {
        if (isMoneyCapable(table, setup, column, headerRowCount))
            columns.push_back(column);
    }
    return columns;
}

// A column without an answer gets the same probability for every label, so it favours none of them
// when labellings are compared. The result has one entry per table column, whatever columns the
// answers name.
ProbabilityTable probabilityTable(const ExtractedTable& table, const ModelAnswers& answers) {
    LabelProbabilities unanswered;
    unanswered.fill(kUnansweredProbability);
    ProbabilityTable probabilities;
    for (int column = 0; column < table.columnCount(); ++column) {
        const auto answer = answers.find(column);
        probabilities.push_back(answer == answers.end() ? unanswered : answer->second);
    }
    return probabilities;
}

std::vector<Labelling> beamCandidates(const ProbabilityTable& probabilities, const Setup& setup) {
    return BalanceJudge::candidateLabellings(probabilities, setup.allowed, setup.locks,
                                             kBeamResults, kBeamWidth, kBeamOptions);
}

// The model's most probable label of a column; the first on equal probabilities.
std::pair<Label, double> topLabel(const LabelProbabilities& probabilities) {
    // The position in the probability array is used as the index into allLabels(), so both must
    // keep the same order. modelLogScore likewise indexes the array by the label's numeric value.
    const auto best = std::max_element(probabilities.begin(), probabilities.end());
    return {
        ColumnRoleQuestion::allLabels().at(static_cast<std::size_t>(best - probabilities.begin())),
        *best};
}

} // namespace

// Only the first date guess stays a date; each later one becomes a value date, so guesses of date,
// description, date give date, description, valueDate.
Labelling baseLabels(const std::vector<ColumnRoleGuess>& guesses) {
    Labelling labels;
    bool seenDate = false;
    for (const auto& guess : guesses) {
        Label label = ColumnRoleQuestion::label(guess.role);
        if (label == Label::date) {
            if (seenDate)
                label = Label::valueDate;
            seenDate = true;
        }
        labels.push_back(label);
    }
    return labels;
}

// Only money labels are checked; another label stays even if its set lacks it. A column beyond the
// end of the allowed sets counts as permitting no money label.
Labelling restrictMoneyLabels(const Labelling& labelling, const std::vector<LabelSet>& allowed) {
    Labelling restricted = labelling;
    for (std::size_t c = 0; c < restricted.size(); ++c) {
        if (BalanceJudge::isMoneyLabel(restricted[c]) &&
            (c >= allowed.size() || !allowed[c].contains(restricted[c])))
            restricted[c] = Label::other;
    }
    return restricted;
}

std::map<int, Label> lockedColumns(const ExtractedTable& table,
                                   const std::vector<ColumnRoleGuess>& guesses, int headerRowCount,
                                   double lockThreshold) {
    return locksFor(BalanceJudge::parseBody(table, headerRowCount),
                    guessesForColumns(table, guesses), allowedSets(table, headerRowCount),
                    lockThreshold);
}

bool looksLikeMoneyColumn(const ExtractedTable& table, int column, int headerRowCount) {
    // A grouped amount with two decimals standing alone: 1,234.56 but not 1.234,56 or 12.345.
    static const text::Regex money(R"((?<![\d.,])\d{1,3}(,\d{3})*\.\d{2}(?![\d.,]))");
    int filled = 0;
    int matches = 0;
    for (const auto& text : HeaderDetector::columnBodyTexts(table, column, headerRowCount)) {
        if (text.empty())
            continue;
        ++filled;
        if (money.contains(text))
            ++matches;
    }
    // Empty cells count neither for nor against. With 3 amounts among 6 filled cells the column
    // passes (6 >= 6); among 7 it fails (6 < 7), and 2 amounts out of 2 are too few.
    return matches >= kMinMoneyValues && 2 * matches >= filled;
}

// Sums logarithms over the open columns, which ranks labellings as the product of their
// probabilities would. Locked columns are left out, and a column outside the labelling or the
// table is skipped.
double modelLogScore(const Labelling& labelling, const std::vector<int>& openColumns,
                     const ProbabilityTable& probabilities) {
    double score = 0;
    for (const int column : openColumns) {
        const auto c = static_cast<std::size_t>(column);
        if (column < 0 || c >= labelling.size() || c >= probabilities.size())
            continue;
        const double p = probabilities[c].at(static_cast<std::size_t>(labelling[c]));
        // The floor keeps a zero probability from giving minus infinity, which would make all
        // labellings containing one equal. Probabilities 0.5 and 0 give about -0.69 - 13.82 =
        // -14.51.
        score += std::log(std::max(p, kProbabilityFloor));
    }
    return score;
}

std::vector<int> openColumns(const ExtractedTable& table,
                             const std::vector<ColumnRoleGuess>& guesses, int headerRowCount,
                             double lockThreshold) {
    return prepare(table, guesses, headerRowCount, lockThreshold).open;
}

Result decideRoles(const ExtractedTable& table, const std::vector<ColumnRoleGuess>& guesses,
                   int headerRowCount, const std::optional<ModelAnswers>& answers, bool trustModel,
                   double lockThreshold) {
    const Setup setup = prepare(table, guesses, headerRowCount, lockThreshold);
    if (setup.open.empty())
        return rulesResult(setup, 1);

    // The baseline must stay first: the test on the picked index below treats index 0 as no
    // change.
    std::vector<Labelling> candidates{setup.baseline};
    std::optional<Labelling> modelBest;
    if (!answers) {
        const auto enumerated = BalanceJudge::enumerateMoneyLabellings(
            setup.baseline, moneyCapableColumns(table, setup, headerRowCount), kMostEnumerated);
        candidates.insert(candidates.end(), enumerated.begin(), enumerated.end());
    } else {
        const auto beam = beamCandidates(probabilityTable(table, *answers), setup);
        // The front of the beam is kept apart from the candidates, since it may be returned when
        // the balance check has nothing to say.
        if (!beam.empty())
            modelBest = beam.front();
        const auto permuted = BalanceJudge::expandMoneyPermutations(beam, kMostPermutations);
        candidates.insert(candidates.end(), permuted.begin(), permuted.end());
    }

    const auto pick = BalanceJudge::pickBestLabelling(table, candidates, headerRowCount);
    const int count = static_cast<int>(candidates.size());
    if (pick.index >= 1) {
        const auto winner = static_cast<std::size_t>(pick.index);
        return {candidates[winner], "judge", setup.baselineScore, pick.scores[winner], count};
    }
    // The model's labelling is taken only when no candidate has a single checkable step. One
    // checkable step anywhere is enough to fall back to the rules instead.
    const bool nothingToCheck =
        std::all_of(pick.scores.begin(), pick.scores.end(),
                    [](const Score& score) { return score.checkable == 0; });
    if (trustModel && modelBest && nothingToCheck)
        return {*modelBest, "laya", setup.baselineScore, setup.baselineScore, count};
    return rulesResult(setup, count);
}

Result decideRolesUnion(const ExtractedTable& table, const std::vector<ColumnRoleGuess>& guesses,
                        int headerRowCount, const ModelAnswers& answers, double lockThreshold,
                        double gate) {
    const Setup setup = prepare(table, guesses, headerRowCount, lockThreshold);
    if (setup.open.empty())
        return rulesResult(setup, 1);

    const auto moneyCapable = moneyCapableColumns(table, setup, headerRowCount);
    const ProbabilityTable probabilities = probabilityTable(table, answers);
    std::vector<Labelling> candidates{setup.baseline};
    // Skipping labellings already present keeps the baseline at index 0 only, and makes the
    // reported candidate count one of distinct labellings.
    const auto addNew = [&](const std::vector<Labelling>& labellings) {
        for (const auto& labelling : labellings) {
            if (std::find(candidates.begin(), candidates.end(), labelling) == candidates.end())
                candidates.push_back(labelling);
        }
    };
    addNew(BalanceJudge::enumerateMoneyLabellings(setup.baseline, moneyCapable, kMostEnumerated));
    addNew(BalanceJudge::expandMoneyPermutations(beamCandidates(probabilities, setup),
                                                 kMostPermutations));

    // As the judge's pick, but equal consistent counts go to the labelling the
    // model finds more likely rather than to the earlier one.
    std::vector<Score> scores;
    for (const auto& candidate : candidates)
        scores.push_back(BalanceJudge::balanceScore(setup.body, candidate));
    std::size_t pick = 0;
    double pickLogScore = 0;
    for (std::size_t i = 1; i < candidates.size(); ++i) {
        const Score& score = scores[i];
        // A candidate must reach the minimum count, have at least half its checkable steps add up,
        // and beat the baseline strictly. Against a baseline of 4, 9 consistent of 12 qualifies,
        // while 9 of 20 does not (18 < 20).
        if (score.consistent < BalanceJudge::fewestConsistentSteps ||
            2 * score.consistent < score.checkable ||
            score.consistent <= setup.baselineScore.consistent)
            continue;
        const double logScore = modelLogScore(candidates[i], setup.open, probabilities);
        // Index 0 means nothing has qualified yet, so the first qualifying candidate is taken
        // whatever its log score. After that, two candidates with 9 consistent steps and log
        // scores -3.2 and -2.1 resolve to the second; a full tie keeps the earlier.
        if (pick == 0 || score.consistent > scores[pick].consistent ||
            (score.consistent == scores[pick].consistent && logScore > pickLogScore)) {
            pick = i;
            pickLogScore = logScore;
        }
    }

    // The score is that of the picked candidate as it stood before the loop below adjusts labels.
    Result result{candidates[pick], pick == 0 ? "rules" : "judge", setup.baselineScore,
                  scores[pick], static_cast<int>(candidates.size())};
    for (const int column : setup.open) {
        if (std::binary_search(moneyCapable.begin(), moneyCapable.end(), column))
            continue;
        const auto c = static_cast<std::size_t>(column);
        // The judge decides only money-capable columns.
        result.labels[c] = setup.baseline[c];
        const auto answer = answers.find(column);
        if (answer == answers.end())
            continue;
        const auto [label, probability] = topLabel(answer->second);
        // The model may replace the baseline label here only with a permitted, non-money label
        // that reaches the gate, so it cannot add a money column that the balance check did not
        // choose. The source becomes "laya" only if the labelling came from the rules; a "judge"
        // pick keeps its name.
        if (probability >= gate && setup.allowed[c].contains(label) &&
            !BalanceJudge::isMoneyLabel(label) && label != result.labels[c]) {
            result.labels[c] = label;
            if (result.source == "rules")
                result.source = "laya";
        }
    }
    return result;
}

} // namespace vx::RoleCascade
