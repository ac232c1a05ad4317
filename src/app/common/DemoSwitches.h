#pragma once

// The switches of demonstration runs: with VX_ENABLE_DEMO_HOOKS or
// VX_TEST_HARNESS in the environment (any value, also an empty one), the
// library, the main window and the workspace arrange themselves from settings
// whose keys begin "VXDemo". The environment is looked at on every call.

#include <array>
#include <optional>

#include "core/Json.h"
#include "platform/settings/Settings.h"

namespace vx {

// True while either variable is present.
bool demoHooksEnabled();

// Which columns of the main window's split view show at first.
enum class DemoColumnVisibility { all, doubleColumn, detailOnly };

template <> struct EnumTraits<DemoColumnVisibility> {
    static constexpr std::array<EnumEntry<DemoColumnVisibility>, 3> entries{{
        {DemoColumnVisibility::all, "all"},
        {DemoColumnVisibility::doubleColumn, "double"},
        {DemoColumnVisibility::detailOnly, "detail"},
    }};
};

// Nothing unless the hooks are on and "VXDemoColumns" holds "all", "double" or
// "detail" exactly.
std::optional<DemoColumnVisibility> demoColumnVisibility(const Settings& settings);

} // namespace vx
