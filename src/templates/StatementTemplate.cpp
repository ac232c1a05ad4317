/*
 * Reads a statement template from JSON and writes one back. decodeStatementTemplate parses the
 * bytes, and readTemplate then descends through one reader per record, each given a JSON value and
 * the path to it, so that a failure is thrown with the place it happened. ObjectReader refuses
 * unknown keys before a record's fields are read, and defaults for absent keys are filled in while
 * reading. The writing half repeats the key names by hand, so a new field has to be added to its
 * record's key list, its reader and its writer together.
 */
#include "templates/StatementTemplate.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <limits>

#include "platform/text/Text.h"

namespace vx {

namespace {

using Kind = TemplateDecodingError::Kind;

// ---- Coding paths and failures ------------------------------------------------

std::string keyPath(const std::string& path, std::string_view key) {
    // The root has an empty path, so a first key gets no leading dot. With indexPath a nested
    // place reads "matching.anchors[2].bbox", counted from zero.
    return path.empty() ? std::string(key) : path + "." + std::string(key);
}

std::string indexPath(const std::string& path, std::size_t index) {
    return path + "[" + std::to_string(index) + "]";
}

// Readers that return a value end some branches with this call and no return after it, so it must
// go on throwing in every case.
[[noreturn]] void fail(Kind kind, const std::string& path, const std::string& description) {
    throw TemplateDecodingError(kind, path, description);
}

// A null where a value is required is a missing value, in a list as under a key.
[[noreturn]] void typeMismatch(const std::string& path, std::string_view expected,
                               const Json& found) {
    fail(found.is_null() ? Kind::valueMissing : Kind::typeMismatch, path,
         "Expected " + std::string(expected) + " but found " + found.type_name() + " instead");
}

// ---- Values -------------------------------------------------------------------

std::string readString(const Json& value, const std::string& path) {
    // The type is tested before the value is fetched, so that a mismatch is reported with its
    // path. The other scalar readers do the same.
    if (!value.is_string())
        typeMismatch(path, "a string", value);
    return value.get<std::string>();
}

bool readBool(const Json& value, const std::string& path) {
    // There is no conversion: 1 or "true" in place of a boolean is a type mismatch.
    if (!value.is_boolean())
        typeMismatch(path, "a boolean", value);
    return value.get<bool>();
}

double readNumber(const Json& value, const std::string& path) {
    if (!value.is_number())
        typeMismatch(path, "a number", value);
    const double number = value.get<double>();
    // Whole numbers pass as well as fractions; a value that became infinite in the conversion is
    // refused, so later arithmetic starts from finite numbers.
    if (!std::isfinite(number))
        fail(Kind::dataCorrupted, path, "The number does not fit a 64-bit floating-point value");
    return number;
}

std::int64_t readInteger(const Json& value, const std::string& path) {
    // Tested before the plain integer case, so that a value above the signed maximum meets the
    // range check here and not the unchecked fetch below. 9223372036854775807 passes and the next
    // number up fails.
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            fail(Kind::dataCorrupted, path, "The number does not fit a 64-bit integer");
        return static_cast<std::int64_t>(number);
    }
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    if (!value.is_number())
        typeMismatch(path, "an integer", value);
    // A whole number written with a fraction (2.0) reads as that integer. The
    // range test comes first: converting a double outside it is undefined.
    const double number = value.get<double>();
    constexpr double limit = 9223372036854775808.0; // 2^63
    // The lower bound belongs to the range and the upper one does not, as 2^63 itself is one too
    // large. The test is written as a negation so that a NaN fails it too. 2.5 fails the second
    // half, since its truncation is 2.
    if (!(number >= -limit && number < limit) || std::trunc(number) != number)
        fail(Kind::dataCorrupted, path, "The number " + value.dump() + " is not a 64-bit integer");
    return static_cast<std::int64_t>(number);
}

// Reads the elements in order and stops at the first bad one, whose index is in the path of the
// error. An empty array gives an empty list.
template <typename Element>
std::vector<Element> readList(const Json& value, const std::string& path,
                              Element (*readElement)(const Json&, const std::string&)) {
    if (!value.is_array())
        typeMismatch(path, "an array", value);
    std::vector<Element> list;
    list.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i)
        list.push_back(readElement(value[i], indexPath(path, i)));
    return list;
}

std::vector<std::string> readStrings(const Json& value, const std::string& path) {
    return readList<std::string>(value, path, readString);
}

std::vector<double> readNumbers(const Json& value, const std::string& path) {
    return readList<double>(value, path, readNumber);
}

