#pragma once

// The embedded font for text beyond ASCII: each letter's glyph and advance,
// read from the TrueType file's own tables, and the PDF objects that embed it
// as a two-byte font whose text reads back through its character map.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "statementpdf/PdfText.h"

namespace vx::testing {
class PdfWriter;
}

namespace vx::StatementPdf::detail {

class UnicodeFont {
public:
    static const UnicodeFont& of(Face face);

    // The glyph codes of a UTF-8 text as a PDF hex string. Throws
    // InvalidStatement for bytes that are not UTF-8 or a letter the font lacks.
    std::string hexText(std::string_view text) const;
    // Advance of a UTF-8 text in 1/1000 em.
    double advance(std::string_view text) const;
    // Adds the Type0 font and what it refers to; returns the font's object.
    int addTo(testing::PdfWriter& writer) const;

private:
    UnicodeFont(std::string_view file, std::string name);
    std::uint16_t glyphOf(char32_t letter) const;

    std::string_view file_;
    std::string name_;
    std::unordered_map<char32_t, std::uint16_t> glyphs_;
    std::vector<int> advances_; // of each glyph, in 1/1000 em
    std::vector<int> box_;      // xMin, yMin, xMax, yMax in 1/1000 em
    int ascent_ = 0;
    int descent_ = 0;
};

} // namespace vx::StatementPdf::detail
