// Shows the Statement pane alone in a window on a generated statement whose
// fourth printed balance is misprinted, with that row selected, for looking
// at it by hand (screenshots). Usage: app_statement_pane_show [seconds]

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <QApplication>
#include <QTimer>

#include "app/statement/StatementPane.h"
#include "app/workspace/Workspace.h"
#include "decisions/DefaultCascade.h"
#include "pipeline/ExtractionEntry.h"
#include "platform/settings/Settings.h"
#include "statementpdf/StatementPdf.h"

// Writes a generated statement to a temporary PDF, extracts it, and opens the pane on the result
// with the first marked row selected. The steps depend on each other: the file must exist before
// extraction, and the analysis comes from the workspace made from the extracted record. The window
// then stays open until it is closed or the optional time runs out, after which the file is
// removed.
int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const auto path = std::filesystem::temp_directory_path() /
                      ("vx-statement-show-" + std::to_string(::getpid()) + ".pdf");
    vx::StatementPdf::Statement statement = vx::StatementPdf::generatedStatement(14, 25);
    statement.misprintedBalance = 13;
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the extraction reads it.
    std::ofstream(path, std::ios::binary) << vx::StatementPdf::write(statement);

    const vx::ExtractionPipeline pipeline = vx::makeExtractionPipeline(
        vx::defaultPipelineOptions(), vx::makeDefaultCascade(), vx::GridBuilder());
    vx::StoredDocument record;
    record.id = vx::Uuid::random();
    record.sourceFileName = "March.pdf";
    record.document = vx::extractDocument(pipeline, path, {}).document;
    // Set after the extraction, which replaces the whole document and was given the temporary
    // path.
    record.document.sourceName = "March.pdf";
    vx::InMemorySettings settings;
    vx::WorkspaceServices services = vx::WorkspaceServices::ofProcess(settings);
    services.harness = {};
    services.schedule = {};
    auto workspace = vx::Workspace::create(record, path, {}, services);
    workspace->setPanelTab(vx::PanelTab::statement);

    vx::StatementPane pane(workspace);
    pane.setWindowTitle("March.pdf \u2014 Statement");
    pane.resize(900, 640);
    pane.show();
    pane.activateWindow();
    const auto& analysis = workspace->statementAnalysis(std::nullopt);
    const auto rows = vx::statementRows(analysis);
    // Only the first marked row is selected; with none marked the selection is left as it was.
    for (const auto& row : rows)
        if (row.marked()) {
            workspace->selectTransaction({row.transaction.table, row.transaction.row}, false);
            break;
        }
    // A missing argument, or one that is not a number, gives 0, and then no timer is set.
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 0;
    if (seconds > 0)
        QTimer::singleShot(seconds * 1000, &application, &QApplication::quit);
    const int code = application.exec();
    // The workspace was given this path, so the file stays until the event loop has ended.
    std::filesystem::remove(path);
    return code;
}
