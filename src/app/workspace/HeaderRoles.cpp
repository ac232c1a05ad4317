/*
 * Passes the table and header row count straight to HeaderDetector and returns its guesses.
 */
#include "app/workspace/HeaderRoles.h"

#include "grid/HeaderDetector.h"

namespace vx {

std::vector<ColumnRoleGuess> rolesFromHeaderRows(const ExtractedTable& table, int headerRowCount) {
    return HeaderDetector::rolesFromHeaderText(table, headerRowCount);
}

} // namespace vx
