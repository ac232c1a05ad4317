#pragma once

// Programs the benchmarks run as whole processes, start-up and all: wall time
// and the child's own peak resident set, and files they read kept in the
// temporary folder for the run.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

extern char** environ;

namespace vx::bench {

struct ProcessRun {
    double seconds = 0;
    double peakMegabytes = 0;
    bool started = false;  // false when the program could not be started
    bool finished = false; // it exited by itself (not killed by a signal)
    int exitStatus = -1;
};

// Runs the program (looked up on PATH) with its output thrown away.
inline ProcessRun runProcess(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    ProcessRun run;
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    run.started = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (!run.started)
        return run;
    int status = 0;
    rusage usage{};
    if (::wait4(child, &status, 0, &usage) != child)
        return run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peakMegabytes = static_cast<double>(usage.ru_maxrss) / 1024.0;
    run.finished = WIFEXITED(status);
    run.exitStatus = run.finished ? WEXITSTATUS(status) : -1;
    return run;
}

// The vx-extract built beside the benchmark (`VX_EXTRACT_PROGRAM`), or the one
// VX_BENCH_EXTRACT names: another build's, for figures before a change.
inline std::string extractProgram() {
    const char* named = std::getenv("VX_BENCH_EXTRACT");
    return named != nullptr && *named != '\0' ? named : VX_EXTRACT_PROGRAM;
}

// A file of the temporary folder, named for this process, removed when it goes.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::string& name)
        : path_(std::filesystem::temp_directory_path() /
                ("vx-bench-" + std::to_string(::getpid()) + "-" + name)) {}
    ~TemporaryFile() {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

} // namespace vx::bench
