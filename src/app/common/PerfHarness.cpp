/*
 * Times how long a click or key step takes to reach a stored selection and then a drawn cell, and
 * tallies what happens while an arrow key is held. A measurement is opened with a start time,
 * stamped once by the selection and closed by the next draw, which logs it; a hold gathers counts
 * until its summary is logged. Scripted input is laid out in advance as delayed steps. These
 * capture the harness by pointer, so it must outlive them.
 */
#include "app/common/PerfHarness.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTimer>

#include <cctype>

Q_LOGGING_CATEGORY(vxPerfLatency, "app.vellumark.perf.latency")

namespace vx::Perf {

namespace {

constexpr double firstClickDelay = 3.0;
constexpr double clickSpacing = 1.2;
constexpr double holdLead = 0.5;
constexpr double keyStepSpacing = 0.15;
constexpr double defaultHoldInterval = 0.03;

std::int64_t truncated(double value) {
    return static_cast<std::int64_t>(value);
}

// The parts are views into `text`, which must outlive them. A missing separator counts as one at
// the end, and the step past it ends the loop: "1,2;;3" split at ';' gives "1,2" and "3".
std::vector<std::string_view> nonEmptyParts(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t begin = 0;
    while (begin <= text.size()) {
        const std::size_t end = std::min(text.find(separator, begin), text.size());
        if (end > begin)
            parts.push_back(text.substr(begin, end - begin));
        begin = end + 1;
    }
    return parts;
}

// A whole piece read as a number, with nothing around it.
std::optional<double> parseNumber(std::string_view piece) {
    const std::string text(piece);
    // `strtod` skips leading white space by itself, so it is refused here; trailing characters are
    // caught by the end pointer.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front())) != 0)
        return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size())
        return std::nullopt;
    return value;
}

std::unique_ptr<Harness>& sharedSlot() {
    static std::unique_ptr<Harness> harness;
    return harness;
}

} // namespace

Environment Environment::ofProcess() {
    Environment environment;
    environment.uptime = [] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
    environment.schedule = [](double seconds, std::function<void()> step) {
        // Adding 0.5 before the cut rounds to the nearest millisecond, so 30.6 becomes 31, and a
        // negative delay counts as 0. With the application object as context, the step is dropped
        // if that object is gone.
        QTimer::singleShot(static_cast<int>(std::max(0.0, seconds) * 1000.0 + 0.5),
                           QCoreApplication::instance(), std::move(step));
    };
    environment.log = [](const std::string& line) {
        qCInfo(vxPerfLatency).noquote() << QString::fromStdString(line);
    };
    return environment;
}

bool harnessVariablePresent() {
    return std::getenv("VX_ENABLE_PERF") != nullptr || std::getenv("VX_TEST_HARNESS") != nullptr;
}

// `settings` is kept by reference and read again when the script is scheduled, so it must outlive
// the harness.
Harness::Harness(bool harnessEnabled, const Settings& settings, Environment environment)
    : harnessEnabled_(harnessEnabled)
    , settings_(settings)
    , perfEnabled_(harnessEnabled && settings.boolValue("VXPerf").value_or(false))
    , environment_(std::move(environment)) {}

void Harness::beginClickMeasurement() {
    if (!perfEnabled_)
        return;
    // Replaces a measurement that never finished; clearing the count makes `cell_bodies` cover
    // only what is built from this press on.
    pending_ = PendingLatency{"click", environment_.uptime(), 0, true};
    cellBodyCount_ = 0;
}

void Harness::recordSelectionTime() {
    // Only the first selection after a start is stamped; later ones leave the time alone.
    if (!perfEnabled_ || !pending_ || !pending_->awaitingSelection)
        return;
    pending_->selected = environment_.uptime();
    pending_->awaitingSelection = false;
}

void Harness::logSelectionLatency() {
    if (!perfEnabled_)
        return;
    // During a hold each draw counts, also one that closes no measurement, so this comes before
    // the return below.
    if (hold_)
        ++hold_->draws;
    // A draw before the selection is stored still shows the old cell and must not end the
    // measurement.
    if (!pending_ || pending_->awaitingSelection)
        return;
    const double now = environment_.uptime();
    // Times are cut to whole milliseconds: a start at 10, a selection at 10.0125 and a draw at
    // 10.0405 log 12 and 40. The reset afterwards keeps further redraws from logging again.
    environment_.log(pending_->label + " select_ms=" +
                     std::to_string(truncated((pending_->selected - pending_->start) * 1000)) +
                     " drawn_ms=" + std::to_string(truncated((now - pending_->start) * 1000)) +
                     " cell_bodies=" + std::to_string(cellBodyCount_));
    pending_.reset();
}

void Harness::recordHoldMove(bool isRepeat) {
    if (!perfEnabled_ || !hold_)
        return;
    ++hold_->moves;
    if (isRepeat)
        ++hold_->repeats;
    hold_->lastMove = environment_.uptime();
}

void Harness::countCellBody() {
    if (perfEnabled_)
        ++cellBodyCount_;
}

void Harness::countReveal() {
    if (perfEnabled_ && hold_)
        ++hold_->reveals;
}

