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
    const auto testIds = [] {
        int count = 0;
        for (const auto& statementTemplate : TemplateRegistry::shared().allTemplates())
            count += statementTemplate.id.starts_with("test_") ? 1 : 0;
        return count;
    };
    EXPECT_EQ(testIds(), 0);
    // A test id is still looked up in the test folders, without storing it.
    EXPECT_TRUE(TemplateRegistry::shared().templateWithId("test_generated_statement"));
    EXPECT_EQ(testIds(), 0);
}

} // namespace
} // namespace vx