template <RawEnum E> E readEnum(const Json& value, const std::string& path, std::string_view type) {
    if (!value.is_string())
        typeMismatch(path, "a string", value);
    // A reference into the JSON value, used before this function returns, so the string is not
    // copied.
    const auto& raw = value.get_ref<const std::string&>();
    const auto parsed = fromRaw<E>(raw);
    // The type name serves the message alone; the set of accepted strings comes from fromRaw.
    if (!parsed)
        fail(Kind::dataCorrupted, path,
             "Cannot make " + std::string(type) + " from the string '" + raw + "'");
    return *parsed;
}

// ---- Objects ------------------------------------------------------------------

// One object of the format: refuses keys outside its key set on construction,
// then reads keys by name. Absent and null are the same for optional keys.
class ObjectReader {
public:
    // The keys are those the record reads; tolerated ones are accepted but not read. Neither list
    // is kept, so required and optional can't notice a key that is missing from it: such a key
    // would read as absent in documents without it and make every document that has it fail here.
    ObjectReader(const Json& value, std::string path, std::string_view typeName,
                 std::initializer_list<std::string_view> keys,
                 std::initializer_list<std::string_view> tolerated = {})
        : object_(value)
        , path_(std::move(path)) {
        if (!value.is_object())
            typeMismatch(path_, "an object", value);
        // All unknown keys are gathered before failing, so one error names each of them.
        std::vector<std::string> unknown;
        for (const auto& item : value.items()) {
            const std::string& key = item.key();
            const auto known = [&](std::string_view name) { return name == key; };
            if (std::none_of(keys.begin(), keys.end(), known) &&
                std::none_of(tolerated.begin(), tolerated.end(), known))
                unknown.push_back(key);
        }
        if (unknown.empty())
            return;
        // Byte order of UTF-8 is code-point order, so upper case sorts first.
        std::sort(unknown.begin(), unknown.end());
        // For the unknown keys "foo" and "Bar" the message ends in "Bar, foo".
        std::string joined;
        for (const auto& key : unknown)
            joined += (joined.empty() ? "" : ", ") + key;
        fail(Kind::dataCorrupted, path_,
             "Unrecognized key(s) in " + std::string(typeName) + ": " + joined);
    }

    const std::string& path() const { return path_; }

    // An absent key and a null one both fail, but with different kinds, so a caller can tell them
    // apart. The read function gets the path extended by the key, which is how paths grow on the
    // way down.
    template <typename Read> auto required(std::string_view key, Read read) const {
        const auto found = object_.find(std::string(key));
        if (found == object_.end())
            fail(Kind::keyMissing, keyPath(path_, key),
                 "No value associated with the key \"" + std::string(key) + "\"");
        if (found->is_null())
            fail(Kind::valueMissing, keyPath(path_, key),
                 "The key \"" + std::string(key) + "\" holds null where a value is required");
        return read(*found, keyPath(path_, key));
    }

    template <typename Read>
    auto optional(std::string_view key, Read read) const
        -> std::optional<decltype(read(std::declval<const Json&>(), std::string()))> {
        const auto found = object_.find(std::string(key));
        // Absence is the only thing forgiven here. A value that is present but of the wrong type
        // still fails in read, and does not fall back to the caller's default.
        if (found == object_.end() || found->is_null())
            return std::nullopt;
        return read(*found, keyPath(path_, key));
    }

private:
    // A reference, not a copy: the JSON value has to outlive the reader. The record readers keep
    // to this by making the reader a local over their own argument.
    const Json& object_;
    std::string path_;
};

template <RawEnum E> auto enumReader(std::string_view type) {
    // The lambda keeps a view of the type name, not its characters, so the name must outlive it.
    // The callers pass string literals, which do.
    return [type](const Json& value, const std::string& path) {
        return readEnum<E>(value, path, type);
    };
}

// ---- Boxes --------------------------------------------------------------------

