// The page view's geometry without widgets: boxes to view rectangles (also on
// a turned page), scrolling a box into view, zooming to a box.

#include <gtest/gtest.h>

#include "app/workspace/PDFViewerController.h"
#include "ingest/PdfWriter.h"

namespace vx {
namespace {

// A 612 × 792 page with a blue block at (100, 100)–(300, 200) of PDF space,
// then a second page; the first turned by `rotate` when asked.
std::shared_ptr<PageDocument> twoPages(const std::string& rotate = "") {
    testing::PdfWriter writer;
    writer.addPage("0 0 1 rg 100 100 200 100 re f", "<< >>", "[0 0 612 792]", rotate);
    writer.addPage("", "<< >>", "[0 0 612 792]");
    return PageDocument::ofPdf(pdf::PdfDocument::openBytes(writer.build()));
}

// The blue block as fractions of the unrotated page, origin top left.
const BoundingBox block{100.0 / 612, (792.0 - 200) / 792, 200.0 / 612, 100.0 / 792};

struct Viewer {
    PDFViewerController controller;
    explicit Viewer(std::shared_ptr<PageDocument> document, QSizeF view = {1000, 800}) {
        controller.setDocument(std::move(document));
        controller.setViewSize(view);
    }
};

TEST(ViewerGeometry, ACellAtScaleTwoLandsOnItsViewRectangle) {
    Viewer viewer(twoPages());
    viewer.controller.setScale(2);
    // The column is 2 × 612 + 16 wide, so the page starts at the margin.
    const QRectF rect = viewer.controller.boxRect(0, {0.1, 0.2, 0.3, 0.05});
    EXPECT_NEAR(rect.x(), 8 + 0.1 * 1224, 1e-9);
    EXPECT_NEAR(rect.y(), 8 + 0.2 * 1584, 1e-9);
    EXPECT_NEAR(rect.width(), 0.3 * 1224, 1e-9);
    EXPECT_NEAR(rect.height(), 0.05 * 1584, 1e-9);
    EXPECT_NEAR(viewer.controller.pageRect(1).y(), 8 + 1584 + 8, 1e-9);
}

// The page the view shows changes by scrolling, or by a new layout of the
// pages when the view is resized; the handler is told which.
TEST(ViewerGeometry, APageChangeSaysWhetherScrollingMadeIt) {
    Viewer viewer(twoPages());
    std::vector<std::pair<int, bool>> changes;
    viewer.controller.setPageChanged(
        [&](int page, bool scrolled) { changes.emplace_back(page, scrolled); });
    viewer.controller.setScrollOffset({0, viewer.controller.pageRect(1).y()});
    viewer.controller.setScrollOffset({0, 0});
    viewer.controller.setScrollOffset({0, viewer.controller.pageRect(1).y()});
    // Fitted to a narrow view both pages are short and fit in it: the view is
    // back at the top, where the first page shows whole, the second only as
    // much (although it reaches the middle of the view).
    viewer.controller.setViewSize({200, 800});
    EXPECT_EQ(changes,
              (std::vector<std::pair<int, bool>>{{1, true}, {0, true}, {1, true}, {0, false}}));
}

TEST(ViewerGeometry, OnATurnedPageTheHighlightCoversItsText) {
    const auto document = twoPages("/Rotate 90");
    Viewer viewer(document);
    viewer.controller.setScale(1);
    const QRectF page = viewer.controller.pageRect(0);
    ASSERT_NEAR(page.width(), 792, 1e-9);
    const QImage drawn = document->render(0, 1);
    ASSERT_EQ(drawn.size(), QSize(792, 612));
    const QRectF box = viewer.controller.boxRect(0, block).translated(-page.topLeft());
    EXPECT_NEAR(box.width(), 100, 1e-6);
    EXPECT_NEAR(box.height(), 200, 1e-6);
    const QColor inside = drawn.pixelColor(box.center().toPoint());
    EXPECT_EQ(inside, QColor(0, 0, 255));
    for (const QPointF corner : {box.topLeft() + QPointF(3, 3), box.bottomRight() - QPointF(3, 3)})
        EXPECT_EQ(drawn.pixelColor(corner.toPoint()), QColor(0, 0, 255));
    EXPECT_EQ(drawn.pixelColor((box.topLeft() - QPointF(5, 5)).toPoint()), QColor(Qt::white));
}

TEST(ViewerGeometry, ScrollToBoxLeavesAVisibleBoxAloneAndShowsAnotherGrown) {
    Viewer viewer(twoPages());
    const QPointF start = viewer.controller.scrollOffset();
    viewer.controller.scrollToBox(0, BoundingBox{0.2, 0.1, 0.2, 0.05});
    EXPECT_EQ(viewer.controller.scrollOffset(), start);

    const BoundingBox far{0.2, 0.6, 0.2, 0.05};
    viewer.controller.scrollToBox(1, far);
    const QRectF shown = viewer.controller.boxRect(1, far);
    EXPECT_TRUE(viewer.controller.visibleRect().contains(shown));
    EXPECT_EQ(viewer.controller.currentPage(), 1);
    // Without a box it goes to the page even when the page is in view.
    viewer.controller.scrollToBox(1, std::nullopt);
    EXPECT_NEAR(viewer.controller.scrollOffset().y(), viewer.controller.pageRect(1).top() - 8,
                1e-9);
}

TEST(ViewerGeometry, ZoomToBoxFitsTheSmallerRatioClampedAndWaitsForLayout) {
    PDFViewerController unlaid;
    unlaid.setDocument(twoPages());
    unlaid.zoomToBox(0, block);
    EXPECT_TRUE(unlaid.autoScales());

    Viewer viewer(twoPages());
    const BoundingBox wide{0.1, 0.3, 0.5, 0.1};
    viewer.controller.zoomToBox(0, wide);
    EXPECT_FALSE(viewer.controller.autoScales());
    const double expected = std::min(800 / (0.1 * 792 + 48), 1000 / (0.5 * 612 + 48)) * 0.95;
    EXPECT_NEAR(viewer.controller.scale(), expected, 1e-9);
    EXPECT_TRUE(viewer.controller.visibleRect().contains(viewer.controller.boxRect(0, wide)));

    viewer.controller.zoomToBox(0, {0.5, 0.5, 0.0001, 0.0001});
    EXPECT_EQ(viewer.controller.scale(), PDFViewerController::maximumScale);
}

TEST(ViewerGeometry, BadPageIndexesDoNothing) {
    Viewer viewer(twoPages());
    const QPointF start = viewer.controller.scrollOffset();
    const double scale = viewer.controller.scale();
    for (int page : {-1, 2, 99}) {
        viewer.controller.scrollToBox(page, block);
        viewer.controller.scrollToBox(page, std::nullopt);
        viewer.controller.zoomToBox(page, block);
        viewer.controller.focusOverlay(page);
    }
    EXPECT_EQ(viewer.controller.scrollOffset(), start);
    EXPECT_EQ(viewer.controller.scale(), scale);
    EXPECT_TRUE(viewer.controller.autoScales());

    PDFViewerController empty;
    empty.setViewSize({800, 600});
    empty.scrollToBox(0, block);
    empty.zoomToBox(0, block);
    EXPECT_TRUE(empty.autoScales());
}

TEST(ViewerGeometry, FitWidthAndZoomSteps) {
    Viewer viewer(twoPages());
    EXPECT_NEAR(viewer.controller.scale(), (1000 - 16) / 612.0, 1e-9);
    viewer.controller.zoomIn();
    EXPECT_NEAR(viewer.controller.scale(), (1000 - 16) / 612.0 * 1.25, 1e-9);
    for (int step = 0; step < 20; ++step)
        viewer.controller.zoomOut();
    EXPECT_EQ(viewer.controller.scale(), PDFViewerController::minimumScale);
    viewer.controller.setAutoScales(true);
    EXPECT_NEAR(viewer.controller.scale(), (1000 - 16) / 612.0, 1e-9);
}

// A page as large as a photo's pixels stays whole across the view as the
// pane narrows, below the smallest zoom a user can pick.
TEST(ViewerGeometry, FittingTheWidthFollowsANarrowingViewBelowTheSmallestZoom) {
    testing::PdfWriter writer;
    writer.addPage("", "<< >>", "[0 0 3000 4000]");
    Viewer viewer(PageDocument::ofPdf(pdf::PdfDocument::openBytes(writer.build())), {900, 800});
    for (const double width : {900.0, 600.0, 400.0, 250.0}) {
        viewer.controller.setViewSize({width, 800});
        SCOPED_TRACE(width);
        EXPECT_NEAR(viewer.controller.pageRect(0).width(), width - 16, 1e-6);
        EXPECT_LE(viewer.controller.contentSize().width(), width + 1e-6);
    }
    // Zooming out from there keeps the page whole.
    viewer.controller.zoomOut();
    EXPECT_LE(viewer.controller.contentSize().width(), 250 + 1e-6);
}

} // namespace
} // namespace vx
