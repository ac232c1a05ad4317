#pragma once

// The original of an open document as pages: a PDF, or the frames of an image
// file with one page per frame, each sized in points as its pixels. Boxes on a
// page are fractions of its unrotated media box; the page view applies the
// rotation. A scanned page that was turned and levelled before it was read
// (its report says how) is shown as read, levelled, so that its boxes lie on
// what they were read from. A document belongs to one thread: `reopened` gives
// another thread its own.

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include <QImage>
#include <QSizeF>

#include "core/PageReport.h"
#include "platform/image/Image.h"
#include "platform/pdf/PdfDocument.h"

namespace vx {

class PageDocument {
public:
    // "pdf" in any letter case opens as a PDF (none when locked or unreadable);
    // any other file gives the frames of loadImagePages at 7016 pixels a side
    // (none when it has no readable frame).
    // `reports` are the pages' reports of the reading, which tell how pages
    // were levelled; pages without one are shown as they are.
    static std::shared_ptr<PageDocument> open(const std::filesystem::path& path,
                                              const std::vector<PageReport>& reports = {});
    static std::shared_ptr<PageDocument> ofPdf(pdf::PdfDocument document,
                                               const std::vector<PageReport>& reports = {});
    static std::shared_ptr<PageDocument> ofFrames(std::vector<Image> frames,
                                                  const std::vector<PageReport>& reports = {});

    int pageCount() const;
    bool isPdf() const { return pdf_ != nullptr; }
    // The unrotated media box's size in points (of a page levelled by the
    // correction of its perspective, the levelled sheet's); empty outside the pages.
    QSizeF pageSize(int page) const;
    // 0, 90, 180 or 270, clockwise.
    int rotation(int page) const;
    // The page as shown: its size with the rotation applied.
    QSizeF displaySize(int page) const;

    // The page drawn upright at `scale` pixels a point on white, levelled as
    // read; a null image when it cannot be drawn. Image pages are drawn from
    // their frame.
    QImage render(int page, double scale) const;
    // The picture the second OCR pass reads, levelled as read: a PDF page
    // drawn at scale 3, an image page its own frame (no detail is gained by
    // enlarging it).
    std::optional<Image> ocrImage(int page) const;

    // The same document for another thread; frames are shared, a PDF is opened
    // again from its bytes.
    std::shared_ptr<PageDocument> reopened() const;

private:
    // How a page was turned and levelled before it was read.
    struct Levelling {
        int quarterTurns = 0;
        RectificationPlan plan;
    };
    void takeLevelling(const std::vector<PageReport>& reports);
    const Levelling* levelling(int page) const;
    // The page's size as drawn upright, before and after levelling.
    QSizeF drawnSize(int page) const;
    QSizeF levelledSize(int page) const;
    Image levelled(int page, const Image& drawn) const;

    std::shared_ptr<pdf::PdfDocument> pdf_;
    std::shared_ptr<const std::vector<Image>> frames_;
    // By page index; empty, or the identity, for a page shown as it is.
    std::vector<Levelling> levelling_;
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