TemplateBBox readBox(const Json& value, const std::string& path) {
    // An empty array passes this test, as it has no item that is not a number, and then fails on
    // its size. An array with any other kind of item falls through and is reported as not being an
    // object.
    if (value.is_array() && std::all_of(value.begin(), value.end(),
                                        [](const Json& item) { return item.is_number(); })) {
        if (value.size() != 4)
            fail(Kind::dataCorrupted, path,
                 "Expected array of 4 coordinates [minX, minY, maxX, maxY]");
        // Each item goes through readNumber again, which adds the test for a finite value and an
        // error path with its index.
        return {readNumber(value[0], indexPath(path, 0)), readNumber(value[1], indexPath(path, 1)),
                readNumber(value[2], indexPath(path, 2)), readNumber(value[3], indexPath(path, 3))};
    }
    if (!value.is_object())
        typeMismatch(path, "an object", value);
    // One form's four numbers, read in order up to the first absent or null key.
    const auto form =
        [&](const std::array<std::string_view, 4>& keys) -> std::optional<std::array<double, 4>> {
        std::array<double, 4> numbers{};
        for (std::size_t i = 0; i < keys.size(); ++i) {
            const auto found = value.find(std::string(keys[i]));
            if (found == value.end() || found->is_null())
                return std::nullopt;
            // A key holding something other than a number fails here at once, even if the other
            // form is complete. A bad key after an absent one is not reached.
            numbers[i] = readNumber(*found, keyPath(path, keys[i]));
        }
        return numbers;
    };
    // The edge form is tried first and wins when both forms are complete. If one of its keys is
    // absent or null, the sides are tried.
    if (const auto edges = form({"minX", "minY", "maxX", "maxY"}))
        return {(*edges)[0], (*edges)[1], (*edges)[2], (*edges)[3]};
    if (const auto sides = form({"x", "y", "width", "height"})) {
        // Position and size become edges: x 10, y 20, width 100 and height 50 give the box 10, 20,
        // 110, 70.
        const auto [x, y, width, height] = *sides;
        // Sides so large that an edge is not a finite number make no box.
        if (std::isfinite(x + width) && std::isfinite(y + height))
            return {x, y, x + width, y + height};
    }
    // Reached when neither form is complete, or when the sides give an edge that is not finite.
    fail(Kind::dataCorrupted, path, "Invalid bounding box format");
}

// ---- The format's records -------------------------------------------------------

TemplatePageGeometry readPageGeometry(const Json& value, const std::string& path) {
    const ObjectReader object(value, path, "TemplatePageGeometry",
                              {"aspectRatio", "tolerance", "pageSize"});
    TemplatePageGeometry geometry;
    geometry.aspectRatio = object.optional("aspectRatio", readNumber);
    // The tolerance gets a default, while an absent aspect ratio or page size stays absent.
    geometry.tolerance =
        object.optional("tolerance", readNumber).value_or(defaultGeometryTolerance);
    geometry.pageSize = object.optional("pageSize", readString);
    return geometry;
}

TemplateAnchor readAnchor(const Json& value, const std::string& path) {
    const ObjectReader object(
        value, path, "TemplateAnchor",
        {"text", "bbox", "tolerance", "caseSensitive", "isRegex", "pageIndex"});
    // An anchor needs its text and its box; its other keys have defaults, so {"text": ..., "bbox":
    // ...} is a complete anchor on page index 0.
    TemplateAnchor anchor;
    anchor.text = object.required("text", readString);
    anchor.bbox = object.required("bbox", readBox);
    anchor.tolerance = object.optional("tolerance", readNumber).value_or(defaultAnchorTolerance);
    anchor.caseSensitive = object.optional("caseSensitive", readBool).value_or(false);
    anchor.isRegex = object.optional("isRegex", readBool).value_or(false);
    anchor.pageIndex = object.optional("pageIndex", readInteger).value_or(0);
    return anchor;
}

TemplateRulingSignature readRulingSignature(const Json& value, const std::string& path) {
    const ObjectReader object(value, path, "TemplateRulingSignature",
                              {"minHorizontalRulings", "minVerticalRulings", "hasHeaderRule"});
    // No defaults here: an absent key stays absent, so a missing hasHeaderRule differs from one
    // that is false.
    TemplateRulingSignature signature;
    signature.minHorizontalRulings = object.optional("minHorizontalRulings", readInteger);
    signature.minVerticalRulings = object.optional("minVerticalRulings", readInteger);
    signature.hasHeaderRule = object.optional("hasHeaderRule", readBool);
    return signature;
}

TemplateMatchingRule readMatchingRule(const Json& value, const std::string& path) {
    const ObjectReader object(value, path, "TemplateMatchingRule",
                              {"pageGeometry", "anchors", "headerSignature", "rulingSignature"});
    TemplateMatchingRule rule;
    rule.pageGeometry = object.optional("pageGeometry", readPageGeometry);
    // The lambda closes over the element reader, because required calls its function with two
    // arguments and readList takes three. The list must be present but may be empty.
    rule.anchors = object.required("anchors", [](const Json& list, const std::string& at) {
        return readList<TemplateAnchor>(list, at, readAnchor);
    });
    rule.headerSignature = object.required("headerSignature", readStrings);
    rule.rulingSignature = object.optional("rulingSignature", readRulingSignature);
    return rule;
}

TemplateColumn readColumn(const Json& value, const std::string& path) {
    const ObjectReader object(value, path, "TemplateColumn",
                              {"role", "name", "xRange", "alignment"});
    TemplateColumn column;
    column.role = object.required("role", enumReader<ColumnRole>("ColumnRole"));
    column.name = object.required("name", readString);
    // The length of the list is not tested here; xStart and xEnd give an answer for lists of any
    // length.
    column.xRange = object.required("xRange", readNumbers);
    column.alignment = object.optional("alignment", enumReader<ColumnAlignment>("ColumnAlignment"));
    return column;
}

