#include "app/shell/SaveAndCopy.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>

#include "app/widgets/SaveDialog.h"

namespace vx::SaveAndCopy {

ExportFlows::ChooseDestination saveDialog(QWidget* parent) {
    return [parent](const ExportFlows::SaveRequest& request) {
        return chooseSaveFile(parent, {QStringLiteral("Export"), request.suggestedName,
                                       request.contentType, request.canCreateDirectories});
    };
}

bool ask(const Question& question) {
    QMessageBox box(QMessageBox::Warning, QString::fromStdString(question.messageText),
                    QString::fromStdString(question.messageText), QMessageBox::NoButton,
                    QApplication::activeWindow());
    box.setInformativeText(QString::fromStdString(question.informativeText));
    QPushButton* confirm = box.addButton(QString::fromStdString(question.confirmButton),
                                         question.destructive ? QMessageBox::DestructiveRole
                                                              : QMessageBox::AcceptRole);
    QPushButton* cancel =
        box.addButton(QString::fromStdString(question.cancelButton), QMessageBox::RejectRole);
    // Return never confirms what destroys something: Cancel is the default.
    if (question.cancelDefault || question.destructive)
        box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == static_cast<QAbstractButton*>(confirm);
}

ShowError alert(QWidget* parent) {
    return [parent](const std::string& message) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Export failed"),
                        QString::fromStdString(message), QMessageBox::Ok, parent);
        box.exec();
    };
}

void runExport(const std::function<void()>& flow, const ShowError& showError) {
    try {
        flow();
    } catch (const std::exception& error) {
        showError(error.what());
    }
}

void putOnClipboard(const ExportFlows::ClipboardCopy& copy) {
    auto* data = new QMimeData;
    const QByteArray bytes = QByteArray::fromStdString(copy.text);
    for (const std::string& type : copy.types) {
        // The plain-text type goes through setText, so every reader finds it.
        if (type.rfind("text/plain", 0) == 0)
            data->setText(QString::fromStdString(copy.text));
        else
            data->setData(QString::fromStdString(type), bytes);
    }
    QGuiApplication::clipboard()->setMimeData(data);
}

} // namespace vx::SaveAndCopy
