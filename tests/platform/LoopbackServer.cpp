/*
 * A small HTTP server on the loopback address that answers with prepared replies and logs what was
 * asked. One thread accepts connections and each connection gets a thread of its own, which reads
 * a request head, looks up the reply by path and sends it with any delay, cut or stall it asks
 * for. The mutex guards the replies, the log, the connection threads and the stop flag. Blocking
 * waits are either short polls or waits on the condition variable, so stop() can end them.
 */
#include "platform/LoopbackServer.h"

#include <cerrno>
#include <chrono>
#include <stdexcept>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vx::test {

namespace {

bool sendAll(int connection, std::string_view bytes) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL turns a write to a client that has hung up into an error return, where
        // SIGPIPE would end the test process. One call may take just part of the bytes, hence the
        // loop.
        const ssize_t sent = ::send(connection, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

std::string reason(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 302:
        return "Found";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

} // namespace

LoopbackServer::LoopbackServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0)
        throw std::runtime_error("socket failed");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port, which getsockname then reads back. The socket is
    // already listening when the constructor returns, so a client can connect at once.
    address.sin_port = 0;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 16) != 0)
        throw std::runtime_error("bind or listen failed");
    socklen_t size = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { acceptLoop(); });
}

LoopbackServer::~LoopbackServer() {
    stop();
}

std::string LoopbackServer::origin() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

void LoopbackServer::setReply(const std::string& path, Reply reply) {
    // Replaces an earlier reply for the same path. A request already being answered works on its
    // own copy and is not affected.
    std::scoped_lock lock(mutex_);
    replies_[path] = std::move(reply);
}

std::vector<LoopbackServer::Request> LoopbackServer::requests() const {
    std::scoped_lock lock(mutex_);
    return requests_;
}

void LoopbackServer::clearRequests() {
    std::scoped_lock lock(mutex_);
    requests_.clear();
}

// The order matters. The flag is set and the waiters woken first; the acceptor is joined before
// its socket is closed, so it never polls a closed descriptor, and after that no new connection
// thread can appear. A repeated call returns at once.
void LoopbackServer::stop() {
    {
        std::scoped_lock lock(mutex_);
        if (stopping_)
            return;
        stopping_ = true;
    }
    stopped_.notify_all();
    if (acceptor_.joinable())
        acceptor_.join();
    ::close(listener_);
    std::vector<std::thread> connections;
    {
        std::scoped_lock lock(mutex_);
        // The threads are moved out and joined without the lock, because serve() takes the same
        // mutex on its way out and would otherwise deadlock with this one.
        connections.swap(connections_);
    }
    for (auto& connection : connections)
        connection.join();
}

void LoopbackServer::acceptLoop() {
    while (true) {
        {
            std::scoped_lock lock(mutex_);
            if (stopping_)
                return;
        }
        pollfd waiting{listener_, POLLIN, 0};
        // Waking every 20 milliseconds lets the loop notice the stop flag even when no client
        // comes.
        if (::poll(&waiting, 1, 20) <= 0)
            continue;
        const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        std::scoped_lock lock(mutex_);
        connections_.emplace_back([this, connection] {
            serve(connection);
            ::close(connection);
        });
    }
}

void LoopbackServer::serve(int connection) {
    std::string request;
    char buffer[4096];
    // The whole text is searched after each read, so an end of head split across two reads is
    // still found.
    while (request.find("\r\n\r\n") == std::string::npos) {
        pollfd waiting{connection, POLLIN, 0};
        if (::poll(&waiting, 1, 20) <= 0) {
            std::scoped_lock lock(mutex_);
            if (stopping_)
                return;
            continue;
        }
        const ssize_t count = ::recv(connection, buffer, sizeof buffer, 0);
        if (count <= 0)
            return;
        request.append(buffer, static_cast<std::size_t>(count));
    }
    const auto firstSpace = request.find(' ');
    const auto secondSpace = request.find(' ', firstSpace + 1);
    // For "GET /file HTTP/1.1" the spaces are at 3 and 9, which gives "GET" and the 5 characters
    // "/file". A query string stays part of the path and of the lookup.
    Request logged{request.substr(0, firstSpace),
                   request.substr(firstSpace + 1, secondSpace - firstSpace - 1)};
    Reply reply;
    {
        std::scoped_lock lock(mutex_);
        // Logged before any byte of the answer goes out, so a client that has its reply can rely
        // on finding its request in requests().
        requests_.push_back(logged);
        const auto found = replies_.find(logged.path);
        if (found != replies_.end()) {
            reply = found->second;
        } else {
            reply.status = 404;
            reply.contentType = "text/plain";
            reply.body = "not found";
        }
    }
    std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " + reason(reply.status) +
                       "\r\nConnection: close\r\nContent-Type: " + reply.contentType + "\r\n";
    // The declared length may differ from the real body size, and without one the client learns
    // the end of the body from the closing connection.
    if (!reply.omitLength)
        head += "Content-Length: " +
                std::to_string(
                    reply.declaredLength.value_or(static_cast<std::int64_t>(reply.body.size()))) +
                "\r\n";
    for (const auto& [name, value] : reply.headers)
        head += name + ": " + value + "\r\n";
    head += "\r\n";
    if (!sendAll(connection, head))
        return;
    if (reply.delay.count() > 0) {
        std::unique_lock lock(mutex_);
        // The head is already sent, so the delay falls between head and body. Stopping the server
        // cuts it short.
        stopped_.wait_for(lock, reply.delay, [this] { return stopping_; });
    }
    if (logged.method != "HEAD") {
        // With cutAfter at 4 and a body of 10 bytes, 4 are sent while Content-Length still says 10
        // unless another length was declared. A larger cut is limited to the body.
        const std::size_t count =
            std::min(reply.cutAfter.value_or(reply.body.size()), reply.body.size());
        if (!sendAll(connection, std::string_view(reply.body).substr(0, count)))
            return;
    }
    // A stalled reply keeps the connection open and silent until the server stops.
    if (reply.stall) {
        std::unique_lock lock(mutex_);
        stopped_.wait(lock, [this] { return stopping_; });
    }
    ::shutdown(connection, SHUT_RDWR);
}

} // namespace vx::test
