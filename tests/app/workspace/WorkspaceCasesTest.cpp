// Small tables of cases: text lines, highlights, the statement cache's keys,
// the demonstration strings, the hooks without their variables, and the page
// documents of originals.

#include <cmath>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "WorkspaceFixtures.h"
#include "app/common/DemoSwitches.h"
#include "app/workspace/DemoHooks.h"
#include "ingest/PdfWriter.h"
#include "ingest/QpdfFixtures.h"
#include "pipeline/TemporaryFile.h"

namespace vx {
namespace {

using testing::GridPlace;
using testing::TestWorld;

// ---- Text lines ----

struct LineCase {
    const char* name;
    // Boxes are x, y, width, height in fractions of the page, y growing downwards. The test names
    // the fragments "a", "b", "c" in this order, so a case can hold three boxes at most.
    std::vector<BoundingBox> boxes;
    std::vector<std::string> expected;
};

// The first two cases sit on either side of the limit for sharing a line. Their first centre is
// 0.105; the second is 0.1035 + 0.006 = 0.1095, which is 0.0045 away and joins, or 0.1101, which
// is 0.0051 away and splits. In the tiny case the centres are 0.0039 apart, almost twice the text
// height of 0.002, and still join, so the limit can't shrink with the height without end. In the
// gap cases 0.20 to 0.25 becomes four spaces and 0.20 to 0.23 becomes one.
const LineCase lineCases[] = {
    {"CentresCloseEnoughShareALine",
     {{0.1, 0.1, 0.05, 0.010}, {0.16, 0.1045 - 0.001, 0.05, 0.012}},
     {"a b"}},
    {"CentresTooFarApartSplit",
     {{0.1, 0.1, 0.05, 0.010}, {0.16, 0.1051 - 0.001, 0.05, 0.012}},
     {"a", "b"}},
    {"TinyTextUsesTheFloor", {{0.1, 0.1, 0.05, 0.002}, {0.16, 0.1039, 0.05, 0.002}}, {"a b"}},
    {"AWideGapKeepsFourSpaces", {{0.10, 0.1, 0.10, 0.01}, {0.25, 0.1, 0.05, 0.01}}, {"a    b"}},
    {"ANarrowGapOneSpace", {{0.10, 0.1, 0.10, 0.01}, {0.23, 0.1, 0.07, 0.01}}, {"a b"}},
};

class TextLineCases : public ::testing::TestWithParam<LineCase> {};

TEST_P(TextLineCases, GroupFragments) {
    const LineCase& c = GetParam();
    std::vector<TextFragment> fragments;
    const char* names[] = {"a", "b", "c"};
    for (std::size_t index = 0; index < c.boxes.size(); ++index)
        fragments.push_back(testing::fragmentAt(names[index], 0, c.boxes[index]));
    std::vector<std::string> texts;
    for (const TextLine& line : buildTextLines(fragments, 0))
        texts.push_back(line.text);
    EXPECT_EQ(texts, c.expected);
}

// The case name becomes part of the test's name, so it has to be unique in the table and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Workspace, TextLineCases, ::testing::ValuesIn(lineCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TextLines, ParagraphsRolesAndThePageText) {
    // Every fragment is 0.02 high, so the gap to the next line is the difference in y less 0.02:
    // from 0.1 to 0.151 that is 0.031, from 0.151 to 0.2 it is 0.029.
    auto at = [](std::string text, double y, std::optional<TextRole> role = std::nullopt) {
        TextFragment fragment = testing::fragmentAt(std::move(text), 0, {0.1, y, 0.2, 0.02});
        fragment.role = role;
        return fragment;
    };
    // 0.031 below a 0.02 line starts a paragraph; 0.029 does not.
    const auto lines = buildTextLines({at("Head", 0.02, TextRole::pageHeader), at("one", 0.1),
                                       at("two", 0.151), at("three", 0.2)},
                                      0);
    // An assertion, because the checks below index into the lines and would read past the end of a
    // shorter list.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].role, TextRole::pageHeader);
    EXPECT_FALSE(lines[1].role);
    EXPECT_TRUE(lines[0].startsParagraph);
    EXPECT_TRUE(lines[2].startsParagraph);
    EXPECT_FALSE(lines[3].startsParagraph);

