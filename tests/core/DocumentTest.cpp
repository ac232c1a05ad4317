/*
 * Checks how documents and their parts are read from JSON and written back, together with a few
 * rules of the value types. Most document tests start from one small JSON record, then fill it in
 * or spoil one part of it. Reading is all or nothing: a bad part anywhere raises DecodingError
 * instead of giving a partial document. The remaining tests cover table copying, account labels,
 * ruling lines, money comparison and enumeration names.
 */
#include "core/Document.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

constexpr const char* kDocumentId = "6F1C3A2B-1D2E-4F50-8A9B-0C1D2E3F4A5B";

// Returns JSON and not a Document, so a test can damage a single key before the read. The first
// literal ends inside the quotes of the id and the second one closes them.
Json minimalDocument() {
    return Json::parse(std::string(R"({"id":")") + kDocumentId +
                       R"(","sourceName":"a.pdf","pages":[{"index":0,"textSource":"ocr"}]})");
}

TEST(Page, RecordWithOnlyIndexAndSourceTakesDefaults) {
    // A null role and a missing list both take their defaults. A value that is present but wrong
    // does not: an unknown role name or an object in place of the table list throws, and so does a
    // missing index.
    const auto page = json::decode<Page>(R"({"index":3,"textSource":"textLayer","role":null})");
    EXPECT_EQ(page, makePage(3, TextSource::textLayer, {}, {}, PageRole::unknown, {}, {}));
    EXPECT_THROW(json::decode<Page>(R"({"index":3,"textSource":"textLayer","role":"index"})"),
                 DecodingError);
    EXPECT_THROW(json::decode<Page>(R"({"index":3,"textSource":"textLayer","tables":{}})"),
                 DecodingError);
    EXPECT_THROW(json::decode<Page>(R"({"textSource":"textLayer"})"), DecodingError);
}

TEST(Document, OlderRecordLoadsAndIsWrittenWithEveryKey) {
    // Taken before the read, because a record without a date gets the time at which it is read;
    // taken later, it could be past createdAt.
    const Date before = Date::now();
    const auto document = minimalDocument().get<Document>();
    EXPECT_EQ(document.id.text(), kDocumentId);
    EXPECT_GE(document.createdAt, before); // no stored date: the moment of reading
    EXPECT_FALSE(document.documentType || document.metadata || document.templateId);

    // An absent optional such as templateId is left out of the written form, while a page's lists
    // and role are written even when they hold defaults. The date that was filled in is written
    // too, so a second read gives an equal document instead of a newer time.
    const Json written = document;
    EXPECT_EQ(written["createdAt"].get<double>(), document.createdAt.secondsSinceReferenceDate);
    EXPECT_FALSE(written.contains("templateId"));
    const Json& page = written["pages"][0];
    for (const char* key : {"fragments", "tables", "role", "unreadableRegions", "discardedGlyphs"})
        EXPECT_TRUE(page.contains(key)) << key;
    EXPECT_EQ(written.get<Document>(), document);
}

TEST(Document, FullRecordRoundTrips) {
    Document document = minimalDocument().get<Document>();
    // A quarter of a second is exact in binary, so the fraction must survive the round trip
    // unchanged.
    document.createdAt = Date{757382400.25};
    document.documentType = DocumentType::bankStatement;
    document.metadata = makeDocumentMetadata("A N Other", "12345678", "12-34-56", std::nullopt,
                                             "1/5/2024 to 31/5/2024", {"Bank plc"}, {"Page 1"});
    document.ambiguousRows = std::vector<int>{2, 7};
    document.templateId = "bank-uk-current";
    document.extractionPath = "generic";
    document.genericVerdict = "safe";
    document.pages[0].unreadableRegions = {{0, 0, 1, 0.1}};
    document.pages[0].discardedGlyphs = {{"-", {0.5, 0.5, 0.01, 0.01}, "mode3-suffix", 0}};
    const std::string text = json::encode(document);
    // Enumerations are stored by their raw names, not by the C++ names. The next test shows that
    // "bankStatement" is refused on reading.
    EXPECT_NE(text.find(R"("documentType":"bank_statement")"), std::string::npos);
    EXPECT_EQ(json::decode<Document>(text), document);
}

TEST(Document, MalformedPartsFailTheWholeRead) {
    // Each case damages its own new copy of the good record, so only the one change can cause the
    // throw.
    Json camelCase = minimalDocument();
    camelCase["documentType"] = "bankStatement";
    EXPECT_THROW(camelCase.get<Document>(), DecodingError);
    Json noFooter = minimalDocument();
    noFooter["metadata"] = Json::parse(R"({"headerLines":[]})");
    EXPECT_THROW(noFooter.get<Document>(), DecodingError);
    Json badUuid = minimalDocument();
    badUuid["id"] = "not-a-uuid";
    EXPECT_THROW(badUuid.get<Document>(), DecodingError);
    Json badTable = minimalDocument();
    badTable["pages"][0]["tables"] = Json::parse(R"([{"id":"x"}])");
    // The error must also say where it arose: the path leads through page 0 and table 0 to the id.
    // FAIL is reached only if nothing was thrown.
    try {
        badTable.get<Document>();
        FAIL();
    } catch (const DecodingError& error) {
        EXPECT_EQ(error.path(), "pages[0].tables[0].id");
    }
    EXPECT_THROW(json::decode<Document>("{"), DecodingError);
    // Extreme nesting must end in the same error as text that is cut short.
    EXPECT_THROW(json::decode<Document>(std::string(100000, '[')), DecodingError);
}

