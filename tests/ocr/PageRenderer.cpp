/*
 * Draws bank-statement pages onto an 8-bit grey bitmap and distorts finished pages the way a
 * scanner or camera would. Text is rasterised glyph by glyph with FreeType and blended into the
 * canvas, while ruled lines come straight from OpenCV. The page builders fill a canvas and hand
 * out a copy of its pixels; the rotation, turning and perspective functions then work on such an
 * image and return a new one. Measuring and drawing share one font face per thread, so both set
 * the pixel size before loading a glyph.
 */
#include "ocr/PageRenderer.h"

#include <cstdio>
#include <stdexcept>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <opencv2/imgproc.hpp>

namespace vx::testing {

namespace {

struct Font {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    Font() {
        // FreeType returns 0 on success, and || stops at the first failure, so the face is opened
        // only with a library that was initialised.
        if (FT_Init_FreeType(&library) != 0 ||
            FT_New_Face(library, "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
                        0, &face) != 0)
            throw std::runtime_error("Liberation Sans is missing (package fonts-liberation)");
    }
    ~Font() {
        // The face goes first: closing the library also destroys its faces, and a later
        // FT_Done_Face would touch freed memory.
        FT_Done_Face(face);
        FT_Done_FreeType(library);
    }
};

Font& font() {
    // A FreeType face holds one current size and one glyph slot, so threads sharing it would
    // overwrite each other's glyphs. The instance is built on a thread's first call, which is
    // where a missing font throws.
    thread_local Font instance;
    return instance;
}

// The code points of a UTF-8 text (two-byte sequences at most, which covers
// the accented Latin letters the pages print).
std::vector<FT_ULong> codePoints(const std::string& text) {
    std::vector<FT_ULong> points;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // A lead byte 110xxxxx carries the upper five bits and the next byte the lower six: C3 9C
        // gives (3 << 6) | 1C = DC, the letter Ü. The length check keeps a lead byte at the very
        // end from reading past the text.
        if ((c & 0xE0) == 0xC0 && i + 1 < text.size()) {
            points.push_back(((c & 0x1Fu) << 6) |
                             (static_cast<unsigned char>(text[i + 1]) & 0x3Fu));
            ++i;
        } else {
            // Any byte that is not such a lead counts as a code point of its own, which is exact
            // for ASCII.
            points.push_back(c);
        }
    }
    return points;
}

} // namespace

PageCanvas::PageCanvas(int width, int height)
    : pixels_(height, width, CV_8UC1, cv::Scalar(255)) {}

// Sums the glyph advances in FreeType's 1/64 pixel units and divides once at the end, so fractions
// are not dropped per glyph. A character that fails to load adds nothing, matching the way text()
// skips it.
int PageCanvas::textWidth(const std::string& text, int size) const {
    FT_Face face = font().face;
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size));
    long advance = 0;
    for (const FT_ULong c : codePoints(text)) {
        if (FT_Load_Char(face, c, FT_LOAD_DEFAULT) == 0)
            advance += face->glyph->advance.x;
    }
    return static_cast<int>(advance / 64);
}

void PageCanvas::text(const std::string& text, int x, int y, int size) {
    FT_Face face = font().face;
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size));
    // The pen runs in 1/64 pixel like the advances: x = 80 starts at 5120.
    long penX = x * 64;
    for (const FT_ULong c : codePoints(text)) {
        if (FT_Load_Char(face, c, FT_LOAD_RENDER) != 0)
            continue;
        const FT_GlyphSlot glyph = face->glyph;
        const int left = static_cast<int>(penX / 64) + glyph->bitmap_left;
        // bitmap_top counts upwards from the baseline while rows count downwards, hence the
        // subtraction: baseline 110 and bitmap_top 26 start the glyph at row 84.
        const int top = y - glyph->bitmap_top;
        for (unsigned row = 0; row < glyph->bitmap.rows; ++row) {
            for (unsigned column = 0; column < glyph->bitmap.width; ++column) {
                const int px = left + static_cast<int>(column);
                const int py = top + static_cast<int>(row);
                // Glyph parts beyond the page edge are clipped, so text may run off the canvas.
                if (px < 0 || py < 0 || px >= pixels_.cols || py >= pixels_.rows)
                    continue;
                // Rows are pitch bytes apart, which can be more than the bitmap's width.
                const int coverage =
                    glyph->bitmap.buffer[row * static_cast<unsigned>(glyph->bitmap.pitch) + column];
                auto& pixel = pixels_.at<std::uint8_t>(py, px);
                // Keeps the darker value, so a glyph's empty box cannot erase a neighbour or a
                // ruled line: coverage 200 turns white into 55 but leaves a black 0 alone.
                pixel = static_cast<std::uint8_t>(std::min<int>(pixel, 255 - coverage));
            }
        }
        penX += glyph->advance.x;
    }
}

