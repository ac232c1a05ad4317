#include "pipeline/ColumnRoleStage.h"

#include <utility>
#include <vector>

#include "pipeline/AssemblyTrace.h"
#include "platform/concurrency/Tasks.h"

namespace vx::ColumnRoleStage {

namespace {

using Mode = ColumnRoleClassifier::Mode;

// The role gate of a reading without a classifier.
constexpr double defaultRoleGate = 0.5;
// Union mode adopts a model label for a column the judge leaves open from this probability.
constexpr double unionModelGate = 0.6;
constexpr int minimumBodyRows = 3;

struct TableInput {
    const ExtractedTable& table;
    const std::vector<ColumnRoleGuess>& ruleGuesses;
    int headerRowCount;
    double gate;
};

std::vector<ColumnRoleGuess> judged(const TableInput& in) {
    return ColumnRoleClassifier::roleGuessesFromCascade(
        RoleCascade::decideRoles(in.table, in.ruleGuesses, in.headerRowCount, std::nullopt, false,
                                 in.gate),
        in.ruleGuesses);
}

// Cascade and union modes with a classifier: the model is asked only about the
// columns the rule guesses leave open; a failed question falls back to the judge.
std::vector<ColumnRoleGuess> withModelAnswers(const TableInput& in,
                                              const ColumnRoleClassifier& classifier, Mode mode,
                                              const std::optional<std::string>& documentKind,
                                              std::stop_token stop) {
    const auto open =
        RoleCascade::openColumns(in.table, in.ruleGuesses, in.headerRowCount, in.gate);
    RoleCascade::ModelAnswers answers;
    if (!open.empty()) {
        try {
            answers = classifier.askKindQuestions(in.table, in.headerRowCount, documentKind, open,
                                                  std::move(stop));
        } catch (...) {
            // The model is optional help: whatever made it fail, the judge decides this table.
            return judged(in);
        }
    }
    const auto result =
        mode == Mode::cascade
            ? RoleCascade::decideRoles(in.table, in.ruleGuesses, in.headerRowCount, answers,
                                       classifier.layaWithoutJudge, in.gate)
            : RoleCascade::decideRolesUnion(in.table, in.ruleGuesses, in.headerRowCount, answers,
                                            in.gate, unionModelGate);
    return ColumnRoleClassifier::roleGuessesFromCascade(result, in.ruleGuesses);
}

// The new guesses of one qualifying table, or nothing when it stays as it is.
std::optional<std::vector<ColumnRoleGuess>>
newGuesses(const ExtractedTable& table, Mode mode, const ColumnRoleClassifier* classifier,
           const std::optional<std::string>& documentKind, std::stop_token stop) {
    const TableInput in{table, *table.columnRoles, table.headerRowCount,
                        classifier ? classifier->gate : defaultRoleGate};
    switch (mode) {
    case Mode::rules:
        return std::nullopt;
    case Mode::judge:
        return judged(in);
    case Mode::cascade:
    case Mode::union_:
        if (!classifier)
            return judged(in);
        return withModelAnswers(in, *classifier, mode, documentKind, std::move(stop));
    case Mode::laya:
        if (!classifier)
            return std::nullopt;
        try {
            return ColumnRoleClassifier::roleGuessesFromOutput(classifier->classifyColumns(
                table, table.headerRowCount, documentKind, std::move(stop)));
        } catch (...) {
            // A failed model call leaves the table's roles as they were.
            return std::nullopt;
        }
    }
    return std::nullopt;
}

} // namespace

bool qualifies(const ExtractedTable& table) {
    return table.columnCount() >= 2 && table.rowCount() - table.headerRowCount >= minimumBodyRows &&
           table.columnRoles.has_value();
}

void classifyColumnRoles(std::vector<Page>& pages, const std::optional<DocumentType>& documentType,
                         const ExtractionPipeline& pipeline, std::stop_token stop) {
    const auto mode = pipeline.options.columnRoleMode;
    const auto* classifier = pipeline.roleClassifier.get();
    const auto documentKind =
        documentType ? std::optional<std::string>(toRaw(*documentType)) : std::nullopt;
    if (mode != Mode::rules) {
        std::vector<ExtractedTable*> tables;
        for (auto& page : pages)
            for (auto& table : page.tables)
                tables.push_back(&table);
        const auto settle = [&](ExtractedTable& table) {
            checkCancellation(stop);
            if (!qualifies(table))
                return;
            if (auto guesses = newGuesses(table, mode, classifier, documentKind, stop))
                table.columnRoles = std::move(*guesses);
        };
        // Without a model each table's roles follow from its own columns
        // alone, so every table is judged at once; the model is asked about
        // one table at a time.
        if (classifier)
            for (auto* table : tables)
                settle(*table);
        else
            parallelFor(0, static_cast<int>(tables.size()),
                        [&](int t) { settle(*tables[static_cast<std::size_t>(t)]); });
    }
    traceDocumentStage(
        pipeline.options, "columnRoles", pages,
        {{"mode", std::string(toRaw(mode))}, {"classifier", classifier ? "laya" : "none"}});
}

} // namespace vx::ColumnRoleStage
