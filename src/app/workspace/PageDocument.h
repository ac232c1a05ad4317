#pragma once

// The original of an open document as pages: a PDF, or the frames of an image
// file with one page per frame, each sized in points as its pixels. Boxes on a
// page are fractions of its unrotated media box; the page view applies the
// rotation. A document belongs to one thread: `reopened` gives another thread
// its own.

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include <QImage>
#include <QSizeF>

#include "platform/image/Image.h"
#include "platform/pdf/PdfDocument.h"

namespace vx {

class PageDocument {
public:
    // "pdf" in any letter case opens as a PDF (none when locked or unreadable);
    // any other file gives the frames of loadImagePages at 7016 pixels a side
    // (none when it has no readable frame).
    static std::shared_ptr<PageDocument> open(const std::filesystem::path& path);
    static std::shared_ptr<PageDocument> ofPdf(pdf::PdfDocument document);
    static std::shared_ptr<PageDocument> ofFrames(std::vector<Image> frames);

    int pageCount() const;
    bool isPdf() const { return pdf_ != nullptr; }
    // The unrotated media box's size in points; empty outside the pages.
    QSizeF pageSize(int page) const;
    // 0, 90, 180 or 270, clockwise.
    int rotation(int page) const;
    // The page as shown: its size with the rotation applied.
    QSizeF displaySize(int page) const;

    // The page drawn upright at `scale` pixels a point on white; a null image
    // when it cannot be drawn. Image pages are drawn from their frame.
    QImage render(int page, double scale) const;
    // The picture the second OCR pass reads: a PDF page drawn at scale 3, an
    // image page its own frame (no detail is gained by enlarging it).
    std::optional<Image> ocrImage(int page) const;

    // The same document for another thread; frames are shared, a PDF is opened
    // again from its bytes.
    std::shared_ptr<PageDocument> reopened() const;

private:
    std::shared_ptr<pdf::PdfDocument> pdf_;
    std::shared_ptr<const std::vector<Image>> frames_;
};

// A box in fractions of the unrotated page (origin top left) as fractions of
// the page shown with `rotation` degrees clockwise.
struct FractionRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};
FractionRect rotatedFractions(FractionRect box, int rotation);
// The inverse: a point in fractions of the shown page back to the unrotated page.
std::pair<double, double> unrotatedPoint(double x, double y, int rotation);

// An image as a QImage (copied).
QImage toQImage(const Image& image);

} // namespace vx
