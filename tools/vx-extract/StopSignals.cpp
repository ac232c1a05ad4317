#include "vx-extract/StopSignals.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>

#include "platform/concurrency/Tasks.h"
#include "vx-extract/Driver.h"

namespace vx::extractdriver {

StopSignalWatcher::StopSignalWatcher(std::stop_source stopping) {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    signals_ = ::signalfd(-1, &signals, SFD_CLOEXEC);
    wake_ = ::eventfd(0, EFD_CLOEXEC);
    if (signals_ < 0 || wake_ < 0)
        return; // the signals keep their usual meaning: they end the process
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // The watcher sleeps until a signal comes or it is asked to end: nothing
    // is polled on a timer, so the process never waits for it at exit.
    thread_ = spawnThread(
        [signalsFile = signals_, wakeFile = wake_, stopping](std::stop_token stop) mutable {
            const std::stop_callback wake(stop, [wakeFile] {
                const std::uint64_t one = 1;
                [[maybe_unused]] const auto written = ::write(wakeFile, &one, sizeof one);
            });
            std::array<pollfd, 2> files{{{signalsFile, POLLIN, 0}, {wakeFile, POLLIN, 0}}};
            while (!stop.stop_requested()) {
                if (::poll(files.data(), files.size(), -1) < 0) {
                    if (errno == EINTR)
                        continue;
                    return;
                }
                if (files[1].revents != 0)
                    return;
                signalfd_siginfo taken{};
                if (::read(signalsFile, &taken, sizeof taken) != sizeof taken)
                    continue;
                if (stopping.stop_requested())
                    _exit(cancelledStatus);
                stopping.request_stop();
            }
        });
}

StopSignalWatcher::~StopSignalWatcher() {
    if (thread_.joinable()) {
        thread_.request_stop();
        thread_.join();
    }
    if (signals_ >= 0)
        ::close(signals_);
    if (wake_ >= 0)
        ::close(wake_);
}

} // namespace vx::extractdriver
