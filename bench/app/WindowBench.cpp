// The assembled main window as the user drives it: a library of 1,000
// documents with a 5,000-row statement open, offscreen at 1480 × 900. Each
// step is timed from the input event to the end of the work and the repaints
// it causes: holding Down through the statement's table, switching the
// results panel's tabs, and typing into the document list's search field.

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include "AppBench.h"
#include "app/documentview/DocumentWorkspaceView.h"
#include "app/documentview/TableGrid.h"
#include "app/libraryview/DocumentListColumn.h"
#include "app/model/LibraryModel.h"
#include "app/shell/Application.h"
#include "app/shell/MainWindow.h"
#include "app/statement/StatementPane.h"
#include "laya/LayaModelProvider.h"
#include "platform/settings/Settings.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Assembles the application with a large in-memory library, opens a long statement in its main
// window and times three kinds of input on it. The benchmarks share one window, built on first
// use, so what one leaves behind is what the next one starts from. Each measurement sends its
// input directly and then processes the pending events, and the durations go to the library as
// manual times and into the percentiles. The factories given to the application connect it to the
// workspace and view types used here.
constexpr int libraryDocuments = 1000;
// Counts the heading row, so the table holds 4,999 transactions.
constexpr int statementRows = 5000;

vx::Cell textCell(std::string text) {
    vx::Cell cell;
    cell.text = std::move(text);
    return cell;
}

vx::ColumnRoleGuess guess(vx::ColumnRole role) {
    return {role, 0.95, "bench"};
}

// A statement of one long table whose columns carry their roles.
vx::StoredDocument longStatement() {
    std::vector<std::vector<vx::Cell>> rows;
    rows.push_back({textCell("Date"), textCell("Details"), textCell("Paid out"),
                    textCell("Paid in"), textCell("Balance")});
    long balance = 100000000; // in cents
    for (int row = 1; row < statementRows; ++row) {
        // Amounts are whole cents, so the running balance gathers no rounding error. Row 1 pays
        // out 125, written "1.25". The cents part is 25 in every row, so it needs no padding.
        const long out = (row % 900) * 100 + 25;
        balance -= out;
        rows.push_back(
            {textCell(std::to_string(row % 28 + 1) + " Jan 2026"),
             textCell("Card payment number " + std::to_string(row)),
             textCell(std::to_string(out / 100) + "." + std::to_string(out % 100)), textCell(""),
             textCell(std::to_string(balance / 100) + "." + std::to_string(balance % 100 / 10) +
                      std::to_string(balance % 10))});
    }
    vx::ExtractedTable table = vx::makeExtractedTable(vx::Uuid::random(), {0}, std::nullopt,
                                                      std::move(rows), 1, false, std::nullopt);
    // One guess for each column, in the order of the heading cells: paid out is the debit and paid
    // in the credit.
    table.columnRoles = std::vector<vx::ColumnRoleGuess>{
        guess(vx::ColumnRole::date), guess(vx::ColumnRole::description),
        guess(vx::ColumnRole::debit), guess(vx::ColumnRole::credit),
        guess(vx::ColumnRole::balance)};
    vx::StoredDocument record;
    record.id = vx::Uuid::random();
    record.sourceFileName = "long statement.pdf";
    record.document.id = vx::Uuid::random();
    record.document.sourceName = record.sourceFileName;
    record.document.documentType = vx::DocumentType::bankStatement;
    vx::Page page;
    page.tables = {std::move(table)};
    record.document.pages = {page};
    return record;
}

// A small document of the library: a page with a 20-row table.
vx::StoredDocument smallDocument(int number) {
    std::vector<std::vector<vx::Cell>> rows;
    // The day runs from 1 to 9, so the single "0" in front gives two digits: row 0 is "01/02" and
    // row 19 is "02/02".
    for (int row = 0; row < 20; ++row)
        rows.push_back({textCell("0" + std::to_string(row % 9 + 1) + "/02"),
                        textCell("Item " + std::to_string(row)), textCell("12.50")});
    vx::StoredDocument record;
    record.id = vx::Uuid::random();
    record.sourceFileName = "Statement " + std::to_string(number) + ".pdf";
    record.document.id = vx::Uuid::random();
    record.document.sourceName = record.sourceFileName;
    vx::Page page;
    page.tables = {vx::makeExtractedTable(vx::Uuid::random(), {0}, std::nullopt, std::move(rows), 0,
                                          false, std::nullopt)};
    record.document.pages = {page};
    return record;
}

struct Window {
    vx::InMemorySettings settings;
    vx::InMemorySettings providerSettings;
    // Must stay above the provider, whose initializer uses it; members are initialized in the
    // order they are declared. The random id gives each window its own folder.
    fs::path folder = fs::temp_directory_path() / ("vx-window-bench-" + vx::Uuid::random().text());
    vx::LayaModelProvider provider{{128}, "e8", providerSettings, folder / "models"};
    std::unique_ptr<vx::Application> app;
    // Obtained from the application and not deleted here. It is null until the constructor has
    // made the window.
    vx::MainWindow* window = nullptr;
    // Kept as a member because the constructor needs its document and table ids after the library
    // has been given a copy.
    vx::StoredDocument statement = longStatement();

