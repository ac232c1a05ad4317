#pragma once

// Where the program's resource files are: the templates, the recognition
// models and the application's data. An installed program keeps them in
// "share/vellumark" beside its "bin" folder, and finds them from where it is
// run. A program run from the build tree it was built in falls back to the
// folders of that tree and of its sources; an installed one never does.

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace vx::resources {

// The running program's own file; nothing when it cannot be told.
std::optional<std::filesystem::path> programFile();

// The folders to look in for the resources of one kind (`name` within the data
// folder; empty for the data folder itself), in order: the installed data
// folder relative to `program`, then `buildTreeFallbacks` when `program` lies
// inside `buildTree`.
std::vector<std::filesystem::path>
foldersFor(const std::filesystem::path& program, const std::filesystem::path& buildTree,
           std::string_view name, const std::vector<std::filesystem::path>& buildTreeFallbacks);

// foldersFor the running program and the build tree it was built in.
std::vector<std::filesystem::path>
folders(std::string_view name, const std::vector<std::filesystem::path>& buildTreeFallbacks);

} // namespace vx::resources
