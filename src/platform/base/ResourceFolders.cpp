#include "platform/base/ResourceFolders.h"

#include <algorithm>
#include <system_error>

namespace vx::resources {

namespace fs = std::filesystem;

namespace {

// Both set by the build: the data folder as installed, relative to the folder
// of the installed programs, and the build tree the program was built in.
constexpr std::string_view installedDataFromProgram = VX_INSTALLED_DATA_FROM_PROGRAM;
constexpr std::string_view buildTreeFolder = VX_BUILD_TREE;

fs::path normalised(const fs::path& path) {
    std::error_code error;
    auto resolved = fs::weakly_canonical(path, error);
    return (error ? path : resolved).lexically_normal();
}

bool isInside(const fs::path& file, const fs::path& folder) {
    if (folder.empty())
        return false;
    const auto inner = normalised(file);
    auto outer = normalised(folder);
    // A folder written with a trailing separator has an empty last component.
    if (!outer.empty() && outer.filename().empty())
        outer = outer.parent_path();
    auto mismatch = std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end());
    return mismatch.first == outer.end();
}

} // namespace

std::optional<fs::path> programFile() {
    std::error_code error;
    auto program = fs::read_symlink("/proc/self/exe", error);
    if (error || program.empty())
        return std::nullopt;
    return program;
}

std::vector<fs::path> foldersFor(const fs::path& program, const fs::path& buildTree,
                                 std::string_view name,
                                 const std::vector<fs::path>& buildTreeFallbacks) {
    std::vector<fs::path> result;
    if (!program.empty()) {
        auto installed = (program.parent_path() / installedDataFromProgram).lexically_normal();
        if (!name.empty())
            installed /= name;
        result.push_back(std::move(installed));
    }
    if (!program.empty() && isInside(program, buildTree))
        result.insert(result.end(), buildTreeFallbacks.begin(), buildTreeFallbacks.end());
    return result;
}

std::vector<fs::path> folders(std::string_view name,
                              const std::vector<fs::path>& buildTreeFallbacks) {
    const auto program = programFile();
    if (!program)
        return {};
    return foldersFor(*program, fs::path(buildTreeFolder), name, buildTreeFallbacks);
}

} // namespace vx::resources
