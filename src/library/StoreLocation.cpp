/*
 * Works out where the document library is kept on disk. openDefault looks for an override in the
 * arguments, the environment and the settings, and without one uses the user's data folder. An
 * override must lie inside a temporary folder and away from the application's own data; one that
 * fails is refused with an exception, never replaced by the default. StoreEnvironment carries what
 * was read from the process, so the path rules take their inputs from it, while links and folders
 * are looked up in the live file system.
 */
#include <algorithm>
#include <cerrno>
#include <deque>
#include <system_error>

#include <pwd.h>
#include <unistd.h>

#include "library/DocumentStore.h"
#include "platform/base/FileError.h"
#include "platform/text/Text.h"

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace vx {

namespace {

// Counts the links followed for a whole path, so links that point at each other come to an end.
constexpr int kMaxOverrideLinks = 40;
constexpr std::string_view kOverrideArgument = "-VXLibraryPath";
constexpr std::string_view kOverrideVariable = "VX_LIBRARY_DIR";
constexpr std::string_view kOverrideSetting = "VXLibraryPath";

// Removes "." and ".." components and repeated or trailing separators without
// looking at the file system.
std::filesystem::path standardised(const std::filesystem::path& path) {
    std::string text = path.lexically_normal().string();
    // Normalising keeps a trailing separator: "/tmp/./a//b/../" becomes "/tmp/a/" and only here
    // "/tmp/a". The length test keeps the root "/" from becoming empty.
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

// Links resolved as far as the path exists, then standardised.
std::filesystem::path resolvedAndStandardised(const std::filesystem::path& path) {
    std::error_code error;
    const auto resolved = std::filesystem::weakly_canonical(path, error);
    // When resolving fails, the path is used as written rather than reported as an error.
    return standardised(error ? path : resolved);
}

std::string lowerCasePath(const std::filesystem::path& path) {
    return text::lowercased(path.string());
}

[[noreturn]] void refuseOverride(const std::string& text) {
    // Carries the override as the user gave it. Since this never returns, callers can go on to use
    // a value right after the check that refused it.
    throw DocumentStoreError(DocumentStoreError::Case::invalidOverridePath, text);
}

std::string expandTilde(std::string_view path, const StoreEnvironment& environment) {
    // Only the user's own "~" is expanded. A form such as "~name/x" stays as it is and is later
    // refused for not being absolute.
    if (path == "~" || path.starts_with("~/"))
        return environment.home().string() + std::string(path.substr(1));
    return std::string(path);
}

// Appends the components of a path to `queue` (at the front when `inFront`),
// leaving out "/", empty and "." components.
void queueComponents(std::deque<std::string>& queue, std::string_view path, bool inFront) {
    // Collected first and inserted as one block to keep their order: "a/b" put before "c" gives a,
    // b, c, where pushing each piece to the front would give b, a, c.
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        const std::string_view piece = path.substr(start, end - start);
        // A ".." is kept, because what it means depends on links that are resolved only later.
        if (!piece.empty() && piece != ".")
            pieces.emplace_back(piece);
        // After the last piece this is one past the length, which ends the loop; an empty path
        // passes through once and adds nothing.
        start = end + 1;
    }
    if (inFront)
        queue.insert(queue.begin(), pieces.begin(), pieces.end());
    else
        queue.insert(queue.end(), pieces.begin(), pieces.end());
}

std::optional<std::string> overrideFromSources(const StoreEnvironment& environment) {
    const auto& arguments = environment.arguments;
    // The first source that has an override wins, and a bad value there does not fall through to
    // the next one.
    const auto flag = std::find(arguments.begin(), arguments.end(), kOverrideArgument);
    if (flag != arguments.end()) {
        const auto value = std::next(flag);
        if (value == arguments.end())
            refuseOverride("");
        // A following argument that starts with "-" is taken for another option, meaning that the
        // path was left out.
        if (value->starts_with("-"))
            refuseOverride(*value);
        return *value;
    }
    // A variable that is set but empty still counts as an override, and normalizeOverridePath then
    // refuses it.
    if (auto value = environment.variable(kOverrideVariable))
        return value;
    if (environment.settings && environment.settings->hasValue(kOverrideSetting))
        return environment.settings->stringValue(kOverrideSetting).value_or("");
    return std::nullopt;
}

} // namespace

DocumentStoreError::DocumentStoreError(Case which, std::string overrideText)
    : Error("Invalid document store override path: " + overrideText)
    , which_(which)
    , overrideText_(std::move(overrideText)) {}

StoreEnvironment StoreEnvironment::ofProcess(int argc, const char* const* argv,
                                             const Settings* settings) {
    StoreEnvironment environment;
    for (int i = 0; i < argc; ++i)
        environment.arguments.emplace_back(argv[i]);
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string_view pair(*entry);
        // Split at the first "=", so "A=b=c" gives the name A and the value "b=c". Entries without
        // one are skipped.
        const auto equals = pair.find('=');
        if (equals != std::string_view::npos)
            environment.variables.emplace(std::string(pair.substr(0, equals)),
                                          std::string(pair.substr(equals + 1)));
    }
    // Only the pointer is kept, so the settings must outlive this environment; null means that
    // there are none.
    environment.settings = settings;
    std::error_code error;
    environment.temporaryDirectory = std::filesystem::temp_directory_path(error);
    if (error)
        environment.temporaryDirectory = "/tmp";
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system names no limit, hence the fallback size.
    std::vector<char> buffer(static_cast<std::size_t>(size > 0 ? size : 16384));
    passwd entry{};
    passwd* found = nullptr;
    // A user without an entry yields 0 with `found` still null, so both are tested. The entry's
    // strings live in `buffer`, so the folder is copied into a path before the function returns.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir && *found->pw_dir)
        environment.userDatabaseHome = std::filesystem::path(found->pw_dir);
    return environment;
}

