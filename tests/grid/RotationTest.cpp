#include "grid/RotatedText.h"
#include "grid/TextOrientation.h"

#include <gtest/gtest.h>

#include "FragmentBuilder.h"

namespace vx {
namespace {

using testing::FragmentBuilder;
using testing::word;

// Ordinary body words of height 0.01.
FragmentBuilder bodyText(int lines = 4) {
    FragmentBuilder page;
    for (int i = 0; i < lines; ++i)
        page.at(0.1, 0.1 + 0.02 * i, "statement period account holder");
    return page;
}

std::vector<std::size_t> watermarked(const std::vector<TextFragment>& fragments) {
    std::vector<std::size_t> indices;
    for (std::size_t i = 0; i < fragments.size(); ++i)
        if (fragments[i].role == TextRole::watermark)
            indices.push_back(i);
    return indices;
}

TEST(RotatedText, UprightMarginWordIsMarked) {
    FragmentBuilder page = bodyText();
    page.box("CONFIDENTIALCOPYSTAMP", 0.95, 0.3, 0.01, 0.2);
    const auto marked = RotatedText::removeRotatedFragments(page, 1);
    EXPECT_EQ(watermarked(marked), std::vector<std::size_t>{16});
    EXPECT_EQ(marked[16].bbox(), page.fragments()[16].bbox());

    FragmentBuilder flat = bodyText();
    flat.box("CONFIDENTIALCOPYSTAMP", 0.3, 0.9, 0.2, 0.01);
    EXPECT_TRUE(watermarked(RotatedText::removeRotatedFragments(flat, 1)).empty());
}

TEST(RotatedText, FigursAndShortPagesAreNotMarked) {
    for (const std::string figure : {"31/12/2024", "1,234.56", "12:30", "3.10"}) {
        FragmentBuilder page = bodyText();
        page.box(figure, 0.95, 0.3, 0.005, 0.2);
        EXPECT_TRUE(watermarked(RotatedText::removeRotatedFragments(page, 1)).empty()) << figure;
    }
    // Seven words of two or more characters are too few to judge.
    FragmentBuilder few;
    few.at(0.1, 0.1, "one two three four five six").box("UPRIGHTWORDHERE", 0.9, 0.3, 0.01, 0.2);
    EXPECT_TRUE(watermarked(RotatedText::removeRotatedFragments(few, 1)).empty());
}

TEST(RotatedText, StackedCapitalsNeedThree) {
    FragmentBuilder page = bodyText();
    for (int i = 0; i < 3; ++i)
        page.box(std::string(1, static_cast<char>('A' + i)), 0.95, 0.3 + 0.04 * i, 0.02, 0.03);
    EXPECT_EQ(watermarked(RotatedText::removeRotatedFragments(page, 1)).size(), 3u);

    FragmentBuilder two = bodyText();
    two.box("A", 0.95, 0.3, 0.02, 0.03).box("B", 0.95, 0.34, 0.02, 0.03);
    two.box("b", 0.95, 0.38, 0.02, 0.03).box("7", 0.95, 0.42, 0.02, 0.03);
    EXPECT_TRUE(watermarked(RotatedText::removeRotatedFragments(two, 1)).empty());
}

// A stamp's letters one by one, each many times the body's height, in
// either case; letters of three times the body's height are no stamp's.
TEST(RotatedText, LoneLettersOfAStampAreMarked) {
    const auto stamp = [](double height) {
        FragmentBuilder page = bodyText();
        const std::string letters = "Muster";
        for (std::size_t i = 0; i < letters.size(); ++i)
            page.box(std::string(1, letters[i]), 0.3 + 0.08 * static_cast<double>(i),
                     0.7 - 0.08 * static_cast<double>(i), 0.06, height);
        return page;
    };
    EXPECT_EQ(watermarked(RotatedText::removeRotatedFragments(stamp(0.2), 1)).size(), 6u);
    EXPECT_TRUE(watermarked(RotatedText::removeRotatedFragments(stamp(0.03), 1)).empty());
}

TEST(RotatedText, TallNeighboursAcrossAMarkedWordJoinIt) {
    // "stamp" is tall but too wide to be rotated on its own. Beside the marked
    // word and offset along it, it joins; level with it, it does not.
    const auto page = [](double stampTop) {
        FragmentBuilder built = bodyText();
        built.box("VERTICAL", 0.9, 0.3, 0.01, 0.05);
        built.box("stamp", 0.908, stampTop, 0.03, 0.03);
        return built;
    };
    EXPECT_EQ(watermarked(RotatedText::removeRotatedFragments(page(0.34), 1)),
              (std::vector<std::size_t>{16, 17}));
    EXPECT_EQ(watermarked(RotatedText::removeRotatedFragments(page(0.31), 1)),
              (std::vector<std::size_t>{16}));
    // A second tall word touching only the first joiner joins through it.
    FragmentBuilder chain = page(0.34);
    chain.box("seal", 0.936, 0.36, 0.03, 0.03);
    EXPECT_EQ(watermarked(RotatedText::removeRotatedFragments(chain, 1)),
              (std::vector<std::size_t>{16, 17, 18}));
}

TEST(RotatedText, AspectRatioMeasuresWidthsInPageHeights) {
    // 0.25 of the page width is 0.125 of its height on a page half as wide as tall.
    FragmentBuilder page = bodyText();
    page.box("STAMP", 0.7, 0.3, 0.25, 0.2);
    EXPECT_TRUE(watermarked(RotatedText::removeRotatedFragments(page, 1)).empty());
    EXPECT_EQ(watermarked(RotatedText::removeRotatedFragments(page, 0.5)).size(), 1u);
}

// Long words running down or up the page in one column.
std::vector<TextFragment> sidewaysWords(int tall, int wide, bool downward) {
    FragmentBuilder page;
    for (int i = 0; i < tall; ++i) {
        const double y = downward ? 0.1 + 0.06 * i : 0.9 - 0.06 * i;
        page.box("word", 0.5, y, 0.01, 0.05);
    }
    for (int i = 0; i < wide; ++i)
        page.box("flat", 0.1 + 0.1 * i, 0.95, 0.05, 0.01);
    return page.fragments();
}

TEST(TextOrientation, QuarterTurnsFromWordBoxes) {
    using TextOrientation::detectTextOrientation;
    EXPECT_EQ(detectTextOrientation(sidewaysWords(7, 0, true)), 0);
    EXPECT_EQ(detectTextOrientation(sidewaysWords(10, 5, true)), 0);
    EXPECT_EQ(detectTextOrientation(sidewaysWords(11, 5, false)), 1);
    EXPECT_EQ(detectTextOrientation(sidewaysWords(11, 5, true)), 3);
    EXPECT_EQ(detectTextOrientation(bodyText().fragments()), 0);

    // No two consecutive words in one column: the tie gives 3.
    FragmentBuilder scattered;
    for (int i = 0; i < 9; ++i)
        scattered.box("word", 0.05 + 0.1 * i, 0.5, 0.01, 0.05);
    EXPECT_EQ(detectTextOrientation(scattered.fragments()), 3);

    // Short fragments neither count as tall or wide but take part in the walk.
    FragmentBuilder withShort;
    for (int i = 0; i < 8; ++i)
        withShort.box("word", 0.5, 0.9 - 0.1 * i, 0.01, 0.05)
            .box("a", 0.5, 0.85 - 0.1 * i, 0.01, 0.05);
    EXPECT_EQ(detectTextOrientation(withShort.fragments()), 1);
}

} // namespace
} // namespace vx
