// What a process knows of itself and of the processes and folders beside it.

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "ScratchFolder.h"
#include "platform/base/Process.h"
#include "support/ChildProcess.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

TEST(Process, RunningIsTrueForLiveProcessesOnly) {
    EXPECT_TRUE(Process::isRunning(Process::currentID()));
    EXPECT_TRUE(Process::isRunning(1)); // another user's process still counts
    EXPECT_FALSE(Process::isRunning(testing::endedProcessID()));
    // To kill(), 0 means the caller's process group and -1 every process it may signal, so neither
    // names a single process.
    EXPECT_FALSE(Process::isRunning(0));
    EXPECT_FALSE(Process::isRunning(-1));
    // Cut down to a 32-bit process number this would become 0, so the range has to be checked on
    // the wide value.
    EXPECT_FALSE(Process::isRunning(1L << 40));
}

TEST(Process, PeerOfALocalSocketIsThisUser) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    EXPECT_EQ(Process::peerUserID(pair[0]), Process::currentUserID());
    ::close(pair[0]);
    ::close(pair[1]);
    EXPECT_FALSE(Process::peerUserID(-1).has_value());
}

// Permission bits of the entry itself, as lstat does not follow links; 0 when it can't be read,
// which matches no mode expected below.
unsigned modeOf(const fs::path& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 ? status.st_mode & 0777U : 0U;
}

TEST(Process, PrivateFolderIsMadeOrCheckedNeverLoosened) {
    test::ScratchFolder scratch;
    const fs::path made = scratch.path() / "made";
    ASSERT_EQ(Process::privateFolder(made), made);
    EXPECT_EQ(modeOf(made), 0700U);
    EXPECT_EQ(Process::privateFolder(made), made); // an existing private folder

    const fs::path open = scratch.path() / "open";
    // The umask can narrow the mode a new folder gets, so it is set explicitly afterwards.
    fs::create_directory(open);
    ::chmod(open.c_str(), 0755);
    const fs::path link = scratch.path() / "link";
    // The target is a folder accepted above, so only the link itself can be the ground for
    // refusal.
    fs::create_directory_symlink(made, link);
    const fs::path file = scratch.path() / "file";
    std::ofstream(file) << "not a folder";
    // For "missing/inner" the parent is absent too: missing parents are not created.
    for (const fs::path& refused :
         {open, link, file, scratch.path() / "missing" / "inner", fs::path("relative")})
        EXPECT_FALSE(Process::privateFolder(refused).has_value()) << refused;
    EXPECT_EQ(modeOf(open), 0755U); // refused, not changed
}

} // namespace
} // namespace vx
