/*
 * Ties one library model to the main windows and the auxiliary windows that work on it. The
 * constructor builds the model, starts its verdict sweep, adjusts the palette and only then
 * installs the event filters and the harness's hooks, so a QApplication must already exist. Main
 * windows receive their services as callbacks into this object, and a command given in a window
 * comes back here to open another window or dialog. Windows are held through QPointer because they
 * can be destroyed elsewhere, so code that uses them has to allow for null.
 */
#include "app/shell/Application.h"

#include <QApplication>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>

#include "app/common/AppData.h"
#include "app/common/DesignTokens.h"
#include "app/common/PerfHarness.h"
#include "app/model/LibraryModel.h"
#include "app/shell/SaveAndCopy.h"
#include "app/shell/Windows.h"

namespace vx {

namespace {

// Every left press passes here first; it starts a click measurement and goes
// on as usual. Qt's event timestamps are not on one clock, so the measurement
// starts when the press passes the filter.
class PerfEventFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Qt delivers a press to the QWindow and then to widgets inside it, and this filter sees
        // each delivery. isWindowType() is true for the QWindow only, so one press starts one
        // measurement.
        if (event->type() == QEvent::MouseButtonPress &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && watched->isWindowType())
            Perf::shared().beginClickMeasurement();
        return false;
    }
};

// The first visible main window.
QWidget* frontWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && qobject_cast<MainWindow*>(widget) != nullptr)
            return widget;
    return nullptr;
}

// Posts a press and a release to the widget under a point of the front window's central widget, or
// of the window itself when it has none. Both events run from the event loop after this returns.
void postClick(double x, double y) {
    QWidget* window = frontWindow();
    if (window == nullptr)
        return;
    window->activateWindow();
    window->raise();
    QWidget* content = window;
    if (auto* main = qobject_cast<QMainWindow*>(window); main && main->centralWidget())
        content = main->centralWidget();
    const QPointF local(x, y); // y from the top, as Qt counts it
    // childAt() gives null where no child lies, and the content widget then takes the click
    // itself.
    QWidget* target = content->childAt(local.toPoint());
    if (target == nullptr)
        target = content;
    // The event needs the target's own coordinates: for a target at (100, 40) in the content, a
    // click at (120, 50) becomes (20, 10).
    const QPointF point = target->mapFrom(content, local);
    const QPointF global = target->mapToGlobal(point);
    // postEvent() takes ownership of the event, so it has to come from the heap.
    QApplication::postEvent(target,
                            new QMouseEvent(QEvent::MouseButtonPress, point, global, Qt::LeftButton,
                                            Qt::LeftButton, Qt::NoModifier));
    QApplication::postEvent(target, new QMouseEvent(QEvent::MouseButtonRelease, point, global,
                                                    Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
}

void postDownKey(bool autoRepeat) {
    QWidget* target = QApplication::focusWidget();
    if (target == nullptr)
        target = QApplication::activeWindow();
    if (target == nullptr)
        target = frontWindow();
    if (target == nullptr)
        return;
    QApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, Qt::Key_Down,
                                                  Qt::KeypadModifier, QString(), autoRepeat));
}

void revealInFileManager(const std::filesystem::path& file) {
    QDesktopServices::openUrl(
        QUrl::fromLocalFile(QString::fromStdString(file.parent_path().string())));
}

// Holds the application palette's placeholder colour readable, as the palette
// the desktop gives comes and changes (a switch to or from dark).
void keepSecondaryTextReadable() {
    // Setting a palette makes Qt send ApplicationPaletteChange, which leads back here through
    // Application::eventFilter. The comparison ends that round once the colour needs no further
    // change.
    const QPalette current = QApplication::palette();
    const QPalette readable = DesignTokens::withReadablePlaceholder(current);
    if (readable != current)
        QApplication::setPalette(readable);
}

} // namespace

Application::Application(Settings& settings, LayaModelProvider& provider,
                         DocumentFactories factories, std::optional<DocumentStore> store)
    : settings_(settings)
    , provider_(provider)
    , factories_(std::move(factories)) {
    library_ = std::make_unique<LibraryModel>(std::move(store), settings_, provider_,
                                              SaveAndCopy::ask, revealInFileManager);
    library_->startVerdictSweep();
    keepSecondaryTextReadable();
    QApplication::instance()->installEventFilter(this);
    Perf::configure(settings_);
    Perf::Harness& harness = Perf::shared();
    harness.environment().postClick = postClick;
    harness.environment().postDownKey = postDownKey;
    if (harness.perfEnabled()) {
        // The application runs the filter installed last first, so this one sees a press before
        // Application::eventFilter does. It is a child of this object and is destroyed with it.
        perfFilter_ = new PerfEventFilter(this);
        QApplication::instance()->installEventFilter(perfFilter_);
    }
}

