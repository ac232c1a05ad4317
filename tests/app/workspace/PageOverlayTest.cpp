// The page overlay: its drawing on an offscreen QImage, and the grid-line
// gestures of the review grid driven by synthetic Qt events.

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

#include "WorkspaceFixtures.h"
#include "app/common/DesignTokens.h"
#include "app/viewer/PDFViewerView.h"
#include "app/workspace/PageOverlay.h"

namespace vx {
namespace {

using testing::GridPlace;
using testing::TestWorld;

// ---- Drawing ----

const QColor accent(10, 100, 200);
const QColor orange(255, 149, 0);

OverlayScene sceneOf(std::vector<PageHighlight> highlights) {
    OverlayScene scene;
    scene.size = {400, 500};
    scene.accent = accent;
    scene.orange = orange;
    scene.purple = QColor(175, 82, 222);
    scene.blue = QColor(0, 122, 255);
    scene.windowBackground = Qt::white;
    scene.highlights = std::move(highlights);
    return scene;
}

QImage drawn(const OverlayScene& scene) {
    QImage image(400, 500, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    drawOverlay(painter, scene);
    painter.end();
    return image;
}

TEST(OverlayDrawing, TheSelectedCellHasAnAccentBorderOverAFaintFill) {
    // (0.25, 0.2) to (0.5, 0.3) of 400 × 500: x 100–200, y 100–150.
    const QImage image = drawn(sceneOf({{{0.25, 0.2, 0.25, 0.1}, PageHighlight::Kind::cell}}));
    const QColor border = image.pixelColor(100, 125);
    EXPECT_EQ(border.rgb(), accent.rgb());
    EXPECT_EQ(border.alpha(), 255);
    EXPECT_EQ(image.pixelColor(98, 125).alpha(), 0);
    EXPECT_EQ(image.pixelColor(99, 125).alpha(), 255); // two pixels wide
    const QColor fill = image.pixelColor(150, 125);
    EXPECT_NEAR(fill.alphaF(), 0.18, 0.01);
    EXPECT_EQ(image.pixelColor(50, 50).alpha(), 0); // an inactive page is clear elsewhere
    EXPECT_EQ(image.pixelColor(300, 400).alpha(), 0);
}

TEST(OverlayDrawing, TheActivePageDimsAroundTheTableAndDrawsItsLines) {
    for (const bool dark : {false, true}) {
        OverlayScene scene = sceneOf({});
        scene.active = true;
        scene.dark = dark;
        scene.dimBox = BoundingBox{0.25, 0.2, 0.5, 0.4};
        scene.edges = GridEdges{{0.25, 0.5, 0.75}, {0.2, 0.4, 0.6}, 0, 0.8};
        const QImage image = drawn(scene);
        const QColor outside = image.pixelColor(20, 20);
        EXPECT_EQ(outside.rgb() & 0xffffff, 0u);
        EXPECT_NEAR(outside.alphaF(), dark ? 0.45 : 0.35, 0.01);
        // The table grown by 0.012 stays clear: x from 95.2, y from 94.
        EXPECT_EQ(image.pixelColor(97, 96).alpha(), 0);
        EXPECT_GT(image.pixelColor(93, 96).alpha(), 0);
        EXPECT_EQ(image.pixelColor(150, 250).alpha(), 0);
        // An inner column line at x = 200 and an inner row line at y = 200,
        // in the accent at 0.7.
        for (const QPoint point : {QPoint(200, 150), QPoint(250, 200)}) {
            const QColor line = image.pixelColor(point);
            EXPECT_NEAR(line.red(), accent.red(), 2);
            EXPECT_NEAR(line.green(), accent.green(), 2);
            EXPECT_NEAR(line.blue(), accent.blue(), 2);
            EXPECT_NEAR(line.alphaF(), 0.7, 0.01);
        }
    }
}

TEST(OverlayDrawing, LowConfidenceTextIsUnderlinedInOrange) {
    const QImage image =
        drawn(sceneOf({{{0.25, 0.2, 0.25, 0.1}, PageHighlight::Kind::lowConfidence}}));
    // The box's bottom edge is y = 150: a 1.5-point bar from 149.5.
    EXPECT_EQ(image.pixelColor(150, 150).rgb(), orange.rgb());
    EXPECT_EQ(image.pixelColor(150, 150).alpha(), 255);
    EXPECT_NEAR(image.pixelColor(150, 125).alphaF(), 0.1, 0.01);
}

TEST(OverlayDrawing, ThePaletteDecidesTheDarkAppearance) {
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(30, 30, 30));
    EXPECT_TRUE(DesignTokens::isDark(palette));
    palette.setColor(QPalette::Window, QColor(236, 236, 236));
    EXPECT_FALSE(DesignTokens::isDark(palette));
}

// ---- Gestures ----

// One ruled 3 × 3 table under review; its page's overlay fills a 612 × 792 host.
struct Gestures {
    TestWorld world;
    QUndoStack stack;
    std::shared_ptr<Workspace> workspace;
    Uuid table;
    QWidget host;
    PageOverlayWidget* overlay = nullptr;
    int hostPresses = 0;

