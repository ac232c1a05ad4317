// Runs, for every rule of the catalogue, the case its row names with the rule
// switched off for the whole process, and expects that case to fail: a case
// that still passes does not show its rule. Rows without a case are listed
// with the reason their row gives.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/RuleCatalogue.h"
#include "support/ChildProcess.h"

extern char** environ;

namespace vx {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A test program as CTest runs it.
struct Program {
    std::string path;
    std::string workingDirectory;
    std::vector<std::string> environment; // this process's, then the program's own
};

// This process's environment without GoogleTest's sharding and output settings,
// which would make the child run a share of its one case or write our files.
std::vector<std::string> inheritedEnvironment() {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        if (!text.starts_with("GTEST_") && !text.starts_with("VX_RULES_OFF=") &&
            !text.starts_with("XML_OUTPUT_FILE="))
            entries.emplace_back(text);
    }
    return entries;
}

std::vector<Program> testPrograms() {
    std::vector<Program> programs;
    for (const auto& entry : fs::directory_iterator(VX_TEST_PROGRAMS_DIR)) {
        std::ifstream record(entry.path());
        Program program;
        std::getline(record, program.path);
        std::getline(record, program.workingDirectory);
        // This program, and records of programs no longer built, are left out.
        if (entry.path().stem() == "rule_walk_tests" || !fs::exists(program.path))
            continue;
        program.environment = inheritedEnvironment();
        for (std::string line; std::getline(record, line);)
            if (!line.empty())
                program.environment.push_back(line);
        programs.push_back(std::move(program));
    }
    return programs;
}

// Runs `work(i)` for every i in [0, count), several at once: each call waits
// for a child process.
template <typename Work> void forEachAtOnce(std::size_t count, const Work& work) {
    std::atomic<std::size_t> next{0};
    const unsigned workers = std::max(2U, std::thread::hardware_concurrency());
    std::vector<std::jthread> threads;
    for (unsigned k = 0; k < workers; ++k)
        threads.emplace_back([&] {
            for (std::size_t i = next++; i < count; i = next++)
                work(i);
        });
}

// A generous bound on one program's run; a case that hangs with its rule off
// is killed there and reported.
constexpr auto runLimit = 20min;

testing::ProgramRun run(const Program& program, const std::vector<std::string>& arguments,
                        std::vector<std::string> environment = {}) {
    std::vector<std::string> all = program.environment;
    all.insert(all.end(), environment.begin(), environment.end());
    return testing::runProgram(program.path, arguments, all, runLimit, program.workingDirectory);
}

// "Suite.Name" and "Prefix/Suite.Name/Case" of every case of `--gtest_list_tests`.
std::vector<std::string> listedCases(const std::string& listing) {
    std::vector<std::string> cases;
    std::string suite;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        const std::string name = line.substr(0, line.find("  #", 2));
        if (name.empty())
            continue;
        if (name.front() != ' ') {
            // A suite line ends in a full stop; anything else the program wrote is not one.
            suite = name.substr(0, name.find_last_not_of(' ') + 1);
            if (!suite.ends_with('.'))
                suite.clear();
        } else if (!suite.empty()) {
            cases.push_back(suite + name.substr(name.find_first_not_of(' ')));
        }
    }
    return cases;
}

TEST(RuleOffWalk, EveryRuleCaseFailsWithItsRuleOff) {
    const std::vector<Program> programs = testPrograms();
    ASSERT_FALSE(programs.empty()) << "no test program records in " << VX_TEST_PROGRAMS_DIR;

    std::vector<std::vector<std::string>> listed(programs.size());
    forEachAtOnce(programs.size(), [&](std::size_t p) {
        listed[p] = listedCases(run(programs[p], {"--gtest_list_tests"}).output);
    });
    std::map<std::string, std::size_t> programOfCase;
    for (std::size_t p = 0; p < programs.size(); ++p)
        for (const std::string& name : listed[p])
            programOfCase.emplace(name, p);

    const auto rows = ruleCatalogue();
    std::vector<std::string> problems(rows.size());
    forEachAtOnce(rows.size(), [&](std::size_t r) {
        const RuleRow& row = rows[r];
        if (row.shownBy.empty())
            return;
        const std::string shownBy(row.shownBy);
        const auto found = programOfCase.find(shownBy);
        if (found == programOfCase.end()) {
            problems[r] = "no test program has the case " + shownBy;
            return;
        }
        const testing::ProgramRun result =
            run(programs[found->second], {"--gtest_filter=" + shownBy, "--gtest_brief=1"},
                {"VX_RULES_OFF=" + std::string(row.name)});
        // The case exists, so a run that ends without success is the case
        // failing: by its expectations, or stopped by the sanitizers where
        // its test reads on past a failed expectation.
        if (result.finished && result.exitCode != 0)
            return;
        problems[r] =
            shownBy + (result.finished ? " still passes with the rule off"
                                       : " did not end within the time limit:\n" + result.output);
    });

    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (!problems[r].empty())
            ADD_FAILURE() << rows[r].name << ": " << problems[r];
        else if (rows[r].shownBy.empty())
            std::cout << rows[r].name << ": no case, " << rows[r].noCaseBecause << "\n";
    }
}

} // namespace
} // namespace vx
