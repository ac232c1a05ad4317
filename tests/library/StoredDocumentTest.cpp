/*
 * Checks the saved form of a StoredDocument: that a record survives being written and read, which
 * keys it has, which inputs are refused and how workspace edits are merged into it. Fixture
 * records go through encodeEnvelope and come back by decodeEnvelope and, from the same text, by
 * decodeEnvelopeDirectly, and the two results must agree. Other tests alter the JSON tree before
 * decoding it, to show which keys are optional, what stands in for them and what ends in a
 * DecodingError.
 */
#include "library/StoredDocument.h"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "library/DirectDecoding.h"
#include "library/DocumentStore.h"
#include "library/LibraryFixtures.h"
#include "platform/text/Text.h"

namespace vx {
namespace {

using namespace libraryfixtures;

// The record is given as a function pointer, so it is built while its test runs and not during
// static initialisation. Lambdas fit here only as long as they capture nothing.
struct RoundTripCase {
    const char* name;
    StoredDocument (*make)();
};

class StoredDocumentRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(StoredDocumentRoundTrip, DecodesEqualFromItsOwnRecordFile) {
    const StoredDocument record = GetParam().make();
    const std::string text = encodeEnvelope(record);
    const auto envelope = decodeEnvelope(text);
    EXPECT_EQ(envelope.version, 1);
    EXPECT_EQ(envelope.item, record);
    // JSON escapes line breaks inside texts, so a newline found here could only come from
    // formatting. The record file has to be a single line.
    EXPECT_EQ(text.find('\n'), std::string::npos);
}

// Start-up reads record files with the direct decoder; it must read what the
// program writes, and read it as the tree decoder does (alternatives included,
// which fragment equality leaves out).
TEST_P(StoredDocumentRoundTrip, DecodesDirectlyAsThroughTheTree) {
    const std::string text = encodeEnvelope(GetParam().make());
    const auto direct = decodeEnvelopeDirectly(text);
    // An empty result would mean that the direct decoder did not read the text. The assertion
    // stops the test before the value is dereferenced.
    ASSERT_TRUE(direct.has_value());
    const auto reference = decodeEnvelope(text);
    EXPECT_EQ(direct->version, reference.version);
    EXPECT_EQ(direct->item, reference.item);
    EXPECT_EQ(Json(direct->item).dump(), Json(reference.item).dump());
}

// Several rows hold values that are easily mistaken for a missing one: favorite set to false, an
// empty display name and an empty bookmark. They must come back as set values and not as absent
// ones.
const RoundTripCase kStoredRoundTrips[] = {
    {"fresh", [] { return recordNamed("plain.pdf"); }},
    {"favoriteFalse",
     [] {
         auto record = recordNamed("a.pdf");
         record.favorite = false;
         return record;
     }},
    {"emptyDisplayName",
     [] {
         auto record = recordNamed("a.pdf");
         record.displayName = "";
         return record;
     }},
    {"everyOptional", recordWithEveryField},
    {"everyDocumentField", recordWithEveryDocumentField},
    {"emptyBookmark",
     [] {
         auto record = recordNamed("a.pdf");
         record.originalBookmark = std::vector<std::uint8_t>{};
         return record;
     }},
};
INSTANTIATE_TEST_SUITE_P(Records, StoredDocumentRoundTrip, ::testing::ValuesIn(kStoredRoundTrips),
                         [](const auto& info) { return std::string(info.param.name); });

// Comparing vectors fixes the order of the keys as well as their names. Unset optional fields
// leave no key at all, not even one with null.
TEST(StoredDocumentJson, AFreshRecordHasExactlyTheSevenRequiredKeys) {
    const Json json = recordNamed("a.pdf");
    std::vector<std::string> keys;
    for (const auto& [key, value] : json.items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "importedAt", "sourceFileName", "document",
                                              "pageReports", "pendingQuestions", "seconds"}));
}

// isFavorite() answers false for both records, so only equality and the presence of the key tell
// them apart.
TEST(StoredDocumentJson, FavoriteFalseAndAbsentAreKeptApart) {
    StoredDocument absent = recordNamed("a.pdf");
    StoredDocument unset = absent;
    unset.favorite = false;
    EXPECT_NE(absent, unset);
    EXPECT_FALSE(absent.isFavorite());
    EXPECT_FALSE(unset.isFavorite());
    EXPECT_EQ(Json(unset)["favorite"], false);
    EXPECT_FALSE(Json(absent).contains("favorite"));
}

