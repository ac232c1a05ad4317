#pragma once

// The one save dialog of every export: it starts in the folder of the last
// export this run, offers only the file type being written and proposes the
// suggested name.

#include <filesystem>
#include <optional>
#include <string>

#include <QString>

class QWidget;

namespace vx {

struct SaveDialogRequest {
    QString title;
    std::string suggestedName;
    std::string contentType; // the MIME type written, e.g. "text/csv"
    bool canCreateDirectories = true;
};

// A modal save dialog over `parent`; the chosen file, or nothing when cancelled.
std::optional<std::filesystem::path> chooseSaveFile(QWidget* parent,
                                                    const SaveDialogRequest& request);

// The folder the next save dialog starts in: the last chosen file's folder, or
// the user's documents folder before the first export.
std::filesystem::path lastExportFolder();
void setLastExportFolder(const std::filesystem::path& folder);

// "Excel workbook (*.xlsx)": the file type of the request, named from its MIME
// type and matched by the suggested name's extension.
QString saveFilter(const SaveDialogRequest& request);

} // namespace vx
