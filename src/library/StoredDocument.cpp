/*
 * Turns library records into JSON and back, and holds the rules for a record's title and for
 * taking over the content of an edited copy. Both readers decode into a fresh local value and
 * assign it at the end, so a throw half way leaves the caller's object as it was. Writers and
 * readers share their key strings, which therefore have to change together. The bookmark takes a
 * path of its own, being raw bytes in memory and Base64 text in JSON.
 */
#include "library/StoredDocument.h"

#include <utility>

#include "core/Base64.h"

namespace vx {

namespace {

// An absent key is a normal case and gives no bookmark; text that does not decode throws instead,
// so one damaged bookmark fails the whole record.
std::optional<std::vector<std::uint8_t>> bookmarkFrom(const Json& json) {
    const auto text = json::optional<std::string>(json, "originalBookmark");
    if (!text)
        return std::nullopt;
    auto bytes = base64::decode(*text);
    if (!bytes)
        throw DecodingError("originalBookmark", "expected padded Base64");
    return bytes;
}

} // namespace

void to_json(Json& json, const StoredVerdict& verdict) {
    json = Json::object();
    json::put(json, "verdict", verdict.verdict);
    json::put(json, "flaggedRows", verdict.flaggedRows);
}

void from_json(const Json& json, StoredVerdict& verdict) {
    json::expectObject(json, "a stored verdict");
    StoredVerdict decoded;
    decoded.verdict = json::required<StoredVerdict::Verdict>(json, "verdict");
    decoded.flaggedRows = json::required<int>(json, "flaggedRows");
    verdict = decoded;
}

const std::string& StoredDocument::title() const {
    // The result refers to a string inside this record, so it must not outlive the record.
    return displayName ? *displayName : document.sourceName;
}

void StoredDocument::mergeWorkspaceEdits(const StoredDocument& edited, Date date) {
    document = edited.document;
    pageReports = edited.pageReports;
    pendingQuestions = edited.pendingQuestions;
    seconds = edited.seconds;
    // Assigned even when the edited copy has no verdict: the old one described the content just
    // replaced and must not stay beside the new.
    statementVerdict = edited.statementVerdict;
    modifiedAt = date;
}

StoredDocument makeStoredDocument(Uuid id, Date importedAt, std::string sourceFileName,
                                  Document document, std::vector<PageReport> pageReports,
                                  std::int64_t pendingQuestions, double seconds) {
    StoredDocument record;
    record.id = id;
    record.importedAt = importedAt;
    record.sourceFileName = std::move(sourceFileName);
    record.document = std::move(document);
    record.pageReports = std::move(pageReports);
    record.pendingQuestions = pendingQuestions;
    record.seconds = seconds;
    return record;
}

void to_json(Json& json, const StoredDocument& record) {
    // Starting from an empty object drops whatever the caller's value held before.
    json = Json::object();
    json::put(json, "id", record.id);
    json::put(json, "importedAt", record.importedAt);
    json::put(json, "sourceFileName", record.sourceFileName);
    json::put(json, "document", record.document);
    json::put(json, "pageReports", record.pageReports);
    json::put(json, "pendingQuestions", record.pendingQuestions);
    json::put(json, "seconds", record.seconds);
    json::putOptional(json, "folderID", record.folderID);
    json::putOptional(json, "favorite", record.favorite);
    json::putOptional(json, "displayName", record.displayName);
    json::putOptional(json, "modifiedAt", record.modifiedAt);
    json::putOptional(json, "lastOpenedAt", record.lastOpenedAt);
    json::putOptional(json, "trashedAt", record.trashedAt);
    // Handled apart from the other optional fields because the bytes have to be encoded first; an
    // absent bookmark still writes no key.
    if (record.originalBookmark)
        json::put(json, "originalBookmark", base64::encode(*record.originalBookmark));
    json::putOptional(json, "statementVerdict", record.statementVerdict);
}

void from_json(const Json& json, StoredDocument& record) {
    json::expectObject(json, "a stored document");
    StoredDocument decoded;
    decoded.id = json::required<Uuid>(json, "id");
    decoded.importedAt = json::required<Date>(json, "importedAt");
    decoded.sourceFileName = json::required<std::string>(json, "sourceFileName");
    decoded.document = json::required<Document>(json, "document");
    decoded.pageReports = json::required<std::vector<PageReport>>(json, "pageReports");
    decoded.pendingQuestions = json::required<std::int64_t>(json, "pendingQuestions");
    decoded.seconds = json::required<double>(json, "seconds");
    // From here on a missing key leaves the field absent rather than failing. A missing `favorite`
    // therefore stays distinct from a stored false, as equality of records demands.
    decoded.folderID = json::optional<Uuid>(json, "folderID");
    decoded.favorite = json::optional<bool>(json, "favorite");
    decoded.displayName = json::optional<std::string>(json, "displayName");
    decoded.modifiedAt = json::optional<Date>(json, "modifiedAt");
    decoded.lastOpenedAt = json::optional<Date>(json, "lastOpenedAt");
    decoded.trashedAt = json::optional<Date>(json, "trashedAt");
    decoded.originalBookmark = bookmarkFrom(json);
    decoded.statementVerdict = json::optional<StoredVerdict>(json, "statementVerdict");
    record = std::move(decoded);
}

} // namespace vx
