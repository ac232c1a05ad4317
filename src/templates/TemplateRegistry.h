#pragma once

// Every statement template the application knows, by id. The shared registry
// is filled once per process from the template folder among the resources;
// templates may also be registered at run time. Nothing is written to disk.
// Each registry guards its map with its own lock; returned templates are copies.

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Error.h"
#include "templates/StatementTemplate.h"
#include "templates/TemplateValidation.h"

namespace vx {

class TemplateRegistryError : public Error {
public:
    enum class Code { templateNotFound, invalidData };

    static TemplateRegistryError templateNotFound(std::string id);
    static TemplateRegistryError invalidData();

    Code code() const { return code_; }
    const std::string& id() const { return id_; }

    friend bool operator==(const TemplateRegistryError& a, const TemplateRegistryError& b) {
        return a.code_ == b.code_ && a.id_ == b.id_;
    }

private:
    TemplateRegistryError(Code code, std::string id, const std::string& message);
    Code code_;
    std::string id_;
};

class TemplateRegistry {
public:
    // The folder name of test templates, and the id prefix that marks them.
    static constexpr std::string_view testFolderName = "test";
    static constexpr std::string_view testIdPrefix = "test_";

    TemplateRegistry() = default;
    // Throws the first validation error when `validate` is set; a later
    // template with an id already given replaces the earlier one.
    TemplateRegistry(std::vector<StatementTemplate> templates, bool validate);

    TemplateRegistry(const TemplateRegistry&) = delete;
    TemplateRegistry& operator=(const TemplateRegistry&) = delete;

    // The process-wide registry, created and filled from the resources on
    // first use. Test templates are loaded too when the environment variable
    // VX_TEST_PROCESS is set and not empty at that moment, as the test
    // programs' main sets it.
    static TemplateRegistry& shared();

    // Exact id; ids starting with "test_" fall back to reading the test folders.
    std::optional<StatementTemplate> templateWithId(const std::string& id) const;
    // Ascending by id.
    std::vector<StatementTemplate> allTemplates() const;
    // Country compared upper-cased on both sides; ascending by id.
    std::vector<StatementTemplate> templatesForCountry(std::string_view country) const;

    // With `validate`, a template that breaks a rule throws its
    // TemplateValidationError and is not stored.
    void registerTemplate(StatementTemplate statementTemplate, bool validate);
    // Text that is not valid UTF-8 throws TemplateRegistryError::invalidData;
    // TemplateDecodingError and TemplateValidationError pass on unchanged.
    // Nothing is stored on failure.
    StatementTemplate registerTemplateJSON(std::string_view text, bool validate);
    // Reads the whole file (a regular file of at most 4 MiB); a read error
    // throws FileError naming the file.
    StatementTemplate registerTemplateJSON(const std::filesystem::path& file, bool validate);

    // Loads every template file below `folder` (recursively, hidden entries
    // skipped, test subfolders only with `includeTestTemplates`), in path
    // order. Never fails: a file that cannot be read, decoded or (with
    // `validate`) validated is skipped.
    std::vector<StatementTemplate> loadTemplateDirectory(const std::filesystem::path& folder,
                                                         bool validate, bool includeTestTemplates);
    void removeAllTemplates();
    // Tries the template folders in order and stops at the first that yields a template.
    void loadResourceTemplates(bool includeTestTemplates);

    // Reads the test folders afresh; stores nothing.
    static std::optional<StatementTemplate> testTemplateWithId(const std::string& id);

    // The folders loadResourceTemplates tries, in order (only existing ones are read).
    static std::vector<std::filesystem::path> resourceTemplateFolders();

private:
    void store(StatementTemplate statementTemplate);

    mutable std::mutex lock_;
    std::map<std::string, StatementTemplate> registeredTemplates_;
};

} // namespace vx
