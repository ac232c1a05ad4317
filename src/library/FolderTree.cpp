/*
 * Answers questions about a flat list of folders linked by parent ids, and edits that list in
 * place. No index or child list is kept: queries scan the vector, so an edit only changes folders
 * and the next query sees the result. The sibling order made by children is what flattened shows
 * and what reorder starts from, while descendants gives remove its subtree and keeps move from
 * forming a cycle. The JSON functions and the hashes cover the same fields and the storage order.
 */
#include "library/FolderTree.h"

#include <algorithm>
#include <limits>

#include "platform/text/Collation.h"
#include "platform/text/Text.h"

namespace vx {

namespace {

// One past the largest order of the folders under `parent` (other than
// `except`), or 0 without any; never past the largest 64-bit value.
std::int64_t orderAfterSiblings(const std::vector<LibraryFolder>& folders,
                                const std::optional<Uuid>& parent,
                                const std::optional<Uuid>& except) {
    // Starts empty rather than at 0 so that negative orders count properly: siblings at -5 and -3
    // give -2, not 1.
    std::optional<std::int64_t> largest;
    for (const auto& folder : folders) {
        if (folder.parentID != parent || (except && folder.id == *except))
            continue;
        largest = largest ? std::max(*largest, folder.order) : folder.order;
    }
    if (!largest)
        return 0;
    // One more would overflow a signed value, which is undefined. The folder then shares its
    // sibling's order, and children falls back to comparing names.
    if (*largest == std::numeric_limits<std::int64_t>::max())
        return *largest;
    return *largest + 1;
}

// Lower case for comparing sibling names, in the current locale and NFC, so
// that canonically equal names compare equal code point by code point.
std::string folderNameKey(const std::string& name) {
    return text::nfc(text::lowercasedInCurrentLocale(name));
}

} // namespace

std::optional<LibraryFolder> FolderTree::folder(const std::optional<Uuid>& id) const {
    // The absent parent of a top-level folder arrives here, which is what ends the walk in path.
    if (!id)
        return std::nullopt;
    for (const auto& candidate : folders)
        if (candidate.id == *id)
            return candidate;
    return std::nullopt;
}

std::vector<LibraryFolder> FolderTree::children(const std::optional<Uuid>& parent) const {
    // Holds the name key so that it is computed once per folder and not in each comparison. The
    // pointers stay valid because nothing changes `folders` during the call.
    struct Keyed {
        const LibraryFolder* folder;
        std::string nameKey;
    };
    std::vector<Keyed> keyed;
    for (const auto& candidate : folders)
        if (candidate.parentID == parent)
            keyed.push_back({&candidate, folderNameKey(candidate.name)});
    // Folders (1, "b"), (0, "z") and (1, "A") come out as z, A, b. The sort has to be stable so
    // that folders equal in order and key keep their storage order.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.folder->order != b.folder->order)
            return a.folder->order < b.folder->order;
        return a.nameKey < b.nameKey;
    });
    std::vector<LibraryFolder> result;
    result.reserve(keyed.size());
    for (const auto& entry : keyed)
        result.push_back(*entry.folder);
    return result;
}

std::vector<FolderRow>
FolderTree::flattened(const std::optional<std::unordered_set<Uuid>>& expanded) const {
    std::vector<FolderRow> rows;
    // An explicit stack keeps a deep (hand-made) tree from exhausting the call stack.
    struct Level {
        std::vector<LibraryFolder> children;
        std::size_t next = 0;
    };
    std::vector<Level> stack;
    stack.push_back({children(std::nullopt), 0});
    std::unordered_set<Uuid> visited;
    while (!stack.empty()) {
        Level& level = stack.back();
        if (level.next >= level.children.size()) {
            stack.pop_back();
            continue;
        }
        // A copy, taken before the push at the end of the loop. That push may reallocate the
        // stack, so `level` must not be used after it.
        const LibraryFolder current = level.children[level.next++];
        // The top level is the first entry on the stack, so its rows get depth 0 and their
        // children depth 1.
        const int depth = static_cast<int>(stack.size()) - 1;
        rows.push_back({current, depth});
        // A cycle cannot be reached from the top level, but ids may repeat in damaged data.
        if (!visited.insert(current.id).second)
            continue;
        if (!expanded || expanded->count(current.id) > 0)
            stack.push_back({children(current.id), 0});
    }
    return rows;
}

std::unordered_set<Uuid> FolderTree::descendants(const Uuid& id) const {
    // Seeded with the id itself, so a cycle leading back to the start adds nothing. The id is in
    // the result even when no folder has it.
    std::unordered_set<Uuid> result{id};
    std::vector<Uuid> work{id};
    while (!work.empty()) {
        const Uuid parent = work.back();
        work.pop_back();
        for (const auto& candidate : folders) {
            // Only an id that is new to the result is queued, so each one is expanded once.
            if (candidate.parentID == parent && result.insert(candidate.id).second)
                work.push_back(candidate.id);
        }
    }
    return result;
}

std::vector<std::string> FolderTree::path(const Uuid& id) const {
    // Ends the walk when parents form a cycle. The walk starts at the folder, so a chain of 70
    // keeps the 64 names nearest to it and loses the topmost 6.
    constexpr std::size_t maxNames = 64;
    std::vector<std::string> names;
    auto current = folder(id);
    while (current && names.size() < maxNames) {
        names.push_back(current->name);
        current = folder(current->parentID);
    }
    std::reverse(names.begin(), names.end());
    return names;
}

