#include "ocr/LanguageGuess.h"

#include <algorithm>
#include <array>
#include <set>
#include <string_view>

#include "core/Lexicon.h"
#include "platform/text/Text.h"

namespace vx::LanguageGuess {

namespace {

// The languages a page may be read again in, with their engine codes. The
// lexicon holds each one's words of statements, in the forms an English
// reading may give them too (accents dropped or kept).
constexpr std::array<std::pair<Lexicon::Language, std::string_view>, 5> languages{{
    {Lexicon::Language::german, "deu"},
    {Lexicon::Language::french, "fra"},
    {Lexicon::Language::spanish, "spa"},
    {Lexicon::Language::portuguese, "por"},
    {Lexicon::Language::vietnamese, "vie"},
}};

// A language is guessed from at least this many of its words on the page,
// at least minimumDistinctWords of them different. Reasons for the values not
// recorded.
constexpr int minimumHits = 3;
constexpr std::size_t minimumDistinctWords = 2;

std::string bareWord(std::string_view word) {
    const std::string_view trimmed =
        text::trim(word, [](char32_t c) { return !text::isLetter(c) && !text::isDecimalDigit(c); });
    return text::lowercased(trimmed);
}

} // namespace

std::optional<std::string> guessedLanguageCode(const std::vector<std::string>& words) {
    std::optional<std::string> best;
    int bestHits = 0;
    bool tie = false;
    for (const auto& [language, code] : languages) {
        int hits = 0;
        std::set<std::string> distinct;
        for (const auto& word : words) {
            const std::string bare = bareWord(word);
            if (!Lexicon::isWord(Lexicon::Term::languageHint, bare,
                                 Lexicon::Languages::only(language)))
                continue;
            ++hits;
            distinct.insert(bare);
        }
        if (hits < minimumHits || distinct.size() < minimumDistinctWords || hits < bestHits)
            continue;
        tie = hits == bestHits;
        bestHits = hits;
        best = std::string(code);
    }
    if (tie)
        return std::nullopt;
    return best;
}

} // namespace vx::LanguageGuess
