/*
 * Checks that text typed into a cell is trimmed and becomes one fragment marked as a user edit,
 * and that blank text gives an empty cell even when a box is passed.
 */
#include "tablebuilder/GridAssignment.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

TEST(GridAssignment, TypedTextBecomesOneUserEditFragment) {
    const BoundingBox box{0.5, 0.2, 0.05, 0.01};
    const Cell cell = GridAssignment::userEditCell("  \t1,200.00\n", 3, box);
    EXPECT_EQ(cell.text, "1,200.00");
    ASSERT_EQ(cell.fragments.size(), 1u);
    // Safe to take only because the ASSERT above ends the test when the list is empty.
    const TextFragment& fragment = cell.fragments.front();
    EXPECT_EQ(fragment.text, "1,200.00");
    EXPECT_EQ(fragment.provenance, Provenance(3, box, TextSource::userEdit, 1.0));
    EXPECT_FALSE(fragment.role);
    EXPECT_FALSE(fragment.style);
    EXPECT_FALSE(fragment.alternatives);

    const Cell unplaced = GridAssignment::userEditCell("Rent", 0, std::nullopt);
    // With no box given, the fragment carries a default BoundingBox.
    EXPECT_EQ(unplaced.fragments.front().bbox(), BoundingBox{});
}

TEST(GridAssignment, BlankTypingEmptiesTheCell) {
    EXPECT_EQ(GridAssignment::userEditCell("   ", 0, std::nullopt), emptyCell());
    EXPECT_EQ(GridAssignment::userEditCell("\n\t", 0, BoundingBox{0.1, 0.1, 0.1, 0.1}),
              emptyCell());
}

} // namespace
} // namespace vx
