#include "platform/text/Text.h"

#include <algorithm>
#include <memory>
#include <mutex>

// ICU's UTF-8 macros are written with C casts.
#pragma GCC diagnostic ignored "-Wold-style-cast"

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace vx::text {

std::string joined(const std::vector<std::string>& texts, std::string_view separator) {
    std::string text;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i > 0)
            text += separator;
        text += texts[i];
    }
    return text;
}

namespace detail {

char32_t decodeMultiByteAt(std::string_view text, std::size_t& offset) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    auto index = static_cast<std::int32_t>(offset);
    UChar32 c = 0;
    U8_NEXT(bytes, index, length, c);
    offset = static_cast<std::size_t>(index);
    return c < 0 ? U'\uFFFD' : static_cast<char32_t>(c);
}

char32_t decodeMultiByteBefore(std::string_view text, std::size_t& end) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    auto index = static_cast<std::int32_t>(end);
    UChar32 c = 0;
    U8_PREV(bytes, 0, index, c);
    end = static_cast<std::size_t>(index);
    return c < 0 ? U'\uFFFD' : static_cast<char32_t>(c);
}

} // namespace detail

namespace {

icu::UnicodeString toUnicode(std::string_view text) {
    return icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
}

std::string toUtf8(const icu::UnicodeString& text) {
    std::string result;
    text.toUTF8String(result);
    return result;
}

UChar32 asIcu(char32_t c) {
    return static_cast<UChar32>(c);
}

std::string normalized(std::string_view text, const icu::Normalizer2* (*instance)(UErrorCode&)) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = instance(status);
    if (U_FAILURE(status) || normalizer == nullptr)
        return std::string(text);
    const icu::UnicodeString result = normalizer->normalize(toUnicode(text), status);
    if (U_FAILURE(status))
        return std::string(text);
    return toUtf8(result);
}

const icu::Normalizer2* nfcInstance(UErrorCode& status) {
    return icu::Normalizer2::getNFCInstance(status);
}
const icu::Normalizer2* nfkcInstance(UErrorCode& status) {
    return icu::Normalizer2::getNFKCInstance(status);
}
const icu::Normalizer2* nfdInstance(UErrorCode& status) {
    return icu::Normalizer2::getNFDInstance(status);
}

// Most statement text is ASCII, where case mapping and grapheme clusters have
// simple answers: the full Unicode rules give the same for ASCII, so those
// texts skip the conversions.
char asciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string asciiMapped(std::string_view text, char (*map)(char)) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(), map);
    return result;
}

// In ASCII every character is a cluster of its own, except that a carriage
// return followed by a line feed is one.
template <typename Visit> void asciiClusters(std::string_view text, Visit visit) {
    for (std::size_t begin = 0; begin < text.size();) {
        const std::size_t length =
            text[begin] == '\r' && begin + 1 < text.size() && text[begin + 1] == '\n' ? 2 : 1;
        visit(text.substr(begin, length));
        begin += length;
    }
}

} // namespace

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

