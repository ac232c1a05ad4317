/*
 * Runs validateTemplate over a table of small edits to one complete, valid template and checks
 * that the first broken rule is reported with its exact code and message, or that nothing is
 * thrown. The test builds the full template anew for each case, applies the edit, then validates.
 * Cases with two faults at once pin the order of the rules, so moving a check in the validator can
 * change the expected code. The edits rely on the contents of the fixture, such as its two anchors
 * and the order of its columns. A last test checks how the errors themselves compare.
 */
#include "templates/TemplateValidation.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "TemplateFixtures.h"

namespace vx {
namespace {

using Code = TemplateValidationError::Code;

// One fault put into the full template, and the first rule it breaks; no code
// when the template still passes.
struct ValidationCase {
    // Also becomes the last part of the test's name, so it must be unique and hold only letters,
    // digits and underscores.
    const char* name;
    std::function<void(StatementTemplate&)> edit;
    // Empty means the edited template must pass; the message is then not looked at.
    std::optional<Code> code;
    // Compared in full with what(), including quoted values and number format, so new wording in
    // the validator needs new wording here.
    const char* message = "";
};

// Returns a reference into the template, so that edits through it last. The list must not be
// empty, so an edit that clears it cannot call this afterwards.
TemplateAnchor& firstAnchor(StatementTemplate& t) {
    return t.matching.anchors[0];
}

// Both the optional list and its first entry must be there; the full template supplies them, with
// Payments as the first section.
TemplateSectionConfig& section(StatementTemplate& t) {
    return t.sections->front();
}

// Dereferences the optional without a check, so an edit that resets the soft-hyphen setting cannot
// use this helper afterwards.
TemplateSoftHyphenCreditConfig& softHyphen(StatementTemplate& t) {
    return *t.numberConfig.softHyphenFusedCredit;
}

// Each row starts from the untouched full template, so no row depends on another. The first row
// edits nothing and shows that the fixture itself passes; if it fails, the other results mean
// little.
const ValidationCase validationCases[] = {
    {"FullTemplate", [](StatementTemplate&) {}, std::nullopt},
    {"FirstRuleWins",
     [](StatementTemplate& t) {
         // Country and columns are both wrong; the expected error shows that the country is
         // checked first.
         t.country = "us";
         t.columns.clear();
     },
     Code::invalidCountry,
     "Country code 'us' must be 2 to 4 uppercase letters (ISO 3166-1 alpha-2 / custom)."},
    // Identifier
    {"IdentifierWithCapital", [](StatementTemplate& t) { t.id = "Abc"; }, Code::invalidIdentifier,
     "Template identifier 'Abc' must contain only lowercase letters, digits, and underscores."},
    {"IdentifierWithHyphen", [](StatementTemplate& t) { t.id = "abc-1"; }, Code::invalidIdentifier,
     "Template identifier 'abc-1' must contain only lowercase letters, digits, and underscores."},
    {"IdentifierWithLeadingSpace", [](StatementTemplate& t) { t.id = " abc"; },
     Code::invalidIdentifier,
     "Template identifier ' abc' must contain only lowercase letters, digits, and underscores."},
    {"IdentifierOfSpaces", [](StatementTemplate& t) { t.id = " \t\u2028 "; }, Code::emptyIdentifier,
     "Template identifier cannot be empty."},
    {"IdentifierWithFinalLineFeed", [](StatementTemplate& t) { t.id = "abc_123\n"; }, std::nullopt},
    {"IdentifierWithFinalCRLF", [](StatementTemplate& t) { t.id = "abc\r\n"; }, std::nullopt},
    {"IdentifierWithTwoLineFeeds", [](StatementTemplate& t) { t.id = "abc\n\n"; },
     Code::invalidIdentifier,
     "Template identifier 'abc\n\n' must contain only lowercase letters, digits, and underscores."},
    {"IdentifierWithInnerLineBreak", [](StatementTemplate& t) { t.id = "ab\ncd"; },
     Code::invalidIdentifier,
     "Template identifier 'ab\ncd' must contain only lowercase letters, digits, and underscores."},
    {"IdentifierAfterLineBreak", [](StatementTemplate& t) { t.id = "\nabc"; },
     Code::invalidIdentifier,
     "Template identifier '\nabc' must contain only lowercase letters, digits, and underscores."},
    // Bank, country, version
    {"BlankBank", [](StatementTemplate& t) { t.bank = "\u00a0\u0085"; }, Code::emptyBank,
     "Bank name cannot be empty."},
    {"BlankCountry", [](StatementTemplate& t) { t.country = " "; }, Code::emptyCountry,
     "Country code cannot be empty."},
    {"ThreeLetterCountry", [](StatementTemplate& t) { t.country = "GBR"; }, std::nullopt},
    {"FourLetterCountry", [](StatementTemplate& t) { t.country = "EUUK"; }, std::nullopt},
    {"OneLetterCountry", [](StatementTemplate& t) { t.country = "U"; }, Code::invalidCountry,
     "Country code 'U' must be 2 to 4 uppercase letters (ISO 3166-1 alpha-2 / custom)."},
    {"FiveLetterCountry", [](StatementTemplate& t) { t.country = "USAXY"; }, Code::invalidCountry,
     "Country code 'USAXY' must be 2 to 4 uppercase letters (ISO 3166-1 alpha-2 / custom)."},
    {"VersionZero", [](StatementTemplate& t) { t.version = 0; }, Code::invalidVersion,
     "Template version must be >= 1 (got 0)."},
    // Anchors, each checked in order
    {"NoAnchors", [](StatementTemplate& t) { t.matching.anchors.clear(); }, Code::emptyAnchors,
     "Template must define at least one anchor."},
    {"SecondAnchorBlank", [](StatementTemplate& t) { t.matching.anchors[1].text = " \n"; },
     Code::emptyAnchorText, "Anchor at index 1 has empty text."},
    {"FirstAnchorBeforeSecond",
     [](StatementTemplate& t) {
         // The first anchor goes through its checks before the second is looked at, so this blank
         // text stays unreported and the box of the first anchor is named.
         t.matching.anchors[1].text = " ";
         // The numbers are minX, minY, maxX and maxY. Here minX equals maxX at 0.3, and min must
         // be strictly less than max.
         firstAnchor(t).bbox = {0.3, 0.1, 0.3, 0.2};
     },
     Code::invalidAnchorBBox,
     "Anchor 'Full Bank' has invalid bbox: Coordinates [0.3, 0.1, 0.3, 0.2] must be 0...1 with "
     "min < max."},
    {"PageIndexBeforeTolerance",
     [](StatementTemplate& t) {
         // Page index and tolerance are both out of range, and only the page index is reported.
         firstAnchor(t).pageIndex = -1;
         firstAnchor(t).tolerance = 0.5;
     },
     Code::invalidAnchorPageIndex, "Anchor 'Full Bank' has invalid pageIndex -1; must be >= 0."},
    {"ToleranceAtTheLimit", [](StatementTemplate& t) { firstAnchor(t).tolerance = 0.1; },
     std::nullopt},
    {"ZeroTolerance", [](StatementTemplate& t) { firstAnchor(t).tolerance = 0; }, std::nullopt},
    {"ToleranceAboveTheLimit", [](StatementTemplate& t) { firstAnchor(t).tolerance = 0.11; },
     Code::invalidAnchorTolerance,
     "Anchor 'Full Bank' has invalid tolerance 0.11; must be between 0.0 and 0.10."},
    {"WholePageBox",
     [](StatementTemplate& t) {
         // All four numbers are in range and in order, so the box meets the coordinate rule and
         // fails the separate rule on size.
         firstAnchor(t).bbox = {0, 0, 1, 1};
     },
     Code::invalidAnchorBBox,
     "Anchor 'Full Bank' has invalid bbox: Anchor bbox cannot span whole page (width 1.0, height "
     "1.0, area 1.0)."},
    {"HalfPageBox",
     [](StatementTemplate& t) {
         // Full width alone is no fault: the area is 1 times 0.5, which is 0.5.
         firstAnchor(t).bbox = {0, 0, 1, 0.5};
     },
     std::nullopt},
    {"BoxOfNinetyPercent",
     [](StatementTemplate& t) {
         // A large area alone is no fault either: 0.9 times 0.9 is 0.81, more than the 0.5035 of
         // the box refused in the next row.
         firstAnchor(t).bbox = {0, 0, 0.9, 0.9};
     },
     std::nullopt},
    {"WideBoxOverHalfThePage",
     [](StatementTemplate& t) {
         // Wide and also just over half the page, 0.95 times 0.53 being 0.5035, so it is refused
         // where the full-width box of area 0.5 passed.
         firstAnchor(t).bbox = {0, 0, 0.95, 0.53};
     },
     Code::invalidAnchorBBox,
     "Anchor 'Full Bank' has invalid bbox: Anchor bbox cannot span whole page (width 0.95, height "
     "0.53, area 0.5035)."},
    {"BoxOffThePage",
     [](StatementTemplate& t) {
         // minX lies below 0 and maxY above 1. The message lists all four numbers, not just the
         // wrong ones, and prints whole ones as 0.0.
         firstAnchor(t).bbox = {-0.1, 0, 0.5, 1.2};
     },
     Code::invalidAnchorBBox,
     "Anchor 'Full Bank' has invalid bbox: Coordinates [-0.1, 0.0, 0.5, 1.2] must be 0...1 with "
     "min < max."},
    {"TrivialPattern",
     [](StatementTemplate& t) {
         // The spaces around .* do not hide it from the check, but the message quotes the text
         // with them.
         firstAnchor(t).text = " .* ";
         firstAnchor(t).isRegex = true;
     },
     Code::invalidAnchorRegex,
     "Anchor ' .* ' regular expression is invalid: Trivial wildcard pattern ' .* ' is not "
     "allowed."},
    {"AnchoredTrivialPattern",
     [](StatementTemplate& t) {
         firstAnchor(t).text = "^.+$";
         firstAnchor(t).isRegex = true;
     },
     Code::invalidAnchorRegex,
     "Anchor '^.+$' regular expression is invalid: Trivial wildcard pattern '^.+$' is not "
     "allowed."},
    {"PatternWithoutEndAnchor",
     [](StatementTemplate& t) {
         // This matches any text too, but passes: the rule goes by how the pattern is written, and
         // here the closing $ is lacking.
         firstAnchor(t).text = "^.*";
         firstAnchor(t).isRegex = true;
     },
     std::nullopt},
    {"UnbalancedParenthesis",
     [](StatementTemplate& t) {
         // The parenthesis is never closed, so the pattern does not compile. The message ends in
         // ICU's own name for the error, which ties this row to that library.
         firstAnchor(t).text = "Full (Bank";
         firstAnchor(t).isRegex = true;
     },
     Code::invalidAnchorRegex,
     "Anchor 'Full (Bank' regular expression is invalid: U_REGEX_MISMATCHED_PAREN."},
    {"PatternTextsAsPlainText",
     [](StatementTemplate& t) {
         // The same text as in the row above, but without setting isRegex, so it is not compiled
         // as a pattern.
         firstAnchor(t).text = "Full (Bank";
         t.matching.anchors[1].text = ".*";
         // The wildcard rule applies to patterns only; as plain text, .* is a text like any other.
         t.matching.anchors[1].isRegex = false;
     },
     std::nullopt},
    // Header, geometry, rulings
    {"OneNonBlankHeaderWord",
     [](StatementTemplate& t) {
         // Two entries, but blank names do not count towards the minimum of 2.
         t.matching.headerSignature = {"Date", "  "};
     },
     Code::emptyHeaderSignature,
     "Template must define a header signature with at least 2 non-empty column names."},
    {"TwoHeaderWords",
     [](StatementTemplate& t) {
         t.matching.headerSignature = {"Date", "Amount"};
     },
     std::nullopt},
    {"PageSizeWithSpaces",
     [](StatementTemplate& t) { t.matching.pageGeometry->pageSize = " Letter "; }, std::nullopt},
    {"UnknownPageSize", [](StatementTemplate& t) { t.matching.pageGeometry->pageSize = "tabloid"; },
     Code::invalidPageGeometry,
     "Invalid pageGeometry: unknown pageSize 'tabloid'. Allowed: a4, any, landscape_a4, "
     "landscape_letter, legal, letter, us_letter."},
    {"EmptyPageGeometry",
     [](StatementTemplate& t) { t.matching.pageGeometry = TemplatePageGeometry{}; }, std::nullopt},
    {"ZeroAspectRatio", [](StatementTemplate& t) { t.matching.pageGeometry->aspectRatio = 0; },
     Code::invalidPageGeometry, "Invalid pageGeometry: aspectRatio must be > 0 (got 0.0)."},
    {"NegativeGeometryTolerance",
     [](StatementTemplate& t) { t.matching.pageGeometry->tolerance = -0.01; },
     Code::invalidPageGeometry, "Invalid pageGeometry: tolerance must be >= 0 (got -0.01)."},
    {"NegativeHorizontalRulings",
     [](StatementTemplate& t) { t.matching.rulingSignature->minHorizontalRulings = -1; },
     Code::invalidRulingSignature,
     "Invalid rulingSignature: minHorizontalRulings must be >= 0 (got -1)."},
    {"NegativeVerticalRulings",
     [](StatementTemplate& t) { t.matching.rulingSignature->minVerticalRulings = -2; },
     Code::invalidRulingSignature,
     "Invalid rulingSignature: minVerticalRulings must be >= 0 (got -2)."},
    // Columns
    {"NoColumns", [](StatementTemplate& t) { t.columns.clear(); }, Code::emptyColumns,
     "Template must define at least one column."},
    {"OverlappingColumns",
     [](StatementTemplate& t) {
         // Date now ends at 0.2 while Details starts at 0.15, so they share 0.05 of the page
         // width.
         t.columns[0].xRange = {0.05, 0.2};
     },
     Code::overlappingColumns, "Columns 'Date' and 'Details' overlap: 0.2 > 0.15."},
    {"OverlapNamesTheLowerStartFirst",
     [](StatementTemplate& t) {
         t.columns[0].xRange = {0.05, 0.2};
         // Puts Details before Date in the list. The message stays the same as above, so columns
         // are compared by where they start, not by their place in the list.
         std::swap(t.columns[0], t.columns[1]);
     },
     Code::overlappingColumns, "Columns 'Date' and 'Details' overlap: 0.2 > 0.15."},
    {"OverlapWithinTheSlack",
     [](StatementTemplate& t) {
         // Date runs 0.0005 past the start of Details at 0.15; that much is tolerated, where 0.05
         // was refused.
         t.columns[0].xRange = {0.05, 0.1505};
     },
     std::nullopt},
    {"EmptyRange",
     [](StatementTemplate& t) {
         // The start must be strictly below the end, so a column without width is refused.
         t.columns[0].xRange = {0.2, 0.2};
     },
     Code::invalidColumnXRange,
     "Column 'Date' has invalid xRange [0.2, 0.2]; must have exactly 2 sorted values in 0...1."},
    {"ReversedRange",
     [](StatementTemplate& t) {
         // Values in the wrong order are an error and are not swapped, even though both lie in
         // 0...1.
         t.columns[1].xRange = {0.6, 0.4};
     },
     Code::invalidColumnXRange,
     "Column 'Details' has invalid xRange [0.6, 0.4]; must have exactly 2 sorted values in 0...1."},
    {"OneValueRange", [](StatementTemplate& t) { t.columns[0].xRange = {0.5}; },
     Code::invalidColumnXRange,
     "Column 'Date' has invalid xRange [0.5]; must have exactly 2 sorted values in 0...1."},
    {"ThreeValueRange",
     [](StatementTemplate& t) {
         t.columns[0].xRange = {0, 0.5, 1};
     },
     Code::invalidColumnXRange,
     "Column 'Date' has invalid xRange [0.0, 0.5, 1.0]; must have exactly 2 sorted values in "
     "0...1."},
    {"BlankNameBeforeBadRange",
     [](StatementTemplate& t) {
         // With no usable name to quote, the message gives the role of the column instead. The
         // empty range in the next line is a fault as well, but the name is checked first.
         t.columns[0].name = " ";
         t.columns[0].xRange = {};
     },
     Code::emptyColumnName, "Column with role 'date' must have a non-empty name."},
    {"FirstColumnsRangeBeforeSecondsName",
     [](StatementTemplate& t) {
         // One column is checked in full before the next, so this range is reported and not the
         // empty name of the second column.
         t.columns[0].xRange = {};
         t.columns[1].name = "";
     },
     Code::invalidColumnXRange,
     "Column 'Date' has invalid xRange []; must have exactly 2 sorted values in 0...1."},
    {"NoDescriptionColumn", [](StatementTemplate& t) { t.columns.erase(t.columns.begin() + 1); },
     Code::missingEssentialColumns,
     "Template is missing essential columns: Must contain a description column."},
    {"NoDateColumn", [](StatementTemplate& t) { t.columns.erase(t.columns.begin()); },
     Code::missingEssentialColumns,
     "Template is missing essential columns: Must contain a date column (or "
     "dateConfig.embeddedInDescription must be true)."},
    {"DatesInTheDescription",
     [](StatementTemplate& t) {
         // Removing the Date column is an error by itself, as the row above shows; the flag in the
         // next line makes up for it.
         t.columns.erase(t.columns.begin());
         t.dateConfig.embeddedInDescription = true;
     },
     std::nullopt},
    {"NoAmountColumn",
     [](StatementTemplate& t) {
         // The end of the erased range is exclusive, so the columns at index 2 and 3 go, which
         // leaves no debit, credit or amount column.
         t.columns.erase(t.columns.begin() + 2, t.columns.begin() + 4);
         // The soft-hyphen setting names one of the erased columns, so it goes too; otherwise the
         // template would hold a second fault.
         t.numberConfig.softHyphenFusedCredit.reset();
     },
     Code::missingEssentialColumns,
     "Template is missing essential columns: Must contain at least one transaction amount column "
     "(debit, credit, or amount)."},
    {"BlankDateFormat", [](StatementTemplate& t) { t.dateConfig.format = "\t"; },
     Code::emptyDateFormat, "Date format cannot be empty."},
    // Bands
    {"HeaderTopAtFooterBottom",
     [](StatementTemplate& t) { t.furniture.headerTop = t.furniture.footerBottom = 0.5; },
     Code::invalidFurnitureBounds,
     "Invalid furniture bounds: headerTop (0.5) must be less than footerBottom (0.5) and both "
     "within 0...1."},
    {"FooterBelowThePage",
     [](StatementTemplate& t) {
         // Without a headerTop there is nothing to compare with, so the fault is 1.2 lying outside
         // 0...1. The message prints the absent value as nil.
         t.furniture.headerTop.reset();
         t.furniture.footerBottom = 1.2;
     },
     Code::invalidFurnitureBounds,
     "Invalid furniture bounds: headerTop (nil) must be less than footerBottom (1.2) and both "
     "within 0...1."},
    {"PageHeaderTopAtFooterBottom", [](StatementTemplate& t) { t.multiPage.pageHeaderTop = 0.9; },
     Code::invalidPageHeaderTop,
     "multiPage.pageHeaderTop (0.9) must be within 0...1 and less than furniture.footerBottom."},
    {"PageHeaderTopWithoutFooter",
     [](StatementTemplate& t) {
         // With no footerBottom only the 0...1 limit is left for pageHeaderTop, and 0.3 keeps it.
         t.furniture.footerBottom.reset();
         t.multiPage.pageHeaderTop = 0.3;
     },
     std::nullopt},
    {"PageHeaderTopBelowThePage",
     [](StatementTemplate& t) {
         // With the footer gone, 1.5 can only break the page limit. Both faults share one message,
         // which mentions footerBottom even when there is none.
         t.furniture.footerBottom.reset();
         t.multiPage.pageHeaderTop = 1.5;
     },
     Code::invalidPageHeaderTop,
     "multiPage.pageHeaderTop (1.5) must be within 0...1 and less than furniture.footerBottom."},
    // Sections
    {"BlankSectionName", [](StatementTemplate& t) { section(t).name = " "; }, Code::invalidSection,
     "Invalid section config: Section name cannot be empty."},
    {"BlankHeadingKeywords",
     [](StatementTemplate& t) {
         // Blank keywords do not count, so two of them are the same as none.
         section(t).headingKeywords = {"", " "};
     },
     Code::invalidSection,
     "Invalid section config: Section 'Payments' must have at least one non-empty heading "
     "keyword."},
    {"SectionAmountRoleAmount",
     [](StatementTemplate& t) { section(t).amountRole = ColumnRole::amount; }, Code::invalidSection,
     "Invalid section config: Section 'Payments' amountRole must be .debit or .credit (got "
     "amount)."},
    {"ContinuingSectionWithoutColumns",
     [](StatementTemplate& t) {
         section(t).continuesTable = true;
         // A continuing section may not have columns of its own, so they are removed for the flag
         // to be accepted.
         section(t).columns.reset();
     },
     std::nullopt},
    {"SectionColumnsEmptyBeforeContinuation",
     [](StatementTemplate& t) {
         section(t).continuesTable = true;
         // An empty list is not the same as no list: it counts as present and is refused for being
         // empty, before the rule on continuing sections is reached.
         section(t).columns = std::vector<TemplateColumn>{};
     },
     Code::invalidSection, "Invalid section config: Section 'Payments' columns cannot be empty."},
    {"ContinuingSectionWithColumns", [](StatementTemplate& t) { section(t).continuesTable = true; },
     Code::invalidSection,
     "Invalid section config: Section 'Payments' with continuesTable=true cannot redefine "
     "columns."},
    {"SectionColumnFaultsPassThrough",
     [](StatementTemplate& t) {
         (*section(t).columns)[1].xRange = {0.5, 0.9};
     },
     Code::overlappingColumns, "Columns 'Payee' and 'Amount' overlap: 0.6 > 0.5."},
    {"SectionColumnsNeedNoDate",
     [](StatementTemplate& t) { section(t).columns->erase(section(t).columns->begin()); },
     std::nullopt},
    {"EmptyComponentLabels",
     [](StatementTemplate& t) { section(t).summaryComponentLabels = std::vector<std::string>{}; },
     Code::invalidSection,
     "Invalid section config: Section 'Payments' summaryComponentLabels cannot be empty if "
     "specified."},
    {"BlankComponentLabel",
     [](StatementTemplate& t) { section(t).summaryComponentLabels->push_back(" "); },
     Code::invalidSection,
     "Invalid section config: Section 'Payments' summaryComponentLabels cannot contain empty "
     "labels."},
    {"BlankTotalLabel", [](StatementTemplate& t) { section(t).totalLabels->push_back(""); },
     Code::invalidSection,
     "Invalid section config: Section 'Payments' totalLabels cannot contain empty labels."},
    {"EmptyTotalLabels",
     [](StatementTemplate& t) { section(t).totalLabels = std::vector<std::string>{}; },
     std::nullopt},
    // Summary
    {"SummaryBoxOffThePage",
     [](StatementTemplate& t) {
         // The box passes the right edge at 1.2. Unlike the anchor message, this one prints the
         // box with its field names, so they are part of the expected text.
         t.summary->bbox = TemplateBBox{0, 0, 1.2, 0.3};
     },
     Code::invalidSummaryConfig,
     "Invalid summary config: Invalid summary bbox: TemplateBBox(minX: 0.0, minY: 0.0, maxX: 1.2, "
     "maxY: 0.3)."},
    {"WholePageSummaryBox",
     [](StatementTemplate& t) {
         // The size rule for anchors does not hold for the summary box, which may cover the whole
         // page.
         t.summary->bbox = TemplateBBox{0, 0, 1, 1};
     },
     std::nullopt},
    {"EmptyCreditComponents",
     [](StatementTemplate& t) { t.summary->creditComponentLabels = std::vector<std::string>{}; },
     Code::invalidSummaryConfig,
     "Invalid summary config: Summary creditComponentLabels cannot be empty if specified."},
    {"BlankDebitComponent",
     [](StatementTemplate& t) { t.summary->debitComponentLabels = std::vector<std::string>{"\n"}; },
     Code::invalidSummaryConfig,
     "Invalid summary config: Summary debitComponentLabels cannot contain empty labels."},
    {"BlankFeeTotalLabel", [](StatementTemplate& t) { t.summary->feeTotalLabels.push_back(""); },
     Code::invalidSummaryConfig,
     "Invalid summary config: Summary feeTotalLabels cannot contain empty labels."},
    // Soft-hyphen credit
    {"SoftHyphenWithoutTrailingMinus",
     [](StatementTemplate& t) {
         // Two faults again: Nowhere matches no column, but the missing trailing minus is reported
         // first.
         t.numberConfig.trailingMinus = false;
         softHyphen(t).columnName = "Nowhere";
     },
     Code::invalidNumberConfig,
     "Invalid number config: softHyphenFusedCredit requires numberConfig.trailingMinus == true."},
    {"SoftHyphenOnADebitColumn",
     [](StatementTemplate& t) { softHyphen(t).columnName = "Paid out"; }, Code::invalidNumberConfig,
     "Invalid number config: softHyphenFusedCredit columnName 'Paid out' must match a "
     "right-aligned .amount or .credit column."},
    {"SoftHyphenOnAnUnalignedAmount",
     [](StatementTemplate& t) {
         // Index 3 is Paid in, the column the setting names. The amount role is allowed, so the
         // alignment removed in the next line is the only fault.
         t.columns[3].role = ColumnRole::amount;
         t.columns[3].alignment.reset();
     },
     Code::invalidNumberConfig,
     "Invalid number config: softHyphenFusedCredit columnName 'Paid in' must match a right-aligned "
     ".amount or .credit column."},
    {"SoftHyphenOnASectionColumnOnly",
     [](StatementTemplate& t) { softHyphen(t).columnName = "Amount"; }, Code::invalidNumberConfig,
     "Invalid number config: softHyphenFusedCredit columnName 'Amount' must match a right-aligned "
     ".amount or .credit column."},
    {"SmallestExtension",
     [](StatementTemplate& t) { softHyphen(t).minRightEdgeExtension = 0.0005; }, std::nullopt},
    {"LargestExtension", [](StatementTemplate& t) { softHyphen(t).minRightEdgeExtension = 0.05; },
     std::nullopt},
    {"ExtensionTooSmall",
     [](StatementTemplate& t) { softHyphen(t).minRightEdgeExtension = 0.0001; },
     Code::invalidNumberConfig,
     "Invalid number config: softHyphenFusedCredit minRightEdgeExtension (0.0001) must be in "
     "0.0005...0.05."},
    {"ExtensionWithExponent",
     [](StatementTemplate& t) { softHyphen(t).minRightEdgeExtension = 0.00001; },
     Code::invalidNumberConfig,
     "Invalid number config: softHyphenFusedCredit minRightEdgeExtension (1e-05) must be in "
     "0.0005...0.05."},
};

class TemplateValidation : public ::testing::TestWithParam<ValidationCase> {};

TEST_P(TemplateValidation, ReportsTheFirstBrokenRuleExactly) {
    const auto& c = GetParam();
    auto t = fixtures::fullTemplate();
    c.edit(t);
    // Copied after the edit, so that the comparison at the end finds changes made by the validator
    // and not those of the case.
    const auto before = t;
    if (!c.code) {
        EXPECT_NO_THROW(validateTemplate(t));
        // Passing cases end here, so the comparison with the copy is made for failing ones only.
        return;
    }
    try {
        validateTemplate(t);
        // ADD_FAILURE records the failure without leaving the test, so the comparison below still
        // runs.
        ADD_FAILURE() << "passed";
    } catch (const TemplateValidationError& error) {
        EXPECT_EQ(error.code(), *c.code);
        EXPECT_EQ(std::string(error.what()), c.message);
    }
    // A validator that sorted the columns in place to find overlaps, for example, would fail here
    // in the row with swapped columns.
    EXPECT_EQ(t, before);
}

// Names each test after its row, so that BlankBank, for instance, can be picked with a filter and
// a failure points to its row.
INSTANTIATE_TEST_SUITE_P(Templates, TemplateValidation, ::testing::ValuesIn(validationCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TemplateValidationError, ComparesCaseAndValues) {
    using E = TemplateValidationError;
    EXPECT_EQ(E(E::InvalidAnchorTolerance{"A", 0.5}), E(E::InvalidAnchorTolerance{"A", 0.5}));
    // Same kind of error and same anchor, but 0.5 against 0.25: the carried values take part in
    // the comparison.
    EXPECT_NE(E(E::InvalidAnchorTolerance{"A", 0.5}), E(E::InvalidAnchorTolerance{"A", 0.25}));
    // The other way round: the carried text is the same and only the kind of error differs.
    EXPECT_NE(E(E::InvalidPageGeometry{"x"}), E(E::InvalidRulingSignature{"x"}));
    EXPECT_EQ(E(E::EmptyColumns{}).code(), Code::emptyColumns);
    // The code follows from the kind of error alone, so an absent first bound makes no difference
    // to it.
    EXPECT_EQ(E(E::InvalidFurnitureBounds{std::nullopt, 0.95}).code(),
              Code::invalidFurnitureBounds);
}

} // namespace
} // namespace vx
