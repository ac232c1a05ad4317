// One running program per library: the message a starting program sends, and
// real `vellumark` processes on scratch libraries (offscreen), where a second
// start on the same library hands its file to the first and ends.

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <gtest/gtest.h>

#include "app/model/ModelFixtures.h"
#include "app/shell/InstanceChannel.h"
#include "support/ChildProcess.h"

namespace vx {
namespace {

namespace fs = std::filesystem;
using Status = OpenRequest::Decoded::Status;
using namespace std::chrono_literals;
using namespace std::string_literals;

TEST(OpenRequest, FilesComeBackAsSentAndEveryPrefixWaitsForMore) {
    // The second path contains a line break and the third has two-byte characters. Both must come
    // back unchanged, which works because a path is announced by its length and not ended by a
    // newline.
    const std::vector<fs::path> files{"/home/ann/March statement.pdf", "/tmp/scan\n2.png",
                                      "/data/\xC3\xA9t\xC3\xA9.pdf"};
    // The empty list is sent as well, since a start without files still has a message to deliver.
    for (const auto& sent : {files, std::vector<fs::path>{}}) {
        const std::string message = OpenRequest::encode(sent);
        const auto decoded = OpenRequest::decode(message);
        ASSERT_EQ(decoded.status, Status::complete);
        EXPECT_EQ(decoded.files, sent);
        // Cuts the message at each length from zero to one byte short. None of these may count as
        // complete or invalid, so a receiver can go on reading until the rest arrives.
        for (std::size_t size = 0; size < message.size(); ++size)
            ASSERT_EQ(OpenRequest::decode(std::string_view(message).substr(0, size)).status,
                      Status::incomplete)
                << size;
    }
}

// A message is the fixed first line, the number of files, then for each file its length and its
// bytes. Each case below departs from that form or exceeds one of the limits.
TEST(OpenRequest, MalformedOrOversizedMessagesAreRefused) {
    const std::string head(OpenRequest::firstLine);
    const std::string tooMany = head + std::to_string(OpenRequest::maximumFiles + 1) + "\n";
    // One byte over the limit: the slash plus maximumPathBytes letters, with a length line that
    // says so truthfully. The size itself is therefore what gets refused.
    const std::string longPath = head + "1\n" + std::to_string(OpenRequest::maximumPathBytes + 1) +
                                 "\n/" + std::string(OpenRequest::maximumPathBytes, 'a');
    // Starts as a well-formed message for the four-byte path /a.b; the padding alone is already
    // maximumBytes long, so the whole is over the limit.
    const std::string huge = head + "1\n4\n/a.b" + std::string(OpenRequest::maximumBytes, 'x');
    const struct {
        const char* name;
        // A std::string and not a C string, because one case carries a NUL byte inside its path
        // and would otherwise end there.
        std::string bytes;
    } cases[] = {
        {"another program", "GET / HTTP/1.1\r\n"},
        {"another version", "vellumark-open 2\n0\n"},
        {"count not a number", head + "x\n"},
        {"empty count", head + "\n"},
        {"count with a leading zero", head + "00\n"},
        {"length with a leading zero", head + "1\n06\n/a.pdf"},
        {"count too long", head + "12345678901"},
        {"too many files", tooMany},
        {"empty path", head + "1\n0\n"},
        {"path too long", longPath},
        {"relative path", head + "1\n5\na.pdf"},
        {"NUL in path", head + "1\n7\n/a\0.pdf"s},
        {"bytes after the end", head + "1\n6\n/a.pdfX"},
        {"over the size limit", huge},
    };
    for (const auto& bad : cases)
        EXPECT_EQ(OpenRequest::decode(bad.bytes).status, Status::invalid) << bad.name;
}

TEST(OpenRequest, ManyOrUnsendableFilesGoInMessagesTheReceiverTakes) {
    const std::string longName(OpenRequest::maximumPathBytes - 8, 'n');
    std::vector<fs::path> files;
    // Four hundred paths of up to about 3000 bytes each, roughly 1.2 MB together, so that one
    // message cannot take them all.
    for (std::size_t i = 0; i < 400; ++i)
        files.push_back("/statements/" + std::to_string(i) + longName.substr(0, 3000));
    // Two paths that cannot be sent: a relative one at index 7, and at the very end an absolute
    // one that is one byte too long.
    files.insert(files.begin() + 7, "relative.pdf");
    files.push_back("/" + std::string(OpenRequest::maximumPathBytes, 'x'));

    const auto parts = OpenRequest::batches(files);
    ASSERT_GT(parts.size(), 1U);
    std::vector<fs::path> received;
    // Each part has to survive the receiver's own decoding, and collecting the results in order
    // shows that splitting neither loses, repeats nor reorders a file.
    for (const auto& part : parts) {
        const std::string message = OpenRequest::encode(part);
        EXPECT_LE(message.size(), OpenRequest::maximumBytes);
        const auto decoded = OpenRequest::decode(message);
        ASSERT_EQ(decoded.status, Status::complete);
        received.insert(received.end(), decoded.files.begin(), decoded.files.end());
    }
    // The expected list is the input without index 7 and without its last entry: 7 files before
    // the gap and 393 after it, the 400 that were generated.
    std::vector<fs::path> sendable(files.begin(), files.begin() + 7);
    sendable.insert(sendable.end(), files.begin() + 8, files.end() - 1);
    EXPECT_EQ(received, sendable);

    // A start without files still sends one (empty) message.
    EXPECT_EQ(OpenRequest::batches({}), std::vector<std::vector<fs::path>>(1));
}

TEST(InstanceChannel, SocketsAreNamedPerLibraryInAPrivateFolder) {
    const fs::path temporary = fs::temp_directory_path();
    const fs::path runtime = temporary / "run-private";
    const fs::path shared = temporary / "run-shared";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    fs::create_directories(shared);
    fs::permissions(shared, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read |
                                fs::perms::group_exec | fs::perms::others_exec);
    // Socket addresses are short: a folder whose socket names would not fit is passed over too.
    const fs::path deep = temporary / std::string(90, 'd');
    fs::create_directories(deep);
    fs::permissions(deep, fs::perms::owner_all);
    const fs::path fallback = temporary / ("vellumark-" + std::to_string(::getuid()));
    // getenv returns a pointer into the environment, which the setenv calls below may overwrite.
    // The deleter therefore captures a copy of the text.
    const char* before = std::getenv("XDG_RUNTIME_DIR");
    // A shared_ptr runs its deleter even when it holds null, so the variable is restored on each
    // way out, including the early return of a failed ASSERT. A variable that was unset or empty
    // before ends up unset.
    const std::shared_ptr<void> restore(nullptr,
                                        [saved = std::string(before ? before : "")](void*) {
                                            if (saved.empty())
                                                ::unsetenv("XDG_RUNTIME_DIR");
                                            else
                                                ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
                                        });

    // A runtime folder others can enter is passed over for one of our own.
    for (const auto& [runtimeFolder, expected] :
         {std::pair{runtime, runtime}, std::pair{shared, fallback}, std::pair{deep, fallback}}) {
        ::setenv("XDG_RUNTIME_DIR", runtimeFolder.c_str(), 1);
        const auto a = InstanceChannel::socketPath(temporary / "library-a");
        const auto b = InstanceChannel::socketPath(temporary / "library-b");
        ASSERT_TRUE(a && b);
        EXPECT_NE(*a, *b);
        // The same folder spelled with a dot and a trailing slash must give the same socket;
        // otherwise two starts on one library would not find each other.
        EXPECT_EQ(InstanceChannel::socketPath(temporary / "." / "library-a" / ""), a);
        EXPECT_EQ(a->parent_path(), expected);
        struct stat folder {};
        // lstat looks at the folder itself and would not follow a symbolic link standing in its
        // place. The mask 0077 picks out the rights of group and others, all of which must be off.
        ASSERT_EQ(::lstat(a->parent_path().c_str(), &folder), 0);
        EXPECT_EQ(folder.st_mode & 0077U, 0U);
        // A Unix socket address on Linux holds 108 bytes with the closing NUL, which leaves 107
        // for the path.
        EXPECT_LE(a->native().size(), 107U);
    }
}

// Real program runs, each on a library in the test's temporary folder, with a
// runtime folder of the test's own for their sockets.
class TwoProcesses : public ::testing::Test {
protected:
    // The folder is made private to its owner because a runtime folder that others can enter is
    // passed over, and sockets() would then count in the wrong place.
    TwoProcesses() {
        fs::create_directories(runtime_);
        fs::permissions(runtime_, fs::perms::owner_all);
        environment_.insert("QT_QPA_PLATFORM", "offscreen");
        environment_.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime_.string()));
    }
    ~TwoProcesses() override {
        // Each program is ended and waited for before the runtime folder goes, so none is still
        // using it while it is removed.
        for (auto& process : started_) {
            process->kill();
            process->waitForFinished(10'000);
        }
        fs::remove_all(runtime_);
    }

    // Returns once the process exists, which is earlier than the moment it has taken its library;
    // wait for its socket to know that. The reference stays good when more programs are started,
    // since the vector moves the unique_ptrs and not the processes.
    QProcess& start(const fs::path& library, const std::vector<std::string>& files = {}) {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(environment_);
        process->setWorkingDirectory(QString::fromStdString(temporary_.string()));
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList arguments{"-VXLibraryPath", QString::fromStdString(library.string())};
        for (const auto& file : files)
            arguments << QString::fromStdString(file);
        process->start(VX_VELLUMARK_PROGRAM, arguments);
        EXPECT_TRUE(process->waitForStarted(10'000));
        started_.push_back(std::move(process));
        return *started_.back();
    }

    int sockets() const {
        int count = 0;
        for (const auto& entry : fs::directory_iterator(runtime_))
            count += entry.is_socket() ? 1 : 0;
        return count;
    }

    // Waits for at least `count` sockets, so a test that needs an exact number has to check
    // sockets() itself.
    bool waitForSockets(int count) const {
        return QTest::qWaitFor([&] { return sockets() >= count; }, 60'000);
    }

    // Names the files lying beside each document.json. Folders without that file are skipped, so a
    // record only half stored does not count. Directory order is unspecified, which matters once
    // more than one name is expected.
    static std::vector<fs::path> storedOriginals(const fs::path& library) {
        std::vector<fs::path> found;
        if (!fs::exists(library))
            return found;
        for (const auto& folder : fs::directory_iterator(library))
            if (folder.is_directory() && fs::exists(folder.path() / "document.json"))
                for (const auto& entry : fs::directory_iterator(folder.path())) {
                    // A hidden file is a record being written in place of its old copy.
                    const std::string name = entry.path().filename().string();
                    if (name != "document.json" && !name.starts_with('.'))
                        found.push_back(entry.path().filename());
                }
        return found;
    }

    // Declared before runtime_, whose initialiser uses it: members are initialised in the order of
    // their declaration.
    const fs::path temporary_ = fs::temp_directory_path();
    const fs::path runtime_ = temporary_ / "run";
    QProcessEnvironment environment_ = QProcessEnvironment::systemEnvironment();
    std::vector<std::unique_ptr<QProcess>> started_;
};

TEST_F(TwoProcesses, ASecondStartHandsItsFileToTheRunningProgramAndEnds) {
    // Staging folders of a process that runs (this test) and of one that ended.
    const auto staged = [&](long owner) {
        // The owner's process id is part of the folder name. It is the only difference between the
        // two folders that start-up could go by, apart from their age.
        return modeltest::writeFile(temporary_ /
                                        ("vellumark-staging-p" + std::to_string(owner) +
                                         "-1B4E28BA-2FA1-11D2-883F-0016D3CCA427") /
                                        "queued.pdf",
                                    "%PDF-1.4");
    };
    const fs::path running = staged(static_cast<long>(::getpid()));
    const fs::path ended = staged(testing::endedProcessID());

    const fs::path library = temporary_ / "library";
    QProcess& first = start(library);
    // The second start must not come before the first has its socket, or either of them could end
    // up owning the library.
    ASSERT_TRUE(waitForSockets(1));
    modeltest::writeFile(temporary_ / "handed.pdf", modeltest::statementPdf(6));

    // The second start is given a path relative to its working folder.
    QProcess& second = start(library, {"handed.pdf"});
    ASSERT_TRUE(second.waitForFinished(60'000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_EQ(sockets(), 1);

    // The first imports it into the one library.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !storedOriginals(library).empty() || first.state() != QProcess::Running; },
        120'000));
    // The wait above also ends when the first program exits, so that a crash is reported at once
    // and not after two minutes. This comparison tells the two outcomes apart.
    EXPECT_EQ(storedOriginals(library), std::vector<fs::path>{"handed.pdf"});

    // Its start-up swept the ended process's staging folder and kept the other.
    EXPECT_TRUE(fs::exists(running));
    EXPECT_FALSE(fs::exists(ended));
    // The program leaves the folder of a running process alone, so the test clears away its own.
    fs::remove_all(running.parent_path());

    // Another library is another program's.
    start(temporary_ / "other-library");
    EXPECT_TRUE(waitForSockets(2));
    EXPECT_EQ(first.state(), QProcess::Running);
}

// A name in VX_RULES_OFF that no rule has switches nothing off and is not
// reported: the program starts as without it and takes its library.
TEST_F(TwoProcesses, AMisspeltRuleNameStopsNothing) {
    // Set before start(), which copies the environment into the process it creates.
    environment_.insert("VX_RULES_OFF", "chian-repair");
    QProcess& program = start(temporary_ / "library-rules-off");
    EXPECT_TRUE(waitForSockets(1));
    EXPECT_EQ(program.state(), QProcess::Running);
}

} // namespace
} // namespace vx
