#pragma once

// The running application: the one library model of the process, its main
// windows, the acknowledgements and keyboard-shortcuts windows (each made at
// most once and raised when asked again), the settings dialog, the import of
// files given on the command line, and the latency harness's event filter
// while the harness is on.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>

#include "app/shell/MainWindow.h"
#include "library/DocumentStore.h"

namespace vx {

class AcknowledgementsWindow;
class LibraryModel;
class LayaModelProvider;
class Settings;
class SettingsDialog;
class ShortcutsWindow;

class Application : public QObject {
public:
    // What makes the workspace and the view of an opened document; empty ones
    // take the defaults.
    struct DocumentFactories {
        WorkspaceFactory makeWorkspace;
        DocumentViewFactory makeView;
    };

    // Makes the library model on `settings` and `provider`, over `store` when
    // one is given (else the model opens the library of the process).
    Application(Settings& settings, LayaModelProvider& provider, DocumentFactories factories,
                std::optional<DocumentStore> store = std::nullopt);
    ~Application() override;

    // The settings file of the application: INI form in
    // $XDG_CONFIG_HOME/vellumark/ (or ~/.config/vellumark/).
    static std::filesystem::path settingsFile();
    // Points the toolkit's own settings (the file dialog's recent folders and
    // view) into the folder of `settingsFile`, so that nothing is written
    // beside the program's folders. Called once, before any dialog is shown.
    static void keepToolkitSettingsWithOurs();
    // The files among the program's arguments, without "-VXLibraryPath DIR".
    static std::vector<std::filesystem::path>
    openedFiles(const std::vector<std::string>& arguments);

    LibraryModel& library() const { return *library_; }
    MainWindow* newWindow();
    const std::vector<QPointer<MainWindow>>& windows() const { return windows_; }
    // Each file imported by its own call, as files opened with the application are.
    void importOpenedFiles(const std::vector<std::filesystem::path>& files);
    // Files that a later start of the program on this library handed over:
    // the first main window comes to the front and the files are imported.
    void openHandedOverFiles(const std::vector<std::filesystem::path>& files);

    AcknowledgementsWindow* showAcknowledgements();
    ShortcutsWindow* showShortcuts();
    SettingsDialog* showSettings();
    // Tells every open document's workspace that the stored date order changed.
    void storedDateOrderChanged();

    // True while the harness's event filter is installed.
    bool perfFilterInstalled() const { return perfFilter_ != nullptr; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    MainWindow::Services windowServices();

    Settings& settings_;
    LayaModelProvider& provider_;
    DocumentFactories factories_;
    std::unique_ptr<LibraryModel> library_;
    std::vector<QPointer<MainWindow>> windows_;
    QPointer<AcknowledgementsWindow> acknowledgements_;
    QPointer<ShortcutsWindow> shortcuts_;
    QPointer<SettingsDialog> settingsDialog_;
    QObject* perfFilter_ = nullptr;
};

} // namespace vx
