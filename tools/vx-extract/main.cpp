// vx-extract: a command-line driver of the extraction pipeline for development,
// tests and benchmarks.

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <stop_token>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "platform/base/FreedMemory.h"
#include "vx-extract/Driver.h"
#include "vx-extract/PipelineSeams.h"
#include "vx-extract/StopSignals.h"

int main(int argc, char** argv) {
    vx::FreedMemory::keepForReuse();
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
    const StopSignalWatcher watcher(stopping);
    const RunControl control{stopping.get_token(), ::isatty(STDERR_FILENO) == 1};
    const int status = run(parsed, pipelineSeams(), std::cout, std::cerr, control);
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
#ifndef __SANITIZE_ADDRESS__
    // Everything the run writes is written. Taking down what it set up (the
    // thread pool, the caches, the fonts, the memory kept for reuse) costs
    // time at the end of every run for nothing the system does not take back
    // anyway; a build that checks for leaks ends the usual way.
    std::_Exit(status);
#endif
    return status;
}
