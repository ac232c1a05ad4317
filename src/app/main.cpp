// vellumark: the desktop application. Files given on the command line are
// imported into the library, one by one, as files opened with the program are.

#include <string>
#include <vector>

#include <QApplication>
#include <QString>

#include "app/common/QSettingsStore.h"
#include "app/shell/Application.h"
#include "laya/LayaModelProvider.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vellumark"));
    QApplication::setApplicationDisplayName(QStringLiteral("Vellumark"));
    QApplication::setDesktopFileName(QStringLiteral("vellumark"));

    vx::QSettingsStore settings(QString::fromStdString(vx::Application::settingsFile().string()));
    vx::Application app(settings, vx::sharedLayaModelProvider(settings), {});

    vx::MainWindow* window = app.newWindow();
    window->show();

    std::vector<std::string> arguments;
    for (const QString& argument : QApplication::arguments())
        arguments.push_back(argument.toStdString());
    app.importOpenedFiles(vx::Application::openedFiles(arguments));
    return QApplication::exec();
}