void PageCanvas::line(int x0, int y0, int x1, int y1, int thickness) {
    cv::line(pixels_, {x0, y0}, {x1, y1}, cv::Scalar(0), thickness);
}

Image PageCanvas::image() const {
    // Copying a cv::Mat shares its pixels; the clone keeps later drawing on the canvas out of the
    // image handed out.
    return Image(pixels_.clone());
}

// Repeats the words of the three heading lines and the table in drawing order, so a change to
// either in statementPage() belongs here too. Words found only in the notes below the table are
// not listed.
std::vector<std::string> statementWords() {
    return {"Northwind", "Savings",  "Bank",   "Statement", "of",      "account", "Opening",
            "balance",   "1,250.00", "Date",   "Details",   "Amount",  "Balance", "03/01",
            "Grocery",   "Market",   "-42.17", "1,207.83",  "05/01",   "Salary",  "2,400.00",
            "3,607.83",  "09/01",    "Rent",   "-950.00",   "2,657.83"};
}

Image statementPage() {
    PageCanvas canvas;
    canvas.text("Northwind Savings Bank", 80, 110, 36);
    canvas.text("Statement of account", 80, 170, 24);
    canvas.text("Opening balance 1,250.00", 80, 215, 24);
    const int left = 80;
    // Left edges of four columns, then the table's right border.
    const int columns[] = {80, 200, 470, 610, 760};
    const int top = 280;
    const int rowHeight = 50;
    const std::vector<std::vector<std::string>> rows{
        {"Date", "Details", "Amount", "Balance"},
        {"03/01", "Grocery Market", "-42.17", "1,207.83"},
        {"05/01", "Salary", "2,400.00", "3,607.83"},
        {"09/01", "Rent", "-950.00", "2,657.83"}};
    const int bottom = top + rowHeight * static_cast<int>(rows.size());
    for (int x : columns)
        canvas.line(x, top, x, bottom);
    // Four rows need five rules, hence <=; the last lies on bottom, 280 + 4 * 50 = 480.
    for (std::size_t r = 0; r <= rows.size(); ++r)
        canvas.line(left, top + rowHeight * static_cast<int>(r), columns[4],
                    top + rowHeight * static_cast<int>(r));
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (std::size_t c = 0; c < rows[r].size(); ++c)
            canvas.text(rows[r][c], columns[c] + 12, top + rowHeight * static_cast<int>(r) + 34,
                        22);
    }
    const char* notes[] = {"Please check this statement carefully and tell us about any entry",
                           "you do not recognise within thirty days of the statement date.",
                           "Interest is paid monthly on balances above the agreed minimum.",
                           "Closing balance 2,657.83 on 31 January.",
                           "Northwind Savings Bank, 12 Harbour Road, Eastbridge.",
                           "Calls may be recorded for training and quality purposes.",
                           "Thank you for banking with us."};
    int y = bottom + 70;
    for (const char* note : notes) {
        canvas.text(note, 80, y, 20);
        y += 40;
    }
    return canvas.image();
}

