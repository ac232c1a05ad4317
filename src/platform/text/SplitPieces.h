#pragma once

// Splitting at exact separator characters, as opposed to splitWhitespace:
// a tab or a line break inside a piece stays part of it.

#include <string_view>
#include <vector>

namespace vx::text {

// The non-empty pieces between separators, in order; views into the text.
std::vector<std::string_view> splitPieces(std::string_view text, char separator);
// The same, parting the text at any of the separator characters.
std::vector<std::string_view> splitPieces(std::string_view text, std::string_view separators);

} // namespace vx::text
