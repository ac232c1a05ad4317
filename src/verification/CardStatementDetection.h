#pragma once

// Whether a document is a credit-card statement, which prints money owed:
// purchases raise its balance and payments lower it, the opposite of a bank
// account. Only evidence a bank statement cannot show decides: no running
// balance, a summary box that adds up the card way and not the bank way, or
// card phrases with printed totals that only the card reading matches, or
// with sections whose credits print with a minus.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Document.h"
#include "core/Table.h"
#include "statement/StatementTransaction.h"

namespace vx::StatementRules {

// Card phrases and dated lines under credit headings ("Credits", "Payments and
// credits") printed with a minus, while those under debit headings are not,
// make a card statement: a bank account never prints its money in as a minus
// (Rule::cardSignsBySections).

// The figures of a card statement's summary box, all magnitudes.
struct CardSummary {
    std::optional<double> opening;
    std::optional<double> closing;
    std::optional<double> debits;
    std::optional<double> credits;
    // The interest and fees the debits include, where the box prints any.
    std::optional<double> charges;

    friend bool operator==(const CardSummary&, const CardSummary&) = default;
};

bool isCardStatement(const Document& document);

// The summary box found around its first opening-balance line in the
// document's page lines (every page's text lines, in page order).
CardSummary readCardSummary(const std::vector<std::string>& lines);

// The magnitude of the first money amount in the text; nothing for a rate
// ("19.99%") or a figure that does not read.
std::optional<double> firstMoneyAmount(std::string_view text);

// A balance column beside a money column; never for an interest-rate table, a
// payment slip or a table without dated rows.
bool tableHasRunningBalance(const ExtractedTable& table);

// Every page's text lines, in page order.
std::vector<std::string> documentPageLines(const Document& document);

// The fragments' texts of each page joined with spaces, the pages with line
// feeds: where card phrases are looked for when card detection is switched off.
std::string documentFragmentText(const Document& document);

} // namespace vx::StatementRules
