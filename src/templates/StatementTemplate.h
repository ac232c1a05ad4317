#pragma once

// A statement template: one bank's printed statement layout, read from a JSON
// file. It says how to recognise a page in the layout (page geometry, anchor
// texts at known places, the column-header words, ruling lines) and how to
// read it (column x-ranges and roles, date and number conventions, balance
// behaviour, continuation rows, page furniture, sections, the summary box,
// later pages). Positions are page fractions, x from the left and y from the
// top edge, as in BoundingBox.
//
// Template files are read strictly, unlike the model's records: every object
// refuses keys outside its own set, and an absent or null optional key takes
// a fixed default. Reading shapes values only; whether they make sense is
// validateTemplate's concern (TemplateValidation.h).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Geometry.h"
#include "core/Json.h"
#include "core/Table.h"

namespace vx {

enum class AccountType { checking, savings, creditCard, current, loan, other };

template <> struct EnumTraits<AccountType> {
    static constexpr std::array<EnumEntry<AccountType>, 6> entries{{
        {AccountType::checking, "checking"},
        {AccountType::savings, "savings"},
        {AccountType::creditCard, "credit_card"},
        {AccountType::current, "current"},
        {AccountType::loan, "loan"},
        {AccountType::other, "other"},
    }};
};

enum class ColumnAlignment { left, right, center };

template <> struct EnumTraits<ColumnAlignment> {
    static constexpr std::array<EnumEntry<ColumnAlignment>, 3> entries{{
        {ColumnAlignment::left, "left"},
        {ColumnAlignment::right, "right"},
        {ColumnAlignment::center, "center"},
    }};
};

// How a date printed without a year gets one.
enum class YearEnrichmentRule { statementPeriod, previousRow, none };

template <> struct EnumTraits<YearEnrichmentRule> {
    static constexpr std::array<EnumEntry<YearEnrichmentRule>, 3> entries{{
        {YearEnrichmentRule::statementPeriod, "statementPeriod"},
        {YearEnrichmentRule::previousRow, "previousRow"},
        {YearEnrichmentRule::none, "none"},
    }};
};

// How the sign or direction of a transaction amount is printed.
enum class NumberSignConvention {
    debitNegative,
    creditNegative,
    signedAmount,
    crDrSuffix,
    parenNegative
};

template <> struct EnumTraits<NumberSignConvention> {
    static constexpr std::array<EnumEntry<NumberSignConvention>, 5> entries{{
        {NumberSignConvention::debitNegative, "debitNegative"},
        {NumberSignConvention::creditNegative, "creditNegative"},
        {NumberSignConvention::signedAmount, "signedAmount"},
        {NumberSignConvention::crDrSuffix, "crDrSuffix"},
        {NumberSignConvention::parenNegative, "parenNegative"},
    }};
};

// Which rows carry a printed balance.
enum class BalanceMode { everyRow, endOfDay, summaryOnly, none };

template <> struct EnumTraits<BalanceMode> {
    static constexpr std::array<EnumEntry<BalanceMode>, 4> entries{{
        {BalanceMode::everyRow, "everyRow"},
        {BalanceMode::endOfDay, "endOfDay"},
        {BalanceMode::summaryOnly, "summaryOnly"},
        {BalanceMode::none, "none"},
    }};
};

enum class BalanceOrder { ascending, descending };

template <> struct EnumTraits<BalanceOrder> {
    static constexpr std::array<EnumEntry<BalanceOrder>, 2> entries{{
        {BalanceOrder::ascending, "ascending"},
        {BalanceOrder::descending, "descending"},
    }};
};

enum class BalanceDirection { asset, liability };

template <> struct EnumTraits<BalanceDirection> {
    static constexpr std::array<EnumEntry<BalanceDirection>, 2> entries{{
        {BalanceDirection::asset, "asset"},
        {BalanceDirection::liability, "liability"},
    }};
};

// How a line that continues the previous transaction is recognised.
enum class RowContinuationRule { missingDateAndAmount, indentation, none };

template <> struct EnumTraits<RowContinuationRule> {
    static constexpr std::array<EnumEntry<RowContinuationRule>, 3> entries{{
        {RowContinuationRule::missingDateAndAmount, "missingDateAndAmount"},
        {RowContinuationRule::indentation, "indentation"},
        {RowContinuationRule::none, "none"},
    }};
};

// ---- Identity, matching and columns ----------------------------------------

// Compares like a BoundingBox: four numbers.
struct TemplateBBox {
    double minX = 0;
    double minY = 0;
    double maxX = 0;
    double maxY = 0;

