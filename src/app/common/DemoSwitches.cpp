/*
 * Gates demonstration settings behind the environment: with the hooks off, the column choice comes
 * back empty before the settings are read, whatever they hold.
 */
#include "app/common/DemoSwitches.h"

#include <cstdlib>

namespace vx {

bool demoHooksEnabled() {
    return std::getenv("VX_ENABLE_DEMO_HOOKS") != nullptr ||
           std::getenv("VX_TEST_HARNESS") != nullptr;
}

std::optional<DemoColumnVisibility> demoColumnVisibility(const Settings& settings) {
    if (!demoHooksEnabled())
        return std::nullopt;
    const auto text = settings.stringValue("VXDemoColumns");
    return text ? fromRaw<DemoColumnVisibility>(*text) : std::nullopt;
}

} // namespace vx
