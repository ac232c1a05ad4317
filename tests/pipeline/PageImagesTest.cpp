/*
 * Checks how PageImages turns image files and PDF pages into images, and how a prepared page can
 * be prepared again from its picture. The loading tests write small files to temporary paths and
 * compare sizes, order and errors. The rendering tests build one-page PDFs in memory, draw them
 * and sample single pixels at positions worked out from page points. The job tests run the same
 * page through the scan check and the OCR preparation, then compare results and count
 * recognitions, so they depend on the order in which the counter is read.
 */
#include "pipeline/PageImages.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "TemporaryFile.h"
#include "ingest/PdfWriter.h"
#include "pipeline/PipelineError.h"
#include "platform/ocr/TextRecognizer.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

using testing::TemporaryFile;

// White picture with a blue block (OpenCV orders channels blue, green, red) over a quarter of the
// width and height from the top left. For 40 by 30 the integer division gives a block of 10 by 7.
cv::Mat marked(int width, int height) {
    cv::Mat pixels(height, width, CV_8UC3, cv::Scalar(255, 255, 255));
    pixels(cv::Rect(0, 0, width / 4, height / 4)).setTo(cv::Scalar(255, 0, 0));
    return pixels;
}

TEST(LoadImagePages, ReadsEveryFrameOfATIFFInOrder) {
    TemporaryFile file("frames.tiff");
    // Each frame has its own width, so the widths alone show that no frame was lost or swapped.
    // All sides are far below the 7016 limit, so no shrinking interferes.
    const std::vector<cv::Mat> frames{marked(40, 30), marked(20, 10), marked(60, 50)};
    ASSERT_TRUE(cv::imwrite(file.path().string(), frames));
    const auto pages = PageImages::loadImagePages(file.path(), 7016);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0].width(), 40);
    EXPECT_EQ(pages[1].width(), 20);
    EXPECT_EQ(pages[2].width(), 60);
}

TEST(LoadImagePages, TurnsAJPEGUprightByItsOrientation) {
    std::vector<std::uint8_t> jpeg;
    cv::imencode(".jpg", marked(40, 30), jpeg);
    // APP1 "Exif" with one entry: orientation 6, the camera was turned a quarter clockwise.
    const std::vector<std::uint8_t> app1{
        0xff, 0xe1, 0x00, 0x22, 'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0,
        1,    0,    0x12, 0x01, 3,   0,   1,   0,   0, 0, 6,   0,   0,  0, 0, 0, 0, 0};
    // A JPEG begins with a two-byte start marker, and the APP1 segment must come after it. The
    // segment's length 0x22 is 34: two length bytes, six for the Exif header and 26 for the TIFF
    // data. Changing the entry means keeping that sum right.
    jpeg.insert(jpeg.begin() + 2, app1.begin(), app1.end());
    TemporaryFile file("turned.jpg");
    file.write(jpeg);
    const auto pages = PageImages::loadImagePages(file.path(), 0);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].width(), 30);
    EXPECT_EQ(pages[0].height(), 40);
}

TEST(LoadImagePages, ShrinksToTheSideLimitAndTakesTheDefaultForNone) {
    TemporaryFile file("wide.png");
    ASSERT_TRUE(cv::imwrite(file.path().string(), marked(10000, 100)));
    EXPECT_EQ(PageImages::loadImagePages(file.path(), 0).front().width(), 7016);
    // A fractional limit is cut down, not rounded: 2500.9 gives 2500. The limit 0 above stands for
    // none and gives the default, 7016.
    EXPECT_EQ(PageImages::loadImagePages(file.path(), 2500.9).front().width(), 2500);
}

