// The on-device model from its source to the column roles of an extraction: a
// provider made ready over a loopback server hands its runtime to the column-role
// classifier, and the questions of a whole statement reach the model. Without a
// source the same extraction keeps the rule roles.

#include <algorithm>
#include <fstream>
#include <mutex>

#include <gtest/gtest.h>

#include "../laya/LayaTestSupport.h"
#include "core/Document.h"
#include "decisions/DefaultCascade.h"
#include "laya/LayaModelProvider.h"
#include "pipeline/ExtractionEntry.h"
#include "pipeline/ExtractionPipeline.h"
#include "statementpdf/StatementPdf.h"

namespace vx {
namespace {

using namespace test;

// Passes every question to the model and keeps what was asked and answered.
class RecordingRuntime final : public LayaRuntime {
public:
    // One question as the model saw it. The test relies on scores[i] belonging to options[i].
    struct Record {
        std::vector<std::string> options;
        std::vector<double> scores;
    };

    explicit RecordingRuntime(std::shared_ptr<LayaRuntime> model)
        : model_(std::move(model)) {}

    int maximumOptions() const override { return model_->maximumOptions(); }

    std::vector<double> scoreOptions(std::string_view state, std::string_view instructions,
                                     const std::vector<std::string>& options,
                                     std::stop_token stop) override {
        // The model runs before the lock is taken, so concurrent questions do not wait for each
        // other here. If it throws, nothing is recorded. The record gets a copy, since the scores
        // are still to be returned.
        auto scores = model_->scoreOptions(state, instructions, options, std::move(stop));
        record(options, scores);
        return scores;
    }

    std::vector<double> scoreChoices(std::string_view state, std::string_view instructions,
                                     const std::vector<LayaChoice>& choices,
                                     std::stop_token stop) override {
        auto scores = model_->scoreChoices(state, instructions, choices, std::move(stop));
        // Choices are turned into their option texts, so both ways of asking leave the same kind
        // of record and the test need not know which one was used.
        std::vector<std::string> options;
        for (const auto& choice : choices)
            options.push_back(layaOptionText(choice.label, choice.description));
        record(options, scores);
        return scores;
    }

    // Returns a copy made under the lock, so the caller can go through it while further questions
    // are being recorded.
    std::vector<Record> records() const {
        std::scoped_lock lock(mutex_);
        return records_;
    }

private:
    void record(std::vector<std::string> options, std::vector<double> scores) {
        std::scoped_lock lock(mutex_);
        records_.push_back({std::move(options), std::move(scores)});
    }

