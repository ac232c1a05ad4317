/*
 * Checks a decoded statement template against the rules the rest of the program relies on and
 * throws at the first one broken. The checks run in a fixed order: identity fields, matching data,
 * columns, date format, page bands, sections, summary and number settings. Each failure is a small
 * struct naming the offending value; fail wraps it in the exception, whose constructor turns it
 * into readable text. Later checks lean on earlier ones, so their order matters. The column check
 * is also used for sections that bring their own columns. Nothing is changed in the template and
 * no state is kept but two compiled patterns.
 */
#include "templates/TemplateValidation.h"

#include <algorithm>
#include <array>

#include "core/DecimalText.h"
#include "platform/text/Regex.h"
#include "platform/text/SpaceTrim.h"
#include "platform/text/Text.h"

namespace vx {

namespace {

// The bounds a valid template keeps (page fractions). The reasons for the
// values are not recorded.

// An anchor's tolerance is at most this.
constexpr double largestAnchorTolerance = 0.1;
// An anchor's box spans the whole page when a side is longer than
// wholePageSide and its area larger than wholePageArea.
constexpr double wholePageSide = 0.9;
constexpr double wholePageArea = 0.5;
// A fused credit's soft hyphen reaches past the column by this much at least
// and at most.
constexpr double smallestRightEdgeExtension = 0.0005;
constexpr double largestRightEdgeExtension = 0.05;
// Neighbouring columns may overlap by this much.
constexpr double columnOverlapSlack = 0.001;
// A header signature names at least this many words.
constexpr int fewestHeaderSignatureWords = 2;

using E = TemplateValidationError;

// Joins several lambdas into one callable by inheriting the call operator of each, so that
// std::visit picks the one for the alternative held. An alternative of Values that no lambda
// accepts stops the build, so a new kind of error needs its message here.
template <typename... Ts> struct Overloaded : Ts... { using Ts::operator()...; };
// Lets the types be deduced from the lambdas written between the braces.
template <typename... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

std::string number(double value) {
    return decimalText(value);
}

// Takes a list of whatever length, since a column range is also reported when it does not have two
// values; an empty one gives "[]".
std::string numberList(const std::vector<double>& values) {
    std::string text = "[";
    for (std::size_t i = 0; i < values.size(); ++i)
        text += (i > 0 ? ", " : "") + number(values[i]);
    return text + "]";
}

// Either band may be absent when the other is reported, and then shows as "nil".
std::string optionalNumber(const std::optional<double>& value) {
    return value ? number(*value) : "nil";
}

// Gives the text for whichever error is held. std::visit needs one return type from all the
// lambdas, which is why those with a fixed text wrap it in std::string: a bare literal would make
// them return a pointer.
std::string message(const E::Values& values) {
    return std::visit(
        Overloaded{
            [](const E::InvalidIdentifier& v) {
                return "Template identifier '" + v.id +
                       "' must contain only lowercase letters, digits, and underscores.";
            },
            [](const E::InvalidCountry& v) {
                return "Country code '" + v.country +
                       "' must be 2 to 4 uppercase letters (ISO 3166-1 alpha-2 / custom).";
            },
            [](const E::InvalidVersion& v) {
                return "Template version must be >= 1 (got " + std::to_string(v.version) + ").";
            },
            [](const E::EmptyAnchorText& v) {
                return "Anchor at index " + std::to_string(v.index) + " has empty text.";
            },
            [](const E::InvalidAnchorBBox& v) {
                return "Anchor '" + v.anchor + "' has invalid bbox: " + v.reason + ".";
            },
            [](const E::InvalidAnchorTolerance& v) {
                return "Anchor '" + v.anchor + "' has invalid tolerance " + number(v.tolerance) +
                       "; must be between 0.0 and 0.10.";
            },
            [](const E::InvalidAnchorPageIndex& v) {
                return "Anchor '" + v.anchor + "' has invalid pageIndex " +
                       std::to_string(v.pageIndex) + "; must be >= 0.";
            },
            [](const E::InvalidAnchorRegex& v) {
                return "Anchor '" + v.anchor + "' regular expression is invalid: " + v.reason + ".";
            },
            [](const E::InvalidPageGeometry& v) {
                return "Invalid pageGeometry: " + v.detail + ".";
            },
            [](const E::InvalidRulingSignature& v) {
                return "Invalid rulingSignature: " + v.detail + ".";
            },
            [](const E::EmptyColumnName& v) {
                return "Column with role '" + std::string(toRaw(v.role)) +
                       "' must have a non-empty name.";
            },
            [](const E::InvalidColumnXRange& v) {
                return "Column '" + v.name + "' has invalid xRange " + numberList(v.xRange) +
                       "; must have exactly 2 sorted values in 0...1.";
            },
            [](const E::OverlappingColumns& v) {
                return "Columns '" + v.col1 + "' and '" + v.col2 + "' overlap: " + v.overlap + ".";
            },
            [](const E::MissingEssentialColumns& v) {
                return "Template is missing essential columns: " + v.reason + ".";
            },
            [](const E::InvalidFurnitureBounds& v) {
                return "Invalid furniture bounds: headerTop (" + optionalNumber(v.headerTop) +
                       ") must be less than footerBottom (" + optionalNumber(v.footerBottom) +
                       ") and both within 0...1.";
            },
            [](const E::InvalidPageHeaderTop& v) {
                return "multiPage.pageHeaderTop (" + number(v.pageHeaderTop) +
                       ") must be within 0...1 and less than furniture.footerBottom.";
            },
            [](const E::InvalidSection& v) { return "Invalid section config: " + v.detail + "."; },
            [](const E::InvalidSummaryConfig& v) {
                return "Invalid summary config: " + v.detail + ".";
            },
            [](const E::InvalidNumberConfig& v) {
                return "Invalid number config: " + v.detail + ".";
            },
            [](const E::EmptyIdentifier&) {
                return std::string("Template identifier cannot be empty.");
            },
            [](const E::EmptyBank&) { return std::string("Bank name cannot be empty."); },
            [](const E::EmptyCountry&) { return std::string("Country code cannot be empty."); },
            [](const E::EmptyAnchors&) {
                return std::string("Template must define at least one anchor.");
            },
            [](const E::EmptyHeaderSignature&) {
                return std::string(
                    "Template must define a header signature with at least 2 non-empty column "
                    "names.");
            },
            [](const E::EmptyColumns&) {
                return std::string("Template must define at least one column.");
            },
            [](const E::EmptyDateFormat&) { return std::string("Date format cannot be empty."); },
        },
        values);
}

// Does not return, so code after a call may take it that the tested rule holds. The checks use
// this to index or dereference without testing again.
[[noreturn]] void fail(E::Values values) {
    throw E(std::move(values));
}

using text::isBlank;

// Gives false for an empty list, so a caller that also refuses empty lists has to test for that
// itself.
bool anyBlank(const std::vector<std::string>& texts) {
    return std::any_of(texts.begin(), texts.end(), [](const auto& t) { return isBlank(t); });
}

// Searched, not matched whole: "$" also matches before one final line terminator.
bool searchFinds(const text::Regex& pattern, const std::string& value) {
    return pattern.contains(value);
}

// Inside the page with each minimum below its maximum.
bool isPageBox(const TemplateBBox& box) {
    // The full page, 0 to 1 on both axes, passes here; validateAnchor refuses it by a separate
    // test, while a summary box may be that large. A NaN coordinate makes a comparison false and
    // so fails.
    return box.minX >= 0 && box.minY >= 0 && box.maxX <= 1 && box.maxY <= 1 &&
           box.minX < box.maxX && box.minY < box.maxY;
}

bool isWithinPage(double value) {
    // Both edges count as inside, and NaN does not.
    return value >= 0 && value <= 1;
}

void validateAnchor(const TemplateAnchor& anchor, int index) {
    // Comes first because the later messages name the anchor by its text; a blank one can only be
    // named by its index.
    if (isBlank(anchor.text))
        fail(E::EmptyAnchorText{index});
    if (anchor.pageIndex < 0)
        fail(E::InvalidAnchorPageIndex{anchor.text, anchor.pageIndex});
    // Written as a negated range so that NaN is refused along with values outside it; both 0 and
    // 0.1 are allowed.
    if (!(anchor.tolerance >= 0 && anchor.tolerance <= largestAnchorTolerance))
        fail(E::InvalidAnchorTolerance{anchor.text, anchor.tolerance});
    const auto& box = anchor.bbox;
    if (!isPageBox(box))
        fail(E::InvalidAnchorBBox{anchor.text, "Coordinates [" + number(box.minX) + ", " +
                                                   number(box.minY) + ", " + number(box.maxX) +
                                                   ", " + number(box.maxY) +
                                                   "] must be 0...1 with min < max"});
    const double width = box.width();
    const double height = box.height();
    const double area = width * height;
    // Both conditions must hold. A strip 1.0 wide and 0.1 high has area 0.1 and passes, as does a
    // 0.8 by 0.8 box, whose sides are short enough; 0.95 by 0.6 has area 0.57 and is refused.
    if (std::max(width, height) > wholePageSide && area > wholePageArea)
        fail(E::InvalidAnchorBBox{anchor.text, "Anchor bbox cannot span whole page (width " +
                                                   number(width) + ", height " + number(height) +
                                                   ", area " + number(area) + ")"});
    // A literal anchor is done here; the rest concerns patterns only.
    if (!anchor.isRegex)
        return;
    // These patterns match practically any text, so an anchor made of one would tell no statement
    // from another.
    static constexpr std::array<std::string_view, 4> trivialPatterns{".*", ".+", "^.*$", "^.+$"};
    // Trimmed for this comparison only, so " .* " is refused too; the pattern compiled below is
    // the text as written.
    const auto trimmed = text::trimSpacesAndLineBreaks(anchor.text);
    if (std::find(trivialPatterns.begin(), trivialPatterns.end(), trimmed) != trivialPatterns.end())
        fail(E::InvalidAnchorRegex{anchor.text, "Trivial wildcard pattern '" + anchor.text +
                                                    "' is not allowed"});
    // Compiled only to learn whether the pattern is valid, with the case option the anchor asks
    // for. The result is dropped when this function returns.
    const auto compiled = text::Regex::compileBounded(
        anchor.text, anchor.caseSensitive ? text::Regex::none : text::Regex::caseInsensitive);
    if (!compiled.regex)
        fail(E::InvalidAnchorRegex{anchor.text, compiled.error});
}

void validatePageGeometry(const TemplatePageGeometry& geometry) {
    // Each field is optional and is checked only when present. The negated test refuses zero,
    // negative numbers and NaN.
    if (geometry.aspectRatio && !(*geometry.aspectRatio > 0))
        fail(E::InvalidPageGeometry{"aspectRatio must be > 0 (got " +
                                    number(*geometry.aspectRatio) + ")"});
    if (geometry.tolerance && *geometry.tolerance < 0)
        fail(E::InvalidPageGeometry{"tolerance must be >= 0 (got " + number(*geometry.tolerance) +
                                    ")"});
    if (!geometry.pageSize)
        return;
    // Sorted, as the message lists them.
    static constexpr std::array<std::string_view, 7> pageSizes{
        "a4", "any", "landscape_a4", "landscape_letter", "legal", "letter", "us_letter"};
    // Case and outer spaces are forgiven: "A4 " becomes "a4" and is found. The message below still
    // quotes the name as the template wrote it.
    const auto lowered = text::lowercased(*geometry.pageSize);
    const auto name = text::trimSpacesAndLineBreaks(lowered);
    if (std::find(pageSizes.begin(), pageSizes.end(), name) != pageSizes.end())
        return;
    // The list for the message is built only on failure, with a separator before each name but the
    // first: "a4, any, landscape_a4" and so on.
    std::string allowed;
    for (const auto size : pageSizes)
        allowed += (allowed.empty() ? "" : ", ") + std::string(size);
    fail(E::InvalidPageGeometry{"unknown pageSize '" + *geometry.pageSize +
                                "'. Allowed: " + allowed});
}

void validateRulingSignature(const TemplateRulingSignature& signature) {
    // Zero is allowed; only a negative count is refused, and an absent one is not checked.
    if (signature.minHorizontalRulings && *signature.minHorizontalRulings < 0)
        fail(E::InvalidRulingSignature{"minHorizontalRulings must be >= 0 (got " +
                                       std::to_string(*signature.minHorizontalRulings) + ")"});
    if (signature.minVerticalRulings && *signature.minVerticalRulings < 0)
        fail(E::InvalidRulingSignature{"minVerticalRulings must be >= 0 (got " +
                                       std::to_string(*signature.minVerticalRulings) + ")"});
}

void validateEssentialColumns(const StatementTemplate& t) {
    // True when at least one column has the role; several columns may share one.
    const auto has = [&](ColumnRole role) {
        return std::any_of(t.columns.begin(), t.columns.end(),
                           [role](const TemplateColumn& column) { return column.role == role; });
    };
    if (!has(ColumnRole::description))
        fail(E::MissingEssentialColumns{"Must contain a description column"});
    // A template whose dates stand inside the description text needs no date column, provided it
    // says so.
    if (!has(ColumnRole::date) && !t.dateConfig.embeddedInDescription)
        fail(E::MissingEssentialColumns{
            "Must contain a date column (or dateConfig.embeddedInDescription must be true)"});
    // One of the three roles is enough, so a table with a single amount column passes as well as
    // one with separate debit and credit columns.
    if (!has(ColumnRole::debit) && !has(ColumnRole::credit) && !has(ColumnRole::amount))
        fail(E::MissingEssentialColumns{
            "Must contain at least one transaction amount column (debit, credit, or amount)"});
}

void validateBands(const StatementTemplate& t) {
    const auto& headerTop = t.furniture.headerTop;
    const auto& footerBottom = t.furniture.footerBottom;
    // Either bound may be missing; the order is tested only when both are there, and must be
    // strict. 0.12 with 0.92 passes, 0.5 with 0.5 does not.
    if ((headerTop && !isWithinPage(*headerTop)) ||
        (footerBottom && !isWithinPage(*footerBottom)) ||
        (headerTop && footerBottom && !(*headerTop < *footerBottom)))
        fail(E::InvalidFurnitureBounds{headerTop, footerBottom});
    const auto& pageHeaderTop = t.multiPage.pageHeaderTop;
    // By now `footerBottom` is either absent or within the page. The repeated header's top is
    // compared with it alone, not with `headerTop`.
    if (pageHeaderTop &&
        (!isWithinPage(*pageHeaderTop) || (footerBottom && !(*pageHeaderTop < *footerBottom))))
        fail(E::InvalidPageHeaderTop{*pageHeaderTop});
}

void validateSection(const TemplateSectionConfig& section) {
    // Puts the section's name in front of the message and throws, so a call to it ends the
    // validation.
    const auto detail = [&](const std::string& rest) {
        fail(E::InvalidSection{"Section '" + section.name + "' " + rest});
    };
    // Calls fail directly, as `detail` would quote the blank name.
    if (isBlank(section.name))
        fail(E::InvalidSection{"Section name cannot be empty"});
    const auto& keywords = section.headingKeywords;
    // std::all_of is true for an empty list, so this also refuses a section without keywords. One
    // usable keyword is enough; blank ones beside it are tolerated.
    if (std::all_of(keywords.begin(), keywords.end(), [](const auto& k) { return isBlank(k); }))
        detail("must have at least one non-empty heading keyword");
    // An absent role is accepted; a given one must state the direction of the money, so the plain
    // amount role is refused here.
    if (section.amountRole && *section.amountRole != ColumnRole::debit &&
        *section.amountRole != ColumnRole::credit)
        detail("amountRole must be .debit or .credit (got " +
               std::string(toRaw(*section.amountRole)) + ")");
    if (section.columns) {
        if (section.columns->empty())
            detail("columns cannot be empty");
        // The section's own columns keep the same rules on names, ranges and overlap, but need not
        // include the essential roles. Errors thrown here name the column, not the section.
        validateTemplateColumns(*section.columns);
        // A section that carries on the running table has to keep that table's columns, so the two
        // settings exclude each other.
        if (section.continuesTable == true)
            detail("with continuesTable=true cannot redefine columns");
    }
    if (section.summaryComponentLabels) {
        if (section.summaryComponentLabels->empty())
            detail("summaryComponentLabels cannot be empty if specified");
        if (anyBlank(*section.summaryComponentLabels))
            detail("summaryComponentLabels cannot contain empty labels");
    }
    // Unlike the component labels above, this list may be present and empty; only blank entries
    // are refused.
    if (section.totalLabels && anyBlank(*section.totalLabels))
        detail("totalLabels cannot contain empty labels");
}

void validateSummary(const TemplateSummaryConfig& summary) {
    // The box is optional; when given it must lie inside the page.
    if (summary.bbox && !isPageBox(*summary.bbox)) {
        const auto& box = *summary.bbox;
        fail(
            E::InvalidSummaryConfig{"Invalid summary bbox: TemplateBBox(minX: " + number(box.minX) +
                                    ", minY: " + number(box.minY) + ", maxX: " + number(box.maxX) +
                                    ", maxY: " + number(box.maxY) + ")"});
    }
    // Absent is fine, but a list that is given must have entries, none of them blank. `key` goes
    // into the message to tell the two lists apart.
    const auto components = [](const std::optional<std::vector<std::string>>& labels,
                               const std::string& key) {
        if (!labels)
            return;
        if (labels->empty())
            fail(E::InvalidSummaryConfig{"Summary " + key + " cannot be empty if specified"});
        if (anyBlank(*labels))
            fail(E::InvalidSummaryConfig{"Summary " + key + " cannot contain empty labels"});
    };
    components(summary.creditComponentLabels, "creditComponentLabels");
    components(summary.debitComponentLabels, "debitComponentLabels");
    // These lists may be empty, so only blank entries are tested. The table holds pointers to
    // avoid copying the lists, and its order decides which key is reported when several are at
    // fault.
    const std::array<std::pair<const std::vector<std::string>*, std::string_view>, 6> totals{{
        {&summary.openingBalanceLabels, "openingBalanceLabels"},
        {&summary.closingBalanceLabels, "closingBalanceLabels"},
        {&summary.creditTotalLabels, "creditTotalLabels"},
        {&summary.debitTotalLabels, "debitTotalLabels"},
        {&summary.feeTotalLabels, "feeTotalLabels"},
        {&summary.interestTotalLabels, "interestTotalLabels"},
    }};
    for (const auto& [labels, key] : totals)
        if (anyBlank(*labels))
            fail(E::InvalidSummaryConfig{"Summary " + std::string(key) +
                                         " cannot contain empty labels"});
}

void validateSoftHyphenCredit(const StatementTemplate& t) {
    const auto& credit = t.numberConfig.softHyphenFusedCredit;
    // The setting is optional, and nothing below applies without it.
    if (!credit)
        return;
    if (!t.numberConfig.trailingMinus)
        fail(E::InvalidNumberConfig{
            "softHyphenFusedCredit requires numberConfig.trailingMinus == true"});
    // Looks only in the template's main columns, by exact name; if two share the name, the first
    // decides.
    const auto column =
        std::find_if(t.columns.begin(), t.columns.end(),
                     [&](const TemplateColumn& c) { return c.name == credit->columnName; });
    // The test for end() must come first, as the others dereference the iterator.
    if (column == t.columns.end() ||
        (column->role != ColumnRole::credit && column->role != ColumnRole::amount) ||
        column->alignment != ColumnAlignment::right)
        fail(E::InvalidNumberConfig{"softHyphenFusedCredit columnName '" + credit->columnName +
                                    "' must match a right-aligned .amount or .credit column"});
    const double extension = credit->minRightEdgeExtension;
    // Both bounds are allowed and NaN is refused: 0.002 passes, 0.06 does not.
    if (!(extension >= smallestRightEdgeExtension && extension <= largestRightEdgeExtension))
        fail(E::InvalidNumberConfig{"softHyphenFusedCredit minRightEdgeExtension (" +
                                    number(extension) + ") must be in 0.0005...0.05"});
}

} // namespace

// The base class is initialised first, so the message is made while `values` is still whole; only
// then is it moved into the member.
TemplateValidationError::TemplateValidationError(Values values)
    : Error(message(values))
    , values_(std::move(values)) {}

// Checks each column by itself, then the columns against each other. An empty list passes, so
// callers that need columns test for that before.
void validateTemplateColumns(const std::vector<TemplateColumn>& columns) {
    for (const auto& column : columns) {
        if (isBlank(column.name))
            fail(E::EmptyColumnName{column.role});
        const auto& range = column.xRange;
        // The size test guards the indexing that follows it. The negated comparisons refuse NaN,
        // and a range of no width such as 0.2 to 0.2 fails the last one.
        if (range.size() != 2 || !(range[0] >= 0) || !(range[1] <= 1) || !(range[0] < range[1]))
            fail(E::InvalidColumnXRange{column.name, range});
    }
    // Sorts pointers, so the template's own column order, which other code uses by position, stays
    // as it is. Reading xRange[0] is sound because the loop above has checked each range.
    std::vector<const TemplateColumn*> sorted;
    for (const auto& column : columns)
        sorted.push_back(&column);
    // Stable, so columns with the same left edge are named in template order in the message.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto* a, const auto* b) { return a->xRange[0] < b->xRange[0]; });
    // Comparing neighbours is enough: a column reaching into a later one also reaches into the
    // next, which starts no further right. After a column ending at 0.30, one starting at 0.2995
    // passes, since 0.3005 is not below 0.30; one starting at 0.298 gives 0.299 and fails.
    for (std::size_t i = 1; i < sorted.size(); ++i) {
        const double previousUpper = sorted[i - 1]->xRange[1];
        const double nextLower = sorted[i]->xRange[0];
        if (nextLower + columnOverlapSlack < previousUpper)
            fail(E::OverlappingColumns{sorted[i - 1]->name, sorted[i]->name,
                                       number(previousUpper) + " > " + number(nextLower)});
    }
}

void validateTemplate(const StatementTemplate& t) {
    // Compiled once, on the first call, and shared by later ones; the language makes that first
    // initialisation thread-safe.
    static const text::Regex identifierPattern("^[a-z0-9_]+$");
    static const text::Regex countryPattern("^[A-Z]{2,4}$");

    // The blank test comes before the pattern test so that an empty id gets its own error; the
    // country below is handled likewise.
    if (isBlank(t.id))
        fail(E::EmptyIdentifier{});
    if (!searchFinds(identifierPattern, t.id))
        fail(E::InvalidIdentifier{t.id});
    if (isBlank(t.bank))
        fail(E::EmptyBank{});
    if (isBlank(t.country))
        fail(E::EmptyCountry{});
    if (!searchFinds(countryPattern, t.country))
        fail(E::InvalidCountry{t.country});
    if (t.version < 1)
        fail(E::InvalidVersion{t.version});

    const auto& matching = t.matching;
    if (matching.anchors.empty())
        fail(E::EmptyAnchors{});
    for (std::size_t i = 0; i < matching.anchors.size(); ++i)
        validateAnchor(matching.anchors[i], static_cast<int>(i));
    const auto& words = matching.headerSignature;
    // Blank words do not count but are tolerated: "Date", "" and "Amount" give two and pass.
    if (std::count_if(words.begin(), words.end(), [](const auto& w) { return !isBlank(w); }) <
        fewestHeaderSignatureWords)
        fail(E::EmptyHeaderSignature{});
    if (matching.pageGeometry)
        validatePageGeometry(*matching.pageGeometry);
    if (matching.rulingSignature)
        validateRulingSignature(*matching.rulingSignature);

    if (t.columns.empty())
        fail(E::EmptyColumns{});
    // Names and ranges are checked before roles, so a malformed column is reported ahead of a
    // missing one.
    validateTemplateColumns(t.columns);
    validateEssentialColumns(t);
    // Only presence is checked here; the format itself is not interpreted.
    if (isBlank(t.dateConfig.format))
        fail(E::EmptyDateFormat{});
    validateBands(t);
    if (t.sections)
        for (const auto& section : *t.sections)
            validateSection(section);
    if (t.summary)
        validateSummary(*t.summary);
    // Looks up a column by name, so it runs after the columns have been checked.
    validateSoftHyphenCredit(t);
}

} // namespace vx
