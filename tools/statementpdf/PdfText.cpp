/*
 * Builds the content streams of PDF pages from placed text and ruling lines, and the fonts, page
 * frames and scan pictures those streams refer to. PageContent measures UTF-8 text with the width
 * tables here or with UnicodeFont, then appends one text block after another to its stream. The
 * same tables fill the /Widths arrays of the fonts, so an edge computed here is the edge a viewer
 * draws. Font names written into a stream (F1 to F6) must match those the page frame functions put
 * into the resources. After recognised() a page takes another path: invisible text and no lines.
 */
#include "statementpdf/PdfText.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "ingest/PdfWriter.h"
#include "statementpdf/StatementPdf.h"
#include "statementpdf/UnicodeFont.h"

namespace vx::StatementPdf::detail {

namespace {

// Advances of the standard sans-serif faces for codes 32...126, in 1/1000 em.
constexpr std::array<int, 95> regularWidths{
    278, 278, 355, 556, 556, 889, 667, 191, 333, 333, 389, 584, 278, 333,  278, 278, 556, 556, 556,
    556, 556, 556, 556, 556, 556, 556, 278, 278, 584, 584, 584, 556, 1015, 667, 667, 722, 722, 667,
    611, 778, 722, 278, 500, 667, 556, 833, 722, 778, 667, 778, 722, 667,  611, 722, 667, 944, 667,
    667, 611, 278, 278, 278, 469, 556, 333, 556, 556, 500, 556, 556, 278,  556, 556, 222, 222, 500,
    222, 833, 556, 556, 556, 556, 333, 500, 278, 556, 500, 722, 500, 500,  500, 334, 260, 334, 584};
// Indexed like the regular table by code minus 32, so the entries must stay in code order: 'A' is
// 65 and reads entry 33, which is 722 here and 667 in the regular face.
constexpr std::array<int, 95> boldWidths{
    278, 333, 474, 556, 556, 889, 722, 238, 333, 333, 389, 584, 278, 333, 278, 278, 556, 556, 556,
    556, 556, 556, 556, 556, 556, 556, 333, 333, 584, 584, 584, 611, 975, 722, 722, 722, 722, 667,
    611, 778, 722, 278, 556, 722, 611, 833, 722, 778, 667, 778, 722, 667, 611, 722, 667, 944, 667,
    667, 611, 333, 278, 333, 584, 556, 333, 556, 611, 556, 611, 556, 333, 611, 611, 278, 278, 556,
    278, 889, 611, 611, 611, 611, 389, 556, 333, 611, 556, 778, 556, 556, 500, 389, 280, 389, 584};

// Serves twice: it is the WinAnsi code of the soft hyphen and also the second byte of its UTF-8
// form, C2 AD, which the scanning loops below look for.
constexpr unsigned char softHyphen = 0xAD;
constexpr int softHyphenWidth = 333; // as the hyphen

// Takes a WinAnsi code as encodedText returns it, not a byte of raw UTF-8. The soft hyphen is
// answered first because it lies outside the tables.
int advance(unsigned char code, Face face) {
    if (code == softHyphen)
        return softHyphenWidth;
    const auto& widths = face == Face::bold ? boldWidths : regularWidths;
    // For a code below 32 the difference is negative and turns into a huge index, so at() throws
    // std::out_of_range there just as it does for codes past 126.
    return widths.at(static_cast<std::size_t>(code - 32));
}

// Parentheses delimit a PDF string and the backslash escapes, so the three get a backslash in
// front: a(b becomes a\(b. Apply it once, after encoding and measuring, since the added
// backslashes take no width on the page.
std::string escaped(std::string_view encoded) {
    std::string result;
    for (char c : encoded) {
        if (c == '(' || c == ')' || c == '\\')
            result += '\\';
        result += c;
    }
    return result;
}

// The gap that opens inside a broken word, in points.
constexpr double brokenWordGap = 1.8;

// The pieces a word comes apart into: a three-letter word after its first
// letter, a longer one in the middle; shorter words stay whole.
std::vector<std::string_view> brokenPieces(std::string_view word) {
    if (word.size() < 3)
        return {word};
    // The division rounds down, so a word of odd length has its shorter piece first: seven letters
    // part into three and four.
    const std::size_t cut = word.size() == 3 ? 1 : word.size() / 2;
    return {word.substr(0, cut), word.substr(cut)};
}

// Calls set(piece, x) for the pieces of a text's words at their places from
// x; returns the end of the text.
template <typename Set>
double placeBrokenWords(std::string_view text, double x, Face face, double size, Set set) {
    const double space = textWidth(" ", face, size);
    std::size_t start = 0;
    bool first = true;
    // With <= an empty text, or one ending in a space, still yields a last empty word; setting
    // start to end + 1 then ends the loop. The callback can therefore get empty pieces.
    while (start <= text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string_view::npos)
            end = text.size();
        // The space goes before a word and not after it, so the returned end is that of the last
        // letter and right alignment can rely on it.
        if (!first)
            x += space;
        first = false;
        const auto pieces = brokenPieces(text.substr(start, end - start));
        for (std::size_t p = 0; p < pieces.size(); ++p) {
            set(pieces[p], x);
            x += textWidthOf(pieces[p], face, size) + (p + 1 < pieces.size() ? brokenWordGap : 0);
        }
        start = end + 1;
    }
    return x;
}

// Places each word of `text` from `x` on, a space after the one before:
// `place` sets a word at its x and gives the width it took.
template <typename Place>
void placeWords(std::string_view text, double x, Face face, double size, Place place) {
    const double space = textWidth(" ", face, size);
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string_view::npos)
            end = text.size();
        // A space also follows the last word; that does no harm because the final x is not
        // returned.
        x += place(text.substr(start, end - start), x) + space;
        start = end + 1;
    }
}