TEST(LoadImagePages, UnreadableFilesNameTheFile) {
    TemporaryFile empty("empty.png");
    empty.write(std::string());
    TemporaryFile junk("junk.jpg");
    junk.write(std::string(4096, '\x5a'));
    TemporaryFile missing("missing.tiff");
    // A load that doesn't throw is recorded as a non-fatal failure, so the remaining files are
    // still tried.
    for (const auto* file : {&empty, &junk, &missing}) {
        try {
            PageImages::loadImagePages(file->path(), 7016);
            ADD_FAILURE() << file->path();
        } catch (const PipelineError& error) {
            EXPECT_EQ(error.which(), PipelineError::Case::unreadable);
            EXPECT_EQ(error.fileName(), file->path().filename().string());
            // Searching backwards from position 0 can only match at the start, so this demands
            // that the message begins with the file name.
            EXPECT_EQ(std::string(error.what()).rfind(error.fileName(), 0), 0u);
        }
    }
}

TEST(RenderPage, DrawsAtTheRenderScaleAndGivesNothingWithoutAPage) {
    testing::PdfWriter writer;
    writer.addPage("0 0 0 rg 100 100 200 200 re f", "<< >>", "[0 0 595 842]");
    const auto document = pdf::PdfDocument::openBytes(writer.build());
    ASSERT_EQ(document.pageCount(), 1);
    const PipelineOptions options = defaultPipelineOptions();
    const auto image = PageImages::renderPage({&document, 0}, options);
    ASSERT_TRUE(image.has_value());
    // 595 points at 300 dots an inch are 595 * 300 / 72 = 2479.2 pixels, and 842 points are
    // 3508.3.
    EXPECT_EQ(image->width(), 2479);
    EXPECT_EQ(image->height(), 3508);
    // The page's square, drawn black at 300 dots an inch.
    EXPECT_LT(image->grey().at<std::uint8_t>(3508 - 200 * 300 / 72, 150 * 300 / 72), 60);
    EXPECT_FALSE(PageImages::renderPage({nullptr, 0}, options).has_value());
    EXPECT_FALSE(PageImages::renderAndFindTables({nullptr, 0}, {}, options, 0, {}).has_value());
}

TEST(RenderPage, KeepsAGreyPageGreyAndAColouredOneInColour) {
    const struct {
        const char* fill;
        int channels;
    } cases[] = {{"0.3 g", 1}, {"1 0 0 rg", 3}};
    for (const auto& drawn : cases) {
        testing::PdfWriter writer;
        writer.addPage(std::string(drawn.fill) + " 100 100 200 200 re f", "<< >>", "[0 0 595 842]");
        const auto document = pdf::PdfDocument::openBytes(writer.build());
        const auto image = PageImages::renderPage({&document, 0}, defaultPipelineOptions());
        ASSERT_TRUE(image.has_value()) << drawn.fill;
        EXPECT_EQ(image->channels(), drawn.channels) << drawn.fill;
        // PDF heights count from the bottom and image rows from the top, hence the subtraction.
        // The point (150, 200) lies inside the square and becomes row 3508 - 833 = 2675, column
        // 625.
        const auto inside = image->bgr().at<cv::Vec3b>(3508 - 200 * 300 / 72, 150 * 300 / 72);
        EXPECT_LT(inside[0], 100) << drawn.fill;
        // Index 2 is red. The grey fill of 0.3 is about 77 in every channel, so it stays under
        // both bounds, while the red fill exceeds 200 here only.
        EXPECT_EQ(inside[2] > 200, drawn.channels == 3) << drawn.fill;
    }
}

// A page of statement lines in Helvetica at `size` points; turned a quarter
// when `sideways`, as a page scanned on its side.
std::string linesPage(int size, bool sideways) {
    testing::PdfWriter writer;
    const int font = writer.addSimpleFont("Helvetica");
    const std::vector<std::string> lines{
        "Statement of account March 2026", "01/03/2026 Groceries Market Street 12.50",
        "02/03/2026 Rent Harbour Lettings 800.00", "05/03/2026 Salary Arden Logistics 2,400.00",
        "09/03/2026 Fuel Station Road 61.20"};
    std::string content;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        // Lines are size + 10 points apart. At size 14 the offsets are 30, 54, 78, 102 and 126,
        // giving upright baselines from 240 down to 144; sideways text runs up the page from x
        // 340, 316 and so on.
        const int offset = 30 + static_cast<int>(k) * (size + 10);
        const std::string matrix = sideways ? "0 1 -1 0 " + std::to_string(370 - offset) + " 20"
                                            : "1 0 0 1 20 " + std::to_string(270 - offset);
        content +=
            "BT /F1 " + std::to_string(size) + " Tf " + matrix + " Tm (" + lines[k] + ") Tj ET\n";
    }
    writer.addPage(content, "<< /Font << /F1 " + testing::PdfWriter::ref(font) + " >> >>",
                   "[0 0 400 300]");
    return writer.build();
}

