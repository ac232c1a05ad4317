// vellumark: the desktop application. Files given on the command line are
// imported into the library, one by one, as files opened with the program are.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QString>

#include "app/common/QSettingsStore.h"
#include "app/documentview/DocumentWorkspaceView.h"
#include "app/shell/Application.h"
#include "app/statement/StatementPane.h"
#include "app/workspace/Workspace.h"
#include "laya/LayaModelProvider.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vellumark"));
    QApplication::setApplicationDisplayName(QStringLiteral("Vellumark"));
    QApplication::setDesktopFileName(QStringLiteral("vellumark"));

    vx::QSettingsStore settings(QString::fromStdString(vx::Application::settingsFile().string()));
    // The document window shows the open document's workspace: the page beside its results.
    vx::Application::Parts parts;
    parts.makeWorkspace = [&settings](const vx::StoredDocument& record,
                                      std::optional<std::filesystem::path> original,
                                      std::function<void(const vx::StoredDocument&)> persist)
        -> std::shared_ptr<vx::DocumentWorkspace> {
        return vx::Workspace::create(record, std::move(original), std::move(persist),
                                     vx::WorkspaceServices::ofProcess(settings));
    };
    parts.makeView = [](vx::DocumentWorkspace& workspace) -> QWidget* {
        auto* own = dynamic_cast<vx::Workspace*>(&workspace);
        if (own == nullptr)
            return nullptr;
        // The Statement tab: the statement's transactions under its import verdict.
        return new vx::DocumentWorkspaceView(
            own->shared_from_this(),
            [](std::shared_ptr<vx::Workspace> shown, QWidget* parent) -> QWidget* {
                return new vx::StatementPane(std::move(shown), parent);
            });
    };
    vx::Application app(settings, vx::sharedLayaModelProvider(settings), std::move(parts));

    vx::MainWindow* window = app.newWindow();
    window->show();

    std::vector<std::string> arguments;
    for (const QString& argument : QApplication::arguments())
        arguments.push_back(argument.toStdString());
    app.importOpenedFiles(vx::Application::openedFiles(arguments));
    const int status = QApplication::exec();
    // A second OCR pass still reading finishes before the program ends.
    vx::Workspace::waitForRereads();
    return status;
}
