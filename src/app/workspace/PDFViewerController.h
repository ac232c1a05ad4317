#pragma once

// The page view's state without widgets: one column of pages, the scale (the
// page width fitted to the view while automatic), the visible rectangle, the
// current page (the one at the middle of the view) and the overlays of the
// pages on screen. The page widget draws from it and feeds it the view's size
// and scrolling; the workspace moves it to boxes of pages.
//
// View coordinates are pixels of the laid-out column, (0, 0) its top left.

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include <QObject>
#include <QRectF>

#include "app/workspace/PageDocument.h"
#include "core/Geometry.h"

namespace vx {

// A page overlay as the controller sees it: the viewer's widget registers one
// for every page on screen.
class PageOverlayHandle {
public:
    virtual ~PageOverlayHandle() = default;
    virtual int pageIndex() const = 0;
    virtual void redraw() = 0;
    // Takes keyboard focus when the overlay is active.
    virtual void focusIfActive() = 0;
};

class PDFViewerController : public QObject {
    Q_OBJECT

public:
    static constexpr double minimumScale = 0.25;
    static constexpr double maximumScale = 6.0;
    static constexpr double zoomStep = 1.25;
    // Space around and between pages, in view pixels.
    static constexpr double margin = 8;

    PDFViewerController();
    ~PDFViewerController() override;

    void setDocument(std::shared_ptr<PageDocument> document);
    const std::shared_ptr<PageDocument>& document() const { return document_; }
    // Called with the index of the current page whenever it changes, and
    // whether scrolling changed it (rather than a new layout of the pages: a
    // view resized or the pages scaled to fit it).
    void setPageChanged(std::function<void(int, bool)> handler) {
        pageChanged_ = std::move(handler);
    }

    // ---- The view ----
    void setViewSize(QSizeF size);
    QSizeF viewSize() const { return viewSize_; }
    double scale() const { return scale_; }
    bool autoScales() const { return autoScales_; }
    void setAutoScales(bool on);
    void setScale(double scale); // clamped; turns automatic scaling off
    void zoomIn();
    void zoomOut();
    void actualSize();
    QPointF scrollOffset() const { return scroll_; }
    void setScrollOffset(QPointF offset); // clamped to the content
    QSizeF contentSize() const;
    // The visible rectangle in view coordinates.
    QRectF visibleRect() const { return {scroll_, viewSize_}; }
    // A page's rectangle in view coordinates; empty outside the pages.
    QRectF pageRect(int page) const;
    // The pages whose rectangles meet the visible rectangle.
    std::vector<int> visiblePages() const;
    int currentPage() const { return currentPage_; }
    // A box of a page (fractions of the unrotated page) in view coordinates.
    QRectF boxRect(int page, const BoundingBox& box) const;

    // ---- The five operations ----
    void refreshOverlays();
    void refreshPages(const std::set<int>& pages);
    // The overlay of the page (the current one when none) takes focus when active.
    void focusOverlay(std::optional<int> page);
    // Without a box: goes to the page. With one: scrolls only when the box is
    // not inside the view inset by 8 points.
    void scrollToBox(int page, std::optional<BoundingBox> box);
    // The box fills the view (×0.95), automatic scaling off. Nothing before layout.
    void zoomToBox(int page, const BoundingBox& box);

    // ---- Overlays on screen ----
    void addOverlay(PageOverlayHandle* overlay);
    void removeOverlay(PageOverlayHandle* overlay);
    const std::vector<PageOverlayHandle*>& overlays() const { return overlays_; }

signals:
    // The layout, the scale or the scrolling changed.
    void viewChanged();

private:
    void layout();
    void goToRect(int page, const QRectF& viewRect);
    void updateCurrentPage();
    QRectF grownBoxRect(int page, const BoundingBox& box, double dx, double dy) const;

    std::shared_ptr<PageDocument> document_;
    std::function<void(int, bool)> pageChanged_;
    bool layingOut_ = false;
    std::vector<QRectF> pages_;
    QSizeF viewSize_;
    QSizeF content_;
    double scale_ = 1;
    bool autoScales_ = true;
    QPointF scroll_;
    int currentPage_ = 0;
    std::vector<PageOverlayHandle*> overlays_;
};

} // namespace vx
