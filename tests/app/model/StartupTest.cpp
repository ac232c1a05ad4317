// Start-up steps that depend on the process: the staging sweep, which runs once
// per process, and the library's location from the environment. This program
// runs with VX_LIBRARY_DIR set and empty.

#include <unistd.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "ModelFixtures.h"
#include "support/ChildProcess.h"

namespace vx {
namespace {

using namespace modeltest;

TEST(StagingFolderOwner, IsReadFromTheNameOnly) {
    EXPECT_EQ(LibraryModel::stagingFolderOwner(LibraryModel::newStagingFolderName()),
              static_cast<long>(::getpid()));
    EXPECT_EQ(LibraryModel::stagingFolderOwner("vellumark-staging-p42-X"), 42);
    for (const char* unowned :
         {"vellumark-staging-1B4E28BA-2FA1-11D2-883F-0016D3CCA427", "vellumark-staging-p42",
          "vellumark-staging-p-1-X", "vellumark-staging-p0-X", "vellumark-staging-px-X",
          "vellumark-staging-p99999999999999999999-X", "other-p42-X"})
        EXPECT_FALSE(LibraryModel::stagingFolderOwner(unowned).has_value()) << unowned;
}

// First in the program: no model has been made in this process before it.
TEST(Startup, TheFirstModelSweepsStagingFoldersAndTheNextDoesNot) {
    const fs::path temporary = fs::temp_directory_path();
    const fs::path stale = temporary / "vellumark-staging-1B4E28BA-2FA1-11D2-883F-0016D3CCA427";
    writeFile(stale / "statement.pdf", "%PDF-1.4");
    writeFile(temporary / "vellumark-staging-anything" / "nested" / "scan.png", "png");
    writeFile(temporary / "vellumark-staging-file", "a file with the prefix");
    writeFile(temporary / "vellumark-staging" / "kept.pdf", "no hyphen at the end");
    writeFile(temporary / "other-folder" / "kept.pdf", "unrelated");
    // Folders named after the process that staged them: one that still runs
    // (this program's parent) is importing now, the others are gone.
    const auto owned = [&](long owner) {
        return temporary / ("vellumark-staging-p" + std::to_string(owner) + "-" +
                            "1B4E28BA-2FA1-11D2-883F-0016D3CCA427");
    };
    const fs::path running = owned(static_cast<long>(::getppid()));
    writeFile(running / "queued.pdf", "%PDF-1.4");
    const fs::path ended = owned(testing::endedProcessID());
    writeFile(ended / "queued.pdf", "%PDF-1.4");
    // An earlier process that had this program's id left its folder behind.
    const fs::path ownID = owned(static_cast<long>(::getpid()));
    writeFile(ownID / "queued.pdf", "%PDF-1.4");

    ModelHarness harness;
    auto first = harness.makeModel();
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_FALSE(fs::exists(temporary / "vellumark-staging-anything"));
    EXPECT_FALSE(fs::exists(temporary / "vellumark-staging-file"));
    EXPECT_TRUE(fs::exists(temporary / "vellumark-staging" / "kept.pdf"));
    EXPECT_TRUE(fs::exists(temporary / "other-folder" / "kept.pdf"));
    EXPECT_TRUE(fs::exists(running / "queued.pdf"));
    EXPECT_FALSE(fs::exists(ended));
    EXPECT_FALSE(fs::exists(ownID));
    fs::remove_all(running);

    writeFile(stale / "statement.pdf", "%PDF-1.4");
    auto second = harness.makeModel();
    EXPECT_TRUE(fs::exists(stale / "statement.pdf"));
    fs::remove_all(stale);
}

TEST(Startup, AnEmptyLibraryOverrideIsRefusedWithItsMessage) {
    const char* variable = std::getenv("VX_LIBRARY_DIR");
    ASSERT_NE(variable, nullptr);
    ASSERT_STREQ(variable, "");
    ModelHarness harness;
    const LibraryModel model(std::nullopt, harness.settings, harness.provider, nullptr, nullptr);
    EXPECT_FALSE(model.store().has_value());
    EXPECT_EQ(model.lastError(), "Invalid document store override path: ");
    EXPECT_TRUE(model.items().empty());
}

} // namespace
} // namespace vx
