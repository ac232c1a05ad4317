/*
 * Reads a transform's six numbers off the operand stack, last first, with zero wherever none pops.
 */
#include "ingest/ContentOperands.h"

namespace vx::ingest {

pdf::AffineTransform popMatrixOrZeros(pdf::OperandStack& operands) {
    std::array<double, 6> v{};
    for (std::size_t i = 6; i-- > 0;)
        v[i] = operands.popNumber().value_or(0);
    return {v[0], v[1], v[2], v[3], v[4], v[5]};
}

} // namespace vx::ingest
