#pragma once

#include <string>
#include <vector>

#include "core/Geometry.h"

namespace vx::testing {

// The texts of fragments, in their order.
inline std::vector<std::string> fragmentTexts(const std::vector<TextFragment>& fragments) {
    std::vector<std::string> out;
    for (const auto& fragment : fragments)
        out.push_back(fragment.text);
    return out;
}

} // namespace vx::testing
