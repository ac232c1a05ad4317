#include "pipeline/ColumnRoleStage.h"

#include <gtest/gtest.h>

#include "AssemblySupport.h"
#include "StageTables.h"

namespace vx {
namespace {

using Mode = ColumnRoleClassifier::Mode;
using testing::rolesOf;
using testing::tableOf;
using testing::TraceLog;

// A model that is present but fails every call, or answers evenly; counts its calls.
class TestRuntime : public LayaRuntime {
public:
    explicit TestRuntime(bool fails)
        : fails_(fails) {}
    int maximumOptions() const override { return 16; }
    std::vector<double> scoreOptions(std::string_view, std::string_view,
                                     const std::vector<std::string>& options,
                                     std::stop_token) override {
        ++calls;
        if (fails_)
            throw Error("the model is not available");
        return std::vector<double>(options.size(), 1.0 / static_cast<double>(options.size()));
    }
    int calls = 0;

private:
    bool fails_;
};

// The statement table with the weak guesses a page walk might leave: every
// money column unsure, so the judge has something to decide.
ExtractedTable weaklyGuessedStatement() {
    auto table = tableOf(testing::statementRows());
    table.headerRowCount = 1;
    table.columnRoles = std::vector<ColumnRoleGuess>{{ColumnRole::date, 0.9, "header"},
                                                     {ColumnRole::description, 0.9, "header"},
                                                     {ColumnRole::other, 0.1, "content"},
                                                     {ColumnRole::other, 0.1, "content"},
                                                     {ColumnRole::amount, 0.3, "content"}};
    return table;
}

std::vector<Page> onePage(ExtractedTable table) {
    return {testing::pageWithTables(0, {std::move(table)})};
}

ExtractionPipeline readingIn(Mode mode, std::shared_ptr<LayaRuntime> runtime, TraceLog* log) {
    auto options = defaultPipelineOptions();
    options.columnRoleMode = mode;
    if (log)
        log->attach(options);
    auto pipeline = makeExtractionPipeline(options, DecisionCascade{}, GridBuilder{});
    if (runtime)
        pipeline.roleClassifier = std::make_shared<ColumnRoleClassifier>(
            std::move(runtime), 0.5, ColumnRoleQuestion::Style::sentence,
            ColumnRoleQuestion::OptionStyle::labelDesc);
    return pipeline;
}

std::vector<Page> classified(Mode mode, std::vector<Page> pages,
                             std::shared_ptr<LayaRuntime> runtime = nullptr,
                             TraceLog* log = nullptr) {
    ColumnRoleStage::classifyColumnRoles(pages, DocumentType::bankStatement,
                                         readingIn(mode, std::move(runtime), log));
    return pages;
}

TEST(ColumnRoleStage, TheJudgeSettlesAStatementsMoneyColumns) {
    const auto pages = classified(Mode::judge, onePage(weaklyGuessedStatement()));
    EXPECT_EQ(rolesOf(pages[0].tables[0]), testing::statementRoles());
}

TEST(ColumnRoleStage, ModesWithoutAModel) {
    const auto judged = classified(Mode::judge, onePage(weaklyGuessedStatement()));
    const auto original = onePage(weaklyGuessedStatement());
    const struct {
        Mode mode;
        bool changes;
    } cases[] = {
        {Mode::rules, false}, {Mode::laya, false}, {Mode::cascade, true}, {Mode::union_, true}};
    for (const auto& testCase : cases) {
        SCOPED_TRACE(std::string(toRaw(testCase.mode)));
        TraceLog log;
        auto pages = onePage(weaklyGuessedStatement());
        const auto after = classified(testCase.mode, pages, nullptr, &log);
        EXPECT_EQ(after[0].tables[0].columnRoles, testCase.changes
                                                      ? judged[0].tables[0].columnRoles
                                                      : original[0].tables[0].columnRoles);
        ASSERT_EQ(log.stages(), std::vector<std::string>{"columnRoles"});
        EXPECT_EQ(log.records->front().info,
                  (std::map<std::string, std::string>{{"mode", std::string(toRaw(testCase.mode))},
                                                      {"classifier", "none"}}));
    }
}

TEST(ColumnRoleStage, LeavesTablesThatDoNotQualify) {
    auto oneColumn = tableOf({{"Amount"}, {"1.00"}, {"2.00"}, {"3.00"}, {"4.00"}});
    oneColumn.headerRowCount = 1;
    oneColumn.columnRoles = std::vector<ColumnRoleGuess>{{ColumnRole::other, 0.1, "content"}};
    auto twoBodyRows = weaklyGuessedStatement();
    twoBodyRows.rows.resize(3);
    auto withoutRoles = weaklyGuessedStatement();
    withoutRoles.columnRoles.reset();
    const std::vector<Page> pages{
        testing::pageWithTables(0, {oneColumn, twoBodyRows, withoutRoles})};
    for (const auto mode : {Mode::judge, Mode::union_}) {
        SCOPED_TRACE(std::string(toRaw(mode)));
        EXPECT_EQ(classified(mode, pages), pages);
    }
}

TEST(ColumnRoleStage, AFailingModelFallsBackPerTable) {
    const auto judged = classified(Mode::judge, onePage(weaklyGuessedStatement()));
    const struct {
        Mode mode;
        bool judgedAfterFailure;
    } cases[] = {{Mode::union_, true}, {Mode::cascade, true}, {Mode::laya, false}};
    for (const auto& testCase : cases) {
        SCOPED_TRACE(std::string(toRaw(testCase.mode)));
        auto first = weaklyGuessedStatement();
        auto second = weaklyGuessedStatement();
        std::vector<Page> pages{testing::pageWithTables(0, {first}),
                                testing::pageWithTables(1, {second})};
        auto runtime = std::make_shared<TestRuntime>(true);
        TraceLog log;
        const auto after = classified(testCase.mode, pages, runtime, &log);
        for (std::size_t p = 0; p < 2; ++p)
            EXPECT_EQ(after[p].tables[0].columnRoles, testCase.judgedAfterFailure
                                                          ? judged[0].tables[0].columnRoles
                                                          : pages[p].tables[0].columnRoles);
        // The second table is sent to the model again after the first failed.
        EXPECT_EQ(runtime->calls, 2);
        EXPECT_EQ(log.records->front().info.at("classifier"), "laya");
    }
}

TEST(ColumnRoleStage, ACancelledTaskEndsTheStage) {
    std::stop_source stop;
    stop.request_stop();
    auto pages = onePage(weaklyGuessedStatement());
    EXPECT_THROW(ColumnRoleStage::classifyColumnRoles(pages, std::nullopt,
                                                      readingIn(Mode::judge, nullptr, nullptr),
                                                      stop.get_token()),
                 Cancelled);
}

} // namespace
} // namespace vx
