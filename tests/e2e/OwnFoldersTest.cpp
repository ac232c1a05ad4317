// Nothing the program loads writes outside the program's own folders: a child
// process reads a scan with the PP-OCR models and fetches and asks the on-device
// model in a home whose folders are all fresh, and afterwards that home holds
// only the program's own folders and the caches every desktop program shares.

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../laya/LayaTestSupport.h"
#include "support/ChildProcess.h"

namespace vx {
namespace {

using namespace test;

// Folders under the home that the program may write: its data (library and
// model), settings and cache folders, and the font and shader caches that
// every desktop program fills.
const std::vector<std::string> allowedFolders{
    ".local/share/Vellumark/", ".config/vellumark/",       ".cache/vellumark/",
    ".cache/fontconfig/",      ".cache/mesa_shader_cache",
};

// Every file, link and empty folder under a folder, relative to it.
std::vector<std::string> entriesUnder(const fs::path& folder) {
    std::vector<std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_directory() || entry.is_symlink() || fs::is_empty(entry.path()))
            entries.push_back(fs::relative(entry.path(), folder).string());
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

bool isAllowed(const std::string& relativePath) {
    for (const auto& folder : allowedFolders) {
        if (relativePath.starts_with(folder))
            return true;
    }
    return false;
}

// Only what the child needs to run: its home and folders, and the variables
// that carry the sanitisers' settings. Nothing else is inherited, so that a
// build machine's variables (which some libraries read to stay quiet) do not
// hide what the program does on a user's machine.
std::vector<std::string> scratchEnvironment(const fs::path& home, const fs::path& temporary) {
    std::vector<std::string> environment{
        "HOME=" + home.string(),
        "XDG_CONFIG_HOME=" + (home / ".config").string(),
        "XDG_DATA_HOME=" + (home / ".local/share").string(),
        "XDG_CACHE_HOME=" + (home / ".cache").string(),
        "XDG_STATE_HOME=" + (home / ".local/state").string(),
        "TMPDIR=" + temporary.string(),
        "PATH=/usr/local/bin:/usr/bin:/bin",
    };
    for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"}) {
        if (const char* value = std::getenv(name))
            environment.push_back(std::string(name) + "=" + value);
    }
    return environment;
}

TEST(OwnFolders, ReadingAScanAndAskingTheModelWriteNothingElseInTheHome) {
    ServedModel served({"tokenizer.json", model128});
    ScratchFolder scratch;
    const fs::path home = scratch.path() / "home";
    const fs::path temporary = scratch.path() / "tmp";
    fs::create_directories(home);
    fs::create_directories(temporary);

    const auto run =
        testing::runProgram(VX_OWN_FOLDERS_CHILD, {served.sourceJson()},
                            scratchEnvironment(home, temporary), std::chrono::minutes(5));
    ASSERT_TRUE(run.finished) << run.output;
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_FALSE(served.server.requests().empty()) << "the model was not fetched";
    // The model went to the program's own folder in this home.
    EXPECT_FALSE(filesUnder(home / ".local/share/Vellumark/Models").empty());

    std::vector<std::string> strangers;
    for (const auto& file : entriesUnder(home)) {
        if (!isAllowed(file))
            strangers.push_back(file);
    }
    EXPECT_EQ(strangers, std::vector<std::string>{});
}

} // namespace
} // namespace vx
