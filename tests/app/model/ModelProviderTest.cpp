// The library model with a model source: a model complete in the provider's
// cache is verified and loaded at start-up without a download, a missing one is
// fetched, its states reach `laya`, and the next import gets a column-role
// classifier.

#include <algorithm>

#include <gtest/gtest.h>

#include "../../laya/LayaTestSupport.h"
#include "ModelFixtures.h"

namespace vx {
namespace {

using namespace modeltest;

// Runs the library model against a provider whose source is a test server, and waits on the event
// loop until the state becomes Ready. Each test makes its own provider with its own cache folder,
// because the harness's provider has no source. One cache is filled before the model is made and
// the other starts empty. Locals are destroyed in reverse order, so the model goes before the
// provider it was built with, and the server goes last.
TEST(ModelProvider, ACachedModelIsLoadedAndServesTheNextImport) {
    test::ServedModel served({"tokenizer.json", test::model128});
    const InMemorySettings source = served.settings();
    ModelHarness harness;
    LayaModelProvider provider({128}, "e8", source, harness.path("model-cache-ready"));
    // The files must be in place before the model is constructed, because start-up decides then
    // whether to fetch them.
    served.fillCache(provider.modelDirectory());
    ASSERT_TRUE(provider.isModelCached());

    auto model =
        std::make_unique<LibraryModel>(harness.store, harness.settings, provider, nullptr, nullptr);
    EXPECT_TRUE(std::holds_alternative<LayaModelProvider::Idle>(model->laya()));
    // Loading reports through the event loop, which has not run yet, so a pipeline made at this
    // moment has no classifier.
    EXPECT_EQ(model->makeExtractionPipeline(Uuid::random()).roleClassifier, nullptr);
    ASSERT_TRUE(
        waitUntil([&] { return std::holds_alternative<LayaModelProvider::Ready>(model->laya()); }));
    EXPECT_TRUE(served.server.requests().empty()); // nothing was downloaded

    const auto pipeline = model->makeExtractionPipeline(Uuid::random());
    ASSERT_NE(pipeline.roleClassifier, nullptr);
    EXPECT_EQ(pipeline.roleClassifier->runtime, provider.runtime());
    EXPECT_DOUBLE_EQ(pipeline.roleClassifier->lockConfidence, 0.6);
    EXPECT_EQ(pipeline.roleClassifier->style, ColumnRoleQuestion::Style::sentence);
    EXPECT_EQ(pipeline.roleClassifier->optionStyle, ColumnRoleQuestion::OptionStyle::labelDesc);
    EXPECT_DOUBLE_EQ(pipeline.roleClassifier->gate, 0.5);
    EXPECT_FALSE(pipeline.roleClassifier->layaWithoutJudge);

    const fs::path file = writeFile(harness.path("statement.pdf"), statementPdf(12));
    model->importFiles({file});
    ASSERT_TRUE(waitUntil([&] { return model->jobs().empty() && !model->worker(); }));
    ASSERT_EQ(model->items().size(), 1u);
    EXPECT_TRUE(model->failures().empty());
}

TEST(ModelProvider, AMissingModelIsFetchedFromTheSourceAtStartUp) {
    test::ServedModel served({"tokenizer.json", test::model128});
    const InMemorySettings source = served.settings();
    ModelHarness harness;
    LayaModelProvider provider({128}, "e8", source, harness.path("model-cache-empty"));
    ASSERT_FALSE(provider.isModelCached());

    auto model =
        std::make_unique<LibraryModel>(harness.store, harness.settings, provider, nullptr, nullptr);
    // The first state is read before connecting. Nothing is lost in between, since later states
    // arrive only once waitUntil runs the loop.
    std::vector<LayaModelProvider::State> seen{model->laya()};
    QObject::connect(model.get(), &LibraryModel::layaChanged,
                     [&] { seen.push_back(model->laya()); });
    ASSERT_TRUE(
        waitUntil([&] { return std::holds_alternative<LayaModelProvider::Ready>(model->laya()); }));
    EXPECT_EQ(seen.front(), LayaModelProvider::State{LayaModelProvider::Idle{}});
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](const auto& state) {
        return std::holds_alternative<LayaModelProvider::Downloading>(state);
    }));
    // With two files, the tokenizer and the model, that makes 2 x 2 = 4; a third file would raise
    // it to 6.
    EXPECT_EQ(served.server.requests().size(), 4u); // a size probe and a transfer per file
    EXPECT_TRUE(provider.isModelCached());
    EXPECT_NE(model->makeExtractionPipeline(Uuid::random()).roleClassifier, nullptr);
}

} // namespace
} // namespace vx
