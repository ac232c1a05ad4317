#pragma once

// The driver's seams bound to the real extraction pipeline and statement
// analysis.

#include "vx-extract/Driver.h"

namespace vx::extractdriver {

DriverSeams pipelineSeams();

} // namespace vx::extractdriver
