#pragma once

// Word ranges of a text, word agreement between two readings of a page, and the
// measures and verdict that say whether a page's text layer can be trusted.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vx {

// A location and length in UTF-16 code units.
struct WordRange {
    int location = 0;
    int length = 0;
    friend bool operator==(const WordRange&, const WordRange&) = default;
};

namespace TextTokenizer {
// Maximal runs of units other than tab, LF, CR, space, no-break space, U+2028, U+2029.
std::vector<WordRange> tokenizeWords(std::u16string_view text);
} // namespace TextTokenizer

namespace TextAgreement {
std::vector<std::string> agreementTokens(std::string_view text);
// The share of the reading's tokens that occur among the reference's tokens.
double textAgreementRatio(std::string_view reference, std::string_view reading);
} // namespace TextAgreement

struct TextLayerQuality {
    struct NeedsOCR {
        std::string reason;
        friend bool operator==(const NeedsOCR&, const NeedsOCR&) = default;
    };
    struct Trustworthy {
        friend bool operator==(const Trustworthy&, const Trustworthy&) = default;
    };
    struct Uncertain {
        friend bool operator==(const Uncertain&, const Uncertain&) = default;
    };
    using Verdict = std::variant<NeedsOCR, Trustworthy, Uncertain>;

    std::int64_t characterCount = 0;
    double garbledRatio = 0;
    double wordlikeRatio = 0;
    double imageCoverage = 0;

    friend bool operator==(const TextLayerQuality&, const TextLayerQuality&) = default;

    static TextLayerQuality measureTextLayer(std::string_view text, double imageCoverage);
    static Verdict textLayerVerdict(const TextLayerQuality& quality);
    // "trustworthy", "uncertain" or needsOCR(reason: "…").
    static std::string verdictText(const Verdict& verdict);
};

} // namespace vx
