// The demonstration settings, with VX_ENABLE_DEMO_HOOKS in the environment.

#include <gtest/gtest.h>

#include "WorkspaceFixtures.h"
#include "app/common/DemoSwitches.h"

namespace vx {
namespace {

using testing::GridPlace;
using testing::TestWorld;

// Two ruled tables on one page: 3 × 3 at the top, 4 × 5 below; neither flagged.
StoredDocument twoTables() {
    Page page = testing::pageAt(0);
    ExtractedTable top = testing::gridTable(
        page,
        {{"Date", "Details", "Amount"}, {"03/04", "Coffee", "1.00"}, {"04/04", "Tea", "2.00"}},
        GridPlace{0.1, 0.1, 0.15, 0.03});
    std::vector<std::vector<std::string>> texts(4, std::vector<std::string>(5, "9"));
    ExtractedTable below = testing::gridTable(page, texts, GridPlace{0.1, 0.5, 0.1, 0.03});
    page.tables = {top, below};
    return testing::recordOf({page});
}

TEST(DemoHooks, SelectionAndKeysRunASecondAfterOpening) {
    ASSERT_TRUE(demoHooksEnabled());
    TestWorld world;
    world.settings.setString("VXDemoSelect", "1,2,3");
    world.settings.setString("VXDemoKeys", "down,shiftreturn,shiftreturn,jump");
    auto workspace = world.open(twoTables());
    world.advance(0.5);
    EXPECT_FALSE(workspace->selectedCell());
    world.advance(0.6);
    const Uuid below = workspace->item().document.pages[0].tables[1].id;
    EXPECT_EQ(workspace->selectedCell(), (CellRef{below, 1, 3}));
}

TEST(DemoHooks, ABadSelectionSelectsNothing) {
    for (const char* text : {"1, 2, 3", "1,2", "7,0,0"}) {
        TestWorld world;
        world.settings.setString("VXDemoSelect", text);
        auto workspace = world.open(twoTables());
        world.advance(1.1);
        EXPECT_FALSE(workspace->selectedCell()) << text;
    }
}

TEST(DemoHooks, GridEditsAreOneCommitOfTheReviewedTable) {
    TestWorld world;
    QUndoStack stack;
    world.settings.setBool("VXDemoReview", true);
    world.settings.setString("VXDemoGrid", "left=0.05,addx=0.3");
    auto workspace = world.open(twoTables());
    workspace->setUndoStack(&stack);
    world.advance(1.1);
    ASSERT_TRUE(workspace->isReviewing());
    const auto& xs = workspace->edges()->xs;
    EXPECT_NEAR(xs.front(), 0.05, 1e-9);
    EXPECT_EQ(xs.size(), 5u);
    EXPECT_EQ(stack.count(), 1);
    EXPECT_EQ(stack.undoText(), "Add Grid Line");
}

TEST(DemoHooks, ALineCountAloneSchedulesNothing) {
    TestWorld world;
    world.settings.setInteger("VXDemoLine", 3);
    world.settings.setBool("VXDemoHideFurniture", true);
    auto workspace = world.open(twoTables());
    world.advance(2.5);
    EXPECT_TRUE(workspace->showFurniture());
    EXPECT_FALSE(workspace->selectedLine());
}

TEST(DemoHooks, TheTextTabStepsThroughLines) {
    TestWorld world;
    world.settings.setString("VXDemoTab", "text");
    world.settings.setInteger("VXDemoLine", 2);
    world.settings.setBool("VXDemoHideFurniture", true);
    auto workspace = world.open(twoTables());
    world.advance(1.1);
    EXPECT_EQ(workspace->panelTab(), PanelTab::text);
    EXPECT_FALSE(workspace->showFurniture());
    EXPECT_EQ(workspace->selectedLine(), (TextLineRef{0, 1}));
}

} // namespace
} // namespace vx
