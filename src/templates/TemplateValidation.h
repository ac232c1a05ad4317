/*
 * Reports the first rule a statement template breaks, as one exception type whose payload says
 * which rule it was and with what values. The payload is a variant with one struct per case, and
 * the case code is read off the position of the held alternative. The enum and the variant
 * therefore have to list the cases in the same order, and a new case needs an entry in both. A
 * caller catches the error, asks code() for the case and takes the matching struct from values().
 */
#pragma once

// Whether a template that was read can be used: identifier and country forms,
// anchors, header words, page geometry, rulings, columns, furniture bands,
// sections, the summary and the soft-hyphen credit rule. The rules run in one
// fixed order and the first broken one is reported; a template is never
// changed or corrected.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/base/Error.h"
#include "templates/StatementTemplate.h"

namespace vx {

// The constructor takes the payload and no separate code, so an error whose code disagrees with
// its values cannot be built.
class TemplateValidationError : public Error {
public:
    // The cases, in this order; each has the values of its struct below.
    enum class Code {
        // The numbers matter, since code() casts a variant index to this type: invalidIdentifier
        // is 0 and emptyDateFormat is 25. Moving a case here without moving its struct in Values
        // gives wrong codes, and the compiler accepts it.
        invalidIdentifier,
        invalidCountry,
        invalidVersion,
        emptyAnchorText,
        invalidAnchorBBox,
        invalidAnchorTolerance,
        invalidAnchorPageIndex,
        invalidAnchorRegex,
        invalidPageGeometry,
        invalidRulingSignature,
        emptyColumnName,
        invalidColumnXRange,
        overlappingColumns,
        missingEssentialColumns,
        invalidFurnitureBounds,
        invalidPageHeaderTop,
        invalidSection,
        invalidSummaryConfig,
        invalidNumberConfig,
        emptyIdentifier,
        emptyBank,
        emptyCountry,
        emptyAnchors,
        emptyHeaderSignature,
        emptyColumns,
        emptyDateFormat,
    };

