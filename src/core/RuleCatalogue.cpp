/*
 * Builds the rule catalogue, the thresholds, the removed names and the groups as compile-time
 * tables, and looks rules up in them. The rule table is included three times, each time with
 * VX_RULE and VX_THRESHOLD defined to pick out what one array needs and undefined afterwards. The
 * static assertions check the arrays against each other, so a malformed entry stops the build. The
 * lookups rely on what they check: ruleRow() indexes by the enum's value, and the searches by name
 * stop at the first match.
 */
#include "core/RuleCatalogue.h"

#include "core/RuleThresholds.h"

#include <algorithm>
#include <array>
#include <optional>
#include <ostream>
#include <string>

namespace vx {

namespace {

using enum RuleModule;
using enum RuleKind;
using enum RuleOrigin;

// One row per line of the rule table, in Rule order. A row names the case
// that fails with its rule off; the rule-off walk (tests/rules) runs every such
// case with the rule switched off and fails when the case still passes.
constexpr std::array<RuleRow, ruleCount> rows{{
#define VX_RULE(id, name, owner, kind, origin, reason, shownBy, noCaseBecause)                     \
    {Rule::id, name, owner, kind, origin, reason, shownBy, noCaseBecause},
#define VX_THRESHOLD(...)
#include "core/Rules.inc"
#undef VX_RULE
#undef VX_THRESHOLD
}};

constexpr RuleThreshold thresholds[] = {
#define VX_RULE(...)
#define VX_THRESHOLD(rule, name, type, value, meaning) {Rule::rule, #name, #type, #value, meaning},
#include "core/Rules.inc"
#undef VX_RULE
#undef VX_THRESHOLD
};

// Names that no longer stand for a rule, each with its module and what does its work now. The
// checks below keep a rule or group from taking one of them again. rulesNamed() does not search
// here, so a removed name gives an empty set. The count in the type must follow the list: an entry
// too many does not compile.
constexpr std::array<RemovedRuleName, 17> removed{{
    {"card-sign-by-figures", verification,
     "`figures-choose-reading`: the sign convention is one of the whole-statement choices the "
     "printed figures settle (`verification/ReadingInterpretation`)"},
    {"date-across-pages", pipeline,
     "the date carry-down (`statement/DateCarryDown`), which always carries a page's last date "
     "over the page break, behind the option PipelineOptions::carryForwardDates"},
    {"date-across-pages-same-roles", pipeline,
     "the date carry-down (`statement/DateCarryDown`), which always lets a next page with the same "
     "column roles continue a table, behind the option PipelineOptions::carryForwardDates"},
    {"date-across-side-by-side-pages", pipeline,
     "`side-by-side-tables`: the right half of a two-up sheet takes the left half's last date"},
    {"foreign-section-words", statement,
     "French, German, Spanish, Portuguese and Vietnamese rows of the lexicon's section-heading "
     "words, always read"},
    {"header-line-layout-one-page", columns,
     "`side-by-side-tables`: a header line that names the same columns twice lays out no page"},
    {"ppocr-alongside-every-reading", pipeline,
     "the option PipelineOptions::ppocrAlongsideEveryReading"},
    {"ppocr-detection-bands", ocr, "the option PPOCREngineOptions::detectInBands"},
    {"ppocr-detector-hand-on", ocr, "the option PPOCREngineOptions::holdDetectorMemoryForNextPage"},
    {"ppocr-detector-unplanned-memory", ocr, "the option PPOCREngineOptions::planDetectorMemory"},
    {"ppocr-line-threads", ocr, "the option PPOCREngineOptions::lineThreads"},
    {"side-by-side-half-order", grid,
     "`side-by-side-tables`: the tables of a two-up sheet read region by region are put in "
     "order half by half (`GridBuilder::tablesHalfByHalf`)"},
    {"side-by-side-half-wrapped-money", grid,
     "`side-by-side-tables`: each half is read as a page printed at half size, a money column "
     "filled on an entry's last line counting as filled"},
    {"side-by-side-region-runs-on", grid,
     "`side-by-side-tables`: a region under a two-up region that runs on under its halves is read "
     "with it"},
    {"side-by-side-torn-header-line", grid,
     "`side-by-side-tables`: a half's header line torn across two text rows heads its half"},
    {"side-by-side-value-lines-head-nothing", grid,
     "`side-by-side-tables`: a line that opens with a date or an amount heads no half"},
    {"vietnamese-total-lines", statement,
     "Vietnamese rows of the lexicon's total openings (`Lexicon::Term::totalOpening`), always "
     "read"},
}};

// A group lets one name stand for several rules: rulesNamed("template-summary-totals") gives all
// ten listed here.
constexpr std::array<RuleGroup, 1> groups{{
    {"template-summary-totals",
     {Rule::templateHeaderWordRuns, Rule::templatePeriodDatedLine, Rule::templateSectionStarts,
      Rule::templateSummaryBox, Rule::templateYearToDatePeriod, Rule::summaryLabelsAnyCase,
      Rule::interestOnPurchasesApart, Rule::templateDatesInOrder, Rule::templateVerdictArbitration,
      Rule::fastReadingSkipsScanCheck},
     "the heuristics of template statements and their summary totals: header word runs, the "
     "period lines, section starts, the summary box, summary labels, the template gate's date "
     "order and arbitration, and the fast reading's page route"},
}};

// Small ASCII letters and digits, in words joined by single hyphens.
constexpr bool isKebabCase(std::string_view name) {
    if (name.empty() || name.front() == '-' || name.back() == '-')
        return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        const bool word = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        // Reading name[i - 1] is in bounds: a hyphen at position 0 was refused above. "a--b" fails
        // at its second hyphen, "a-b" passes.
        if (!word && !(c == '-' && name[i - 1] != '-'))
            return false;
    }
    return true;
}

// Empty text fails too, so a reason, meaning or account cannot be left blank.
constexpr bool oneLine(std::string_view text) {
    return !text.empty() && text.find('\n') == std::string_view::npos;
}

constexpr bool rowsAreWellFormed() {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const RuleRow& row = rows[i];
        // A row's place must equal its rule's value, because ruleRow() indexes by it. The last
        // test compares two empty() results: they are equal when both texts are given or both are
        // missing, so exactly one must be filled.
        if (static_cast<std::size_t>(row.rule) != i || !isKebabCase(row.name) ||
            !oneLine(row.reason) || row.shownBy.empty() == row.noCaseBecause.empty())
            return false;
        // Comparing with the earlier rows alone is enough, as each pair is met once, at its later
        // row.
        for (std::size_t j = 0; j < i; ++j)
            if (rows[j].name == row.name)
                return false;
        for (const RemovedRuleName& gone : removed)
            if (gone.name == row.name)
                return false;
    }
    return true;
}

