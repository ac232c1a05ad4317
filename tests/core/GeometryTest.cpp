/*
 * Checks box arithmetic, then the text fragments and cells that carry such boxes. The box tests
 * use binary fractions where a limit must be hit exactly. The fragment tests build their values
 * through one helper and compare them directly or after a trip through JSON. Equality, hashing and
 * the stored form each follow slightly different rules, and the tests hold them apart.
 */
#include "core/Geometry.h"

#include <cmath>
#include <limits>
#include <unordered_set>

#include <gtest/gtest.h>

#include "core/Table.h"

namespace vx {
namespace {

TEST(BoundingBox, TouchingBoxesDoNotIntersect) {
    const BoundingBox a{0, 0, 0.5, 0.5};
    const BoundingBox edge{0.5, 0, 0.5, 0.5};
    const BoundingBox corner{0.5, 0.5, 0.2, 0.2};
    // A shared edge or corner has no area, so the result is empty rather than a box of zero size.
    EXPECT_FALSE(BoundingBox::intersection(a, edge));
    EXPECT_FALSE(BoundingBox::intersection(a, corner));
    EXPECT_EQ(BoundingBox::intersectionOverUnion(a, edge), 0);
    EXPECT_EQ(BoundingBox::intersectionOverUnion(a, a), 1);
    // The second box reaches 1.25, but the overlap stops where the first one ends, at 0.5, which
    // leaves 0.25 each way.
    const auto overlap = BoundingBox::intersection(a, BoundingBox{0.25, 0.25, 1, 1});
    ASSERT_TRUE(overlap);
    EXPECT_EQ(*overlap, (BoundingBox{0.25, 0.25, 0.25, 0.25}));
}

TEST(BoundingBox, SameBoxNeedsOverlapAndCloseCentres) {
    // Binary fractions keep the centre offsets exact: a quarter of the smaller
    // side still passes, a hair more fails.
    const BoundingBox tall{0, 0.125, 0.5, 0.375};
    // The centres lie at 0.125 + 0.1875 = 0.3125 and 0.25 + 0.125 = 0.375. They are 0.0625 apart,
    // exactly a quarter of the smaller height 0.25, and the limit itself passes.
    EXPECT_TRUE(BoundingBox::isSameBox(tall, BoundingBox{0, 0.25, 0.5, 0.25}));
    EXPECT_FALSE(BoundingBox::isSameBox(tall, BoundingBox{0, 0.25 + 1e-9, 0.5, 0.25}));
    // The same figures turned onto the x axis, so that both directions are held to the limit.
    const BoundingBox wide{0.125, 0, 0.375, 0.5};
    EXPECT_TRUE(BoundingBox::isSameBox(wide, BoundingBox{0.25, 0, 0.25, 0.5}));
    EXPECT_FALSE(BoundingBox::isSameBox(wide, BoundingBox{0.25 + 1e-9, 0, 0.25, 0.5}));
    // Too little overlap, and a flat box (even against itself), never match.
    EXPECT_FALSE(BoundingBox::isSameBox(tall, BoundingBox{0, 0.3, 0.5, 0.375}));
    // With no height there is no area to overlap, so even identical boxes fail.
    const BoundingBox flat{0.2, 0.2, 0.4, 0};
    EXPECT_FALSE(BoundingBox::isSameBox(flat, flat));
}

TEST(BoundingBox, GeometryEdgeCases) {
    const BoundingBox box{0.125, 0.25, 0.375, 0.5}; // binary fractions: exact arithmetic
    EXPECT_TRUE(box.contains(0.5, 0.75));           // right and bottom edges are inside
    EXPECT_FALSE(box.contains(std::nan(""), 0.3));
    EXPECT_EQ(box.flippedVertically().flippedVertically(), box);
    EXPECT_EQ(box.flippedVertically().y, 0.25);
    // A negative side gives area 0, not the product -2.
    EXPECT_EQ((BoundingBox{0, 0, -1, 2}).area(), 0);
    // The union runs from x 0.125 to 0.75 and from y 0 to 0.75, hence width 0.625 and height 0.75.
    EXPECT_EQ(BoundingBox::unionOf(box, BoundingBox{0.5, 0, 0.25, 0.125}),
              (BoundingBox{0.125, 0, 0.625, 0.75}));
    const BoundingBox withNaN{std::nan(""), 0, 1, 1};
    EXPECT_NE(withNaN, withNaN);
    // Zero and negative zero compare equal, so they must hash alike, or equal boxes could be kept
    // twice in a hashed container.
    EXPECT_EQ(std::hash<BoundingBox>{}(BoundingBox{0.0, 0, 1, 1}),
              std::hash<BoundingBox>{}(BoundingBox{-0.0, 0, 1, 1}));
}

TEST(Provenance, InitialiserClampsButDecodingKeepsTheStoredValue) {
    // The constructor limits confidence to the range 0 to 1 and turns NaN into 0.
    EXPECT_EQ(Provenance(0, {}, TextSource::ocr, 1.7).confidence, 1);
    EXPECT_EQ(Provenance(0, {}, TextSource::ocr, -0.2).confidence, 0);
    EXPECT_EQ(Provenance(0, {}, TextSource::ocr, std::nan("")).confidence, 0);
    // Reading does not go through that limit: a stored 1.7 stays 1.7, so loading a record does not
    // alter it.
    const auto decoded = json::decode<Provenance>(
        R"({"page":2,"bbox":{"x":0,"y":0,"width":1,"height":1},"source":"ocr","confidence":1.7})");
    EXPECT_EQ(decoded.confidence, 1.7);
    EXPECT_EQ(decoded.page, 2);
}

// Leaves role, style and alternatives absent; a test that needs one sets it afterwards. The
// confidence goes through the Provenance constructor and is therefore clamped.
TextFragment fragment(std::string text, double confidence = 1,
                      TextSource source = TextSource::textLayer) {
    return TextFragment{std::move(text), Provenance(0, {0.1, 0.1, 0.1, 0.02}, source, confidence),
                        std::nullopt, std::nullopt, std::nullopt};
}

TEST(TextFragment, AbsentFieldsAreLeftOutAndNullReadsAsAbsent) {
    const TextFragment plain = fragment("Total");
    const Json json = plain;
    // Exactly two keys: absent members are left out and not written as null. Reading is more
    // lenient, and accepts a null or a key it does not know.
    EXPECT_EQ(json.size(), 2u);
    EXPECT_TRUE(json.contains("text"));
    EXPECT_TRUE(json.contains("provenance"));
    Json withNull = json;
    withNull["role"] = nullptr;
    withNull["unknownKey"] = 42;
    EXPECT_EQ(withNull.get<TextFragment>(), plain);
}

TEST(TextFragment, RoundTripsEveryField) {
    TextFragment full = fragment("1,234.56", 0.42, TextSource::ocr);
    full.role = TextRole::pageFooter;
    full.style = TextStyle{true, 9.5};
    full.alternatives = std::vector<std::string>{"1,234.36"};
    const auto back = json::decode<TextFragment>(json::encode(full));
    EXPECT_EQ(back, full);
    // Checked separately because fragment equality ignores alternatives, so the line above would
    // pass even if they were lost.
    EXPECT_EQ(back.alternatives, full.alternatives);
    EXPECT_EQ(json::encode(back), json::encode(full));
}

TEST(TextFragment, UnknownSourceFailsTheRead) {
    try {
        json::decode<TextFragment>(
            R"({"text":"a","provenance":{"page":0,"bbox":{"x":0,"y":0,"width":1,"height":1},"source":"scanner","confidence":1}})");
        FAIL() << "expected a decoding error";
    } catch (const DecodingError& error) {
        EXPECT_EQ(error.path(), "provenance.source");
    }
}

TEST(TextFragment, AlternativesTakeNoPartInEqualityOrHashing) {
    TextFragment a = fragment("12");
    TextFragment b = a;
    b.alternatives = std::vector<std::string>{"17"};
    EXPECT_EQ(a, b);
    // Needs both the hash and the equality to ignore alternatives; if only equality did, the set
    // could keep both fragments.
    EXPECT_EQ(std::unordered_set<TextFragment>({a, b}).size(), 1u);
    b.role = TextRole::body;
    EXPECT_NE(a, b);
}

TEST(CellConfidence, LowestFragmentDecidesUnlessTheUserEditedIt) {
    // The 0.1 fragment decides here, despite the 0.9 beside it. Adding a user edit clears the mark
    // although the 0.1 fragment is still in the cell. A cell with no fragments is not low, and
    // neither is a lone 0.3, so the limit lies above 0.1 and no higher than 0.3.
    Cell cell = cellFromFragments({fragment("a", 0.1), fragment("b", 0.9)});
    EXPECT_TRUE(CellConfidence::isLowConfidence(cell));
    cell.fragments.push_back(fragment("c", 1, TextSource::userEdit));
    EXPECT_FALSE(CellConfidence::isLowConfidence(cell));
    EXPECT_FALSE(CellConfidence::isLowConfidence(Cell{}));
    EXPECT_FALSE(CellConfidence::isLowConfidence(cellFromFragments({fragment("a", 0.3)})));
}

TEST(DiscardedGlyph, RoundTrips) {
    const DiscardedGlyph glyph{"-", {0.5, 0.5, 0.01, 0.01}, "mode3-suffix", 3};
    EXPECT_EQ(json::decode<DiscardedGlyph>(json::encode(glyph)), glyph);
}

} // namespace
} // namespace vx