std::string fontName(Face face) {
    return face == Face::bold ? "F2" : "F1";
}

} // namespace

// Turns UTF-8 into one WinAnsi byte per character, so a soft hyphen shrinks from two bytes to one.
// Tabs, line breaks and other control characters throw like letters beyond ASCII.
std::string encodedText(std::string_view text) {
    std::string encoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 32 && c <= 126) {
            encoded += static_cast<char>(c);
        } else if (c == 0xC2 && i + 1 < text.size() &&
                   static_cast<unsigned char>(text[i + 1]) == softHyphen) {
            encoded += static_cast<char>(softHyphen);
            ++i;
        } else {
            throw InvalidStatement("statement text must be printable ASCII: \"" +
                                   std::string(text) + "\"");
        }
    }
    return encoded;
}

// Control characters count as not needing the fonts, which sends them on to encodedText and its
// exception. The soft hyphen is passed over because the standard faces have it.
bool needsEmbeddedFont(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80)
            continue;
        if (c == 0xC2 && i + 1 < text.size() &&
            static_cast<unsigned char>(text[i + 1]) == softHyphen) {
            ++i;
            continue;
        }
        return true;
    }
    return false;
}

// Sums the advances in thousandths of an em and scales them to points: "10" at size 9 is (556 +
// 556) * 9 / 1000, about 10.01 points. The text must be encoded already.
double textWidth(std::string_view encoded, Face face, double size) {
    double total = 0;
    for (char c : encoded)
        total += advance(static_cast<unsigned char>(c), face);
    return total * size / 1000;
}

// One letter outside the standard faces moves the whole text to the embedded font, the same choice
// PageContent::text makes on a page of unicode letters. Both must keep choosing alike or
// right-aligned text misses its edge.
double textWidthOf(std::string_view text, Face face, double size) {
    if (needsEmbeddedFont(text))
        return UnicodeFont::of(face).advance(text) * size / 1000;
    return textWidth(encodedText(text), face, size);
}

// Two decimals, so 752 is written as 752.00 and positions are exact to a hundredth of a point.
std::string number(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", value);
    return buffer;
}

