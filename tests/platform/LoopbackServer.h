#pragma once

// A small HTTP server on 127.0.0.1 for tests: each path gets a reply of its own
// (status, content type, declared length, a body cut short, a stall), and every
// request is logged. The system picks the port; the server stops with its object.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vx::test {

class LoopbackServer {
public:
    struct Reply {
        int status = 200;
        std::string contentType = "application/octet-stream";
        std::string body;
        // The Content-Length header; the body's size when absent, no header when
        // `omitLength` is set (the body then ends when the connection closes).
        std::optional<std::int64_t> declaredLength;
        bool omitLength = false;
        // Only this many bytes of the body are sent.
        std::optional<std::size_t> cutAfter;
        // After the bytes sent, the connection stays open until the server stops.
        bool stall = false;
        // A wait before the body is sent.
        std::chrono::milliseconds delay{0};
        std::vector<std::pair<std::string, std::string>> headers;
    };

    struct Request {
        std::string method;
        std::string path;
        friend bool operator==(const Request&, const Request&) = default;
    };

    LoopbackServer();
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int port() const { return port_; }
    // "http://127.0.0.1:<port>"
    std::string origin() const;

    // Paths without a reply get a 404.
    void setReply(const std::string& path, Reply reply);
    std::vector<Request> requests() const;
    void clearRequests();
    // Closes the listening socket and every connection; later connections are refused.
    void stop();

private:
    void acceptLoop();
    void serve(int connection);

    int listener_ = -1;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::condition_variable stopped_;
    bool stopping_ = false;
    std::map<std::string, Reply> replies_;
    std::vector<Request> requests_;
    std::vector<std::thread> connections_;
    std::thread acceptor_;
};

} // namespace vx::test
