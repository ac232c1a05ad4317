#pragma once

// Every decision about the readings of one scored run: whether the default
// reading is good enough on its own, how each reading scores as a statement,
// which whole reading wins, and whether a page-by-page composition beats it.
// Rows on which equally good readings disagree become the result's ambiguous
// rows. A one-line summary of the contest is built for developers and written
// to standard error when they ask for it.

#include <chrono>
#include <functional>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pipeline/ExtractionResult.h"
#include "pipeline/PipelineOptions.h"
#include "pipeline/SharedWork.h"
#include "verification/CandidateScore.h"
#include "verification/StatementAnalysis.h"

namespace vx {

// The switches as the environment sets them; `variable` answers a variable's
// value, or nothing when it is not set.
CandidateRunSwitches
candidateRunSwitches(const std::function<std::optional<std::string>(const char*)>& variable);
CandidateRunSwitches candidateRunSwitchesFromEnvironment();

// Receives each debug line, line feed included.
using CandidateDebugWriter = std::function<void(const std::string&)>;
// Writes the line to standard error in one piece.
void writeCandidateDebugLine(const std::string& line);

// Seconds since the run's start, per stage, as "default 1.20".
struct StageLog {
    using Clock = std::chrono::steady_clock;

    std::vector<std::string> entries;
    std::function<Clock::time_point()> now = [] { return Clock::now(); };
};

void logStage(std::string_view stage, StageLog& log, StageLog::Clock::time_point start);

// The default reading's side of the contest, when candidates are wanted.
struct DefaultReadingAssessment {
    StatementAnalysis analysis; // its monthFirst is the month order of every later step
    CandidateScore score;
    std::set<int> recognisedPages; // positions of pages not read from the text layer
};

// Nothing keeps the default reading: no recognised page, not a bank statement
// of at least 3 transactions with at least 2 tested links, or (unless
// switches.full) a reading that is already complete, which with debugging on is
// said in one line. The default reading is analysed in the user's date order
// `dateOrder` where its dates leave the order open; every later analysis of the
// contest takes the order that analysis settles.
std::optional<DefaultReadingAssessment> gateDefaultReading(const ExtractionResult& defaultResult,
                                                           DateOrderPreference dateOrder,
                                                           const CandidateRunSwitches& switches,
                                                           std::string_view documentName,
                                                           const CandidateDebugWriter& write);

// What the composition needs of its run.
struct CompositionContext {
    CandidateRunSwitches switches;
    StageLog* stageLog = nullptr;
    StageLog::Clock::time_point start;
    std::string documentName; // the file name in debug lines
    const SharedWork* shared = nullptr;
    CandidateDebugWriter write = writeCandidateDebugLine;
};

struct ComposedReading {
    ExtractionResult result;
    std::string summary; // built always, written only with debugging on
};

// `candidateNames` by candidate position; `gathered` holds the results of the
// candidates that gave one, ascending by position. Throws vx::Cancelled when
// `stop` is set after the analyses or before returning.
ComposedReading composeBestReading(const ExtractionResult& defaultResult,
                                   const DefaultReadingAssessment& assessment,
                                   const std::vector<std::string>& candidateNames,
                                   const std::vector<std::pair<int, ExtractionResult>>& gathered,
                                   const CompositionContext& context, std::stop_token stop);

} // namespace vx
