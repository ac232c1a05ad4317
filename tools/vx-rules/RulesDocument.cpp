/*
 * Builds the rule page and the plain name list as strings and leaves the writing to the caller.
 * The page goes into one stream from top to bottom: the catalogue is read once for the totals in
 * the introduction, then again for the module tables, and the thresholds, groups and removed names
 * follow. With --check, main.cpp compares the page byte for byte with a saved file, so even a
 * changed space here makes that file differ until it is written again.
 */
#include "vx-rules/RulesDocument.h"

#include <sstream>
#include <string_view>

#include "core/RuleCatalogue.h"
#include "core/RuleThresholds.h"

namespace vx::rulesdocument {

namespace {

// A table cell: a bar would end the cell.
std::string cell(std::string_view text) {
    std::string escaped;
    // Puts a backslash before each bar and copies the rest as it is: "a|b" becomes "a\|b", and
    // empty text stays empty.
    for (const char c : text) {
        if (c == '|')
            escaped += '\\';
        escaped += c;
    }
    return escaped;
}

// The text goes in without cell()'s escaping, so this suits names and values that hold neither a
// bar nor a backtick.
std::string code(std::string_view text) {
    return "`" + std::string(text) + "`";
}

} // namespace

std::string markdown() {
    const auto rows = ruleCatalogue();
    // Counted in a pass of their own because the totals are printed ahead of the tables.
    std::size_t original = 0;
    std::size_t withCase = 0;
    for (const RuleRow& row : rows) {
        // Only originals are counted; the introduction takes the mends as the remainder, so 10
        // rows with 7 originals give 3 mends. A third origin would be counted among the mends
        // there.
        original += row.origin == RuleOrigin::original ? 1U : 0U;
        withCase += row.shownBy.empty() ? 0U : 1U;
    }

    std::ostringstream out;
    // The command and the table's path given in this text also stand in main.cpp's message for a
    // differing file; change them together.
    out << "# Heuristic rules\n\n"
        << "<!-- Generated from the rule table (src/core/Rules.inc) by vx-rules: run "
           "build/dev/tools/vx-rules/vx-rules > docs/rules.md after a change there. -->\n\n"
        << "Every heuristic of the reading that could misfire on some document is a rule that "
           "runs only while it is on. Code asks for a rule by its typed name "
           "(`Rule::chainRepair`); "
           "the catalogue holds one row for each. All rules are on by default. A rule is switched "
           "off for a whole run by `VX_RULES_OFF` (names separated by commas), for one reading by "
           "the candidate readings, or for one table by the table's own `rulesOff` list. A name "
           "that no code asks about has no effect: a misspelt name in `VX_RULES_OFF` switches "
           "nothing off and is not reported. `vx-rules --names` lists the names, one a line.\n\n"
        << "Each rule is shown by a test case that fails with the rule off; the rule-off walk "
           "(`rule_walk_tests`) runs every such case with its rule switched off and fails when "
           "one still passes.\n\n"
        << "Kinds: **layout**, where things stand on the page decides; **lexicon**, what a "
           "printed word or form means decides; **misreadRepair**, mends what the text layer or "
           "the recogniser got wrong; **proof**, lets the printed figures decide between "
           "readings, or limits what the verdict may claim. Origin: **original**, one of the "
           "reading's first rules; **mend**, added later for a layout class the first rules "
           "missed.\n\n"
        << rows.size() << " rules: " << original << " original, " << rows.size() - original
        << " mends; " << withCase << " shown by a rule-off case, " << rows.size() - withCase
        << " without one (the reason stands in the row).\n";

    // Sections follow the order of the enum's entries, and rows within a section keep catalogue
    // order, even if the catalogue mixes modules.
    for (const auto& [owner, ownerName] : EnumTraits<RuleModule>::entries) {
        bool any = false;
        for (const RuleRow& row : rows) {
            if (row.module != owner)
                continue;
            // The heading waits for the module's first row, so a module without rules leaves no
            // empty table.
            if (!any) {
                out << "\n## " << ownerName << "\n\n"
                    << "| rule | kind | origin | serves | shown by |\n"
                    << "|---|---|---|---|---|\n";
                any = true;
            }
            // An empty shownBy prints the reason instead of a case, by the same test that withCase
            // counts with, so the introduction's totals match the rows.
            out << "| " << code(row.name) << " | " << toRaw(row.kind) << " | " << toRaw(row.origin)
                << " | " << cell(row.reason) << " | "
                << (row.shownBy.empty() ? "no case: " + cell(row.noCaseBecause) : code(row.shownBy))
                << " |\n";
        }
    }

    const auto thresholds = ruleThresholds();
    out << "\n## Thresholds\n\n"
        << "The numbers the rules own, each declared under its rule in the rule table (code reads "
           "one as `threshold::<rule>::<name>`): "
        << thresholds.size() << " in all.\n\n"
        << "| rule | threshold | type | value | meaning |\n"
        << "|---|---|---|---|---|\n";
    for (const RuleThreshold& threshold : thresholds)
        out << "| " << code(ruleName(threshold.rule)) << " | " << code(threshold.name) << " | "
            << code(threshold.type) << " | " << code(threshold.value) << " | "
            << cell(threshold.meaning) << " |\n";

    out << "\n## Names of several rules\n\n"
        << "A rule split into the heuristics it gated keeps its name: in `VX_RULES_OFF` or in a "
           "saved table's `rulesOff` the name switches every one of them off.\n\n"
        << "| name | rules | what they are |\n"
        << "|---|---|---|\n";
    for (const RuleGroup& group : ruleGroups()) {
        std::string members;
        // The separator is chosen before the name is appended, so the first name gets none: two
        // rules a and b give "`a`, `b`".
        for (const Rule rule : group.rules.members())
            members += (members.empty() ? "" : ", ") + code(ruleName(rule));
        out << "| " << code(group.name) << " | " << members << " | " << cell(group.splitInto)
            << " |\n";
    }

    out << "\n## Removed names\n\n"
        << "Names that were rules once, and what replaced them. In `VX_RULES_OFF` or in a "
           "saved table's `rulesOff` such a name switches nothing off; the table still loads.\n\n"
        << "| name | module | replaced by |\n"
        << "|---|---|---|\n";
    for (const RemovedRuleName& gone : removedRuleNames())
        out << "| " << code(gone.name) << " | " << toRaw(gone.module) << " | "
            << cell(gone.replacedBy) << " |\n";
    return out.str();
}

// Group names come after the rules because VX_RULES_OFF takes them too; removed names are left out
// since they switch nothing off. Names stand bare, without code()'s backticks, and each ends its
// line, the last one included.
std::string names() {
    std::string list;
    for (const RuleRow& row : ruleCatalogue())
        list.append(row.name).append("\n");
    for (const RuleGroup& group : ruleGroups())
        list.append(group.name).append("\n");
    return list;
}

} // namespace vx::rulesdocument
