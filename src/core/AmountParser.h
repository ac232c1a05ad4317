#pragma once

// The one reader of printed money amounts. Every stage that takes a value from
// a printed amount goes through here, so that one printed text has one value
// everywhere. The sign is the one the text carries (minus signs, parentheses,
// CR/DR/OD suffixes); column conventions are the caller's business.
//
// Rules read: "od-suffix" (a trailing " OD", overdrawn, reads as a debit) and
// "soft-hyphen-amount" (a trailing soft hyphen after a decimal amount reads as
// a minus sign).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx::AmountParser {

// The value of one amount cell, or nothing when the text is not an amount of an
// accepted shape. dotThousands: the column is known to write "." for thousands
// and "," for decimals (see usesDotThousands); pass false for text outside a table.
std::optional<double> parseAmount(std::string_view text, bool dotThousands);

// Whether a column of amount texts writes "." as the thousands separator. The
// first text that shows a dot decimal settles it as false.
bool usesDotThousands(const std::vector<std::string>& texts);

// The amount inside a cell or line that may also hold a currency code, a lone
// trailing dash, an instalment count ("3/12"), a misread "Cr" or one stray
// character. Two amounts are never chosen between.
std::optional<double> amountInText(std::string_view text, bool dotThousands);

// Whether a word is one of the misreadings of "Cr" that amountInText reads as a
// credit marker ("Or", "0r", "OR", "0R" and Cyrillic look-alikes).
bool isMisreadCreditMarker(std::string_view token);

} // namespace vx::AmountParser
