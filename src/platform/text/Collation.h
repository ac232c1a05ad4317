#pragma once

// Text compared and lower-cased the way the user's current locale does it (ICU's
// default locale, set from LANG / LC_ALL), for names shown in sorted lists.

#include <string>
#include <string_view>

namespace vx::text {

// A key whose byte order (std::string's <) is the order in which a file manager
// lists names in the current locale: letter case ignored, runs of digits
// compared by their numeric value ("File 2" before "File 10"). Texts it finds
// equal get equal keys, so callers break ties themselves.
std::string localeSortKey(std::string_view text);

// Lower case under the rules of the current locale (a Turkish "I" becomes a
// dotless "ı" there).
std::string lowercasedInCurrentLocale(std::string_view text);

} // namespace vx::text
