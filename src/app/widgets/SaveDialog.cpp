/*
 * Runs the save dialog and remembers, for the life of the process, the folder it was last accepted
 * in. chooseSaveFile builds the filter and default suffix from the suggested name's extension,
 * opens in lastExportFolder and stores the chosen file's parent there, so the next call starts
 * where this one ended.
 */
#include "app/widgets/SaveDialog.h"

#include <QFileDialog>
#include <QMimeDatabase>
#include <QStandardPaths>

namespace vx {

namespace {

std::optional<std::filesystem::path>& lastFolder() {
    static std::optional<std::filesystem::path> folder;
    return folder;
}

QString extensionOf(const std::string& name) {
    const QString text = QString::fromStdString(name);
    const qsizetype dot = text.lastIndexOf(QLatin1Char('.'));
    // A leading dot doesn't count as an extension: ".csv" gives none, while "a.tar.gz" gives "gz".
    return dot > 0 ? text.mid(dot + 1) : QString();
}

} // namespace

std::filesystem::path lastExportFolder() {
    if (lastFolder())
        return *lastFolder();
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString();
}

void setLastExportFolder(const std::filesystem::path& folder) {
    lastFolder() = folder;
}

QString saveFilter(const SaveDialogRequest& request) {
    const QString extension = extensionOf(request.suggestedName);
    const QMimeType type =
        QMimeDatabase().mimeTypeForName(QString::fromStdString(request.contentType));
    // A MIME type unknown to the database, or one without a description, falls back to the
    // extension in capitals, as in "CSV (*.csv)".
    QString label = type.isValid() ? type.comment() : QString();
    if (label.isEmpty())
        label = extension.toUpper();
    if (extension.isEmpty())
        return QStringLiteral("%1 (*)").arg(label);
    return QStringLiteral("%1 (*.%2)").arg(label, extension);
}

std::optional<std::filesystem::path> chooseSaveFile(QWidget* parent,
                                                    const SaveDialogRequest& request) {
    QFileDialog dialog(parent, request.title);
    dialog.setObjectName(QStringLiteral("saveDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(saveFilter(request));
    const QString extension = extensionOf(request.suggestedName);
    // The suffix is added when the user types a name without one.
    if (!extension.isEmpty())
        dialog.setDefaultSuffix(extension);
    dialog.setDirectory(QString::fromStdString(lastExportFolder().string()));
    dialog.selectFile(QString::fromStdString(request.suggestedName));
    // ReadOnly is how Qt's dialog withholds the creation of folders.
    dialog.setOption(QFileDialog::ReadOnly, !request.canCreateDirectories);
    dialog.setWindowModality(Qt::WindowModal);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    const std::filesystem::path chosen = dialog.selectedFiles().front().toStdString();
    // Reached only on acceptance, so cancelling leaves the remembered folder as it was.
    setLastExportFolder(chosen.parent_path());
    return chosen;
}

} // namespace vx
