/*
 * Sets text in a TrueType font and embeds that font in a PDF. The constructor reads the font's
 * tables once into advances, box and a letter-to-glyph map, and throws std::logic_error when one
 * is missing. Measuring and setting both decode the UTF-8 text and look letters up in that same
 * map, so widths agree with the glyphs drawn. addTo then writes the font's objects, each before
 * the one that refers to it. The font's bytes are held as a view and read again by addTo, so they
 * must outlive the object.
 */
#include "statementpdf/UnicodeFont.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "ingest/PdfWriter.h"
#include "statementpdf/EmbeddedFonts.h"
#include "statementpdf/StatementPdf.h"

namespace vx::StatementPdf::detail {

namespace {

// Big-endian reads of the font's bytes; the file is ours, so a short read is
// a broken build, not bad input.
std::uint32_t fontUnsigned(std::string_view bytes, std::size_t at, int size) {
    if (at + static_cast<std::size_t>(size) > bytes.size())
        throw std::logic_error("embedded font ends early");
    // The cast to unsigned char below keeps a byte above 0x7F from being sign-extended over the
    // bytes already gathered: 01 F4 reads as 1 << 8 | 0xF4 = 500.
    std::uint32_t value = 0;
    for (int i = 0; i < size; ++i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

std::uint16_t fontU16(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint16_t>(fontUnsigned(bytes, at, 2));
}

int fontI16(std::string_view bytes, std::size_t at) {
    // The upper half of the 16-bit range stands for negative numbers: 0xFF38 becomes -200.
    return static_cast<std::int16_t>(fontU16(bytes, at));
}

std::size_t fontTable(std::string_view file, std::string_view tag) {
    const int tables = fontU16(file, 4);
    for (int t = 0; t < tables; ++t) {
        // The table directory has a 12-byte header and 16-byte records, each with its tag first
        // and the table's offset at byte 8. The third record starts at 12 + 32 = 44, so its offset
        // is read at 52 and counts from the start of the file.
        const std::size_t record = 12 + 16 * static_cast<std::size_t>(t);
        if (file.substr(record, 4) == tag)
            return fontUnsigned(file, record + 8, 4);
    }
    throw std::logic_error("embedded font has no " + std::string(tag) + " table");
}

// The letters of a UTF-8 text.
std::u32string decodedLetters(std::string_view text) {
    std::u32string letters;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte's top bits give the length: 0xE2 >> 4 is 14, so three bytes. Whatever
        // matches no shorter pattern falls to 4, including stray continuation bytes, which the
        // next check refuses.
        const int length = lead < 0x80 ? 1 : lead >> 5 == 6 ? 2 : lead >> 4 == 14 ? 3 : 4;
        if (lead >= 0x80 && (lead < 0xC2 || lead > 0xF4))
            throw InvalidStatement("statement text must be UTF-8: \"" + std::string(text) + "\"");
        // A text that ends inside a letter is refused before its missing bytes are read.
        if (i + static_cast<std::size_t>(length) > text.size())
            throw InvalidStatement("statement text must be UTF-8: \"" + std::string(text) + "\"");
        // The mask keeps the lead byte's payload, and each continuation byte adds six bits. For E2
        // 82 AC that gives 2, then 0x82, then 0x20AC, the euro sign.
        auto letter = static_cast<char32_t>(length == 1 ? lead : lead & (0x7Fu >> length));
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if (next >> 6 != 2)
                throw InvalidStatement("statement text must be UTF-8: \"" + std::string(text) +
                                       "\"");
            letter = letter << 6 | (next & 0x3F);
        }
        letters += letter;
        i += static_cast<std::size_t>(length);
    }
    return letters;
}

// Pads to four digits because the PDF font reads two bytes per glyph: 36 must be written as 0024.
std::string hex4(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", value & 0xFFFFu);
    return text;
}

} // namespace

UnicodeFont::UnicodeFont(std::string_view file, std::string name)
    : file_(file)
    , name_(std::move(name)) {
    const std::size_t head = fontTable(file, "head");
    const double perEm = fontU16(file, head + 18);
    // The cast truncates toward zero, so half a unit is added away from zero first. At 2048 units
    // per em, -483 scales to -235.8 and rounds to -236.
    const auto scaled = [perEm](int units) {
        return static_cast<int>(units * 1000 / perEm + (units < 0 ? -0.5 : 0.5));
    };
    for (const std::size_t at : {36u, 38u, 40u, 42u})
        box_.push_back(scaled(fontI16(file, head + at)));
    const std::size_t hhea = fontTable(file, "hhea");
    ascent_ = scaled(fontI16(file, hhea + 4));
    descent_ = scaled(fontI16(file, hhea + 6));
    const int metrics = fontU16(file, hhea + 34);
    const int glyphs = fontU16(file, fontTable(file, "maxp") + 4);
    const std::size_t hmtx = fontTable(file, "hmtx");
    // Glyphs past the last full metric share its advance: with 3 metrics and 5 glyphs, glyphs 3
    // and 4 both use entry 2. Every glyph gets an entry, so advances_ can be indexed by glyph
    // number.
    for (int g = 0; g < glyphs; ++g)
        advances_.push_back(
            scaled(fontU16(file, hmtx + 4 * static_cast<std::size_t>(std::min(g, metrics - 1)))));

    // The Windows Unicode character map, format 4.
    const std::size_t cmap = fontTable(file, "cmap");
    // Zero means not found; it cannot be a real position, since the file starts with its own
    // header.
    std::size_t map = 0;
    for (int t = 0; t < fontU16(file, cmap + 2); ++t) {
        const std::size_t record = cmap + 4 + 8 * static_cast<std::size_t>(t);
        if (fontU16(file, record) == 3 && fontU16(file, record + 2) == 1)
            map = cmap + fontUnsigned(file, record + 4, 4);
    }
    if (map == 0 || fontU16(file, map) != 4)
        throw std::logic_error("embedded font has no Unicode character map");
    // The field holds twice the segment count. The segments lie in parallel arrays of 16-bit
    // values, with two bytes of padding after the ends: for 2 segments the ends are at map + 14,
    // starts at + 20, deltas at + 24 and offsets at + 28.
    const std::size_t segments = fontU16(file, map + 6) / 2;
    const std::size_t ends = map + 14;
    const std::size_t starts = ends + 2 * segments + 2;
    const std::size_t deltas = starts + 2 * segments;
    const std::size_t offsets = deltas + 2 * segments;
    for (std::size_t s = 0; s < segments; ++s) {
        const unsigned start = fontU16(file, starts + 2 * s);
        const unsigned end = fontU16(file, ends + 2 * s);
        const unsigned delta = fontU16(file, deltas + 2 * s);
        const unsigned offset = fontU16(file, offsets + 2 * s);
        // The counter is wider than 16 bits, so it can pass an end of 0xFFFF and the loop
        // finishes. 0xFFFF itself belongs to the closing segment and maps no letter.
        for (unsigned letter = start; letter <= end && letter != 0xFFFF; ++letter) {
            unsigned glyph = letter;
            if (offset != 0) {
                // A nonzero offset counts from its own place in the offsets array, hence the
                // address of that entry in the sum. Glyph 0 means the font lacks the letter, so it
                // stays out of the map and glyphOf will refuse it.
                glyph = fontU16(file, offsets + 2 * s + offset + 2 * (letter - start));
                if (glyph == 0)
                    continue;
            }
            // The delta wraps at 65536, which lets it act as a subtraction: letter 65 with delta
            // 65507 gives 65572, and so glyph 36.
            glyphs_.emplace(letter, static_cast<std::uint16_t>((glyph + delta) & 0xFFFF));
        }
    }
}

const UnicodeFont& UnicodeFont::of(Face face) {
    // Both faces are parsed on the first call, whichever is asked for, and live until the program
    // ends, so the returned reference stays valid.
    static const UnicodeFont regular(embeddedFont(Face::regular), "AAAAAA+DejaVuSans");
    static const UnicodeFont bold(embeddedFont(Face::bold), "AAAAAB+DejaVuSans-Bold");
    return face == Face::bold ? bold : regular;
}

// Throws instead of falling back to a substitute glyph, so a statement with an unsupported letter
// fails as soon as that letter is measured or set.
std::uint16_t UnicodeFont::glyphOf(char32_t letter) const {
    const auto found = glyphs_.find(letter);
    if (found == glyphs_.end())
        throw InvalidStatement("the statement font has no letter U+" +
                               hex4(static_cast<unsigned>(letter)));
    return found->second;
}

std::string UnicodeFont::hexText(std::string_view text) const {
    std::string codes = "<";
    for (const char32_t letter : decodedLetters(text))
        codes += hex4(glyphOf(letter));
    return codes + ">";
}

double UnicodeFont::advance(std::string_view text) const {
    // Multiply the sum by the type size and divide by 1000 for a length: 600 at 10 points is 6
    // points.
    double total = 0;
    for (const char32_t letter : decodedLetters(text))
        total += advances_.at(glyphOf(letter));
    return total;
}

int UnicodeFont::addTo(testing::PdfWriter& writer) const {
    using testing::PdfWriter;
    const int program =
        writer.addStream("/Length1 " + std::to_string(file_.size()), std::string(file_));
    const int descriptor = writer.add(
        "<< /Type /FontDescriptor /FontName /" + name_ + " /Flags 32 /FontBBox [" +
        std::to_string(box_[0]) + " " + std::to_string(box_[1]) + " " + std::to_string(box_[2]) +
        " " + std::to_string(box_[3]) + "] /ItalicAngle 0 /Ascent " + std::to_string(ascent_) +
        " /Descent " + std::to_string(descent_) + " /CapHeight " + std::to_string(ascent_) +
        " /StemV 80 /FontFile2 " + PdfWriter::ref(program) + " >>");
    // The list starts at glyph 0 and gives one width per glyph in order. These are the advances
    // that advance() adds up, so a viewer moves along the line by the same amounts.
    std::string widths = "[0 [";
    for (const int width : advances_)
        widths += std::to_string(width) + " ";
    widths += "]]";
    const int descendant =
        writer.add("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + name_ +
                   " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"
                   " /FontDescriptor " +
                   PdfWriter::ref(descriptor) + " /CIDToGIDMap /Identity /W " + widths + " >>");

    std::string map = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                      "/CMapName /Adobe-Identity-UCS def /CMapType 2 def\n"
                      "1 begincodespacerange <0000> <FFFF> endcodespacerange\n";
    // glyphs_ has no fixed order. Sorting by glyph and then letter makes the output repeatable and
    // brings equal glyphs together, which std::unique needs as it compares only neighbours.
    std::vector<std::pair<std::uint16_t, char32_t>> letters;
    for (const auto& [letter, glyph] : glyphs_)
        letters.emplace_back(glyph, letter);
    // A glyph drawn for two letters (space and no-break space) reads as the first.
    std::sort(letters.begin(), letters.end());
    letters.erase(std::unique(letters.begin(), letters.end(),
                              [](const auto& a, const auto& b) { return a.first == b.first; }),
                  letters.end());
    // A bfchar block may hold at most 100 entries, so 250 letters become blocks of 100, 100 and
    // 50.
    for (std::size_t first = 0; first < letters.size(); first += 100) {
        const std::size_t last = std::min(letters.size(), first + 100);
        map += std::to_string(last - first) + " beginbfchar\n";
        for (std::size_t k = first; k < last; ++k)
            map += "<" + hex4(letters[k].first) + "> <" +
                   hex4(static_cast<unsigned>(letters[k].second)) + ">\n";
        map += "endbfchar\n";
    }
    map += "endcmap CMapName currentdict /CMap defineresource pop end end";
    const int toUnicode = writer.addStream("", map);
    // Identity-H takes each two-byte code as a CID, and the descendant's identity map takes the
    // CID as the glyph number, so the codes from hexText select glyphs directly.
    return writer.add("<< /Type /Font /Subtype /Type0 /BaseFont /" + name_ +
                      " /Encoding /Identity-H /DescendantFonts [" + PdfWriter::ref(descendant) +
                      "] /ToUnicode " + PdfWriter::ref(toUnicode) + " >>");
}

} // namespace vx::StatementPdf::detail