// Takes the result by value, so the caller's tables keep their ids while the copies can be
// compared on everything else.
OCRPageResult withoutTableIds(OCRPageResult result) {
    for (auto& table : result.tables)
        table.id = Uuid();
    return result;
}

// The OCR route's preparation of a page that the scan check has prepared
// already: recognising the check's picture again gives what drawing and
// preparing the page afresh gives, and reads no more than the enlargement the
// check did not read.
TEST(PageImageJobs, TheOCRPreparationRecognisesTheScanChecksPictureAgain) {
    struct Case {
        const char* name;
        int size;
        bool sideways;
        double renderScale;
        int mostNewReadings;
    };
    const Case cases[] = {
        {"TextLargeEnough", 14, false, 3, 0},
        {"SmallTextUpscaled", 7, false, 2, 1},
        {"SidewaysPage", 14, true, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto document = pdf::PdfDocument::openBytes(linesPage(c.size, c.sideways));
        const pdf::PdfPage page{&document, 0};
        PipelineOptions options = defaultPipelineOptions();
        options.renderScale = c.renderScale;
        const auto checked = PageImages::renderAndPreparePage(page, options, 0, {});
        ASSERT_TRUE(checked.has_value());
        ASSERT_TRUE(checked->picture);
        std::optional<OCRPageResult> earlier;
        // The check's reading is passed on only when it was made without enlargement. Otherwise
        // the optional stays empty, and both preparations below start without an earlier reading.
        if (checked->upscale == 1)
            earlier = checked->ocr;

        const auto fresh = PageImages::renderAndPrepareForOCR(page, options, 0, earlier, false, {});
        // Read after the fresh preparation and before the repeated one, so the difference counts
        // only the repeated run's recognitions.
        const auto readings = recognitionCount();
        const auto again = PageImages::renderAndPrepareForOCR(page, options, 0, earlier, false, {},
                                                              checked->picture);
        EXPECT_LE(recognitionCount() - readings, c.mostNewReadings);
        ASSERT_TRUE(fresh && again);
        EXPECT_EQ(withoutTableIds(again->ocr), withoutTableIds(fresh->ocr));
        EXPECT_EQ(again->turns, fresh->turns);
        EXPECT_EQ(again->upscale, fresh->upscale);
        EXPECT_EQ(again->rectified, fresh->rectified);
        // The sizes must agree first, because cv::norm throws on matrices of different sizes. A
        // largest difference of 0 then means identical pixels.
        ASSERT_EQ(again->image.pixels().size(), fresh->image.pixels().size());
        EXPECT_EQ(cv::norm(again->image.pixels(), fresh->image.pixels(), cv::NORM_INF), 0);
        EXPECT_FALSE(again->picture);
        if (c.sideways) {
            // Without this the sideways case could pass with neither run having turned the page.
            EXPECT_NE(fresh->turns, 0);
        }
    }
}

TEST(PageImageJobs, StoppedReadsNeverStartTheReader) {
    std::stop_source stop;
    // The stop is requested before the call, so the outcome doesn't depend on timing.
    stop.request_stop();
    const Image image(marked(64, 64));
    EXPECT_THROW(
        PageImages::rereadRegions(image, {BoundingBox{0, 0, 1, 1}}, 0, 1, 4, stop.get_token()),
        Cancelled);
    EXPECT_TRUE(PageImages::imageRulings(Image(), 0).empty());
}

} // namespace
} // namespace vx
