/*
 * Builds the registry's two errors and gives access to one shared registry. The lookups and
 * loaders answer with empty lists, empty optionals or default templates, and the registering and
 * removing methods change nothing.
 */
#include "tablebuilder/TemplateRegistry.h"

namespace vx {

TemplateRegistryError::TemplateRegistryError(Code code, std::string id, const std::string& message)
    : Error(message)
    , code_(code)
    , id_(std::move(id)) {}

TemplateRegistryError TemplateRegistryError::templateNotFound(std::string id) {
    // The message must be built before the id is moved into the error on the next line; afterwards
    // the id's text could be gone.
    const auto message = "Template with id '" + id + "' was not found.";
    return {Code::templateNotFound, std::move(id), message};
}

TemplateRegistryError TemplateRegistryError::invalidData() {
    // No template is known at this point, so the error carries an empty id.
    return {Code::invalidData, {}, "Invalid UTF-8 data provided for template."};
}

TemplateRegistry::TemplateRegistry(std::vector<StatementTemplate>, bool) {}
TemplateRegistry& TemplateRegistry::shared() {
    // Built on the first call, which C++ makes safe when threads race for it. Callers get a
    // reference to the same object, so it must not be treated as their own copy.
    static TemplateRegistry registry;
    return registry;
}
std::optional<StatementTemplate> TemplateRegistry::templateWithId(const std::string&) const {
    return {};
}
std::vector<StatementTemplate> TemplateRegistry::allTemplates() const {
    return {};
}
std::vector<StatementTemplate> TemplateRegistry::templatesForCountry(std::string_view) const {
    return {};
}
void TemplateRegistry::registerTemplate(StatementTemplate, bool) {}
StatementTemplate TemplateRegistry::registerTemplateJSON(std::string_view, bool) {
    return {};
}
StatementTemplate TemplateRegistry::registerTemplateJSON(const std::filesystem::path&, bool) {
    return {};
}
std::vector<StatementTemplate> TemplateRegistry::loadTemplateDirectory(const std::filesystem::path&,
                                                                       bool, bool) {
    return {};
}
void TemplateRegistry::removeAllTemplates() {}
void TemplateRegistry::loadResourceTemplates(bool) {}
std::optional<StatementTemplate> TemplateRegistry::testTemplateWithId(const std::string&) {
    return {};
}
std::vector<std::filesystem::path> TemplateRegistry::resourceTemplateFolders() {
    return {};
}
void TemplateRegistry::store(StatementTemplate) {}

} // namespace vx