std::vector<TemplateColumn> readColumns(const Json& value, const std::string& path) {
    return readList<TemplateColumn>(value, path, readColumn);
}

TemplateDateConfig readDateConfig(const Json& value, const std::string& path) {
    const ObjectReader object(
        value, path, "TemplateDateConfig",
        {"format", "locale", "hasYear", "yearEnrichment", "embeddedInDescription"});
    // The values are gathered in locals so that the record can be made in one step by its
    // constructor below.
    auto format = object.required("format", readString);
    auto locale = object.optional("locale", readString);
    const bool hasYear = object.required("hasYear", readBool);
    const auto yearEnrichment =
        object.optional("yearEnrichment", enumReader<YearEnrichmentRule>("YearEnrichmentRule"));
    const bool embedded = object.optional("embeddedInDescription", readBool).value_or(false);
    // The constructor fills in the year rule when the format has no year and none was given.
    // Assigning the fields one by one would bypass that and store the absent rule as it is.
    return {std::move(format), std::move(locale), hasYear, yearEnrichment, embedded};
}

TemplateSoftHyphenCreditConfig readSoftHyphenCredit(const Json& value, const std::string& path) {
    const ObjectReader object(value, path, "TemplateSoftHyphenCreditConfig",
                              {"columnName", "minRightEdgeExtension"});
    TemplateSoftHyphenCreditConfig config;
    // Needed as soon as this object is present; the object itself is optional in the number
    // configuration.
    config.columnName = object.required("columnName", readString);
    config.minRightEdgeExtension =
        object.optional("minRightEdgeExtension", readNumber).value_or(defaultMinRightEdgeExtension);
    return config;
}

TemplateNumberConfig readNumberConfig(const Json& value, const std::string& path) {
    const ObjectReader object(value, path, "TemplateNumberConfig",
                              {"decimalSeparator", "groupingSeparator", "trailingMinus",
                               "filterInvisibleGlyphs", "signConvention", "softHyphenFusedCredit"});
    // readTemplate also runs this reader on an empty object when the whole block is absent, so
    // each key here must stay optional. Making one required would make the block required too. The
    // same holds for the balance, row continuation, furniture and multi-page readers.
    TemplateNumberConfig config;
    config.decimalSeparator = object.optional("decimalSeparator", readString).value_or(".");
    config.groupingSeparator = object.optional("groupingSeparator", readString).value_or(",");
    config.trailingMinus = object.optional("trailingMinus", readBool).value_or(false);
    config.filterInvisibleGlyphs =
        object.optional("filterInvisibleGlyphs", readBool).value_or(true);
    config.signConvention =
        object.optional("signConvention", enumReader<NumberSignConvention>("NumberSignConvention"))
            .value_or(NumberSignConvention::debitNegative);
    // Stays absent without a default, so its presence alone tells whether the template asks for
    // it.
    config.softHyphenFusedCredit = object.optional("softHyphenFusedCredit", readSoftHyphenCredit);
    return config;
}

TemplateBalanceConfig readBalanceConfig(const Json& value, const std::string& path) {
    const ObjectReader object(
        value, path, "TemplateBalanceConfig",
        {"mode", "order", "direction", "openingBalanceLabels", "closingBalanceLabels"});
    // Without any keys the result is a balance on every row, in ascending order, for an asset
    // account, with no labels for either balance.
    TemplateBalanceConfig config;
    config.mode = object.optional("mode", enumReader<BalanceMode>("BalanceMode"))
                      .value_or(BalanceMode::everyRow);
    config.order = object.optional("order", enumReader<BalanceOrder>("BalanceOrder"))
                       .value_or(BalanceOrder::ascending);
    config.direction =
        object.optional("direction", enumReader<BalanceDirection>("BalanceDirection"))
            .value_or(BalanceDirection::asset);
    config.openingBalanceLabels =
        object.optional("openingBalanceLabels", readStrings).value_or(std::vector<std::string>{});
    config.closingBalanceLabels =
        object.optional("closingBalanceLabels", readStrings).value_or(std::vector<std::string>{});
    return config;
}

TemplateRowContinuation readRowContinuation(const Json& value, const std::string& path) {
    const ObjectReader object(value, path, "TemplateRowContinuation",
                              {"rule", "separator", "carryForwardDates"});
    TemplateRowContinuation config;
    // An absent rule means that a row continues the one above when it lacks both date and amount,
    // as the default's name puts it; the pieces then get a single space as their separator.
    config.rule = object.optional("rule", enumReader<RowContinuationRule>("RowContinuationRule"))
                      .value_or(RowContinuationRule::missingDateAndAmount);
    config.separator = object.optional("separator", readString).value_or(" ");
    config.carryForwardDates = object.optional("carryForwardDates", readBool).value_or(false);
    return config;
}

