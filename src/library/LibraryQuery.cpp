/*
 * Decides which stored documents belong to a sidebar scope, which ones need review, and how they
 * are searched and sorted. The functions keep no state between calls, and only applyWorkspaceEdits
 * changes the records it is given. The status, the review scope and the sort by status all rest on
 * needsReview, so a change to its rule shows in all three. Searching takes two steps: searchText
 * builds the plain text, then matches or matchesFolded tests a query against it. Both forms of
 * sorted share one sort over indices.
 */
#include "library/LibraryQuery.h"

#include <algorithm>
#include <numeric>

#include "core/Table.h"
#include "platform/text/Collation.h"
#include "platform/text/Text.h"

namespace vx::LibraryQuery {

namespace {

bool tableNeedsReview(const ExtractedTable& table) {
    // The table's own flag settles the matter without a walk over its cells.
    if (table.needsReview)
        return true;
    for (const auto& row : table.rows)
        for (const auto& cell : row)
            if (cell.text && CellConfidence::isLowConfidence(cell))
                return true;
    return false;
}

// The caller's flag, not an empty `out`, tells whether a separator is due, so an empty first piece
// still counts: "" and "a" give " a".
void appendJoined(std::string& out, const std::string& piece, bool& first) {
    if (!first)
        out += ' ';
    out += piece;
    first = false;
}

// The title in plain string order: code points of the canonical (NFC) form.
std::string plainOrderKey(const std::string& title) {
    return text::nfc(title);
}

// The ascending order of `records` under `before`, as indices, stable.
template <typename Before>
std::vector<std::size_t> stableOrder(std::size_t count, const Before& before) {
    // Only positions are moved while sorting, never the records; `before` receives two of these
    // positions.
    std::vector<std::size_t> order(count);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), before);
    return order;
}

} // namespace

bool needsReview(const StoredVerdict& check) {
    switch (check.verdict) {
    case StoredVerdict::Verdict::review:
    case StoredVerdict::Verdict::checkRows:
        return true;
    case StoredVerdict::Verdict::asPrinted:
        return check.flaggedRows > 0;
    case StoredVerdict::Verdict::none:
    case StoredVerdict::Verdict::safe:
        return false;
    }
    // Reached by a value that no case names. Without a default label the compiler can warn when a
    // new verdict is not handled.
    return false;
}

bool needsReview(const StoredDocument& record) {
    // The cheap checks come first; the walk over the cells of the tables runs only when they find
    // nothing.
    if (record.pendingQuestions > 0)
        return true;
    if (record.statementVerdict && needsReview(*record.statementVerdict))
        return true;
    for (const auto& page : record.document.pages)
        for (const auto& table : page.tables)
            if (tableNeedsReview(table))
                return true;
    return false;
}

DocumentStatus status(const StoredDocument& record) {
    // Only two of the enum's values come out of here; processing and failed have to be set
    // elsewhere.
    return needsReview(record) ? DocumentStatus::needsReview : DocumentStatus::done;
}

bool isExportable(const StoredDocument& record) {
    // The trash is the only bar: a record that still needs review can be exported.
    return !record.trashedAt;
}

std::vector<StoredDocument> exportable(const std::vector<StoredDocument>& records) {
    std::vector<StoredDocument> kept;
    std::copy_if(records.begin(), records.end(), std::back_inserter(kept), isExportable);
    return kept;
}

