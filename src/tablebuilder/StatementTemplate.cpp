/*
 * Answers any text with a value-initialised template, without reading it.
 */
#include "tablebuilder/StatementTemplate.h"

namespace vx {

StatementTemplate decodeStatementTemplate(std::string_view) {
    return {};
}

} // namespace vx