TemplateFurnitureConfig readFurniture(const Json& value, const std::string& path) {
    const ObjectReader object(value, path, "TemplateFurnitureConfig",
                              {"headerTop", "footerBottom", "skipPhrases"});
    TemplateFurnitureConfig config;
    // The two limits have no default, so a template without them stays distinct from one that sets
    // them to 0.
    config.headerTop = object.optional("headerTop", readNumber);
    config.footerBottom = object.optional("footerBottom", readNumber);
    config.skipPhrases =
        object.optional("skipPhrases", readStrings).value_or(std::vector<std::string>{});
    return config;
}

TemplateSectionConfig readSection(const Json& value, const std::string& path) {
    const ObjectReader object(value, path, "TemplateSectionConfig",
                              {"name", "headingKeywords", "signOverride", "amountRole", "columns",
                               "totalLabels", "continuesTable", "summaryComponentLabels"});
    // Just the name and the heading keywords are required. The other fields stay absent when not
    // given, which keeps a missing list apart from an empty one.
    TemplateSectionConfig section;
    section.name = object.required("name", readString);
    section.headingKeywords = object.required("headingKeywords", readStrings);
    section.signOverride =
        object.optional("signOverride", enumReader<NumberSignConvention>("NumberSignConvention"));
    section.amountRole = object.optional("amountRole", enumReader<ColumnRole>("ColumnRole"));
    // The same column reader as for the whole template, so a section's columns obey the same rules
    // and report paths such as "sections[0].columns[1].role".
    section.columns = object.optional("columns", readColumns);
    section.totalLabels = object.optional("totalLabels", readStrings);
    section.continuesTable = object.optional("continuesTable", readBool);
    section.summaryComponentLabels = object.optional("summaryComponentLabels", readStrings);
    return section;
}

TemplateSummaryConfig readSummary(const Json& value, const std::string& path) {
    const ObjectReader object(value, path, "TemplateSummaryConfig",
                              {"bbox", "openingBalanceLabels", "closingBalanceLabels",
                               "creditTotalLabels", "debitTotalLabels", "feeTotalLabels",
                               "interestTotalLabels", "creditComponentLabels",
                               "debitComponentLabels"});
    // The label lists for balances and totals become empty when absent, while the two component
    // lists further down stay absent. Code that reads the record must test the latter before use.
    TemplateSummaryConfig config;
    config.bbox = object.optional("bbox", readBox);
    config.openingBalanceLabels =
        object.optional("openingBalanceLabels", readStrings).value_or(std::vector<std::string>{});
    config.closingBalanceLabels =
        object.optional("closingBalanceLabels", readStrings).value_or(std::vector<std::string>{});
    config.creditTotalLabels =
        object.optional("creditTotalLabels", readStrings).value_or(std::vector<std::string>{});
    config.debitTotalLabels =
        object.optional("debitTotalLabels", readStrings).value_or(std::vector<std::string>{});
    config.feeTotalLabels =
        object.optional("feeTotalLabels", readStrings).value_or(std::vector<std::string>{});
    config.interestTotalLabels =
        object.optional("interestTotalLabels", readStrings).value_or(std::vector<std::string>{});
    config.creditComponentLabels = object.optional("creditComponentLabels", readStrings);
    config.debitComponentLabels = object.optional("debitComponentLabels", readStrings);
    return config;
}

TemplateMultiPageConfig readMultiPage(const Json& value, const std::string& path) {
    const ObjectReader object(value, path, "TemplateMultiPageConfig",
                              {"headerRepeats", "inheritCoordinates", "pageHeaderTop"});
    TemplateMultiPageConfig config;
    // Both switches are on unless the template turns them off, so a template without this block
    // has repeating headers and inherited coordinates.
    config.headerRepeats = object.optional("headerRepeats", readBool).value_or(true);
    config.inheritCoordinates = object.optional("inheritCoordinates", readBool).value_or(true);
    config.pageHeaderTop = object.optional("pageHeaderTop", readNumber);
    return config;
}

// An absent or null configuration object reads as the empty object.
template <typename Record>
Record orEmpty(const std::optional<Record>& record, Record (*read)(const Json&, const std::string&),
               const std::string& path) {
    // Running the record's own reader on an empty object keeps its defaults in one place. The
    // temporary object lives until the reader has returned, which is long enough for the reference
    // inside ObjectReader.
    return record ? *record : read(Json::object(), path);
}

