/*
 * Keeps statement templates in a map keyed by their id, and fills it from JSON or from templates
 * handed in at run time. JSON is decoded, then validated if asked, then passed to store, which
 * replaces an earlier entry with the same id. The shared registry loads once, on first use, from
 * the first resource folder that yields a template. Lookups copy entries out under the lock; an id
 * with the test prefix that is not registered is looked for on disk instead. File reading and
 * validation run before the lock is taken, so it covers only work on the map.
 */
#include "templates/TemplateRegistry.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <system_error>

#include "platform/base/RegularFile.h"
#include "platform/base/ResourceFolders.h"
#include "platform/text/Text.h"
#include "platform/text/UTF8Validity.h"
#include "templates/TemplateValidation.h"

namespace vx {

namespace {

namespace fs = std::filesystem;

// The installed program keeps its templates in this folder of its data folder;
// the source tree keeps them in the data folder of the module, whose absolute
// path the build fixes.
constexpr std::string_view templatesFolderName = "templates";
constexpr std::string_view sourceTreeFolder = "src/templates/data";
constexpr std::string_view buildSourceFolder = VX_TEMPLATE_SOURCE_FOLDER;
// Present and not empty in test programs (set by their main) and in the
// processes they start: test templates load only then.
constexpr const char* testProcessVariable = "VX_TEST_PROCESS";
// A template is a few kilobytes of JSON; anything far larger is not one and is not read.
constexpr std::uintmax_t maximumTemplateFileBytes = 4 * 1024 * 1024;

// A path without a final name counts as visible; the empty test also keeps front() from being
// called on an empty string.
bool isHidden(const fs::path& path) {
    const auto name = path.filename().string();
    return !name.empty() && name.front() == '.';
}

bool hasJSONExtension(const fs::path& path) {
    auto extension = path.extension().string();
    // The parameter is an unsigned char because std::tolower is undefined for negative values,
    // which a byte of a non-ASCII name can have as a plain char. ".JSON" and ".Json" both count.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".json";
}

// A folder named "test" between the root and the file marks a test template.
bool isInTestFolder(const fs::path& file, const fs::path& root) {
    // Compared by path text alone, relative to the root: with root "data", "data/test/de/a.json"
    // becomes "test/de/a.json", and its folder "test" marks it. A file merely called "test.json"
    // is not marked, nor is one whose root itself lies below a folder "test".
    const auto relative = file.lexically_normal().lexically_relative(root.lexically_normal());
    const auto folders = relative.parent_path();
    return std::any_of(folders.begin(), folders.end(), [](const fs::path& component) {
        return component == TemplateRegistry::testFolderName;
    });
}

// Turns a FileError into an empty result so that a directory load can skip the file; other
// exceptions pass through.
std::optional<std::string> readWholeFile(const fs::path& file) {
    try {
        return readRegularFile(file, maximumTemplateFileBytes);
    } catch (const FileError&) {
        return std::nullopt;
    }
}

bool isDirectory(const fs::path& path) {
    // The overload with an error code gives false for a missing path instead of throwing.
    std::error_code error;
    return fs::is_directory(path, error);
}

bool isTestRun() {
    const char* value = std::getenv(testProcessVariable);
    return value != nullptr && *value != '\0';
}

void sortById(std::vector<StatementTemplate>& templates) {
    std::sort(templates.begin(), templates.end(),
              [](const StatementTemplate& a, const StatementTemplate& b) { return a.id < b.id; });
}

} // namespace

TemplateRegistryError::TemplateRegistryError(Code code, std::string id, const std::string& message)
    : Error(message)
    , code_(code)
    , id_(std::move(id)) {}

TemplateRegistryError TemplateRegistryError::templateNotFound(std::string id) {
    // Built before `id` is moved from, since the text needs it.
    const auto message = "Template with id '" + id + "' was not found.";
    return {Code::templateNotFound, std::move(id), message};
}

TemplateRegistryError TemplateRegistryError::invalidData() {
    return {Code::invalidData, {}, "Invalid UTF-8 data provided for template."};
}

TemplateRegistry::TemplateRegistry(std::vector<StatementTemplate> templates, bool validate) {
    // When one template is refused the constructor throws, so no half-filled registry is left
    // behind.
    for (auto& statementTemplate : templates)
        registerTemplate(std::move(statementTemplate), validate);
}

TemplateRegistry& TemplateRegistry::shared() {
    static TemplateRegistry registry;
    static std::once_flag loaded;
    // Concurrent first callers wait here until loading has finished, so none gets a half-loaded
    // registry. If loading threw, the flag would stay unset and the next call would load again.
    std::call_once(loaded, [] { registry.loadResourceTemplates(isTestRun()); });
    return registry;
}

std::optional<StatementTemplate> TemplateRegistry::templateWithId(const std::string& id) const {
    {
        // The inner scope releases the lock before the test folders are read below, so file access
        // does not hold up other threads.
        const std::lock_guard guard(lock_);
        if (const auto found = registeredTemplates_.find(id); found != registeredTemplates_.end())
            return found->second;
    }
    if (id.starts_with(testIdPrefix))
        return testTemplateWithId(id);
    return std::nullopt;
}

std::vector<StatementTemplate> TemplateRegistry::allTemplates() const {
    const std::lock_guard guard(lock_);
    std::vector<StatementTemplate> templates;
    for (const auto& [id, statementTemplate] : registeredTemplates_)
        templates.push_back(statementTemplate);
    sortById(templates);
    return templates;
}

std::vector<StatementTemplate>
TemplateRegistry::templatesForCountry(std::string_view country) const {
    const auto wanted = text::uppercased(country);
    const std::lock_guard guard(lock_);
    std::vector<StatementTemplate> templates;
    for (const auto& [id, statementTemplate] : registeredTemplates_)
        if (text::uppercased(statementTemplate.country) == wanted)
            templates.push_back(statementTemplate);
    sortById(templates);
    return templates;
}

void TemplateRegistry::registerTemplate(StatementTemplate statementTemplate, bool validate) {
    // Validation comes before store, so a refused template leaves the map, and an earlier entry
    // with its id, as they were.
    if (validate)
        validateTemplate(statementTemplate);
    store(std::move(statementTemplate));
}

StatementTemplate TemplateRegistry::registerTemplateJSON(std::string_view text, bool validate) {
    if (!isValidUTF8(text))
        throw TemplateRegistryError::invalidData();
    auto statementTemplate = decodeStatementTemplate(text);
    // Passes a copy, because the decoded template is also the return value.
    registerTemplate(statementTemplate, validate);
    return statementTemplate;
}

StatementTemplate TemplateRegistry::registerTemplateJSON(const std::filesystem::path& file,
                                                         bool validate) {
    const auto bytes = readRegularFile(file, maximumTemplateFileBytes);
    // The explicit view picks the text overload; a plain std::string would convert equally well to
    // a path, and the call would be ambiguous.
    return registerTemplateJSON(std::string_view(bytes), validate);
}

std::vector<StatementTemplate> TemplateRegistry::loadTemplateDirectory(const fs::path& folder,
                                                                       bool validate,
                                                                       bool includeTestTemplates) {
    // A missing folder gives an empty list, which loadResourceTemplates takes as the sign to try
    // the next one.
    if (!isDirectory(folder))
        return {};
    std::error_code error;
    fs::recursive_directory_iterator entries(folder, fs::directory_options::skip_permission_denied,
                                             error);
    if (error)
        return {};
    // Sorted, so that the later of two files with one id is the same on every run.
    std::vector<fs::path> files;
    for (const fs::recursive_directory_iterator end; entries != end; entries.increment(error)) {
        if (error)
            break;
        const auto& path = entries->path();
        if (isHidden(path)) {
            // Skipping the entry alone would still let the walk go down into a hidden folder, and
            // ".drafts/a.json" would be loaded.
            if (entries->is_directory(error))
                entries.disable_recursion_pending();
            continue;
        }
        if (entries->is_regular_file(error) && hasJSONExtension(path) &&
            (includeTestTemplates || !isInTestFolder(path, folder)))
            files.push_back(path);
    }
    std::sort(files.begin(), files.end());
    std::vector<StatementTemplate> loaded;
    for (const auto& file : files) {
        const auto bytes = readWholeFile(file);
        if (!bytes)
            continue;
        try {
            auto statementTemplate = decodeStatementTemplate(*bytes);
            // Registers a copy first and lists the template only afterwards, so a refused one is
            // absent from the result. Two files with one id both appear in the result, while the
            // map keeps the later.
            registerTemplate(statementTemplate, validate);
            loaded.push_back(std::move(statementTemplate));
        } catch (const Error&) {
            // A file that does not read as a template is left out; the others still load.
        }
    }
    return loaded;
}

// On the shared registry this lasts: its once flag is spent, so shared() does not load the
// resources again.
void TemplateRegistry::removeAllTemplates() {
    const std::lock_guard guard(lock_);
    registeredTemplates_.clear();
}

void TemplateRegistry::loadResourceTemplates(bool includeTestTemplates) {
    // A folder counts only if at least one template in it loads; one whose files are all refused
    // is passed over like a missing one. One call therefore does not mix templates that loaded
    // from several folders.
    for (const auto& folder : resourceTemplateFolders())
        if (!loadTemplateDirectory(folder, true, includeTestTemplates).empty())
            return;
}

std::optional<StatementTemplate> TemplateRegistry::testTemplateWithId(const std::string& id) {
    for (const auto& folder : resourceTemplateFolders()) {
        const auto testFolder = folder / testFolderName;
        if (!isDirectory(testFolder))
            continue;
        // A registry of its own takes the loaded templates and is dropped after this folder, so no
        // other registry changes. The first match in path order ends the search.
        TemplateRegistry scratch;
        for (auto& statementTemplate : scratch.loadTemplateDirectory(testFolder, true, true))
            if (statementTemplate.id == id)
                return std::move(statementTemplate);
    }
    return std::nullopt;
}

std::vector<fs::path> TemplateRegistry::resourceTemplateFolders() {
    // The source tree's folders serve only a program run from its build tree.
    return resources::folders(templatesFolderName,
                              {fs::path(buildSourceFolder), fs::path(sourceTreeFolder),
                               fs::path("..") / sourceTreeFolder,
                               fs::path("../..") / sourceTreeFolder});
}

void TemplateRegistry::store(StatementTemplate statementTemplate) {
    const std::lock_guard guard(lock_);
    // Copied rather than moved out, so that the stored template keeps its own id beside the map
    // key.
    auto id = statementTemplate.id;
    registeredTemplates_.insert_or_assign(std::move(id), std::move(statementTemplate));
}

} // namespace vx
