#include "grid/RegionScores.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <unordered_set>
#include <utility>

#include "core/RuleSwitch.h"
#include "grid/Deskew.h"
#include "grid/GridBuilder.h"
#include "platform/text/Regex.h"

namespace vx::RegionTables {
namespace {

// The least distance (in page heights) within which words stand on one line.
// Reason for the value not recorded.
constexpr double minimumTolerance = 0.0001;

double turnedCentreY(const TextFragment& fragment, double angleRadians, double aspectRatio) {
    return Deskew::rotateFragmentBox(fragment.bbox(), angleRadians, aspectRatio).midY();
}

bool endsInMoney(const std::string& value) {
    static const text::Regex money(R"(\d[.,]\d\d[)-]?$)");
    return money.contains(value);
}

bool isNamed(const std::string& name, std::string_view prefix) {
    return name.starts_with(prefix);
}

} // namespace

double medianHeight(const std::vector<TextFragment>& fragments) {
    std::vector<double> heights;
    heights.reserve(fragments.size());
    for (const auto& fragment : fragments)
        heights.push_back(fragment.bbox().height);
    return GridBuilder::upperMedian(std::move(heights));
}

int valueOfTables(const std::vector<ExtractedTable>& tables) {
    int value = 0;
    for (const auto& table : tables) {
        for (const auto& row : table.rows) {
            const auto filled = static_cast<int>(std::count_if(
                row.begin(), row.end(), [](const Cell& cell) { return cell.text.has_value(); }));
            if (filled >= 2)
                value += filled;
            else if (filled == 1)
                value -= 1;
        }
    }
    return value;
}

int conflatedCells(const std::vector<ExtractedTable>& tables, const ColumnOfFragment& columnOf) {
    if (columnOf.empty())
        return 0;
    int count = 0;
    for (const auto& table : tables) {
        for (const auto& row : table.rows) {
            for (const auto& cell : row) {
                std::set<int> columns;
                for (const auto& fragment : cell.fragments) {
                    if (const auto found = columnOf.find(fragment); found != columnOf.end())
                        columns.insert(found->second);
                }
                if (columns.size() > 1)
                    ++count;
            }
        }
    }
    return count;
}

int lostKeyFragments(const std::vector<ExtractedTable>& tables, const KeyFragments& keys) {
    // The keys the tables hold, each once: every fragment of the tables is
    // looked up among the keys where it stands.
    std::unordered_set<const TextFragment*> held;
    for (const auto& table : tables) {
        for (const auto& row : table.rows) {
            for (const auto& cell : row) {
                for (const auto& fragment : cell.fragments)
                    if (const auto key = keys.find(fragment); key != keys.end())
                        held.insert(&*key);
            }
        }
    }
    return static_cast<int>(keys.size() - held.size());
}

namespace {

bool standSideBySide(const ExtractedTable& a, const ExtractedTable& b) {
    if (!a.bbox || !b.bbox)
        return false;
    const bool apart = a.bbox->maxX() <= b.bbox->x || b.bbox->maxX() <= a.bbox->x;
    const bool level = a.bbox->y < b.bbox->maxY() && b.bbox->y < a.bbox->maxY();
    return apart && level;
}

} // namespace

TableOfFragment sideBySideTableOf(const std::vector<ExtractedTable>& builderTables) {
    TableOfFragment tableOf;
    if (!RuleSwitch::isRuleEnabled(Rule::summaryBesideTable))
        return tableOf;
    for (std::size_t t = 0; t < builderTables.size(); ++t) {
        const bool beside = std::any_of(
            builderTables.begin(), builderTables.end(), [&](const ExtractedTable& other) {
                return &other != &builderTables[t] && standSideBySide(builderTables[t], other);
            });
        if (!beside)
            continue;
        for (const auto& row : builderTables[t].rows)
            for (const auto& cell : row)
                for (const auto& fragment : cell.fragments)
                    tableOf[fragment] = static_cast<int>(t);
    }
    return tableOf;
}

int rowsJoiningSideTables(const std::vector<ExtractedTable>& tables,
                          const TableOfFragment& sideTableOf) {
    if (sideTableOf.empty())
        return 0;
    int count = 0;
    for (const auto& table : tables)
        for (const auto& row : table.rows) {
            std::set<int> builderTables;
            for (const auto& cell : row)
                for (const auto& fragment : cell.fragments)
                    if (const auto found = sideTableOf.find(fragment); found != sideTableOf.end())
                        builderTables.insert(found->second);
            if (builderTables.size() > 1)
                ++count;
        }
    return count;
}

int tornLines(const std::vector<ExtractedTable>& tables, const LineKey& lineKey) {
    if (!lineKey)
        return 0;
    std::unordered_map<int, std::set<std::pair<std::size_t, std::size_t>>> placesOfLine;
    for (std::size_t t = 0; t < tables.size(); ++t) {
        const auto& rows = tables[t].rows;
        for (std::size_t r = 0; r < rows.size(); ++r) {
            for (const auto& cell : rows[r]) {
                for (const auto& fragment : cell.fragments) {
                    if (const auto line = lineKey(fragment))
                        placesOfLine[*line].insert({t, r});
                }
            }
        }
    }
    const bool besideIsNoTear = RuleSwitch::isRuleEnabled(Rule::summaryBesideTable);
    const auto torn = [&](const std::set<std::pair<std::size_t, std::size_t>>& places) {
        if (places.size() < 2)
            return false;
        if (!besideIsNoTear)
            return true;
        // One row in each of tables that stand side by side is no tear.
        for (auto a = places.begin(); a != places.end(); ++a)
            for (auto b = std::next(a); b != places.end(); ++b)
                if (a->first == b->first || !standSideBySide(tables[a->first], tables[b->first]))
                    return true;
        return false;
    };
    return static_cast<int>(std::count_if(placesOfLine.begin(), placesOfLine.end(),
                                          [&](const auto& entry) { return torn(entry.second); }));
}

std::size_t nearestLine(const std::vector<double>& means, bool sorted, double centre) {
    const auto distance = [&](std::size_t i) { return std::abs(means[i] - centre); };
    if (!sorted || !std::isfinite(centre) || means.empty()) {
        std::size_t nearest = 0;
        for (std::size_t i = 1; i < means.size(); ++i)
            if (distance(i) < distance(nearest))
                nearest = i;
        return nearest;
    }
    // The distances from a finite centre fall and then rise along the lines:
    // the nearest is one of the two around the centre.
    std::size_t nearest = static_cast<std::size_t>(
        std::lower_bound(means.begin(), means.end(), centre) - means.begin());
    if (nearest == means.size() || (nearest > 0 && distance(nearest - 1) < distance(nearest)))
        --nearest;
    // Of lines at the same distance, the first.
    while (nearest > 0 && distance(nearest - 1) == distance(nearest))
        --nearest;
    return nearest;
}

LineKey lineKeysForFragments(const std::vector<TextFragment>& fragments, double angleRadians,
                             double aspectRatio) {
    if (fragments.empty())
        return [](const TextFragment&) { return std::optional<int>{}; };
    const double tolerance = std::max(medianHeight(fragments) / 2, minimumTolerance);
    std::vector<double> centres;
    centres.reserve(fragments.size());
    for (const auto& turned : Deskew::rotateFragments(fragments, angleRadians, aspectRatio))
        centres.push_back(turned.bbox().midY());
    std::sort(centres.begin(), centres.end());
    std::vector<double> means;
    std::vector<int> counts;
    for (const double centre : centres) {
        if (!means.empty() && centre - means.back() <= tolerance) {
            ++counts.back();
            means.back() += (centre - means.back()) / counts.back();
        } else {
            means.push_back(centre);
            counts.push_back(1);
        }
    }
    const bool sorted =
        std::none_of(means.begin(), means.end(), [](double mean) { return std::isnan(mean); });
    return [means = std::move(means), sorted, tolerance, angleRadians,
            aspectRatio](const TextFragment& fragment) -> std::optional<int> {
        const double centre = turnedCentreY(fragment, angleRadians, aspectRatio);
        const std::size_t nearest = nearestLine(means, sorted, centre);
        if (std::abs(means[nearest] - centre) <= tolerance)
            return static_cast<int>(nearest);
        return std::nullopt;
    };
}

LineKey chooseLineKey(const std::vector<TextFragment>& regionFragments,
                      std::optional<double> skewRadians, double aspectRatio) {
    if (skewRadians && std::abs(*skewRadians) > Deskew::noSkewRadians && !regionFragments.empty()) {
        double left = regionFragments.front().bbox().x;
        double right = regionFragments.front().bbox().maxX();
        for (const auto& fragment : regionFragments) {
            left = std::min(left, fragment.bbox().x);
            right = std::max(right, fragment.bbox().maxX());
        }
        const double drift = aspectRatio * (right - left) * std::abs(std::tan(*skewRadians));
        if (medianHeight(regionFragments) / 2 < drift)
            return lineKeysForFragments(regionFragments, *skewRadians, aspectRatio);
    }
    if (!RuleSwitch::isRuleEnabled(Rule::tornDataLines))
        return {};
    LineKey base = lineKeysForFragments(regionFragments, 0, aspectRatio);
    auto moneyLines = std::make_shared<std::set<int>>();
    for (const auto& fragment : regionFragments) {
        if (!endsInMoney(fragment.text))
            continue;
        if (const auto line = base(fragment))
            moneyLines->insert(*line);
    }
    return [base = std::move(base), moneyLines](const TextFragment& fragment) {
        const auto line = base(fragment);
        return line && moneyLines->contains(*line) ? line : std::nullopt;
    };
}

CandidateScore scoreCandidate(const Candidate& candidate, const std::vector<Candidate>& candidates,
                              const ColumnOfFragment& columnOf, const KeyFragments& keys,
                              const LineKey& lineKey, const TableOfFragment& sideTableOf) {
    CandidateScore score;
    const bool vision = isNamed(candidate.name, "vision");
    const bool raw = candidate.name == "vision-raw";
    score.value = valueOfTables(candidate.tables);
    if (candidate.name == "builder-split")
        score.value -= 2 * static_cast<int>(candidate.tables.size());
    if (vision) {
        score.conflated = conflatedCells(candidate.tables, columnOf) +
                          rowsJoiningSideTables(candidate.tables, sideTableOf);
        score.value -= 2 * score.conflated;
    }
    if (!raw) {
        score.lost = lostKeyFragments(candidate.tables, keys);
        score.value -= score.lost;
    }
    score.torn = tornLines(candidate.tables, lineKey);
    if (raw && RuleSwitch::isRuleEnabled(Rule::imageDeskew)) {
        const auto refilled =
            std::find_if(candidates.begin(), candidates.end(),
                         [](const Candidate& other) { return other.name == "vision-refilled"; });
        if (refilled != candidates.end())
            score.torn = std::max(score.torn, tornLines(refilled->tables, lineKey));
    }
    score.value -= 4 * score.torn;
    return score;
}

std::optional<std::size_t> pickCandidate(const std::vector<CandidateScore>& scores) {
    std::optional<std::size_t> best;
    for (std::size_t i = 0; i < scores.size(); ++i) {
        if (!best || scores[i].value > scores[*best].value)
            best = i;
    }
    return best;
}

} // namespace vx::RegionTables