StatementTemplate readTemplate(const Json& value) {
    // Tested before the object reader is made, so that a null document gets a message of its own
    // with the empty root path.
    if (value.is_null())
        fail(Kind::valueMissing, "", "The template is null where an object is required");
    // The root path is empty, so top-level errors name the bare key. A plain "schema" is accepted
    // but its value is dropped; "$schema" is the one that is read and written back.
    const ObjectReader object(value, "", "StatementTemplate",
                              {"$schema", "id", "bank", "country", "accountType", "version",
                               "matching", "columns", "dateConfig", "numberConfig", "balanceConfig",
                               "rowContinuation", "furniture", "sections", "summary", "multiPage"},
                              {"schema"});
    // Fields are read in this order, and the first failure ends the reading, so a template with
    // several mistakes reports the earliest in this sequence and not in the document's.
    StatementTemplate result;
    result.schema = object.optional("$schema", readString);
    result.id = object.required("id", readString);
    result.bank = object.required("bank", readString);
    result.country = object.required("country", readString);
    result.accountType = object.optional("accountType", enumReader<AccountType>("AccountType"))
                             .value_or(AccountType::checking);
    result.version = object.optional("version", readInteger).value_or(1);
    result.matching = object.required("matching", readMatchingRule);
    result.columns = object.required("columns", readColumns);
    result.dateConfig = object.required("dateConfig", readDateConfig);
    result.numberConfig = orEmpty(object.optional("numberConfig", readNumberConfig),
                                  readNumberConfig, "numberConfig");
    result.balanceConfig = orEmpty(object.optional("balanceConfig", readBalanceConfig),
                                   readBalanceConfig, "balanceConfig");
    result.rowContinuation = orEmpty(object.optional("rowContinuation", readRowContinuation),
                                     readRowContinuation, "rowContinuation");
    result.furniture =
        orEmpty(object.optional("furniture", readFurniture), readFurniture, "furniture");
    // An absent list of sections stays absent and is not turned into an empty one; the writer
    // makes the same distinction.
    result.sections = object.optional("sections", [](const Json& list, const std::string& at) {
        return readList<TemplateSectionConfig>(list, at, readSection);
    });
    result.summary = object.optional("summary", readSummary);
    result.multiPage =
        orEmpty(object.optional("multiPage", readMultiPage), readMultiPage, "multiPage");
    return result;
}

// ---- Writing --------------------------------------------------------------------

Json boxJSON(const TemplateBBox& box) {
    // The edge form is written whichever form was read: a box given as x 10, y 20, width 100,
    // height 50 comes back as [10, 20, 110, 70]. The order must match the one readBox expects.
    return Json::array({box.minX, box.minY, box.maxX, box.maxY});
}

// An absent value leaves its key out instead of writing null. Optional enums are written by hand
// at their places, since they must first pass through raw.
template <typename T>
void putIf(Json& object, std::string_view key, const std::optional<T>& value) {
    if (value)
        object[std::string(key)] = *value;
}

// Gives the string that stands for an enum value in the JSON, the counterpart of fromRaw in
// readEnum.
template <RawEnum E> std::string raw(E value) {
    return std::string(toRaw(value));
}

Json columnJSON(const TemplateColumn& column) {
    Json object = Json::object();
    object["role"] = raw(column.role);
    object["name"] = column.name;
    object["xRange"] = column.xRange;
    if (column.alignment)
        object["alignment"] = raw(*column.alignment);
    return object;
}

Json columnsJSON(const std::vector<TemplateColumn>& columns) {
    // Started as an array so that a template without columns writes an empty list; the reader
    // requires the key and would refuse a null.
    Json list = Json::array();
    for (const auto& column : columns)
        list.push_back(columnJSON(column));
    return list;
}

