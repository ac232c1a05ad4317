#pragma once

#include <string>
#include <string_view>

namespace vx::CSVQuote {

// The field as it must appear in a delimited text file: wrapped in double
// quotes (with inner quotes doubled) when it holds a scalar of the separator,
// a double quote, a line feed or a carriage return, or begins or ends with
// white space; otherwise unchanged.
std::string quoteField(std::string_view field, std::string_view separator);

} // namespace vx::CSVQuote
