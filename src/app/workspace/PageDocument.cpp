/*
 * Serves pages from either a PDF or a list of image frames, giving each page's size, rotation and
 * picture. The factories fill one of the two sources and then record how pages were levelled.
 * Sizes build on each other: drawnSize is the upright page, levelledSize adds the levelling,
 * pageSize turns that back to the unrotated page and displaySize turns it upright again. The free
 * functions convert boxes and points between the unrotated and the shown page.
 */
#include "app/workspace/PageDocument.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "ingest/PDFPageInspector.h"
#include "pipeline/PageImages.h"
#include "pipeline/ScanPreparation.h"

namespace vx {

namespace {

constexpr double largestImageSide = 7016;
constexpr double ocrRenderScale = 3.0;

// Adding 360 brings negative angles into range, and the last step rounds down to a quarter turn:
// -90 gives 270, 450 gives 90 and 100 gives 90.
int normalisedRotation(int degrees) {
    const int reduced = ((degrees % 360) + 360) % 360;
    return reduced - reduced % 90;
}

bool hasPdfExtension(const std::filesystem::path& path) {
    std::string extension = path.extension().string();
    // tolower is undefined for negative char values, hence the unsigned char.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".pdf";
}

} // namespace

std::shared_ptr<PageDocument> PageDocument::open(const std::filesystem::path& path,
                                                 const std::vector<PageReport>& reports) {
    if (hasPdfExtension(path))
        return ofPdf(pdf::PdfDocument::openFile(path), reports);
    try {
        return ofFrames(PageImages::loadImagePages(path, largestImageSide), reports);
    } catch (const std::exception&) {
        return nullptr;
    }
}

std::shared_ptr<PageDocument> PageDocument::ofPdf(pdf::PdfDocument document,
                                                  const std::vector<PageReport>& reports) {
    if (document.status() != pdf::OpenStatus::open || document.pageCount() < 1)
        return nullptr;
    auto result = std::make_shared<PageDocument>();
    result->pdf_ = std::make_shared<pdf::PdfDocument>(std::move(document));
    // pdf_ has to be set first, because takeLevelling checks the reports against pageCount.
    result->takeLevelling(reports);
    return result;
}

std::shared_ptr<PageDocument> PageDocument::ofFrames(std::vector<Image> frames,
                                                     const std::vector<PageReport>& reports) {
    std::erase_if(frames, [](const Image& frame) { return frame.isEmpty(); });
    if (frames.empty())
        return nullptr;
    auto result = std::make_shared<PageDocument>();
    result->frames_ = std::make_shared<const std::vector<Image>>(std::move(frames));
    result->takeLevelling(reports);
    return result;
}

int PageDocument::pageCount() const {
    if (pdf_)
        return pdf_->pageCount();
    return frames_ ? static_cast<int>(frames_->size()) : 0;
}

void PageDocument::takeLevelling(const std::vector<PageReport>& reports) {
    for (const PageReport& report : reports) {
        if (report.page < 0 || report.page >= pageCount() || !report.rectification ||
            report.rectification->isIdentity())
            continue;
        const auto page = static_cast<std::size_t>(report.page);
        // The list grows no further than the highest levelled page: a first report for page 4
        // makes five entries, and the four before it keep a default plan, which counts as no
        // levelling.
        if (levelling_.size() <= page)
            levelling_.resize(page + 1);
        levelling_[page] = {report.quarterTurns, *report.rectification};
    }
}

const PageDocument::Levelling* PageDocument::levelling(int page) const {
    if (page < 0 || page >= static_cast<int>(levelling_.size()))
        return nullptr;
    const Levelling& found = levelling_[static_cast<std::size_t>(page)];
    return found.plan.isIdentity() ? nullptr : &found;
}

QSizeF PageDocument::drawnSize(int page) const {
    if (page < 0 || page >= pageCount())
        return {};
    if (pdf_) {
        // abs covers a box given with its corners swapped. At rotation 90 a box of 600 by 800 is
        // drawn as 800 by 600.
        const pdf::Rect box = pdf_->mediaBox(page);
        const QSizeF size(std::abs(box.width), std::abs(box.height));
        return rotation(page) % 180 == 0 ? size : size.transposed();
    }
    const Image& frame = (*frames_)[static_cast<std::size_t>(page)];
    return {static_cast<double>(frame.width()), static_cast<double>(frame.height())};
}

QSizeF PageDocument::levelledSize(int page) const {
    const QSizeF drawn = drawnSize(page);
    const Levelling* levelledBy = levelling(page);
    if (!levelledBy)
        return drawn;
    // The plan applies to the upright picture, so it gets the drawn size, not the unrotated one.
    const auto [width, height] = ScanPreparation::pictureAsReadSize(
        drawn.width(), drawn.height(), levelledBy->quarterTurns, levelledBy->plan);
    return {width, height};
}

Image PageDocument::levelled(int page, const Image& drawn) const {
    const Levelling* levelledBy = levelling(page);
    return levelledBy
               ? ScanPreparation::pictureAsRead(drawn, levelledBy->quarterTurns, levelledBy->plan)
               : drawn;
}

// Box fractions refer to the unrotated page, so the upright size is turned back here, after
// levelling.
QSizeF PageDocument::pageSize(int page) const {
    const QSizeF shown = levelledSize(page);
    return rotation(page) % 180 == 0 ? shown : shown.transposed();
}

int PageDocument::rotation(int page) const {
    if (!pdf_ || page < 0 || page >= pageCount())
        return 0;
    return normalisedRotation(pdf_->rotation(page));
}

QSizeF PageDocument::displaySize(int page) const {
    const QSizeF size = pageSize(page);
    return rotation(page) % 180 == 0 ? size : size.transposed();
}

QImage PageDocument::render(int page, double scale) const {
    if (page < 0 || page >= pageCount() || !(scale > 0))
        return {};
    const QSizeF size = displaySize(page) * scale;
    // The target comes from displaySize, so a fitted picture matches a layout computed from the
    // same size. A side is at least 1 pixel, however small the scale.
    const int width = std::max(1, static_cast<int>(std::lround(size.width())));
    const int height = std::max(1, static_cast<int>(std::lround(size.height())));
    const auto fitted = [width, height](QImage image) {
        if (image.isNull() || (width == image.width() && height == image.height()))
            return image;
        return image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    };
    if (pdf_) {
        const auto rendered =
            PDFPageInspector::renderPageImage(pdf::PdfPage{pdf_.get(), page}, scale);
        if (!rendered || rendered->width < 1 || rendered->height < 1)
            return {};
        if (levelling(page))
            return fitted(toQImage(levelled(page, PageImages::imageFromRgb(*rendered))));
        // This QImage borrows the pixels of `rendered`, so it is copied before they are freed on
        // return.
        QImage image(rendered->pixels.data(), rendered->width, rendered->height, rendered->stride(),
                     QImage::Format_RGB888);
        return image.copy();
    }
    const Image& frame = (*frames_)[static_cast<std::size_t>(page)];
    if (!levelling(page))
        return fitted(toQImage(frame));
    // Levelled at the size shown, or at the frame's own when enlarged.
    Image drawn = frame;
    // Shrinking first leaves fewer pixels to level: at scale 0.25 a frame 4000 wide is levelled at
    // 1000. From scale 1 up the frame keeps its size and fitted enlarges the result.
    if (scale < 1) {
        cv::Mat smaller;
        cv::resize(frame.pixels(), smaller,
                   cv::Size(std::max(1, static_cast<int>(std::lround(frame.width() * scale))),
                            std::max(1, static_cast<int>(std::lround(frame.height() * scale)))),
                   0, 0, cv::INTER_AREA);
        drawn = Image(smaller);
    }
    return fitted(toQImage(levelled(page, drawn)));
}

// Gives nothing for a page out of range or one that fails to draw. At 3 pixels a point, a PDF page
// 600 points wide becomes 1800 wide before levelling.
std::optional<Image> PageDocument::ocrImage(int page) const {
    if (page < 0 || page >= pageCount())
        return std::nullopt;
    if (!pdf_)
        return levelled(page, (*frames_)[static_cast<std::size_t>(page)]);
    const auto rendered =
        PDFPageInspector::renderPageImage(pdf::PdfPage{pdf_.get(), page}, ocrRenderScale);
    if (!rendered || rendered->width < 1 || rendered->height < 1)
        return std::nullopt;
    return levelled(page, PageImages::imageFromRgb(*rendered));
}

std::shared_ptr<PageDocument> PageDocument::reopened() const {
    auto result = std::make_shared<PageDocument>();
    if (pdf_)
        result->pdf_ = std::make_shared<pdf::PdfDocument>(pdf_->reopened());
    // The frames are const, so both documents can read one copy. The levelling is copied because
    // the reports it came from are not kept.
    result->frames_ = frames_;
    result->levelling_ = levelling_;
    return result;
}

// A clockwise quarter turn makes the old left edge the top, so x becomes y and the sides swap. At
// 90 degrees {0.1, 0.2, 0.3, 0.4} becomes {0.4, 0.1, 0.4, 0.3}.
FractionRect rotatedFractions(FractionRect box, int rotation) {
    switch (normalisedRotation(rotation)) {
    case 90:
        return {1 - box.y - box.height, box.x, box.height, box.width};
    case 180:
        return {1 - box.x - box.width, 1 - box.y - box.height, box.width, box.height};
    case 270:
        return {box.y, 1 - box.x - box.width, box.height, box.width};
    default:
        return box;
    }
}

// At 90 degrees the shown point (0.4, 0.1), the top left of the box in the example for
// rotatedFractions, returns to (0.1, 0.6), that box's bottom left corner on the unrotated page.
std::pair<double, double> unrotatedPoint(double x, double y, int rotation) {
    switch (normalisedRotation(rotation)) {
    case 90:
        return {y, 1 - x};
    case 180:
        return {1 - x, 1 - y};
    case 270:
        return {1 - y, x};
    default:
        return {x, y};
    }
}

QImage toQImage(const Image& image) {
    if (image.isEmpty())
        return {};
    const cv::Mat bgr = image.bgr();
    // The wrapper only points at the data of bgr, which ends with this function, so a copy is
    // returned. step gives QImage the bytes in a row, padding included.
    QImage wrapped(bgr.data, bgr.cols, bgr.rows, static_cast<qsizetype>(bgr.step),
                   QImage::Format_BGR888);
    return wrapped.copy();
}

} // namespace vx
