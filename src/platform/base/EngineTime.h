#pragma once

// The time the recognition engines spend in their own calls, added up over
// the process and over every thread: how a benchmark tells the engines' share
// of a reading from the work around them. Counting costs four clock reads and
// four atomic additions per call, which is nothing beside a call.

#include <chrono>
#include <cstdint>

namespace vx::EngineTime {

enum class Engine {
    // One text recognition of a page image (layout analysis and recognition).
    textRecognizer,
    // One layout analysis of a page image by the text recogniser, without recognition.
    textLayout,
    // One run of a model (the PP-OCR detector or recogniser, the layout model).
    model,
};

struct Total {
    // Wall time of the calls.
    std::chrono::nanoseconds time{0};
    // Processor time of the calling threads during the calls: the whole cost
    // of an engine that works on the calling thread, however busy the machine.
    std::chrono::nanoseconds processorTime{0};
    std::int64_t calls = 0;
    // Pixels of the images given to the engine (text recognition only).
    std::int64_t pixels = 0;
};

// Counts the time from its making to its end as one call of the engine.
class Timed {
public:
    explicit Timed(Engine engine, std::int64_t pixels = 0);
    ~Timed();
    Timed(const Timed&) = delete;
    Timed& operator=(const Timed&) = delete;

private:
    Engine engine_;
    std::int64_t pixels_;
    std::chrono::steady_clock::time_point start_;
    std::chrono::nanoseconds processorStart_;
};

// Everything counted for the engine since the process started.
Total total(Engine engine);

} // namespace vx::EngineTime
