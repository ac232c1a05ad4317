#pragma once

// Unicode character properties beyond the general categories of Text.h.

namespace vx::text {

// The Alphabetic property: letters, letter numbers (Roman numerals) and the
// dependent vowel signs of Indic scripts, which the general category L misses.
bool isAlphabetic(char32_t c);
// Any Numeric_Type other than None: digits, other numbers, fractions, and the
// CJK ideographs that are numerals (such as U+4E09).
bool hasNumericType(char32_t c);

} // namespace vx::text
