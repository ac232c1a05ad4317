#include "templates/StatementTemplate.h"

namespace vx {

StatementTemplate decodeStatementTemplate(std::string_view bytes) {
    auto object = json::parse(bytes);
    json::expectObject(object, "StatementTemplate");
    StatementTemplate result;
    result.id = json::required<std::string>(object, "id");
    result.country = json::required<std::string>(object, "country");
    result.json = std::move(object);
    return result;
}

} // namespace vx