std::string FolderTree::uniqueName(const std::string& proposed,
                                   const std::optional<Uuid>& parent) const {
    std::unordered_set<std::string> taken;
    for (const auto& sibling : children(parent))
        taken.insert(folderNameKey(sibling.name));
    if (taken.count(folderNameKey(proposed)) == 0)
        return proposed;
    // With "Taxes" and "taxes 2" present, a proposed "Taxes" finds both itself and "Taxes 2" taken
    // and becomes "Taxes 3". The loop ends because the siblings are finite in number.
    for (std::size_t n = 2;; ++n) {
        std::string candidate = proposed + " " + std::to_string(n);
        if (taken.count(folderNameKey(candidate)) == 0)
            return candidate;
    }
}

LibraryFolder FolderTree::create(const std::string& proposedName,
                                 const std::optional<Uuid>& parent) {
    // Name and order are worked out before the folder joins the list, so it is not compared with
    // itself.
    LibraryFolder created{Uuid::random(), uniqueName(proposedName, parent), parent,
                          orderAfterSiblings(folders, parent, std::nullopt)};
    folders.push_back(created);
    return created;
}

// Does not go through uniqueName, so siblings may end up with equal names; children then orders
// them by storage order if their orders are equal too.
void FolderTree::rename(const Uuid& id, const std::string& newName) {
    const std::string_view trimmed = text::trimWhitespace(newName);
    if (trimmed.empty())
        return;
    for (auto& candidate : folders) {
        if (candidate.id == id) {
            candidate.name = std::string(trimmed);
            return;
        }
    }
}

std::unordered_set<Uuid> FolderTree::remove(const Uuid& id) {
    // Gathered before anything is erased, because the walk needs the parent links of the folders
    // about to go.
    auto removed = descendants(id);
    std::erase_if(folders, [&](const LibraryFolder& f) { return removed.count(f.id) > 0; });
    return removed;
}

bool FolderTree::move(const Uuid& id, const std::optional<Uuid>& newParent) {
    // The set includes `id`, so this also rejects moving a folder into itself. A move to the top
    // level cannot form a cycle and needs no check.
    if (newParent && descendants(id).count(*newParent) > 0)
        return false;
    const auto found =
        std::find_if(folders.begin(), folders.end(), [&](const auto& f) { return f.id == id; });
    if (found == folders.end())
        return false;
    found->parentID = newParent;
    // The folder already has its new parent here, so it must be left out of the count. With order
    // 9, moved beside siblings at 0 and 1, it gets 2 and not 10.
    found->order = orderAfterSiblings(folders, newParent, id);
    return true;
}

void FolderTree::reorder(const Uuid& id, std::ptrdiff_t index) {
    const auto moved = folder(id);
    if (!moved)
        return;
    // The moved folder is left out, so `index` counts positions among the others: in A, B, C, D,
    // moving A to 2 gives B, C, A, D.
    std::vector<Uuid> siblings;
    for (const auto& sibling : children(moved->parentID))
        if (sibling.id != id)
            siblings.push_back(sibling.id);
    const auto count = static_cast<std::ptrdiff_t>(siblings.size());
    const std::ptrdiff_t clamped = std::clamp<std::ptrdiff_t>(index, 0, count);
    siblings.insert(siblings.begin() + clamped, id);
    // Each sibling is rewritten, not just the moved one, which removes gaps and equal orders that
    // would let names decide the position.
    for (std::size_t position = 0; position < siblings.size(); ++position) {
        for (auto& candidate : folders) {
            if (candidate.id == siblings[position]) {
                candidate.order = static_cast<std::int64_t>(position);
                break;
            }
        }
    }
}

void to_json(Json& json, const LibraryFolder& folder) {
    json = Json::object();
    json::put(json, "id", folder.id);
    json::put(json, "name", folder.name);
    json::putOptional(json, "parentID", folder.parentID);
    json::put(json, "order", folder.order);
}

void from_json(const Json& json, LibraryFolder& folder) {
    json::expectObject(json, "a folder");
    // Filled separately, so an exception from a bad field leaves `folder` as it was.
    LibraryFolder decoded;
    decoded.id = json::required<Uuid>(json, "id");
    decoded.name = json::required<std::string>(json, "name");
    decoded.parentID = json::optional<Uuid>(json, "parentID");
    decoded.order = json::required<std::int64_t>(json, "order");
    folder = std::move(decoded);
}

void to_json(Json& json, const FolderTree& tree) {
    json = Json::object();
    json::put(json, "folders", tree.folders);
}

void from_json(const Json& json, FolderTree& tree) {
    json::expectObject(json, "a folder tree");
    tree.folders = json::required<std::vector<LibraryFolder>>(json, "folders");
}

} // namespace vx

std::size_t
std::hash<vx::LibraryFolder>::operator()(const vx::LibraryFolder& folder) const noexcept {
    // Uses the same fields as the equality operator, so equal folders hash alike, as unordered
    // containers require.
    return vx::Hasher()
        .add(folder.id)
        .add(folder.name)
        .add(folder.parentID)
        .add(folder.order)
        .value();
}

std::size_t std::hash<vx::FolderTree>::operator()(const vx::FolderTree& tree) const noexcept {
    vx::Hasher hasher;
    // The folders follow in storage order, which equality of two trees also depends on.
    hasher.add(static_cast<std::uint64_t>(tree.folders.size()));
    for (const auto& folder : tree.folders)
        hasher.add(folder);
    return hasher.value();
}