std::optional<std::string> StoreEnvironment::variable(std::string_view name) const {
    const auto found = variables.find(name);
    if (found == variables.end())
        return std::nullopt;
    return found->second;
}

std::filesystem::path StoreEnvironment::home() const {
    return variable("HOME").value_or("");
}

std::filesystem::path StoreEnvironment::dataHome(const std::filesystem::path& homeFolder) const {
    const auto value = variable("XDG_DATA_HOME");
    // The XDG rules accept only absolute paths here; a relative or empty value counts as unset.
    if (value && value->starts_with("/"))
        return *value;
    return homeFolder / ".local" / "share";
}

std::filesystem::path StoreEnvironment::configHome(const std::filesystem::path& homeFolder) const {
    const auto value = variable("XDG_CONFIG_HOME");
    // Treated like the data folder: anything but an absolute path gives way to the default.
    if (value && value->starts_with("/"))
        return *value;
    return homeFolder / ".config";
}

DocumentStore DocumentStore::openDefault(const StoreEnvironment& environment) {
    // Returns before the default location is touched, so running with an override creates nothing
    // there.
    if (const auto overridePath = overrideFromSources(environment))
        return DocumentStore(StoreLocation::validateOverridePath(*overridePath, environment));
    std::filesystem::path homeFolder = environment.home();
    // The user database steps in only when HOME is unset or empty.
    if (homeFolder.empty() && environment.userDatabaseHome)
        homeFolder = *environment.userDatabaseHome;
    const std::filesystem::path support = environment.dataHome(homeFolder);
    std::error_code error;
    // A folder that already exists is not an error. Only the general data folder is made here, not
    // the application's folder inside it.
    std::filesystem::create_directories(support, error);
    if (error)
        throw FileError(FileError::Kind::unwritable,
                        "\u201C" + support.string() +
                            "\u201D could not be created: " + error.message() + ".",
                        error.value());
    return DocumentStore(support / "Vellumark" / "Library", support / "Vellumark" / "folders.json");
}

