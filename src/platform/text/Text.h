#pragma once

// Unicode text helpers over ICU. Strings are UTF-8; where a rule speaks of
// characters it means extended grapheme clusters, which these helpers count and cut.

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace vx::text {

// The hash of a text for maps keyed by std::string that are looked up by
// std::string_view without making a string (with std::equal_to<>).
struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept {
        return std::hash<std::string_view>{}(text);
    }
};

// Whether `text` holds any of `phrases` as a run of bytes (no case folding).
template <typename Phrases> bool containsAny(std::string_view text, const Phrases& phrases) {
    for (const std::string_view phrase : phrases)
        if (text.find(phrase) != std::string_view::npos)
            return true;
    return false;
}
inline bool containsAny(std::string_view text, std::initializer_list<std::string_view> phrases) {
    return containsAny<std::initializer_list<std::string_view>>(text, phrases);
}

// The texts with `separator` between each two.
std::string joined(const std::vector<std::string>& texts, std::string_view separator);

// Decodes UTF-8 into Unicode scalars; malformed bytes become U+FFFD.
std::u32string toScalars(std::string_view utf8);
std::string fromScalars(std::u32string_view scalars);
void appendUtf8(std::string& out, char32_t scalar);

// Character properties.
bool isWhiteSpace(char32_t c);     // the Unicode White_Space property (spaces, tabs, line breaks)
bool isSpaceSeparator(char32_t c); // general category Zs
bool isLetter(char32_t c);
bool isDecimalDigit(char32_t c); // general category Nd, any script
bool isNumeric(char32_t c);      // any number category (Nd, Nl, No)
bool isLetterOrDigit(char32_t c);
bool isUppercase(char32_t c);
bool isLowercase(char32_t c);
bool isPunctuation(char32_t c);
bool isSymbol(char32_t c); // general categories Sm, Sc, Sk, So
// The value 0-9 of a decimal digit of any script, or -1.
int decimalDigitValue(char32_t c);

// Trimming: drops leading and trailing scalars for which the test holds.
template <typename Predicate> std::string_view trim(std::string_view text, Predicate test);
std::string_view trimWhitespace(std::string_view text); // White_Space property

// Extended grapheme clusters.
std::vector<std::string_view> graphemes(std::string_view text);
int graphemeCount(std::string_view text);
// The first n characters (all when there are fewer).
std::string_view prefixCharacters(std::string_view text, int n);

// Case and normalisation (locale-independent).
bool isAscii(std::string_view text); // every byte below 0x80
char asciiLowercased(char c);        // A-Z to a-z, any other byte as it is
// The White_Space characters below 0x80: space, tab and the line breaks.
constexpr bool isAsciiWhiteSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}
std::string lowercased(std::string_view text);
std::string uppercased(std::string_view text);
std::string caseFolded(std::string_view text);
bool equalsIgnoringCase(std::string_view a, std::string_view b);
// Whether the lowercase ASCII needle stands in the text, ASCII letters in any
// case; no other letter is folded.
bool containsAsciiIgnoringCase(std::string_view text, std::string_view needle);
std::string nfc(std::string_view text);
// Whether two texts are canonically equivalent: a precomposed letter equals
// the letter followed by its combining mark.
bool canonicallyEqual(std::string_view a, std::string_view b);
std::string nfkc(std::string_view text);
// Removes combining marks after canonical decomposition ("É" -> "E").
std::string withoutDiacritics(std::string_view text);

// Splits at runs of White_Space, dropping empty pieces.
std::vector<std::string_view> splitWhitespace(std::string_view text);

namespace detail {
// The full decoder, for a scalar of any length; the two below take ASCII first.
char32_t decodeMultiByteAt(std::string_view text, std::size_t& offset);
char32_t decodeMultiByteBefore(std::string_view text, std::size_t& end);

// Decodes one scalar at offset, advancing it; malformed bytes give U+FFFD.
// An ASCII byte is its own scalar, read here without the full decoder.
inline char32_t decodeAt(std::string_view text, std::size_t& offset) {
    if (offset < text.size() && static_cast<unsigned char>(text[offset]) < 0x80u)
        return static_cast<char32_t>(text[offset++]);
    return decodeMultiByteAt(text, offset);
}
// Decodes the scalar that ends at `end`, moving `end` to its start.
inline char32_t decodeBefore(std::string_view text, std::size_t& end) {
    if (end > 0 && end <= text.size() && static_cast<unsigned char>(text[end - 1]) < 0x80u)
        return static_cast<char32_t>(text[--end]);
    return decodeMultiByteBefore(text, end);
}
} // namespace detail

// The scalars of UTF-8 text read one by one as a loop goes, as toScalars
// decodes them (a malformed byte gives U+FFFD), without a copy. It views the
// text: the text must outlive the loop.
class ScalarsOf {
public:
    class Iterator {
    public:
        using value_type = char32_t;
        using difference_type = std::ptrdiff_t;

        Iterator() = default;
        Iterator(std::string_view text, std::size_t offset)
            : text_(text)
            , offset_(offset)
            , next_(offset) {
            read();
        }
        char32_t operator*() const { return scalar_; }
        Iterator& operator++() {
            offset_ = next_;
            read();
            return *this;
        }
        Iterator operator++(int) {
            Iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const Iterator& other) const { return offset_ == other.offset_; }

    private:
        void read() {
            if (offset_ < text_.size())
                scalar_ = detail::decodeAt(text_, next_);
        }

        std::string_view text_;
        std::size_t offset_ = 0;
        std::size_t next_ = 0;
        char32_t scalar_ = 0;
    };

    explicit ScalarsOf(std::string_view text)
        : text_(text) {}
    Iterator begin() const { return {text_, 0}; }
    Iterator end() const { return {text_, text_.size()}; }

private:
    std::string_view text_;
};

// The longest runs of scalars for which `inWord` holds, in order, as pieces of
// `text`; a malformed byte is tested as U+FFFD and kept as it stands.
template <typename Predicate>
std::vector<std::string_view> wordRuns(std::string_view text, Predicate inWord) {
    std::vector<std::string_view> runs;
    std::size_t start = std::string_view::npos;
    for (std::size_t offset = 0; offset < text.size();) {
        const std::size_t here = offset;
        if (inWord(detail::decodeAt(text, offset))) {
            if (start == std::string_view::npos)
                start = here;
        } else if (start != std::string_view::npos) {
            runs.push_back(text.substr(start, here - start));
            start = std::string_view::npos;
        }
    }
    if (start != std::string_view::npos)
        runs.push_back(text.substr(start));
    return runs;
}

template <typename Predicate> std::string_view trim(std::string_view text, Predicate test) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t next = begin;
        if (!test(detail::decodeAt(text, next)))
            break;
        begin = next;
    }
    std::size_t end = text.size();
    while (end > begin) {
        std::size_t previous = end;
        if (!test(detail::decodeBefore(text, previous)))
            break;
        end = previous;
    }
    return text.substr(begin, end - begin);
}

} // namespace vx::text
