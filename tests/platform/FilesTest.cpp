/*
 * Exercises the file helpers on real entries in scratch folders and the name and folder helpers on
 * plain strings and paths. Reads that could block run in a child process with a time limit and
 * report back as text, so a hang becomes a test failure. The name tests cover the limit in bytes,
 * cuts between UTF-8 characters and names that must stay distinct after shortening; the atomic
 * write test then uses a name of that full length on disk.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/base/AtomicFile.h"
#include "platform/base/FileNames.h"
#include "platform/base/RegularFile.h"
#include "platform/base/ResourceFolders.h"
#include "support/ChildProcess.h"
#include "support/FileSystemEntries.h"

namespace vx {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A folder of its own in the temporary folder, removed with the test.
class ScratchFolder {
public:
    // The process id keeps test processes running at the same time apart. Anything left under the
    // same name is removed first, so names() starts from an empty folder.
    explicit ScratchFolder(const std::string& name)
        : path_(fs::temp_directory_path() /
                ("vx-files-" + std::to_string(::getpid()) + "-" + name)) {
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~ScratchFolder() {
        // The error code overload keeps a failed removal from throwing out of the destructor,
        // which would end the whole test program.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const fs::path& path() const { return path_; }
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(path_))
            found.push_back(entry.path().filename().string());
        // Directory iteration has no defined order, so the names are sorted before they are
        // compared with a list.
        std::sort(found.begin(), found.end());
        return found;
    }

private:
    fs::path path_;
};

void writeBytes(const fs::path& path, const std::string& bytes) {
    // The stream is a temporary that closes at the end of this statement, so the bytes are written
    // out before the caller opens the file.
    std::ofstream(path, std::ios::binary) << bytes;
}

// The child process answers with a string, so error kinds are turned into words that can be
// compared with EntryCase::expected.
std::string kindName(FileError::Kind kind) {
    switch (kind) {
    case FileError::Kind::missing:
        return "missing";
    case FileError::Kind::notRegularFile:
        return "notRegularFile";
    case FileError::Kind::tooLarge:
        return "tooLarge";
    case FileError::Kind::unreadable:
        return "unreadable";
    case FileError::Kind::unwritable:
        return "unwritable";
    }
    return "?";
}

// Entries of every kind a user or a script can hand the program, each made
// under the name "statement.pdf" in the scratch folder.
struct EntryCase {
    // Serves as the test's name and as part of its scratch folder's name, so it must be unique and
    // made of letters and digits.
    std::string_view name;
    std::function<void(const fs::path& entry)> make;
    std::string expected; // "read <bytes>" or the error kind
};

const EntryCase entryCases[] = {
    {"RegularFile", [](const fs::path& entry) { writeBytes(entry, "%PDF-1.7"); }, "read %PDF-1.7"},
    {"EmptyFile", [](const fs::path& entry) { writeBytes(entry, ""); }, "read "},
    {"LinkToARegularFile",
     [](const fs::path& entry) {
         writeBytes(entry.parent_path() / "target", "bytes");
         // The target is relative and is resolved from the link's own folder, where the file was
         // just written.
         fs::create_symlink("target", entry);
     },
     "read bytes"},
    {"LinkToDevZero", testing::makeLinkToDevZero, "notRegularFile"},
    {"FifoWithoutWriter", testing::makeFifo, "notRegularFile"},
    {"Folder", [](const fs::path& entry) { fs::create_directory(entry); }, "notRegularFile"},
    {"Socket", testing::makeSocket, "notRegularFile"},
    {"Missing", [](const fs::path&) {}, "missing"},
    {"DanglingLink", [](const fs::path& entry) { fs::create_symlink("nowhere", entry); },
     "missing"},
    {"LargerThanTheLimit", [](const fs::path& entry) { writeBytes(entry, std::string(17, 'x')); },
     "tooLarge"},
};

class OpeningCheck : public ::testing::TestWithParam<EntryCase> {};

TEST_P(OpeningCheck, ReadsRegularFilesOnlyAndNeverWaits) {
    const ScratchFolder folder(std::string(GetParam().name));
    const fs::path entry = folder.path() / "statement.pdf";
    GetParam().make(entry);
    // Opening a FIFO without a writer can block forever and a link to /dev/zero never reaches an
    // end, so the read happens in a child that gets 20 seconds.
    const auto answer = testing::answerInChild(
        [&entry] {
            try {
                // The limit is 16 bytes: the 8 bytes of "%PDF-1.7" pass, while the case with 17
                // bytes is one over and must be refused as tooLarge.
                return "read " + readRegularFile(entry, 16);
            } catch (const FileError& error) {
                // The message names the file, never its folder.
                if (std::string(error.what()).find("\u201Cstatement.pdf\u201D") ==
                    std::string::npos)
                    return std::string("message without the name: ") + error.what();
                return kindName(error.kind());
            }
        },
        20s);
    ASSERT_TRUE(answer) << "the opening check did not come back";
    EXPECT_EQ(*answer, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Files, OpeningCheck, ::testing::ValuesIn(entryCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FileNames, FittedNamesKeepTheirEndingAndStayApart) {
    EXPECT_EQ(FileNames::fittedName("March", ".transactions.csv"), "March.transactions.csv");
    // 251 letters and the 4 bytes of ".csv" make exactly 255, the longest name that needs no
    // shortening.
    const std::string exact(255 - 4, 'a');
    EXPECT_EQ(FileNames::fittedName(exact, ".csv"), exact + ".csv");

    const std::string longBase = std::string(300, 'a');
    // The two bases differ only in their 301st byte, which shortening cuts away, so the fitted
    // name has to carry something derived from the whole base. It must also be repeatable: the
    // same base gives the same name again below.
    const std::string one = FileNames::fittedName(longBase + "1", ".transactions.csv");
    const std::string two = FileNames::fittedName(longBase + "2", ".transactions.csv");
    EXPECT_EQ(one.size(), FileNames::maxNameBytes);
    EXPECT_TRUE(one.starts_with(std::string(200, 'a'))) << one;
    EXPECT_TRUE(one.ends_with(".transactions.csv")) << one;
    EXPECT_NE(one, two);
    EXPECT_EQ(one, FileNames::fittedName(longBase + "1", ".transactions.csv"));
}

TEST(FileNames, CutsFallBetweenCharacters) {
    // "é" is two bytes and "€" three: no cut may leave half a character.
    const std::string accented = [] {
        std::string text;
        for (int i = 0; i < 100; ++i)
            text += "é€";
        return text;
    }();
    for (std::size_t limit = 0; limit < 12; ++limit) {
        const std::string_view cut = FileNames::utf8Prefix(accented, limit);
        EXPECT_LE(cut.size(), limit);
        // The next character is at most three bytes long, so a cut at a character boundary loses
        // at most two. With a limit of 4 the cut is 2 bytes, because "€" would end at 5.
        EXPECT_GE(cut.size() + 2, limit);
        EXPECT_EQ(accented.compare(0, cut.size(), cut), 0);
        // Each "é€" pair takes 5 bytes, so boundaries fall at multiples of 5 and 2 bytes after
        // them.
        EXPECT_TRUE(cut.size() % 5 == 0 || cut.size() % 5 == 2) << cut.size();
    }
    const std::string fitted = FileNames::fittedName(accented, ".csv");
    EXPECT_LE(fitted.size(), FileNames::maxNameBytes);
    EXPECT_TRUE(fitted.ends_with(".csv"));
}

TEST(FileNames, TemporarySiblingsFitBesideTheLongestFinalName) {
    EXPECT_EQ(FileNames::temporarySiblingName("out.csv", "812.0"), ".out.csv.812.0.tmp");
    const std::string longest(FileNames::maxNameBytes, 'n');
    const std::string unique = "4194304.4294967295";
    // The leading dot, the dot before the unique part, its 18 bytes and ".tmp" add 24 bytes, so a
    // 255-byte name has to be cut. The unique part must survive whole, since a change in its last
    // digit has to give another name.
    const std::string first = FileNames::temporarySiblingName(longest, unique);
    EXPECT_LE(first.size(), FileNames::maxNameBytes);
    EXPECT_TRUE(first.starts_with(".nnn")) << first;
    EXPECT_TRUE(first.ends_with("." + unique + ".tmp")) << first;
    EXPECT_NE(first, FileNames::temporarySiblingName(longest, "4194304.4294967294"));
}

TEST(AtomicFile, AFinalNameOfTheFullLengthIsWrittenAndNothingIsLeftBeside) {
    const ScratchFolder folder("atomic");
    // The ending is 17 bytes long, so the name has exactly the maximum length and the temporary
    // file beside it cannot simply append to it.
    const std::string name = std::string(FileNames::maxNameBytes - 17, 's') + ".transactions.csv";
    writeFileAtomically(folder.path() / name, "date,description\n");
    EXPECT_EQ(folder.names(), std::vector<std::string>{name});
    EXPECT_EQ(readRegularFile(folder.path() / name, 1024), "date,description\n");

    try {
        writeFileAtomically(folder.path() / "missing" / "out.csv", "x");
        ADD_FAILURE() << "written into a missing folder";
    } catch (const FileError& error) {
        // A missing parent folder counts as unwritable, not as missing, with the cause kept in
        // systemError(). The folder is not created either, as the last check shows.
        EXPECT_EQ(error.kind(), FileError::Kind::unwritable);
        EXPECT_EQ(error.systemError(), ENOENT);
    }
    EXPECT_EQ(folder.names(), std::vector<std::string>{name});
}

// An installed program looks only in its own data folder, found from where it
// is; a program inside the build tree it was built in falls back to that
// tree's folders after it.
TEST(ResourceFolders, OnlyAProgramInItsBuildTreeFallsBackToTheTree) {
    const fs::path tree = "/home/dev/vellumark/build/dev";
    const std::vector<fs::path> fallbacks{"/home/dev/vellumark/src/templates/data",
                                          "src/templates/data"};
    struct Case {
        fs::path program;
        bool fallsBack;
    };
    // The "dev-old" path begins with the same characters as the build tree but is another folder,
    // so the match must go by whole path components. The program directly in the source folder
    // sits above the build tree and is outside it too.
    const Case cases[] = {
        {"/usr/bin/vx-extract", false},
        {"/home/dev/.local/bin/vellumark", false},
        {"/home/dev/vellumark/build/dev-old/tools/vx-extract/vx-extract", false},
        {"/home/dev/vellumark/vx-extract", false},
        {"/home/dev/vellumark/build/dev/tools/vx-extract/vx-extract", true},
        {"/home/dev/vellumark/build/dev/src/app/vellumark", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program.string());
        const auto folders = resources::foldersFor(c.program, tree, "templates", fallbacks);
        // Fatal on a wrong count, because front() and begin() + 1 below need the entries to exist.
        ASSERT_EQ(folders.size(), c.fallsBack ? 3u : 1u);
        // The data folder sits beside the program's folder, not in it or below it.
        const auto installed = folders.front();
        EXPECT_EQ(installed.filename(), "templates");
        EXPECT_EQ(installed.parent_path().filename(), "vellumark");
        EXPECT_FALSE(installed.string().starts_with(c.program.parent_path().string() + "/"));
        // With an empty name the result is the data folder itself, and a named folder is that path
        // with the name appended.
        EXPECT_EQ(installed, resources::foldersFor(c.program, tree, {}, {}).front() / "templates");
        if (c.fallsBack) {
            EXPECT_EQ(std::vector(folders.begin() + 1, folders.end()), fallbacks);
        }
    }
    // Moving the whole installed tree moves the data folder with it.
    const auto moved = resources::foldersFor("/opt/other/bin/vx-extract", tree, "ppocr", {});
    // Three steps up from the named folder lead to the root of the installed tree, here
    // /opt/other.
    EXPECT_EQ(moved.front().parent_path().parent_path().parent_path(), fs::path("/opt/other"));
    // With an unknown program path there is nothing to search from, so not even the fallbacks are
    // returned.
    EXPECT_TRUE(resources::foldersFor({}, tree, "templates", fallbacks).empty());
}

} // namespace
} // namespace vx