    // Texts are the template's values as written (untrimmed).
    struct InvalidIdentifier {
        std::string id;
        friend bool operator==(const InvalidIdentifier&, const InvalidIdentifier&) = default;
    };
    struct InvalidCountry {
        std::string country;
        friend bool operator==(const InvalidCountry&, const InvalidCountry&) = default;
    };
    struct InvalidVersion {
        std::int64_t version = 0;
        friend bool operator==(const InvalidVersion&, const InvalidVersion&) = default;
    };
    // Identified by index, because an anchor without text has nothing to be named by.
    struct EmptyAnchorText {
        int index = 0;
        friend bool operator==(const EmptyAnchorText&, const EmptyAnchorText&) = default;
    };
    struct InvalidAnchorBBox {
        std::string anchor;
        std::string reason;
        friend bool operator==(const InvalidAnchorBBox&, const InvalidAnchorBBox&) = default;
    };
    struct InvalidAnchorTolerance {
        std::string anchor;
        // A NaN here makes two otherwise equal errors unequal, as the defaulted comparison uses
        // the == of double.
        double tolerance = 0;
        friend bool operator==(const InvalidAnchorTolerance&,
                               const InvalidAnchorTolerance&) = default;
    };
    struct InvalidAnchorPageIndex {
        std::string anchor;
        std::int64_t pageIndex = 0;
        friend bool operator==(const InvalidAnchorPageIndex&,
                               const InvalidAnchorPageIndex&) = default;
    };
    struct InvalidAnchorRegex {
        std::string anchor;
        std::string reason;
        friend bool operator==(const InvalidAnchorRegex&, const InvalidAnchorRegex&) = default;
    };
    struct InvalidPageGeometry {
        std::string detail;
        friend bool operator==(const InvalidPageGeometry&, const InvalidPageGeometry&) = default;
    };
    struct InvalidRulingSignature {
        std::string detail;
        friend bool operator==(const InvalidRulingSignature&,
                               const InvalidRulingSignature&) = default;
    };
    struct EmptyColumnName {
        // Tells the column apart in place of the name it lacks.
        ColumnRole role = ColumnRole::other;
        friend bool operator==(const EmptyColumnName&, const EmptyColumnName&) = default;
    };
    struct InvalidColumnXRange {
        std::string name;
        // A vector rather than a pair, so a range written with one number or three can be reported
        // too.
        std::vector<double> xRange;
        friend bool operator==(const InvalidColumnXRange&, const InvalidColumnXRange&) = default;
    };
    struct OverlappingColumns {
        std::string col1;
        std::string col2;
        std::string overlap;
        friend bool operator==(const OverlappingColumns&, const OverlappingColumns&) = default;
    };
    struct MissingEssentialColumns {
        std::string reason;
        friend bool operator==(const MissingEssentialColumns&,
                               const MissingEssentialColumns&) = default;
    };
    struct InvalidFurnitureBounds {
        // An absent bound stays distinct from a bound of 0, both in the report and in comparisons.
        std::optional<double> headerTop;
        std::optional<double> footerBottom;
        friend bool operator==(const InvalidFurnitureBounds&,
                               const InvalidFurnitureBounds&) = default;
    };
    struct InvalidPageHeaderTop {
        double pageHeaderTop = 0;
        friend bool operator==(const InvalidPageHeaderTop&, const InvalidPageHeaderTop&) = default;
    };
    struct InvalidSection {
        std::string detail;
        friend bool operator==(const InvalidSection&, const InvalidSection&) = default;
    };
    struct InvalidSummaryConfig {
        std::string detail;
        friend bool operator==(const InvalidSummaryConfig&, const InvalidSummaryConfig&) = default;
    };
    struct InvalidNumberConfig {
        std::string detail;
        friend bool operator==(const InvalidNumberConfig&, const InvalidNumberConfig&) = default;
    };
    // Holds no data, but the Code parameter makes each case a type of its own. With one shared
    // empty struct the variant would contain the same type several times, and std::get or
    // std::holds_alternative by that type would not compile.
    template <Code> struct NoValues {
        friend bool operator==(const NoValues&, const NoValues&) = default;
    };
    using EmptyIdentifier = NoValues<Code::emptyIdentifier>;
    using EmptyBank = NoValues<Code::emptyBank>;
    using EmptyCountry = NoValues<Code::emptyCountry>;
    using EmptyAnchors = NoValues<Code::emptyAnchors>;
    using EmptyHeaderSignature = NoValues<Code::emptyHeaderSignature>;
    using EmptyColumns = NoValues<Code::emptyColumns>;
    using EmptyDateFormat = NoValues<Code::emptyDateFormat>;

    // One alternative per case, in the order of Code.
    using Values = std::variant<
        InvalidIdentifier, InvalidCountry, InvalidVersion, EmptyAnchorText, InvalidAnchorBBox,
        InvalidAnchorTolerance, InvalidAnchorPageIndex, InvalidAnchorRegex, InvalidPageGeometry,
        InvalidRulingSignature, EmptyColumnName, InvalidColumnXRange, OverlappingColumns,
        MissingEssentialColumns, InvalidFurnitureBounds, InvalidPageHeaderTop, InvalidSection,
        InvalidSummaryConfig, InvalidNumberConfig, EmptyIdentifier, EmptyBank, EmptyCountry,
        EmptyAnchors, EmptyHeaderSignature, EmptyColumns, EmptyDateFormat>;

    // what() is the case's message.
    explicit TemplateValidationError(Values values);

    // No lookup table is needed: EmptyAnchorText is the fourth alternative, so index() gives 3,
    // which is emptyAnchorText.
    Code code() const { return static_cast<Code>(values_.index()); }
    // The reference points into this error, so copy whatever has to outlive it.
    const Values& values() const { return values_; }

    // Variant equality compares the held alternative first and then its fields, so errors of
    // different cases are unequal whatever they carry. The message takes no part.
    friend bool operator==(const TemplateValidationError& a, const TemplateValidationError& b) {
        return a.values_ == b.values_;
    }

private:
    Values values_;
};

// Throws the first TemplateValidationError the template breaks.
void validateTemplate(const StatementTemplate& statementTemplate);

// The rules of a non-empty column list: names, x-ranges, then overlaps of
// neighbours ordered by their left edges. Throws like validateTemplate.
void validateTemplateColumns(const std::vector<TemplateColumn>& columns);

} // namespace vx
