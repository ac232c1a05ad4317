#pragma once

// Runs a piece of a test in a child process under a time limit, so that a
// call which hangs (on a pipe, a device) fails its test instead of hanging the
// whole suite. The child hands its answer back as text.

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <string>

namespace vx::testing {

// What `body` returned in a forked child, or nothing when the child did not
// answer within `limit` (it is then killed) or died without answering. The
// child runs only `body`: keep it to the call under test and what it needs.
inline std::optional<std::string> answerInChild(const std::function<std::string()>& body,
                                                std::chrono::milliseconds limit) {
    int channel[2];
    if (::pipe(channel) != 0)
        return std::nullopt;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(channel[0]);
        ::close(channel[1]);
        return std::nullopt;
    }
    if (child == 0) {
        ::close(channel[0]);
        std::string answer;
        try {
            answer = body();
        } catch (const std::exception& error) {
            answer = std::string("exception: ") + error.what();
        } catch (...) {
            answer = "exception";
        }
        std::size_t written = 0;
        while (written < answer.size()) {
            const auto count =
                ::write(channel[1], answer.data() + written, answer.size() - written);
            if (count <= 0)
                break;
            written += static_cast<std::size_t>(count);
        }
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string answer;
    bool finished = false;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd readable{channel[0], POLLIN, 0};
        if (::poll(&readable, 1, static_cast<int>(left.count())) <= 0)
            continue;
        char buffer[4096];
        const auto count = ::read(channel[0], buffer, sizeof buffer);
        if (count <= 0) {
            finished = true;
            break;
        }
        answer.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(channel[0]);
    if (!finished)
        ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!finished || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return answer;
}

// The id of a child that has ended and been reaped: no process has it now
// (until the system hands the id out again).
inline long endedProcessID() {
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return static_cast<long>(child);
}

} // namespace vx::testing
