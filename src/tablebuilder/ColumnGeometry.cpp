/*
 * Hands out one shared pair of column functions, built on the first call and kept until the
 * program ends.
 */
#include "tablebuilder/ColumnGeometry.h"

#include "tablebuilder/ContinuationRegrid.h"
#include "tablebuilder/RoleInheritance.h"

namespace vx {

const ColumnGeometry& tableColumnGeometry() {
    static const ColumnGeometry geometry{&ContinuationRegrid::columnTextExtents,
                                         &RoleInheritance::columnMapByOverlap};
    return geometry;
}

} // namespace vx