Json matchingJSON(const TemplateMatchingRule& rule) {
    Json object = Json::object();
    if (rule.pageGeometry) {
        Json geometry = Json::object();
        putIf(geometry, "aspectRatio", rule.pageGeometry->aspectRatio);
        // The reader fills in the default tolerance, so a geometry that was read without one is
        // written with it.
        putIf(geometry, "tolerance", rule.pageGeometry->tolerance);
        putIf(geometry, "pageSize", rule.pageGeometry->pageSize);
        object["pageGeometry"] = std::move(geometry);
    }
    // An array from the start for the same reason as the columns: the anchors key is required, and
    // an empty list must not become null.
    Json anchors = Json::array();
    // Every inner list is a pair that begins with a string, which makes the JSON library build an
    // object from it and not an array. The values the reader took from defaults are written out as
    // well.
    for (const auto& anchor : rule.anchors)
        anchors.push_back({{"text", anchor.text},
                           {"bbox", boxJSON(anchor.bbox)},
                           {"tolerance", anchor.tolerance},
                           {"caseSensitive", anchor.caseSensitive},
                           {"isRegex", anchor.isRegex},
                           {"pageIndex", anchor.pageIndex}});
    object["anchors"] = std::move(anchors);
    object["headerSignature"] = rule.headerSignature;
    // A signature that is present but has no fields set is written as an empty object, and so is
    // still present when read again.
    if (rule.rulingSignature) {
        Json signature = Json::object();
        putIf(signature, "minHorizontalRulings", rule.rulingSignature->minHorizontalRulings);
        putIf(signature, "minVerticalRulings", rule.rulingSignature->minVerticalRulings);
        putIf(signature, "hasHeaderRule", rule.rulingSignature->hasHeaderRule);
        object["rulingSignature"] = std::move(signature);
    }
    return object;
}

Json dateConfigJSON(const TemplateDateConfig& config) {
    Json object = Json::object();
    object["format"] = config.format;
    putIf(object, "locale", config.locale);
    object["hasYear"] = config.hasYear;
    // This includes a rule the constructor filled in: a template read with hasYear false and no
    // rule is written with the one for the statement period.
    if (config.yearEnrichment)
        object["yearEnrichment"] = raw(*config.yearEnrichment);
    object["embeddedInDescription"] = config.embeddedInDescription;
    return object;
}

Json numberConfigJSON(const TemplateNumberConfig& config) {
    Json object = Json::object();
    object["decimalSeparator"] = config.decimalSeparator;
    object["groupingSeparator"] = config.groupingSeparator;
    object["trailingMinus"] = config.trailingMinus;
    object["filterInvisibleGlyphs"] = config.filterInvisibleGlyphs;
    object["signConvention"] = raw(config.signConvention);
    // The nested object is written with both keys, so its right-edge extension no longer depends
    // on the default when it is read again.
    if (config.softHyphenFusedCredit)
        object["softHyphenFusedCredit"] = {
            {"columnName", config.softHyphenFusedCredit->columnName},
            {"minRightEdgeExtension", config.softHyphenFusedCredit->minRightEdgeExtension}};
    return object;
}

Json sectionJSON(const TemplateSectionConfig& section) {
    // Name and heading keywords are written in all cases, because readSection requires them; the
    // rest appears when it is set.
    Json object = Json::object();
    object["name"] = section.name;
    object["headingKeywords"] = section.headingKeywords;
    if (section.signOverride)
        object["signOverride"] = raw(*section.signOverride);
    if (section.amountRole)
        object["amountRole"] = raw(*section.amountRole);
    if (section.columns)
        object["columns"] = columnsJSON(*section.columns);
    putIf(object, "totalLabels", section.totalLabels);
    putIf(object, "continuesTable", section.continuesTable);
    putIf(object, "summaryComponentLabels", section.summaryComponentLabels);
    return object;
}

Json summaryJSON(const TemplateSummaryConfig& summary) {
    Json object = Json::object();
    if (summary.bbox)
        object["bbox"] = boxJSON(*summary.bbox);
    // The six lists from here on are written even when empty, so a summary read without them gains
    // the keys. The two component lists below are left out when absent.
    object["openingBalanceLabels"] = summary.openingBalanceLabels;
    object["closingBalanceLabels"] = summary.closingBalanceLabels;
    object["creditTotalLabels"] = summary.creditTotalLabels;
    object["debitTotalLabels"] = summary.debitTotalLabels;
    object["feeTotalLabels"] = summary.feeTotalLabels;
    object["interestTotalLabels"] = summary.interestTotalLabels;
    putIf(object, "creditComponentLabels", summary.creditComponentLabels);
    putIf(object, "debitComponentLabels", summary.debitComponentLabels);
    return object;
}

} // namespace

TemplateDecodingError::TemplateDecodingError(Kind kind, std::string path,
                                             const std::string& description)
    : DecodingError(std::move(path), description)
    , kind_(kind) {}

// An empty range starts at 0 and, by xEnd, ends at 1.
double TemplateColumn::xStart() const {
    return xRange.empty() ? 0.0 : xRange.front();
}

double TemplateColumn::xEnd() const {
    if (xRange.empty())
        return 1.0;
    // A single number is both start and end: [0.3] gives 0.3 twice and so no width. In [0.3, 0.5]
    // the second number is the end, and numbers after it are ignored.
    return xRange.size() == 1 ? xRange.front() : xRange[1];
}

// Delegates with hasYear false and no rule, so a default configuration also ends up with the rule
// for the statement period.
TemplateDateConfig::TemplateDateConfig()
    : TemplateDateConfig({}, std::nullopt, false, std::nullopt, false) {}

