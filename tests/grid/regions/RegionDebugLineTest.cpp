/*
 * Feeds regionTables one region of two printed lines and a builder callback that returns fixed
 * tables, then compares everything written to stderr with one exact line. The environment variable
 * has to be set before the process starts, so the test stops at once without it. Capture begins
 * just before the call, which keeps other output out of the comparison.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "grid/RegionTables.h"
#include "grid/TableFixtures.h"

namespace vx {
namespace {

using testing::tableOf;
using testing::word;

TEST(RegionDebugLine, OneLinePerPickedRegion) {
    ASSERT_NE(std::getenv("VX_DEBUG_REGIONS"), nullptr) << "run by CTest with VX_DEBUG_REGIONS set";
    const TextFragment date = word("01/02", 0.12, 0.105, 0.03);
    const TextFragment amount = word("12.50", 0.3, 0.105, 0.04);
    const TextFragment date2 = word("02/02", 0.12, 0.125, 0.03);
    const TextFragment amount2 = word("3.00", 0.3, 0.125, 0.04);
    RegionTables::Region region;
    region.table = tableOf({{{date}, {amount}}, {{date2}, {amount2}}});
    region.table.bbox = BoundingBox{0.1, 0.1, 0.3, 0.04};
    region.cells = {{0, 0, {0.1, 0.1, 0.1, 0.02}},
                    {0, 1, {0.2, 0.1, 0.2, 0.02}},
                    {1, 0, {0.1, 0.12, 0.1, 0.02}},
                    {1, 1, {0.2, 0.12, 0.2, 0.02}}};
    // The builder tore the second line over two rows of a second table.
    const std::vector<ExtractedTable> builderTables{tableOf({{{date}, {amount}}}),
                                                    tableOf({{{date2}}, {{amount2}}})};

    ::testing::internal::CaptureStderr();
    const auto result = RegionTables::regionTables(
        {region}, {date, amount, date2, amount2}, 3, true, std::nullopt, std::nullopt, 1.0,
        [&](const std::vector<TextFragment>&) { return builderTables; }, nullptr);
    const std::string written = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(result);
    // The builder's whole row is worth 2 and its two lone cells -1 each, which makes 0; the torn
    // line costs 4 and the two split tables 2 each, hence -8.
    EXPECT_EQ(written, "regions p3 r0 box=0.100-0.140 pick=vision-refilled "
                       "builder-split=-8[1x2,2x1]t1l0 vision-refilled=4[2x2]t0l0 "
                       "vision-raw=4[2x2]t0l0\n");
}

} // namespace
} // namespace vx
