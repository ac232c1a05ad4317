#pragma once

// Operand reading shared by the content-stream interpreters of the reader.

#include <array>
#include <cstddef>
#include <optional>

#include "platform/pdf/ContentStream.h"
#include "platform/pdf/PdfGeometry.h"

namespace vx::ingest {

// Saved graphics states beyond this many are not kept by any interpreter of a
// content stream: a hostile page nests without end.
inline constexpr std::size_t maxSavedStates = 256;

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

// The text matrix and the text line matrix, moved the way the text-positioning
// operators move them.
struct TextMatrices {
    pdf::AffineTransform tm;
    pdf::AffineTransform tlm;

    void set(const pdf::AffineTransform& m) { tm = tlm = m; }
    // Td: the line matrix moves by (tx, ty) in text space; the text matrix follows.
    void moveLine(double tx, double ty) {
        tlm = pdf::AffineTransform::concat(pdf::AffineTransform::translation(tx, ty), tlm);
        tm = tlm;
    }
    // T*: the next line, `leading` below.
    void nextLine(double leading) { moveLine(0, -leading); }
    // The pen moves along the line by tx in text space.
    void advance(double tx) {
        tm = pdf::AffineTransform::concat(pdf::AffineTransform::translation(tx, 0), tm);
    }
};

} // namespace vx::ingest