TEST(StoredDocumentJson, NullDisplayNameReadsAsAbsentAndTitleFallsBack) {
    const StoredDocument record = recordNamed("Source.pdf");
    Json json = record;
    json["displayName"] = nullptr;
    // Decoding passes over a key it does not know, so the record still equals the original.
    json["futureKey"] = {{"anything", 1}};
    const auto decoded = json.get<StoredDocument>();
    EXPECT_EQ(decoded, record);
    EXPECT_EQ(decoded.title(), "Source.pdf");
    // An empty name is a set name: title() falls back to the source file name only when the name
    // is absent.
    json["displayName"] = "";
    EXPECT_EQ(json.get<StoredDocument>().title(), "");
}

TEST(StoredDocumentJson, SlashesAreWrittenEscapedAndReadEitherWay) {
    const StoredDocument record = recordWithEveryField();
    const std::string text = encodeEnvelope(record);
    EXPECT_NE(text.find(R"(2024\/03 Statement.pdf)"), std::string::npos);
    EXPECT_EQ(text.find("2024/03"), std::string::npos);
    // The tree's own dump writes slashes without the backslash, which gives the second spelling of
    // the same record. The assertion after it makes sure the text really differs in this way
    // before it is decoded.
    std::string plain = json::dump(Json::parse(text));
    ASSERT_NE(plain.find("2024/03"), std::string::npos);
    EXPECT_EQ(decodeEnvelope(plain).item, record);
}

// The ids are parsed rather than kept as text, so the letter case of the input is lost and writing
// restores upper case.
TEST(StoredDocumentJson, LowerCaseIdsReadAndUpperCaseIdsAreWritten) {
    const StoredDocument record = recordWithEveryField();
    Json json = record;
    json["id"] = text::lowercased(record.id.text());
    json["folderID"] = text::lowercased(record.folderID->text());
    const auto decoded = json.get<StoredDocument>();
    EXPECT_EQ(decoded, record);
    EXPECT_EQ(Json(decoded)["id"], record.id.text());
}

TEST(StoredDocumentJson, OlderPageReportsWithoutLaterKeysDecode) {
    Json json = recordWithEveryField();
    for (auto& report : json["pageReports"]) {
        report.erase("chosen");
        report.erase("recoveredCells");
        report.erase("filteredInvisibleTokens");
        report.erase("quarterTurns");
        report.erase("rectification");
    }
    const auto decoded = json.get<StoredDocument>();
    // The fixture has four reports. Without this check a decoder that dropped them would pass, as
    // the loop below would have nothing to look at.
    ASSERT_EQ(decoded.pageReports.size(), 4u);
    for (const PageReport& report : decoded.pageReports) {
        EXPECT_EQ(report.chosen, "grid");
        EXPECT_EQ(report.recoveredCells, 0);
        EXPECT_EQ(report.quarterTurns, 0);
        EXPECT_EQ(report.rectification, std::nullopt);
    }
    // The decoded record is written again first, so the direct decoder reads text from the present
    // encoder and not the shortened JSON.
    const auto direct = decodeEnvelopeDirectly(encodeEnvelope(decoded));
    ASSERT_TRUE(direct.has_value());
    EXPECT_EQ(direct->item, decoded);
}

struct BrokenRecordCase {
    const char* name;
    const char* key;
    const char* value; // JSON text; nullptr removes the key
};

class StoredDocumentRejects : public ::testing::TestWithParam<BrokenRecordCase> {};

// One key of an otherwise complete record is changed or removed, so the error can be put down to
// that key. It must be a DecodingError, not an exception of the JSON library.
TEST_P(StoredDocumentRejects, WithADecodingError) {
    Json json = recordWithEveryField();
    if (GetParam().value)
        json[GetParam().key] = Json::parse(GetParam().value);
    else
        json.erase(GetParam().key);
    EXPECT_THROW(json.get<StoredDocument>(), DecodingError);
}

