#pragma once

// Whether a statement prints its numeric dates month first (03/04 is March 4)
// or day first (April 3). The statement's own dates decide when they can; the
// user's preference, bank identifiers, currency signs and the locale decide
// the rest, in that order, so that a preference never overrides a date the
// document proves.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Document.h"
#include "core/Json.h"
#include "core/Table.h"
#include "platform/settings/Settings.h"

namespace vx {

// `automatic` stands for the raw value "auto", which C++ keeps for itself.
enum class DateOrderPreference { automatic, monthFirst, dayFirst };

template <> struct EnumTraits<DateOrderPreference> {
    static constexpr std::array<EnumEntry<DateOrderPreference>, 3> entries{{
        {DateOrderPreference::automatic, "auto"},
        {DateOrderPreference::monthFirst, "monthFirst"},
        {DateOrderPreference::dayFirst, "dayFirst"},
    }};
};

// The text of the settings picker: "Auto", "MM/DD (US)", "DD/MM (UK)".
std::string_view label(DateOrderPreference preference);

namespace StatementVerifier {

// Votes of the first token of each text: 13/05 is day first, 05/13 month
// first. Texts with a currency or percent sign and dashed dates with a
// two-digit year do not vote. An answer needs `minimumVotes` on one side and
// none on the other.
std::optional<bool> dateOrderVote(const std::vector<std::string>& texts, int minimumVotes);

} // namespace StatementVerifier

namespace DateOrder {

// The stored preference: "dateOrderPreference", else the older
// "DateOrderPreference"; anything unrecognised is `automatic`.
DateOrderPreference storedPreference(const Settings& defaults);

// The non-empty trimmed body texts of every date column, table by table.
std::vector<std::string> dateColumnTexts(const std::vector<ExtractedTable>& tables);
// The first word of every cell outside the money columns (header rows
// included) that is date-shaped and not a short decimal such as 12.50.
std::vector<std::string> dateShapedTokens(const std::vector<ExtractedTable>& tables);
// "5", "05.", "21st": a day number from 1 to 31.
bool isDayToken(std::string_view text);
// "12 Jan 2024" votes day first, "Jan 12, 2024" month first.
std::optional<bool> monthNameTokenOrder(const std::vector<std::string>& texts);
// Spelled dates anywhere in the texts ("on 12 March 2024", "March 12, 2024").
std::optional<bool> spelledDateOrder(const std::vector<std::string>& texts);

// The order the statement's printed dates prove, or nothing when they leave it open.
std::optional<bool> printedDateOrder(const Document& document,
                                     const std::vector<ExtractedTable>& tables);

// The order of the locale's month-day format ("M/d" is month first); nothing
// when the locale has no such format.
std::optional<bool> localeMonthFirst(std::string_view localeName);

// The order for a document whose dates leave it open: the preference (the
// stored one when none is given), then bank identifiers, currency signs and
// the locale (the process's own when none is given). Always answers.
bool inferDateOrder(const Document& document, std::optional<DateOrderPreference> preference,
                    const Settings& defaults,
                    std::optional<std::string_view> localeName = std::nullopt);

struct SettledDateOrder {
    bool monthFirst = false;
    std::optional<bool> inferredMonthFirst; // what the printed dates proved
    friend bool operator==(const SettledDateOrder&, const SettledDateOrder&) = default;
};

// The statement analysis' order for a document: the caller's override, else
// the printed dates, else the inference (Rule::dateOrderFallback); with
// that rule off, the date-shaped tokens or day first.
SettledDateOrder settleDateOrder(const Document& document,
                                 const std::vector<ExtractedTable>& tables,
                                 std::optional<bool> monthFirstOverride,
                                 std::optional<DateOrderPreference> preference,
                                 const Settings& defaults,
                                 std::optional<std::string_view> localeName = std::nullopt);

} // namespace DateOrder
} // namespace vx