    double width() const { return maxX - minX; }
    double height() const { return maxY - minY; }
    BoundingBox asBoundingBox() const { return {minX, minY, width(), height()}; }

    friend bool operator==(const TemplateBBox&, const TemplateBBox&) = default;
};

// Defaults of the template format for the fields a template leaves out, in
// page fractions: how far a page's aspect ratio may differ from the
// template's, how far an anchor may stand from its box, and how far past the
// column's other amounts a credit's fused soft hyphen reaches.
inline constexpr double defaultGeometryTolerance = 0.03;
inline constexpr double defaultAnchorTolerance = 0.02;
inline constexpr double defaultMinRightEdgeExtension = 0.001;

struct TemplatePageGeometry {
    std::optional<double> aspectRatio; // page height / width
    std::optional<double> tolerance;   // always present once read (0.03 by default)
    std::optional<std::string> pageSize;

    friend bool operator==(const TemplatePageGeometry&, const TemplatePageGeometry&) = default;
};

struct TemplateAnchor {
    std::string text; // a regular expression (ICU) when isRegex
    TemplateBBox bbox;
    double tolerance = defaultAnchorTolerance;
    bool caseSensitive = false;
    bool isRegex = false;
    std::int64_t pageIndex = 0; // zero-based

    friend bool operator==(const TemplateAnchor&, const TemplateAnchor&) = default;
};

struct TemplateRulingSignature {
    std::optional<std::int64_t> minHorizontalRulings;
    std::optional<std::int64_t> minVerticalRulings;
    std::optional<bool> hasHeaderRule;

    friend bool operator==(const TemplateRulingSignature&,
                           const TemplateRulingSignature&) = default;
};

struct TemplateMatchingRule {
    std::optional<TemplatePageGeometry> pageGeometry;
    std::vector<TemplateAnchor> anchors;
    std::vector<std::string> headerSignature; // the column-header words, left to right
    std::optional<TemplateRulingSignature> rulingSignature;

    friend bool operator==(const TemplateMatchingRule&, const TemplateMatchingRule&) = default;
};

struct TemplateColumn {
    ColumnRole role = ColumnRole::other;
    std::string name;
    std::vector<double> xRange; // left and right edge in a valid template
    std::optional<ColumnAlignment> alignment;

    // The first value; 0.0 without any.
    double xStart() const;
    // The second value; the first when there is one only; 1.0 without any.
    double xEnd() const;

    friend bool operator==(const TemplateColumn&, const TemplateColumn&) = default;
};

// ---- Reading configuration --------------------------------------------------

struct TemplateDateConfig {
    std::string format; // pattern letters: "dd/MM/yy", "MMM d"
    std::optional<std::string> locale;
    bool hasYear = false;
    std::optional<YearEnrichmentRule> yearEnrichment;
    bool embeddedInDescription = false;

    // An empty format without a year, so with yearEnrichment statementPeriod.
    TemplateDateConfig();
    // An absent yearEnrichment becomes statementPeriod when the dates have no
    // year, as when the configuration is read; a given one stays.
    TemplateDateConfig(std::string format, std::optional<std::string> locale, bool hasYear,
                       std::optional<YearEnrichmentRule> yearEnrichment,
                       bool embeddedInDescription);

    friend bool operator==(const TemplateDateConfig&, const TemplateDateConfig&) = default;
};

// Credits marked by a soft hyphen fused to the amount.
struct TemplateSoftHyphenCreditConfig {
    std::string columnName;
    double minRightEdgeExtension = defaultMinRightEdgeExtension; // page-width fraction

    friend bool operator==(const TemplateSoftHyphenCreditConfig&,
                           const TemplateSoftHyphenCreditConfig&) = default;
};

struct TemplateNumberConfig {
    std::string decimalSeparator = ".";
    std::string groupingSeparator = ",";
    bool trailingMinus = false;
    bool filterInvisibleGlyphs = true;
    NumberSignConvention signConvention = NumberSignConvention::debitNegative;
    std::optional<TemplateSoftHyphenCreditConfig> softHyphenFusedCredit;

    friend bool operator==(const TemplateNumberConfig&, const TemplateNumberConfig&) = default;
};

struct TemplateBalanceConfig {
    BalanceMode mode = BalanceMode::everyRow;
    BalanceOrder order = BalanceOrder::ascending;
    BalanceDirection direction = BalanceDirection::asset;
    std::vector<std::string> openingBalanceLabels;
    std::vector<std::string> closingBalanceLabels;

