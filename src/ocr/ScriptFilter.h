#pragma once

// Drops OCR words made mostly of Chinese, Japanese or Korean characters from
// pages not written in those scripts.

#include <string>
#include <vector>

#include "core/Geometry.h"

namespace vx::ScriptFilter {

std::vector<TextFragment> filterScript(const std::vector<TextFragment>& fragments,
                                       const std::vector<std::string>& languages);
bool isCJKScalar(char32_t scalar);
std::string cjkScalars(std::string_view text);

} // namespace vx::ScriptFilter
