#pragma once

// The files that ship with the program: the acknowledgements, the sample
// statement and the icons. An installed program finds them in its data folder
// (share/vellumark); one run from its build tree falls back to the folder
// "vellumark-data" the build fills next to it, then to the source tree's data
// folder, which holds everything but the generated sample.

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace vx::AppData {

inline constexpr std::string_view folderName = "vellumark-data";
inline constexpr std::string_view acknowledgementsFileName = "Acknowledgements.md";
inline constexpr std::string_view sampleStatementFileName = "Sample Statement.pdf";

// The data folders searched, in order.
std::vector<std::filesystem::path> folders();
// The first regular file of that name in the data folders.
std::optional<std::filesystem::path> file(std::string_view name);

// The sample statement, when it is present.
std::optional<std::filesystem::path> sampleStatementURL();

} // namespace vx::AppData
