#pragma once

// The library on disk. The root holds one folder per stored document, named
// after its id, with the record file "document.json" and the copy of the
// user's original; the folder tree is one file beside the root (or inside an
// override root). There is no index: every record is read at start-up.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library/FolderTree.h"
#include "library/StoredDocument.h"
#include "platform/base/Error.h"
#include "platform/base/Uuid.h"
#include "platform/settings/Settings.h"

namespace vx {

class DocumentStoreError : public Error {
public:
    enum class Case { invalidOverridePath };

    DocumentStoreError(Case which, std::string overrideText);
    Case which() const { return which_; }
    // The override exactly as it was supplied.
    const std::string& overrideText() const { return overrideText_; }

private:
    Case which_;
    std::string overrideText_;
};

// What the library's location depends on. The application fills it from its
// own process (`ofProcess`); tests pass tables and folders of their own.
struct StoreEnvironment {
    std::vector<std::string> arguments;
    std::map<std::string, std::string, std::less<>> variables;
    // The user's settings; none reads as an empty store.
    const Settings* settings = nullptr;
    // The process's temporary folder (std::filesystem::temp_directory_path()).
    std::filesystem::path temporaryDirectory;
    // The current user's home in the user database, when it has one.
    std::optional<std::filesystem::path> userDatabaseHome;

    static StoreEnvironment ofProcess(int argc, const char* const* argv, const Settings* settings);

    std::optional<std::string> variable(std::string_view name) const;
    // $HOME (empty when unset).
    std::filesystem::path home() const;
    // $XDG_DATA_HOME when it is an absolute path, else `home`/.local/share.
    std::filesystem::path dataHome(const std::filesystem::path& home) const;
    // $XDG_CONFIG_HOME when it is an absolute path, else `home`/.config.
    std::filesystem::path configHome(const std::filesystem::path& home) const;
};

struct DocumentStore {
    std::filesystem::path root;
    std::filesystem::path foldersURL;

    // The content of a record file.
    struct Envelope {
        std::int64_t version = 1;
        StoredDocument item;

        friend bool operator==(const Envelope&, const Envelope&) = default;
    };
    static constexpr std::int64_t currentVersion = 1;
    static constexpr std::string_view recordFileName = "document.json";

    DocumentStore() = default;
    // The folder-tree file defaults to "folders.json" inside the root.
    explicit DocumentStore(std::filesystem::path rootFolder,
                           std::optional<std::filesystem::path> folderTreeFile = std::nullopt);

    // The store of this process: an override from "-VXLibraryPath <path>",
    // else $VX_LIBRARY_DIR, else the setting "VXLibraryPath" (the first source
    // with a value decides, and a refused value is final); without one, the
    // library in the user's data folder, which is created when missing.
    // Throws DocumentStoreError, or FileError when the data folder cannot be made.
    static DocumentStore openDefault(const StoreEnvironment& environment);

    // root/ID.
    std::filesystem::path folder(const Uuid& id) const;
    // root/ID/sourceFileName.
    std::filesystem::path sourceURL(const StoredDocument& record) const;

    // Copies the regular file at `source` (links followed) into the document's
    // folder under the last path component of `originalName` (or of the
    // source's name), replacing what was there; returns the name used.
    // Throws FileError.
    std::string importSource(const std::filesystem::path& source, const Uuid& id,
                             const std::optional<std::string>& originalName) const;
    // Writes root/ID/document.json atomically. Throws EncodingError (nothing
    // written) or FileError.
    void save(const StoredDocument& record) const;
    // Every readable record, newest import first (equal dates in listing
    // order). Unreadable, damaged, foreign and newer records are skipped.
    std::vector<StoredDocument> loadAll() const;
    // Removes root/ID with everything in it; a link there is removed, not
    // followed; nothing there is no failure. Throws FileError.
    void remove(const Uuid& id) const;

    // The folder tree; the empty tree when the file is missing, unreadable or damaged.
    FolderTree loadFolders() const;
    // Writes the folder tree atomically. Throws EncodingError or FileError.
    void saveFolders(const FolderTree& tree) const;
};

// The text of a record file: compact, "/" escaped.
std::string encodeEnvelope(const StoredDocument& record);
// Throws DecodingError (also for a "version" that is not a whole number).
DocumentStore::Envelope decodeEnvelope(std::string_view text);
// The text of the folder-tree file: compact, "/" escaped.
std::string encodeFolderTree(const FolderTree& tree);
// Throws DecodingError.
FolderTree decodeFolderTree(std::string_view text);

// The checks an override path passes before the library may live there.
namespace StoreLocation {

// The accepted folder (created when missing), or DocumentStoreError.
std::filesystem::path validateOverridePath(const std::string& text,
                                           const StoreEnvironment& environment);
// The absolute path with every link resolved (at most 40 of them), or DocumentStoreError.
std::filesystem::path normalizeOverridePath(const std::string& text,
                                            const StoreEnvironment& environment);
// The temporary folders an override may lie in.
std::vector<std::filesystem::path> allowedTemporaryRoots(const StoreEnvironment& environment);
// Strictly inside one of the temporary folders (case-sensitive).
bool isInsideAllowedRoot(const std::filesystem::path& path, const StoreEnvironment& environment);
// Is, lies inside or encloses one of the application's own folders (letter
// case ignored); "/" always does.
bool isInsideAppDataFolder(const std::filesystem::path& path, const StoreEnvironment& environment);

} // namespace StoreLocation

} // namespace vx