    friend bool operator==(const TemplateBalanceConfig&, const TemplateBalanceConfig&) = default;
};

struct TemplateRowContinuation {
    RowContinuationRule rule = RowContinuationRule::missingDateAndAmount;
    std::string separator = " ";
    bool carryForwardDates = false;

    friend bool operator==(const TemplateRowContinuation&,
                           const TemplateRowContinuation&) = default;
};

struct TemplateFurnitureConfig {
    std::optional<double> headerTop;    // page-height fraction from the top
    std::optional<double> footerBottom; // page-height fraction from the top
    std::vector<std::string> skipPhrases;

    friend bool operator==(const TemplateFurnitureConfig&,
                           const TemplateFurnitureConfig&) = default;
};

struct TemplateSectionConfig {
    std::string name;
    std::vector<std::string> headingKeywords;
    std::optional<NumberSignConvention> signOverride;
    std::optional<ColumnRole> amountRole;
    std::optional<std::vector<TemplateColumn>> columns;
    std::optional<std::vector<std::string>> totalLabels;
    std::optional<bool> continuesTable;
    std::optional<std::vector<std::string>> summaryComponentLabels;

    friend bool operator==(const TemplateSectionConfig&, const TemplateSectionConfig&) = default;
};

struct TemplateSummaryConfig {
    std::optional<TemplateBBox> bbox;
    std::vector<std::string> openingBalanceLabels;
    std::vector<std::string> closingBalanceLabels;
    std::vector<std::string> creditTotalLabels;
    std::vector<std::string> debitTotalLabels;
    std::vector<std::string> feeTotalLabels;
    std::vector<std::string> interestTotalLabels;
    std::optional<std::vector<std::string>> creditComponentLabels;
    std::optional<std::vector<std::string>> debitComponentLabels;

    friend bool operator==(const TemplateSummaryConfig&, const TemplateSummaryConfig&) = default;
};

struct TemplateMultiPageConfig {
    bool headerRepeats = true;
    bool inheritCoordinates = true;
    std::optional<double> pageHeaderTop; // replaces furniture.headerTop after the first page

    friend bool operator==(const TemplateMultiPageConfig&,
                           const TemplateMultiPageConfig&) = default;
};

// ---- The template -------------------------------------------------------------

struct StatementTemplate {
    std::optional<std::string> schema; // "$schema", carried as read
    std::string id;
    std::string bank;
    std::string country;
    AccountType accountType = AccountType::checking;
    std::int64_t version = 1;
    TemplateMatchingRule matching;
    std::vector<TemplateColumn> columns;
    TemplateDateConfig dateConfig;
    TemplateNumberConfig numberConfig;
    TemplateBalanceConfig balanceConfig;
    TemplateRowContinuation rowContinuation;
    TemplateFurnitureConfig furniture;
    std::optional<std::vector<TemplateSectionConfig>> sections;
    std::optional<TemplateSummaryConfig> summary;
    TemplateMultiPageConfig multiPage;

    // Whether dates give the month before the day: from the first letter of
    // the date format ("d" no, "m" yes, case ignored), else from the country
    // (only "US", case ignored, is month-first).
    bool isMonthFirst() const;

    friend bool operator==(const StatementTemplate&, const StatementTemplate&) = default;
};

// ---- Reading and writing ------------------------------------------------------

// A template file that could not be read. `path()` is the coding path of the
// value at fault ("matching.anchors[2].bbox", empty for the whole document)
// and `description()` says what is wrong.
class TemplateDecodingError : public DecodingError {
public:
    enum class Kind {
        dataCorrupted, // malformed JSON, unknown keys, bad boxes, unknown enumeration strings
        keyMissing,    // a required key is absent
        valueMissing,  // a required key is null
        typeMismatch,  // a value of the wrong JSON type
    };

    TemplateDecodingError(Kind kind, std::string path, const std::string& description);

    Kind kind() const { return kind_; }
    std::string description() const { return problem(); }

private:
    Kind kind_;
};

// Reads a whole template document. Throws TemplateDecodingError at the first
// fault, in key-set order after each object's check for unknown keys.
// Integers are 64-bit; a number with a zero fraction (2.0) reads as an integer.
StatementTemplate decodeStatementTemplate(std::string_view bytes);

// The JSON form: keys in key-set order, every value that reading fills in
// written out, absent optionals left out, boxes as [minX, minY, maxX, maxY].
// Reading the result gives an equal template.
Json statementTemplateJSON(const StatementTemplate& statementTemplate);
// The JSON text; throws EncodingError for a number that is not finite.
std::string encodeStatementTemplate(const StatementTemplate& statementTemplate, int indent = -1);

} // namespace vx
