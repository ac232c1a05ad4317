#pragma once

// Conversions between the UTF-16 page text of the text layer and UTF-8.

#include <string>
#include <string_view>

namespace vx::ingest {

std::string toUtf8(std::u16string_view text);
std::u16string toUtf16(std::string_view text);
// Extended grapheme clusters, counted without a break iterator for plain ASCII.
int characterCount(std::u16string_view text);

} // namespace vx::ingest