bool inScope(const StoredDocument& record, const LibraryScope& scope, const FolderTree& tree,
             Date now) {
    // Has to come before the next test, which drops trashed records from the other scopes. A
    // trashed favorite therefore shows up under the trash and not under favorites.
    if (scope.kind() == LibraryScope::Kind::trash)
        return record.trashedAt.has_value();
    if (record.trashedAt)
        return false;
    switch (scope.kind()) {
    case LibraryScope::Kind::all:
        return true;
    case LibraryScope::Kind::recents: {
        // Opening a document outweighs its import: one imported 90 days ago and opened yesterday
        // is recent. The comparison is strict, so a document last seen exactly 30 days ago is out.
        const Date seen = record.lastOpenedAt.value_or(record.importedAt);
        return seen.secondsSinceReferenceDate > now.secondsSinceReferenceDate - recentSeconds;
    }
    case LibraryScope::Kind::needsReview:
        return needsReview(record);
    case LibraryScope::Kind::favorites:
        return record.isFavorite();
    case LibraryScope::Kind::folder:
        // The set holds the scope's own folder as well, so documents directly in it match. A
        // document without a folder is in no folder scope. The set is built anew for each record
        // tested.
        return record.folderID && tree.descendants(scope.folderID()).count(*record.folderID) > 0;
    // Already answered above; named here so that the switch covers each kind and the compiler can
    // point out a new one.
    case LibraryScope::Kind::trash:
        break;
    }
    return false;
}

Document exportedDocument(const StoredDocument& record) {
    // Works on a copy, so the stored document keeps its own source name.
    Document document = record.document;
    if (record.displayName)
        document.sourceName = *record.displayName;
    return document;
}

std::string scopeTitle(LibraryScope::Kind kind) {
    switch (kind) {
    case LibraryScope::Kind::all:
        return "All Documents";
    case LibraryScope::Kind::recents:
        return "Recents";
    case LibraryScope::Kind::needsReview:
        return "Needs Review";
    case LibraryScope::Kind::favorites:
        return "Favorites";
    case LibraryScope::Kind::trash:
        return "Trash";
    // The kind alone does not identify the folder, whose name is in the tree, so a general word
    // has to do.
    case LibraryScope::Kind::folder:
        break;
    }
    return "Folder";
}

std::string searchText(const StoredDocument& record) {
    std::string text = record.title();
    text += ' ';
    text += record.document.sourceName;
    for (const auto& page : record.document.pages) {
        // Added even for a page without text, so words on either side of a boundary never run
        // together. Doubled spaces do not disturb matching, because query words contain no white
        // space.
        text += ' ';
        bool first = true;
        std::string pageText;
        for (const auto& fragment : page.fragments)
            appendJoined(pageText, fragment.text, first);
        text += pageText;
        for (const auto& table : page.tables) {
            text += ' ';
            bool firstCell = true;
            std::string cells;
            for (const auto& row : table.textGrid())
                for (const auto& cell : row)
                    appendJoined(cells, cell, firstCell);
            text += cells;
        }
    }
    // Still unfolded: it has to pass through foldedForSearch before it is given to matchesFolded.
    return text;
}

std::string foldedForSearch(std::string_view text) {
    // Text and query words must both take this same route, or a word could miss its own
    // occurrence. "É" loses its accent, then its case, and meets "e".
    return text::caseFolded(text::withoutDiacritics(text));
}

bool matchesFolded(std::string_view foldedText, std::string_view query) {
    // Words are looked for one by one, in any order and also inside longer words: "inv 20" matches
    // "2024 invoice". The query is folded here, so callers pass it as typed.
    for (const auto piece : text::splitWhitespace(query)) {
        if (foldedText.find(foldedForSearch(piece)) == std::string_view::npos)
            return false;
    }
    return true;
}

bool matches(std::string_view text, std::string_view query) {
    // Gives the same answer as the call below, but spares folding a possibly long text.
    if (text::splitWhitespace(query).empty())
        return true;
    return matchesFolded(foldedForSearch(text), query);
}

