// vx-sample-statement: writes the small statement PDF bundled with the program,
// so that the development driver has a known document to read.

#include <cstdio>
#include <exception>
#include <filesystem>

#include "export/ExportFlows.h"
#include "statementpdf/StatementPdf.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: vx-sample-statement OUT.pdf\n", stderr);
        return 2;
    }
    try {
        const std::filesystem::path out = argv[1];
        if (out.has_parent_path())
            std::filesystem::create_directories(out.parent_path());
        vx::ExportFlows::writeAtomically(
            out, vx::bytesOf(vx::StatementPdf::write(vx::StatementPdf::sampleStatement())));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "vx-sample-statement: %s\n", error.what());
        return 1;
    }
    return 0;
}
