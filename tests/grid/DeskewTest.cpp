/*
 * Checks that a tilted page gives the same table as a level one. levelWords lays out a small
 * table, tilted moves its words as a skewed scan would, and Deskew has to estimate the angle, turn
 * the words back and hand them to the GridBuilder. The box-turning tests come first because tilted
 * relies on rotateBox and rotateFragments being inverse to each other. Angles are in radians, and
 * coordinates are page fractions, so turns also need the page's aspect ratio.
 */
#include "grid/Deskew.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "FragmentBuilder.h"

namespace vx {
namespace {

using testing::FragmentBuilder;
using testing::word;

constexpr double degree = std::numbers::pi / 180;

TEST(Deskew, RotateFragmentsTurnsCentresIntoTheGridFrame) {
    const std::vector<TextFragment> words{word("middle", 0.45, 0.495, 0.1, 0.01),
                                          word("right", 0.85, 0.495, 0.1, 0.01)};
    // A turn of 0.002, about 0.11 degrees, is small enough that the words come back unchanged.
    EXPECT_EQ(Deskew::rotateFragments(words, 0.002, 1), words);
    const auto turned = Deskew::rotateFragments(words, 0.01, 1);
    // This word is centred at 0.45 + 0.05 = 0.5 across and 0.5 down. It stays put, so the turn is
    // about the middle of the page.
    EXPECT_NEAR(turned[0].bbox().midX(), 0.5, 1e-12);
    EXPECT_NEAR(turned[0].bbox().midY(), 0.5, 1e-12);
    // The right word's centre is at 0.9, 0.4 from the middle, so its y drops by 0.4 * sin(0.01),
    // about 0.004, to 0.496.
    EXPECT_NEAR(turned[1].bbox().midY(), 0.5 - 0.4 * std::sin(0.01), 1e-12);
    // The centre moves but the box keeps its size; tilted and the inverse test below count on
    // that.
    EXPECT_DOUBLE_EQ(turned[1].bbox().width, 0.1);
    EXPECT_EQ(turned[1].text, "right");
}

// The page box whose content a turn by `skew` makes the given level box.
TextFragment tilted(std::string text, BoundingBox level, double skew, double aspectRatio) {
    // rotateBox returns the larger box around the turned corners. Its centre is the one wanted, so
    // the level width and height are put back around that centre.
    const BoundingBox around =
        Deskew::rotateBox(level.x, level.y, level.width, level.height, skew, aspectRatio);
    return word(std::move(text), around.midX() - level.width / 2, around.midY() - level.height / 2,
                level.width, level.height);
}

TEST(Deskew, RotateBoxIsTheInverseTurn) {
    const BoundingBox box = Deskew::rotateBox(0.2, 0.3, 0.1, 0.02, 0.05, 0.75);
    const auto back = Deskew::rotateFragments(
        {word("x", box.midX() - 0.05, box.midY() - 0.01, 0.1, 0.02)}, 0.05, 0.75);
    // The level box starts at 0.2, 0.3 and measures 0.1 by 0.02, so its centre 0.25, 0.31 must
    // return.
    EXPECT_NEAR(back[0].bbox().midX(), 0.25, 1e-12);
    EXPECT_NEAR(back[0].bbox().midY(), 0.31, 1e-12);
    EXPECT_GT(box.height, 0.02);
}

std::vector<TextFragment> levelWords() {
    FragmentBuilder page;
    // Eight rows of four words give 32 fragments, enough for a skew estimate.
    for (int r = 0; r < 8; ++r)
        page.row(0.2 + 0.03 * r, {{0.1, "alpha"}, {0.35, "beta"}, {0.6, "12.50"}, {0.8, "gamma"}});
    return page.fragments();
}

TEST(Deskew, EstimateSkewFindsTheTiltOfTextLines) {
    const std::vector<TextFragment> words = levelWords();
    // Eleven words are too few to estimate from, so there is no answer rather than a guess of 0.
    EXPECT_FALSE(Deskew::estimateSkew({words.begin(), words.begin() + 11}, 1));
    const auto level = Deskew::estimateSkew(levelWords(), 1);
    ASSERT_TRUE(level);
    EXPECT_NEAR(*level, 0, 0.15 * degree);

    std::vector<TextFragment> page;
    for (const auto& fragment : levelWords())
        page.push_back(tilted(fragment.text, fragment.bbox(), 1 * degree, 0.77));
    // The ratio must be the one the words were tilted with: a fraction of the width and one of the
    // height are different lengths, so another ratio would change the angle.
    const auto skew = Deskew::estimateSkew(page, 0.77);
    ASSERT_TRUE(skew);
    EXPECT_NEAR(*skew, 1 * degree, 0.15 * degree);
}

TEST(Deskew, RegridOnALevelPageIsTheGridBuilder) {
    const GridBuilder builder;
    const auto direct = builder.buildTables(levelWords(), 0);
    // With no skew given, it is estimated first; on level words the result, geometry included,
    // must equal the plain grid.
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
    // Shows that the tilt really spoils the plain grid; otherwise the equality below would prove
    // nothing. The empty check comes first because index 0 may not exist.
    EXPECT_TRUE(asPrinted.empty() ||
                asPrinted[0].textGrid() != builder.buildTables(levelWords(), 0)[0].textGrid());

    const auto tables = Deskew::deskewAndRegrid(page, 0, skew, aspectRatio, builder);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].textGrid(), builder.buildTables(levelWords(), 0)[0].textGrid());
    ASSERT_TRUE(tables[0].geometry);
    // The geometry keeps the skew and ratio exactly as passed in, so they are compared without a
    // tolerance.
    EXPECT_EQ(tables[0].geometry->skewRadians, skew);
    EXPECT_EQ(tables[0].geometry->aspectRatio, aspectRatio);
    std::optional<BoundingBox> enclosing;
    for (const auto& row : tables[0].rows)
        for (const auto& cell : row)
            for (const auto& fragment : cell.fragments) {
                // Cells hold the words where they lie on the page, not their turned copies, so
                // each one must be found in the input.
                EXPECT_NE(std::find(page.begin(), page.end(), fragment), page.end());
                enclosing =
                    enclosing ? BoundingBox::unionOf(*enclosing, fragment.bbox()) : fragment.bbox();
            }
    // The table's box likewise encloses the tilted words as printed, not the upright grid.
    EXPECT_EQ(tables[0].bbox, enclosing);

    // Estimated rather than given, the skew leads to the same table.
    const auto estimated = Deskew::deskewAndRegrid(page, 0, std::nullopt, aspectRatio, builder);
    ASSERT_EQ(estimated.size(), 1u);
    EXPECT_EQ(estimated[0].textGrid(), tables[0].textGrid());
}

} // namespace
} // namespace vx