constexpr bool groupsAreWellFormed() {
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const RuleGroup& group = groups[i];
        // The rules are a set, so one listed twice counts once: a group of the same rule written
        // two times has size 1 and fails.
        if (!isKebabCase(group.name) || group.rules.size() < 2 || !oneLine(group.splitInto))
            return false;
        // A rule of the same name would hide the group, since rulesNamed() tries rules first.
        for (const RuleRow& row : rows)
            if (row.name == group.name)
                return false;
        for (const RemovedRuleName& gone : removed)
            if (gone.name == group.name)
                return false;
        for (std::size_t j = 0; j < i; ++j)
            if (groups[j].name == group.name)
                return false;
    }
    return true;
}

static_assert(groupsAreWellFormed(),
              "a group has a unique kebab-case name no rule and no removed name has, two rules or "
              "more, and a one-line account of them");

static_assert(rowsAreWellFormed(),
              "every rule has one row, in Rule order, with a unique kebab-case name, a "
              "one-line reason, and either the case that shows it or why none can");

// The lines of the rule table in order: a rule's, or a threshold's with the
// rule it names.
struct TableLine {
    bool threshold;
    Rule rule;
};

// Keeps rules and thresholds mixed in table order, which the two separate arrays above lose; the
// ownership check needs that order.
constexpr TableLine tableLines[] = {
#define VX_RULE(id, ...) {false, Rule::id},
#define VX_THRESHOLD(rule, ...) {true, Rule::rule},
#include "core/Rules.inc"
#undef VX_RULE
#undef VX_THRESHOLD
};

constexpr bool thresholdsAreWellFormed() {
    // Empty until the first rule's line, and an empty optional equals no rule, so a threshold
    // above every rule fails. With lines rule A, threshold of A, rule B, a further threshold of A
    // fails, because `above` is B by then.
    std::optional<Rule> above;
    for (const TableLine& line : tableLines) {
        if (!line.threshold)
            above = line.rule;
        else if (above != line.rule)
            return false;
    }
    // Two thresholds of one name under one rule do not compile.
    for (const RuleThreshold& threshold : thresholds)
        if (!oneLine(threshold.meaning))
            return false;
    return true;
}

static_assert(thresholdsAreWellFormed(),
              "each threshold stands under the line of the rule that owns it, with a one-line "
              "meaning");

} // namespace

std::span<const RuleRow> ruleCatalogue() {
    return rows;
}

const RuleRow& ruleRow(Rule rule) {
    // at() throws std::out_of_range for a value outside the table, such as Rule::count_, which
    // equals the number of rows.
    return rows.at(static_cast<std::size_t>(rule));
}

std::string_view ruleName(Rule rule) {
    return ruleRow(rule).name;
}

// Compares the whole name exactly, capitals included; an unknown name gives nothing.
std::optional<Rule> ruleNamed(std::string_view name) {
    for (const RuleRow& row : rows)
        if (row.name == name)
            return row.rule;
    return std::nullopt;
}

std::ostream& operator<<(std::ostream& out, Rule rule) {
    return out << ruleName(rule);
}

std::span<const RemovedRuleName> removedRuleNames() {
    return removed;
}

std::span<const RuleGroup> ruleGroups() {
    return groups;
}

// A rule's name gives a set of one, a group's name all its rules. An unknown name gives the empty
// set, which cannot be mistaken for a match, because a group holds at least two rules. Callers
// should test empty() before acting on the result.
RuleSet rulesNamed(std::string_view name) {
    if (const auto rule = ruleNamed(name))
        return {*rule};
    for (const RuleGroup& group : groups)
        if (group.name == name)
            return group.rules;
    return {};
}

std::span<const RuleThreshold> ruleThresholds() {
    return thresholds;
}

} // namespace vx