// Every table of every page, page after page, each an exact copy: a long
// table is copied a slice of rows at a time, and no member is left behind.
TEST(Document, AllTablesCopiesEveryPagesTablesInOrder) {
    // Each row's text carries its number, as in "long0" to "long699", so a row lost, repeated or
    // out of place shows up. The second cell has no text at all, which must be kept as absent.
    auto table = [](const std::string& text, int rows) {
        std::vector<std::vector<Cell>> cells;
        for (int r = 0; r < rows; ++r)
            cells.push_back({Cell{text + std::to_string(r), {}}, Cell{std::nullopt, {}}});
        return makeExtractedTable(Uuid::random(), {0}, std::nullopt, std::move(cells), 0, false,
                                  std::nullopt);
    };
    // Sets the members that the helper leaves at their defaults, so the copy has something to lose
    // in each of them.
    ExtractedTable full = table("long", 700);
    full.bbox = BoundingBox{0.1, 0.2, 0.3, 0.4};
    full.headerRowCount = 1;
    full.needsReview = true;
    full.geometry = GridGeometry{{{0, 0.5}, {0.5, 1}}, {{0, 1}}, 0.01, 1.4};
    full.spans = std::vector<CellSpan>{{0, 0, 1, 2}};
    full.columnRoles = std::vector<ColumnRoleGuess>{{ColumnRole::date, 0.9, "header"},
                                                    {ColumnRole::amount, 0.8, "header"}};
    full.headerConfidence = 0.75;
    full.rulesOff = std::vector<std::string>{"unstackRows"};

    Document document = minimalDocument().get<Document>();
    document.pages = {
        makePage(0, TextSource::ocr, {}, {table("a", 1), full}, PageRole::tablePage, {}, {}),
        makePage(1, TextSource::ocr, {}, {}, PageRole::prose, {}, {}),
        makePage(2, TextSource::ocr, {}, {table("c", 257)}, PageRole::tablePage, {}, {})};
    // Taken from the document and not built again, since each call of the helper draws a new
    // random id. Page 1 has no tables and adds nothing between the others.
    const std::vector<ExtractedTable> expected{
        document.pages[0].tables[0], document.pages[0].tables[1], document.pages[2].tables[0]};
    EXPECT_EQ(allTables(document), expected);
    EXPECT_TRUE(allTables(minimalDocument().get<Document>()).empty());
}

TEST(DocumentMetadata, AccountLabelAndEmptiness) {
    const auto periodOnly = makeDocumentMetadata(std::nullopt, "****1234", std::nullopt,
                                                 std::nullopt, "01/05/2024", {}, {});
    // The slashes of the period become hyphens: "01/05/2024" is joined to the account number as
    // "01-05-2024".
    EXPECT_EQ(periodOnly.accountLabel(), "****1234 01-05-2024");
    const auto sortCodeOnly = makeDocumentMetadata(std::nullopt, std::nullopt, "12-34-56",
                                                   std::nullopt, std::nullopt, {}, {});
    // A sort code alone gives no label, yet the metadata does not count as empty. The two answers
    // must not be used in place of each other.
    EXPECT_FALSE(sortCodeOnly.accountLabel());
    EXPECT_FALSE(sortCodeOnly.isEmpty());
    EXPECT_TRUE(DocumentMetadata{}.isEmpty());
    DocumentMetadata headerOnly;
    headerOnly.headerLines = {"Bank"};
    EXPECT_FALSE(headerOnly.isEmpty());
}

TEST(RulingLine, EndsAreOrderedAndCoverageUsesTheTolerance) {
    // The ends are passed as 0.8 and 0.2 and come out in rising order.
    const RulingLine line = makeRulingLine(RulingLine::Axis::vertical, 0.5, 0.8, 0.2);
    EXPECT_EQ(line.start, 0.2);
    EXPECT_EQ(line.end, 0.8);
    // The tolerance widens the line at both ends: 0.2 to 0.8 with 0.01 covers 0.19 and 0.81 but
    // not 0.18. A NaN position is not covered, even with a tolerance longer than the line.
    EXPECT_TRUE(line.covers(0.19, 0.01));
    EXPECT_TRUE(line.covers(0.81, 0.01));
    EXPECT_FALSE(line.covers(0.18, 0.01));
    EXPECT_FALSE(line.covers(std::nan(""), 1));
    // NaN cannot be ordered, so the one usable end stands for both and the line has no length.
    const RulingLine unordered =
        makeRulingLine(RulingLine::Axis::horizontal, 0.1, 0.7, std::nan(""));
    EXPECT_EQ(unordered.start, 0.7);
    EXPECT_EQ(unordered.end, 0.7);
    EXPECT_EQ(json::decode<RulingLine>(json::encode(line)), line);
}

TEST(Money, ComparesWithinHalfACent) {
    // Half a cent already counts as a difference: 0.004 passes and 0.005 does not.
    EXPECT_TRUE(Money::areEqual(10.000, 10.004));
    EXPECT_FALSE(Money::areEqual(10.000, 10.005));
    EXPECT_TRUE(Money::isZero(-0.004));
    EXPECT_FALSE(Money::isZero(0.005));
}

TEST(DocumentType, RawValuesAndCases) {
    EXPECT_EQ(toRaw(DocumentType::financialStatement), "financial_statement");
    EXPECT_EQ(fromRaw<DocumentType>("bank_statement"), DocumentType::bankStatement);
    EXPECT_FALSE(fromRaw<DocumentType>("bankStatement"));
    // A new document type changes this count, so it has to be raised along with the enumeration.
    // The next line fixes date as the first column role.
    EXPECT_EQ(allCases<DocumentType>().size(), 9u);
    EXPECT_EQ(allCases<ColumnRole>().front(), ColumnRole::date);
}

} // namespace
} // namespace vx