ClickScript parseClicks(std::string_view text) {
    ClickScript script;
    for (const std::string_view part : nonEmptyParts(text, ';')) {
        ++script.parts;
        std::vector<double> numbers;
        for (const std::string_view piece : nonEmptyParts(part, ','))
            if (const auto number = parseNumber(piece))
                numbers.push_back(*number);
        // A malformed part adds no point but has been counted: "5;10,20" gives one point and two
        // parts.
        if (numbers.size() == 2)
            script.points.emplace_back(numbers[0], numbers[1]);
    }
    return script;
}

void Harness::schedulePerfScript(std::function<void()> moveDown) {
    if (!perfEnabled_ || !harnessEnabled_ || scriptScheduled_)
        return;
    // Set once and never cleared, so later workspaces do not replay the script.
    scriptScheduled_ = true;
    const ClickScript clicks = parseClicks(settings_.stringValue("VXPerfClicks").value_or(""));
    for (std::size_t i = 0; i < clicks.points.size(); ++i) {
        const auto [x, y] = clicks.points[i];
        // The coordinates are copied because `clicks` is gone when the step runs. `postClick` is
        // tested only then, so it may be supplied after scheduling.
        environment_.schedule(firstClickDelay + clickSpacing * static_cast<double>(i),
                              [this, x = x, y = y] {
                                  if (harnessEnabled_ && environment_.postClick)
                                      environment_.postClick(x, y);
                              });
    }
    // Two parts give 3.0 + 1.2 * 2 = 5.4 seconds: key steps start at 5.4 and follow every 0.15,
    // and the hold starts at 5.9.
    const double afterClicks = firstClickDelay + clickSpacing * clicks.parts;
    startKeyHoldMeasurement(afterClicks + holdLead);
    const std::int64_t keys = settings_.integerValue("VXPerfKeys").value_or(0);
    for (std::int64_t j = 0; j < keys; ++j)
        environment_.schedule(afterClicks + keyStepSpacing * static_cast<double>(j),
                              [this, moveDown] { scriptedKeyStep(moveDown); });
}

void Harness::scriptedKeyStep(const std::function<void()>& moveDown) {
    // The clock is read and the measurement opened before the move, because the move may store the
    // selection that stamps it.
    const double now = environment_.uptime();
    if (perfEnabled_) {
        pending_ = PendingLatency{"key", now, 0, true};
        cellBodyCount_ = 0;
    }
    if (moveDown)
        moveDown();
}

void Harness::startKeyHoldMeasurement(double delay) {
    if (!harnessEnabled_)
        return;
    const std::int64_t count = settings_.integerValue("VXPerfHold").value_or(0);
    if (count < 1)
        return;
    double interval = settings_.doubleValue("VXPerfHoldInterval").value_or(0);
    if (interval == 0)
        interval = defaultHoldInterval;
    environment_.schedule(delay, [this, count, interval] { runKeyHold(count, interval); });
}

void Harness::runKeyHold(std::int64_t count, double interval) {
    hold_ = HoldStats{};
    hold_->start = environment_.uptime();
    // Steps are queued at fixed offsets from now, so slow handling does not stretch the sending
    // plan. For 100 keys at 0.03 the last is due at 2.97 seconds and the summary at 4.0, leaving a
    // second for late moves and draws.
    for (std::int64_t m = 0; m < count; ++m)
        environment_.schedule(interval * static_cast<double>(m), [this, m] { sendHoldKey(m); });
    environment_.schedule(interval * static_cast<double>(count) + 1.0,
                          [this, interval] { logHoldSummary(interval); });
}

void Harness::sendHoldKey(std::int64_t index) {
    // The first key is a fresh press and the rest are auto-repeats, like a key held down.
    if (harnessEnabled_ && environment_.postDownKey)
        environment_.postDownKey(index > 0);
    if (hold_)
        ++hold_->events;
}

void Harness::logHoldSummary(double interval) {
    if (!hold_)
        return;
    const HoldStats stats = *hold_;
    // Runs to the last move, not to the summary, so the extra second of waiting does not lower the
    // rate: 60 moves in 2 seconds log 30 per second.
    const double elapsed = stats.lastMove - stats.start;
    environment_.log(
        "hold events=" + std::to_string(stats.events) + " moves=" + std::to_string(stats.moves) +
        " repeats=" + std::to_string(stats.repeats) +
        " elapsed_ms=" + std::to_string(truncated(elapsed * 1000)) + " moves_per_s=" +
        std::to_string(truncated(static_cast<double>(stats.moves) / std::max(elapsed, 0.001))) +
        " sent_per_s=" + std::to_string(truncated(1.0 / interval)) +
        " reveals=" + std::to_string(stats.reveals) + " draws=" + std::to_string(stats.draws));
    hold_.reset();
}

// A filled slot is kept, so a call after the first `shared` changes nothing.
void configure(const Settings& settings) {
    auto& slot = sharedSlot();
    if (!slot)
        slot =
            std::make_unique<Harness>(harnessVariablePresent(), settings, Environment::ofProcess());
}

Harness& shared() {
    auto& slot = sharedSlot();
    if (!slot) {
        // Static because the harness keeps a reference to its settings.
        static const InMemorySettings none;
        slot = std::make_unique<Harness>(false, none, Environment::ofProcess());
    }
    return *slot;
}

} // namespace vx::Perf
