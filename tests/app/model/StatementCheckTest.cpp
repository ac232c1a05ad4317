// What a record keeps of its statement check, and the re-extraction of a
// document the user has edited: the question before it and its undo step.

#include <set>

#include <QSignalSpy>
#include <QUndoStack>
#include <gtest/gtest.h>

#include "ModelFixtures.h"
#include "grid/GridAssignment.h"
#include "verification/analysis/StatementFixture.h"

namespace vx {
namespace {

using namespace modeltest;

// A generated statement imported through the worker, as the library keeps it.
StoredDocument importStatement(ModelHarness& harness, LibraryModel& model, int transactions) {
    const fs::path file =
        writeFile(harness.path("source/statement.pdf"), statementPdf(transactions));
    model.importFiles({file});
    EXPECT_TRUE(waitUntil([&] { return modelIdle(model); }));
    EXPECT_FALSE(model.items().empty());
    return model.items().front();
}

// The record with the text of body row `row`, column `column` of its first
// table typed over by the user.
StoredDocument typedOver(StoredDocument record, int row, int column, const std::string& text) {
    ExtractedTable& table = record.document.pages.front().tables.front();
    Cell& cell = table.rows.at(static_cast<std::size_t>(table.headerRowCount + row))
                     .at(static_cast<std::size_t>(column));
    const BoundingBox box = cell.fragments.empty() ? BoundingBox{} : cell.fragments.front().bbox();
    cell = GridAssignment::userEditCell(text, 0, box);
    return record;
}

int lastColumn(const StoredDocument& record) {
    return record.document.pages.front().tables.front().columnCount() - 1;
}

TEST(StatementCheck, IsKeptAtImportAndAfterEveryEditAndDecidesTheStatus) {
    ModelHarness harness;
    auto model = harness.makeModel();
    const StoredDocument imported = importStatement(harness, *model, 12);
    ASSERT_TRUE(imported.statementVerdict.has_value());
    EXPECT_EQ(imported.statementVerdict->verdict, StoredVerdict::Verdict::safe);
    EXPECT_EQ(LibraryQuery::status(imported), DocumentStatus::done);
    EXPECT_EQ(model->countInScope(LibraryScope::needsReview()), 0);

    // A balance typed wrong breaks the chain: the verdict asks for review, and
    // the library says so without analysing the document again.
    model->updateItem(typedOver(imported, 4, lastColumn(imported), "1.00"));
    const StoredDocument edited = model->items().front();
    ASSERT_TRUE(edited.statementVerdict.has_value());
    EXPECT_NE(edited.statementVerdict->verdict, StoredVerdict::Verdict::safe);
    EXPECT_EQ(LibraryQuery::status(edited), DocumentStatus::needsReview);
    EXPECT_EQ(model->countInScope(LibraryScope::needsReview()), 1);

    // After a restart the stored check still says so.
    auto restarted = harness.makeModel();
    ASSERT_EQ(restarted->items().size(), 1u);
    EXPECT_EQ(restarted->items().front().statementVerdict, edited.statementVerdict);
    EXPECT_EQ(restarted->countInScope(LibraryScope::needsReview()), 1);
}

TEST(StatementCheck, RecordsStoredWithoutOneGetItOnceInTheBackground) {
    ModelHarness harness;
    StoredVerdict expected;
    {
        auto model = harness.makeModel();
        const StoredDocument imported = importStatement(harness, *model, 12);
        model->updateItem(typedOver(imported, 2, lastColumn(imported), "1.00"));
        ASSERT_TRUE(model->items().front().statementVerdict.has_value());
        expected = *model->items().front().statementVerdict;
        // As records written before the check was kept: more of them than
        // the sweep hands its thread at once.
        StoredDocument older = model->items().front();
        older.statementVerdict.reset();
        harness.store.save(older);
        for (int copy = 0; copy < 20; ++copy) {
            older.id = Uuid::random();
            harness.store.save(older);
        }
    }
    auto model = harness.makeModel();
    ASSERT_EQ(model->items().size(), 21u);
    EXPECT_EQ(model->countInScope(LibraryScope::needsReview()), 0);
    const auto modifiedAt = model->items().front().modifiedAt;

    // Each settled batch names its records; the items as a whole are not said
    // to have changed.
    QSignalSpy whole(model.get(), &LibraryModel::itemsChanged);
    std::set<Uuid> settled;
    int batches = 0;
    QObject::connect(model.get(), &LibraryModel::verdictsSettled,
                     [&](const std::vector<Uuid>& ids) {
                         ++batches;
                         settled.insert(ids.begin(), ids.end());
                     });
    model->startVerdictSweep();
    ASSERT_TRUE(waitUntil([&] { return settled.size() == 21u; }));
    EXPECT_GE(batches, 2);
    EXPECT_EQ(whole.count(), 0);
    for (const StoredDocument& record : model->items()) {
        EXPECT_EQ(record.statementVerdict, expected);
        EXPECT_EQ(record.modifiedAt, modifiedAt);
    }
    EXPECT_EQ(model->countInScope(LibraryScope::needsReview()), 21);
    EXPECT_EQ(harness.store.loadAll().size(), 21u);
    for (const StoredDocument& stored : harness.store.loadAll())
        EXPECT_EQ(stored.statementVerdict, expected);
}

// Dates that never show a day above 12: read day first they run in order,
// read month first the second one comes before the first.
StoredDocument openDatesRecord(const std::string& name) {
    const testing::Grid rows{{"Date", "Description", "Amount", "Balance"},
                             {"03/04/2024", "Coffee", "-3.00", "97.00"},
                             {"02/05/2024", "Refund", "10.00", "107.00"},
                             {"05/06/2024", "Books", "-7.00", "100.00"},
                             {"07/08/2024", "Rent", "-50.00", "50.00"}};
    using R = ColumnRole;
    return makeStoredDocument(
        Uuid::random(), Date{1000}, name,
        testing::statementDocument(
            {{{"Statement"}, rows, std::vector{R::date, R::description, R::amount, R::balance}}}),
        {}, 0, 1);
}

TEST(StatementCheck, IsMadeAgainForEveryRecordWhenTheDateOrderChanges) {
    ModelHarness harness;
    harness.settings.setString("dateOrderPreference", "dayFirst");
    StoredDocument kept = openDatesRecord("kept.pdf");
    StoredDocument edited = openDatesRecord("edited.pdf");
    const StoredVerdict dayFirst = statementCheck(kept.document, DateOrderPreference::dayFirst);
    const StoredVerdict monthFirst = statementCheck(kept.document, DateOrderPreference::monthFirst);
    ASSERT_NE(dayFirst, monthFirst);
    kept.statementVerdict = dayFirst;
    edited.statementVerdict = dayFirst;
    harness.store.save(kept);
    harness.store.save(edited);
    auto model = harness.makeModel();
    ASSERT_EQ(model->items().size(), 2u);
    const auto modifiedAt = model->itemWithID(kept.id)->modifiedAt;

    harness.settings.setString("dateOrderPreference", "monthFirst");
    model->storedDateOrderChanged();
    // An edit stored while the sweep runs keeps the check of its new content,
    // whatever the sweep computed from the content it replaced.
    StoredDocument typed = *model->itemWithID(edited.id);
    ExtractedTable& table = typed.document.pages.front().tables.front();
    table.rows[2][3] =
        GridAssignment::userEditCell("1.00", 0, table.rows[2][3].fragments[0].bbox());
    const StoredVerdict typedCheck =
        statementCheck(typed.document, DateOrderPreference::monthFirst);
    ASSERT_NE(typedCheck, monthFirst);
    model->updateItem(typed);

    ASSERT_TRUE(
        waitUntil([&] { return model->itemWithID(kept.id)->statementVerdict == monthFirst; }));
    drainEvents();
    EXPECT_EQ(model->itemWithID(kept.id)->modifiedAt, modifiedAt);
    EXPECT_EQ(model->itemWithID(edited.id)->statementVerdict, typedCheck);
    EXPECT_EQ(harness.store.loadAll(), model->items());

    // Back to day first: the kept record's check follows again.
    harness.settings.setString("dateOrderPreference", "dayFirst");
    model->storedDateOrderChanged();
    ASSERT_TRUE(
        waitUntil([&] { return model->itemWithID(kept.id)->statementVerdict == dayFirst; }));
}

TEST(Reextraction, AsksBeforeReplacingTypedCellsAndNamesHowMany) {
    ModelHarness harness;
    auto model = harness.makeModel();
    const StoredDocument imported = importStatement(harness, *model, 12);
    EXPECT_EQ(model->reextractQuestion(imported.id), std::nullopt);
    EXPECT_EQ(model->reextractQuestion(Uuid::random()), std::nullopt);

    model->updateItem(typedOver(imported, 1, 1, "Rent"));
    model->setDisplayName({imported.id}, "March");
    auto question = model->reextractQuestion(imported.id);
    ASSERT_TRUE(question.has_value());
    EXPECT_EQ(question->messageText, "Re-extract \u201CMarch\u201D?");
    EXPECT_EQ(question->informativeText,
              "The 1 cell you edited will be replaced by a new reading.");
    EXPECT_EQ(question->confirmButton, "Re-extract");
    EXPECT_EQ(question->cancelButton, "Cancel");
    EXPECT_FALSE(question->destructive);
    EXPECT_TRUE(question->cancelDefault);

    model->updateItem(typedOver(model->items().front(), 2, 1, "Gas"));
    question = model->reextractQuestion(imported.id);
    ASSERT_TRUE(question.has_value());
    EXPECT_EQ(question->informativeText,
              "The 2 cells you edited will be replaced by a new reading.");
}

TEST(Reextraction, IsOneUndoStepThatBringsBackTheEditedDocument) {
    ModelHarness harness;
    auto model = harness.makeModel();
    const StoredDocument imported = importStatement(harness, *model, 12);
    model->updateItem(typedOver(imported, 4, lastColumn(imported), "1.00"));
    const StoredDocument edited = model->items().front();
    QUndoStack stack;

    model->reextract(edited.id, [&stack](const Uuid&, std::unique_ptr<QUndoCommand> step) {
        stack.push(step.release());
    });
    ASSERT_TRUE(waitUntil([&] { return modelIdle(*model); }));
    const StoredDocument reread = model->items().front();
    EXPECT_NE(reread.document, edited.document);
    EXPECT_EQ(reread.statementVerdict->verdict, StoredVerdict::Verdict::safe);
    ASSERT_EQ(stack.count(), 1);
    EXPECT_EQ(stack.undoText(), "Re-extract Document");

    stack.undo();
    EXPECT_EQ(model->items().front().document, edited.document);
    EXPECT_EQ(model->items().front().pageReports, edited.pageReports);
    EXPECT_EQ(model->items().front().statementVerdict, edited.statementVerdict);
    EXPECT_EQ(harness.store.loadAll(), model->items());
    EXPECT_EQ(stack.redoText(), "Re-extract Document");

    stack.redo();
    EXPECT_EQ(model->items().front().document, reread.document);
    EXPECT_EQ(harness.store.loadAll(), model->items());

    // Without a stack the re-extraction still runs, with nothing to undo.
    model->reextract(edited.id);
    ASSERT_TRUE(waitUntil([&] { return modelIdle(*model); }));
    EXPECT_EQ(stack.count(), 1);
}

} // namespace
} // namespace vx
