// The second OCR pass from the review grid to the undo stack, with the real
// recogniser: a scanned page with a ruled table whose two amount cells are
// printed but empty in the record.

#include <chrono>

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "WorkspaceFixtures.h"
#include "ocr/PageRenderer.h"
#include "pipeline/TemporaryFile.h"

namespace vx {
namespace {

using testing::TestWorld;

constexpr int pageWidth = 827;
constexpr int pageHeight = 1169;
const std::vector<int> columnEdges{100, 260, 500, 700};
const std::vector<int> rowEdges{200, 250, 300, 350, 400};
const std::vector<std::vector<std::string>> printed{{"Date", "Details", "Amount"},
                                                    {"03/04/2024", "Coffee", "12.50"},
                                                    {"04/04/2024", "Rent", "800.00"},
                                                    {"05/04/2024", "Books", "31.20"}};

BoundingBox fraction(int x0, int y0, int x1, int y1) {
    return {static_cast<double>(x0) / pageWidth, static_cast<double>(y0) / pageHeight,
            static_cast<double>(x1 - x0) / pageWidth, static_cast<double>(y1 - y0) / pageHeight};
}

// The page image with the amounts of rows 1 and 2 printed or left blank.
void writePage(const std::filesystem::path& path, bool amountsPrinted) {
    testing::PageCanvas canvas(pageWidth, pageHeight);
    for (int x : columnEdges)
        canvas.line(x, rowEdges.front(), x, rowEdges.back());
    for (int y : rowEdges)
        canvas.line(columnEdges.front(), y, columnEdges.back(), y);
    for (std::size_t row = 0; row < printed.size(); ++row)
        for (std::size_t column = 0; column < 3; ++column) {
            if (!amountsPrinted && column == 2 && (row == 1 || row == 2))
                continue;
            canvas.text(printed[row][column], columnEdges[column] + 12, rowEdges[row] + 34, 24);
        }
    ASSERT_TRUE(cv::imwrite(path.string(), canvas.pixels()));
}

// The record: every cell read except the amounts of rows 1 and 2.
StoredDocument record() {
    Page page = testing::pageAt(0);
    std::vector<std::vector<Cell>> rows;
    GridGeometry geometry;
    for (std::size_t column = 0; column < 3; ++column)
        geometry.columns.push_back({static_cast<double>(columnEdges[column]) / pageWidth,
                                    static_cast<double>(columnEdges[column + 1]) / pageWidth});
    for (std::size_t row = 0; row < printed.size(); ++row) {
        geometry.rows.push_back({static_cast<double>(rowEdges[row]) / pageHeight,
                                 static_cast<double>(rowEdges[row + 1]) / pageHeight});
        std::vector<Cell> cells;
        for (std::size_t column = 0; column < 3; ++column) {
            if (column == 2 && (row == 1 || row == 2)) {
                cells.push_back(emptyCell());
                continue;
            }
            const int x = columnEdges[column] + 12;
            const int y = rowEdges[row] + 14;
            TextFragment fragment = testing::fragmentAt(
                printed[row][column], 0, fraction(x, y, x + 120, y + 26), TextSource::ocr, 0.95);
            page.fragments.push_back(fragment);
            cells.push_back(cellFromFragments({fragment}));
        }
        rows.push_back(std::move(cells));
    }
    ExtractedTable table =
        makeExtractedTable(Uuid::random(), {0}, std::nullopt, std::move(rows), 1, true, geometry);
    page.tables = {table};
    StoredDocument stored = testing::recordOf({page});
    stored.sourceFileName = "scan.png";
    return stored;
}

void waitForReread(const Workspace& workspace) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (workspace.isRereading() && std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // Each pass's thread is joined as its result arrives, not only at quit.
    EXPECT_EQ(Workspace::rereadThreadCount(), 0u);
    Workspace::waitForRereads();
}

struct Opened {
    TestWorld world;
    QUndoStack stack;
    std::shared_ptr<Workspace> workspace;
    Uuid table;

    explicit Opened(const std::filesystem::path& image) {
        WorkspaceServices services = world.services();
        services.rereadReader = pageRegionReader();
        const StoredDocument stored = record();
        table = stored.document.pages[0].tables[0].id;
        workspace = Workspace::create(stored, image, world.persist(), services);
        workspace->setUndoStack(&stack);
        world.runDue(); // the automatic review
    }
    Cell amount(int row) const {
        return workspace->tableWithID(table)->rows[static_cast<std::size_t>(row)][2];
    }
};

TEST(RereadEndToEnd, FillsThePrintedEmptyAmountsInOneStep) {
    testing::TemporaryFile image("scan.png");
    writePage(image.path(), true);
    Opened opened(image.path());
    ASSERT_TRUE(opened.workspace->pdf());
    ASSERT_EQ(opened.workspace->reviewTable(), opened.table);
    const GridEdges lines = *opened.workspace->edges();

    opened.workspace->rereadEmptyCells();
    EXPECT_TRUE(opened.workspace->isRereading());
    waitForReread(*opened.workspace);
    ASSERT_FALSE(opened.workspace->isRereading());

    EXPECT_EQ(opened.workspace->toast(), "Filled 2 cells (marked ↻)");
    EXPECT_EQ(opened.workspace->lastRereadCount(), 2);
    EXPECT_EQ(opened.amount(1).text, "12.50");
    EXPECT_EQ(opened.amount(2).text, "800.00");
    for (int row : {1, 2}) {
        ASSERT_FALSE(opened.amount(row).fragments.empty());
        EXPECT_EQ(opened.amount(row).fragments[0].provenance.source, TextSource::recovered);
    }
    ASSERT_EQ(opened.stack.count(), 1);
    EXPECT_EQ(opened.stack.undoText(), "Re-read Empty Cells");

    opened.stack.undo();
    EXPECT_TRUE(opened.amount(1).isEmpty());
    EXPECT_TRUE(opened.amount(2).isEmpty());
    EXPECT_EQ(opened.workspace->edges(), lines);
}

TEST(RereadEndToEnd, BlankCellsGiveNothingAndNoStep) {
    testing::TemporaryFile image("blank.png");
    writePage(image.path(), false);
    Opened opened(image.path());
    opened.workspace->rereadEmptyCells();
    waitForReread(*opened.workspace);
    EXPECT_EQ(opened.workspace->toast(), "No empty cells could be read");
    EXPECT_EQ(opened.workspace->lastRereadCount(), 0);
    EXPECT_EQ(opened.stack.count(), 0);
    EXPECT_TRUE(opened.amount(1).isEmpty());
}

TEST(RereadEndToEnd, NothingHappensWithoutAReview) {
    testing::TemporaryFile image("idle.png");
    writePage(image.path(), true);
    Opened opened(image.path());
    opened.workspace->finishReview();
    opened.workspace->rereadEmptyCells();
    EXPECT_FALSE(opened.workspace->isRereading());
}

} // namespace
} // namespace vx