Image a4StatementPage() {
    PageCanvas canvas(1190, 1684);
    canvas.text("Northwind Savings Bank", 110, 140, 48);
    canvas.text("Current account statement, January", 110, 210, 30);
    const int columns[] = {110, 270, 700, 880, 1080};
    const int top = 280;
    const int rowHeight = 42;
    // One header row and 30 entries; the table ends at 280 + 31 * 42 = 1582, inside the 1684 pixel
    // page.
    const int rows = 31;
    for (int x : columns)
        canvas.line(x, top, x, top + rows * rowHeight);
    for (int r = 0; r <= rows; ++r)
        canvas.line(columns[0], top + r * rowHeight, columns[4], top + r * rowHeight);
    const char* payees[] = {"Grocery Market", "Fuel Station", "Salary",
                            "Rent",           "Pharmacy",     "Book Shop"};
    double balance = 1250.00;
    for (int r = 0; r < rows; ++r) {
        const int baseline = top + r * rowHeight + 29;
        if (r == 0) {
            canvas.text("Date", columns[0] + 12, baseline, 24);
            canvas.text("Details", columns[1] + 12, baseline, 24);
            canvas.text("Amount", columns[2] + 12, baseline, 24);
            canvas.text("Balance", columns[3] + 12, baseline, 24);
            continue;
        }
        // The remainder 2 matches "Salary" in payees, so only those rows are credits. Row 1 takes
        // off 17.35 + 3.10 = 20.45 and leaves 1229.55; row 2 adds 2400.00 and leaves 3629.55.
        const double amount = (r % 6 == 2) ? 2400.00 : -(17.35 * r + 3.1);
        balance += amount;
        char date[16];
        char amountText[32];
        char balanceText[32];
        // The row number doubles as the day, 01 to 30.
        std::snprintf(date, sizeof date, "%02d/01", r);
        std::snprintf(amountText, sizeof amountText, "%.2f", amount);
        std::snprintf(balanceText, sizeof balanceText, "%.2f", balance);
        canvas.text(date, columns[0] + 12, baseline, 24);
        canvas.text(payees[r % 6], columns[1] + 12, baseline, 24);
        canvas.text(amountText, columns[2] + 12, baseline, 24);
        canvas.text(balanceText, columns[3] + 12, baseline, 24);
    }
    return canvas.image();
}

Image rotatedBy(const Image& image, double degrees) {
    const cv::Mat source = image.grey();
    const cv::Point2f centre(static_cast<float>(source.cols) / 2.0f,
                             static_cast<float>(source.rows) / 2.0f);
    const cv::Mat matrix = cv::getRotationMatrix2D(centre, degrees, 1.0);
    cv::Mat result;
    // The output keeps the source's size, so corners that swing outside it are cut off.
    cv::warpAffine(source, result, matrix, source.size(), cv::INTER_CUBIC, cv::BORDER_CONSTANT,
                   cv::Scalar(255));
    return Image(result);
}

Image turnedBy(const Image& image, int quarterTurns) {
    cv::Mat result = image.grey().clone();
    // The mask brings any count into 0 to 3: 5 turns become 1, and -1 becomes 3.
    for (int i = 0; i < (quarterTurns & 3); ++i)
        cv::rotate(result, result, cv::ROTATE_90_COUNTERCLOCKWISE);
    return Image(result);
}

Image photographed(const Image& page) {
    const cv::Mat source = page.grey();
    const int width = 1300;
    const int height = 1300;
    cv::Mat result(height, width, CV_8UC1, cv::Scalar(70));
    const float w = static_cast<float>(source.cols);
    const float h = static_cast<float>(source.rows);
    const cv::Point2f from[] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
    // Corners in the same order as in from. The top edge spans 760 pixels and the bottom 1010, so
    // the sheet seems to lean away, and all four corners stay within the picture.
    const cv::Point2f to[] = {{300, 90}, {1060, 140}, {1180, 1220}, {170, 1180}};
    const cv::Mat matrix = cv::getPerspectiveTransform(from, to);
    // BORDER_TRANSPARENT leaves pixels outside the sheet untouched, so result must already have
    // its final size and the table's grey.
    cv::warpPerspective(source, result, matrix, result.size(), cv::INTER_CUBIC,
                        cv::BORDER_TRANSPARENT);
    return Image(result);
}

} // namespace vx::testing
