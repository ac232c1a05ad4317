/*
 * Decides whether a line is the table's column header and whether a row only carries on the
 * description above it. For the header test the line's fragments are sorted left to right, and
 * each expected label is looked for among runs of neighbouring fragments, with a position check
 * against its column. The continuation test works on cells already assigned to columns: it looks
 * at which of them hold text and, for one rule, at the indent. Neither keeps state between calls.
 */
#include "templates/TemplateRowKinds.h"

#include <algorithm>

#include "core/RuleSwitch.h"
#include "core/RuleThresholds.h"
#include "platform/text/Text.h"
#include "templates/TemplateCriteria.h"

namespace vx::TemplateExtractor {

namespace {

// A header label stands under its column when its centre lies within this of
// the column's range; a line is indented when it starts more than indentSlack
// right of the reference (page widths). Reasons for the values not recorded.
constexpr double headerLabelSlack = 0.015;
constexpr double indentSlack = 0.005;

// A column label as the header test compares it: trimmed, and lowercased once.
struct HeaderLabel {
    explicit HeaderLabel(std::string_view label)
        : text(text::trimWhitespace(label))
        , lowered(text::lowercased(text))
        , ascii(text::isAscii(text)) {}

    // Declared first because members initialise in this order and the other two are computed from
    // it. It is a view, so the string given as the label must outlive this object.
    std::string_view text;
    std::string lowered;
    bool ascii;
};

// Whether the lowercased texts agree up to `length` bytes; both ASCII.
bool asciiPrefixesAgree(std::string_view a, std::string_view b, std::size_t length) {
    // Indexing is unchecked, so `length` must not exceed the size of either text; the callers
    // compare sizes first.
    for (std::size_t i = 0; i < length; ++i)
        if (text::asciiLowercased(a[i]) != text::asciiLowercased(b[i]))
            return false;
    return true;
}

// The run names the label, or the label with a plural "s" added or dropped.
bool labelMatchesRun(std::string_view run, const HeaderLabel& label) {
    if (label.ascii && text::isAscii(run)) {
        // The same answers as below, without converting the texts.
        const std::string_view name = label.text;
        if (run.size() == name.size())
            return asciiPrefixesAgree(run, name, run.size());
        // Run "Debits" against label "Debit": 6 = 5 + 1, the last letter is "s" and the first five
        // agree, so they match. The next test handles the reverse, "Credit" against "Credits".
        if (run.size() == name.size() + 1)
            return text::asciiLowercased(run.back()) == 's' &&
                   asciiPrefixesAgree(run, name, name.size());
        if (name.size() == run.size() + 1)
            return text::asciiLowercased(name.back()) == 's' &&
                   asciiPrefixesAgree(run, name, run.size());
        return false;
    }
    if (text::equalsIgnoringCase(run, label.text))
        return true;
    // Lowercasing can change the byte length of non-ASCII text, so whole lowered strings are
    // compared here rather than sizes and prefixes.
    const std::string a = text::lowercased(run);
    const std::string& b = label.lowered;
    return a == b + "s" || b == a + "s";
}

bool findsLabel(const std::vector<const TextFragment*>& line, const HeaderLabel& label,
                const TemplateColumn* column, std::size_t maximumRun) {
    std::string run;
    // Tries each fragment as a start and adds its right neighbours one at a time: for label "Value
    // Date" the run "Value" fails and "Value Date" matches.
    for (std::size_t start = 0; start < line.size(); ++start) {
        run.clear();
        double left = line[start]->provenance.bbox.x;
        double right = line[start]->provenance.bbox.maxX();
        for (std::size_t length = 1; length <= maximumRun && start + length <= line.size();
             ++length) {
            const auto& fragment = *line[start + length - 1];
            if (length > 1)
                run += ' ';
            run += fragment.text;
            left = std::min(left, fragment.provenance.bbox.x);
            right = std::max(right, fragment.provenance.bbox.maxX());
            if (!labelMatchesRun(text::trimWhitespace(run), label))
                continue;
            // Without a usable range the text alone decides.
            if (!column || column->xRange.size() != 2)
                return true;
            // With range 0.10 to 0.30 the centre may lie between 0.085 and 0.315. A label from
            // 0.28 to 0.34 has centre 0.31 and passes; one from 0.30 to 0.36 has 0.33, and the
            // search goes on for the same label elsewhere on the line.
            const double centre = (left + right) / 2;
            if (centre >= column->xRange[0] - headerLabelSlack &&
                centre <= column->xRange[1] + headerLabelSlack)
                return true;
        }
    }
    return false;
}

} // namespace

bool isTemplateColumnHeaderLine(const std::vector<TextFragment>& fragments,
                                const StatementTemplate& statementTemplate,
                                const std::vector<TemplateColumn>& columns) {
    std::vector<const std::vector<std::string>*> lists;
    // Empty lists are left out: with no label to miss, `all` would stay true and every line would
    // pass as a header.
    if (!statementTemplate.matching.headerSignature.empty())
        lists.push_back(&statementTemplate.matching.headerSignature);
    std::vector<std::string> names;
    for (const auto& column : columns)
        names.push_back(column.name);
    if (!names.empty())
        lists.push_back(&names);
    std::vector<const TextFragment*> line;
    line.reserve(fragments.size());
    for (const auto& fragment : fragments)
        line.push_back(&fragment);
    std::stable_sort(line.begin(), line.end(), [](const auto* a, const auto* b) {
        return a->provenance.bbox.x < b->provenance.bbox.x;
    });
    const std::size_t maximumRun = RuleSwitch::isRuleEnabled(Rule::templateHeaderWordRuns)
                                       ? threshold::templateHeaderWordRuns::longestRun
                                       : TemplateCriteria::longestHeaderRun;
    for (const auto* list : lists) {
        const auto& labels = *list;
        bool all = true;
        for (std::size_t v = 0; v < labels.size() && all; ++v) {
            // Label v is tied to column v by position. A signature word beyond the last column has
            // no column and may stand anywhere on the line.
            const TemplateColumn* column = v < columns.size() ? &columns[v] : nullptr;
            all = findsLabel(line, HeaderLabel(labels[v]), column, maximumRun);
        }
        if (all)
            return true;
    }
    return false;
}

bool isTemplateContinuationRow(const std::vector<Cell>& cells,
                               const std::vector<TemplateColumn>& columns, RowContinuationRule rule,
                               std::optional<double> indentReference) {
    if (rule != RowContinuationRule::missingDateAndAmount &&
        rule != RowContinuationRule::indentation)
        return false;
    std::optional<std::size_t> dateColumn;
    std::optional<std::size_t> descriptionColumn;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (!dateColumn && columns[i].role == ColumnRole::date)
            dateColumn = i;
        if (!descriptionColumn && columns[i].role == ColumnRole::description)
            descriptionColumn = i;
    }
    const auto hasText = [&](std::size_t index) {
        // A row may have fewer cells than there are columns; the absent ones count as empty.
        return index < cells.size() && cells[index].text.has_value();
    };
    if (!descriptionColumn || !hasText(*descriptionColumn))
        return false;
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (isMoneyRole(columns[i].role) && hasText(i))
            return false;
    const bool dated = dateColumn && hasText(*dateColumn);
    // Without a date column `dated` is false, so a row with a description and no money continues.
    if (rule == RowContinuationRule::missingDateAndAmount)
        return !dated;
    if (dated || !indentReference)
        return false;
    const auto& fragments = cells[*descriptionColumn].fragments;
    if (fragments.empty())
        return false;
    // Takes the leftmost edge of all fragments, so their order in the cell does not matter.
    double left = fragments.front().provenance.bbox.x;
    for (const auto& fragment : fragments)
        left = std::min(left, fragment.provenance.bbox.x);
    // With reference 0.120, a left edge of 0.130 is indented (past 0.125) and one of 0.124 is not.
    return left > *indentReference + indentSlack;
}

} // namespace vx::TemplateExtractor