    Gestures() {
        Page page = testing::pageAt(0);
        ExtractedTable built = testing::gridTable(
            page,
            {{"Date", "Details", "Amount"}, {"03/04", "Coffee", "12.50"}, {"04/04", "Rent", "800"}},
            GridPlace{0.1, 0.1, 0.15, 0.05});
        table = built.id;
        page.tables = {built};
        workspace = world.open(testing::recordOf({page}));
        workspace->setUndoStack(&stack);
        workspace->beginReview(table);
        host.resize(612, 792);
        overlay = new PageOverlayWidget(workspace, 0, &host);
        overlay->setGeometry(0, 0, 612, 792);
        overlay->redraw();
        host.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&host));
    }
    std::vector<double> xs() const { return workspace->edges()->xs; }
    std::vector<double> ys() const { return workspace->edges()->ys; }
    static QPointF at(double x, double y) { return {x * 612, y * 792}; }
    void mouse(QEvent::Type type, QPointF position, Qt::KeyboardModifiers modifiers = {},
               Qt::MouseButtons buttons = Qt::LeftButton) {
        QMouseEvent event(type, position, overlay->mapToGlobal(position), Qt::LeftButton, buttons,
                          modifiers);
        QApplication::sendEvent(overlay, &event);
    }
    void key(int key, Qt::KeyboardModifiers modifiers = {}) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(overlay, &event);
    }
};

TEST(GridGestures, OptionClickAddsAColumnLineAndShiftOptionARowLine) {
    Gestures g;
    ASSERT_TRUE(g.overlay->model().isActive());
    ASSERT_EQ(g.xs().size(), 4u); // 0.1, 0.25, 0.4, 0.55
    g.mouse(QEvent::MouseButtonPress, Gestures::at(0.33, 0.17), Qt::AltModifier);
    g.mouse(QEvent::MouseButtonRelease, Gestures::at(0.33, 0.17), Qt::AltModifier, {});
    ASSERT_EQ(g.xs().size(), 5u);
    EXPECT_NEAR(g.xs()[2], 0.33, 1e-3);
    EXPECT_EQ(g.overlay->model().selectedLine(), GridEdges::Line(GridEdges::Vertical{2}));
    EXPECT_EQ(g.stack.undoText(), "Add Grid Line");

    g.mouse(QEvent::MouseButtonPress, Gestures::at(0.2, 0.175),
            Qt::AltModifier | Qt::ShiftModifier);
    ASSERT_EQ(g.ys().size(), 5u);
    EXPECT_NEAR(g.ys()[2], 0.175, 1e-3);
}

TEST(GridGestures, ADragStopsShortOfItsNeighbourAndIsOneStep) {
    Gestures g;
    g.mouse(QEvent::MouseButtonPress, Gestures::at(0.25, 0.17));
    ASSERT_EQ(g.overlay->model().dragging(), GridEdges::Line(GridEdges::Vertical{1}));
    g.mouse(QEvent::MouseMove, Gestures::at(0.3, 0.17));
    g.mouse(QEvent::MouseMove, Gestures::at(0.5, 0.17));
    EXPECT_NEAR(g.xs()[1], 0.4 - GridEdges::minimumEdgeGap, 1e-9);
    EXPECT_EQ(g.stack.count(), 0);
    g.mouse(QEvent::MouseButtonRelease, Gestures::at(0.5, 0.17), {}, {});
    EXPECT_FALSE(g.overlay->model().dragging());
    EXPECT_EQ(g.stack.count(), 1);
    EXPECT_EQ(g.stack.undoText(), "Move Grid Line");
}

TEST(GridGestures, ADoubleClickRemovesAnInnerLineButNotAnOuterOne) {
    Gestures g;
    g.mouse(QEvent::MouseButtonPress, Gestures::at(0.4, 0.17));
    g.mouse(QEvent::MouseButtonRelease, Gestures::at(0.4, 0.17), {}, {});
    g.mouse(QEvent::MouseButtonDblClick, Gestures::at(0.4, 0.17));
    ASSERT_EQ(g.xs().size(), 3u);
    EXPECT_NEAR(g.xs()[1], 0.25, 1e-9);
    EXPECT_NEAR(g.xs()[2], 0.55, 1e-9);
    EXPECT_FALSE(g.overlay->model().selectedLine());
    EXPECT_EQ(g.stack.undoText(), "Remove Grid Line");
    g.mouse(QEvent::MouseButtonDblClick, Gestures::at(0.1, 0.17));
    EXPECT_EQ(g.xs().size(), 3u);
}