TemplateDateConfig::TemplateDateConfig(std::string format_, std::optional<std::string> locale_,
                                       bool hasYear_,
                                       std::optional<YearEnrichmentRule> yearEnrichment_,
                                       bool embeddedInDescription_)
    : format(std::move(format_))
    , locale(std::move(locale_))
    , hasYear(hasYear_)
    , yearEnrichment(yearEnrichment_)
    , embeddedInDescription(embeddedInDescription_) {
    // A format without a year needs some way to find one, so an unset rule gets this default. A
    // rule that was given is kept, and with hasYear true an unset rule stays unset. The names are
    // those of the members; the parameters end in an underscore and two of them have been moved
    // from.
    if (!yearEnrichment && !hasYear)
        yearEnrichment = YearEnrichmentRule::statementPeriod;
}

bool StatementTemplate::isMonthFirst() const {
    // Lower-casing makes "MM" and "mm" count alike. "dd/MM/yyyy" is day first and "MM/dd/yyyy"
    // month first by their first letter; "yyyy-MM-dd" begins with neither, so the country decides,
    // and US alone means month first.
    const auto format = text::lowercased(dateConfig.format);
    if (format.starts_with('d'))
        return false;
    if (format.starts_with('m'))
        return true;
    return text::uppercased(country) == "US";
}

StatementTemplate decodeStatementTemplate(std::string_view bytes) {
    Json document;
    // Just the parsing is guarded. Malformed JSON has no place in the template yet and gets the
    // root path, while errors from readTemplate pass through with the path and kind they were
    // thrown with.
    try {
        document = json::parse(bytes);
    } catch (const DecodingError& error) {
        throw TemplateDecodingError(Kind::dataCorrupted, "", error.problem());
    }
    return readTemplate(document);
}

Json statementTemplateJSON(const StatementTemplate& statementTemplate) {
    // Configuration blocks with defaults are written in full, so the result can hold more keys
    // than the document the template was read from, but it reads back to the same settings.
    const auto& t = statementTemplate;
    Json object = Json::object();
    putIf(object, "$schema", t.schema);
    object["id"] = t.id;
    object["bank"] = t.bank;
    object["country"] = t.country;
    object["accountType"] = raw(t.accountType);
    object["version"] = t.version;
    object["matching"] = matchingJSON(t.matching);
    object["columns"] = columnsJSON(t.columns);
    object["dateConfig"] = dateConfigJSON(t.dateConfig);
    object["numberConfig"] = numberConfigJSON(t.numberConfig);
    // Lists of pairs that begin with a string become objects, as for the anchors above.
    object["balanceConfig"] = {{"mode", raw(t.balanceConfig.mode)},
                               {"order", raw(t.balanceConfig.order)},
                               {"direction", raw(t.balanceConfig.direction)},
                               {"openingBalanceLabels", t.balanceConfig.openingBalanceLabels},
                               {"closingBalanceLabels", t.balanceConfig.closingBalanceLabels}};
    object["rowContinuation"] = {{"rule", raw(t.rowContinuation.rule)},
                                 {"separator", t.rowContinuation.separator},
                                 {"carryForwardDates", t.rowContinuation.carryForwardDates}};
    // Built step by step and not as one list of pairs, because its two limits are left out when
    // absent.
    Json furniture = Json::object();
    putIf(furniture, "headerTop", t.furniture.headerTop);
    putIf(furniture, "footerBottom", t.furniture.footerBottom);
    furniture["skipPhrases"] = t.furniture.skipPhrases;
    object["furniture"] = std::move(furniture);
    // An empty list of sections is written as an empty array, and an absent one leaves the key
    // out, matching what readTemplate tells apart.
    if (t.sections) {
        Json sections = Json::array();
        for (const auto& section : *t.sections)
            sections.push_back(sectionJSON(section));
        object["sections"] = std::move(sections);
    }
    if (t.summary)
        object["summary"] = summaryJSON(*t.summary);
    Json multiPage = Json::object();
    multiPage["headerRepeats"] = t.multiPage.headerRepeats;
    multiPage["inheritCoordinates"] = t.multiPage.inheritCoordinates;
    // Left out when absent, since the reader has no default for it; the two switches before it are
    // written in all cases.
    putIf(multiPage, "pageHeaderTop", t.multiPage.pageHeaderTop);
    object["multiPage"] = std::move(multiPage);
    return object;
}

std::string encodeStatementTemplate(const StatementTemplate& statementTemplate, int indent) {
    // The indent is handed on unchanged and affects the layout of the text, not its content.
    return json::dump(statementTemplateJSON(statementTemplate), indent);
}

} // namespace vx
