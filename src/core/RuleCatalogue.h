#pragma once

// The rule catalogue: one row for every heuristic rule of the reading, made
// from that rule's line of the rule table (Rules.inc), the names that stand for
// several rules, and the names that were rules once. docs/rules.md is generated from it (the
// vx-rules tool), and a test runs, for every row, the case the row names with its rule switched off
// and expects that case to fail.

#include <iosfwd>
#include <optional>
#include <span>
#include <string_view>

#include "core/Json.h"
#include "core/Rule.h"

namespace vx {

// The module whose code the rule belongs to (a rule may be asked elsewhere too).
enum class RuleModule : std::uint8_t {
    core,
    ingest,
    ocr,
    grid,
    columns,
    statement,
    templates,
    verification,
    pipeline,
};

enum class RuleKind : std::uint8_t {
    // Where things stand on the page decides: tables, rows, columns, headers,
    // page halves, the page picture's geometry.
    layout,
    // What a printed word or text form means decides: balance and total
    // words, header words by language, sign letters, date forms.
    lexicon,
    // Mends what the text layer or the recogniser got wrong: digits, marks,
    // spaces, glyph runs.
    misreadRepair,
    // Lets the printed figures decide between readings (the balance chain,
    // the printed totals), or limits what the verdict and the row flags may
    // claim about figures already read. None of these reads a figure.
    proof,
};

enum class RuleOrigin : std::uint8_t {
    original, // one of the reading's first rules
    mend,     // added later for a layout class the first rules missed
};

struct RuleRow {
    Rule rule;
    std::string_view name; // kebab-case, as VX_RULES_OFF and saved tables give it
    RuleModule module;
    RuleKind kind;
    RuleOrigin origin;
    std::string_view reason; // the layout class the rule serves, one line
    // The GoogleTest case that fails with the rule off ("Suite.Name", or
    // "Prefix/Suite.Name/Case" for a case of a table), or empty when none can.
    std::string_view shownBy;
    // Why no case can show the rule; empty exactly when shownBy is given.
    std::string_view noCaseBecause;
};

// A name that was a rule once, and what took its place.
struct RemovedRuleName {
    std::string_view name;
    RuleModule module; // the module that asked it
    std::string_view replacedBy;
};

// A name that stands for several rules: a rule split into the heuristics it
// gated keeps its name, and the name switches every one of them off.
struct RuleGroup {
    std::string_view name;
    RuleSet rules;
    std::string_view splitInto; // what the rule's parts are, one line
};

// Every row, in Rule order.
std::span<const RuleRow> ruleCatalogue();
const RuleRow& ruleRow(Rule rule);
std::string_view ruleName(Rule rule);
// The rule of that exact name (case-sensitive), if the catalogue holds one.
std::optional<Rule> ruleNamed(std::string_view name);
// Writes the rule's name (for messages and test output).
std::ostream& operator<<(std::ostream& out, Rule rule);

std::span<const RemovedRuleName> removedRuleNames();
std::span<const RuleGroup> ruleGroups();
// The rules a name switches off: the rule of that name, or every rule of the
// group of that name; none for any other name (case-sensitive).
RuleSet rulesNamed(std::string_view name);

template <> struct EnumTraits<RuleModule> {
    static constexpr std::array<EnumEntry<RuleModule>, 9> entries{{
        {RuleModule::core, "core"},
        {RuleModule::ingest, "ingest"},
        {RuleModule::ocr, "ocr"},
        {RuleModule::grid, "grid"},
        {RuleModule::columns, "columns"},
        {RuleModule::statement, "statement"},
        {RuleModule::templates, "templates"},
        {RuleModule::verification, "verification"},
        {RuleModule::pipeline, "pipeline"},
    }};
};

template <> struct EnumTraits<RuleKind> {
    static constexpr std::array<EnumEntry<RuleKind>, 4> entries{{
        {RuleKind::layout, "layout"},
        {RuleKind::lexicon, "lexicon"},
        {RuleKind::misreadRepair, "misreadRepair"},
        {RuleKind::proof, "proof"},
    }};
};

template <> struct EnumTraits<RuleOrigin> {
    static constexpr std::array<EnumEntry<RuleOrigin>, 2> entries{{
        {RuleOrigin::original, "original"},
        {RuleOrigin::mend, "mend"},
    }};
};

} // namespace vx
