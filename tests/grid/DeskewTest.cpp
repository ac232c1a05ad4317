#include "grid/Deskew.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "FragmentBuilder.h"
#include "core/RuleSwitch.h"

namespace vx {
namespace {

using testing::FragmentBuilder;
using testing::word;

constexpr double degree = std::numbers::pi / 180;

TEST(Deskew, RotateFragmentsTurnsCentresIntoTheGridFrame) {
    const std::vector<TextFragment> words{word("middle", 0.45, 0.495, 0.1, 0.01),
                                          word("right", 0.85, 0.495, 0.1, 0.01)};
    EXPECT_EQ(Deskew::rotateFragments(words, 0.002, 1), words);
    const auto turned = Deskew::rotateFragments(words, 0.01, 1);
    EXPECT_NEAR(turned[0].bbox().midX(), 0.5, 1e-12);
    EXPECT_NEAR(turned[0].bbox().midY(), 0.5, 1e-12);
    EXPECT_NEAR(turned[1].bbox().midY(), 0.5 - 0.4 * std::sin(0.01), 1e-12);
    EXPECT_DOUBLE_EQ(turned[1].bbox().width, 0.1);
    EXPECT_EQ(turned[1].text, "right");
}

// The page box whose content a turn by `skew` makes the given level box.
TextFragment tilted(std::string text, BoundingBox level, double skew, double aspectRatio) {
    const BoundingBox around =
        Deskew::rotateBox(level.x, level.y, level.width, level.height, skew, aspectRatio);
    return word(std::move(text), around.midX() - level.width / 2, around.midY() - level.height / 2,
                level.width, level.height);
}

TEST(Deskew, RotateBoxIsTheInverseTurn) {
    const BoundingBox box = Deskew::rotateBox(0.2, 0.3, 0.1, 0.02, 0.05, 0.75);
    const auto back = Deskew::rotateFragments(
        {word("x", box.midX() - 0.05, box.midY() - 0.01, 0.1, 0.02)}, 0.05, 0.75);
    EXPECT_NEAR(back[0].bbox().midX(), 0.25, 1e-12);
    EXPECT_NEAR(back[0].bbox().midY(), 0.31, 1e-12);
    EXPECT_GT(box.height, 0.02);
}

std::vector<TextFragment> levelWords() {
    FragmentBuilder page;
    for (int r = 0; r < 8; ++r)
        page.row(0.2 + 0.03 * r, {{0.1, "alpha"}, {0.35, "beta"}, {0.6, "12.50"}, {0.8, "gamma"}});
    return page.fragments();
}

TEST(Deskew, EstimateSkewFindsTheTiltOfTextLines) {
    const std::vector<TextFragment> words = levelWords();
    EXPECT_FALSE(Deskew::estimateSkew({words.begin(), words.begin() + 11}, 1));
    const auto level = Deskew::estimateSkew(levelWords(), 1);
    ASSERT_TRUE(level);
    EXPECT_NEAR(*level, 0, 0.15 * degree);

    std::vector<TextFragment> page;
    for (const auto& fragment : levelWords())
        page.push_back(tilted(fragment.text, fragment.bbox(), 1 * degree, 0.77));
    const auto skew = Deskew::estimateSkew(page, 0.77);
    ASSERT_TRUE(skew);
    EXPECT_NEAR(*skew, 1 * degree, 0.15 * degree);
}

TEST(Deskew, RegridOnALevelPageIsTheGridBuilder) {
    const GridBuilder builder;
    const auto direct = builder.buildTables(levelWords(), 0);
    const auto regridded = Deskew::deskewAndRegrid(levelWords(), 0, std::nullopt, 1, builder);
    ASSERT_EQ(regridded.size(), direct.size());
    EXPECT_EQ(regridded[0].textGrid(), direct[0].textGrid());
    EXPECT_EQ(regridded[0].geometry, direct[0].geometry);
}

TEST(Deskew, SkewedWordsAreRegriddedUpright) {
    const double skew = 2 * degree;
    const double aspectRatio = 0.77;
    std::vector<TextFragment> page;
    for (const auto& fragment : levelWords())
        page.push_back(tilted(fragment.text, fragment.bbox(), skew, aspectRatio));

    // Read as they lie, the tilted lines fall apart into rows of a word or two.
    const GridBuilder builder;
    const auto asPrinted = builder.buildTables(page, 0);
    EXPECT_TRUE(asPrinted.empty() ||
                asPrinted[0].textGrid() != builder.buildTables(levelWords(), 0)[0].textGrid());

    const auto tables = Deskew::deskewAndRegrid(page, 0, skew, aspectRatio, builder);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].textGrid(), builder.buildTables(levelWords(), 0)[0].textGrid());
    ASSERT_TRUE(tables[0].geometry);
    EXPECT_EQ(tables[0].geometry->skewRadians, skew);
    EXPECT_EQ(tables[0].geometry->aspectRatio, aspectRatio);
    std::optional<BoundingBox> enclosing;
    for (const auto& row : tables[0].rows)
        for (const auto& cell : row)
            for (const auto& fragment : cell.fragments) {
                EXPECT_NE(std::find(page.begin(), page.end(), fragment), page.end());
                enclosing =
                    enclosing ? BoundingBox::unionOf(*enclosing, fragment.bbox()) : fragment.bbox();
            }
    EXPECT_EQ(tables[0].bbox, enclosing);

