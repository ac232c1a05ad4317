#include "statement/KeyValueMetadata.h"

#include <string>
#include <unordered_map>
#include <utility>

#include "core/Lexicon.h"
#include "platform/text/Text.h"

namespace vx::KeyValueMetadata {

namespace {

// The longest text (in characters) read as a field's label, the most it may
// run on past the label word it starts with, and the longest value. Reasons
// for the values not recorded.
constexpr int maxLabelCharacters = 28;
constexpr int maxLabelSuffixCharacters = 4;
constexpr int maxValueCharacters = 80;

// The digits a statement period's value holds at least, and those of an
// account, sort code or routing number. Reasons for the values not recorded.
constexpr int fewestPeriodDigits = 2;
constexpr int fewestNumberDigits = 4;

// The lexicon's labels of each field, searched in this order.
const std::vector<std::pair<Field, Lexicon::Term>>& labelTerms() {
    static const std::vector<std::pair<Field, Lexicon::Term>> terms{
        {Field::account, Lexicon::Term::accountNumberLabel},
        {Field::statementPeriod, Lexicon::Term::periodLabel},
        {Field::accountHolder, Lexicon::Term::accountHolderLabel},
        {Field::sortCode, Lexicon::Term::sortCodeLabel},
        {Field::routingNumber, Lexicon::Term::routingNumberLabel},
    };
    return terms;
}

bool isLabelPadding(char32_t c) {
    return c == U' ' || c == U':' || c == U'.' || c == U'-' || c == U'\t';
}

template <typename Predicate> int countScalars(std::string_view value, Predicate test) {
    int count = 0;
    for (const char32_t c : text::ScalarsOf(value))
        if (test(c))
            ++count;
    return count;
}

using FactsFound = std::unordered_map<Field, std::string>;

// Records the value for the field when it is still open and the value is plausible.
bool recordIfPlausible(FactsFound& facts, Field field, std::string_view value) {
    const std::string_view trimmed = text::trimWhitespace(value);
    if (!isPlausibleFieldValue(trimmed, field))
        return false;
    facts.emplace(field, std::string(trimmed));
    return true;
}

void readRow(const std::vector<std::string>& row, FactsFound& facts) {
    for (std::size_t index = 0; index < row.size(); ++index) {
        const std::string& cellText = row[index];
        if (const auto colon = cellText.find(':'); colon != std::string::npos) {
            const auto field = labelField(std::string_view(cellText).substr(0, colon));
            if (field && !facts.contains(*field) &&
                recordIfPlausible(facts, *field, std::string_view(cellText).substr(colon + 1)))
                continue;
        }
        const auto field = labelField(cellText);
        if (!field || facts.contains(*field))
            continue;
        // The first non-empty cell to the right decides, whether or not it fits;
        // it is then read in its own turn as a possible label.
        for (std::size_t right = index + 1; right < row.size(); ++right) {
            if (text::trimWhitespace(row[right]).empty())
                continue;
            recordIfPlausible(facts, *field, row[right]);
            break;
        }
    }
}

void takeIfAbsent(std::optional<std::string>& target, FactsFound& facts, Field field) {
    if (target)
        return;
    if (const auto found = facts.find(field); found != facts.end())
        target = std::move(found->second);
}

} // namespace

std::optional<Field> labelField(std::string_view value) {
    const std::string lowered = Lexicon::folded(value);
    const std::string_view label = text::trim(lowered, isLabelPadding);
    if (label.empty())
        return std::nullopt;
    const int length = text::graphemeCount(label);
    if (length > maxLabelCharacters)
        return std::nullopt;
    for (const auto& [field, term] : labelTerms()) {
        for (const auto& candidate : Lexicon::phrases(term)) {
            if (label.starts_with(candidate.folded) &&
                length - text::graphemeCount(candidate.folded) <= maxLabelSuffixCharacters)
                return field;
        }
    }
    return std::nullopt;
}

bool isPlausibleFieldValue(std::string_view value, Field field) {
    const std::string_view trimmed = text::trimWhitespace(value);
    if (trimmed.empty() || text::graphemeCount(trimmed) > maxValueCharacters || labelField(trimmed))
        return false;
    switch (field) {
    case Field::statementPeriod:
        return countScalars(trimmed, text::isNumeric) >= fewestPeriodDigits;
    case Field::accountHolder:
        return countScalars(trimmed, text::isLetter) >= 1;
    case Field::account:
    case Field::sortCode:
    case Field::routingNumber:
        return countScalars(trimmed, text::isNumeric) >= fewestNumberDigits;
    }
    return false;
}

namespace {

void readTableFacts(const ExtractedTable& table, FactsFound& facts) {
    for (const auto& row : table.textGrid())
        readRow(row, facts);
}

std::optional<DocumentMetadata> withFactsFound(const std::optional<DocumentMetadata>& existing,
                                               FactsFound facts) {
    DocumentMetadata metadata = existing.value_or(DocumentMetadata{});
    if (const auto holder = facts.find(Field::accountHolder); holder != facts.end())
        metadata.accountHolder = std::move(holder->second);
    takeIfAbsent(metadata.account, facts, Field::account);
    takeIfAbsent(metadata.statementPeriod, facts, Field::statementPeriod);
    takeIfAbsent(metadata.sortCode, facts, Field::sortCode);
    takeIfAbsent(metadata.routingNumber, facts, Field::routingNumber);

    if (metadata.isEmpty())
        return std::nullopt;
    return metadata;
}

} // namespace

std::optional<DocumentMetadata>
extractKeyValueMetadata(const std::optional<DocumentMetadata>& existing,
                        const std::vector<ExtractedTable>& tables) {
    FactsFound facts;
    for (const auto& table : tables)
        readTableFacts(table, facts);
    return withFactsFound(existing, std::move(facts));
}

std::optional<DocumentMetadata>
extractKeyValueMetadataOfPages(const std::optional<DocumentMetadata>& existing,
                               const std::vector<Page>& pages) {
    FactsFound facts;
    for (const auto& page : pages)
        for (const auto& table : page.tables)
            readTableFacts(table, facts);
    return withFactsFound(existing, std::move(facts));
}

} // namespace vx::KeyValueMetadata