TEST(GridGestures, ArrowsNudgeByOnePointAndTenWithShift) {
    Gestures g;
    const double start = g.xs()[1];
    g.key(Qt::Key_Right);
    EXPECT_NEAR(g.xs()[1], start + 1.0 / 612, 1e-9);
    g.key(Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_NEAR(g.xs()[1], start + 1.0 / 612 - 10.0 / 612, 1e-9);
    const double row = g.ys()[1];
    g.key(Qt::Key_Down);
    EXPECT_NEAR(g.ys()[1], row + 1.0 / 792, 1e-9);
    // Command (Ctrl) held: not the overlay's key.
    g.key(Qt::Key_Down, Qt::ControlModifier);
    EXPECT_NEAR(g.ys()[1], row + 1.0 / 792, 1e-9);
    // Tab wraps from the last row edge to column edge 0.
    g.key(Qt::Key_Tab);
    g.key(Qt::Key_Tab);
    g.key(Qt::Key_Tab);
    EXPECT_EQ(g.overlay->model().selectedLine(), GridEdges::Line(GridEdges::Vertical{0}));
    g.key(Qt::Key_Escape);
    EXPECT_FALSE(g.overlay->model().selectedLine());
}

TEST(GridGestures, InactiveOverlaysPassClicksThrough) {
    Gestures g;
    auto* below = new QWidget(&g.host);
    below->setGeometry(0, 0, 612, 792);
    below->show();
    g.overlay->raise();
    // The window gives a press to the widget under the point that takes mice.
    const QPoint point = Gestures::at(0.33, 0.17).toPoint();
    EXPECT_EQ(g.host.childAt(point), g.overlay);
    EXPECT_EQ(g.overlay->focusPolicy(), Qt::ClickFocus);

    g.workspace->finishReview();
    EXPECT_FALSE(g.overlay->model().isActive());
    EXPECT_EQ(g.host.childAt(point), below);
    EXPECT_EQ(g.overlay->focusPolicy(), Qt::NoFocus);
    // A press that reaches it anyway edits nothing.
    g.mouse(QEvent::MouseButtonPress, Gestures::at(0.33, 0.17), Qt::AltModifier);
    g.key(Qt::Key_Right);
    EXPECT_EQ(g.workspace->edges(), std::nullopt);
}

} // namespace
} // namespace vx

namespace vx {
namespace {

// A PDF of three pages, each 612 × 792, and a ruled table on the first.
TEST(PageViewer, OnlyPagesOnScreenHaveOverlaysAndTheSelectionIsDrawn) {
    testing::TemporaryPdf file;
    Page page = testing::pageAt(0);
    ExtractedTable table = testing::gridTable(page, {{"Date", "Amount"}, {"03/04", "1.00"}});
    page.tables = {table};
    StoredDocument stored = testing::recordOf({page, testing::pageAt(1), testing::pageAt(2)});
    TestWorld world;
    WorkspaceServices services = world.services();
    services.schedule = WorkspaceServices::ofProcess(world.settings).schedule;
    int reveals = 0;
    services.harness.countReveal = [&reveals] { ++reveals; };
    auto workspace = Workspace::create(stored, file.path, world.persist(), services);
    ASSERT_TRUE(workspace->pdf());
    PDFViewerView view(workspace);
    view.resize(800, 600);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    PageView* pages = view.pageView();
    EXPECT_TRUE(pages->overlay(0));
    EXPECT_FALSE(pages->overlay(2));
    EXPECT_EQ(workspace->viewer().overlays().size(), workspace->viewer().visiblePages().size());

    // The selected cell is brought into view on the event loop.
    const int before = reveals;
    workspace->selectCell(table.id, CellRef{table.id, 1, 1});
    ASSERT_TRUE(QTest::qWaitFor([&] { return reveals > before; }));
    QCoreApplication::processEvents();
    const QImage shot = pages->viewport()->grab().toImage();
    const QRectF cell = workspace->viewer().boxRect(0, testing::cellBoxAt(GridPlace{}, 1, 1));
    const QPointF inside = cell.center() - workspace->viewer().scrollOffset();
    EXPECT_NE(shot.pixelColor(inside.toPoint()), QColor(Qt::white));

    view.setShowThumbnails(false);
    EXPECT_TRUE(view.thumbnails()->isHidden());
}

// Pages fitted to the view's width come to rest at every height of the view:
// at a height just short of the pages' fitted height, a scroll bar that came
// and went with it rescaled the pages without end.
TEST(PageViewer, PagesFittedToTheWidthComeToRestAtEveryHeight) {
    testing::TemporaryPdf file(2);
    StoredDocument stored = testing::recordOf({testing::pageAt(0), testing::pageAt(1)});
    TestWorld world;
    auto workspace = Workspace::create(stored, file.path, world.persist(), world.services());
    ASSERT_TRUE(workspace->pdf());
    PDFViewerView view(workspace);
    view.setShowThumbnails(false);
    view.resize(400, 600);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    int changes = 0;
    QObject::connect(&workspace->viewer(), &PDFViewerController::viewChanged,
                     [&changes] { ++changes; });
    for (int height = 900; height <= 1200; height += 3) {
        view.resize(400, height);
        for (int round = 0; round < 5; ++round)
            QCoreApplication::processEvents();
        changes = 0;
        for (int round = 0; round < 5; ++round)
            QCoreApplication::processEvents();
        EXPECT_EQ(changes, 0) << "at a height of " << height;
    }
}

} // namespace
} // namespace vx