    // Estimated rather than given, the skew leads to the same table.
    const auto estimated = Deskew::deskewAndRegrid(page, 0, std::nullopt, aspectRatio, builder);
    ASSERT_EQ(estimated.size(), 1u);
    EXPECT_EQ(estimated[0].textGrid(), tables[0].textGrid());
}

// A photographed page whose lines tilt more the lower they stand: a table of
// entries whose descriptions wrap over two lines, their amounts at the right on
// the first, under column headings, and long lines of small print below. The
// tilt goes from about level at the headings to -0.8 degrees at the small print.
struct SkewByHeightPage {
    static constexpr int entries = 10;
    static constexpr double aspectRatio = 0.8;
    static double tiltAt(double y) { return (0.2 - 1.3 * (y - 0.22)) * degree; }

    static std::vector<TextFragment> level() {
        FragmentBuilder page(0, {0.0055, 0.0075, 0.004});
        page.row(0.22, {{0.15, "Date"}, {0.23, "Description"}, {0.79, "Amount"}});
        for (int k = 0; k < entries; ++k) {
            const double top = 0.24 + 0.0265 * k;
            const std::string day = std::to_string(10 + k);
            page.row(top, {{0.15, day + ".08.2024"},
                           {0.23, "Transfer Paul Wagner"},
                           {0.80, std::to_string(20 + k) + ",15-"}});
            page.at(0.23, top + 0.0095, "Invoice " + std::to_string(4100 + k));
        }
        for (int k = 0; k < 6; ++k)
            page.at(0.13, 0.55 + 0.05 * k,
                    "Please check this statement and tell us within six weeks of any error");
        return page.fragments();
    }

    static std::vector<TextFragment> photographed() {
        std::vector<TextFragment> page;
        for (const auto& fragment : level())
            page.push_back(tilted(fragment.text, fragment.bbox(), tiltAt(fragment.bbox().midY()),
                                  aspectRatio));
        return page;
    }
};

TEST(Deskew, TiltGrowingDownThePageKeepsEveryAmountOnItsEntrysFirstLine) {
    const GridBuilder builder;
    const std::vector<TextFragment> page = SkewByHeightPage::photographed();
    // One turn for the page takes the skew of most of its print, the small print's.
    const double pageSkew = SkewByHeightPage::tiltAt(0.6);
    const auto bands = Deskew::bandSkews(page, SkewByHeightPage::aspectRatio, pageSkew);
    ASSERT_TRUE(bands);
    EXPECT_GT(bands->front().second, bands->back().second);

    const auto entryLines = [](const std::vector<ExtractedTable>& tables) {
        std::vector<std::string> lines;
        for (const auto& table : tables)
            for (const auto& row : table.rows)
                if (row.size() >= 3 && row.back().text && row.back().text->ends_with(",15-"))
                    lines.push_back(row.front().text.value_or("") + " " + *row.back().text);
        return lines;
    };
    std::vector<std::string> expected;
    for (int k = 0; k < SkewByHeightPage::entries; ++k)
        expected.push_back(std::to_string(10 + k) + ".08.2024 " + std::to_string(20 + k) + ",15-");

    const auto read =
        Deskew::deskewAndRegrid(page, 0, pageSkew, SkewByHeightPage::aspectRatio, builder);
    EXPECT_EQ(entryLines(read), expected);
    ASSERT_FALSE(read.empty());
    EXPECT_EQ(read.front().rows.front().front().text, "Date");

    RuleSwitch::withRulesOff(RuleSet{std::string(Deskew::skewByHeightRuleName)}, [&] {
        EXPECT_NE(entryLines(Deskew::deskewAndRegrid(page, 0, pageSkew,
                                                     SkewByHeightPage::aspectRatio, builder)),
                  expected);
    });
}

TEST(Deskew, PageTiltedByOneAngleHasNoBands) {
    std::vector<TextFragment> page;
    for (const auto& fragment : SkewByHeightPage::level())
        page.push_back(
            tilted(fragment.text, fragment.bbox(), 1.5 * degree, SkewByHeightPage::aspectRatio));
    EXPECT_FALSE(Deskew::bandSkews(page, SkewByHeightPage::aspectRatio, 1.5 * degree));
    EXPECT_FALSE(Deskew::bandSkews(SkewByHeightPage::level(), SkewByHeightPage::aspectRatio, 0));
}

} // namespace
} // namespace vx
