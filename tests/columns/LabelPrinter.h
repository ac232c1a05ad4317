#pragma once

#include <ostream>

#include "columns/ColumnRoleQuestion.h"

namespace vx::ColumnRoleQuestion {

// Failing expectations print labels by name.
inline void PrintTo(Label label, std::ostream* out) {
    *out << rawValue(label);
}

} // namespace vx::ColumnRoleQuestion
