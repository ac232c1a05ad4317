// vx-extract: a command-line driver of the extraction pipeline for development,
// tests and benchmarks.

#include <csignal>
#include <ctime>
#include <iostream>
#include <stop_token>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "platform/concurrency/Tasks.h"
#include "vx-extract/Driver.h"
#include "vx-extract/PipelineSeams.h"

namespace {

// Interrupt and terminate are taken by a watcher thread instead of ending the
// process: the first one stops the run at the next page, a second one ends
// the process at once. Called before any other thread starts, so that every
// thread inherits the blocked signals.
std::jthread watchStopSignals(std::stop_source stopping) {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    return vx::spawnThread([signals, stopping](std::stop_token stop) mutable {
        // The wait is bounded so that the thread sees its own stop at exit.
        const timespec wait{0, 100'000'000};
        while (!stop.stop_requested()) {
            const int signal = sigtimedwait(&signals, nullptr, &wait);
            if (signal < 0)
                continue;
            if (stopping.stop_requested())
                _exit(vx::extractdriver::cancelledStatus);
            stopping.request_stop();
        }
    });
}

} // namespace

int main(int argc, char** argv) {
    using namespace vx::extractdriver;
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    DriverArguments parsed;
    try {
        parsed = parseArguments(arguments);
    } catch (const UsageError& error) {
        std::cerr << "vx-extract: " << error.what() << "\n" << usageText;
        return 2;
    }
    if (parsed.help) {
        std::cout << usageText;
        return 0;
    }
    std::stop_source stopping;
    const std::jthread watcher = watchStopSignals(stopping);
    const RunControl control{stopping.get_token(), ::isatty(STDERR_FILENO) == 1};
    return run(parsed, pipelineSeams(), std::cout, std::cerr, control);
}