namespace {

// The order of a stable sort of `count` records, `record(i)` giving the i-th.
template <typename RecordAt>
std::vector<std::size_t> sortOrder(std::size_t count, const RecordAt& record, LibrarySort key,
                                   bool ascending) {
    std::vector<std::size_t> order;
    switch (key) {
    case LibrarySort::name: {
        // The keys are built once per record, since the sort compares each record several times.
        std::vector<std::string> collated(count);
        std::vector<std::string> plain(count);
        for (std::size_t i = 0; i < count; ++i) {
            collated[i] = text::localeSortKey(record(i).title());
            plain[i] = plainOrderKey(record(i).title());
        }
        order = stableOrder(count, [&](std::size_t a, std::size_t b) {
            // The locale's order decides first; titles it holds equal are told apart by their code
            // points.
            if (collated[a] != collated[b])
                return collated[a] < collated[b];
            return plain[a] < plain[b];
        });
        break;
    }
    case LibrarySort::added:
        order = stableOrder(count, [&](std::size_t a, std::size_t b) {
            return record(a).importedAt < record(b).importedAt;
        });
        break;
    case LibrarySort::modified:
        order = stableOrder(count, [&](std::size_t a, std::size_t b) {
            // A record that was never modified takes part with its import date.
            return record(a).modifiedAt.value_or(record(a).importedAt) <
                   record(b).modifiedAt.value_or(record(b).importedAt);
        });
        break;
    case LibrarySort::pages:
        order = stableOrder(count, [&](std::size_t a, std::size_t b) {
            return record(a).document.pages.size() < record(b).document.pages.size();
        });
        break;
    case LibrarySort::status: {
        std::vector<bool> review(count);
        std::vector<std::string> plain(count);
        for (std::size_t i = 0; i < count; ++i) {
            review[i] = needsReview(record(i));
            plain[i] = plainOrderKey(record(i).title());
        }
        order = stableOrder(count, [&](std::size_t a, std::size_t b) {
            // Ascending puts the records that need review first. Within each of the two groups the
            // titles go by code point, not by the locale as in the sort by name.
            if (review[a] != review[b])
                return static_cast<bool>(review[a]);
            return plain[a] < plain[b];
        });
        break;
    }
    }
    // Reversing the finished order also turns ties round: records 0 and 1 with equal keys come as
    // 0, 1 ascending and 1, 0 descending.
    if (!ascending)
        std::reverse(order.begin(), order.end());
    return order;
}

} // namespace

std::vector<StoredDocument> sorted(const std::vector<StoredDocument>& records, LibrarySort key,
                                   bool ascending) {
    // The return type is spelled out because a lambda would otherwise return by value and copy a
    // whole document at each comparison.
    const auto order = sortOrder(
        records.size(), [&](std::size_t i) -> const StoredDocument& { return records[i]; }, key,
        ascending);
    std::vector<StoredDocument> result;
    result.reserve(order.size());
    for (const auto index : order)
        result.push_back(records[index]);
    return result;
}

std::vector<const StoredDocument*> sorted(const std::vector<const StoredDocument*>& records,
                                          LibrarySort key, bool ascending) {
    // The pointers are dereferenced without a test, so none may be null. The result holds the same
    // pointers and is valid only as long as the caller's records are.
    const auto order = sortOrder(
        records.size(), [&](std::size_t i) -> const StoredDocument& { return *records[i]; }, key,
        ascending);
    std::vector<const StoredDocument*> result;
    result.reserve(order.size());
    for (const auto index : order)
        result.push_back(records[index]);
    return result;
}

std::optional<StoredDocument> applyWorkspaceEdits(std::vector<StoredDocument>& records,
                                                  const StoredDocument& edited, Date modifiedAt) {
    const auto found = std::find_if(records.begin(), records.end(),
                                    [&](const auto& record) { return record.id == edited.id; });
    if (found == records.end() || found->trashedAt)
        return std::nullopt;
    found->mergeWorkspaceEdits(edited, modifiedAt);
    // A copy, so later changes to `records` do not reach what the caller received.
    return *found;
}

} // namespace vx::LibraryQuery

std::size_t std::hash<vx::LibraryScope>::operator()(const vx::LibraryScope& scope) const noexcept {
    // The fixed scopes share one folder id, so the kind must go in to tell them apart.
    return vx::Hasher().add(static_cast<int>(scope.kind())).add(scope.folderID()).value();
}