// The main windows hold a reference to the library model and callbacks into this object. Deleting
// them in the body comes before the members, library_ among them, are destroyed. Pointers to
// windows already gone are null, and deleting null does nothing.
Application::~Application() {
    for (const auto& window : windows_)
        delete window.data();
    delete acknowledgements_.data();
    delete shortcuts_.data();
    delete settingsDialog_.data();
}

bool Application::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ApplicationPaletteChange && watched == QApplication::instance())
        keepSecondaryTextReadable();
    return QObject::eventFilter(watched, event);
}

std::filesystem::path Application::settingsFile() {
    // GenericConfigLocation carries no organisation or application name, so the program's folder
    // is appended here.
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return std::filesystem::path(config.toStdString()) / "vellumark" / "vellumark.ini";
}

void Application::keepToolkitSettingsWithOurs() {
    const QString folder = QString::fromStdString(settingsFile().parent_path().string());
    // setPath() affects only QSettings objects made afterwards, and each format keeps its own
    // path, hence two calls.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder);
}

std::vector<std::filesystem::path>
Application::openedFiles(const std::vector<std::string>& arguments) {
    std::vector<std::filesystem::path> files;
    // Starts at 1 to pass over the program name. With {"app", "-VXLibraryPath", "/lib", "a.pdf"},
    // the option at 1 moves i to 2, the loop moves it to 3, and only "a.pdf" is kept. An option
    // without a folder at the end simply ends the loop.
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == "-VXLibraryPath") {
            ++i;
            continue;
        }
        files.emplace_back(arguments[i]);
    }
    return files;
}

MainWindow::Services Application::windowServices() {
    MainWindow::Services services;
    services.makeWorkspace = factories_.makeWorkspace;
    services.makeView = factories_.makeView;
    services.retryModel = [this] { provider_.startPreparing(); };
    services.commands.newWindow = [this] { newWindow()->show(); };
    // Closing goes through each window's close event, so a window can still refuse.
    services.commands.quit = [] { QApplication::closeAllWindows(); };
    services.commands.openAcknowledgements = [this] { showAcknowledgements(); };
    services.commands.openShortcuts = [this] { showShortcuts(); };
    services.commands.openSettings = [this] { showSettings(); };
    services.commands.sampleStatement = [] { return AppData::sampleStatementURL(); };
    return services;
}

MainWindow* Application::newWindow() {
    auto* window = new MainWindow(*library_, windowServices());
    // Drops entries of destroyed windows, so the list doesn't grow with each window opened and
    // closed. The new window is returned hidden; the caller shows it.
    std::erase_if(windows_, [](const QPointer<MainWindow>& entry) { return entry.isNull(); });
    windows_.emplace_back(window);
    return window;
}

void Application::importOpenedFiles(const std::vector<std::filesystem::path>& files) {
    for (const auto& file : files)
        library_->importFiles({file});
}

void Application::openHandedOverFiles(const std::vector<std::filesystem::path>& files) {
    for (const QPointer<MainWindow>& window : windows_) {
        if (window.isNull())
            continue;
        // Clears only the minimized bit, so a maximized or full-screen window comes back as it
        // was. When no window is left, the loop finds nothing and the files are still imported.
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
        window->show();
        window->raise();
        window->activateWindow();
        break;
    }
    importOpenedFiles(files);
}

namespace {

template <typename Window> Window* raise(Window* window) {
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

} // namespace

AcknowledgementsWindow* Application::showAcknowledgements() {
    // The pointer is null before the first request and again once the window has been destroyed;
    // in both cases a new one is made.
    if (acknowledgements_.isNull())
        acknowledgements_ =
            new AcknowledgementsWindow(AppData::file(AppData::acknowledgementsFileName));
    return raise(acknowledgements_.data());
}

ShortcutsWindow* Application::showShortcuts() {
    if (shortcuts_.isNull())
        shortcuts_ = new ShortcutsWindow;
    return raise(shortcuts_.data());
}

SettingsDialog* Application::showSettings() {
    if (settingsDialog_.isNull()) {
        settingsDialog_ = new SettingsDialog(
            settings_, [this] { return SettingsDialog::currentLibraryRoot(settings_); },
            [](const std::filesystem::path& folder) {
                QDesktopServices::openUrl(
                    QUrl::fromLocalFile(QString::fromStdString(folder.string())));
            });
        settingsDialog_->setDateOrderChanged([this] { storedDateOrderChanged(); });
    }
    return raise(settingsDialog_.data());
}

void Application::storedDateOrderChanged() {
    // The model is told before the workspaces. A window's workspace can be null, so it is checked
    // as well.
    library_->storedDateOrderChanged();
    for (const QPointer<MainWindow>& window : windows_)
        if (!window.isNull() && window->workspace() != nullptr)
            window->workspace()->storedDateOrderChanged();
}

} // namespace vx
