#pragma once

// The key facts a statement prints in label and value cells: "Account number:
// 12345678" in one cell, or a cell "Sort code" followed by a cell "12-34-56".
// They are read from the tables of every page and added to the facts the page
// furniture gave.

#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "core/Document.h"
#include "core/Json.h"
#include "core/Table.h"

namespace vx {

namespace KeyValueMetadata {

enum class Field { account, statementPeriod, accountHolder, sortCode, routingNumber };

} // namespace KeyValueMetadata

template <> struct EnumTraits<KeyValueMetadata::Field> {
    static constexpr std::array<EnumEntry<KeyValueMetadata::Field>, 5> entries{{
        {KeyValueMetadata::Field::account, "account"},
        {KeyValueMetadata::Field::statementPeriod, "statementPeriod"},
        {KeyValueMetadata::Field::accountHolder, "accountHolder"},
        {KeyValueMetadata::Field::sortCode, "sortCode"},
        {KeyValueMetadata::Field::routingNumber, "routingNumber"},
    }};
};

namespace KeyValueMetadata {

// `existing` with the facts found in the tables' label cells. The first
// candidate for a field in table, row and cell order is the one taken. A holder
// found in the tables replaces the existing one; every other fact already known
// stays. Header and footer lines pass through. Nothing when the result holds no
// fact and no line.
std::optional<DocumentMetadata>
extractKeyValueMetadata(const std::optional<DocumentMetadata>& existing,
                        const std::vector<ExtractedTable>& tables);
// The same over the tables of the pages, in page order.
std::optional<DocumentMetadata>
extractKeyValueMetadataOfPages(const std::optional<DocumentMetadata>& existing,
                               const std::vector<Page>& pages);

// The field a label text names: the text lower-cased and trimmed of spaces,
// colons, full stops, hyphens and tabs equals a label, or starts with one and
// is at most four characters longer ("account no.1", not "account number (gbp)").
std::optional<Field> labelField(std::string_view text);

// Whether a text can be the field's value: at most 80 characters, not itself a
// label, and holding a letter (holder), two numeric characters (period) or four
// (account, sort code, routing number).
bool isPlausibleFieldValue(std::string_view text, Field field);

} // namespace KeyValueMetadata

} // namespace vx
