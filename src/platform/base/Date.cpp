/*
 * Reads the system clock and shifts it to Date's 2001 epoch.
 */
#include "platform/base/Date.h"

namespace vx {

Date Date::now() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    return fromUnixSeconds(std::chrono::duration<double>(since).count());
}

} // namespace vx
