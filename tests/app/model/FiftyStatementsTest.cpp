// Fifty generated statements of varied lengths dropped as one folder into an
// empty library: one worker reads them in queue order with page-by-page
// progress, stores them newest first, and a new model reads the same library.

#include <algorithm>
#include <map>

#include <gtest/gtest.h>

#include "ModelFixtures.h"

namespace vx {
namespace {

using namespace modeltest;

TEST(FiftyStatements, AreQueuedReadOneAtATimeStoredAndReloaded) {
    ModelHarness harness;
    harness.settings.remove("scoredCandidates");
    harness.settings.remove("ppocrFill");
    const fs::path drop = harness.path("statements");
    std::map<std::string, int> pageCounts;
    for (int i = 0; i < 50; ++i) {
        const auto statement = StatementPdf::generatedStatement(4 + (i * 7) % 55, 20);
        const std::string name = "statement-" + std::to_string(i) + ".pdf";
        writeFile(drop / (i % 2 == 0 ? "even" : "odd") / name, StatementPdf::write(statement));
        pageCounts[name] = StatementPdf::pageCount(statement);
    }
    auto model = harness.makeModel();

    // Every change of the job rows: which job has progress, and the progress seen per job.
    std::map<Uuid, std::vector<std::pair<int, int>>> progress;
    std::vector<std::string> startedOrder;
    bool oneAtATime = true;
    QObject::connect(model.get(), &LibraryModel::jobsChanged, [&] {
        int running = 0;
        for (std::size_t i = 0; i < model->jobs().size(); ++i) {
            const auto& job = model->jobs()[i];
            if (job.done == 0)
                continue;
            ++running;
            // Only the front job, the one the worker took, ever shows progress.
            oneAtATime = oneAtATime && i == 0;
            auto& seen = progress[job.id];
            if (seen.empty())
                startedOrder.push_back(job.name);
            if (seen.empty() || seen.back() != std::pair{job.done, job.total})
                seen.emplace_back(job.done, job.total);
        }
        oneAtATime = oneAtATime && running <= 1;
    });

    model->importFiles({drop});
    ASSERT_EQ(model->jobs().size(), 50u);
    std::vector<std::string> queueOrder;
    std::map<Uuid, std::string> jobNames;
    for (const auto& job : model->jobs()) {
        queueOrder.push_back(job.name);
        jobNames[job.id] = job.name;
    }
    ASSERT_TRUE(waitUntil([&] { return model->jobs().empty() && !model->worker(); },
                          std::chrono::seconds(600)));

    EXPECT_TRUE(oneAtATime);
    EXPECT_EQ(startedOrder, queueOrder);
    ASSERT_EQ(progress.size(), 50u);
    for (const auto& [id, seen] : progress) {
        const int pages = pageCounts.at(jobNames.at(id));
        // The done count rises one page at a time; the total, once known, is the page count.
        std::vector<int> done;
        for (const auto& [doneCount, total] : seen) {
            if (done.empty() || done.back() != doneCount)
                done.push_back(doneCount);
            EXPECT_TRUE(total == 0 || total == pages) << jobNames.at(id);
        }
        std::vector<int> expected(static_cast<std::size_t>(pages));
        std::iota(expected.begin(), expected.end(), 1);
        EXPECT_EQ(done, expected) << jobNames.at(id);
        EXPECT_EQ(seen.back(), (std::pair{pages, pages})) << jobNames.at(id);
    }

    EXPECT_TRUE(model->failures().empty());
    ASSERT_EQ(model->items().size(), 50u);
    std::vector<std::string> storedOrder;
    for (const auto& record : model->items()) {
        storedOrder.push_back(record.document.sourceName);
        EXPECT_EQ(static_cast<int>(record.document.pages.size()),
                  pageCounts.at(record.document.sourceName));
    }
    std::reverse(storedOrder.begin(), storedOrder.end());
    EXPECT_EQ(storedOrder, queueOrder);
    EXPECT_EQ(model->selection(), std::unordered_set<Uuid>{model->items()[0].id});
    EXPECT_TRUE(stagingFolders().empty());

    auto reloaded = harness.makeModel();
    EXPECT_EQ(reloaded->items(), model->items());
    EXPECT_EQ(documentFolderCount(harness.store), 50);
}

} // namespace
} // namespace vx
