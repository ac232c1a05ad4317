// vx-sample-statement: writes the small statement PDF bundled with the program,
// so that the development driver has a known document to read; with
// --template, a one-page statement in the layout of a statement template.

#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>

#include "TemplateStatement.h"
#include "export/ExportFlows.h"
#include "platform/base/RegularFile.h"
#include "statementpdf/StatementPdf.h"

int main(int argc, char** argv) {
    const bool byTemplate = argc == 4 && std::strcmp(argv[1], "--template") == 0;
    if (argc != 2 && !byTemplate) {
        std::fputs("usage: vx-sample-statement [--template TEMPLATE.json] OUT.pdf\n", stderr);
        return 2;
    }
    try {
        const std::filesystem::path out = argv[argc - 1];
        if (out.has_parent_path())
            std::filesystem::create_directories(out.parent_path());
        const std::string pdf = byTemplate
                                    ? vx::TemplateStatement::write(vx::decodeStatementTemplate(
                                          vx::readRegularFile(argv[2], 4 * 1024 * 1024)))
                                    : vx::StatementPdf::write(vx::StatementPdf::sampleStatement());
        vx::ExportFlows::writeAtomically(out, vx::bytesOf(pdf));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "vx-sample-statement: %s\n", error.what());
        return 1;
    }
    return 0;
}
