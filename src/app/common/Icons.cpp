#include "app/common/Icons.h"

#include <string>

#include <QString>

#include "app/common/AppData.h"

namespace vx::Icons {

namespace {

std::optional<std::filesystem::path> iconFile(std::string_view symbol) {
    return AppData::file("icons/" + std::string(symbol) + ".svg");
}

} // namespace

bool has(std::string_view symbol) {
    return iconFile(symbol).has_value();
}

QIcon icon(std::string_view symbol) {
    const auto path = iconFile(symbol);
    if (!path)
        return {};
    // QIcon renders SVG files through the Qt SVG image plugin.
    return QIcon(QString::fromStdString(path->string()));
}

} // namespace vx::Icons
