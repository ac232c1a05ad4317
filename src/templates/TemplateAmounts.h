#pragma once

// Money of a statement read by its template: cleaning a printed amount,
// placing a line's fragments into the template's columns, reading a row's
// debit, credit, amount and balance under the sign convention, the row tests
// the reader asks, and the repair of two currency amounts of neighbouring
// lines fused into one tall fragment.

#include <optional>
#include <string>
#include <vector>

#include "core/Table.h"
#include "platform/text/Regex.h"
#include "templates/StatementTemplate.h"

namespace vx::TemplateExtractor {

struct TemplateAmountText {
    std::string text;
    bool debitSuffix = false;  // "DR" or "OD" was removed
    bool creditSuffix = false; // "CR" was removed

    friend bool operator==(const TemplateAmountText&, const TemplateAmountText&) = default;
};

// Drops invisible glyphs (when filtering), trailing asterisks and a DR, OD or
// CR suffix; a trailing soft hyphen after a decimal amount stays as a minus
// sign while Rule::softHyphenAmount is on.
TemplateAmountText parseTemplateAmount(std::string_view text, bool filterInvisibleGlyphs);

// The value of one money text under the template's number conventions,
// signed by its suffix when `signedBySuffix`; nothing when it is no amount.
std::optional<double> templateMoneyValue(std::string_view text,
                                         const TemplateNumberConfig& numberConfig,
                                         bool signedBySuffix);

// The index of the first column of the role.
std::optional<std::size_t> firstColumnOfRole(const std::vector<TemplateColumn>& columns,
                                             ColumnRole role);

// One cell per column, in the columns' order, from one line's fragments.
// Nothing when the line cannot be placed: a fragment that fits two columns,
// or in strict mode a fragment across a column edge or outside every column.
std::optional<std::vector<Cell>> templateRowCells(const std::vector<TextFragment>& line,
                                                  const std::vector<TemplateColumn>& columns,
                                                  bool strict);

bool rowHasNonZeroDebitOrCredit(const std::optional<std::vector<Cell>>& cells,
                                const StatementTemplate& statementTemplate,
                                const std::vector<TemplateColumn>& columns);

// The signed value of the row's balance cell, or of its amount cell when
// the columns have no balance.
std::optional<double> rowBalanceValue(const std::optional<std::vector<Cell>>& cells,
                                      const std::vector<TemplateColumn>& columns,
                                      const TemplateNumberConfig& numberConfig);

// Whether the line, placed loosely, holds a readable money value.
bool rowHasAmount(const std::vector<TextFragment>& line, const std::vector<TemplateColumn>& columns,
                  const StatementTemplate& statementTemplate);

// The money and text of one row, read cell by cell.
struct TemplateRowMoney {
    std::optional<double> debit;  // magnitude
    std::optional<double> credit; // magnitude
    std::optional<double> amount; // signed; absent when the row has no money
    std::optional<double> balance;
    std::optional<std::string> dateText;
    std::vector<std::string> descriptionParts;
    bool unreadableMoney = false;
};

// `section` is the section the row lies in, if any: its amount role and sign
// override apply.
TemplateRowMoney readTemplateRowMoney(const std::vector<Cell>& cells,
                                      const std::vector<TemplateColumn>& columns,
                                      const StatementTemplate& statementTemplate,
                                      const TemplateSectionConfig* section);

bool isColumnCurrencyAmount(const TextFragment& fragment, const std::vector<double>& xRange,
                            const text::Regex& pattern);

struct GluedAmountSplit {
    std::vector<TextFragment> fragments;
    std::vector<TextFragment> made; // the fragments the split made
};

// Replaces a fragment that holds the amounts of two neighbouring lines of a
// right-aligned credit column, printed fused as one tall fragment, by one
// fragment per line; the upper one ends in a soft hyphen.
GluedAmountSplit splitCurrencyGluedAmounts(const std::vector<TextFragment>& fragments,
                                           const std::string& columnName,
                                           const StatementTemplate& statementTemplate,
                                           double minRightEdgeExtension);

} // namespace vx::TemplateExtractor