    Window() {
        vx::Application::DocumentFactories factories;
        // The callback captures this object and uses its settings, so the object must not move and
        // must outlive the application.
        factories.makeWorkspace = [this](const vx::StoredDocument& record, auto original,
                                         auto persist) -> std::shared_ptr<vx::DocumentWorkspace> {
            return vx::Workspace::create(record, std::move(original), std::move(persist),
                                         vx::WorkspaceServices::ofProcess(settings));
        };
        factories.makeView = [](vx::DocumentWorkspace& workspace) -> QWidget* {
            // The reference cast throws if the workspace is of another type. The view takes shared
            // ownership through shared_from_this, which needs a workspace already held by a shared
            // pointer, as the factory above returns.
            auto& own = dynamic_cast<vx::Workspace&>(workspace);
            return new vx::DocumentWorkspaceView(
                own.shared_from_this(),
                [](std::shared_ptr<vx::Workspace> shown, QWidget* parent) -> QWidget* {
                    return new vx::StatementPane(std::move(shown), parent);
                });
        };
        app = std::make_unique<vx::Application>(
            settings, provider, std::move(factories),
            vx::DocumentStore(folder / "Library", folder / "folders.json"));
        std::vector<vx::StoredDocument> records{statement};
        // Starts at 1 because the long statement is already in the list, which makes 1,000 records
        // in all.
        for (int number = 1; number < libraryDocuments; ++number)
            records.push_back(smallDocument(number));
        app->library().setItems(records);
        window = app->newWindow();
        window->show();
        window->activateWindow();
        // The statement has to be selected before workspace() is used below, as the result is
        // dereferenced without a check.
        app->library().setSelection({statement.id});
        QApplication::processEvents();
        // Row 1 is the first below the heading, and holding Down continues from there.
        workspace()->selectCell(statement.document.pages[0].tables[0].id,
                                vx::CellRef{statement.document.pages[0].tables[0].id, 1, 1});
        QApplication::processEvents();
    }
    ~Window() {
        // The application goes first, so it is no longer there when the folder is removed. Its
        // settings and provider are members and are still alive at this point. Errors in the
        // removal are ignored because a destructor must not throw.
        app.reset();
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    // The window shows the program's own workspace, made by the factory above.
    vx::Workspace* workspace() const { return static_cast<vx::Workspace*>(window->workspace()); }

    // The step runs at once, and processing events afterwards brings in the repaints it posted.
    // Anything a caller wants left out of the time has to be done before the call.
    static double timed(const std::function<void()>& step) {
        const auto start = Clock::now();
        step();
        QApplication::processEvents();
        return std::chrono::duration<double>(Clock::now() - start).count();
    }
    double holdDown() {
        // Looked up before the timing starts, so the search through the child widgets is not
        // measured.
        auto* grid = window->findChild<vx::TableGrid*>();
        return timed([grid] {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Down, {}, {}, true);
            QApplication::sendEvent(grid, &press);
        });
    }
    double switchTab(vx::PanelTab tab) {
        return timed([this, tab] { workspace()->setPanelTab(tab); });
    }
    // A line edit inserts the text the event carries, not the key's name, so a letter needs both.
    // Backspace works by its key and is sent with empty text.
    double type(Qt::Key key, const QString& text) {
        QLineEdit* field = window->documentList()->searchField();
        return timed([field, key, text] {
            QKeyEvent press(QEvent::KeyPress, key, {}, text);
            QApplication::sendEvent(field, &press);
        });
    }
};

// Holds the window by pointer, so main can drop it without first building one.
std::unique_ptr<Window>& sharedWindow() {
    static std::unique_ptr<Window> window;
    return window;
}

// Builds the window on the first call, which the benchmarks make before their timing loops.
Window& window() {
    if (!sharedWindow())
        sharedWindow() = std::make_unique<Window>();
    return *sharedWindow();
}

void BM_WindowHoldDown(benchmark::State& state) {
    Window& w = window();
    // Brings the table's tab to the front and lets it settle before the first press. At one row
    // for each press, 2,000 presses from row 1 end at row 2001 of 5,000.
    w.workspace()->setPanelTab(vx::PanelTab::tables);
    QApplication::processEvents();
    std::vector<double> times;
    for (auto _ : state) {
        times.push_back(w.holdDown());
        state.SetIterationTime(times.back());
    }
    vx::bench::reportPercentiles(state, std::move(times));
}
BENCHMARK(BM_WindowHoldDown)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2000);

void BM_WindowTabSwitch(benchmark::State& state) {
    Window& w = window();
    // The cycle ends on the tables tab, so going round from the last entry to the first is also a
    // real change. Sixty iterations make 20 full rounds.
    const vx::PanelTab cycle[] = {vx::PanelTab::text, vx::PanelTab::statement,
                                  vx::PanelTab::tables};
    std::vector<double> times;
    std::size_t next = 0;
    for (auto _ : state) {
        times.push_back(w.switchTab(cycle[next++ % 3]));
        state.SetIterationTime(times.back());
    }
    // Puts the tables tab back in front for whatever runs next on the shared window.
    w.workspace()->setPanelTab(vx::PanelTab::tables);
    vx::bench::reportPercentiles(state, std::move(times));
}
BENCHMARK(BM_WindowTabSwitch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(60);

void BM_WindowSearchKeystroke(benchmark::State& state) {
    Window& w = window();
    std::vector<double> times;
    bool typed = false;
    for (auto _ : state) {
        // Types "s" and deletes it in turn, so the list is filtered and then restored. The
        // percentiles cover both kinds of key. The 200 iterations are an even number, so the last
        // one deletes the last letter typed.
        times.push_back(typed ? w.type(Qt::Key_Backspace, {}) : w.type(Qt::Key_S, "s"));
        typed = !typed;
        state.SetIterationTime(times.back());
    }
    vx::bench::reportPercentiles(state, std::move(times));
}
BENCHMARK(BM_WindowSearchKeystroke)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200);

} // namespace

int main(int argc, char** argv) {
    // Destroys the window and its application object before the QApplication inside runOffscreen
    // goes. If no benchmark built a window, the reset does nothing.
    return vx::bench::runOffscreen(argc, argv, [] { sharedWindow().reset(); });
}
