#pragma once

// Texts made of parts, each part drawn from a few choices: texts in a shape and
// near it, for comparing a reader with the pattern it stands for. The same
// texts are drawn on every run.

#include <cstddef>
#include <random>
#include <string>
#include <vector>

namespace vx::testing {

inline std::vector<std::string> drawnTexts(const std::vector<std::vector<std::string>>& parts,
                                           int count) {
    std::mt19937 draw(20261216);
    std::vector<std::string> texts;
    for (int n = 0; n < count; ++n) {
        std::string text;
        for (const auto& choices : parts)
            text +=
                choices[std::uniform_int_distribution<std::size_t>(0, choices.size() - 1)(draw)];
        texts.push_back(std::move(text));
    }
    return texts;
}

} // namespace vx::testing
