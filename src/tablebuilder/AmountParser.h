#pragma once

<<<<<<< HEAD
// The one reader of printed money amounts: a cell's text to a signed value.
=======
// The one reader of printed money amounts. Every stage that takes a value from
// a printed amount goes through here, so that one printed text has one value
// everywhere. The sign is the one the text carries (minus signs, parentheses,
// CR/DR/OD suffixes); column conventions are the caller's business.
//
// Rules read: "od-suffix" (a trailing " OD", overdrawn, reads as a debit) and
// "soft-hyphen-amount" (a trailing soft hyphen after a decimal amount reads as
// a minus sign).
>>>>>>> main

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx::AmountParser {

<<<<<<< HEAD
// The value a printed amount cell shows, signed by a minus sign, parentheses,
// a trailing minus or a CR/DR suffix (" OD" too while "od-suffix" is on).
// `dotThousands` reads a full stop followed by three digits as a thousands
// separator, for columns that write 1.234,56. Nothing when the text is not an
// amount of an accepted shape; texts longer than 32 characters never are.
std::optional<double> parseAmount(std::string_view text, bool dotThousands);

// Whether a column of texts writes "." between thousands and "," before
// decimals: true on several dot groups or a form like 1.234,56, false as soon
// as one text reads as a dot-decimal amount.
bool usesDotThousands(const std::vector<std::string>& texts);

=======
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

>>>>>>> main
} // namespace vx::AmountParser
