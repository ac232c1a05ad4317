/*
 * Finds the best-scoring ways to label a table's columns by extending partial labellings one
 * column at a time. search gets each column's candidate labels from optionsFor, appends them to
 * the labellings kept so far, drops implausible results and keeps the best. Adding logarithms
 * ranks labellings as multiplying their probabilities would. search knows nothing of allowed sets;
 * damped applies those to a probability table as a separate step.
 */
#include "columns/LabelBeam.h"

#include <algorithm>
#include <cmath>

namespace vx::LabelBeam {

namespace {

// A label outside a column's allowed set keeps this share of its probability;
// no probability is scored below kSmallestProbability. Reasons for the values
// not recorded.
constexpr double kOutsideAllowedFactor = 0.0001;
// Keeps the logarithm finite: a probability of 0 scores about -13.8 instead of minus infinity.
constexpr double kSmallestProbability = 0.000001;

// A probability that is not a finite non-negative number counts as 0, so the
// ordering below stays a strict weak order.
double usable(double probability) {
    return std::isfinite(probability) && probability > 0 ? probability : 0;
}

struct Option {
    Label label;
    double logScore;
};

std::vector<Option> optionsFor(const ProbabilityTable& probabilities, std::size_t column,
                               const std::map<int, Label>& locks, std::size_t optionCount) {
    // A score of 0 is the logarithm of 1, so a lock does not affect the ranking.
    if (const auto lock = locks.find(static_cast<int>(column)); lock != locks.end())
        return {{lock->second, 0}};
    const auto& p = probabilities[column];
    std::array<Label, ColumnRoleQuestion::labelCount> order = ColumnRoleQuestion::allLabels();
    // Equally likely labels keep the order of allLabels, which makes the choice repeatable.
    std::stable_sort(order.begin(), order.end(), [&](Label a, Label b) {
        return usable(p[static_cast<std::size_t>(a)]) > usable(p[static_cast<std::size_t>(b)]);
    });
    std::vector<Option> options;
    for (std::size_t i = 0; i < optionCount; ++i) {
        const double probability = usable(p[static_cast<std::size_t>(order[i])]);
        options.push_back({order[i], std::log(std::max(probability, kSmallestProbability))});
    }
    return options;
}

} // namespace

ProbabilityTable damped(const ProbabilityTable& probabilities,
                        const std::vector<LabelSet>& allowed) {
    // The result is not scaled back to a sum of 1: a disallowed 0.5 simply becomes 0.00005.
    ProbabilityTable result = probabilities;
    for (std::size_t column = 0; column < result.size() && column < allowed.size(); ++column) {
        for (const Label label : ColumnRoleQuestion::allLabels()) {
            if (!allowed[column].contains(label))
                result[column][static_cast<std::size_t>(label)] *= kOutsideAllowedFactor;
        }
    }
    return result;
}

void sortByScore(std::vector<Entry>& entries) {
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.score > b.score; });
}

std::vector<Entry> search(const ProbabilityTable& probabilities, const std::map<int, Label>& locks,
                          int beamWidth, int optionsPerColumn) {
    // A negative width would turn into a huge unsigned number; as 0 it empties the beam at the
    // first column.
    const auto keep = static_cast<std::size_t>(std::max(beamWidth, 0));
    const auto optionCount = static_cast<std::size_t>(
        std::clamp(optionsPerColumn, 0, static_cast<int>(ColumnRoleQuestion::labelCount)));
    // Starts from one empty labelling with score 0, which is also the result when there are no
    // columns.
    std::vector<Entry> beam{{}};
    for (std::size_t column = 0; column < probabilities.size(); ++column) {
        const auto options = optionsFor(probabilities, column, locks, optionCount);
        std::vector<Entry> extended;
        for (const auto& entry : beam) {
            for (const auto& option : options) {
                Labelling labelling = entry.labelling;
                labelling.push_back(option.label);
                // Dropping an implausible beginning here also drops everything that would be built
                // on it.
                if (BalanceJudge::isPlausibleLabelling(labelling, false))
                    extended.push_back({std::move(labelling), entry.score + option.logScore});
            }
        }
        // Must come before the cut, which simply removes the tail.
        sortByScore(extended);
        if (extended.size() > keep)
            extended.resize(keep);
        if (extended.empty())
            return {};
        beam = std::move(extended);
    }
    return beam;
}

} // namespace vx::LabelBeam