    Page first = testing::pageAt(0);
    first.fragments = {at("Head", 0.02, TextRole::pageHeader), at("one", 0.1), at("two", 0.151)};
    Page second = testing::pageAt(1);
    second.fragments = {at("Head", 0.02, TextRole::pageHeader)};
    TestWorld world;
    auto workspace = world.open(testing::recordOf({first, second}));
    // With true the text gets page headings and a blank line between paragraphs, and the page
    // header counts as text while furniture is shown.
    EXPECT_EQ(workspace->pageText(true), "## Page 1\n\nHead\n\none\n\ntwo\n\n## Page 2\n\nHead");
    workspace->setShowFurniture(false);
    // With false there are no headings or blank lines, and a form feed parts the pages. The second
    // page held only its header, so with furniture hidden nothing follows the form feed but a line
    // end.
    EXPECT_EQ(workspace->pageText(false), "one\ntwo\n\f\n");
    // With no line selected, a step of -1 lands on "one". Its index is 1, not 0: the hidden header
    // is skipped but still counts in the numbering. The step of 5 then stops at the last visible
    // line instead of running off the end.
    workspace->moveLineSelection(-1);
    EXPECT_EQ(workspace->selectedLine(), (TextLineRef{0, 1}));
    workspace->moveLineSelection(5);
    EXPECT_EQ(workspace->selectedLine(), (TextLineRef{0, 2}));
}

// ---- Highlights ----

TEST(PageHighlights, MarksOnlyTheSelectedOrReviewedTable) {
    using Kind = PageHighlight::Kind;
    Page page = testing::pageAt(0);
    ExtractedTable table = testing::gridTable(page, {{"A", "B", "C"}, {"1", "2", "3"}});
    // Row 1 gets one cell for each case: filled-down text and recovered text, both with confidence
    // 0.2, and a user edit with an empty box. The first two yield one mark each, of different
    // kinds, and the edit yields none.
    table.rows[1][0] = cellFromFragments(
        {testing::fragmentAt("1", 0, {0.11, 0.135, 0.1, 0.02}, TextSource::filledDown, 0.2)});
    table.rows[1][1] = cellFromFragments(
        {testing::fragmentAt("2", 0, {0.26, 0.135, 0.1, 0.02}, TextSource::recovered, 0.2)});
    table.rows[1][2] =
        cellFromFragments({testing::fragmentAt("3", 0, {0, 0, 0, 0}, TextSource::userEdit, 1.0)});
    // The page takes a copy of the table, so the cells have to be replaced before this line.
    page.tables = {table};
    TestWorld world;
    auto workspace = world.open(testing::recordOf({page}));

    auto kinds = [&] {
        std::vector<Kind> result;
        for (const PageHighlight& highlight : workspace->pageHighlights(0))
            result.push_back(highlight.kind);
        return result;
    };
    // Before a selection or a review the table has its plain outline alone, although two of its
    // cells are doubtful.
    EXPECT_EQ(kinds(), std::vector<Kind>{Kind::table});
    // The order is checked as well as the content: the table first, then the marks in its cells,
    // and the selected cell last, which the back() calls below depend on.
    workspace->selectCell(table.id, CellRef{table.id, 0, 0});
    EXPECT_EQ(kinds(), (std::vector<Kind>{Kind::selectedTable, Kind::lowConfidence, Kind::recovered,
                                          Kind::cell}));
    const auto highlights = workspace->pageHighlights(0);
    // The cell's box grown by 0.002.
    EXPECT_NEAR(highlights.back().box.x, 0.11 - 0.002, 1e-9);
    // Leaving the tables tab takes away the mark of the selected cell, so the recovered cell's
    // mark becomes the last one.
    workspace->setPanelTab(PanelTab::text);
    EXPECT_EQ(kinds().back(), Kind::recovered);
}

// ---- Statement cache keys ----

struct PreferenceCase {
    const char* name;
    // Stored under "dateOrderPreference"; empty means the setting is not written at all.
    std::optional<std::string> current;
    // Stored under "DateOrderPreference", which differs in its first letter only and is read when
    // the current key has no value.
    std::optional<std::string> older;
    // The key expected after an analysis. Text that names no known order falls back to "auto",
    // just as a missing setting does.
    std::string key;
};

const PreferenceCase preferenceCases[] = {
    {"NothingStored", std::nullopt, std::nullopt, "auto"},
    {"OlderKeyAlone", std::nullopt, "dayFirst", "dayFirst"},
    {"CurrentKeyWins", "monthFirst", "dayFirst", "monthFirst"},
    {"UnknownText", "sideways", std::nullopt, "auto"},
};

class StatementKeys : public ::testing::TestWithParam<PreferenceCase> {};

TEST_P(StatementKeys, FollowTheStoredPreference) {
    const PreferenceCase& c = GetParam();
    Page page = testing::pageAt(0);
    // The date 03/04 can be 3 April or 4 March, so its reading depends on the preference and a
    // cached analysis is good for one preference only.
    ExtractedTable table = testing::gridTable(page, {{"Date", "Amount"}, {"03/04", "1.00"}});
    page.tables = {table};
    TestWorld world;
    if (c.current)
        world.settings.setString("dateOrderPreference", *c.current);
    if (c.older)
        world.settings.setString("DateOrderPreference", *c.older);
    auto workspace = world.open(testing::recordOf({page}));
    // The analysis has to run first, since it is what fills the cache and sets the key compared
    // below.
    workspace->statementAnalysis(std::nullopt);
    EXPECT_EQ(workspace->statementCacheKey(), c.key);
    // An edit that changes a cell drops the cached analysis, as its figures came from the old
    // text.
    workspace->commitEdit({table.id, 1, 1}, "2.00");
    EXPECT_FALSE(workspace->statementCacheKey());
}

INSTANTIATE_TEST_SUITE_P(Workspace, StatementKeys, ::testing::ValuesIn(preferenceCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Demonstration strings ----

TEST(DemoStrings, HostileTextsAreReadOrDropped) {
    using DemoHooks::parseSelection;
    // Pieces that are empty or not integers are dropped first, and exactly three must remain. In
    // "1, 2, 3" the spaces spoil two pieces and leave one, while the number too large for an int
    // is dropped from four pieces and leaves a valid three.
    EXPECT_EQ(parseSelection("1,2,3"), (std::array<int, 3>{1, 2, 3}));
    EXPECT_EQ(parseSelection(",,1,,+2,-3,"), (std::array<int, 3>{1, 2, -3}));
    EXPECT_FALSE(parseSelection("1, 2, 3"));
    EXPECT_FALSE(parseSelection("1,2"));
    EXPECT_FALSE(parseSelection("1,2,3,4"));
    EXPECT_EQ(parseSelection("99999999999999,1,2,3"), (std::array<int, 3>{1, 2, 3}));
    // One sign at most, then digits to the end of the text.
    EXPECT_EQ(DemoHooks::parseInteger("+3"), 3);
    for (const char* bad : {"", "+", "+-3", "++3", "3a", " 3", "abc", "1e3"})
        EXPECT_FALSE(DemoHooks::parseInteger(bad)) << bad;

    using Move = CellNavigator::Move;
    // Names match by exact case, so "Down" is dropped like the unknown "jump" and the empty piece,
    // and the rest keep their order.
    EXPECT_EQ(DemoHooks::parseKeys("down,down,shiftreturn,jump,Down,,return"),
              (std::vector<Move>{Move::down, Move::down, Move::shiftReturn, Move::returnKey}));

    // A piece needs a name and a single equals sign, which rules out "a=b=c", "=2" and "top". A
    // value that is no number keeps its name and becomes 0, hence three entries.
    const auto grid = DemoHooks::parseGrid("left=0.05,addx=abc,reread=1,a=b=c,=2,top");
    EXPECT_EQ(grid.at("left"), 0.05);
    EXPECT_EQ(grid.at("addx"), 0.0);
    EXPECT_EQ(grid.at("reread"), 1.0);
    EXPECT_EQ(grid.size(), 3u);
    // Values that are not finite become 0 too, so no grid line can land at infinity or at a NaN
    // position; 1e400 is beyond the range of a double.
    for (const char* infinite : {"left=nan", "left=inf", "left=-infinity", "left=1e400"})
        EXPECT_EQ(DemoHooks::parseGrid(infinite).at("left"), 0.0) << infinite;
}

TEST(DemoHooks, WithoutTheVariablesTheSettingsDoNothing) {
    // The result holds only while the hooks are off, so a process that has them enabled stops
    // here.
    ASSERT_FALSE(demoHooksEnabled());
    Page page = testing::pageAt(0);
    // The last argument flags the table for review, which gives the automatic review something to
    // open.
    ExtractedTable table =
        testing::gridTable(page, {{"Date", "Amount"}, {"03/04", "1.00"}}, GridPlace{}, 1, true);
    page.tables = {table};
    TestWorld world;
    world.settings.setString("VXDemoTab", "text");
    world.settings.setString("VXDemoSelect", "0,1,1");
    auto workspace = world.open(testing::recordOf({page}));
    world.advance(3);
    EXPECT_EQ(workspace->panelTab(), PanelTab::tables);
    EXPECT_EQ(workspace->reviewTable(), table.id); // the automatic review went ahead
    EXPECT_FALSE(workspace->selectedCell());
}

// ---- Page documents ----

std::string onePagePdf(const std::string& extra = "") {
    // The extra entries go to the first page only; the second is blank and has another size, so a
    // mix-up of the two shows in the sizes.
    testing::PdfWriter writer;
    writer.addPage("0 0 1 rg 100 100 200 100 re f", "<< >>", "[0 0 612 792]", extra);
    writer.addPage("", "<< >>", "[0 0 300 400]");
    return writer.build();
}

TEST(PageDocuments, OpenPdfsAndImagesByTheirExtension) {
    testing::TemporaryFile capitals("STATEMENT.PDF");
    capitals.write(onePagePdf("/Rotate 90"));
    const auto pdf = PageDocument::open(capitals.path());
    ASSERT_TRUE(pdf);
    EXPECT_TRUE(pdf->isPdf());
    EXPECT_EQ(pdf->pageCount(), 2);
    // A quarter turn swaps the sides of the first page as displayed: 612 × 792 becomes 792 × 612.
    EXPECT_EQ(pdf->rotation(0), 90);
    EXPECT_EQ(pdf->displaySize(0), QSizeF(792, 612));
    EXPECT_EQ(pdf->pageSize(1), QSizeF(300, 400));
    // The scale is pixels per point, so half of 300 × 400 gives 150 × 200.
    const QImage drawn = pdf->render(1, 0.5);
    EXPECT_EQ(drawn.size(), QSize(150, 200));

    testing::TemporaryFile frames("frames.tiff");
    // OpenCV takes rows before columns and colours as blue, green, red: the last frame is 60 wide,
    // 50 high and pure red. Three different sizes show which frame was read.
    const std::vector<cv::Mat> mats{cv::Mat(30, 40, CV_8UC3, cv::Scalar(255, 255, 255)),
                                    cv::Mat(10, 20, CV_8UC3, cv::Scalar(0, 0, 0)),
                                    cv::Mat(50, 60, CV_8UC3, cv::Scalar(0, 0, 255))};
    ASSERT_TRUE(cv::imwrite(frames.path().string(), mats));
    const auto images = PageDocument::open(frames.path());
    ASSERT_TRUE(images);
    EXPECT_FALSE(images->isPdf());
    ASSERT_EQ(images->pageCount(), 3);
    EXPECT_EQ(images->pageSize(2), QSizeF(60, 50));
    EXPECT_EQ(images->render(2, 1).pixelColor(5, 5), QColor(255, 0, 0));
    EXPECT_EQ(images->ocrImage(1)->width(), 20);

    testing::TemporaryFile bad("broken.png");
    // A correct PNG signature followed by junk, so the file must fail on its content and not on
    // its name. The final zero byte of the literal is left out.
    const char header[] = "\x89PNG\r\n\x1a\n not an image";
    bad.write(std::string(header, sizeof header - 1));
    EXPECT_FALSE(PageDocument::open(bad.path()));

    testing::TemporaryFile locked("locked.pdf");
    locked.write(testing::encryptedWithUserPassword(onePagePdf(), "secret"));
    EXPECT_FALSE(PageDocument::open(locked.path()));
    EXPECT_FALSE(PageDocument::open("/nonexistent/missing.pdf"));
}

} // namespace
} // namespace vx

namespace vx {
namespace {

TEST(RowImage, CutsTheRowFromTheFramesOwnPixelsAcrossTheTable) {
    // A 1000 × 2000 image page; the table spans x 0.1–0.55, row 1 at y 0.13–0.16.
    testing::TemporaryFile scan("scan.png");
    ASSERT_TRUE(
        cv::imwrite(scan.path().string(), cv::Mat(2000, 1000, CV_8UC3, cv::Scalar(255, 255, 255))));
    Page page = testing::pageAt(0);
    // Row 1 has an empty middle cell, so the cut has to run across the whole table and not stop at
    // a gap. Row 2 has no text at all.
    ExtractedTable table = testing::gridTable(
        page, {{"Date", "Details", "Amount"}, {"03/04", "", "1.00"}, {"", "", ""}});
    page.tables = {table};
    TestWorld world;
    // Created directly and not through the world's open, because the picture is cut from the
    // original and needs its path.
    auto workspace = Workspace::create(testing::recordOf({page}), scan.path(), world.persist(),
                                       world.services());
    const auto image = workspace->rowImage({table.id, 1});
    ASSERT_TRUE(image);
    EXPECT_EQ(image->page, 0);
    // Left 0.11 − 0.01, right 0.54 + 0.01; the row's fragments 0.135–0.155 high,
    // 1.8 rows above and half a row below: 0.099 to 0.165.
    EXPECT_NEAR(image->image.width(), 450, 2);
    // The row's text is 0.02 high: 0.135 − 1.8 × 0.02 = 0.099 and 0.155 + 0.5 × 0.02 = 0.165, so
    // the cut is 0.066 of 2000 pixels, or 132.
    EXPECT_NEAR(image->image.height(), 0.066 * 2000, 2);
    EXPECT_FALSE(workspace->rowImage({table.id, 2})); // no fragments
    EXPECT_FALSE(workspace->rowImage({table.id, 9})); // no such row

    // Opened without an original there are no pixels to cut, so even a row with text gives no
    // image.
    auto without = world.open(testing::recordOf({page}));
    EXPECT_FALSE(without->rowImage({table.id, 1}));
}

} // namespace
} // namespace vx