    std::shared_ptr<LayaRuntime> model_;
    // Mutable so that the const records() can lock it; it guards records_ and nothing else.
    mutable std::mutex mutex_;
    std::vector<Record> records_;
};

fs::path writeStatement(const fs::path& folder) {
    StatementPdf::Statement statement = StatementPdf::sampleStatement();
    statement.amountColumns = StatementPdf::AmountColumns::single;
    const fs::path file = folder / "statement.pdf";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before its path is returned. Binary mode keeps the PDF's bytes from being changed by
    // newline translation.
    std::ofstream(file, std::ios::binary) << StatementPdf::write(statement);
    return file;
}

ExtractionResult extract(const fs::path& file, ColumnRoleClassifier::Mode mode,
                         std::shared_ptr<LayaRuntime> runtime) {
    PipelineOptions options = defaultPipelineOptions();
    options.columnRoleMode = mode;
    ExtractionPipeline pipeline =
        makeExtractionPipeline(std::move(options), makeDefaultCascade(), GridBuilder{});
    // With a runtime, the classifier that the factory built is replaced by one asking that
    // runtime. With a null runtime the pipeline stays as it was built, which the second test
    // depends on.
    if (runtime)
        pipeline.roleClassifier = std::make_shared<const ColumnRoleClassifier>(
            std::move(runtime), 0.0, ColumnRoleQuestion::Style::sentence,
            ColumnRoleQuestion::OptionStyle::labelDesc);
    return extractDocument(pipeline, file, {});
}

// Keeps one entry per table, in table order, and leaves a table without roles as nullopt, so
// comparing two documents also compares which tables were classified.
std::vector<std::optional<std::vector<ColumnRoleGuess>>> roles(const Document& document) {
    std::vector<std::optional<std::vector<ColumnRoleGuess>>> all;
    for (const auto& table : allTables(document))
        all.push_back(table.columnRoles);
    return all;
}

TEST(LayaExtraction, TheModelAnswersEveryColumnOfTheStatement) {
    ServedModel served({"tokenizer.json", model128});
    const InMemorySettings settings = served.settings();
    ScratchFolder folder;
    LayaModelProvider provider({128}, "e8", settings, folder.path() / "cache");
    provider.ensureReady();
    // The state is read straight after ensureReady(), so the provider has to be settled by the
    // time that call returns.
    ASSERT_EQ(provider.state(), LayaModelProvider::State{LayaModelProvider::Ready{}});
    // Wraps the provider's runtime, so the answers are the model's own and the extraction cannot
    // tell that it is being watched.
    const auto recording = std::make_shared<RecordingRuntime>(provider.runtime());

    const fs::path file = writeStatement(folder.path());
    const ExtractionResult result = extract(file, ColumnRoleClassifier::Mode::laya, recording);

    // Works out from the result how many questions there should have been, one for each column. A
    // table counts if it has roles, at least two columns and at least three rows below its header:
    // 10 rows with 1 header row and 4 columns add 4.
    int askedColumns = 0;
    for (const auto& table : allTables(result.document)) {
        if (table.columnCount() >= 2 && table.rowCount() - table.headerRowCount >= 3 &&
            table.columnRoles)
            askedColumns += table.columnCount();
    }
    const auto records = recording->records();
    // Without this, an extraction that found no suitable table would pass with 0 questions for 0
    // columns.
    ASSERT_GT(askedColumns, 0);
    EXPECT_EQ(static_cast<int>(records.size()), askedColumns);
    // The generated weights favour "date" wherever it is offered.
    int dateQuestions = 0;
    for (const auto& record : records) {
        ASSERT_EQ(record.scores.size(), record.options.size());
        // Matches by prefix because an option's text may go on with a description after the label.
        const auto date =
            std::find_if(record.options.begin(), record.options.end(),
                         [](const std::string& option) { return option.starts_with("date"); });
        if (date == record.options.end())
            continue;
        ++dateQuestions;
        const auto best = std::max_element(record.scores.begin(), record.scores.end());
        // The iterators belong to different vectors, so their offsets are compared. On a tie
        // max_element gives the first of the highest scores.
        EXPECT_EQ(best - record.scores.begin(), date - record.options.begin());
    }
    // Every question must have offered "date"; otherwise the check in the loop would have skipped
    // some columns unnoticed.
    EXPECT_EQ(dateQuestions, askedColumns);
}

TEST(LayaExtraction, WithoutASourceTheRuleRolesStay) {
    // Left as constructed, so the provider finds no source to fetch from.
    const InMemorySettings settings;
    ScratchFolder folder;
    LayaModelProvider provider({128}, "e8", settings, folder.path() / "cache");
    provider.ensureReady();
    // A missing source is not an error: the provider stays idle and hands out a null runtime.
    ASSERT_TRUE(std::holds_alternative<LayaModelProvider::Idle>(provider.state()));
    ASSERT_EQ(provider.runtime(), nullptr);

    const fs::path file = writeStatement(folder.path());
    // Asks for the model's mode with a null runtime, and must end with the same roles as the run
    // in rules mode below.
    const ExtractionResult withoutModel =
        extract(file, ColumnRoleClassifier::Mode::laya, provider.runtime());
    const ExtractionResult rules = extract(file, ColumnRoleClassifier::Mode::rules, nullptr);
    // Two documents without tables would have equal, empty role lists, so at least one table is
    // required before the comparison means anything.
    EXPECT_FALSE(allTables(withoutModel.document).empty());
    EXPECT_EQ(roles(withoutModel.document), roles(rules.document));
}

} // namespace
} // namespace vx
