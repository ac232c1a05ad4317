/*
 * Checks the JSON export from two sides: what it says, by parsing it and comparing structures, and
 * how it is written, by searching the raw text. Most tests start from one fixture table that mixes
 * sources, confidences and cells with and without fragments. The envelope is also decoded again
 * and compared with the one built directly, and values JSON cannot hold must make the export
 * throw.
 */
#include "export/JSONExporter.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "ExportTestSupport.h"
#include "core/RuleSwitch.h"

namespace vx {
namespace {

using testing::fragment;
using testing::textOf;

// Compared by structure: member order and white space are the writer's business.
nlohmann::json structureOf(std::string_view text) {
    return nlohmann::json::parse(text);
}

// Page indexes are zero-based here and one-based in the JSON, so the fragments on page 4 come out
// as page 5.
ExtractedTable tableWithProvenance() {
    ExtractedTable table;
    // Random on each call. The expected JSON has no id at all, so the comparison also proves that
    // it is left out.
    table.id = Uuid::random();
    table.pages = {0, 1};
    table.headerRowCount = 1;
    table.needsReview = true;
    table.rows = {
        {cellFromFragments({fragment("Date", 0, 1.0)}), Cell{"Amount", {}}},
        {cellFromFragments(
             {fragment("01/02/2024", 4, 0.9, TextSource::ocr, {0.5, 0.25, 0.125, 0.0625})}),
         cellFromFragments({fragment("1,234", 4, 0.9, TextSource::ocr),
                            fragment(".50", 4, 0.25, TextSource::recovered)})},
        {cellFromFragments({fragment("A/B/7", 1, 0.3, TextSource::userEdit)}), emptyCell()},
    };
    // One guess for each column. The export keeps just the role names, without the confidence and
    // the origin.
    table.columnRoles = std::vector<ColumnRoleGuess>{{ColumnRole::date, 0.8, "header"},
                                                     {ColumnRole::amount, 0.7, "decider"}};
    // Internal state that the export leaves out.
    table.spans = std::vector<CellSpan>{{0, 0, 1, 2}};
    RuleSwitch::switchOffForTable(Rule::yearInference, table);
    table.headerConfidence = 0.5;
    return table;
}

TEST(JSONExporter, WritesEveryCellWithItsProvenanceAndConfidence) {
    DocumentMetadata metadata;
    metadata.headerLines = {"Bank plc"};
    const Bytes data = JSONExporter::jsonData({tableWithProvenance()}, "March/April.pdf", metadata);

    // Cells show three shapes: with fragments they have text, confidence and provenance; "Amount"
    // has text alone, so no confidence is given; the empty cell has only an empty provenance list.
    // The joined cell takes the lower of 0.9 and 0.25 and is marked low, while the user edit at
    // 0.3 is not. Numbers compare by value, so 1 and 1.0 count as equal.
    const auto expected = nlohmann::json::parse(R"({
      "schema": "vellumark.v1",
      "source": "March/April.pdf",
      "metadata": {"headerLines": ["Bank plc"], "footerLines": []},
      "tables": [{
        "pages": [1, 2],
        "headerRows": 1,
        "needsReview": true,
        "columnRoles": ["date", "amount"],
        "rows": [
          [
            {"text": "Date", "confidence": 1.0, "lowConfidence": false,
             "provenance": [{"page": 1, "source": "textLayer", "confidence": 1.0,
                             "bbox": {"x": 0.1, "y": 0.2, "width": 0.3, "height": 0.04}}]},
            {"text": "Amount", "provenance": []}
          ],
          [
            {"text": "01/02/2024", "confidence": 0.9, "lowConfidence": false,
             "provenance": [{"page": 5, "source": "ocr", "confidence": 0.9,
                             "bbox": {"x": 0.5, "y": 0.25, "width": 0.125, "height": 0.0625}}]},
            {"text": "1,234 .50", "confidence": 0.25, "lowConfidence": true,
             "provenance": [
               {"page": 5, "source": "ocr", "confidence": 0.9,
                "bbox": {"x": 0.1, "y": 0.2, "width": 0.3, "height": 0.04}},
               {"page": 5, "source": "recovered", "confidence": 0.25,
                "bbox": {"x": 0.1, "y": 0.2, "width": 0.3, "height": 0.04}}]}
          ],
          [
            {"text": "A/B/7", "confidence": 0.3, "lowConfidence": false,
             "provenance": [{"page": 2, "source": "userEdit", "confidence": 0.3,
                             "bbox": {"x": 0.1, "y": 0.2, "width": 0.3, "height": 0.04}}]},
            {"provenance": []}
          ]
        ]
      }]
    })");
    EXPECT_EQ(structureOf(textOf(data)), expected) << textOf(data);
}

// Every object's members in ascending key order, at every depth.
void expectSortedKeys(const Json& value, const std::string& path) {
    if (value.is_object()) {
        std::string previous;
        for (const auto& item : value.items()) {
            // Strictly less, so a repeated key fails as well, and so does an empty one, as
            // previous starts out empty.
            EXPECT_LT(previous, item.key()) << "at " << path;
            previous = item.key();
            expectSortedKeys(item.value(), path + "/" + item.key());
        }
    } else if (value.is_array()) {
        for (const auto& element : value)
            expectSortedKeys(element, path + "[]");
    }
}

TEST(JSONExporter, IsPrettyPrintedWithSortedKeysAndUnescapedText) {
    DocumentMetadata metadata;
    metadata.accountHolder = "Ana M\u00FCller";
    metadata.statementPeriod = "01/03/2024 - 31/03/2024";
    const std::string text =
        textOf(JSONExporter::jsonData({tableWithProvenance()}, "Caf\u00E9.pdf", metadata));
    expectSortedKeys(Json::parse(text), "");
    // Pins the indent of two spaces, and "metadata" as the first key because it sorts before
    // "schema", "source" and "tables".
    EXPECT_TRUE(text.starts_with("{\n  \"metadata\": {\n    \"accountHolder\""));
    EXPECT_NE(text.find("\"01/02/2024\""), std::string::npos);
    EXPECT_NE(text.find("\"A/B/7\""), std::string::npos);
    EXPECT_NE(text.find("Caf\u00E9.pdf"), std::string::npos);
    EXPECT_NE(text.find("M\u00FCller"), std::string::npos);
    // The C++ literal is a backslash and a slash: slashes in dates must not be written escaped.
    EXPECT_EQ(text.find("\\/"), std::string::npos);
}

TEST(JSONExporter, DecodesBackToTheSameEnvelope) {
    DocumentMetadata metadata;
    metadata.account = "12345678";
    metadata.footerLines = {"Page 1 of 2"};
    // Made once and used for both the envelope and the data, as a second call would bring other
    // ids. The second table has no column roles and one cell without text, to test absent values.
    const std::vector<ExtractedTable> tables{tableWithProvenance(),
                                             testing::textTable({{"x", std::nullopt}})};
    const auto envelope = JSONExporter::jsonEnvelope(tables, "s.pdf", metadata);
    const auto decoded = json::decode<JSONExporter::Envelope>(
        textOf(JSONExporter::jsonData(tables, "s.pdf", metadata)));
    EXPECT_EQ(decoded, envelope);
    EXPECT_EQ(decoded.schema, "vellumark.v1");
    ASSERT_EQ(decoded.tables.size(), 2u);
    EXPECT_FALSE(decoded.tables[1].columnRoles.has_value());
    // A cell without text and fragments decodes to a default CellDTO, so nothing is invented for
    // the absent members.
    EXPECT_EQ(decoded.tables[1].rows[0][1], JSONExporter::CellDTO{});
}

// Metadata that is present but holds nothing is dropped just like metadata that was not given,
// while the empty table list stays as [].
TEST(JSONExporter, EmptyDocumentKeepsSchemaAndSourceAndDropsEmptyMetadata) {
    const auto structure =
        structureOf(textOf(JSONExporter::jsonData({}, "empty.pdf", DocumentMetadata{})));
    EXPECT_EQ(structure, nlohmann::json::parse(
                             R"({"schema": "vellumark.v1", "source": "empty.pdf", "tables": []})"));
    EXPECT_FALSE(JSONExporter::jsonEnvelope({}, "x", std::nullopt).metadata.has_value());
}

TEST(JSONExporter, NumbersThatAreNotFiniteFailTheExport) {
    for (const double bad :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        ExtractedTable table = tableWithProvenance();
        // Written straight into the field, past the Provenance constructor.
        table.rows[1][0].fragments[0].provenance.confidence = bad;
        EXPECT_THROW(JSONExporter::jsonData({table}, "s", std::nullopt), EncodingError);
        // A new table, so that the second check fails for the box alone and not for the confidence
        // set above.
        table = tableWithProvenance();
        table.rows[1][0].fragments[0].provenance.bbox.x = bad;
        EXPECT_THROW(JSONExporter::jsonData({table}, "s", std::nullopt), EncodingError);
    }
}

} // namespace
} // namespace vx
