#pragma once

// What this process has mapped: the libraries it has loaded and the files it
// reads through memory, as /proc/self/maps lists them.

#include <fstream>
#include <string>
#include <string_view>

namespace vx::testing {

// Whether any mapping's path contains `part`.
inline bool mappedInThisProcess(std::string_view part) {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find(part) != std::string::npos)
            return true;
    return false;
}

} // namespace vx::testing
