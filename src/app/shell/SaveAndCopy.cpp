#include "app/shell/SaveAndCopy.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMimeData>
#include <QMimeDatabase>
#include <QPushButton>

namespace vx::SaveAndCopy {

namespace {

// "Excel workbook (*.xlsx)" from the MIME type the request allows.
QString filterFor(const ExportFlows::SaveRequest& request) {
    const QMimeType type =
        QMimeDatabase().mimeTypeForName(QString::fromStdString(request.contentType));
    const QString name = QString::fromStdString(request.suggestedName);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot >= 0 ? name.mid(dot + 1) : QString();
    const QString label =
        type.isValid() && !type.comment().isEmpty() ? type.comment() : extension.toUpper();
    return QStringLiteral("%1 (*.%2)").arg(label, extension);
}

} // namespace

ExportFlows::ChooseDestination saveDialog(QWidget* parent) {
    return
        [parent](const ExportFlows::SaveRequest& request) -> std::optional<std::filesystem::path> {
            QFileDialog dialog(parent);
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.setFileMode(QFileDialog::AnyFile);
            dialog.setNameFilter(filterFor(request));
            dialog.selectFile(QString::fromStdString(request.suggestedName));
            const QString name = QString::fromStdString(request.suggestedName);
            const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
            if (dot >= 0)
                dialog.setDefaultSuffix(name.mid(dot + 1));
            dialog.setOption(QFileDialog::ReadOnly, !request.canCreateDirectories);
            dialog.setWindowModality(Qt::WindowModal);
            if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
                return std::nullopt;
            return std::filesystem::path(dialog.selectedFiles().front().toStdString());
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
    if (question.cancelDefault) {
        box.setDefaultButton(cancel);
        box.setEscapeButton(cancel);
    }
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
