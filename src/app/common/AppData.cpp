#include "app/common/AppData.h"

#include <system_error>

namespace vx::AppData {

namespace fs = std::filesystem;

std::vector<fs::path> folders() {
    std::vector<fs::path> result;
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (!error)
        result.push_back(program.parent_path() / folderName);
#ifdef VX_APP_DATA_SOURCE_FOLDER
    result.emplace_back(VX_APP_DATA_SOURCE_FOLDER);
#endif
    return result;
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
