/*
 * Finds phrases and vocabulary words in text whose words are split by spaces. A phrase search
 * narrows by byte set, then compares copies without spaces, and maps a match back to offsets in
 * the original text. Word lists take another path: brokenRuns picks the neighbours that spell a
 * vocabulary word, and rejoinedWords merges them. With Rule::brokenWords off, only unbroken
 * phrases are found and word lists come back unchanged.
 */
#include "core/BrokenWords.h"

#include <algorithm>

#include "core/RuleSwitch.h"
#include "platform/text/Text.h"

namespace vx::BrokenWords {
namespace {

// A word broken into more pieces than this is not looked for.
constexpr std::size_t maxPieces = 8;

// A word set with every letter apart ("h i s t o r i c o") is looked for
// over this many letters.
constexpr std::size_t maxLetters = 16;

bool isOneCharacter(std::string_view piece) {
    return text::graphemeCount(piece) == 1;
}

bool isWordCharacter(char32_t c) {
    return text::isLetterOrDigit(c);
}

bool startsWithWordCharacter(std::string_view value) {
    std::size_t offset = 0;
    return !value.empty() && isWordCharacter(text::detail::decodeAt(value, offset));
}

// False for an empty value, so the start of the searched text counts as a word edge; its
// counterpart does the same for the end.
bool endsWithWordCharacter(std::string_view value) {
    std::size_t end = value.size();
    return !value.empty() && isWordCharacter(text::detail::decodeBefore(value, end));
}

// Whether a match may begin at `begin` and end at `end`: where the phrase
// opens or closes on a letter or digit, the text must not go on with one.
bool onWordEdges(std::string_view text, std::size_t begin, std::size_t end,
                 std::string_view phrase) {
    // Looking for "paid" in "unpa id" fails here, because the match would begin right after the
    // "n".
    if (startsWithWordCharacter(phrase) && endsWithWordCharacter(text.substr(0, begin)))
        return false;
    return !(endsWithWordCharacter(phrase) && startsWithWordCharacter(text.substr(end)));
}

} // namespace

const std::string& SearchedText::spaceless() const {
    leaveOutSpaces();
    return spaceless_;
}

const std::vector<std::size_t>& SearchedText::origins() const {
    leaveOutSpaces();
    return origins_;
}

const ByteSet& SearchedText::bytes() const {
    if (!bytes_) {
        bytes_.emplace();
        for (const char c : text_)
            bytes_->add(static_cast<unsigned char>(c));
    }
    return *bytes_;
}

// Fills both members in one pass so that they stay parallel: "a bc" gives "abc" and origins 0, 2,
// 3. The flag is needed because a text of spaces alone leaves both empty even when done. Only the
// plain space is dropped.
void SearchedText::leaveOutSpaces() const {
    if (made_)
        return;
    made_ = true;
    spaceless_.reserve(text_.size());
    origins_.reserve(text_.size());
    for (std::size_t i = 0; i < text_.size(); ++i) {
        if (text_[i] == ' ')
            continue;
        spaceless_ += text_[i];
        origins_.push_back(i);
    }
}

SoughtPhrase::SoughtPhrase(std::string_view phrase)
    : phrase_(phrase) {
    spaceless_.reserve(phrase.size());
    for (const char c : phrase) {
        if (c == ' ')
            continue;
        spaceless_ += c;
        bytes_.add(static_cast<unsigned char>(c));
    }
}

std::optional<Span> findPhrase(const SearchedText& searched, const SoughtPhrase& sought) {
    // Whole or with its words broken, the phrase has every byte but its spaces
    // in the text.
    if (!searched.bytes().holdsAll(sought.bytes()))
        return std::nullopt;
    const std::string_view text = searched.text();
    const std::string_view phrase = sought.text();
    const std::string_view wanted = sought.spaceless();
    // A phrase printed whole is in the text without spaces as well, so where
    // the text without spaces lacks the phrase without them, it lacks both.
    std::size_t first = std::string::npos;
    // A text without spaces has no broken words, so the copy is not built for it. The check on
    // wanted also keeps the index of the last matched byte below from running under zero.
    if (RuleSwitch::isRuleEnabled(Rule::brokenWords) && text.find(' ') != std::string_view::npos &&
        !wanted.empty()) {
        first = searched.spaceless().find(wanted);
        if (first == std::string::npos)
            return std::nullopt;
    }
    // A phrase printed whole is taken wherever its bytes stand, even inside a longer word; word
    // edges are asked for only when spaces had to be ignored.
    if (const std::size_t at = text.find(phrase); at != std::string_view::npos)
        return Span{at, at + phrase.size()};
    if (first == std::string::npos)
        return std::nullopt;
    const std::string& folded = searched.spaceless();
    const std::vector<std::size_t>& origin = searched.origins();
    // A match refused at its edges does not end the search; stepping by one byte also tries
    // matches that overlap it.
    for (std::size_t at = first; at != std::string::npos; at = folded.find(wanted, at + 1)) {
        const std::size_t begin = origin[at];
        // Taken from the last matched byte, not the one after it, which may not exist or may lie
        // beyond further spaces. "Paid out" in "Paid o ut" ends at origin 8, giving the span 0 to
        // 9.
        const std::size_t end = origin[at + wanted.size() - 1] + 1;
        if (onWordEdges(text, begin, end, phrase))
            return Span{begin, end};
    }
    return std::nullopt;
}

std::optional<Span> findPhrase(const SearchedText& searched, std::string_view phrase) {
    return findPhrase(searched, SoughtPhrase(phrase));
}

std::optional<Span> findPhrase(std::string_view text, std::string_view phrase) {
    // The spaceless copy lives for this call only; to look for several phrases, build one
    // SearchedText and pass it.
    return findPhrase(SearchedText(text), phrase);
}

bool containsPhrase(const SearchedText& text, const SoughtPhrase& phrase) {
    return findPhrase(text, phrase).has_value();
}

bool containsPhrase(const SearchedText& text, std::string_view phrase) {
    return findPhrase(text, phrase).has_value();
}

bool containsPhrase(std::string_view text, std::string_view phrase) {
    return findPhrase(SearchedText(text), phrase).has_value();
}

std::vector<Run> brokenRuns(const std::vector<std::string>& words,
                            const std::unordered_set<std::string>& vocabulary) {
    std::vector<Run> runs;
    if (words.size() < 2 || !RuleSwitch::isRuleEnabled(Rule::brokenWords))
        return runs;
    const bool letterSpaced = RuleSwitch::isRuleEnabled(Rule::letterSpacedWords);
    // Goes left to right and resumes behind each run found, so runs are ascending and never share
    // a word, as rejoinedWords needs.
    for (std::size_t i = 0; i < words.size();) {
        std::string run = words[i];
        bool allKnown = vocabulary.contains(run);
        bool lettersApart = letterSpaced && isOneCharacter(run);
        std::size_t last = i;
        for (std::size_t j = i + 1; j < words.size(); ++j) {
            lettersApart = lettersApart && isOneCharacter(words[j]);
            // The longer limit holds only while every piece so far is one character; a longer
            // piece past the eighth word ends the search at once.
            if (j >= i + (lettersApart ? maxLetters : maxPieces))
                break;
            run += words[j];
            allKnown = allKnown && vocabulary.contains(words[j]);
            // Keeps going after a hit, so a longer word wins over a shorter one. One unknown piece
            // is enough to allow joining: "in", "co", "me" become "income" if "co" is not in the
            // vocabulary but "income" is.
            if (!allKnown && vocabulary.contains(run))
                last = j;
        }
        if (last != i)
            runs.push_back({i, last});
        i = last + 1;
    }
    return runs;
}

std::vector<std::string> rejoinedWords(const std::vector<std::string>& words,
                                       const std::unordered_set<std::string>& vocabulary) {
    const std::vector<Run> runs = brokenRuns(words, vocabulary);
    if (runs.empty())
        return words;
    std::vector<std::string> joined;
    joined.reserve(words.size());
    const auto word = [&words](std::size_t index) {
        return words.begin() + static_cast<std::ptrdiff_t>(index);
    };
    // The first word not yet copied; the words between two runs are copied as they are.
    std::size_t next = 0;
    for (const Run& run : runs) {
        joined.insert(joined.end(), word(next), word(run.first));
        std::string whole;
        for (std::size_t k = run.first; k <= run.last; ++k)
            whole += words[k];
        joined.push_back(std::move(whole));
        next = run.last + 1;
    }
    joined.insert(joined.end(), word(next), words.end());
    return joined;
}

} // namespace vx::BrokenWords
