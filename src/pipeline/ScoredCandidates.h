#pragma once

// The document read several ways at once: the default reading and, where that
// can pay, candidate readings under other grid and word-source settings, all
// sharing identical work. Each reading is scored by its statement checks and
// the best is composed into one result (ReadingComposition.h).

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "core/RuleSwitch.h"
#include "pipeline/ExtractionEntry.h"
#include "pipeline/ExtractionPipeline.h"
#include "pipeline/ExtractionResult.h"
#include "pipeline/ReadingComposition.h"

namespace vx {

// One alternative reading of a run.
struct CandidateReading {
    std::string name; // "grid=builder": the key, "=", and the value it changes
    PipelineOptions options;
    RuleSet off; // rules switched off for the whole reading
    // A word source: it changes only how the PP-OCR reader's words are used,
    // so without the reader's models it reads as the default reading does.
    bool readsWords = false;
};

// One reading of a file: extractSingleReading, or a stand-in in tests.
using SingleReading = std::function<ExtractionResult(
    const ExtractionPipeline&, const std::filesystem::path&, std::stop_token)>;

// Throws what the default reading throws, and vx::Cancelled when `stop` is set;
// a failing candidate reading only drops out. Every reading has ended when the
// call returns or throws. The run switches are the options' candidateRun.
ExtractionResult runScoredCandidates(const std::filesystem::path& path,
                                     const ExtractionPipeline& pipeline, std::stop_token stop);

ExtractionResult runScoredCandidates(const std::filesystem::path& path,
                                     const ExtractionPipeline& pipeline, std::stop_token stop,
                                     const CandidateRunSwitches& switches,
                                     const SingleReading& reading = extractSingleReading,
                                     const CandidateDebugWriter& write = writeCandidateDebugLine);

namespace ScoredCandidates {

// An image file, a PDF without pages, or a PDF whose first page (and second,
// when there is one) holds at most 19 characters of text. A file that cannot
// be opened as a PDF does not look scanned.
bool looksScanned(const std::filesystem::path& path);

// The candidates of a run in their fixed order: both grid sources always; the
// two word sources for a scan when a PP-OCR reader is present or its models are
// in place (mayReadWithPPOCR), the second only in fill-only mode.
std::vector<CandidateReading> candidateReadings(const PipelineOptions& base, bool scanned);

// Keeps the candidates whose name begins with one of the comma-separated keys
// followed by "="; with no key left (absent, "", ",") every candidate stays.
std::vector<CandidateReading> selectCandidates(std::vector<CandidateReading> candidates,
                                               const std::optional<std::string>& only);

// "base", then "variant-0", "variant-1", ... for the candidates.
std::vector<std::string> readingIdentifiers(int candidateCount);

} // namespace ScoredCandidates

// The speculative candidate readings of a run, each on a thread of its own
// with a slot for its result. The run and its cancellation handler share it.
class SpeculativeTasks {
public:
    struct Task {
        std::stop_source stop;
        std::optional<ExtractionResult> result; // written by the thread before it ends
        std::jthread thread;
    };

    void store(std::vector<std::shared_ptr<Task>> tasks);
    std::vector<std::shared_ptr<Task>> tasks() const;
    // Takes the tasks and asks each to stop; a second call finds none.
    void cancelAll();

private:
    mutable std::mutex lock_;
    std::vector<std::shared_ptr<Task>> tasks_;
};

} // namespace vx
