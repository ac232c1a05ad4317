#pragma once

// Icons by the symbol names the views use ("plus", "xmark.circle", "folder",
// …): small SVG files of the data folder's "icons" folder, named after the
// symbol. An unknown symbol gives an empty icon.

#include <string_view>

#include <QIcon>

namespace vx::Icons {

QIcon icon(std::string_view symbol);
// True when the data folder holds a drawing for the symbol.
bool has(std::string_view symbol);

} // namespace vx::Icons
