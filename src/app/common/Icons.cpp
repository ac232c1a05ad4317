#include "app/common/Icons.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include <QString>

#include "app/common/AppData.h"

namespace vx::Icons {

namespace {

// Each symbol is looked up in the data folders and read once per process:
// views draw their symbols on every repaint, which must not reach the disk.
struct IconShelf {
    std::mutex mutex;
    std::map<std::string, std::optional<std::filesystem::path>, std::less<>> files;
    std::map<std::string, QIcon, std::less<>> icons;
};

// Kept to the end of the process: the icons must not outlive the application
// object in a destructor of their own.
IconShelf& iconShelf() {
    static IconShelf* const shelf = new IconShelf;
    return *shelf;
}

std::optional<std::filesystem::path> iconFileLocked(IconShelf& shelf, std::string_view symbol) {
    if (const auto found = shelf.files.find(symbol); found != shelf.files.end())
        return found->second;
    auto file = AppData::file("icons/" + std::string(symbol) + ".svg");
    shelf.files.emplace(std::string(symbol), file);
    return file;
}

} // namespace

bool has(std::string_view symbol) {
    IconShelf& shelf = iconShelf();
    const std::lock_guard lock(shelf.mutex);
    return iconFileLocked(shelf, symbol).has_value();
}

QIcon icon(std::string_view symbol) {
    IconShelf& shelf = iconShelf();
    const std::lock_guard lock(shelf.mutex);
    if (const auto found = shelf.icons.find(symbol); found != shelf.icons.end())
        return found->second;
    const auto path = iconFileLocked(shelf, symbol);
    // QIcon renders SVG files through the Qt SVG image plugin; a shared icon
    // keeps the pictures it has drawn at each size.
    QIcon made = path ? QIcon(QString::fromStdString(path->string())) : QIcon();
    shelf.icons.emplace(std::string(symbol), made);
    return made;
}

} // namespace vx::Icons
