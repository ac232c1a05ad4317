#pragma once

// The one reader of printed money amounts. Every stage that takes a value from
// a printed amount goes through here, so that one printed text has one value
// everywhere. The sign is the one the text carries (minus signs, parentheses,
// CR/DR/OD suffixes); column conventions are the caller's business.
//
// A trailing " OD" (overdrawn) reads as a debit while Rule::odSuffix is on,
// and a trailing soft hyphen after a decimal amount as a minus sign while
// Rule::softHyphenAmount is on.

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

// -1 for a decimal amount followed by one space and "S" (Soll, a debit), +1 for
// one followed by " H" (Haben, a credit), as German statements print them
// ("100,95 S", "3.612,70 H"); nothing otherwise, or while Rule::shSuffix is off.
// Upper-case letters only: callers that fold case pass the folded text.
std::optional<int> signLetterSuffix(std::string_view text);

// The text of a two-decimal amount whose debit letter OCR read as a trailing
// digit 5 ("100,485" or "100,48 5" for "100,48 S"), with the letter put back
// ("100,48 S"); nothing for any other text, or while Rule::shLetterDigit is off.
// With dotThousands the decimal mark must be a comma. Only a column whose
// amounts print the letters may ask: elsewhere the digit is a digit.
std::optional<std::string> debitLetterReadAsFive(std::string_view text, bool dotThousands);

// Whether a text ends in a two-decimal amount and a debit or credit letter, with
// or without the space ("100,95 S", "676,31H").
bool endsWithSignLetter(std::string_view text);

// The value of a figure whose decimal mark a scan lost ("1.93458 H" for
// "1.934,58 H", "193458"): its digits with two decimals, signed by a trailing
// S or H. Nothing for a text with a decimal mark or letters, or while
// Rule::lostDecimalMark is off. A guess on its own: callers take it only where
// the balance proves it.
std::optional<double> lostDecimalMarkReading(std::string_view text);

// Whether a decimal amount is followed by one space and "D", as statements
// mark an overdrawn balance ("916.42 D"); false while Rule::dSuffix is off.
// Upper-case letters only, as signLetterSuffix.
bool isOverdrawnLetterSuffix(std::string_view text);

} // namespace vx::AmountParser
