/*
 * Checks how a JSON document becomes a StatementTemplate and how a template is written back. Each
 * table row edits the minimal JSON and, in parallel, the minimal template, so a row states only
 * what differs between them. The parameterised test turns the edited JSON into text, decodes it,
 * and compares either the whole template or the error. The two minimal fixtures therefore have to
 * describe the same template, or even the row that edits nothing fails. Separate tests cover text
 * that does not parse, the written form with its key order, and values a template derives from its
 * fields.
 */
#include "templates/StatementTemplate.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "TemplateFixtures.h"

namespace vx {
namespace {

using Kind = TemplateDecodingError::Kind;

// One JSON document, made by editing the minimal one, and what reading it gives:
// the minimal template with `expected` applied, or the error.
struct ReadCase {
    // Becomes the last part of the test's name, so it has to be unique in the table and hold only
    // letters, digits and underscores.
    const char* name;
    std::function<void(Json&)> edit;
    std::function<void(StatementTemplate&)> expected; // empty when reading fails
    // The fields from here on are read only when `expected` is empty; rows that succeed leave them
    // at their defaults.
    Kind kind = Kind::dataCorrupted;
    // Keys joined by dots, with list positions counted from zero in brackets, as in
    // matching.anchors[2]. An empty path stands for the document as a whole.
    const char* path = "";
    const char* description = nullptr; // only the format's fixed descriptions are checked
};

// Returns a reference into the document, so an assignment through it changes the JSON to be read.
// On a mutable document an index past the end grows the list with nulls instead of failing, which
// is why rows that use the third anchor call addAnchors first.
Json& anchor(Json& document, std::size_t index = 0) {
    return document["matching"]["anchors"][index];
}

Json& box(Json& document) {
    return anchor(document)["bbox"];
}

// Copies the first anchor by value before appending, because a reference into the list may dangle
// once push_back makes it grow. The minimal document has one anchor, so the list ends up with
// three valid ones.
void addAnchors(Json& document) {
    auto second = anchor(document);
    second["text"] = "Second";
    document["matching"]["anchors"].push_back(second);
    second["text"] = "Third";
    document["matching"]["anchors"].push_back(second);
}

// Shared by the rows with zero, three and five numbers. It is compared word for word, so a new
// wording in the decoder has to be repeated here.
constexpr const char* boxArrayError = "Expected array of 4 coordinates [minX, minY, maxX, maxY]";

// A nullptr in the third place makes an empty std::function and sends the row down the error
// branch, with kind, path and perhaps a description after it. A row that should leave the template
// unchanged passes an empty lambda instead, since that still counts as an expected template.
const ReadCase readCases[] = {
    // Top level
    {"RequiredKeysOnly", [](Json&) {}, [](StatementTemplate&) {}},
    {"NullAccountTypeIsChecking", [](Json& j) { j["accountType"] = nullptr; },
     [](StatementTemplate&) {}},
    {"CreditCardAccount", [](Json& j) { j["accountType"] = "credit_card"; },
     [](StatementTemplate& t) { t.accountType = AccountType::creditCard; }},
    {"CaseNameOfCreditCardFails", [](Json& j) { j["accountType"] = "creditCard"; }, nullptr,
     Kind::dataCorrupted, "accountType"},
    {"SchemaKeyOfAnyValueIsIgnored",
     [](Json& j) {
         // In a braced list, elements that are all pairs starting with a string form an object, so
         // this gives {"any": [1, 2]}.
         j["schema"] = {{"any", {1, 2}}};
     },
     [](StatementTemplate&) {}},
    {"DollarSchemaIsKept", [](Json& j) { j["$schema"] = "urn:x"; },
     [](StatementTemplate& t) { t.schema = "urn:x"; }},
    {"DollarSchemaMustBeAString", [](Json& j) { j["$schema"] = 3; }, nullptr, Kind::typeMismatch,
     "$schema"},
    {"UnknownKeysBeforeAMissingId",
     [](Json& j) {
         // Two faults at once: a missing id alone gives keyMissing at "id", but the unknown keys
         // are expected to be reported before it. A null value does not hide an unknown key. Zeta
         // comes before alpha although it was added later, because the names are sorted with
         // capitals first.
         j.erase("id");
         j["alpha"] = 1;
         j["Zeta"] = nullptr;
     },
     nullptr, Kind::dataCorrupted, "", "Unrecognized key(s) in StatementTemplate: Zeta, alpha"},
    {"TopLevelArray", [](Json& j) { j = Json::array({j}); }, nullptr, Kind::typeMismatch, ""},
    {"TopLevelNull", [](Json& j) { j = nullptr; }, nullptr, Kind::valueMissing, ""},
    {"MissingId", [](Json& j) { j.erase("id"); }, nullptr, Kind::keyMissing, "id"},
    {"NullId", [](Json& j) { j["id"] = nullptr; }, nullptr, Kind::valueMissing, "id"},
    {"NumberId", [](Json& j) { j["id"] = 3; }, nullptr, Kind::typeMismatch, "id"},
    {"EarlierKeyFailsFirst",
     [](Json& j) {
         // Here the unknown key sits inside matching, and the wrong type of version is expected to
         // win over it. Unknown keys take precedence only within their own object, not over keys
         // read before that object.
         j["version"] = "2";
         j["matching"]["extra"] = true;
     },
     nullptr, Kind::typeMismatch, "version"},
    {"NullMatching", [](Json& j) { j["matching"] = nullptr; }, nullptr, Kind::valueMissing,
     "matching"},
    {"MatchingAsArray", [](Json& j) { j["matching"] = Json::array(); }, nullptr, Kind::typeMismatch,
     "matching"},
    {"MissingDateConfig", [](Json& j) { j.erase("dateConfig"); }, nullptr, Kind::keyMissing,
     "dateConfig"},
    // Integers
    {"WholeNumberWithFractionIsAnInteger", [](Json& j) { j["version"] = 2.0; },
     [](StatementTemplate& t) { t.version = 2; }},
    {"FractionalVersion", [](Json& j) { j["version"] = 2.5; }, nullptr, Kind::dataCorrupted,
     "version"},
    {"VersionBeyond64Bits", [](Json& j) { j["version"] = 9223372036854775808ull; }, nullptr,
     Kind::dataCorrupted, "version"},
    {"LargestVersion", [](Json& j) { j["version"] = 9223372036854775807ll; },
     [](StatementTemplate& t) { t.version = 9223372036854775807ll; }},
    {"PageIndexWrittenAsDouble", [](Json& j) { anchor(j)["pageIndex"] = 1.0; },
     [](StatementTemplate& t) { t.matching.anchors[0].pageIndex = 1; }},
    // Matching and anchors
    {"UnknownKeysOfTheThirdAnchor",
     [](Json& j) {
         // Two valid anchors in front show that the path carries the position of the faulty one.
         // Bbox is a different key from bbox, so it is reported next to the misspelt name.
         addAnchors(j);
         anchor(j, 2)["tolerence"] = 0.1;
         anchor(j, 2)["Bbox"] = nullptr;
     },
     nullptr, Kind::dataCorrupted, "matching.anchors[2]",
     "Unrecognized key(s) in TemplateAnchor: Bbox, tolerence"},
    {"UnknownKeyOfTheMatchingRule", [](Json& j) { j["matching"]["anchor"] = 1; }, nullptr,
     Kind::dataCorrupted, "matching", "Unrecognized key(s) in TemplateMatchingRule: anchor"},
    {"AnchorWithoutText", [](Json& j) { anchor(j).erase("text"); }, nullptr, Kind::keyMissing,
     "matching.anchors[0].text"},
    {"AnchorWithEveryKey",
     [](Json& j) {
         // Each value differs from what the minimal template holds (0.02, false, false and page
         // 0), so a key that was accepted but not stored would show up in the comparison.
         anchor(j)["tolerance"] = 0.05;
         anchor(j)["caseSensitive"] = true;
         anchor(j)["isRegex"] = true;
         anchor(j)["pageIndex"] = 2;
     },
     [](StatementTemplate& t) {
         auto& a = t.matching.anchors[0];
         a.tolerance = 0.05;
         a.caseSensitive = a.isRegex = true;
         a.pageIndex = 2;
     }},
    {"NullAnchor", [](Json& j) { anchor(j) = nullptr; }, nullptr, Kind::valueMissing,
     "matching.anchors[0]"},
    {"NullHeaderWord", [](Json& j) { j["matching"]["headerSignature"][1] = nullptr; }, nullptr,
     Kind::valueMissing, "matching.headerSignature[1]"},
    {"HeaderSignatureOfNumbers",
     [](Json& j) {
         // This stays a list, since its elements are not pairs. The path names position 1, the
         // first entry that is not a string.
         j["matching"]["headerSignature"] = {"Date", 2};
     },
     nullptr, Kind::typeMismatch, "matching.headerSignature[1]"},
    {"PageGeometryWithoutTolerance",
     [](Json& j) { j["matching"]["pageGeometry"] = Json::object(); },
     [](StatementTemplate& t) {
         // The expected value has 0.03 as its tolerance although the JSON object is empty; the
         // ratio and the size stay absent.
         t.matching.pageGeometry = TemplatePageGeometry{{}, 0.03, {}};
     }},
    {"PageGeometryWithUnknownKey",
     [](Json& j) {
         j["matching"]["pageGeometry"] = {{"size", "a4"}};
     },
     nullptr, Kind::dataCorrupted, "matching.pageGeometry",
     "Unrecognized key(s) in TemplatePageGeometry: size"},
    {"EmptyRulingSignature", [](Json& j) { j["matching"]["rulingSignature"] = Json::object(); },
     [](StatementTemplate& t) { t.matching.rulingSignature = TemplateRulingSignature{}; }},
    {"NullRulingSignature", [](Json& j) { j["matching"]["rulingSignature"] = nullptr; },
     [](StatementTemplate&) {}},
    // Boxes
    {"BoxOfThreeNumbers",
     [](Json& j) {
         box(j) = {0.1, 0.2, 0.3};
     },
     nullptr, Kind::dataCorrupted, "matching.anchors[0].bbox", boxArrayError},
    {"EmptyBoxArray", [](Json& j) { box(j) = Json::array(); }, nullptr, Kind::dataCorrupted,
     "matching.anchors[0].bbox", boxArrayError},
    {"BoxEdgesAreNotOrderedWhenRead",
     [](Json& j) {
         // The order is minX, minY, maxX, maxY, so the left edge 0.5 lies to the right of the
         // right edge 0.1. Reading keeps the numbers as they are, so code that uses a decoded box
         // cannot count on ordered edges or a positive width.
         box(j) = {0.5, 0.5, 0.1, 0.1};
     },
     [](StatementTemplate& t) {
         t.matching.anchors[0].bbox = {0.5, 0.5, 0.1, 0.1};
     }},
    {"BoxBySides",
     [](Json& j) {
         // The sides are turned into edges: 0.25 + 0.5 gives maxX 0.75, and 0.5 + 0.25 gives maxY
         // 0.75.
         box(j) = {{"x", 0.25}, {"y", 0.5}, {"width", 0.5}, {"height", 0.25}};
     },
     [](StatementTemplate& t) {
         t.matching.anchors[0].bbox = {0.25, 0.5, 0.75, 0.75};
     }},
    {"BoxByEdgesIgnoresOtherKeys",
     [](Json& j) {
         // Unlike an anchor or a column, a box in object form tolerates a key it does not know.
         box(j) = {{"minX", 0.1}, {"minY", 0.2}, {"maxX", 0.3}, {"maxY", 0.4}, {"colour", "red"}};
     },
     [](StatementTemplate& t) {
         t.matching.anchors[0].bbox = {0.1, 0.2, 0.3, 0.4};
     }},
    {"BoxWithThreeEdges",
     [](Json& j) {
         // Without maxY the edges are incomplete, and there are no sides to use instead. The fault
         // is reported for the box as a whole, not as a missing maxY.
         box(j) = {{"minX", 0.1}, {"minY", 0.2}, {"maxX", 0.3}};
     },
     nullptr, Kind::dataCorrupted, "matching.anchors[0].bbox", "Invalid bounding box format"},
    {"BoxWithThreeEdgesAndSides",
     [](Json& j) {
         // maxY is missing again, but now the sides are complete and decide alone: 0.5 + 0.1 gives
         // 0.6 and 0.5 + 0.2 gives 0.7. The three edges are dropped, not mixed in.
         box(j) = {{"minX", 0.1}, {"minY", 0.2},  {"maxX", 0.3},  {"x", 0.5},
                   {"y", 0.5},    {"width", 0.1}, {"height", 0.2}};
     },
     [](StatementTemplate& t) {
         t.matching.anchors[0].bbox = {0.5, 0.5, 0.6, 0.7};
     }},
    {"BothFormsTakeTheEdges",
     [](Json& j) {
         // Complete edges win, and the sides are then not even checked for their type: height
         // holds a string and the read still succeeds.
         box(j) = {{"minX", 0.1}, {"minY", 0.2}, {"maxX", 0.3},  {"maxY", 0.4},
                   {"x", 0.5},    {"y", 0.5},    {"width", 0.1}, {"height", "wide"}};
     },
     [](StatementTemplate& t) {
         t.matching.anchors[0].bbox = {0.1, 0.2, 0.3, 0.4};
     }},
    {"NullEdgeFallsToTheSides",
     [](Json& j) {
         // A null edge counts as absent and not as a fault, so the sides are used.
         box(j) = {{"minX", nullptr}, {"x", 0.5}, {"y", 0.5}, {"width", 0.1}, {"height", 0.2}};
     },
     [](StatementTemplate& t) {
         t.matching.anchors[0].bbox = {0.5, 0.5, 0.6, 0.7};
     }},
    {"EdgeHoldingAString",
     [](Json& j) {
         // An edge of the wrong type, unlike a null one, does not fall back to the sides. The path
         // goes down to the edge itself.
         box(j) = {{"minX", "0.1"}, {"x", 0.5}, {"y", 0.5}, {"width", 0.1}, {"height", 0.2}};
     },
     nullptr, Kind::typeMismatch, "matching.anchors[0].bbox.minX"},
    {"BoxAsString", [](Json& j) { box(j) = "0 0 1 1"; }, nullptr, Kind::typeMismatch,
     "matching.anchors[0].bbox"},
    {"BoxArrayWithAString",
     [](Json& j) {
         // For a box given as a list, the path stops at the box and does not name the position,
         // unlike headerSignature[1] above.
         box(j) = {0.1, 0.2, "0.3", 0.4};
     },
     nullptr, Kind::typeMismatch, "matching.anchors[0].bbox"},
    {"NullBox", [](Json& j) { box(j) = nullptr; }, nullptr, Kind::valueMissing,
     "matching.anchors[0].bbox"},
    {"SidesWhoseEdgeIsNotFinite",
     [](Json& j) {
         // 1e308 + 1e308 is more than a double can hold and becomes infinity, so the box is
         // refused although each number in the document is finite.
         box(j) = {{"x", 1e308}, {"y", 0}, {"width", 1e308}, {"height", 0.1}};
     },
     nullptr, Kind::dataCorrupted, "matching.anchors[0].bbox", "Invalid bounding box format"},
    // Columns
    {"RoleAlias", [](Json& j) { j["columns"][0]["role"] = "value_date"; }, nullptr,
     Kind::dataCorrupted, "columns[0].role"},
    {"RoleCurrency", [](Json& j) { j["columns"][1]["role"] = "currency"; }, nullptr,
     Kind::dataCorrupted, "columns[1].role"},
    {"CapitalisedRole", [](Json& j) { j["columns"][0]["role"] = "Date"; }, nullptr,
     Kind::dataCorrupted, "columns[0].role"},
    {"UnknownAlignment", [](Json& j) { j["columns"][2]["alignment"] = "middle"; }, nullptr,
     Kind::dataCorrupted, "columns[2].alignment"},
    {"RightAlignment", [](Json& j) { j["columns"][2]["alignment"] = "right"; },
     [](StatementTemplate& t) { t.columns[2].alignment = ColumnAlignment::right; }},
    {"XRangeOfOneValueReads", [](Json& j) { j["columns"][2]["xRange"] = {0.5}; },
     [](StatementTemplate& t) { t.columns[2].xRange = {0.5}; }},
    {"UnknownColumnKey", [](Json& j) { j["columns"][1]["width"] = 0.2; }, nullptr,
     Kind::dataCorrupted, "columns[1]", "Unrecognized key(s) in TemplateColumn: width"},
    // Reading configuration
    {"EmptyNumberConfigIsTheDefault", [](Json& j) { j["numberConfig"] = Json::object(); },
     [](StatementTemplate&) {}},
    {"NullNumberConfigIsTheDefault", [](Json& j) { j["numberConfig"] = nullptr; },
     [](StatementTemplate&) {}},
    {"EmptyObjectsAreTheDefaults",
     [](Json& j) {
         // No key inside these four objects is required, so an empty object has to give just what
         // the minimal template holds.
         for (const char* key : {"balanceConfig", "rowContinuation", "furniture", "multiPage"})
             j[key] = Json::object();
     },
     [](StatementTemplate&) {}},
    {"FalseFlagsStayFalse",
     [](Json& j) {
         // All three flags are true in the minimal template. The row would catch a reader that
         // takes an explicit false for an absent key and puts the default back.
         j["numberConfig"] = {{"filterInvisibleGlyphs", false}};
         j["multiPage"] = {{"headerRepeats", false}, {"inheritCoordinates", false}};
     },
     [](StatementTemplate& t) {
         t.numberConfig.filterInvisibleGlyphs = false;
         t.multiPage.headerRepeats = t.multiPage.inheritCoordinates = false;
     }},
    {"DatesWithoutYearTakeThePeriod",
     [](Json& j) {
         // Replaces the whole object, so no year rule is left over from the fixture. With hasYear
         // false and no rule given, statementPeriod is filled in.
         j["dateConfig"] = {{"format", "dd/MM"}, {"hasYear", false}};
     },
     [](StatementTemplate& t) {
         t.dateConfig.format = "dd/MM";
         t.dateConfig.hasYear = false;
         t.dateConfig.yearEnrichment = YearEnrichmentRule::statementPeriod;
     }},
    {"NullYearEnrichmentWithoutYear",
     [](Json& j) {
         // A null rule is treated like an absent one, so statementPeriod is filled in here too.
         j["dateConfig"] = {{"format", "dd/MM"}, {"hasYear", false}, {"yearEnrichment", nullptr}};
     },
     [](StatementTemplate& t) {
         // The arguments are format, locale, hasYear, yearEnrichment and embeddedInDescription;
         // the two booleans are easily swapped without a compile error.
         t.dateConfig = TemplateDateConfig("dd/MM", std::nullopt, false,
                                           YearEnrichmentRule::statementPeriod, false);
     }},
    {"GivenYearEnrichmentStays",
     [](Json& j) {
         // These keys are added to the fixture's dateConfig, which keeps its format and hasYear
         // true. A rule given by the document stays even though the dates carry a year.
         j["dateConfig"]["yearEnrichment"] = "previousRow";
         j["dateConfig"]["locale"] = "en_GB";
         j["dateConfig"]["embeddedInDescription"] = true;
     },
     [](StatementTemplate& t) {
         t.dateConfig =
             TemplateDateConfig("dd/MM/yyyy", "en_GB", true, YearEnrichmentRule::previousRow, true);
     }},
    {"NoneStaysWithoutYear",
     [](Json& j) {
         // The string "none" is a rule of its own and not an absence, so it keeps statementPeriod
         // from being filled in.
         j["dateConfig"] = {{"format", "dd/MM"}, {"hasYear", false}, {"yearEnrichment", "none"}};
     },
     [](StatementTemplate& t) {
         t.dateConfig =
             TemplateDateConfig("dd/MM", std::nullopt, false, YearEnrichmentRule::none, false);
     }},
    {"DateConfigWithoutHasYear", [](Json& j) { j["dateConfig"].erase("hasYear"); }, nullptr,
     Kind::keyMissing, "dateConfig.hasYear"},
    {"DateConfigWithUnknownKey", [](Json& j) { j["dateConfig"]["order"] = "dmy"; }, nullptr,
     Kind::dataCorrupted, "dateConfig", "Unrecognized key(s) in TemplateDateConfig: order"},
    {"SignConventionIsCaseSensitive",
     [](Json& j) {
         // One capital is enough to refuse the value. It is a string, so the kind is
         // dataCorrupted; the number in the next row is a typeMismatch.
         j["numberConfig"] = {{"signConvention", "DebitNegative"}};
     },
     nullptr, Kind::dataCorrupted, "numberConfig.signConvention"},
    {"SignConventionAsNumber",
     [](Json& j) {
         j["numberConfig"] = {{"signConvention", 1}};
     },
     nullptr, Kind::typeMismatch, "numberConfig.signConvention"},
    {"SoftHyphenCreditDefaultsItsExtension",
     [](Json& j) {
         // Only columnName is given; the 0.001 expected below is the value filled in for the
         // absent extension.
         j["numberConfig"] = {{"softHyphenFusedCredit", {{"columnName", "Amount"}}}};
     },
     [](StatementTemplate& t) {
         t.numberConfig.softHyphenFusedCredit = TemplateSoftHyphenCreditConfig{"Amount", 0.001};
     }},
    {"SoftHyphenCreditNeedsAColumnName",
     [](Json& j) {
         // Here an empty object is not the same as an absent one: once softHyphenFusedCredit is
         // present, it needs its columnName.
         j["numberConfig"] = {{"softHyphenFusedCredit", Json::object()}};
     },
     nullptr, Kind::keyMissing, "numberConfig.softHyphenFusedCredit.columnName"},
    {"BalanceModeOnly",
     [](Json& j) {
         j["balanceConfig"] = {{"mode", "summaryOnly"}};
     },
     [](StatementTemplate& t) { t.balanceConfig.mode = BalanceMode::summaryOnly; }},
    {"BalanceConfigWithSeparator",
     [](Json& j) {
         // separator is a key of rowContinuation. Each object accepts only its own keys, so the
         // name is refused here.
         j["balanceConfig"] = {{"separator", " "}};
     },
     nullptr, Kind::dataCorrupted, "balanceConfig",
     "Unrecognized key(s) in TemplateBalanceConfig: separator"},
    {"EmptySeparatorStays",
     [](Json& j) {
         // An empty string is a value and must not be replaced by the default, a single space.
         j["rowContinuation"] = {{"separator", ""}};
     },
     [](StatementTemplate& t) { t.rowContinuation.separator = ""; }},
    {"NullSkipPhrasesAreNone",
     [](Json& j) {
         // A null in place of the whole list gives the empty default, while a null inside a list,
         // as in NullHeaderWord, is a fault.
         j["furniture"] = {{"skipPhrases", nullptr}};
     },
     [](StatementTemplate&) {}},
    {"SkipPhrasesAsOneString",
     [](Json& j) {
         // A single string is not taken as a list of one.
         j["furniture"] = {{"skipPhrases", "Page"}};
     },
     nullptr, Kind::typeMismatch, "furniture.skipPhrases"},
    {"SectionWithNameAndKeywordsOnly",
     [](Json& j) {
         // The outermost braces make the list, the next pair its one section, and the innermost
         // the key-value pairs. The lone {"Fees"} is no pair and becomes a list of one string.
         j["sections"] = {{{"name", "Fees"}, {"headingKeywords", {"Fees"}}}};
     },
     [](StatementTemplate& t) {
         t.sections = {{TemplateSectionConfig{"Fees", {"Fees"}}}};
     }},
    {"SectionFalseAndEmptyStayPresent",
     [](Json& j) {
         // An explicit false and an empty list have to stay distinguishable from absent keys, so
         // the expected section sets both fields where the row above leaves them alone.
         j["sections"] = {{{"name", "Fees"},
                           {"headingKeywords", {"Fees"}},
                           {"continuesTable", false},
                           {"totalLabels", Json::array()}}};
     },
     [](StatementTemplate& t) {
         TemplateSectionConfig section{"Fees", {"Fees"}};
         section.continuesTable = false;
         section.totalLabels = std::vector<std::string>{};
         t.sections = {{section}};
     }},
    {"EmptySectionList", [](Json& j) { j["sections"] = Json::array(); },
     [](StatementTemplate& t) { t.sections = std::vector<TemplateSectionConfig>{}; }},
    {"SectionWithSeparator",
     [](Json& j) {
         j["sections"] = {{{"name", "Fees"}, {"headingKeywords", {"Fees"}}, {"separator", " "}}};
     },
     nullptr, Kind::dataCorrupted, "sections[0]",
     "Unrecognized key(s) in TemplateSectionConfig: separator"},
    {"SectionColumnWithUnknownKey",
     [](Json& j) {
         // A section's columns follow the same key rules as the top-level ones: align is refused
         // where alignment is known, and the path runs through the section.
         j["sections"] = {{{"name", "Fees"},
                           {"headingKeywords", {"Fees"}},
                           {"columns",
                            {{{"role", "amount"},
                              {"name", "Fee"},
                              {"xRange", {0.6, 0.8}},
                              {"align", "right"}}}}}};
     },
     nullptr, Kind::dataCorrupted, "sections[0].columns[0]",
     "Unrecognized key(s) in TemplateColumn: align"},
    {"SectionAmountRoleIsAColumnRole",
     [](Json& j) {
         // The value has the right type but names no column role, so it is dataCorrupted and not
         // typeMismatch.
         j["sections"] = {{{"name", "Fees"}, {"headingKeywords", {"Fees"}}, {"amountRole", "fee"}}};
     },
     nullptr, Kind::dataCorrupted, "sections[0].amountRole"},
    {"EmptySummary", [](Json& j) { j["summary"] = Json::object(); },
     [](StatementTemplate& t) { t.summary = TemplateSummaryConfig{}; }},
    {"SummaryWithEmptyComponentList",
     [](Json& j) {
         // The summary's box takes the sides form as an anchor's does: 0.5 + 0.4 gives 0.9 and 0.1
         // + 0.1 gives 0.2.
         j["summary"] = {{"bbox", {{"x", 0.5}, {"y", 0.1}, {"width", 0.4}, {"height", 0.1}}},
                         {"creditComponentLabels", Json::array()}};
     },
     [](StatementTemplate& t) {
         TemplateSummaryConfig summary;
         summary.bbox = TemplateBBox{0.5, 0.1, 0.9, 0.2};
         summary.creditComponentLabels = std::vector<std::string>{};
         t.summary = summary;
     }},
    {"SummaryBoxOfFiveNumbers",
     [](Json& j) {
         // Too many numbers fail just as too few do; the fifth is not dropped.
         j["summary"] = {{"bbox", {0, 0, 1, 1, 1}}};
     },
     nullptr, Kind::dataCorrupted, "summary.bbox", boxArrayError},
    {"MultiPageWithUnknownKey",
     [](Json& j) {
         j["multiPage"] = {{"pageFooterTop", 0.9}};
     },
     nullptr, Kind::dataCorrupted, "multiPage",
     "Unrecognized key(s) in TemplateMultiPageConfig: pageFooterTop"},
};

class TemplateReading : public ::testing::TestWithParam<ReadCase> {};

// Each row starts from a fresh fixture, so rows cannot affect one another. The document is dumped
// and parsed again, which exercises the whole path from text, and the text is printed when a
// comparison fails. On the error branch kind and path always count, the description only if the
// row gives one.
TEST_P(TemplateReading, GivesTheTemplateOrTheFirstFault) {
    const auto& c = GetParam();
    auto document = fixtures::minimalTemplateJSON();
    // May replace the whole document, as TopLevelArray and TopLevelNull do, so nothing after this
    // relies on it being an object.
    c.edit(document);
    const auto text = document.dump();
    if (c.expected) {
        auto expected = fixtures::minimalTemplate();
        c.expected(expected);
        EXPECT_EQ(decodeStatementTemplate(text), expected) << text;
        return;
    }
    try {
        const auto read = decodeStatementTemplate(text);
        // Reached only when decoding did not throw; without it, a document wrongly accepted would
        // pass unnoticed.
        ADD_FAILURE() << "read " << text;
    } catch (const TemplateDecodingError& error) {
        EXPECT_EQ(error.kind(), c.kind) << error.what();
        EXPECT_EQ(error.path(), c.path) << error.what();
        if (c.description != nullptr) {
            EXPECT_EQ(error.description(), c.description);
        }
    }
}

// A row then runs under a name such as
// Documents/TemplateReading.GivesTheTemplateOrTheFirstFault/MissingId, which can be used to filter
// for it.
INSTANTIATE_TEST_SUITE_P(Documents, TemplateReading, ::testing::ValuesIn(readCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A plain TEST can share the suite name with the fixture class above, because the parameterised
// tests run under the prefix Documents/.
TEST(TemplateReading, TextThatIsNotJSONIsCorrupted) {
    // Empty text, an unclosed object, a key without a value, text after a complete document and a
    // cut-off literal. Each has to arrive as a TemplateDecodingError with an empty path, not as an
    // exception of the JSON library.
    for (const std::string_view text : {"", "{", "{\"id\": }", "{\"id\": \"a\"} x", "nul"}) {
        SCOPED_TRACE(text);
        try {
            decodeStatementTemplate(text);
            ADD_FAILURE() << "read";
        } catch (const TemplateDecodingError& error) {
            EXPECT_EQ(error.kind(), Kind::dataCorrupted);
            EXPECT_EQ(error.path(), "");
        }
    }
}

// The round trip compares templates and not texts, because the written form may differ from the
// input while meaning the same. The second half then fixes the written JSON itself.
TEST(TemplateWriting, ReadsBackEqualWithEveryDefaultWritten) {
    for (const auto& document : {fixtures::minimalTemplateJSON(), fixtures::fullTemplateJSON()}) {
        const auto read = decodeStatementTemplate(document.dump());
        const auto written = encodeStatementTemplate(read);
        EXPECT_EQ(decodeStatementTemplate(written), read) << written;
    }

    // Starts from the struct, so the checks see the writer alone. The 0.8999999999999999 below is
    // what 0.6 + 0.3 gives in doubles; it is written unrounded.
    const auto full = statementTemplateJSON(fixtures::fullTemplate());
    // Boxes come back as arrays, and the tolerated "schema" is not kept.
    EXPECT_EQ(full["matching"]["anchors"][1]["bbox"],
              Json::parse("[0.6, 0.02, 0.8999999999999999, 0.06]"));
    EXPECT_EQ(full["matching"]["anchors"][2]["bbox"], Json::parse("[0.4, 0.9, 0.6, 0.95]"));
    EXPECT_FALSE(full.contains("schema"));
    EXPECT_EQ(full["$schema"], "https://example.org/statement-template.json");

    auto minimal = fixtures::minimalTemplate();
    // Only the tolerance is set, and the expected JSON has only that key: absent optionals are
    // left out and not written as null.
    minimal.matching.pageGeometry = TemplatePageGeometry{{}, 0.03, {}};
    // Present but empty is written as {}, which keeps it apart from a template without a ruling
    // signature.
    minimal.matching.rulingSignature = TemplateRulingSignature{};
    // No rule is passed, yet the JSON below holds statementPeriod, because the constructor derives
    // it.
    minimal.dateConfig = TemplateDateConfig("dd/MM", std::nullopt, false, std::nullopt, false);
    const auto json = statementTemplateJSON(minimal);
    // Keep the keys in the writer's order, since the last check compares the two dumps as text.
    // Defaults such as pageIndex 0 and the empty label lists are expected to be spelled out.
    const auto expected = Json::parse(R"({
      "id": "first_bank", "bank": "First Bank", "country": "GB",
      "accountType": "checking", "version": 1,
      "matching": {
        "pageGeometry": {"tolerance": 0.03},
        "anchors": [{"text": "First Bank", "bbox": [0.05, 0.02, 0.4, 0.06], "tolerance": 0.02,
                     "caseSensitive": false, "isRegex": false, "pageIndex": 0}],
        "headerSignature": ["Date", "Description", "Amount"],
        "rulingSignature": {}
      },
      "columns": [
        {"role": "date", "name": "Date", "xRange": [0.05, 0.2]},
        {"role": "description", "name": "Description", "xRange": [0.2, 0.6]},
        {"role": "amount", "name": "Amount", "xRange": [0.6, 0.8]}
      ],
      "dateConfig": {"format": "dd/MM", "hasYear": false, "yearEnrichment": "statementPeriod",
                     "embeddedInDescription": false},
      "numberConfig": {"decimalSeparator": ".", "groupingSeparator": ",", "trailingMinus": false,
                       "filterInvisibleGlyphs": true, "signConvention": "debitNegative"},
      "balanceConfig": {"mode": "everyRow", "order": "ascending", "direction": "asset",
                        "openingBalanceLabels": [], "closingBalanceLabels": []},
      "rowContinuation": {"rule": "missingDateAndAmount", "separator": " ",
                          "carryForwardDates": false},
      "furniture": {"skipPhrases": []},
      "multiPage": {"headerRepeats": true, "inheritCoordinates": true}
    })");
    EXPECT_EQ(json, expected) << json.dump(2);
    // Keys in key-set order.
    EXPECT_EQ(json.dump(), expected.dump());
}

// A format that starts with the day or the month settles the order whatever the country: dd/MM/yy
// with US is day first, MM/dd/yy with GB is month first. One that starts with the year, or is
// empty, leaves it to the country, where "US" and "us" mean month first and GB and CA do not.
TEST(StatementTemplate, DateOrderComesFromTheFormatThenTheCountry) {
    const struct {
        const char* format;
        const char* country;
        bool monthFirst;
    } cases[] = {
        {"dd/MM/yy", "US", false},   {"d MMM yyyy", "US", false}, {"Dd.MM.", "US", false},
        {"MM/dd/yy", "GB", true},    {"MMM d yyyy", "GB", true},  {"yyyy-MM-dd", "us", true},
        {"yyyy-MM-dd", "GB", false}, {"yyyy-MM-dd", "CA", false}, {"", "us", true},
    };
    for (const auto& c : cases) {
        auto t = fixtures::minimalTemplate();
        t.dateConfig.format = c.format;
        t.country = c.country;
        EXPECT_EQ(t.isMonthFirst(), c.monthFirst) << c.format << " " << c.country;
    }
}

// The constructor fills in a rule only when there is neither a year nor a given rule. With a year
// the rule stays absent, and a given "none" is kept.
TEST(StatementTemplate, BuiltDateConfigDerivesTheYearRule) {
    EXPECT_EQ(TemplateDateConfig("dd/MM", std::nullopt, false, std::nullopt, false).yearEnrichment,
              YearEnrichmentRule::statementPeriod);
    EXPECT_EQ(
        TemplateDateConfig("dd/MM/yy", std::nullopt, true, std::nullopt, false).yearEnrichment,
        std::nullopt);
    EXPECT_EQ(TemplateDateConfig("dd/MM", std::nullopt, false, YearEnrichmentRule::none, false)
                  .yearEnrichment,
              YearEnrichmentRule::none);
}

// The edges of a column are defined for a range of any length: an empty one spans 0 to 1, a single
// value is both start and end, and values after the second are ignored.
TEST(StatementTemplate, ColumnAndBoxEdges) {
    const struct {
        std::vector<double> xRange;
        double start;
        double end;
    } cases[] = {
        {{}, 0.0, 1.0}, {{0.3}, 0.3, 0.3}, {{0.2, 0.4}, 0.2, 0.4}, {{0.2, 0.4, 0.9}, 0.2, 0.4}};
    for (const auto& c : cases) {
        const TemplateColumn column{ColumnRole::amount, "Amount", c.xRange, std::nullopt};
        EXPECT_EQ(column.xStart(), c.start);
        EXPECT_EQ(column.xEnd(), c.end);
    }
    // The numbers are exact binary fractions, so the differences 0.75 - 0.25 and 0.625 - 0.5 can
    // be compared without a tolerance. A TemplateBBox holds two corners and a BoundingBox a corner
    // and a size, so only the last two numbers change in the conversion.
    const TemplateBBox box{0.25, 0.5, 0.75, 0.625};
    EXPECT_EQ(box.width(), 0.5);
    EXPECT_EQ(box.height(), 0.125);
    EXPECT_EQ(box.asBoundingBox(), (BoundingBox{0.25, 0.5, 0.5, 0.125}));
    // Numbers compare as numbers.
    EXPECT_EQ((TemplateBBox{0.0, 0, 1, 1}), (TemplateBBox{-0.0, 0, 1, 1}));
}

} // namespace
} // namespace vx
