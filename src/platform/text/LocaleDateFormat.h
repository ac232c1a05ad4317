#pragma once

// The date formats a locale prefers, from ICU's pattern generator.

#include <optional>
#include <string>
#include <string_view>

namespace vx::text {

// The locale the process runs in (ICU's default, set from LANG / LC_ALL), as
// an ICU locale id such as "en_US".
std::string currentLocaleName();

// The locale's best date pattern for a skeleton such as "Md" (month and day):
// "M/d" for en_US, "dd/MM" for en_GB. Nothing when ICU offers no pattern.
std::optional<std::string> localeDatePattern(std::string_view skeleton,
                                             std::string_view localeName);

// The date of the moment (seconds since 1970, UTC) in the locale's medium style,
// month abbreviated and no time ("Mar 4, 2026" in en_US), in the process's time
// zone. Empty when ICU cannot format it.
std::string mediumDate(double unixSeconds, std::string_view localeName);

} // namespace vx::text
