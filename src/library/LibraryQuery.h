#pragma once

// What the sidebar selects, how a row's status reads, the sort keys of the
// document list, and the pure functions the library applies to stored records.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/Json.h"
#include "library/FolderTree.h"
#include "library/StoredDocument.h"
#include "platform/base/Date.h"
#include "platform/base/Uuid.h"

namespace vx {

// One of the fixed scopes, or a folder with everything below it.
class LibraryScope {
public:
    enum class Kind { all, recents, needsReview, favorites, trash, folder };

    static LibraryScope all() { return LibraryScope(Kind::all, {}); }
    static LibraryScope recents() { return LibraryScope(Kind::recents, {}); }
    static LibraryScope needsReview() { return LibraryScope(Kind::needsReview, {}); }
    static LibraryScope favorites() { return LibraryScope(Kind::favorites, {}); }
    static LibraryScope trash() { return LibraryScope(Kind::trash, {}); }
    static LibraryScope folder(const Uuid& id) { return LibraryScope(Kind::folder, id); }

    Kind kind() const { return kind_; }
    // The folder of a folder scope; the zero id for every other scope.
    const Uuid& folderID() const { return folderID_; }

    friend bool operator==(const LibraryScope&, const LibraryScope&) = default;

private:
    LibraryScope(Kind kind, Uuid folderID)
        : kind_(kind)
        , folderID_(folderID) {}
    Kind kind_;
    Uuid folderID_;
};

enum class DocumentStatus { processing, needsReview, done, failed };

template <> struct EnumTraits<DocumentStatus> {
    static constexpr std::array<EnumEntry<DocumentStatus>, 4> entries{{
        {DocumentStatus::processing, "processing"},
        {DocumentStatus::needsReview, "needs review"},
        {DocumentStatus::done, "done"},
        {DocumentStatus::failed, "failed"},
    }};
};

// The raw values are also the titles shown and the value kept in the "LibrarySort" setting.
enum class LibrarySort { name, added, modified, pages, status };

template <> struct EnumTraits<LibrarySort> {
    static constexpr std::array<EnumEntry<LibrarySort>, 5> entries{{
        {LibrarySort::name, "Name"},
        {LibrarySort::added, "Date Added"},
        {LibrarySort::modified, "Date Modified"},
        {LibrarySort::pages, "Pages"},
        {LibrarySort::status, "Status"},
    }};
};

namespace LibraryQuery {

// A statement check that asks the user to look: the verdicts review and
// checkRows, and asPrinted with flagged rows.
bool needsReview(const StoredVerdict& check);
// Questions left unanswered, a statement check that needs review, a table
// flagged for review, or a cell with text whose confidence is low.
bool needsReview(const StoredDocument& record);
DocumentStatus status(const StoredDocument& record);
// The records not in the trash, in the given order.
std::vector<StoredDocument> exportable(const std::vector<StoredDocument>& records);
// Whether "Export All" writes the record.
bool isExportable(const StoredDocument& record);
// The record's document as it is exported: named by the display name when one is set.
Document exportedDocument(const StoredDocument& record);
// "All Documents", "Recents", "Needs Review", "Favorites", "Trash"; "Folder" for a folder.
std::string scopeTitle(LibraryScope::Kind kind);

inline constexpr double recentSeconds = 2'592'000; // 30 days
bool inScope(const StoredDocument& record, const LibraryScope& scope, const FolderTree& tree,
             Date now);

// Title, source name, then each page's fragment texts and table cell texts,
// joined with single spaces.
std::string searchText(const StoredDocument& record);
// The text with letter case and diacritics folded away, as `matches` compares
// it; callers that search one text often may keep it.
std::string foldedForSearch(std::string_view text);
// Every white-space separated word of the query occurs in the text, letter
// case and diacritics ignored; an empty query matches everything.
bool matches(std::string_view text, std::string_view query);
// The same, with the text already folded by `foldedForSearch`.
bool matchesFolded(std::string_view foldedText, std::string_view query);

// A stable sort by the key; descending is the exact reverse of ascending.
std::vector<StoredDocument> sorted(const std::vector<StoredDocument>& records, LibrarySort key,
                                   bool ascending);
// The same order of records held elsewhere, without copying them.
std::vector<const StoredDocument*> sorted(const std::vector<const StoredDocument*>& records,
                                          LibrarySort key, bool ascending);

// Merges an edited record into the first one with its id, unless that one is
// in the trash; returns the merged record, or nothing when nothing changed.
std::optional<StoredDocument> applyWorkspaceEdits(std::vector<StoredDocument>& records,
                                                  const StoredDocument& edited, Date modifiedAt);

} // namespace LibraryQuery

} // namespace vx

template <> struct std::hash<vx::LibraryScope> {
    std::size_t operator()(const vx::LibraryScope& scope) const noexcept;
};