// Fills lines greedily. Runs of spaces collapse to one, a word wider than `width` gets a line of
// its own without being cut, and an empty or blank paragraph gives no lines, which callers must be
// ready for.
std::vector<std::string> wrapped(std::string_view paragraph, double width, double size, Face face) {
    std::vector<std::string> lines;
    std::string line;
    std::size_t start = 0;
    while (start < paragraph.size()) {
        std::size_t end = paragraph.find(' ', start);
        if (end == std::string_view::npos)
            end = paragraph.size();
        const std::string_view word = paragraph.substr(start, end - start);
        start = end + 1;
        if (word.empty())
            continue;
        const std::string candidate =
            line.empty() ? std::string(word) : line + " " + std::string(word);
        // The test for an empty line comes first so that an overlong first word is kept instead of
        // pushing out an empty line.
        if (!line.empty() && textWidthOf(candidate, face, size) > width) {
            lines.push_back(line);
            line = std::string(word);
        } else {
            line = candidate;
        }
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

// Codes 127 to 172 get width 0 as placeholders: /Widths needs one number for each code from
// /FirstChar to /LastChar, here 142. The dictionary must end in " >>", which addScrambledPageFrame
// cuts off to add an entry.
std::string fontObject(Face face) {
    std::string list = "[";
    for (int code = 32; code <= softHyphen; ++code)
        list += std::to_string(code <= 126 || code == softHyphen
                                   ? advance(static_cast<unsigned char>(code), face)
                                   : 0) +
                " ";
    list += "]";
    return "<< /Type /Font /Subtype /Type1 /BaseFont /" +
           std::string(face == Face::bold ? "Helvetica-Bold" : "Helvetica") +
           " /FirstChar 32 /LastChar " + std::to_string(softHyphen) + " /Widths " + list +
           " /Encoding /WinAnsiEncoding >>";
}

// The recognised branch is tested first and encodes with the standard faces, so a scanned page
// refuses letters beyond them even when it was made for unicode letters.
void PageContent::text(std::string_view text, double x, double y, Face face, double size) {
    if (recognised_) {
        recognisedText(text, x, y, face, size);
        return;
    }
    if (letters_ == Letters::unicode && needsEmbeddedFont(text)) {
        // The flag tells whoever builds the file that F5 and F6 must be in the page's resources.
        usesEmbeddedFonts_ = true;
        stream_ += "BT /" + std::string(face == Face::bold ? "F6" : "F5") + " " + number(size) +
                   " Tf 1 0 0 1 " + number(x) + " " + number(y) + " Tm " +
                   UnicodeFont::of(face).hexText(text) + " Tj ET\n";
        return;
    }
    // encodedText throws before anything is appended, so refused text leaves the stream as it was.
    // Tm sets an absolute position, which makes the blocks independent of each other.
    stream_ += "BT /" + fontName(face) + " " + number(size) + " Tf 1 0 0 1 " + number(x) + " " +
               number(y) + " Tm (" + escaped(encodedText(text)) + ") Tj ET\n";
}

void PageContent::rightAligned(std::string_view text, double right, double y, Face face,
                               double size) {
    // Subtracting the plain width also suits a recognised page, since there too a word takes up
    // its printed width whatever was read for it.
    this->text(text, right - textWidthOf(text, face, size), y, face, size);
}

void PageContent::letterSpaced(std::string_view text, double x, double y, Face face, double size) {
    // Words of five letters or more come apart after their fourth and fifth
    // letters: "Payments" reads "Paym e nts" from the text layer.
    constexpr double extra = 1.8;
    placeWords(text, x, face, size, [&](std::string_view word, double start) {
        std::vector<std::string_view> pieces{word};
        // The two gaps add 3.6 points to a word. For five letters the third piece is empty,
        // substr(5) being allowed at the very end, yet the gap after the fifth letter is still
        // counted.
        if (word.size() >= 5)
            pieces = {word.substr(0, 4), word.substr(4, 1), word.substr(5)};
        double at = start;
        for (std::size_t p = 0; p < pieces.size(); ++p) {
            if (pieces[p].empty())
                continue;
            this->text(pieces[p], at, y, face, size);
            at += textWidthOf(pieces[p], face, size) + (p + 1 < pieces.size() ? extra : 0);
        }
        return at - start;
    });
}

// Runs the same placement from 0 without drawing, so the measured width cannot drift from what
// brokenWords sets.
double brokenWordsWidth(std::string_view text, Face face, double size) {
    return placeBrokenWords(text, 0, face, size, [](std::string_view, double) {});
}

void PageContent::brokenWords(std::string_view text, double x, double y, Face face, double size) {
    placeBrokenWords(text, x, face, size, [&](std::string_view piece, double at) {
        // Empty pieces come from doubled or trailing spaces; they move the position and have
        // nothing to draw.
        if (!piece.empty())
            this->text(piece, at, y, face, size);
    });
}

void PageContent::line(double x0, double y0, double x1, double y1) {
    if (recognised_)
        return;
    stream_ +=
        "0.5 w " + number(x0) + " " + number(y0) + " m " + number(x1) + " " + number(y1) + " l S\n";
}

// Text and lines already in the stream stay as they are, and there is no way back, so call this
// before anything is set on the page.
void PageContent::recognised(std::vector<std::pair<std::string, std::string>> misreadings) {
    recognised_ = true;
    misreadings_ = std::move(misreadings);
}

void PageContent::recognisedText(std::string_view text, double x, double y, Face face,
                                 double size) {
    // A twentieth of an em between letters, as recognisers' layers set it,
    // and the break a misreading puts inside a word: wide enough that the
    // text reader parts the word there, narrower than a space.
    const double spacing = 0.05 * size;
    const double brokenGap = 0.18 * size;
    placeWords(text, x, face, size, [&](std::string_view printed, double start) {
        // Returns 0.0 and not 0, because the return statements of the lambda must agree on double.
        if (printed.empty())
            return 0.0;
        const std::string word(printed);
        std::string read = word;
        // Compares whole words exactly, punctuation included. The loop does not stop at a match,
        // so of two entries for one word the later one counts.
        for (const auto& [shown, misread] : misreadings_)
            if (shown == word)
                read = misread;
        double at = start;
        std::size_t from = 0;
        while (from < read.size()) {
            std::size_t to = read.find(' ', from);
            if (to == std::string::npos)
                to = read.size();
            const std::string piece = encodedText(read.substr(from, to - from));
            from = to + 1;
            if (piece.empty())
                continue;
            // Squeezed so that the piece's letters, spacing between them,
            // end where its printed letters end: the break stays as narrow
            // as it was read.
            const double width = textWidth(piece, face, size);
            // Five letters 25 points wide at size 10 have four gaps of 0.5, so the scale is 100 *
            // 25 / 27, about 92.59 percent. A single letter gives 100. The piece is not empty
            // here, so size() - 1 cannot wrap.
            const double scale =
                100 * width / (width + static_cast<double>(piece.size() - 1) * spacing);
            // Render mode, character spacing and scaling outlast ET in PDF, so each block sets all
            // three again. The space closing the string lies past the squeezed letters and is not
            // part of the scale.
            stream_ += "BT 3 Tr /" + fontName(face) + " " + number(size) + " Tf " +
                       number(spacing) + " Tc " + number(scale) + " Tz 1 0 0 1 " + number(at) +
                       " " + number(y) + " Tm (" + escaped(piece) + " ) Tj ET\n";
            at += width + brokenGap;
        }
        // Gives the width of the printed word, not of the reading, so the next word starts at its
        // printed place however long the misreading is.
        return textWidth(encodedText(word), face, size);
    });
}

// The page has 612 * 792 = 484704 samples, which makes 3786 full runs and a last one of 96.
int addScanPicture(testing::PdfWriter& writer) {
    // Light grey paper, run-length coded: 128 samples to a run.
    constexpr unsigned char paper = 0xF0;
    constexpr std::size_t samples =
        static_cast<std::size_t>(pageWidth) * static_cast<std::size_t>(pageHeight);
    std::string data;
    for (std::size_t left = samples; left > 0;) {
        const std::size_t run = std::min<std::size_t>(left, 128);
        // In this coding a length byte above 128 repeats the next byte 257 minus that many times:
        // 129 stands for 128 samples, 161 for the last 96.
        data += static_cast<char>(257 - run);
        data += static_cast<char>(paper);
        left -= run;
    }
    // The byte 128 marks the end of run-length data.
    data += static_cast<char>(128);
    return writer.addStream("/Type /XObject /Subtype /Image /Width " +
                                std::to_string(static_cast<int>(pageWidth)) + " /Height " +
                                std::to_string(static_cast<int>(pageHeight)) +
                                " /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter "
                                "/RunLengthDecode",
                            data);
}

// The picture is painted first so that it lies under the text, and q and Q confine the scaling of
// the unit square to it. The page's resources must name the object /Scan.
std::string drawnScan(std::string_view stream) {
    return "q " + number(pageWidth) + " 0 0 " + number(pageHeight) + " 0 0 cm /Scan Do Q\n" +
           std::string(stream);
}

void writeRunningLines(PageContent& page, std::string_view bankName, std::string_view accountNumber,
                       std::string_view footerText, int pageNumber, int pages) {
    // The page count is printed on each page, so callers have to know it before they write the
    // first one.
    page.text(bankName, leftMargin, 752, Face::bold, 13);
    page.rightAligned("Account " + std::string(accountNumber), rightMargin, 752, Face::regular, 9);
    page.text(footerText, leftMargin, 40, Face::regular, 7);
    page.rightAligned("Page " + std::to_string(pageNumber) + " of " + std::to_string(pages),
                      rightMargin, 40, Face::regular, 8);
}

namespace {

// What the scrambling character map reads for a code of the fonts.
unsigned scrambledCharacter(unsigned char code) {
    // Letters turn by half the alphabet within their case, a to n and z to m; digits turn by five,
    // 7 to 2. What is neither a letter, a digit nor a full stop reads as itself.
    if (code >= 'a' && code <= 'z')
        return 'a' + (code - 'a' + 13u) % 26u;
    if (code >= 'A' && code <= 'Z')
        return 'A' + (code - 'A' + 13u) % 26u;
    if (code >= '0' && code <= '9')
        return '0' + (code - '0' + 5u) % 10u;
    if (code == '.')
        return 0xE000;
    return code;
}

// Codes 32 to 126 and the soft hyphen make 96 entries, which fit one bfchar section. A section may
// hold at most 100, so flush would start another if the range grew.
std::string scrambledCharacterMap() {
    std::string entries;
    int count = 0;
    std::string map = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                      "/CMapName /Scrambled def /CMapType 2 def\n"
                      "1 begincodespacerange <00> <FF> endcodespacerange\n";
    const auto flush = [&] {
        // Without this test a final flush with nothing gathered would write a section of zero
        // entries. The entries are buffered because their count has to stand before them.
        if (count == 0)
            return;
        map += std::to_string(count) + " beginbfchar\n" + entries + "endbfchar\n";
        entries.clear();
        count = 0;
    };
    for (int code = 32; code <= softHyphen; ++code) {
        if (code > 126 && code != softHyphen)
            continue;
        char entry[32];
        std::snprintf(entry, sizeof entry, "<%02X> <%04X>\n", static_cast<unsigned>(code),
                      scrambledCharacter(static_cast<unsigned char>(code)));
        entries += entry;
        if (++count == 100)
            flush();
    }
    flush();
    return map + "endcmap CMapName currentdict /CMap defineresource pop end end";
}

// The search goes on behind the inserted text, so a replacement that contains `from` is not
// replaced again. `from` must not be empty, or the loop would not end.
std::string replacedAll(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

} // namespace

// The resources must end in " >> >>", the first closing the fonts and the second the whole
// dictionary. addScrambledPageFrame and the scan picture in pdfOf insert their parts by counting
// back from that end.
PageFrame addPageFrame(testing::PdfWriter& writer, Letters letters) {
    const int regular = writer.add(fontObject(Face::regular));
    const int bold = writer.add(fontObject(Face::bold));
    std::string embedded;
    if (letters == Letters::unicode)
        embedded = " /F5 " + testing::PdfWriter::ref(UnicodeFont::of(Face::regular).addTo(writer)) +
                   " /F6 " + testing::PdfWriter::ref(UnicodeFont::of(Face::bold).addTo(writer));
    return {"<< /Font << /F1 " + testing::PdfWriter::ref(regular) + " /F2 " +
                testing::PdfWriter::ref(bold) + embedded + " >> >>",
            "[0 0 " + number(pageWidth) + " " + number(pageHeight) + "]"};
}

PageFrame addScrambledPageFrame(testing::PdfWriter& writer) {
    PageFrame frame = addPageFrame(writer);
    const int map = writer.addStream("", scrambledCharacterMap());
    const std::string toUnicode = " /ToUnicode " + testing::PdfWriter::ref(map) + " >>";
    std::string regular = fontObject(Face::regular);
    std::string bold = fontObject(Face::bold);
    // The last three characters are the closing " >>"; toUnicode brings its own, so the entry
    // lands inside the dictionary.
    regular.replace(regular.size() - 3, 3, toUnicode);
    bold.replace(bold.size() - 3, 3, toUnicode);
    const std::string fonts = " /F3 " + testing::PdfWriter::ref(writer.add(regular)) + " /F4 " +
                              testing::PdfWriter::ref(writer.add(bold));
    // Six characters back is just before " >> >>", still inside the font dictionary.
    frame.resources.insert(frame.resources.size() - 6, fonts);
    return frame;
}

// Matches the exact start PageContent::text gives a block in F1 or F2. Embedded text, and
// recognised text with its render mode between BT and the font, stay unchanged.
std::string scrambled(std::string stream) {
    return replacedAll(replacedAll(std::move(stream), "BT /F1 ", "BT /F3 "), "BT /F2 ", "BT /F4 ");
}

} // namespace vx::StatementPdf::detail
