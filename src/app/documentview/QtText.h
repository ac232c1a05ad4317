#pragma once

// The model's UTF-8 texts as Qt strings.

#include <string>

#include <QString>

namespace vx {

inline QString qtext(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace vx
