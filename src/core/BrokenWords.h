#pragma once

// Words that a text layer breaks with spaces inside them. Some statements set
// their headings and labels with gaps between letters that read as spaces
// ("Paym e nts In", "Paid o ut", "Ope ning Balance"). The look-ups here find a
// phrase or a keyword in such text as in the unbroken text; they never change
// the text itself. The runs they join are also what a heading's shown text is
// joined by (Lexicon::withBrokenWordsJoined).

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/text/Text.h"

namespace vx::BrokenWords {

// Byte offsets of a match in the searched text, end exclusive.
struct Span {
    std::size_t begin = 0;
    std::size_t end = 0;
};

// The byte values a text holds. A text lacking one of a phrase's bytes holds
// the phrase in no form, which is told without a search.
class ByteSet {
public:
    void add(unsigned char byte) { bits_[byte >> 6U] |= std::uint64_t{1} << (byte & 63U); }
    bool holdsAll(const ByteSet& other) const {
        for (std::size_t i = 0; i < bits_.size(); ++i)
            if ((other.bits_[i] & ~bits_[i]) != 0)
                return false;
        return true;
    }

private:
    std::array<std::uint64_t, 4> bits_{};
};

// A text looked through for several phrases: its characters with the spaces
// left out, and its bytes, are made once, by the first look-up that needs
// them. It refers to the text, which must outlive it.
class SearchedText {
public:
    explicit SearchedText(std::string_view text)
        : text_(text) {}
    std::string_view text() const { return text_; }
    // The text without its spaces, and the byte of the text each byte comes from.
    const std::string& spaceless() const;
    const std::vector<std::size_t>& origins() const;
    const ByteSet& bytes() const;

private:
    void leaveOutSpaces() const;

    std::string_view text_;
    mutable bool made_ = false;
    mutable std::string spaceless_;
    mutable std::vector<std::size_t> origins_;
    mutable std::optional<ByteSet> bytes_;
};

// A phrase looked for in many texts: its characters without its spaces, and
// the bytes among them, are made once.
class SoughtPhrase {
public:
    explicit SoughtPhrase(std::string_view phrase = {});
    std::string_view text() const { return phrase_; }
    std::string_view spaceless() const { return spaceless_; }
    const ByteSet& bytes() const { return bytes_; }

private:
    std::string phrase_;
    std::string spaceless_;
    ByteSet bytes_;
};

// Where `phrase` stands in `text`: first as a run of bytes; failing that, while
// the rule is on, as the text's characters from a word start to a word end
// with the text's spaces left out, equal to the phrase's characters with its
// spaces left out. Compare texts of the same case.
std::optional<Span> findPhrase(const SearchedText& text, const SoughtPhrase& phrase);
std::optional<Span> findPhrase(const SearchedText& text, std::string_view phrase);
std::optional<Span> findPhrase(std::string_view text, std::string_view phrase);
bool containsPhrase(const SearchedText& text, const SoughtPhrase& phrase);
bool containsPhrase(const SearchedText& text, std::string_view phrase);
bool containsPhrase(std::string_view text, std::string_view phrase);

template <typename Phrases> bool containsAnyPhrase(std::string_view text, const Phrases& phrases) {
    if (text::containsAny(text, phrases))
        return true;
    const SearchedText searched(text);
    for (const std::string_view phrase : phrases)
        if (containsPhrase(searched, phrase))
            return true;
    return false;
}

// The runs of neighbouring words that spell a word of `vocabulary` when
// joined, the longest run first, while the rule is on; each by the indices of
// its first and last word (first < last). A run whose words are all
// vocabulary words themselves stays apart ("paid in").
struct Run {
    std::size_t first = 0;
    std::size_t last = 0;
    friend bool operator==(const Run&, const Run&) = default;
};
std::vector<Run> brokenRuns(const std::vector<std::string>& words,
                            const std::unordered_set<std::string>& vocabulary);

// The words with each of those runs joined into one.
std::vector<std::string> rejoinedWords(const std::vector<std::string>& words,
                                       const std::unordered_set<std::string>& vocabulary);

} // namespace vx::BrokenWords
