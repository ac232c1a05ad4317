// A photographed statement page, read by the real reader and shown in the page
// viewer: the boxes of the table's words lie on those words in the picture
// the viewer shows, although the page was turned and levelled to be read.

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "WorkspaceFixtures.h"
#include "app/viewer/PDFViewerView.h"
#include "decisions/DefaultCascade.h"
#include "ocr/PageRenderer.h"
#include "pipeline/ExtractionEntry.h"
#include "pipeline/TemporaryFile.h"

namespace vx {
namespace {

using testing::TestWorld;

// Whether the rectangle of `shot` frames a word printed on paper: dark pixels
// spread along most of its length and across much of its line, among many
// light ones. The table
// the sheet lies on is dark all over, bare paper light all over, and a box
// beside its word or across a ruling holds ink over only part of it.
bool framesPrintOnPaper(const QImage& shot, const QRect& rect) {
    const QRect inside = rect.intersected(shot.rect());
    if (inside.isEmpty())
        return false;
    int ink = 0;
    int paper = 0;
    QRect inked;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const int grey = qGray(shot.pixel(x, y));
            paper += grey > 200 ? 1 : 0;
            if (grey < 128) {
                ++ink;
                inked |= QRect(x, y, 1, 1);
            }
        }
    const int all = inside.width() * inside.height();
    // A word's box may leave room for ascenders and descenders across its line.
    const auto [along, across] = rect.width() >= rect.height()
                                     ? std::pair(inked.width() * 10 >= rect.width() * 6,
                                                 inked.height() * 10 >= rect.height() * 4)
                                     : std::pair(inked.height() * 10 >= rect.height() * 6,
                                                 inked.width() * 10 >= rect.width() * 4);
    return ink * 20 >= all && paper * 5 >= all && along && across;
}

TEST(PhotographedPage, TheWordsOfItsTableLieOnTheirPrintInThePictureShown) {
    // The sheet lies at an angle on a darker table, and the photo on its side.
    testing::TemporaryFile file("photo.png");
    const Image photo = testing::turnedBy(testing::photographed(testing::statementPage()), 1);
    ASSERT_TRUE(cv::imwrite(file.path().string(), photo.pixels()));
    const ExtractionResult read = extractSingleReading(
        makeExtractionPipeline(defaultPipelineOptions(), makeDefaultCascade(), GridBuilder{}),
        file.path(), {});
    ASSERT_EQ(read.document.pages.size(), 1u);
    ASSERT_FALSE(read.document.pages[0].tables.empty());
    ASSERT_EQ(read.pages.size(), 1u);
    ASSERT_NE(read.pages[0].route.find("rectified"), std::string::npos) << read.pages[0].route;

    StoredDocument stored = testing::recordOf(read.document.pages);
    stored.pageReports = read.pages;
    stored.sourceFileName = "photo.png";
    TestWorld world;
    auto workspace = Workspace::create(stored, file.path(), world.persist(), world.services());
    ASSERT_TRUE(workspace->pdf());
    PDFViewerView view(workspace);
    view.resize(700, 1100);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    PageView* pages = view.pageView();

    std::vector<QRect> words;
    for (const ExtractedTable& table : read.document.pages[0].tables)
        for (const auto& row : table.rows)
            for (const Cell& cell : row)
                for (const TextFragment& fragment : cell.fragments) {
                    const QRectF rect = workspace->viewer().boxRect(0, fragment.provenance.bbox);
                    words.push_back(
                        rect.translated(-workspace->viewer().scrollOffset()).toAlignedRect());
                }
    ASSERT_GE(words.size(), 10u);
    const QRect page = workspace->viewer()
                           .pageRect(0)
                           .translated(-workspace->viewer().scrollOffset())
                           .toAlignedRect();
    ASSERT_TRUE(pages->viewport()->rect().contains(page));
    // The page is drawn on its own thread.
    QImage shot;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        shot = pages->viewport()->grab().toImage();
        const QImage drawn = shot.copy(page);
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                if (qGray(drawn.pixel(x, y)) < 128)
                    return true;
        return false;
    }));
    std::size_t onPrint = 0;
    for (const QRect& word : words)
        onPrint += framesPrintOnPaper(shot, word) ? 1 : 0;
    EXPECT_EQ(onPrint, words.size());
}

} // namespace
} // namespace vx
