#include "app/common/AppData.h"

#include <system_error>

#include "platform/base/ResourceFolders.h"

namespace vx::AppData {

namespace fs = std::filesystem;

std::vector<fs::path> folders() {
    // Run from the build tree: the data folder the build fills beside the
    // program, then the source tree's, which holds everything but the
    // generated sample.
    std::vector<fs::path> buildTree;
    if (const auto program = resources::programFile())
        buildTree.push_back(program->parent_path() / folderName);
#ifdef VX_APP_DATA_SOURCE_FOLDER
    buildTree.emplace_back(VX_APP_DATA_SOURCE_FOLDER);
#endif
    return resources::folders({}, buildTree);
}

std::optional<fs::path> file(std::string_view name) {
    for (const fs::path& folder : folders()) {
        const fs::path candidate = folder / name;
        std::error_code error;
        if (fs::is_regular_file(candidate, error))
            return candidate;
    }
    return std::nullopt;
}

std::optional<fs::path> sampleStatementURL() {
    return file(sampleStatementFileName);
}

} // namespace vx::AppData
