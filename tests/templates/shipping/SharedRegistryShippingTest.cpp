#include "templates/TemplateRegistry.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace vx {
namespace {

// Run with VX_TEST_PROCESS set empty, which the test main keeps: the process is
// not a test run, and the shared registry holds what the program ships.
TEST(SharedTemplateRegistry, LeavesTestTemplatesOutOfARunThatIsNotATest) {
    const char* value = std::getenv("VX_TEST_PROCESS");
    ASSERT_NE(value, nullptr);
    ASSERT_STREQ(value, "");
    EXPECT_TRUE(TemplateRegistry::shared().allTemplates().empty());
    // A test id is still looked up in the test folders, without storing it.
    EXPECT_TRUE(TemplateRegistry::shared().templateWithId("test_generated_statement"));
    EXPECT_TRUE(TemplateRegistry::shared().allTemplates().empty());
}

} // namespace
} // namespace vx
