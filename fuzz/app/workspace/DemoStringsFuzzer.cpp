// The texts of the demonstration settings: any bytes give a cell, keys and
// grid edits or nothing, and every grid value is a finite number.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/workspace/DemoHooks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    vx::DemoHooks::parseInteger(text);
    vx::DemoHooks::parseSelection(text);
    const auto keys = vx::DemoHooks::parseKeys(text);
    if (keys.size() > size)
        std::abort();
    for (const auto& [name, value] : vx::DemoHooks::parseGrid(text))
        if (name.empty() || !std::isfinite(value))
            std::abort();
    return 0;
}
