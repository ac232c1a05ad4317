#pragma once

// The library's folders: one flat list in which each folder names its parent,
// with the queries the sidebar asks and the edits the library makes. Documents
// point at their folder; the tree knows nothing about them.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/Json.h"
#include "platform/base/Uuid.h"

namespace vx {

struct LibraryFolder {
    Uuid id;
    std::string name;
    // Absent for a folder at the top level.
    std::optional<Uuid> parentID;
    // Position among the folders of one parent; lower comes first.
    std::int64_t order = 0;

    friend bool operator==(const LibraryFolder&, const LibraryFolder&) = default;
};

struct FolderRow {
    LibraryFolder folder;
    int depth = 0;

    friend bool operator==(const FolderRow&, const FolderRow&) = default;
};

struct FolderTree {
    // Every folder, in the order created or read (not the display order).
    std::vector<LibraryFolder> folders;

    // ---- Queries ----
    // The first folder with that id.
    std::optional<LibraryFolder> folder(const std::optional<Uuid>& id) const;
    // The folders under `parent` (absent: the top level) by order, then by the
    // name lower-cased in the current locale in code-point order, then storage order.
    std::vector<LibraryFolder> children(const std::optional<Uuid>& parent) const;
    // The sidebar's rows, depth first; with a set, only the folders in it are opened.
    std::vector<FolderRow>
    flattened(const std::optional<std::unordered_set<Uuid>>& expanded = std::nullopt) const;
    // The id itself and every folder below it (a cycle in damaged data ends the walk).
    std::unordered_set<Uuid> descendants(const Uuid& id) const;
    // Names from the top-level ancestor down to the folder, at most 64 of them.
    std::vector<std::string> path(const Uuid& id) const;
    // The proposed name when no child of `parent` has it (letter case ignored),
    // else the name followed by " 2", " 3", … whichever is free first.
    std::string uniqueName(const std::string& proposed, const std::optional<Uuid>& parent) const;

    // ---- Edits ----
    // Appends a folder with a unique name, placed after its siblings.
    LibraryFolder create(const std::string& proposedName, const std::optional<Uuid>& parent);
    // A name that is blank after trimming changes nothing.
    void rename(const Uuid& id, const std::string& newName);
    // Removes the folder and everything below it; returns their ids.
    std::unordered_set<Uuid> remove(const Uuid& id);
    // False (and nothing changes) when the folder is missing or the new parent
    // is the folder itself or lies below it.
    bool move(const Uuid& id, const std::optional<Uuid>& newParent);
    // Puts the folder at `index` among its siblings (clamped) and numbers the group 0, 1, 2, …
    void reorder(const Uuid& id, std::ptrdiff_t index);

    friend bool operator==(const FolderTree&, const FolderTree&) = default;
};

// {"folders":[{"id":…,"name":…,"parentID":…,"order":…},…]}; the parent left out at the top level.
void to_json(Json& json, const LibraryFolder& folder);
void from_json(const Json& json, LibraryFolder& folder);
void to_json(Json& json, const FolderTree& tree);
// All or nothing: one bad folder fails the whole tree.
void from_json(const Json& json, FolderTree& tree);

} // namespace vx

template <> struct std::hash<vx::LibraryFolder> {
    std::size_t operator()(const vx::LibraryFolder& folder) const noexcept;
};
template <> struct std::hash<vx::FolderTree> {
    std::size_t operator()(const vx::FolderTree& tree) const noexcept;
};
