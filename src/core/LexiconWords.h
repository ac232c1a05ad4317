#pragma once

// The rows of the lexicon, as Lexicon.cpp prepares them. Only the lexicon
// reads them; everyone else asks Lexicon.h.

#include <span>
#include <string_view>

#include "core/Lexicon.h"

namespace vx::Lexicon {

// One meaning in one language: its phrases separated by "|", in the order
// they are tried, and what they stand for within the meaning. A row that
// excludes holds phrases that look like the meaning's and are not: a text
// they match is not matched by the meaning.
struct Row {
    Term term;
    Language language;
    std::string_view phrases;
    int value = 0;
    bool excludes = false;
};

std::span<const Row> rows();

} // namespace vx::Lexicon
