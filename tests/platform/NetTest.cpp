/*
 * Checks the hashing of memory and files, then the HTTP client against a server on the loopback
 * address. Transfer tests first register replies by path, then fetch them through the server's
 * origin into a scratch file, and judge the status, the file's content, the progress counter or
 * the exception. Server and folder are locals of a test, so no reply, log entry or file passes
 * from one test to the next. The stall test adds a second thread that watches the counter to time
 * its stop request.
 */
#include "platform/net/Http.h"

#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/LoopbackServer.h"
#include "platform/ScratchFolder.h"
#include "platform/crypto/Sha256.h"

namespace vx {
namespace {

namespace fs = std::filesystem;
using test::LoopbackServer;
using test::ScratchFolder;

std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Fits an int (1,073,741,824) and is far above the largest body served here, 5000 bytes, so the
// limit plays no part where this is passed.
constexpr std::int64_t noLimit = 1 << 30;

TEST(Sha256, DigestsOfBytesAndFiles) {
    EXPECT_EQ(sha256Hex(std::string_view()),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256Hex(std::string_view("abc")),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");

    ScratchFolder folder;
    // Several reads' worth, not a multiple of the read size.
    std::string bytes;
    // The values repeat every 251 bytes, out of step with any power-of-two buffer, so a block read
    // twice or out of order would change the digest.
    for (int i = 0; i < 200000; ++i)
        bytes.push_back(static_cast<char>(i * 7 % 251));
    const fs::path file = folder.path() / "data.bin";
    // The temporary stream closes at the end of this statement, so the bytes are flushed before
    // the file is hashed.
    std::ofstream(file, std::ios::binary) << bytes;
    // The explicit view picks the overload for bytes: a std::string converts to a path as well.
    EXPECT_EQ(sha256Hex(file), sha256Hex(std::string_view(bytes)));

    EXPECT_THROW(sha256Hex(folder.path() / "missing.bin"), FileError);
    // A FIFO in place of a file is refused at once rather than waited on.
    const fs::path fifo = folder.path() / "fifo";
    // Nothing ever opens the writing end, so a plain blocking open for reading would hang here.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_THROW(sha256Hex(fifo), FileError);
    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_THROW(sha256Hex(file, stopped.get_token()), Cancelled);
}

TEST(Net, AcceptsHttpsAndLoopbackHttpOnly) {
    for (const char* accepted : {"https://models.example/a/resolve/", "http://127.0.0.1:8080/x",
                                 "http://127.1.2.3/x", "http://localhost/x", "http://[::1]:80/x"})
        EXPECT_TRUE(net::isAcceptedAddress(accepted)) << accepted;
    // 127.0.0.1.example starts like a loopback address but is a host name, so comparing prefixes
    // would wrongly accept it.
    for (const char* refused :
         {"http://models.example/a", "ftp://127.0.0.1/x", "file:///etc/passwd",
          "http://127.0.0.1.example/x", "not an address", ""})
        EXPECT_FALSE(net::isAcceptedAddress(refused)) << refused;
    EXPECT_THROW(net::head("http://models.example/a"), net::NetError);
}

TEST(Net, HeadAndGetReportTheResponse) {
    LoopbackServer server;
    LoopbackServer::Reply reply;
    reply.body = "0123456789";
    reply.headers = {{"X-Linked-Size", "12345"}};
    server.setReply("/file.bin", reply);

    const net::Response head = net::head(server.origin() + "/file.bin");
    EXPECT_EQ(head.status, 200);
    // A HEAD reply carries no body; the 10 comes from the Content-Length header.
    EXPECT_EQ(head.contentLength, 10);
    EXPECT_EQ(head.header("x-linked-size"), "12345");
    EXPECT_EQ(head.header("Content-Type"), "application/octet-stream");

    ScratchFolder folder;
    net::TransferProgress progress;
    const fs::path file = folder.path() / "file.bin";
    const net::Response get = net::get(server.origin() + "/file.bin", file, progress, {}, noLimit);
    EXPECT_EQ(get.status, 200);
    EXPECT_EQ(readAll(file), "0123456789");
    EXPECT_EQ(progress.received.load(), 10);

    // Any status comes back with its body.
    const net::Response missing =
        net::get(server.origin() + "/nothing", file, progress, {}, noLimit);
    EXPECT_EQ(missing.status, 404);
    // The second transfer must replace the first one's ten bytes: written over them without
    // truncation, the file would read "not found9".
    EXPECT_EQ(readAll(file), "not found");
    // The log also proves that get sends one GET and no HEAD of its own before it.
    EXPECT_EQ((server.requests()),
              (std::vector<LoopbackServer::Request>{
                  {"HEAD", "/file.bin"}, {"GET", "/file.bin"}, {"GET", "/nothing"}}));
}

TEST(Net, RedirectsAreCheckedBeforeTheyAreFollowed) {
    LoopbackServer server;
    LoopbackServer::Reply moved;
    moved.status = 302;
    moved.body = "moved";
    // A relative target, to be resolved against the server's origin.
    moved.headers = {{"Location", "/final.bin"}};
    server.setReply("/moved.bin", moved);
    LoopbackServer::Reply final;
    final.body = "final body";
    server.setReply("/final.bin", final);
    LoopbackServer::Reply away;
    away.status = 302;
    away.headers = {{"Location", "http://models.example/final.bin"}};
    server.setReply("/away.bin", away);

    ScratchFolder folder;
    net::TransferProgress progress;
    const fs::path file = folder.path() / "file.bin";
    EXPECT_EQ(net::get(server.origin() + "/moved.bin", file, progress, {}, noLimit).status, 200);
    EXPECT_EQ(readAll(file), "final body");
    try {
        net::get(server.origin() + "/away.bin", file, progress, {}, noLimit);
        FAIL() << "a redirect to plain http was followed";
    } catch (const net::NetError& error) {
        // The message must name the refused target, so a NetError that lacks this address does not
        // pass.
        EXPECT_NE(std::string(error.what()).find("http://models.example/final.bin"),
                  std::string::npos)
            << error.what();
    }
}

TEST(Net, FailedTransfers) {
    LoopbackServer server;
    LoopbackServer::Reply cut;
    cut.body = std::string(1000, 'x');
    // The declared length stays 1000, so the connection closes 600 bytes early and the short body
    // must count as a failure.
    cut.cutAfter = 400;
    server.setReply("/cut.bin", cut);
    LoopbackServer::Reply large;
    large.body = std::string(5000, 'y');
    server.setReply("/large.bin", large);

    ScratchFolder folder;
    net::TransferProgress progress;
    const fs::path file = folder.path() / "file.bin";
    EXPECT_THROW(net::get(server.origin() + "/cut.bin", file, progress, {}, noLimit),
                 net::NetError);
    EXPECT_THROW(net::get(server.origin() + "/large.bin", file, progress, {}, 4096), net::NetError);
    // Both calls below need the address after the server has stopped and refuses connections.
    const std::string origin = server.origin();
    server.stop();
    EXPECT_THROW(net::get(origin + "/cut.bin", file, progress, {}, noLimit), net::NetError);
    EXPECT_THROW(net::head(origin + "/cut.bin"), net::NetError);
}

TEST(Net, StopEndsAStalledTransfer) {
    LoopbackServer server;
    LoopbackServer::Reply stalled;
    stalled.body = std::string(1000, 'z');
    stalled.cutAfter = 100;
    stalled.stall = true;
    server.setReply("/stalled.bin", stalled);

    ScratchFolder folder;
    net::TransferProgress progress;
    std::stop_source stop;
    std::thread stopper([&] {
        // wait returns at once if the counter has moved on from `seen`, so no change is missed
        // between load and wait; it relies on the transfer notifying the counter.
        for (auto seen = progress.received.load(); seen < 100; seen = progress.received.load())
            progress.received.wait(seen);
        stop.request_stop();
    });
    EXPECT_THROW(net::get(server.origin() + "/stalled.bin", folder.path() / "file.bin", progress,
                          stop.get_token(), noLimit),
                 Cancelled);
    // The thread uses `progress` and `stop` by reference, so it must end before they go out of
    // scope.
    stopper.join();
    EXPECT_EQ(progress.received.load(), 100);
}

} // namespace
} // namespace vx
