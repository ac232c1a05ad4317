#pragma once

// The library's record of one imported document: the extracted document and
// everything the library knows about it. Written as the "item" of the
// document's record file and read back whole at start-up.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/Document.h"
#include "core/Json.h"
#include "core/PageReport.h"
#include "platform/base/Date.h"
#include "platform/base/Uuid.h"

namespace vx {

// What the statement check of the document said when it was last computed
// (at import, after a re-extraction, after each edit), kept so that the
// library can show a document's status without analysing it again.
struct StoredVerdict {
    // `none`: the document's tables do not read as a statement. The other
    // cases are the import verdicts under their own names.
    enum class Verdict { none, safe, asPrinted, checkRows, review };

    Verdict verdict = Verdict::none;
    // Rows the check flagged for the user (harmless notes not counted).
    int flaggedRows = 0;

    friend bool operator==(const StoredVerdict&, const StoredVerdict&) = default;
};

template <> struct EnumTraits<StoredVerdict::Verdict> {
    using Verdict = StoredVerdict::Verdict;
    static constexpr std::array<EnumEntry<Verdict>, 5> entries{{
        {Verdict::none, "none"},
        {Verdict::safe, "safe"},
        {Verdict::asPrinted, "asPrinted"},
        {Verdict::checkRows, "checkRows"},
        {Verdict::review, "review"},
    }};
};

void to_json(Json& json, const StoredVerdict& verdict);
void from_json(const Json& json, StoredVerdict& verdict);

struct StoredDocument {
    Uuid id;
    Date importedAt;
    // The name of the copy of the user's file inside the document's folder.
    std::string sourceFileName;
    Document document;
    std::vector<PageReport> pageReports;
    std::int64_t pendingQuestions = 0;
    double seconds = 0;
    std::optional<Uuid> folderID;
    // Absent and false both mean "not a favourite", but they are not equal.
    std::optional<bool> favorite;
    std::optional<std::string> displayName;
    // When the content (document, reports, questions, seconds) was last replaced.
    std::optional<Date> modifiedAt;
    std::optional<Date> lastOpenedAt;
    // Present while the document is in the trash.
    std::optional<Date> trashedAt;
    // A bookmark to the user's original file.
    std::optional<std::vector<std::uint8_t>> originalBookmark;
    // The statement check of `document`; absent in records written before the
    // check was stored, until it has been computed for them.
    std::optional<StoredVerdict> statementVerdict;

    // The display name when there is one (even empty), else the document's source name.
    const std::string& title() const;
    bool isFavorite() const { return favorite.value_or(false); }

    // Takes the content of an edited copy: document, page reports, pending
    // questions, seconds and the statement check, and sets `modifiedAt`. Every
    // library field stays.
    void mergeWorkspaceEdits(const StoredDocument& edited, Date modifiedAt);

    friend bool operator==(const StoredDocument&, const StoredDocument&) = default;
};

// A new record with the seven fields every record has; the rest start absent.
StoredDocument makeStoredDocument(Uuid id, Date importedAt, std::string sourceFileName,
                                  Document document, std::vector<PageReport> pageReports,
                                  std::int64_t pendingQuestions, double seconds);

// The seven required keys always, each optional key only when present; the
// bookmark as padded Base64.
void to_json(Json& json, const StoredDocument& record);
// Fails with DecodingError on a missing required key, a value of the wrong
// type, a bookmark that is not strict Base64 or a nested value that fails.
void from_json(const Json& json, StoredDocument& record);

} // namespace vx
