#pragma once

// Operand reading shared by the content-stream readers.

#include <array>
#include <cstddef>
#include <optional>

#include "platform/pdf/PdfGeometry.h"

namespace vx::ingest {

// Saved graphics states beyond this many are not kept: a hostile page nests
// without end.
inline constexpr std::size_t maxSavedStates = 256;

// N numbers in stream order; nothing as soon as one cannot be popped.
template <std::size_t N, typename Stack>
std::optional<std::array<double, N>> popNumbers(Stack& operands) {
    std::array<double, N> values{};
    for (std::size_t i = N; i-- > 0;) {
        auto v = operands.popNumber();
        if (!v)
            return std::nullopt;
        values[i] = *v;
    }
    return values;
}

} // namespace vx::ingest
