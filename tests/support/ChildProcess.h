#pragma once

// Runs a piece of a test in a child process under a time limit, so that a
// call which hangs (on a pipe, a device) fails its test instead of hanging the
// whole suite. The child hands its answer back as text.

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vx::testing {

// What a child wrote to its end of a pipe until it closed it (then `finished`),
// and how it ended. A child still writing at `limit` is killed. Closes `reading`.
struct Ending {
    bool finished = false;
    std::string output;
    int status = 0; // as waitpid gives it
};
inline Ending awaitChild(pid_t child, int reading, std::chrono::milliseconds limit) {
    Ending ending;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd readable{reading, POLLIN, 0};
        if (::poll(&readable, 1, static_cast<int>(left.count())) <= 0)
            continue;
        char buffer[4096];
        const auto count = ::read(reading, buffer, sizeof buffer);
        if (count <= 0) {
            ending.finished = true;
            break;
        }
        ending.output.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(reading);
    // A child that closed its output may still be running: it gets until the
    // deadline to end.
    while (ending.finished && ::waitpid(child, &ending.status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            ending.finished = false;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!ending.finished) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &ending.status, 0);
    }
    return ending;
}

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
    const Ending ending = awaitChild(child, channel[0], limit);
    if (!ending.finished || !WIFEXITED(ending.status) || WEXITSTATUS(ending.status) != 0)
        return std::nullopt;
    return ending.output;
}

// How a program run by `runProgram` ended.
struct ProgramRun {
    bool finished = false; // false when it was killed at the time limit
    int exitCode = -1;     // -1 when it did not exit by itself
    std::string output;    // its standard output and error, interleaved
};

// Runs `program` with `arguments` and exactly `environment` ("NAME=value"
// entries, nothing inherited), in `workingDirectory` (this process's when
// empty), gathering what it writes; a run past `limit` is killed.
inline ProgramRun runProgram(const std::string& program, const std::vector<std::string>& arguments,
                             const std::vector<std::string>& environment,
                             std::chrono::milliseconds limit,
                             const std::string& workingDirectory = {}) {
    ProgramRun run;
    int channel[2];
    if (::pipe(channel) != 0)
        return run;
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const auto& entry : environment)
        envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addclose(&actions, channel[0]);
    ::posix_spawn_file_actions_adddup2(&actions, channel[1], STDOUT_FILENO);
    ::posix_spawn_file_actions_adddup2(&actions, channel[1], STDERR_FILENO);
    ::posix_spawn_file_actions_addclose(&actions, channel[1]);
    if (!workingDirectory.empty())
        ::posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.c_str());
    pid_t child = 0;
    const int spawned =
        ::posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(channel[1]);
    if (spawned != 0) {
        ::close(channel[0]);
        run.output = "could not start " + program;
        return run;
    }
    const Ending ending = awaitChild(child, channel[0], limit);
    run.finished = ending.finished;
    run.output = ending.output;
    if (run.finished && WIFEXITED(ending.status))
        run.exitCode = WEXITSTATUS(ending.status);
    return run;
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
