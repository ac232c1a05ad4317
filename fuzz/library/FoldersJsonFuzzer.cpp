// The folder-tree file is read at start-up: any bytes must give a tree or a
// DecodingError, and a tree that was read writes back to the same tree.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "library/DocumentStore.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    vx::FolderTree tree;
    try {
        tree = vx::decodeFolderTree(text);
    } catch (const vx::DecodingError&) {
        return 0;
    }
    if (!(vx::decodeFolderTree(vx::encodeFolderTree(tree)) == tree))
        std::abort();
    return 0;
}
