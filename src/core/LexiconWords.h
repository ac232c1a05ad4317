#pragma once

// The rows of the lexicon, as Lexicon.cpp prepares them. Only the lexicon
// reads them; everyone else asks Lexicon.h.

#include <span>
#include <string_view>

#include "core/Lexicon.h"

namespace vx::Lexicon {

// One meaning in one language: its phrases separated by "|", in the order
// they are tried, and what they stand for within the meaning.
struct Row {
    Term term;
    Language language;
    std::string_view phrases;
    int value = 0;
};

std::span<const Row> rows();

} // namespace vx::Lexicon
