// The library's demonstration settings, applied at the end of start-up while
// demonstration hooks are on. They change the model in memory only.

#include <string>
#include <string_view>
#include <vector>

#include "app/model/LibraryModel.h"
#include "platform/text/Collation.h"

namespace vx {

namespace {

// The non-empty pieces of a text split at one separator.
std::vector<std::string> nonEmptyPieces(std::string_view text, char separator) {
    std::vector<std::string> result;
    while (!text.empty()) {
        const auto at = text.find(separator);
        // Without a separator left, `at` is npos and the piece is the whole rest. "a,,b" gives "a"
        // and "b".
        const std::string_view piece = text.substr(0, at);
        if (!piece.empty())
            result.emplace_back(piece);
        text = at == std::string_view::npos ? std::string_view() : text.substr(at + 1);
    }
    return result;
}

// The first folder of the tree, in storage order, with exactly this name.
std::optional<LibraryFolder> folderNamed(const FolderTree& tree, std::string_view name) {
    for (const auto& folder : tree.folders) {
        if (folder.name == name)
            return folder;
    }
    return std::nullopt;
}

// The demonstration folder a document's source name files it into.
std::optional<std::string_view> demoFolderName(const std::string& sourceName) {
    // The tests run in order and the first hit decides: "UK_tender.pdf" goes to "UK", not
    // "Tenders".
    const std::string lower = text::lowercasedInCurrentLocale(sourceName);
    if (lower.find("uk_") != std::string::npos)
        return "UK";
    if (lower.find("us_") != std::string::npos)
        return "US";
    if (lower.find("tender") != std::string::npos || lower.find("rfp") != std::string::npos)
        return "Tenders";
    return std::nullopt;
}

} // namespace

void LibraryModel::applyDemoSettings() {
    // Selects the first document, in the order of items_, whose source name contains the text in
    // any letter case. Without a match the selection stays as it was.
    if (const auto wanted = settings_.stringValue("VXDemoDocument")) {
        const std::string needle = text::lowercasedInCurrentLocale(*wanted);
        for (const auto& record : items_) {
            if (text::lowercasedInCurrentLocale(record.document.sourceName).find(needle) !=
                std::string::npos) {
                setSelection({record.id});
                break;
            }
        }
    }

    // With any folder already present the whole block is passed over, so neither the expansion nor
    // the filing below touches an existing tree.
    if (const auto paths = settings_.stringValue("VXDemoFolders");
        paths && folders_.folders.empty()) {
        for (const auto& path : nonEmptyPieces(*paths, ',')) {
            std::optional<Uuid> parent;
            // Walks one path from the top level down, reusing a child of the same name and
            // creating it otherwise. For "UK/2024,UK/2025" the second path finds "UK" and creates
            // only "2025" beneath it.
            for (const auto& name : nonEmptyPieces(path, '/')) {
                std::optional<Uuid> found;
                for (const auto& child : folders_.children(parent)) {
                    if (child.name == name) {
                        found = child.id;
                        break;
                    }
                }
                if (!found)
                    editInPlace(folders_, &LibraryModel::foldersChanged,
                                [&](FolderTree& tree) { found = tree.create(name, parent).id; });
                parent = found;
            }
        }
        // Collected after all paths are made, so that every folder created above is shown open.
        std::unordered_set<Uuid> expanded;
        for (const auto& folder : folders_.folders)
            expanded.insert(folder.id);
        setExpandedFolders(std::move(expanded));
        for (std::size_t i = 0; i < items_.size(); ++i) {
            const auto name = demoFolderName(items_[i].document.sourceName);
            const auto folder = name ? folderNamed(folders_, *name) : std::nullopt;
            // A document is filed only if its name points to a folder that the setting really
            // created; otherwise its folder stays unchanged. Nothing is saved here, unlike in
            // setFolder.
            if (folder)
                editInPlace(items_, &LibraryModel::itemsChanged,
                            [&](auto& items) { items[i].folderID = folder->id; });
        }
    }

    // The four fixed words are tested before folder names, so a folder called "trash" cannot be
    // reached this way. A text that matches neither shows all documents.
    if (const auto scope = settings_.stringValue("VXDemoScope")) {
        if (*scope == "needsReview")
            setScope(LibraryScope::needsReview());
        else if (*scope == "favorites")
            setScope(LibraryScope::favorites());
        else if (*scope == "recents")
            setScope(LibraryScope::recents());
        else if (*scope == "trash")
            setScope(LibraryScope::trash());
        else if (const auto folder = folderNamed(folders_, *scope))
            setScope(LibraryScope::folder(folder->id));
        else
            setScope(LibraryScope::all());
    }

    if (const auto mode = settings_.stringValue("VXDemoViewMode")) {
        // An unknown mode leaves the current view mode alone.
        if (const auto parsed = fromRaw<ViewMode>(*mode))
            setViewMode(*parsed);
    }

    // Runs last because it works on the selection, which the first setting may have made. With
    // none or several documents selected nothing is extracted again.
    if (settings_.boolValue("VXDemoReextract").value_or(false) && selection_.size() == 1)
        reextract(*selection_.begin());
}

} // namespace vx
