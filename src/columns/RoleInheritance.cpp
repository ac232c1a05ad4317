/*
 * Carries column roles read from headings over to later tables that have none, matching columns by
 * how far their text spans overlap. Tables are walked in order: one with header roles becomes the
 * reference for those after it, and the fallback serves until the first such table appears. For
 * each other table a column mapping is built, checked for coverage, and used to replace content
 * guesses one column at a time. The new roles are built in a copy and stored only after the
 * checks, so a rejected table keeps its own.
 */
#include "columns/RoleInheritance.h"

#include <algorithm>
#include <set>

#include "columns/AllowedLabels.h"
#include "columns/ColumnRoleQuestion.h"
#include "columns/ContinuationRegrid.h"
#include "core/RuleSwitch.h"

namespace vx::RoleInheritance {

namespace {

// The confidence of an inherited role; a continued table inherits when at
// least mappedShare of its text columns map onto the earlier table's, a
// column mapping onto the one it overlaps by at least overlapNeeded (and no
// other that much). Reasons for the values not recorded.
constexpr double inheritedConfidence = 0.8;
constexpr double mappedShare = 0.6;
constexpr double overlapNeeded = 0.5;

// The balance is left out on purpose: inheritColumnRoles counts balance columns separately from
// these three.
bool isSignedMoneyRole(ColumnRole role) {
    return role == ColumnRole::debit || role == ColumnRole::credit || role == ColumnRole::amount;
}

// The shared width as a fraction of the narrower range, so a narrow column lying wholly inside a
// wide one scores 1. For 10 to 30 against 20 to 60 the overlap is 10, the narrower width 20 and
// the ratio 0.5. Disjoint ranges give a negative overlap and score 0, as does a range of no width,
// which would otherwise be divided by.
double overlapRatio(const ClosedRange& a, const ClosedRange& b) {
    const double overlap = std::min(a.upper, b.upper) - std::max(a.lower, b.lower);
    const double narrower = std::min(a.upper - a.lower, b.upper - b.lower);
    if (std::min(overlap, narrower) <= 0)
        return 0;
    return overlap / narrower;
}

// The fallback is a heading line, not a table that was seen to hold data; its
// columns must name the money and the date the target's columns line up with.
bool fallbackFits(const std::vector<std::optional<int>>& mapping,
                  const std::vector<ColumnRoleGuess>& referenceRoles) {
    bool money = false;
    bool date = false;
    std::set<int> moneyColumns;
    for (const auto& mapped : mapping) {
        if (!mapped || static_cast<std::size_t>(*mapped) >= referenceRoles.size())
            continue;
        const ColumnRole role = referenceRoles[static_cast<std::size_t>(*mapped)].role;
        if (isMoneyRole(role)) {
            money = true;
            // Two target columns on one money column of the heading line reject the whole
            // fallback; two on its date column do not.
            if (!moneyColumns.insert(*mapped).second)
                return false;
        }
        date = date || role == ColumnRole::date;
    }
    return money && date;
}

} // namespace

std::vector<std::optional<int>> columnMapByOverlap(const ExtractedTable& b,
                                                   const ExtractedTable& a) {
    const auto bExtents = ContinuationRegrid::columnTextExtents(b, 0);
    // A reference made up of header rows alone has no body to measure, so its headings give the
    // spans: with one row and a headerRowCount of 1, the test 1 < 1 fails and row 0 is measured.
    const auto aExtents = ContinuationRegrid::columnTextExtents(
        a, a.headerRowCount < a.rowCount() ? a.headerRowCount : 0);
    std::vector<std::optional<int>> mapping(bExtents.size());
    for (std::size_t i = 0; i < bExtents.size(); ++i) {
        if (!bExtents[i])
            continue;
        // The best and the runner-up among a's columns; ties keep the lower index.
        std::optional<std::pair<double, int>> best;
        std::optional<double> second;
        for (std::size_t k = 0; k < aExtents.size(); ++k) {
            if (!aExtents[k])
                continue;
            const double ratio = overlapRatio(*bExtents[i], *aExtents[k]);
            // The old best moves down to runner-up, so second is never above best. Ratios 0.2,
            // 0.9, 0.6 end with best 0.9 and second 0.6.
            if (!best || ratio > best->first) {
                if (best)
                    second = best->first;
                best = std::pair{ratio, static_cast<int>(k)};
            } else if (!second || ratio > *second) {
                second = ratio;
            }
        }
        // A runner-up that also reaches overlapNeeded makes the match ambiguous, and the column
        // stays unmapped. With 0.9 and 0.6 nothing is mapped; with 0.9 and 0.2 the first is taken.
        if (best && best->first >= overlapNeeded && !(second && *second >= overlapNeeded))
            mapping[i] = best->second;
    }
    return mapping;
}

std::vector<std::optional<int>> mapColumns(const ExtractedTable& target,
                                           const ExtractedTable& reference) {
    return columnMapByOverlap(target, reference);
}

int inheritColumnRoles(std::vector<ExtractedTable>& tables,
                       const std::optional<ExtractedTable>& fallback) {
    // The last table with header roles; a table it points to is never changed
    // here, so it stays as it was when chosen.
    const ExtractedTable* current = nullptr;
    int result = 0;
    for (auto& table : tables) {
        if (ContinuationRegrid::hasHeaderRoles(table) && table.headerRowCount >= 1) {
            // This points into the vector being walked, so the loop must not add or remove tables.
            current = &table;
            continue;
        }
        const ExtractedTable* reference = current ? current : fallback ? &*fallback : nullptr;
        if (!reference)
            continue;
        // A table with header rows but no header roles is neither changed nor used as a reference.
        // The guesses must also match the columns one to one, as they are indexed by column below.
        if (table.headerRowCount > 0 || !table.columnRoles ||
            table.columnRoles->size() != static_cast<std::size_t>(table.columnCount()) ||
            !reference->columnRoles)
            continue;

        const auto mapping = mapColumns(table, *reference);
        const auto extents = ContinuationRegrid::columnTextExtents(table, 0);
        const auto textColumns = std::count_if(
            extents.begin(), extents.end(), [](const auto& extent) { return extent.has_value(); });
        const auto mapped = std::count_if(mapping.begin(), mapping.end(),
                                          [](const auto& column) { return column.has_value(); });
        // Of four text columns at least three must map, since 0.6 * 4 is 2.4. The test for no text
        // columns is needed because 0 mapped of 0 would pass the share.
        if (textColumns < 1 ||
            static_cast<double>(mapped) < mappedShare * static_cast<double>(textColumns))
            continue;
        const auto& referenceRoles = *reference->columnRoles;
        // The stricter test applies only while no header table has been met; from then on the
        // fallback is no longer used.
        if (!current && !fallbackFits(mapping, referenceRoles))
            continue;

        // Work on a copy, because the checks after the loop may still turn the whole set down.
        std::vector<ColumnRoleGuess> roles = *table.columnRoles;
        int replaced = 0;
        for (std::size_t i = 0; i < roles.size() && i < mapping.size(); ++i) {
            if (roles[i].source != "content" || !mapping[i] ||
                static_cast<std::size_t>(*mapping[i]) >= referenceRoles.size())
                continue;
            const auto& source = referenceRoles[static_cast<std::size_t>(*mapping[i])];
            // Only a role the reference took from its headings is passed on; one it guessed itself
            // is no better than the guess it would replace.
            if (source.source != "header")
                continue;
            // The column's own content has the last word: a role whose label it does not admit is
            // not inherited, and the guess stays.
            const auto allowed = ColumnRoleQuestion::allowedLabels(table, static_cast<int>(i), 0);
            if (!allowed.contains(ColumnRoleQuestion::label(source.role)))
                continue;
            roles[i] = ColumnRoleGuess{source.role, inheritedConfidence, "inherited"};
            ++replaced;
        }
        // Several columns may map onto the same reference column, and a replaced guess may have
        // been the only debit, credit or amount. While the rule is on, losing the last such role
        // or ending with more than one balance discards every replacement for this table.
        if (RuleSwitch::isRuleEnabled(Rule::preserveAmountRoles)) {
            const auto hadSignedMoney =
                std::any_of(table.columnRoles->begin(), table.columnRoles->end(),
                            [](const auto& guess) { return isSignedMoneyRole(guess.role); });
            const auto hasSignedMoney =
                std::any_of(roles.begin(), roles.end(),
                            [](const auto& guess) { return isSignedMoneyRole(guess.role); });
            const auto balances = std::count_if(roles.begin(), roles.end(), [](const auto& guess) {
                return guess.role == ColumnRole::balance;
            });
            if ((hadSignedMoney && !hasSignedMoney) || balances > 1)
                continue;
        }
        if (replaced > 0) {
            table.columnRoles = std::move(roles);
            result += replaced;
        }
    }
    return result;
}

} // namespace vx::RoleInheritance