// Optional fields may be absent but not malformed. AAE has three characters where padded base64
// needs a multiple of four; AA*= has the right length but contains a character outside the
// alphabet.
const BrokenRecordCase kBrokenStoredRecords[] = {
    {"noId", "id", nullptr},
    {"noImportedAt", "importedAt", nullptr},
    {"noSourceFileName", "sourceFileName", nullptr},
    {"noDocument", "document", nullptr},
    {"noPageReports", "pageReports", nullptr},
    {"noPendingQuestions", "pendingQuestions", nullptr},
    {"noSeconds", "seconds", nullptr},
    {"dateAsText", "importedAt", R"("2024-01-01")"},
    {"idNotUuid", "id", R"("not-a-uuid")"},
    {"folderNotUuid", "folderID", R"("12")"},
    {"favoriteAsText", "favorite", R"("true")"},
    {"bookmarkUnpadded", "originalBookmark", R"("AAE")"},
    {"bookmarkBadCharacter", "originalBookmark", R"("AA*=")"},
    {"bookmarkNotText", "originalBookmark", "[1,2]"},
    {"fractionalQuestions", "pendingQuestions", "1.5"},
    {"verdictUnknown", "statementVerdict", R"({"verdict":"fine","flaggedRows":0})"},
    {"verdictWithoutRows", "statementVerdict", R"({"verdict":"safe"})"},
};
INSTANTIATE_TEST_SUITE_P(Keys, StoredDocumentRejects, ::testing::ValuesIn(kBrokenStoredRecords),
                         [](const auto& info) { return std::string(info.param.name); });

// The file counts seconds from a reference date that lies 978307200 seconds after the Unix epoch,
// so 0 has to turn into exactly that Unix time.
TEST(StoredDocumentJson, ImportedAtZeroIsTheReferenceDate) {
    Json json = recordNamed("a.pdf");
    json["importedAt"] = 0;
    EXPECT_EQ(json.get<StoredDocument>().importedAt.unixSeconds(), 978307200.0);
}

// JSON has no way to write infinity or NaN, so encoding must throw instead of producing a file
// that cannot be read back.
TEST(StoredDocumentJson, ANumberThatIsNotFiniteFailsTheEncode) {
    StoredDocument record = recordNamed("a.pdf");
    record.seconds = std::numeric_limits<double>::infinity();
    EXPECT_THROW(encodeEnvelope(record), EncodingError);
    // Made finite again, so that the second failure can only come from the page report.
    record.seconds = 1;
    record.pageReports[0].milliseconds = std::nan("");
    EXPECT_THROW(encodeEnvelope(record), EncodingError);
}

// The version is checked against an upper bound only: -3, 0 and 1 read, 2 does not. A missing
// version or item is an error too.
TEST(StoredDocumentJson, EnvelopeVersionsUpToOneReadAndNewerFail) {
    const std::string item = json::dump(Json(recordNamed("a.pdf")));
    for (const char* version : {"0", "1", "-3"})
        EXPECT_NO_THROW(
            decodeEnvelope(std::string(R"({"version":)") + version + R"(,"item":)" + item + "}"))
            << version;
    EXPECT_THROW(decodeEnvelope(R"({"version":2,"item":)" + item + "}"), DecodingError);
    EXPECT_THROW(decodeEnvelope(R"({"item":)" + item + "}"), DecodingError);
    EXPECT_THROW(decodeEnvelope(R"({"version":1})"), DecodingError);
}

TEST(StoredDocumentJson, ARecordWithoutAStatementCheckReadsAndWritesNone) {
    // Records written before the check was kept.
    Json json = recordWithEveryField();
    ASSERT_TRUE(json.contains("statementVerdict"));
    EXPECT_EQ(json["statementVerdict"], Json::parse(R"({"verdict":"asPrinted","flaggedRows":2})"));
    json.erase("statementVerdict");
    const auto record = json.get<StoredDocument>();
    EXPECT_EQ(record.statementVerdict, std::nullopt);
    EXPECT_FALSE(Json(record).contains("statementVerdict"));
}

// The two records differ in name and optional fields, so a field copied by mistake shows up. The
// expectation starts as a copy of the stored record and takes over just the fields that a merge
// may change.
TEST(StoredDocumentEdits, MergeTakesOnlyTheContentAndTheDate) {
    StoredDocument stored = recordWithEveryField();
    StoredDocument edited = recordNamed("other.pdf");
    edited.id = stored.id;
    edited.pendingQuestions = 9;
    edited.seconds = 7;
    StoredDocument expected = stored;
    expected.document = edited.document;
    expected.pageReports = edited.pageReports;
    expected.pendingQuestions = 9;
    expected.seconds = 7;
    // A fresh record carries no verdict, so the merge must also clear the stored one instead of
    // keeping a verdict on the old content.
    expected.statementVerdict = edited.statementVerdict;
    expected.modifiedAt = Date{800};
    stored.mergeWorkspaceEdits(edited, Date{800});
    EXPECT_EQ(stored, expected);
}

} // namespace
} // namespace vx
