#pragma once

// The language a recognised page is written in, told from its words. Without
// language hints the recogniser reads a page in English first; a page whose
// words show another language it has a model for is read again in that
// language, so that "Kontoauszug", "Überweisung" or "Relevé" come out as
// printed.

#include <optional>
#include <string>
#include <vector>

namespace vx::LanguageGuess {

// The engine code ("deu", "fra", "spa", "por", "vie") of the language the words
// show, when they show one other than English clearly: at least three words of
// its statement vocabulary, two of them different, and more than any other
// language has. Nothing otherwise. Words are compared lower-cased and without
// the punctuation around them.
std::optional<std::string> guessedLanguageCode(const std::vector<std::string>& words);

} // namespace vx::LanguageGuess
