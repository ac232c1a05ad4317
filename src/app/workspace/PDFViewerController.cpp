/*
 * Lays a document's pages out in one centred column and keeps the scale, scroll offset and current
 * page consistent with it. A change of document, view size or scale ends in layout, which rebuilds
 * the page rectangles and calls setScrollOffset, which clamps the offset and picks the current
 * page. The rectangles hold the scale they were built with, so code that sets scale_ has to call
 * layout before it asks for positions. Scrolling and zooming to a box turn its page fractions into
 * a view rectangle first.
 */
#include "app/workspace/PDFViewerController.h"

#include <algorithm>
#include <cmath>

namespace vx {

namespace {

constexpr double fullyInsideInset = 8;
// These pads and zoomPad are in page points, as grownBoxRect takes them; fullyInsideInset is in
// view pixels.
constexpr double revealPadX = 24;
constexpr double revealPadY = 48;
constexpr double zoomPad = 24;
constexpr double zoomFill = 0.95;

// std::clamp hands a NaN back unchanged, so a scale that is not finite becomes 1 first.
double clampScale(double scale) {
    if (!std::isfinite(scale))
        return 1;
    return std::clamp(scale, PDFViewerController::minimumScale, PDFViewerController::maximumScale);
}

} // namespace

PDFViewerController::PDFViewerController() = default;
PDFViewerController::~PDFViewerController() = default;

// Offset and page are reset before layout, so the new document starts at its top. The reset itself
// does not call pageChanged_, since updateCurrentPage compares with the 0 set here.
void PDFViewerController::setDocument(std::shared_ptr<PageDocument> document) {
    document_ = std::move(document);
    scroll_ = {};
    currentPage_ = 0;
    layout();
}

// Even a fixed scale needs a new layout, since pages are centred in a column at least as wide as
// the view.
void PDFViewerController::setViewSize(QSizeF size) {
    if (size == viewSize_)
        return;
    viewSize_ = size;
    layout();
}

void PDFViewerController::setAutoScales(bool on) {
    if (autoScales_ == on)
        return;
    autoScales_ = on;
    layout();
}

void PDFViewerController::setScale(double scale) {
    autoScales_ = false;
    // Keep the middle of the view where it is.
    const QPointF middle = scroll_ + QPointF(viewSize_.width() / 2, viewSize_.height() / 2);
    // The ratio needs the old scale_, and the offset is set after layout because its clamping uses
    // the new content size. Going from scale 1 to 2 in a view 400 wide scrolled to 100, the middle
    // moves from 300 to 600 and the offset becomes 400.
    const double ratio = clampScale(scale) / scale_;
    scale_ = clampScale(scale);
    layout();
    setScrollOffset(middle * ratio - QPointF(viewSize_.width() / 2, viewSize_.height() / 2));
}

void PDFViewerController::zoomIn() {
    setScale(scale_ * zoomStep);
}
void PDFViewerController::zoomOut() {
    // A page fitted below the smallest zoom stays as it is, never larger.
    if (scale_ <= minimumScale)
        return;
    setScale(scale_ / zoomStep);
}
void PDFViewerController::actualSize() {
    setScale(1);
}

void PDFViewerController::setScrollOffset(QPointF offset) {
    const double maxX = std::max(0.0, content_.width() - viewSize_.width());
    const double maxY = std::max(0.0, content_.height() - viewSize_.height());
    const QPointF clamped(std::clamp(std::isfinite(offset.x()) ? offset.x() : 0.0, 0.0, maxX),
                          std::clamp(std::isfinite(offset.y()) ? offset.y() : 0.0, 0.0, maxY));
    if (clamped != scroll_) {
        scroll_ = clamped;
        emit viewChanged();
    }
    // Runs even when the offset stays the same, since a new layout may have moved the pages under
    // it.
    updateCurrentPage();
}

QSizeF PDFViewerController::contentSize() const {
    return content_;
}

void PDFViewerController::layout() {
    // A handler called from here may lay out again. The outermost call alone clears layingOut_, so
    // page changes after a nested layout still count as caused by layout, not scrolling.
    const bool outer = !layingOut_;
    layingOut_ = true;
    pages_.clear();
    const int count = document_ ? document_->pageCount() : 0;
    double widest = 0;
    for (int page = 0; page < count; ++page)
        widest = std::max(widest, document_->displaySize(page).width());
    // Fitting the width may go below the smallest zoom a user picks: a page
    // as large as a photo's pixels would otherwise run off a narrow view.
    if (autoScales_ && widest > 0 && viewSize_.width() > 2 * margin)
        scale_ = std::min((viewSize_.width() - 2 * margin) / widest, maximumScale);
    const double columnWidth = std::max(widest * scale_ + 2 * margin, viewSize_.width());
    // A margin precedes the first page and follows each one: two pages 100 high get the tops 8 and
    // 116 and a content height of 224.
    double y = margin;
    for (int page = 0; page < count; ++page) {
        const QSizeF size = document_->displaySize(page) * scale_;
        pages_.emplace_back((columnWidth - size.width()) / 2, y, size.width(), size.height());
        y += size.height() + margin;
    }
    content_ = count > 0 ? QSizeF(columnWidth, y) : QSizeF();
    emit viewChanged();
    setScrollOffset(scroll_);
    if (outer)
        layingOut_ = false;
}

QRectF PDFViewerController::pageRect(int page) const {
    if (page < 0 || page >= static_cast<int>(pages_.size()))
        return {};
    return pages_[static_cast<std::size_t>(page)];
}

std::vector<int> PDFViewerController::visiblePages() const {
    std::vector<int> result;
    const QRectF visible = visibleRect();
    for (int page = 0; page < static_cast<int>(pages_.size()); ++page)
        if (pages_[static_cast<std::size_t>(page)].intersects(visible))
            result.push_back(page);
    return result;
}

// pages_ has entries only while there is a document, so the test for an empty rectangle also keeps
// a null document_ from being used.
QRectF PDFViewerController::boxRect(int page, const BoundingBox& box) const {
    const QRectF rect = pageRect(page);
    if (rect.isEmpty())
        return {};
    const FractionRect shown =
        rotatedFractions({box.x, box.y, box.width, box.height}, document_->rotation(page));
    return {rect.x() + shown.x * rect.width(), rect.y() + shown.y * rect.height(),
            shown.width * rect.width(), shown.height * rect.height()};
}

// Callers must have checked document_ first. On a page 600 points wide, a dx of 24 moves the left
// edge by 0.04 and adds 0.08 to the width.
QRectF PDFViewerController::grownBoxRect(int page, const BoundingBox& box, double dx,
                                         double dy) const {
    const QSizeF points = document_->pageSize(page);
    if (points.isEmpty())
        return {};
    // The growth is in points of the unrotated page.
    const BoundingBox grown{box.x - dx / points.width(), box.y - dy / points.height(),
                            box.width + 2 * dx / points.width(),
                            box.height + 2 * dy / points.height()};
    return boxRect(page, grown);
}

void PDFViewerController::refreshOverlays() {
    for (PageOverlayHandle* overlay : overlays_)
        overlay->redraw();
}

void PDFViewerController::refreshPages(const std::set<int>& pages) {
    std::vector<PageOverlayHandle*> chosen;
    for (PageOverlayHandle* overlay : overlays_)
        if (pages.contains(overlay->pageIndex()))
            chosen.push_back(overlay);
    for (PageOverlayHandle* overlay : chosen)
        overlay->redraw();
}

void PDFViewerController::focusOverlay(std::optional<int> page) {
    if (!document_)
        return;
    const int index = page.value_or(currentPage_);
    if (index < 0 || index >= document_->pageCount())
        return;
    for (PageOverlayHandle* overlay : overlays_)
        if (overlay->pageIndex() == index) {
            overlay->focusIfActive();
            return;
        }
}

void PDFViewerController::scrollToBox(int page, std::optional<BoundingBox> box) {
    if (!document_ || page < 0 || page >= document_->pageCount())
        return;
    if (!box) {
        setScrollOffset({scroll_.x(), pageRect(page).top() - margin});
        return;
    }
    const QRectF rect = boxRect(page, *box);
    const QRectF inset = visibleRect().adjusted(fullyInsideInset, fullyInsideInset,
                                                -fullyInsideInset, -fullyInsideInset);
    if (inset.contains(rect))
        return;
    goToRect(page, grownBoxRect(page, *box, revealPadX, revealPadY));
}

void PDFViewerController::zoomToBox(int page, const BoundingBox& box) {
    if (!document_ || page < 0 || page >= document_->pageCount())
        return;
    const QSizeF points = document_->pageSize(page);
    // The grown box in points, as shown.
    const FractionRect shown =
        rotatedFractions({box.x, box.y, box.width, box.height}, document_->rotation(page));
    const QSizeF display = document_->displaySize(page);
    const double width = shown.width * display.width() + 2 * zoomPad;
    const double height = shown.height * display.height() + 2 * zoomPad;
    if (!(width > 0) || !(height > 0) || !(viewSize_.width() > 0) || points.isEmpty())
        return;
    autoScales_ = false;
    // The tighter axis decides: a padded box of 348 by 128 points in a view of 800 by 600 allows
    // 2.30 across and 4.69 down, so the scale is 2.30 × 0.95, about 2.18. setScale is not used, as
    // it would also scroll to keep the old middle.
    scale_ =
        clampScale(std::min(viewSize_.height() / height, viewSize_.width() / width) * zoomFill);
    layout();
    goToRect(page, grownBoxRect(page, box, zoomPad, zoomPad));
}

// In a view of 800, a length of 400 starting at 1000 gives the offset 800, with 200 free on both
// sides.
void PDFViewerController::goToRect(int, const QRectF& rect) {
    // Centre the rectangle on an axis where it fits, else show its start.
    auto origin = [](double start, double length, double view) {
        return length <= view ? start - (view - length) / 2 : start;
    };
    setScrollOffset({origin(rect.x(), rect.width(), viewSize_.width()),
                     origin(rect.y(), rect.height(), viewSize_.height())});
}

void PDFViewerController::updateCurrentPage() {
    if (pages_.empty())
        return;
    // The page that shows most of itself in the view, the upper one of two
    // that show as much: at the top of a document whose pages are shorter
    // than the view, the middle of the view falls on the second page while
    // the first one is shown whole.
    const QRectF visible = visibleRect();
    int page = 0;
    double most = -1;
    for (int index = 0; index < static_cast<int>(pages_.size()); ++index) {
        const QRectF& rect = pages_[static_cast<std::size_t>(index)];
        // This is the vertical overlap, negative for a page out of view. A later page has to win
        // by more than half a pixel, so rounding differences leave the upper page current.
        const double shown =
            std::min(rect.bottom(), visible.bottom()) - std::max(rect.top(), visible.top());
        if (shown > most + 0.5) {
            most = shown;
            page = index;
        }
    }
    if (page == currentPage_)
        return;
    currentPage_ = page;
    if (pageChanged_)
        pageChanged_(page, !layingOut_);
}

// The pointers are not owned, so an overlay has to be removed before it is destroyed. Adding one
// twice keeps a single entry.
void PDFViewerController::addOverlay(PageOverlayHandle* overlay) {
    if (std::find(overlays_.begin(), overlays_.end(), overlay) == overlays_.end())
        overlays_.push_back(overlay);
}

void PDFViewerController::removeOverlay(PageOverlayHandle* overlay) {
    std::erase(overlays_, overlay);
}

} // namespace vx
