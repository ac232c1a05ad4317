#pragma once

// The driver's seams bound to the real extraction pipeline and statement
// analysis.

#include "pipeline/PipelineOptions.h"
#include "vx-extract/Driver.h"

namespace vx::extractdriver {

DriverSeams pipelineSeams();

// The default options with the process-wide PP-OCR reader when it is installed.
PipelineOptions driverOptions();

} // namespace vx::extractdriver
