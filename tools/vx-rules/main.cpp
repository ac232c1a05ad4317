// vx-rules: writes docs/rules.md from the rule catalogue to standard output,
// or, with --check FILE, says whether FILE is what it would write; --names
// lists the rules' names, one a line, to check a VX_RULES_OFF spelling against.

#include <fstream>
#include <iostream>
#include <sstream>
#include <string_view>

#include "vx-rules/RulesDocument.h"

namespace {

constexpr std::string_view usage =
    "usage: vx-rules [--check FILE | --names]\n"
    "  writes docs/rules.md from the rule catalogue to standard "
    "output; with --check, exits 1 when FILE differs from it; "
    "with --names, lists the rules' names and the groups', one a line\n";

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string_view(argv[1]) == "--names") {
        std::cout << vx::rulesdocument::names();
        return 0;
    }
    const std::string document = vx::rulesdocument::markdown();
    if (argc == 1) {
        std::cout << document;
        return 0;
    }
    if (argc != 3 || std::string_view(argv[1]) != "--check") {
        std::cerr << usage;
        return 2;
    }
    std::ifstream file(argv[2], std::ios::binary);
    if (!file) {
        std::cerr << "vx-rules: " << argv[2] << " cannot be read\n";
        return 1;
    }
    std::ostringstream committed;
    committed << file.rdbuf();
    if (committed.str() == document)
        return 0;
    std::cerr << argv[2]
              << " differs from the rule table (src/core/Rules.inc). Write it "
                 "again with:\n  build/dev/tools/vx-rules/vx-rules > docs/rules.md\n";
    return 1;
}
