/*
 * Weighs CJK characters against all characters, by Unicode scalar, to decide which fragments of a
 * page survive. A Chinese, Japanese or Korean language hint returns the input before anything is
 * counted; otherwise one pass gathers page totals and a second judges each fragment, keeping the
 * order. Both passes rest on the same scalar test.
 */
#include "ocr/ScriptFilter.h"

#include <algorithm>
#include <array>

#include "platform/text/Text.h"

namespace vx::ScriptFilter {

namespace {

std::size_t countCJK(std::u32string_view scalars) {
    return static_cast<std::size_t>(std::count_if(scalars.begin(), scalars.end(), isCJKScalar));
}

// A page whose characters are more than this share CJK is kept whole when no
// language was asked for; otherwise a fragment more than fragmentCJKShare CJK
// is dropped. Reasons for the values not recorded.
constexpr double mostlyCJKShare = 0.5;
constexpr double fragmentCJKShare = 0.3;

} // namespace

bool isCJKScalar(char32_t s) {
    // Bounds are inclusive. Ideographic punctuation and fullwidth forms count too, so a fullwidth
    // digit is CJK, while halfwidth katakana from 0xFF61 on is not.
    return (s >= 0x3000 && s <= 0x303F) || (s >= 0x3040 && s <= 0x30FF) ||
           (s >= 0x3400 && s <= 0x4DBF) || (s >= 0x4E00 && s <= 0x9FFF) ||
           (s >= 0xAC00 && s <= 0xD7AF) || (s >= 0xF900 && s <= 0xFAFF) ||
           (s >= 0xFF00 && s <= 0xFF60);
}

std::string cjkScalars(std::string_view textValue) {
    std::string result;
    for (const char32_t scalar : text::ScalarsOf(textValue)) {
        if (isCJKScalar(scalar))
            text::appendUtf8(result, scalar);
    }
    return result;
}

std::vector<TextFragment> filterScript(const std::vector<TextFragment>& fragments,
                                       const std::vector<std::string>& languages) {
    static constexpr std::array<std::string_view, 3> cjkHints{"zh", "ja", "ko"};
    for (const auto& hint : languages) {
        // Two letters suffice, so "zh-Hans" matches "zh"; the comparison is case-sensitive.
        const std::string_view prefix = std::string_view(hint).substr(0, 2);
        if (std::find(cjkHints.begin(), cjkHints.end(), prefix) != cjkHints.end())
            return fragments;
    }
    // Decoded once and indexed like `fragments`, for the second pass.
    std::vector<std::u32string> scalars;
    scalars.reserve(fragments.size());
    std::size_t total = 0;
    std::size_t cjk = 0;
    for (const auto& fragment : fragments) {
        scalars.push_back(text::toScalars(fragment.text));
        total += scalars.back().size();
        cjk += countCJK(scalars.back());
    }
    // Requiring a character avoids dividing by zero.
    if (languages.empty() && total >= 1 &&
        static_cast<double>(cjk) / static_cast<double>(total) > mostlyCJKShare)
        return fragments;
    std::vector<TextFragment> kept;
    for (std::size_t i = 0; i < fragments.size(); ++i) {
        // Multiplying instead of dividing keeps an empty fragment (0 <= 0). One CJK character in
        // four stays (1 <= 1.2), one in three goes (1 > 0.9).
        if (static_cast<double>(countCJK(scalars[i])) <=
            fragmentCJKShare * static_cast<double>(scalars[i].size()))
            kept.push_back(fragments[i]);
    }
    return kept;
}

} // namespace vx::ScriptFilter