namespace StoreLocation {

std::filesystem::path normalizeOverridePath(const std::string& text,
                                            const StoreEnvironment& environment) {
    const std::string_view trimmed = text::trimWhitespace(text);
    if (trimmed.empty() || trimmed.starts_with("-"))
        refuseOverride(text);
    const std::string expanded = expandTilde(trimmed, environment);
    if (!expanded.starts_with("/"))
        refuseOverride(text);

    // `pending` holds the components still to visit and `current` the part already resolved.
    // Walking piece by piece lets links be followed even when the end of the path does not exist
    // yet.
    std::deque<std::string> pending;
    queueComponents(pending, expanded, false);
    std::filesystem::path current = "/";
    int links = 0;
    while (!pending.empty()) {
        const std::string component = std::move(pending.front());
        pending.pop_front();
        if (component == "..") {
            // Applies to the resolved part: if /tmp/l links to /var/d, then "/tmp/l/../x" becomes
            // /var/x, not /tmp/x. The parent of the root is the root.
            current = standardised(standardised(current).parent_path());
            continue;
        }
        const std::filesystem::path candidate = current / component;
        std::error_code error;
        // Fails for anything that is not a link, a missing entry included, so an error here just
        // means an ordinary component.
        const std::filesystem::path destination = std::filesystem::read_symlink(candidate, error);
        if (!error) {
            if (++links > kMaxOverrideLinks)
                refuseOverride(text);
            const std::string target = destination.string();
            // An absolute target starts again from the root; a relative one continues from
            // `current`, the folder that holds the link.
            if (target.starts_with("/"))
                current = "/";
            // The target takes the link's place, so its components go ahead of the rest of the
            // path.
            queueComponents(pending, target, true);
            continue;
        }
        if (std::filesystem::exists(std::filesystem::symlink_status(candidate, error))) {
            std::error_code resolveError;
            const auto resolved = std::filesystem::canonical(candidate, resolveError);
            current = standardised(resolveError ? candidate : resolved);
        } else {
            // A component that does not exist yet is taken as written, so the path may name a
            // folder still to be created.
            current = standardised(candidate);
        }
    }
    return standardised(current);
}

std::vector<std::filesystem::path> allowedTemporaryRoots(const StoreEnvironment& environment) {
    std::vector<std::filesystem::path> roots;
    const auto add = [&roots](const std::filesystem::path& root) {
        if (!root.empty() && std::find(roots.begin(), roots.end(), root) == roots.end())
            roots.push_back(root);
    };
    if (!environment.temporaryDirectory.empty()) {
        // The temporary folder may itself be reached through a link, so both spellings are
        // allowed. When they agree, `add` keeps just one.
        add(resolvedAndStandardised(environment.temporaryDirectory));
        add(standardised(environment.temporaryDirectory));
    }
    add("/tmp");
    if (const auto value = environment.variable("TMPDIR"); value && !value->empty()) {
        const std::filesystem::path expanded = expandTilde(*value, environment);
        add(resolvedAndStandardised(expanded));
        add(standardised(expanded));
    }
    return roots;
}

bool isInsideAllowedRoot(const std::filesystem::path& path, const StoreEnvironment& environment) {
    // Letter case counts: on this file system "/TMP/x" is not inside "/tmp".
    const std::string candidate = standardised(path).string();
    if (candidate == "/")
        return false;
    for (const auto& root : allowedTemporaryRoots(environment)) {
        const std::string folder = standardised(root).string();
        // A root of "/" would let in every path, and a relative one cannot be compared with an
        // absolute candidate.
        if (folder == "/" || !folder.starts_with("/"))
            continue;
        // The separator keeps "/tmpfoo" from passing as a path inside "/tmp". The root folder
        // itself does not count as inside either.
        const std::string prefix = folder.ends_with("/") ? folder : folder + "/";
        if (candidate.starts_with(prefix) && candidate != folder)
            return true;
    }
    return false;
}

bool isInsideAppDataFolder(const std::filesystem::path& path, const StoreEnvironment& environment) {
    // Unlike the test for allowed roots, this one ignores letter case: there it would admit more
    // paths, here it rules out more.
    const std::string candidate = lowerCasePath(standardised(path));
    // The root contains every folder, the application's included.
    if (candidate == "/")
        return true;
    std::vector<std::filesystem::path> homes;
    if (!environment.home().empty())
        homes.push_back(environment.home());
    // HOME may point elsewhere while the user's data stays under the home in the user database, so
    // both are checked.
    if (environment.userDatabaseHome)
        homes.push_back(*environment.userDatabaseHome);
    for (const auto& homeFolder : homes) {
        const std::filesystem::path resolvedHome =
            resolvedAndStandardised(standardised(homeFolder));
        for (const auto& base :
             {environment.dataHome(resolvedHome), environment.configHome(resolvedHome)}) {
            const std::string folder =
                lowerCasePath(standardised(resolvedAndStandardised(base) / "vellumark"));
            if (candidate == folder || candidate.starts_with(folder + "/") ||
                folder.starts_with(candidate + "/"))
                return true;
        }
    }
    return false;
}

std::filesystem::path validateOverridePath(const std::string& text,
                                           const StoreEnvironment& environment) {
    const auto passes = [&](const std::filesystem::path& path) {
        return isInsideAllowedRoot(path, environment) && !isInsideAppDataFolder(path, environment);
    };
    const std::filesystem::path normalised = normalizeOverridePath(text, environment);
    // Tested before anything is created, so a refused path leaves no folder behind.
    if (!passes(normalised))
        refuseOverride(text);
    std::error_code error;
    const auto status = std::filesystem::status(normalised, error);
    if (std::filesystem::exists(status)) {
        if (!std::filesystem::is_directory(status))
            refuseOverride(text);
    } else {
        // Creates missing parents as well. A status that could not be read also leads here, and
        // then this call decides whether the path is usable.
        std::filesystem::create_directories(normalised, error);
        if (error)
            refuseOverride(text);
    }
    // Once the folder exists the file system may resolve the path differently.
    const auto resolved = std::filesystem::canonical(normalised, error);
    if (error)
        refuseOverride(text);
    const std::filesystem::path again = standardised(resolved);
    // The same two rules apply to the final form, and that form is what the caller gets, not the
    // path first typed.
    if (!passes(again))
        refuseOverride(text);
    return again;
}

} // namespace StoreLocation

} // namespace vx
