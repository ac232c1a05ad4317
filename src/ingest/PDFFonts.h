#pragma once

// What the glyph scanner needs of a page's fonts: whether a font can be read,
// the width of each character code and the Unicode text of each code.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "platform/pdf/PdfDocument.h"
#include "platform/pdf/PdfObject.h"
#include "platform/pdf/SystemFont.h"

namespace vx::PDFFonts {

struct FontInfo {
    bool twoByte = false;
    std::unordered_map<std::int64_t, double> widths; // thousandths of text space
    std::optional<double> defaultWidth;
    std::unordered_map<std::int64_t, std::string> toUnicode;
    std::unordered_map<std::int64_t, std::string> encoding;
    std::shared_ptr<const pdf::SystemFont> fallbackFont;
    bool usable = true;

    std::optional<double> glyphWidth(std::int64_t code) const;
};

// A CMap token.
struct Hex {
    std::vector<unsigned char> bytes;
};
struct Word {
    std::string text;
};
struct Open {};
struct Close {};
using Tok = std::variant<Hex, Word, Open, Close>;

// Reads a font dictionary (the value of a Font resource).
FontInfo loadFontInfo(const pdf::PdfObject& fontDictionary);

// The installed font that measures the glyphs of a simple font declaring no
// widths, by the font's name less any subset tag; nothing for other fonts.
std::optional<std::string> fallbackFontName(const pdf::PdfObject& fontDictionary);
// Those of the page's fonts, each once: at most 16, from the first 64 fonts.
std::vector<std::string> fallbackFontNames(const pdf::PdfPage& page);

std::unordered_map<std::int64_t, std::string> loadToUnicode(const pdf::PdfObject& fontDictionary);
std::vector<Tok> tokenizeCMap(std::string_view text);
std::unordered_map<std::int64_t, std::string> parseToUnicodeCMap(std::string_view text);
std::optional<std::string> decodeUTF16BE(const std::vector<unsigned char>& bytes);
std::unordered_map<std::int64_t, std::string> buildSimpleEncoding(const pdf::PdfObject& font);
bool containsControlCharacter(std::string_view text);
// Glyph name to text; nothing for names outside the table.
std::optional<std::string_view> glyphNameText(std::string_view name);

} // namespace vx::PDFFonts
