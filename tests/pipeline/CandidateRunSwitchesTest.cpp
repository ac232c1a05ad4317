// Run by CTest with the candidate switches set in the environment (see
// CMakeLists.txt): each switch counts only by its own test of the value.

#include "pipeline/ReadingComposition.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace vx {
namespace {

TEST(CandidateRunSwitches, AreReadFromTheEnvironment) {
    CandidateRunSwitches expected;
    expected.debug = true;          // "0" still turns debugging on
    expected.pageSearchLog = false; // only "2" adds the page-search log
    expected.only = "words,grid";
    expected.speculate = true;      // only "0" turns speculation off
    expected.share = true;          // the empty text still shares
    expected.full = true;           // present with the empty text
    expected.documentLevel = false; // "pages" is not "document"
    expected.noVeto = true;
    EXPECT_EQ(candidateRunSwitchesFromEnvironment(), expected);
    // The options of a reading take them, and VX_CANDIDATES's say, from there.
    const PipelineOptions options = defaultPipelineOptions();
    EXPECT_EQ(options.candidateRun, expected);
    EXPECT_EQ(options.scoredCandidatesForced, false);
}

struct SwitchCase {
    std::string_view name;
    std::map<std::string, std::string> variables;
    CandidateRunSwitches switches;
};

CandidateRunSwitches switchesWith(void (*change)(CandidateRunSwitches&)) {
    CandidateRunSwitches switches;
    change(switches);
    return switches;
}

const SwitchCase switchCases[] = {
    {"NothingSet", {}, CandidateRunSwitches{}},
    {"DebugTwo", {{"VX_CANDIDATES_DEBUG", "2"}}, switchesWith([](CandidateRunSwitches& s) {
         s.debug = true;
         s.pageSearchLog = true;
     })},
    {"SpeculateZero", {{"VX_CANDIDATES_SPECULATE", "0"}}, switchesWith([](CandidateRunSwitches& s) {
         s.speculate = false;
     })},
    {"ShareZero", {{"VX_CANDIDATES_SHARE", "0"}}, switchesWith([](CandidateRunSwitches& s) {
         s.share = false;
     })},
    {"DocumentLevel",
     {{"VX_CANDIDATES_LEVEL", "document"}},
     switchesWith([](CandidateRunSwitches& s) { s.documentLevel = true; })},
    {"EmptyOnly", {{"VX_CANDIDATES_ONLY", ""}}, switchesWith([](CandidateRunSwitches& s) {
         s.only = "";
     })},
};

class CandidateRunSwitchValues : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(CandidateRunSwitchValues, CountOnlyByTheirTest) {
    const auto& variables = GetParam().variables;
    const auto switches = candidateRunSwitches([&](const char* name) -> std::optional<std::string> {
        if (const auto found = variables.find(name); found != variables.end())
            return found->second;
        return std::nullopt;
    });
    EXPECT_EQ(switches, GetParam().switches);
}

INSTANTIATE_TEST_SUITE_P(Values, CandidateRunSwitchValues, ::testing::ValuesIn(switchCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vx
