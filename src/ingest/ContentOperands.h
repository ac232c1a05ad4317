#pragma once

// Operand reading shared by the content-stream interpreters of the reader.

#include <array>
#include <optional>

#include "platform/pdf/ContentStream.h"
#include "platform/pdf/PdfGeometry.h"

namespace vx::ingest {

// Six numbers a b c d e f; each one that cannot be popped counts as 0.
pdf::AffineTransform popMatrixOrZeros(pdf::OperandStack& operands);

// N numbers in stream order; nothing as soon as one cannot be popped.
template <std::size_t N>
std::optional<std::array<double, N>> popNumbers(pdf::OperandStack& operands) {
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
