#include "app/workspace/PageDocument.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "ingest/PDFPageInspector.h"
#include "pipeline/PageImages.h"

namespace vx {

namespace {

constexpr double largestImageSide = 7016;
constexpr double ocrRenderScale = 3.0;

int normalisedRotation(int degrees) {
    const int reduced = ((degrees % 360) + 360) % 360;
    return reduced - reduced % 90;
}

bool hasPdfExtension(const std::filesystem::path& path) {
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".pdf";
}

} // namespace

std::shared_ptr<PageDocument> PageDocument::open(const std::filesystem::path& path) {
    if (hasPdfExtension(path))
        return ofPdf(pdf::PdfDocument::openFile(path));
    try {
        return ofFrames(PageImages::loadImagePages(path, largestImageSide));
    } catch (const std::exception&) {
        return nullptr;
    }
}

std::shared_ptr<PageDocument> PageDocument::ofPdf(pdf::PdfDocument document) {
    if (document.status() != pdf::OpenStatus::open || document.pageCount() < 1)
        return nullptr;
    auto result = std::make_shared<PageDocument>();
    result->pdf_ = std::make_shared<pdf::PdfDocument>(std::move(document));
    return result;
}

std::shared_ptr<PageDocument> PageDocument::ofFrames(std::vector<Image> frames) {
    std::erase_if(frames, [](const Image& frame) { return frame.isEmpty(); });
    if (frames.empty())
        return nullptr;
    auto result = std::make_shared<PageDocument>();
    result->frames_ = std::make_shared<const std::vector<Image>>(std::move(frames));
    return result;
}

int PageDocument::pageCount() const {
    if (pdf_)
        return pdf_->pageCount();
    return frames_ ? static_cast<int>(frames_->size()) : 0;
}

QSizeF PageDocument::pageSize(int page) const {
    if (page < 0 || page >= pageCount())
        return {};
    if (pdf_) {
        const pdf::Rect box = pdf_->mediaBox(page);
        return {std::abs(box.width), std::abs(box.height)};
    }
    const Image& frame = (*frames_)[static_cast<std::size_t>(page)];
    return {static_cast<double>(frame.width()), static_cast<double>(frame.height())};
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
    if (pdf_) {
        const auto rendered =
            PDFPageInspector::renderPageImage(pdf::PdfPage{pdf_.get(), page}, scale);
        if (!rendered || rendered->width < 1 || rendered->height < 1)
            return {};
        QImage image(rendered->pixels.data(), rendered->width, rendered->height, rendered->stride(),
                     QImage::Format_RGB888);
        return image.copy();
    }
    const QImage frame = toQImage((*frames_)[static_cast<std::size_t>(page)]);
    const QSizeF size = pageSize(page) * scale;
    const int width = std::max(1, static_cast<int>(std::lround(size.width())));
    const int height = std::max(1, static_cast<int>(std::lround(size.height())));
    if (width == frame.width() && height == frame.height())
        return frame;
    return frame.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

std::optional<Image> PageDocument::ocrImage(int page) const {
    if (page < 0 || page >= pageCount())
        return std::nullopt;
    if (!pdf_)
        return (*frames_)[static_cast<std::size_t>(page)];
    const auto rendered =
        PDFPageInspector::renderPageImage(pdf::PdfPage{pdf_.get(), page}, ocrRenderScale);
    if (!rendered || rendered->width < 1 || rendered->height < 1)
        return std::nullopt;
    return PageImages::imageFromRgb(*rendered);
}

std::shared_ptr<PageDocument> PageDocument::reopened() const {
    auto result = std::make_shared<PageDocument>();
    if (pdf_)
        result->pdf_ = std::make_shared<pdf::PdfDocument>(pdf_->reopened());
    result->frames_ = frames_;
    return result;
}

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
    QImage wrapped(bgr.data, bgr.cols, bgr.rows, static_cast<qsizetype>(bgr.step),
                   QImage::Format_BGR888);
    return wrapped.copy();
}

} // namespace vx
