#pragma once

// A generated text-layer statement written into the temporary folder for the
// benchmarks of one process, and removed when it ends.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "statementpdf/StatementPdf.h"

namespace vx::bench {

class StatementFile {
public:
    StatementFile(int pages, int rowsPerPage)
        : path_(std::filesystem::temp_directory_path() /
                ("vx-bench-statement-" + std::to_string(pages) + "p-" + std::to_string(::getpid()) +
                 ".pdf")) {
        std::ofstream(path_, std::ios::binary) << StatementPdf::write(
            StatementPdf::generatedStatement(pages * rowsPerPage, rowsPerPage));
    }
    ~StatementFile() {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    StatementFile(const StatementFile&) = delete;
    StatementFile& operator=(const StatementFile&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

} // namespace vx::bench
