#pragma once

// The one reader of printed money amounts: a cell's text to a signed value.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx::AmountParser {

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

} // namespace vx::AmountParser
