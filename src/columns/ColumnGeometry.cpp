/*
 * Binds two column functions into one shared object, built on the first call and returned by
 * reference.
 */
#include "columns/ColumnGeometry.h"

#include "columns/ContinuationRegrid.h"
#include "columns/RoleInheritance.h"

namespace vx {

const ColumnGeometry& tableColumnGeometry() {
    static const ColumnGeometry geometry{&ContinuationRegrid::columnTextExtents,
                                         &RoleInheritance::columnMapByOverlap};
    return geometry;
}

} // namespace vx
