/*
 * Holds the contest between the default reading of a document and its candidate readings.
 * gateDefaultReading comes first: it either ends the run or returns the assessment whose month
 * order, score and recognised pages composeBestReading needs. The composition analyses the
 * candidates, picks a whole reading, then either compares it with its rivals or searches page by
 * page over per-page cuts. Rows left in doubt end up in the result's ambiguousRows, and the
 * summary grows along the way. The switches steer both steps.
 */
#include "pipeline/ReadingComposition.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "core/DecimalText.h"
#include "platform/concurrency/Slots.h"
#include "platform/concurrency/Tasks.h"
#include "platform/text/Text.h"
#include "verification/PageSearch.h"

namespace vx {

namespace {

using ReadingKeyList = std::vector<std::string>;

// The readings of one contest, by reading index: the default reading first,
// then each candidate that gave a result, in candidate order.
struct ContestReadings {
    std::vector<std::string> names;
    // Borrowed pointers to the default result and to elements of `gathered`; both must stay in
    // place while the contest runs.
    std::vector<const ExtractionResult*> results;
    std::vector<StatementAnalysis> analyses;
    std::vector<CandidateScore> scores;
    std::vector<ReadingKeyList> keys;
};

// The five lists grow in step, so one index means the same reading in each. Reading indexes are
// not candidate positions: with results from candidates 0 and 2, reading 1 is candidate 0 and
// reading 2 is candidate 2.
ContestReadings analyseReadings(const ExtractionResult& defaultResult,
                                const DefaultReadingAssessment& assessment,
                                const std::vector<std::string>& candidateNames,
                                const std::vector<std::pair<int, ExtractionResult>>& gathered,
                                bool monthFirst, const std::stop_token& stop) {
    ContestReadings readings;
    readings.names.push_back("default");
    readings.results.push_back(&defaultResult);
    readings.analyses.push_back(assessment.analysis);
    readings.scores.push_back(assessment.score);

    const int count = static_cast<int>(gathered.size());
    Slots<StatementAnalysis> analyses(count);
    // Each analysis goes into its own slot, so the order in which threads finish does not matter;
    // the loop below appends them in candidate order.
    parallelFor(0, count, [&](int i) {
        analyses.store(
            StatementRules::analyzeStatement(gathered[static_cast<std::size_t>(i)].second.document,
                                             monthFirst, std::nullopt),
            i);
    });
    // `stop` is looked at here only once the whole batch is analysed, before any slot is emptied.
    throwIfCancelled(stop);
    for (int i = 0; i < count; ++i) {
        // Bound by reference on purpose: the address of `result` is kept below, and a copy would
        // be gone after this pass.
        const auto& [position, result] = gathered[static_cast<std::size_t>(i)];
        // `at` throws for a position without a name instead of labelling the reading wrongly.
        readings.names.push_back(candidateNames.at(static_cast<std::size_t>(position)));
        readings.results.push_back(&result);
        readings.analyses.push_back(analyses.take(i));
        readings.scores.push_back(ScoredCandidates::scoreReading(readings.analyses.back()));
    }
    // The keys of all readings are made with one month order, as otherwise the same transaction
    // could look different in two readings.
    for (const auto& analysis : readings.analyses)
        readings.keys.push_back(
            ScoredCandidates::transactionKeys(analysis.summary.transactions, monthFirst));
    return readings;
}

// One row can differ from several rivals but must count once in the veto: {7, 3, 7} becomes {3,
// 7}.
std::vector<int> sortedUnique(std::vector<int> rows) {
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

std::string vetoText(std::size_t rows) {
    return " (veto on " + std::to_string(rows) + " rows)";
}

// The page search's log with "reading " left out, and the readings' legend.
std::string pageSearchLogText(const PageSearch::Outcome& outcome,
                              const std::vector<std::string>& names) {
    std::vector<std::string> lines;
    // Taken by value because the words are erased from it. After each erasure the search goes on
    // from the same place, so "reading 2, reading 0" becomes "2, 0".
    for (std::string line : outcome.log) {
        static constexpr std::string_view word = "reading ";
        for (auto at = line.find(word); at != std::string::npos; at = line.find(word, at))
            line.erase(at, word.size());
        lines.push_back(std::move(line));
    }
    std::vector<std::string> legend;
    for (std::size_t i = 0; i < names.size(); ++i)
        legend.push_back(std::to_string(i) + "=" + names[i]);
    return "\n  " + text::joined(lines, "\n  ") + "\n  readings: " + text::joined(legend, " ");
}

std::string sharedWorkText(const SharedWork& shared) {
    const auto counts = shared.currentCounts();
    const auto crops = shared.currentCropCounts();
    std::string text = " | shared work: " + std::to_string(counts.misses) + " computed, " +
                       std::to_string(counts.hits) + " reused";
    if (crops.hits > 0 || crops.misses > 0)
        text += " (" + std::to_string(crops.misses) + " crops, " + std::to_string(crops.hits) +
                " reused)";
    return text;
}

// A reading composed page by page is weighed only when it holds at least this
// many transactions and this many checked chain links. Reasons for the values
// not recorded.
constexpr int fewestComposedRows = 3;
constexpr int fewestComposedLinks = 2;

} // namespace

// Variables that count by presence ignore their value: VX_CANDIDATES_DEBUG=0 still turns debugging
// on.
CandidateRunSwitches
candidateRunSwitches(const std::function<std::optional<std::string>(const char*)>& variable) {
    CandidateRunSwitches switches;
    const auto debug = variable("VX_CANDIDATES_DEBUG");
    switches.debug = debug.has_value();
    switches.pageSearchLog = debug == "2";
    switches.only = variable("VX_CANDIDATES_ONLY");
    // An unset variable is an empty optional, which is unequal to "0", so this switch and the next
    // are on by default. Only the exact text "0" turns them off.
    switches.speculate = variable("VX_CANDIDATES_SPECULATE") != "0";
    switches.share = variable("VX_CANDIDATES_SHARE") != "0";
    switches.full = variable("VX_CANDIDATES_FULL").has_value();
    switches.documentLevel = variable("VX_CANDIDATES_LEVEL") == "document";
    switches.noVeto = variable("VX_CANDIDATES_NO_VETO").has_value();
    return switches;
}

CandidateRunSwitches candidateRunSwitchesFromEnvironment() {
    return candidateRunSwitches([](const char* name) -> std::optional<std::string> {
        // The value is copied at once, since the pointer from getenv may not survive a later
        // change of the environment.
        if (const char* value = std::getenv(name))
            return std::string(value);
        return std::nullopt;
    });
}

void writeCandidateDebugLine(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

// Times add up from the run's start, not from the stage before: entries of 1.20 and 3.50 mean that
// the second stage took 2.30 seconds. The clock comes from the log, so a caller can put in
// another.
void logStage(std::string_view stage, StageLog& log, StageLog::Clock::time_point start) {
    const std::chrono::duration<double> elapsed = log.now() - start;
    log.entries.push_back(std::string(stage) + " " + twoDecimalText(elapsed.count()));
}

std::optional<DefaultReadingAssessment> gateDefaultReading(const ExtractionResult& defaultResult,
                                                           DateOrderPreference dateOrder,
                                                           const CandidateRunSwitches& switches,
                                                           std::string_view documentName,
                                                           const CandidateDebugWriter& write) {
    const Document& document = defaultResult.document;
    DefaultReadingAssessment assessment;
    for (std::size_t p = 0; p < document.pages.size(); ++p) {
        if (document.pages[p].textSource != TextSource::textLayer)
            assessment.recognisedPages.insert(static_cast<int>(p));
    }
    // Tested before the analysis, so that a document read wholly from its text layer, or one
    // without pages, costs nothing more.
    if (assessment.recognisedPages.empty())
        return std::nullopt;
    assessment.analysis = StatementRules::analyzeStatement(document, std::nullopt, dateOrder);
    if (document.documentType != DocumentType::bankStatement ||
        assessment.analysis.summary.transactions.size() < fewestComposedRows ||
        assessment.analysis.verification.chainChecked < fewestComposedLinks)
        return std::nullopt;
    assessment.score = ScoredCandidates::scoreReading(assessment.analysis);
    // With `full` set, even a complete default reading goes on to the contest.
    if (!switches.full && ScoredCandidates::isComplete(assessment.analysis)) {
        if (switches.debug)
            write("candidates " + std::string(documentName) + ": default complete (" +
                  assessment.score.description() + "), no search\n");
        return std::nullopt;
    }
    return assessment;
}

ComposedReading composeBestReading(const ExtractionResult& defaultResult,
                                   const DefaultReadingAssessment& assessment,
                                   const std::vector<std::string>& candidateNames,
                                   const std::vector<std::pair<int, ExtractionResult>>& gathered,
                                   const CompositionContext& context, std::stop_token stop) {
    // The month order is settled once by the default reading. Analysing a candidate in another
    // order would change its dates and make the readings incomparable.
    const bool monthFirst = assessment.analysis.monthFirst;
    const ContestReadings readings =
        analyseReadings(defaultResult, assessment, candidateNames, gathered, monthFirst, stop);
    logStage("analysed", *context.stageLog, context.start);

    const auto pick = ScoredCandidates::pickReading(readings.scores, readings.keys);
    // Comparing the sizes is enough, because the set holds distinct positions within this same
    // document.
    const bool allRecognised =
        assessment.recognisedPages.size() == defaultResult.document.pages.size();
    // Another whole reading replaces the default only when every page was recognised and the pick
    // is uncontested. With 4 of 5 pages recognised the winner is 0 even if the pick is 2, so the
    // text-layer page is not swapped along with the rest.
    const std::size_t winner =
        allRecognised && !pick.contested ? static_cast<std::size_t>(pick.index) : 0;
    // The winner is copied, so the changes to `document` below leave the contest's inputs as they
    // were.
    ComposedReading composed{*readings.results[winner], {}};
    Document& document = composed.result.document;

    std::vector<std::string> lines;
    for (std::size_t i = 0; i < readings.names.size(); ++i)
        lines.push_back(readings.names[i] + ": " + readings.scores[i].description() +
                        (i == winner ? " *" : ""));
    std::string& summary = composed.summary;
    summary = text::joined(lines, " | ");

    // Stays absent when the page search runs to its end, as that branch settles the ambiguous rows
    // itself.
    std::optional<std::vector<int>> rivalRows;
    if (context.switches.documentLevel) {
        std::vector<int> rows;
        const auto& pickKeys = readings.keys[static_cast<std::size_t>(pick.index)];
        for (const int rival : pick.rivals) {
            const auto differing = ScoredCandidates::differingRows(
                pickKeys, readings.keys[static_cast<std::size_t>(rival)]);
            rows.insert(rows.end(), differing.begin(), differing.end());
        }
        rivalRows = sortedUnique(std::move(rows));
    } else {
        // One cut for each reading in reading order, so that `winner` is also the index of its
        // cut.
        std::vector<Document> cuts;
        for (const auto* result : readings.results)
            cuts.push_back(PageSearch::perPageCut(result->document));
        const auto cutAnalysis =
            StatementRules::analyzeStatement(cuts[winner], monthFirst, std::nullopt);
        // The search works on the cuts, so its result says something about the winner only if the
        // winner's cut gives the same transactions as the whole document. If not, the rivals'
        // differences are used instead.
        if (ScoredCandidates::transactionKeys(cutAnalysis.summary.transactions, monthFirst) !=
            readings.keys[winner]) {
            summary += " | pages: not searched (the per-page cut reads differently)";
            const auto& winnerTransactions = readings.analyses[winner].summary.transactions;
            std::vector<int> rows;
            for (const int rival : pick.rivals) {
                for (const int row : ScoredCandidates::differingRows(
                         readings.keys[winner], readings.keys[static_cast<std::size_t>(rival)])) {
                    // A differing row can lie past the winner's last transaction, where there is
                    // no page to look up: with 10 transactions, row 12 is passed over.
                    if (row >= static_cast<int>(winnerTransactions.size()))
                        continue;
                    // A transaction without a page gets -1, which is never among the recognised
                    // positions, so its row is left out below.
                    const int page =
                        winnerTransactions[static_cast<std::size_t>(row)].page.value_or(-1);
                    if (assessment.recognisedPages.count(page) > 0)
                        rows.push_back(row);
                }
            }
            rivalRows = sortedUnique(std::move(rows));
        } else {
            const auto outcome =
                PageSearch::searchPages(cuts, static_cast<int>(winner), monthFirst,
                                        PageSearch::ruleSwitches(), assessment.recognisedPages, 1);
            // Kept means that no page went to another reading and no choice has `ruleOff` set; an
            // empty list of choices counts as kept too.
            const bool kept = std::all_of(
                outcome.choices.begin(), outcome.choices.end(), [&](const PageSearch::Choice& c) {
                    return c.reading == static_cast<int>(winner) && !c.ruleOff;
                });
            if (kept) {
                // The winner's uncut document stays, and only the doubtful rows are taken from the
                // search.
                if (!outcome.ambiguousRows.empty())
                    document.ambiguousRows = outcome.ambiguousRows;
            } else {
                // Only the document is replaced; the other parts of the result remain the
                // winner's.
                document = outcome.document;
            }
            summary += " | pages: searched " + std::to_string(outcome.searchedPages) + " of " +
                       std::to_string(outcome.document.pages.size()) + ", " +
                       std::to_string(outcome.evaluated) + " scored, " +
                       (kept ? "kept " : "composed ") + outcome.score.description();
            if (!outcome.ambiguousRows.empty())
                summary += vetoText(outcome.ambiguousRows.size());
            if (context.switches.pageSearchLog)
                summary += pageSearchLogText(outcome, readings.names);
        }
    }
    // An empty list changes nothing, so ambiguous rows the winner already carried stay.
    if (rivalRows && !rivalRows->empty()) {
        document.ambiguousRows = *rivalRows;
        summary += vetoText(rivalRows->size());
    }

    // Logged before the times are joined below, so that this stage appears among them.
    logStage("pages", *context.stageLog, context.start);
    if (context.switches.debug)
        summary += " | s: " + text::joined(context.stageLog->entries, ", ");
    // Has to follow every step that sets the rows. It also drops rows the winner brought along,
    // while the summary still tells of the veto.
    if (context.switches.noVeto)
        document.ambiguousRows.reset();
    if (context.switches.debug) {
        if (context.shared)
            summary += sharedWorkText(*context.shared);
        context.write("candidates " + context.documentName + ": " + summary + "\n");
    }
    // Comes after the debug line, so a run cancelled this late has still reported its contest.
    throwIfCancelled(stop);
    return composed;
}

} // namespace vx
