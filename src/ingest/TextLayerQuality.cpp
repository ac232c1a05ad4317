/*
 * Cuts text into words, measures how far one reading agrees with another, and grades a page's text
 * layer. For the grading, measureTextLayer works out the shares of garbled characters and of
 * wordlike words, and textLayerVerdict checks them in a fixed order in which the first match
 * decides. The word ranges and the agreement ratio do not feed into that verdict.
 */
#include "ingest/TextLayerQuality.h"

#include <unordered_set>

#include <unicode/uchar.h>

#include "platform/text/Text.h"

namespace vx {

namespace {

bool isTokenSeparator(char16_t unit) {
    return unit == 0x09 || unit == 0x0A || unit == 0x0D || unit == 0x20 || unit == 0xA0 ||
           unit == 0x2028 || unit == 0x2029;
}

// Space separators, tab and the line breaks.
bool isWhitespaceOrNewline(char32_t c) {
    return text::isSpaceSeparator(c) || c == 0x09 || (c >= 0x0A && c <= 0x0D) || c == 0x85 ||
           c == 0x2028 || c == 0x2029;
}

// Counts the replacement character, private use code points from E000 to F8FF, and control and
// format characters. Soft hyphens and zero-width joiners are format characters, so they count as
// garbled as well.
bool isGarbled(char32_t c) {
    if (c == 0xFFFD || (c >= 0xE000 && c <= 0xF8FF))
        return true;
    const auto category = u_charType(static_cast<UChar32>(c));
    return category == U_CONTROL_CHAR || category == U_FORMAT_CHAR;
}

} // namespace

std::vector<WordRange> TextTokenizer::tokenizeWords(std::u16string_view text) {
    std::vector<WordRange> out;
    int start = -1;
    const int size = static_cast<int>(text.size());
    // Runs one step past the end so that a word reaching the end of the text is closed too; the
    // size test comes first and keeps that step from reading a unit. "ab c" gives {0, 2} and {3,
    // 1}, start and length in UTF-16 units.
    for (int i = 0; i <= size; ++i) {
        const bool separator = i == size || isTokenSeparator(text[static_cast<std::size_t>(i)]);
        if (separator) {
            if (start >= 0)
                out.push_back({start, i - start});
            start = -1;
        } else if (start < 0) {
            start = i;
        }
    }
    return out;
}

// Tokens are lowercased runs of letters and digits, and runs of fewer than two characters are
// dropped: "A-12 b7" gives "12" and "b7". A cluster is judged by its first code point, so a
// combining accent stays with its letter.
std::vector<std::string> TextAgreement::agreementTokens(std::string_view input) {
    const std::string lower = text::lowercased(input);
    std::vector<std::string> out;
    std::string piece;
    int pieceCharacters = 0;
    auto flush = [&] {
        if (pieceCharacters >= 2)
            out.push_back(piece);
        piece.clear();
        pieceCharacters = 0;
    };
    for (std::string_view cluster : text::graphemes(lower)) {
        std::size_t offset = 0;
        const char32_t first = text::detail::decodeAt(cluster, offset);
        if (text::isLetter(first) || text::isNumeric(first)) {
            piece += cluster;
            ++pieceCharacters;
        } else {
            flush();
        }
    }
    flush();
    return out;
}

// The ratio is one-sided: it is the share of the reading's tokens that the reference knows, and
// words missing from the reading cost nothing. Against "total 50 due", the reading "Total 60"
// scores 0.5. Repeated tokens count each time, and a reading without tokens scores 1.
double TextAgreement::textAgreementRatio(std::string_view reference, std::string_view reading) {
    const auto readingTokens = agreementTokens(reading);
    if (readingTokens.empty())
        return 1;
    const auto referenceTokens = agreementTokens(reference);
    const std::unordered_set<std::string> known(referenceTokens.begin(), referenceTokens.end());
    std::size_t found = 0;
    for (const auto& token : readingTokens)
        found += known.count(token);
    return static_cast<double>(found) / static_cast<double>(readingTokens.size());
}

TextLayerQuality TextLayerQuality::measureTextLayer(std::string_view input, double imageCoverage) {
    TextLayerQuality quality;
    quality.imageCoverage = imageCoverage;
    std::int64_t garbled = 0;
    for (char32_t c : text::ScalarsOf(input)) {
        if (isWhitespaceOrNewline(c))
            continue;
        ++quality.characterCount;
        if (isGarbled(c))
            ++garbled;
    }
    if (quality.characterCount > 0)
        quality.garbledRatio =
            static_cast<double>(garbled) / static_cast<double>(quality.characterCount);
    std::size_t words = 0, wordlike = 0;
    // One letter or digit makes a word wordlike, so "-- 12.00" has a ratio of 0.5. Blank text
    // leaves both ratios at their defaults.
    for (std::string_view word : text::splitWhitespace(input)) {
        ++words;
        for (char32_t c : text::ScalarsOf(word))
            if (text::isLetter(c) || text::isNumeric(c)) {
                ++wordlike;
                break;
            }
    }
    if (words > 0)
        quality.wordlikeRatio = static_cast<double>(wordlike) / static_cast<double>(words);
    return quality;
}

namespace {

// The reasons for the values below are not recorded.

// A text layer of at most this many characters is none.
constexpr int mostCharactersOfNoLayer = 19;
// Shares of the characters: more garbled than mostGarbled, or fewer words
// than fewestWordlike, needs OCR; up to trustedGarbled garbled and at least
// trustedWordlike words is trusted.
constexpr double mostGarbled = 0.1;
constexpr double fewestWordlike = 0.5;
constexpr double trustedWordlike = 0.8;
constexpr double trustedGarbled = 0.02;
// A page mostly covered by images (more than this share) with fewer than
// fewCharacters characters is uncertain.
constexpr double mostlyImage = 0.6;
constexpr int fewCharacters = 200;

} // namespace

// The limits are strict: exactly 0.1 garbled is not yet a case for OCR, but it exceeds
// trustedGarbled and so ends as uncertain if the words pass. The character count comes first, so a
// nearly empty layer is reported as such whatever its ratios.
TextLayerQuality::Verdict TextLayerQuality::textLayerVerdict(const TextLayerQuality& q) {
    if (q.characterCount <= mostCharactersOfNoLayer)
        return NeedsOCR{"no or almost no text layer"};
    // The percentage is cut, not rounded: a ratio of 0.129 reads as 12%.
    if (q.garbledRatio > mostGarbled)
        return NeedsOCR{"garbled characters " +
                        std::to_string(static_cast<std::int64_t>(q.garbledRatio * 100)) + "%"};
    if (q.wordlikeRatio < fewestWordlike)
        return NeedsOCR{"text layer is mostly symbols"};
    if (q.wordlikeRatio < trustedWordlike || q.garbledRatio > trustedGarbled ||
        (q.imageCoverage > mostlyImage && q.characterCount < fewCharacters))
        return Uncertain{};
    return Trustworthy{};
}

std::string TextLayerQuality::verdictText(const Verdict& verdict) {
    if (std::holds_alternative<Trustworthy>(verdict))
        return "trustworthy";
    if (std::holds_alternative<Uncertain>(verdict))
        return "uncertain";
    return "needsOCR(reason: \"" + std::get<NeedsOCR>(verdict).reason + "\")";
}

} // namespace vx