char asciiLowercased(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::u32string toScalars(std::string_view utf8) {
    std::u32string result;
    result.reserve(utf8.size());
    for (std::size_t offset = 0; offset < utf8.size();)
        result.push_back(detail::decodeAt(utf8, offset));
    return result;
}

void appendUtf8(std::string& out, char32_t scalar) {
    if (scalar > 0x10FFFF || (scalar >= 0xD800 && scalar <= 0xDFFF))
        scalar = U'\uFFFD';
    if (scalar < 0x80) {
        out.push_back(static_cast<char>(scalar));
    } else if (scalar < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (scalar >> 6)));
        out.push_back(static_cast<char>(0x80 | (scalar & 0x3F)));
    } else if (scalar < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (scalar >> 12)));
        out.push_back(static_cast<char>(0x80 | ((scalar >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (scalar & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (scalar >> 18)));
        out.push_back(static_cast<char>(0x80 | ((scalar >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((scalar >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (scalar & 0x3F)));
    }
}

std::string fromScalars(std::u32string_view scalars) {
    std::string result;
    result.reserve(scalars.size());
    for (const char32_t c : scalars)
        appendUtf8(result, c);
    return result;
}

bool isWhiteSpace(char32_t c) {
    return u_isUWhiteSpace(asIcu(c)) != 0;
}
bool isSpaceSeparator(char32_t c) {
    return u_charType(asIcu(c)) == U_SPACE_SEPARATOR;
}
bool isLetter(char32_t c) {
    return u_isalpha(asIcu(c)) != 0;
}
bool isDecimalDigit(char32_t c) {
    return u_isdigit(asIcu(c)) != 0;
}
bool isNumeric(char32_t c) {
    const auto mask = U_GET_GC_MASK(asIcu(c));
    return (mask & U_GC_N_MASK) != 0;
}
bool isLetterOrDigit(char32_t c) {
    return isLetter(c) || isDecimalDigit(c);
}
bool isUppercase(char32_t c) {
    return u_isUUppercase(asIcu(c)) != 0;
}
bool isLowercase(char32_t c) {
    return u_isULowercase(asIcu(c)) != 0;
}
bool isPunctuation(char32_t c) {
    return u_ispunct(asIcu(c)) != 0;
}
bool isSymbol(char32_t c) {
    return (U_GET_GC_MASK(asIcu(c)) & U_GC_S_MASK) != 0;
}
int decimalDigitValue(char32_t c) {
    return u_charDigitValue(asIcu(c));
}

std::string_view trimWhitespace(std::string_view text) {
    // An ASCII byte that is no space, tab or line break at both ends leaves
    // nothing to trim.
    const auto kept = [](char c) {
        return static_cast<unsigned char>(c) < 0x80 && !isAsciiWhiteSpace(c);
    };
    if (!text.empty() && kept(text.front()) && kept(text.back()))
        return text;
    return trim(text, [](char32_t c) { return isWhiteSpace(c); });
}

std::vector<std::string_view> graphemes(std::string_view text) {
    std::vector<std::string_view> result;
    if (text.empty())
        return result;
    if (isAscii(text)) {
        asciiClusters(text, [&](std::string_view cluster) { result.push_back(cluster); });
        return result;
    }
    static std::once_flag once;
    static std::unique_ptr<icu::BreakIterator> prototype;
    std::call_once(once, [] {
        UErrorCode status = U_ZERO_ERROR;
        prototype.reset(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status))
            prototype.reset();
    });
    if (!prototype) {
        for (std::size_t offset = 0; offset < text.size();) {
            const std::size_t begin = offset;
            detail::decodeAt(text, offset);
            result.push_back(text.substr(begin, offset - begin));
        }
        return result;
    }
    std::unique_ptr<icu::BreakIterator> iterator(prototype->clone());
    UErrorCode status = U_ZERO_ERROR;
    UText* utext =
        utext_openUTF8(nullptr, text.data(), static_cast<std::int64_t>(text.size()), &status);
    if (U_FAILURE(status)) {
        utext_close(utext);
        return {text};
    }
    iterator->setText(utext, status);
    std::int32_t begin = iterator->first();
    for (std::int32_t end = iterator->next(); end != icu::BreakIterator::DONE;
         begin = end, end = iterator->next()) {
        result.push_back(
            text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin)));
    }
    utext_close(utext);
    return result;
}

int graphemeCount(std::string_view text) {
    if (isAscii(text)) {
        int count = 0;
        asciiClusters(text, [&](std::string_view) { ++count; });
        return count;
    }
    return static_cast<int>(graphemes(text).size());
}

std::string_view prefixCharacters(std::string_view text, int n) {
    if (n <= 0)
        return text.substr(0, 0);
    const auto clusters = graphemes(text);
    if (static_cast<std::size_t>(n) >= clusters.size())
        return text;
    const auto& last = clusters[static_cast<std::size_t>(n) - 1];
    return text.substr(0, static_cast<std::size_t>(last.data() + last.size() - text.data()));
}

std::string lowercased(std::string_view text) {
    if (isAscii(text))
        return asciiMapped(text, asciiLowercased);
    icu::UnicodeString value = toUnicode(text);
    value.toLower(icu::Locale::getRoot());
    return toUtf8(value);
}

std::string uppercased(std::string_view text) {
    if (isAscii(text))
        return asciiMapped(text, asciiUpper);
    icu::UnicodeString value = toUnicode(text);
    value.toUpper(icu::Locale::getRoot());
    return toUtf8(value);
}

std::string caseFolded(std::string_view text) {
    if (isAscii(text))
        return asciiMapped(text, asciiLowercased);
    icu::UnicodeString value = toUnicode(text);
    value.foldCase(U_FOLD_CASE_DEFAULT);
    return toUtf8(value);
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (isAscii(a) && isAscii(b))
        return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                          [](char x, char y) { return asciiLowercased(x) == asciiLowercased(y); });
    return toUnicode(a).caseCompare(toUnicode(b), U_FOLD_CASE_DEFAULT) == 0;
}

std::string nfc(std::string_view text) {
    // ASCII is its own normal form.
    if (isAscii(text))
        return std::string(text);
    return normalized(text, &nfcInstance);
}

bool canonicallyEqual(std::string_view a, std::string_view b) {
    if (a == b)
        return true;
    if (isAscii(a) && isAscii(b))
        return false;
    return nfc(a) == nfc(b);
}
std::string nfkc(std::string_view text) {
    return normalized(text, &nfkcInstance);
}

std::string withoutDiacritics(std::string_view text) {
    // ASCII has no marks and is its own normal form.
    if (isAscii(text))
        return std::string(text);
    const std::string decomposed = normalized(text, &nfdInstance);
    std::string result;
    result.reserve(decomposed.size());
    for (std::size_t offset = 0; offset < decomposed.size();) {
        const char32_t c = detail::decodeAt(decomposed, offset);
        if (u_charType(asIcu(c)) != U_NON_SPACING_MARK)
            appendUtf8(result, c);
    }
    return nfc(result);
}

bool containsAsciiIgnoringCase(std::string_view text, std::string_view needle) {
    return std::search(text.begin(), text.end(), needle.begin(), needle.end(),
                       [](char a, char b) { return asciiLowercased(a) == b; }) != text.end();
}

std::vector<std::string_view> splitWhitespace(std::string_view text) {
    // Below 0x80 a byte is its own scalar, tested without ICU.
    return wordRuns(text, [](char32_t c) {
        return !(c < 0x80 ? isAsciiWhiteSpace(static_cast<char>(c)) : isWhiteSpace(c));
    });
}

} // namespace vx::text
