// vellumark: the desktop application. Files given on the command line are
// imported into the library, one by one, as files opened with the program are.
// While the program already runs on the same library, the files are handed to
// it instead and this process ends.

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <QApplication>
#include <QString>

#include "app/common/QSettingsStore.h"
#include "app/documentview/DocumentWorkspaceView.h"
#include "app/model/LibraryModel.h"
#include "app/shell/Application.h"
#include "app/shell/InstanceChannel.h"
#include "app/statement/StatementPane.h"
#include "app/workspace/Workspace.h"
#include "laya/LayaModelProvider.h"
#include "platform/base/FreedMemory.h"

int main(int argc, char** argv) {
    vx::FreedMemory::keepForReuse();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vellumark"));
    QApplication::setApplicationDisplayName(QStringLiteral("Vellumark"));
    QApplication::setDesktopFileName(QStringLiteral("invalid.vellumark.Vellumark"));
    vx::Application::keepToolkitSettingsWithOurs();

    vx::QSettingsStore settings(QString::fromStdString(vx::Application::settingsFile().string()));
    // The document window shows the open document's workspace: the page beside its results.
    vx::Application::DocumentFactories factories;
    factories.makeWorkspace = [&settings](const vx::StoredDocument& record,
                                          std::optional<std::filesystem::path> original,
                                          std::function<void(const vx::StoredDocument&)> persist)
        -> std::shared_ptr<vx::DocumentWorkspace> {
        return vx::Workspace::create(record, std::move(original), std::move(persist),
                                     vx::WorkspaceServices::ofProcess(settings));
    };
    factories.makeView = [](vx::DocumentWorkspace& workspace) -> QWidget* {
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

    std::vector<std::string> arguments;
    for (const QString& argument : QApplication::arguments())
        arguments.push_back(argument.toStdString());
    const std::vector<std::filesystem::path> files = vx::Application::openedFiles(arguments);

    // A library that cannot be opened is reported by the library model, which
    // tries again; without one there is nothing to share with another window.
    std::optional<vx::DocumentStore> store;
    try {
        store = vx::LibraryModel::openProcessStore(settings);
    } catch (const std::exception&) {
    }
    vx::InstanceChannel channel;
    if (const auto socket = store ? vx::InstanceChannel::socketPath(store->root) : std::nullopt) {
        std::vector<std::filesystem::path> absolute;
        for (const auto& file : files) {
            std::error_code error;
            const std::filesystem::path full = std::filesystem::absolute(file, error);
            absolute.push_back(error ? file : full);
        }
        switch (channel.start(*socket, absolute)) {
        case vx::InstanceChannel::Start::handedOver:
            for (const auto& file : absolute)
                if (!vx::OpenRequest::sendable(file))
                    std::fprintf(stderr,
                                 "vellumark: \"%s\" was not passed to the window already open "
                                 "on this library: its path is too long or not absolute.\n",
                                 file.c_str());
            return 0;
        case vx::InstanceChannel::Start::noAnswer:
            std::fprintf(stderr, "vellumark: the window already open on this library did not "
                                 "answer; the files were not imported.\n");
            return 1;
        case vx::InstanceChannel::Start::running:
            break;
        }
    }

    vx::Application app(settings, vx::sharedLayaModelProvider(settings), std::move(factories),
                        std::move(store));
    channel.setOpenFiles(
        [&app](std::vector<std::filesystem::path> handed) { app.openHandedOverFiles(handed); });

    vx::MainWindow* window = app.newWindow();
    window->show();
    app.importOpenedFiles(files);
    const int status = QApplication::exec();
    // A second OCR pass still reading finishes before the program ends.
    vx::Workspace::waitForRereads();
    return status;
}
