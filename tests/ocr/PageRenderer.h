#pragma once

// Synthetic page images for the OCR tests: text set in Liberation Sans with
// FreeType, ruled tables, and the turns, skews and perspective of scans and photos.

#include <string>
#include <vector>

#include "platform/image/Image.h"

namespace vx::testing {

class PageCanvas {
public:
    // A white page, by default A4 at 100 pixels per inch.
    explicit PageCanvas(int width = 827, int height = 1169);

    // Text with its baseline starting at (x, y) pixels, `size` pixels high (em).
    void text(const std::string& text, int x, int y, int size = 24);
    void line(int x0, int y0, int x1, int y1, int thickness = 2);
    // Pixel width the text would take.
    int textWidth(const std::string& text, int size = 24) const;

    Image image() const;
    cv::Mat& pixels() { return pixels_; }

private:
    cv::Mat pixels_;
};

// A statement-like page: a heading, a few lines of prose and a ruled table of
// dated amounts. The words it holds are listed by `statementWords`.
Image statementPage();
std::vector<std::string> statementWords();

// A full A4 statement page rendered at twice the PDF scale (1190 x 1684
// pixels): a heading and a ruled table of 30 transactions.
Image a4StatementPage();

// Rotated about the centre by `degrees` (counter-clockwise), corners white.
Image rotatedBy(const Image& image, double degrees);
// Turned counter-clockwise by quarter turns, size swapped for odd turns.
Image turnedBy(const Image& image, int quarterTurns);
// The page lying as a sheet on a darker table, seen at an angle.
Image photographed(const Image& page);

} // namespace vx::testing
