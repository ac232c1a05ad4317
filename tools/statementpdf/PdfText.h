#pragma once

// The text and line drawing the statement writers share: page content
// streams in the standard sans-serif Type1 faces with their real advances, so
// column edges and right-aligned amounts land where a typeset statement puts
// them.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vx::testing {
class PdfWriter;
}

namespace vx::StatementPdf::detail {

enum class Face { regular, bold };

// The page both writers lay out: US letter, with the same side margins.
constexpr double pageWidth = 612;
constexpr double pageHeight = 792;
constexpr double leftMargin = 50;
constexpr double rightMargin = 562;

// Printable ASCII, and the soft hyphen (U+00AD, written as its WinAnsi code).
// Throws InvalidStatement for anything else.
std::string encodedText(std::string_view text);

// Which letters a statement's pages can set: printable ASCII and the soft
// hyphen in the standard faces, or beyond them any letter of the embedded
// fonts (Latin and Vietnamese), set with those fonts.
enum class Letters { ascii, unicode };
// Whether a UTF-8 text needs the embedded fonts.
bool needsEmbeddedFont(std::string_view text);

// Advance of an encoded text in points.
double textWidth(std::string_view encoded, Face face, double size);
double textWidthOf(std::string_view text, Face face, double size);

std::string number(double value);

// The advance of a text set by PageContent::brokenWords.
double brokenWordsWidth(std::string_view text, Face face, double size);

// Splits a paragraph into lines no wider than `width` points, at spaces.
std::vector<std::string> wrapped(std::string_view paragraph, double width, double size,
                                 Face face = Face::regular);

// The font dictionary of a face, codes 32 to 173.
std::string fontObject(Face face);

// What every page of a statement refers to: its fonts (F1 regular, F2 bold,
// and for unicode letters the embedded F5 regular and F6 bold), added to the
// writer once, and the page's media box.
struct PageFrame {
    std::string resources;
    std::string mediaBox;
};
PageFrame addPageFrame(testing::PdfWriter& writer, Letters letters = Letters::ascii);
// The same frame with a second pair of the fonts (F3 regular, F4 bold) whose
// character map reads every letter and digit as another one and a full stop
// as a private-use character; scrambled() moves a page's text onto them.
PageFrame addScrambledPageFrame(testing::PdfWriter& writer);
std::string scrambled(std::string stream);

// One page's content stream. A page of ASCII letters refuses any other text
// (InvalidStatement); a page of unicode letters sets it in the embedded fonts.
class PageContent {
public:
    explicit PageContent(Letters letters = Letters::ascii)
        : letters_(letters) {}
    void text(std::string_view text, double x, double y, Face face, double size);
    void rightAligned(std::string_view text, double right, double y, Face face, double size);
    // A text with extra space after some of its letters, as letter-spaced
    // headings come out of some statements' text layers.
    void letterSpaced(std::string_view text, double x, double y, Face face, double size);
    // A text whose words of three letters or more come apart inside
    // ("Pa id o ut", "Ope ning Bal ance"), as other statements' text layers
    // give their headings and labels.
    void brokenWords(std::string_view text, double x, double y, Face face, double size);
    // A ruling line; on a scanned page only its picture shows it.
    void line(double x0, double y0, double x1, double y1);
    // From here on the page is a scan with a recogniser's text layer: its text
    // is set invisibly (render mode 3), word by word, each word stretched over
    // the place it takes on the page with character spacing, as recognisers
    // fit their words to the picture, and its rules are left to the picture.
    // A printed word listed in `misreadings` is set as the recogniser read it;
    // a space in that reading is a break the recogniser put inside the word,
    // set apart by less than a space.
    void recognised(std::vector<std::pair<std::string, std::string>> misreadings);
    const std::string& stream() const { return stream_; }
    // Whether the page sets text in the embedded fonts.
    bool usesEmbeddedFonts() const { return usesEmbeddedFonts_; }

private:
    void recognisedText(std::string_view text, double x, double y, Face face, double size);

    std::string stream_;
    Letters letters_;
    bool usesEmbeddedFonts_ = false;
    bool recognised_ = false;
    std::vector<std::pair<std::string, std::string>> misreadings_;
};

// A picture of a whole page (a plain sheet of paper, pageWidth by pageHeight
// samples of grey) as the object a scanned page draws, and the content that
// draws it under the page's own as the XObject "/Scan".
int addScanPicture(testing::PdfWriter& writer);
std::string drawnScan(std::string_view stream);

// The running lines of a statement page with 50-point margins on US Letter:
// the bank's name and the account number at the top, the footer text and
// "Page n of m" at the foot.
void writeRunningLines(PageContent& page, std::string_view bankName, std::string_view accountNumber,
                       std::string_view footerText, int pageNumber, int pages);

} // namespace vx::StatementPdf::detail
