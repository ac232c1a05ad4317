// Template files are read from disk and may be registered from any text: any
// bytes must give a stored template or an Error, never a crash.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "templates/TemplateRegistry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    vx::TemplateRegistry registry;
    try {
        const auto stored = registry.registerTemplateJSON(text, true);
        if (registry.templateWithId(stored.id) != stored)
            __builtin_trap();
    } catch (const vx::Error&) {
        if (!registry.allTemplates().empty())
            __builtin_trap();
    }
    return 0;
}
