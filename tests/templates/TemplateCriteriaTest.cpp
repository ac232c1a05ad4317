/*
 * Checks the functions that compare a page with a template: grouping fragments into lines, judging
 * the page's shape, finding anchors and header words, and counting ruling lines. Most follow one
 * pattern, a table of named cases and a parameterised test that calls a single function. Small
 * builders place fragments at chosen page coordinates, so a case often turns on a few thousandths
 * of distance. The anchor and header matchers return an optional list: no value means refusal,
 * while an empty list means that nothing was asked for.
 */
#include "templates/TemplateCriteria.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "TemplateFixtures.h"
#include "core/RuleSwitch.h"

namespace vx {
namespace {

using namespace TemplateCriteria;

using fixtures::fragment;

// The page's source is fixed to the text layer; cases about OCR set the source on single fragments
// instead.
TemplatePageInput page(std::vector<TextFragment> fragments, int index = 0,
                       std::optional<double> aspectRatio = std::nullopt,
                       std::vector<RulingLine> rulings = {}) {
    return {index, TextSource::textLayer, std::move(fragments), aspectRatio, std::move(rulings)};
}

// Keeps only the texts, so a comparison covers grouping and order and a failure prints something
// short.
std::vector<std::vector<std::string>> textsOf(const std::vector<std::vector<TextFragment>>& lines) {
    std::vector<std::vector<std::string>> texts;
    for (const auto& line : lines) {
        texts.emplace_back();
        for (const auto& f : line)
            texts.back().push_back(f.text);
    }
    return texts;
}

// ---- Text lines -----------------------------------------------------------------

struct LineCase {
    const char* name;
    std::vector<TextFragment> fragments;
    std::vector<std::vector<std::string>> lines;
};

// Differs from an ordinary fragment only in its role, so a case that leaves it out can do so for
// no other reason.
TextFragment watermark(std::string text, double x, double y) {
    auto f = fragment(std::move(text), x, y);
    f.role = TextRole::watermark;
    return f;
}

// The allowed distance grows with the fragments' height: at 0.009 apart, fragments 0.01 high are
// split and those 0.02 high are joined. It is measured from the first fragment of the line and not
// from the last. In ReferenceCentreStaysWithTheFirst b lies 0.007 from a and joins it; c lies
// 0.007 from b but 0.014 from a and starts a new line, so a line cannot drift down a chain of
// neighbours.
const LineCase lineCases[] = {
    {"Empty", {}, {}},
    {"ShortFragmentsApartBy9Thousandths",
     {fragment("a", 0.1, 0.100, 0.05, 0.01), fragment("b", 0.2, 0.109, 0.05, 0.01)},
     {{"a"}, {"b"}}},
    {"TallFragmentsApartBy9Thousandths",
     {fragment("a", 0.1, 0.100, 0.05, 0.02), fragment("b", 0.2, 0.109, 0.05, 0.02)},
     {{"a", "b"}}},
    {"ReferenceCentreStaysWithTheFirst",
     {fragment("a", 0.1, 0.100), fragment("b", 0.2, 0.107), fragment("c", 0.3, 0.114)},
     {{"a", "b"}, {"c"}}},
    {"TopToBottomThenLeftToRight",
     {fragment("d", 0.5, 0.3), fragment("b", 0.4, 0.1), fragment("a", 0.1, 0.1),
      fragment("c", 0.1, 0.3)},
     {{"a", "b"}, {"c", "d"}}},
    {"EqualPositionsKeepInputOrder",
     {fragment("first", 0.1, 0.1), fragment("second", 0.1, 0.1)},
     {{"first", "second"}}},
    {"WatermarksLeftOut",
     {watermark("DRAFT", 0.1, 0.1), fragment("Date", 0.3, 0.1), watermark("COPY", 0.1, 0.5)},
     {{"Date"}}},
};

class TemplateTextLines : public ::testing::TestWithParam<LineCase> {};

// Compares the complete list of lines, so the watermark standing alone at y 0.5 must not leave an
// empty line behind.
TEST_P(TemplateTextLines, GroupAroundTheFirstFragmentsCentre) {
    EXPECT_EQ(textsOf(templateTextLines(GetParam().fragments)), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(Fragments, TemplateTextLines, ::testing::ValuesIn(lineCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Page geometry ----------------------------------------------------------------

struct GeometryCase {
    const char* name;
    std::optional<TemplatePageGeometry> geometry;
    std::optional<double> pageAspectRatio;
    bool passed;
    // The page's own ratio, handed back on failure as well as on success. Without a geometry
    // nothing is reported, even if the page has a ratio.
    std::optional<double> reported;
};

// Leaves ratio and tolerance unset, so that the size name alone decides.
TemplatePageGeometry sized(const char* size) {
    return {std::nullopt, std::nullopt, size};
}

const GeometryCase geometryCases[] = {
    {"NoGeometry", std::nullopt, 1.3, true, std::nullopt},
    {"EmptyGeometryReportsTheRatio", TemplatePageGeometry{}, 1.3, true, 1.3},
    {"LetterWithSpacesAt130", sized(" Letter "), 1.30, true, 1.30},
    {"LetterWithSpacesAt141", sized(" Letter "), 1.41, false, 1.41},
    {"LetterWithoutRatio", sized("letter"), std::nullopt, false, std::nullopt},
    {"AnyWithoutRatio", sized("any"), std::nullopt, true, std::nullopt},
    {"AnyAt2", sized("ANY"), 2.0, true, 2.0},
    {"UnknownSize", sized("tabloid"), 1.3, false, 1.3},
    {"LandscapeA4", sized("landscape_a4"), 0.7066, true, 0.7066},
    {"RatioWithinTolerance", TemplatePageGeometry{1.4, 0.01, std::nullopt}, 1.41, true, 1.41},
    {"RatioBeyondTolerance", TemplatePageGeometry{1.4, 0.01, std::nullopt}, 1.42, false, 1.42},
    {"RatioWithoutPageRatio", TemplatePageGeometry{1.4, 0.01, std::nullopt}, std::nullopt, false,
     std::nullopt},
    {"RatioAndA4BothAgree", TemplatePageGeometry{1.4, 0.01, "a4"}, 1.41, true, 1.41},
    {"RatioAgreesButA4DoesNot", TemplatePageGeometry{1.4, 0.01, "a4"}, 1.405, false, 1.405},
    {"DefaultToleranceWithSlack", TemplatePageGeometry{1.0, std::nullopt, std::nullopt}, 1.03, true,
     1.03},
};

class PageGeometry : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(PageGeometry, AgreesWithTheReferencePage) {
    const auto& c = GetParam();
    const auto result = matchPageGeometry(c.geometry, {page({}, 0, c.pageAspectRatio)});
    EXPECT_EQ(result.passed, c.passed);
    EXPECT_EQ(result.actualAspectRatio, c.reported);
}

INSTANTIATE_TEST_SUITE_P(Geometries, PageGeometry, ::testing::ValuesIn(geometryCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Without pages even the size "any" fails, while no geometry at all passes.
TEST(PageGeometry, NeedsAPageAndReadsTheReferencePage) {
    EXPECT_EQ(matchPageGeometry(sized("any"), {}), (PageGeometryMatch{false, std::nullopt}));
    EXPECT_EQ(matchPageGeometry(std::nullopt, {}), (PageGeometryMatch{true, std::nullopt}));
    // The reference page is chosen by its index and not by its place in the list: letter fits the
    // 1.29 of page 0, and would not fit the 1.41 of page 2, which is listed first.
    const std::vector<TemplatePageInput> pages{page({}, 2, 1.41), page({}, 0, 1.29)};
    EXPECT_EQ(matchPageGeometry(sized("letter"), pages), (PageGeometryMatch{true, 1.29}));
    EXPECT_EQ(pageSizeAspectRatio("a4"), 842.0 / 595.0);
    EXPECT_EQ(pageSizeAspectRatio("us_letter"), 11.0 / 8.5);
    // The lookup takes the name as it stands, so a capital makes it unknown. The matcher accepts "
    // Letter " in the table above, so it has to tidy the name before looking it up.
    EXPECT_EQ(pageSizeAspectRatio("Letter"), std::nullopt);
}

// ---- Anchors -------------------------------------------------------------------------

// Expected around x 0.1...0.3, y 0.1...0.12, with the default tolerance.
TemplateAnchor anchorFor(std::string text, bool isRegex = false, bool caseSensitive = false) {
    // The struct takes caseSensitive before isRegex, the reverse of this function's parameters.
    // The box is given by its edges, which puts the expected centre at x 0.2 and y 0.11.
    return {std::move(text), {0.1, 0.1, 0.3, 0.12}, 0.02, caseSensitive, isRegex, 0};
}

// One anchor and the fragments it is searched in. For patterns the first match has to cover the
// whole run: a|ab on "ab" matches just "a" first and is refused, although the second alternative
// would fit. A pattern that does not compile finds nothing instead of throwing, and a run with an
// OCR fragment in it is not accepted.
struct AnchorCase {
    const char* name;
    TemplateAnchor anchor;
    std::vector<TextFragment> fragments;
    std::optional<std::string> found;
};

// Fragments of one line centred at y 0.11, most of them centred at x 0.2.
const AnchorCase anchorCases[] = {
    {"TwoFragmentRun",
     anchorFor("Account Summary"),
     {fragment("Account", 0.12, 0.105, 0.07), fragment("Summary", 0.195, 0.105, 0.08)},
     "Account Summary"},
    {"IgnoresCase",
     anchorFor("account summary"),
     {fragment("ACCOUNT SUMMARY", 0.125, 0.105, 0.15)},
     "ACCOUNT SUMMARY"},
    {"FoldsCaseFully",
     anchorFor("Stra\u00dfe"),
     {fragment("STRASSE", 0.125, 0.105, 0.15)},
     "STRASSE"},
    {"CaseSensitiveRefusesOtherCase",
     anchorFor("Account", false, true),
     {fragment("ACCOUNT", 0.175, 0.105)},
     std::nullopt},
    {"CaseSensitiveTakesCanonicalEquivalents",
     anchorFor("Caf\u00e9", false, true),
     {fragment("Cafe\u0301", 0.175, 0.105)},
     "Cafe\u0301"},
    {"WordGluedOnTheRight",
     anchorFor("Statement"),
     {fragment("Statement", 0.16, 0.105, 0.08), fragment("Period", 0.245, 0.105, 0.06)},
     std::nullopt},
    {"ColonBetween",
     anchorFor("Statement"),
     {fragment("Statement", 0.16, 0.105, 0.08), fragment(":", 0.241, 0.105, 0.003),
      fragment("Period", 0.245, 0.105, 0.06)},
     "Statement"},
    {"BarOnTheRight",
     anchorFor("Statement"),
     {fragment("Statement", 0.16, 0.105, 0.08), fragment("|", 0.245, 0.105, 0.003),
      fragment("Period", 0.25, 0.105, 0.06)},
     "Statement"},
    {"NumberGluedOnTheRight",
     anchorFor("Statement"),
     {fragment("Statement", 0.16, 0.105, 0.08), fragment("12", 0.245, 0.105, 0.02)},
     "Statement"},
    {"WordOnTheRightBeyondReach",
     anchorFor("Statement"),
     {fragment("Statement", 0.16, 0.105, 0.08), fragment("Periodically", 0.245, 0.105, 0.2)},
     "Statement"},
    {"WordCloseOnTheLeft",
     anchorFor("Summary"),
     {fragment("Account", 0.08, 0.105, 0.07), fragment("Summary", 0.16, 0.105, 0.08)},
     std::nullopt},
    {"BarOnTheLeft",
     anchorFor("Summary"),
     {fragment("Account", 0.08, 0.105, 0.07), fragment("|", 0.155, 0.105, 0.003),
      fragment("Summary", 0.16, 0.105, 0.08)},
     "Summary"},
    {"WordFarOnTheLeft",
     anchorFor("Summary"),
     {fragment("Account", 0.06, 0.105, 0.07), fragment("Summary", 0.16, 0.105, 0.08)},
     "Summary"},
    {"PatternSpansTheRun",
     anchorFor("Statement \\d+", true),
     {fragment("Statement", 0.16, 0.105, 0.08), fragment("12", 0.245, 0.105, 0.02)},
     "Statement 12"},
    {"PatternIgnoresCase",
     anchorFor("Statement \\d+", true),
     {fragment("STATEMENT", 0.16, 0.105, 0.08), fragment("12", 0.245, 0.105, 0.02)},
     "STATEMENT 12"},
    {"PatternBeforeMoreWords",
     anchorFor("Statement \\d+", true),
     {fragment("Statement", 0.16, 0.105, 0.08), fragment("12", 0.245, 0.105, 0.02),
      fragment("of", 0.27, 0.105, 0.02), fragment("3", 0.295, 0.105, 0.01)},
     std::nullopt},
    {"FirstMatchMustSpan", anchorFor("a|ab", true), {fragment("ab", 0.175, 0.105)}, std::nullopt},
    {"PatternThatDoesNotCompile",
     anchorFor("(Statement", true),
     {fragment("(Statement", 0.16, 0.105, 0.08)},
     std::nullopt},
    {"OCRFragmentInTheRun",
     anchorFor("Account Summary"),
     {fragment("Account", 0.12, 0.105, 0.07),
      fragment("Summary", 0.195, 0.105, 0.08, 0.01, TextSource::ocr)},
     std::nullopt},
    {"OutsideTheBox", anchorFor("Summary"), {fragment("Summary", 0.4, 0.105, 0.08)}, std::nullopt},
    {"OffTheExpectedCentre",
     anchorFor("Summary"),
     {fragment("Summary", 0.1, 0.105, 0.08)},
     std::nullopt},
    {"LineOutsideTheBand",
     anchorFor("Summary"),
     {fragment("Summary", 0.16, 0.2, 0.08)},
     std::nullopt},
    {"WatermarkIsNoAnchor", anchorFor("DRAFT"), {watermark("DRAFT", 0.175, 0.105)}, std::nullopt},
};

class AnchorSearch : public ::testing::TestWithParam<AnchorCase> {};

TEST_P(AnchorSearch, FindsARunAtItsPlaceApartFromItsNeighbours) {
    const auto& c = GetParam();
    const auto found = findAnchorOnPage(c.anchor, c.fragments, 0);
    // An ASSERT, because c.found is dereferenced below and holds a value only if both sides agree.
    ASSERT_EQ(found.has_value(), c.found.has_value());
    if (found) {
        EXPECT_EQ(found->foundText, *c.found);
    }
}

INSTANTIATE_TEST_SUITE_P(Anchors, AnchorSearch, ::testing::ValuesIn(anchorCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The run goes from 0.11 to 0.185 + 0.08 = 0.265, so it is 0.155 wide with its centre at 0.1875.
// The distance is actual minus expected centre, here 0.1875 - 0.2 = -0.0125, negative for a run
// too far left. The anchor's text is reported with its outer spaces, though they do not hinder the
// match.
TEST(AnchorSearch, ReportsTheRunAndItsDistanceFromTheExpectedPlace) {
    const auto anchor = anchorFor(" Account Summary ");
    const auto found = findAnchorOnPage(
        anchor, {fragment("Account", 0.11, 0.105, 0.07), fragment("Summary", 0.185, 0.105, 0.08)},
        0);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->anchorText, " Account Summary ");
    EXPECT_EQ(found->expectedBBox, anchor.bbox);
    EXPECT_NEAR(found->actualBBox.x, 0.11, 1e-12);
    EXPECT_NEAR(found->actualBBox.width, 0.155, 1e-12);
    EXPECT_NEAR(found->deltaX, 0.1875 - 0.2, 1e-12);
    EXPECT_NEAR(found->deltaY, 0.11 - 0.11, 1e-12);
}

// Forty "a" can be shared between the two plus signs in 2^39 ways, and the "!" before the end
// makes each of them fail, so an unbounded backtracking matcher would try them all. Giving up has
// to look like an anchor that was not found.
TEST(AnchorSearch, PatternThatBacktracksWithoutEndFindsNothingAndStops) {
    // Forty "a" and a "!"; built in place, as g++ 12 at -O1 misreads the
    // bounds of a concatenation here (-Warray-bounds).
    std::string backtracking(41, 'a');
    backtracking.back() = '!';
    // A steady clock, so a change of the system time during the test cannot distort the measured
    // span.
    const auto started = std::chrono::steady_clock::now();
    const auto found =
        findAnchorOnPage(anchorFor("(a+)+$", true), {fragment(backtracking, 0.1, 0.105, 0.15)}, 0);
    EXPECT_FALSE(found);
    // Without the matcher's bounds this search would run for years.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::minutes(1));
}

TEST(AnchorSearch, EachAnchorOnItsOwnPage) {
    const std::vector<TemplatePageInput> pages{page({fragment("Summary", 0.16, 0.105, 0.08)}, 0),
                                               page({fragment("Continued", 0.16, 0.105, 0.08)}, 1)};
    auto second = anchorFor("Continued");
    second.pageIndex = 1;
    // The evidence keeps the order of the anchors, one entry for each. The third anchor differs
    // from the first only in case, so both find the same fragment.
    const auto found = matchAnchors({anchorFor("Summary"), second, anchorFor("summary")}, pages);
    ASSERT_TRUE(found);
    ASSERT_EQ(found->size(), 3u);
    EXPECT_EQ((*found)[1].pageIndex, 1);
    // Two anchors may rest on the same fragments.
    EXPECT_EQ((*found)[0].actualBBox, (*found)[2].actualBBox);

    // No page has index 2, so the match as a whole is refused although the first anchor is there:
    // it is all anchors or none.
    second.pageIndex = 2;
    EXPECT_FALSE(matchAnchors({anchorFor("Summary"), second}, pages));
    // With no anchors nothing can be missing, so the result is an empty list and not an empty
    // optional, even without pages.
    EXPECT_EQ(matchAnchors({}, {}), std::vector<MatchedAnchorEvidence>{});
}

// ---- Header signature ----------------------------------------------------------------

// One line of words at y, each word 0.01 wide per character and 0.01 apart.
std::vector<TextFragment> lineOf(std::vector<std::string> words, double y = 0.3, double x = 0.05) {
    std::vector<TextFragment> line;
    for (auto& word : words) {
        // Taken before the word is moved from, since its size cannot be relied on afterwards.
        const double width = 0.01 * static_cast<double>(word.size());
        // y is the centre of the line, and the fragments are 0.01 high by default, so the top edge
        // lies 0.005 above it.
        line.push_back(fragment(std::move(word), x, y - 0.005, width));
        // From x 0.05, "Date" covers 0.05 to 0.09 and the next word starts at 0.10; the column
        // cases below rely on these positions.
        x += width + 0.01;
    }
    return line;
}

// The words have to appear in order and with no other word on the line: bars between them are
// passed over, an extra "Balance" refuses the line. A plural "s" may differ on either side. One
// header word may consist of several fragments, like "Paid" and "out", but the fragment "Amount
// Balance" cannot serve as two words.
struct HeaderCase {
    const char* name;
    std::vector<std::string> words;
    std::vector<TextFragment> fragments;
    bool found;
    // When set, only lines near it are considered. With 0.2, centres at 0.19 and 0.27 are accepted
    // and those at 0.17 and 0.29 refused, so the band starts slightly above the value and ends
    // less than 0.09 below it.
    std::optional<double> headerTop = std::nullopt;
    // A line below this is no header: with 0.9, one centred at 0.95 is refused.
    std::optional<double> footerBottom = std::nullopt;
    // Paired with the words by position. A word may stick out a little: "Date" starts 0.009 before
    // its column at 0.059, and "Amount" ends at 0.16, 0.009 past 0.151. Without columns, or with a
    // range that does not hold two values, the place of the word is not tested.
    std::vector<TemplateColumn> columns = {};
};

// Role and name are the same for each column, so cases differ in the range alone.
TemplateColumn column(double lo, double hi) {
    return {ColumnRole::other, "c", {lo, hi}, std::nullopt};
}

const HeaderCase headerCases[] = {
    {"SeparatorsBetweenWords",
     {"Date", "Description", "Amount"},
     lineOf({"Date", "|", "Description", "|", "Amount"}),
     true},
    {"AnExtraWord",
     {"Date", "Description", "Amount"},
     lineOf({"Date", "Description", "Amount", "Balance"}),
     false},
    {"Plurals", {"Amount", "Debits"}, lineOf({"Amounts", "Debit"}), true},
    {"OutOfOrder", {"Date", "Amount"}, lineOf({"Amount", "Date"}), false},
    {"WordOverTwoFragments", {"Date", "Paid out"}, lineOf({"Date", "Paid", "out"}), true},
    {"CaseIgnored", {" date ", "AMOUNT"}, lineOf({"Date", "Amount"}), true},
    {"FewerFragmentsThanWords",
     {"Date", "Amount", "Balance"},
     lineOf({"Date", "Amount Balance"}),
     false},
    {"OCRWordOnTheLine",
     {"Date", "Amount"},
     {fragment("Date", 0.05, 0.3), fragment("Amount", 0.2, 0.3, 0.06, 0.01, TextSource::ocr)},
     false},
    {"LineCentredAboveTheBand", {"Date", "Amount"}, lineOf({"Date", "Amount"}, 0.17), false, 0.2},
    {"LineCentredAtTheBandsTop", {"Date", "Amount"}, lineOf({"Date", "Amount"}, 0.19), true, 0.2},
    {"LineCentredLowInTheBand", {"Date", "Amount"}, lineOf({"Date", "Amount"}, 0.27), true, 0.2},
    {"LineCentredBelowTheBand", {"Date", "Amount"}, lineOf({"Date", "Amount"}, 0.29), false, 0.2},
    {"LineBelowTheFooter",
     {"Date", "Amount"},
     lineOf({"Date", "Amount"}, 0.95),
     false,
     std::nullopt,
     0.9},
    {"WordsInTheirColumns",
     {"Date", "Amount"},
     lineOf({"Date", "Amount"}),
     true,
     std::nullopt,
     std::nullopt,
     {column(0.04, 0.1), column(0.1, 0.2)}},
    {"WordOutsideItsColumn",
     {"Date", "Amount"},
     lineOf({"Date", "Amount"}),
     false,
     std::nullopt,
     std::nullopt,
     {column(0.04, 0.1), column(0.2, 0.3)}},
    {"ColumnEdgeSlack",
     {"Date", "Amount"},
     lineOf({"Date", "Amount"}),
     true,
     std::nullopt,
     std::nullopt,
     {column(0.059, 0.1), column(0.1, 0.151)}},
    {"OddRangeSkipsTheColumnTest",
     {"Date", "Amount"},
     lineOf({"Date", "Amount"}),
     true,
     std::nullopt,
     std::nullopt,
     {TemplateColumn{ColumnRole::date, "Date", {0.5}, std::nullopt}, column(0.1, 0.2)}},
};

class HeaderSignature : public ::testing::TestWithParam<HeaderCase> {};

// The evidence has one entry for each signature word and not for each fragment, so "Paid" and
// "out" together count once.
TEST_P(HeaderSignature, FindsTheWordsAloneOnOneLine) {
    const auto& c = GetParam();
    const auto found =
        matchHeaderSignature(c.words, c.columns, c.headerTop, c.footerBottom, {page(c.fragments)});
    ASSERT_EQ(found.has_value(), c.found);
    if (found) {
        EXPECT_EQ(found->size(), c.words.size());
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, HeaderSignature, ::testing::ValuesIn(headerCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HeaderSignature, ReportsEachWordWithItsColumn) {
    const std::vector<TemplateColumn> columns{column(0.04, 0.1)};
    const auto line = lineOf({"Date", "Paid", "out"});
    const auto found = matchHeaderSignature({"Date", "Paid out"}, columns, std::nullopt,
                                            std::nullopt, {page(line)});
    ASSERT_TRUE(found);
    EXPECT_EQ((*found)[0], (MatchedHeaderWordEvidence{"Date", 0, std::vector<double>{0.04, 0.1},
                                                      line[0].bbox()}));
    EXPECT_EQ((*found)[1].word, "Paid out");
    EXPECT_EQ((*found)[1].columnIndex, 1);
    EXPECT_EQ((*found)[1].expectedXRange, std::nullopt);
    EXPECT_NEAR((*found)[1].actualBBox.x, 0.1, 1e-12);
    EXPECT_NEAR((*found)[1].actualBBox.width, 0.08, 1e-12);

    // Without words there is nothing to find, so missing pages do not matter; with a word they
    // lead to a refusal.
    EXPECT_EQ(matchHeaderSignature({}, {}, std::nullopt, std::nullopt, {}),
              std::vector<MatchedHeaderWordEvidence>{});
    EXPECT_FALSE(matchHeaderSignature({"Date"}, {}, std::nullopt, std::nullopt, {}));
}

// The second header word needs a run of four fragments. The same call is made with the rule on and
// then off, so the switch is the only difference between the two results.
TEST(HeaderSignature, LongerRunsOnlyWhileTheRuleIsOn) {
    const auto line = lineOf({"Date", "Total", "money", "paid", "out"});
    const std::vector<std::string> words{"Date", "Total money paid out"};
    EXPECT_TRUE(matchHeaderSignature(words, {}, std::nullopt, std::nullopt, {page(line)}));
    RuleSwitch::withRulesOff({Rule::templateHeaderWordRuns}, [&] {
        EXPECT_FALSE(matchHeaderSignature(words, {}, std::nullopt, std::nullopt, {page(line)}));
    });
}

// ---- Ruling signature ------------------------------------------------------------------

RulingLine horizontal(double y, double start, double end) {
    // The first number is where the line lies, a y here, and the other two are its extent along x.
    return {RulingLine::Axis::horizontal, y, start, end};
}

// The reverse of the horizontal: placed at an x, with its extent along y.
RulingLine vertical(double x, double start, double end) {
    return {RulingLine::Axis::vertical, x, start, end};
}

struct RulingCase {
    const char* name;
    std::optional<TemplateRulingSignature> signature;
    // The y near which a header rule is looked for; without it, a signature that asks for such a
    // rule fails.
    std::optional<double> headerLine;
    std::vector<RulingLine> rulings;
    // Whether the match passed, followed by the two counts. The counts are filled in on failure
    // too, but stay 0 when there is no signature.
    RulingSignatureMatch result;
};

// Only the first horizontal, 0.8 long, counts; the other two are 0.2 long. The vertical counts
// although it is just 0.01 long, so both counts are 1.
const std::vector<RulingLine> someRulings{horizontal(0.27, 0.1, 0.9), horizontal(0.5, 0.1, 0.3),
                                          horizontal(0.24, 0.1, 0.3), vertical(0.5, 0.3, 0.31)};

// As a header rule, the long line at 0.27 is accepted for a header line at 0.24, 0.03 away, and
// refused for 0.22, 0.05 away. The short line at 0.24 does not help there, although it is nearer.
// A header flag of false asks for nothing and passes without any rulings.
const RulingCase rulingCases[] = {
    {"NoSignature", std::nullopt, std::nullopt, someRulings, {true, 0, 0}},
    {"EnoughRulings",
     TemplateRulingSignature{1, 1, std::nullopt},
     std::nullopt,
     someRulings,
     {true, 1, 1}},
    {"ShortHorizontalsDoNotCount",
     TemplateRulingSignature{2, std::nullopt, std::nullopt},
     std::nullopt,
     someRulings,
     {false, 1, 1}},
    {"TooFewVerticals",
     TemplateRulingSignature{std::nullopt, 2, std::nullopt},
     std::nullopt,
     someRulings,
     {false, 1, 1}},
    {"HeaderRuleNear",
     TemplateRulingSignature{std::nullopt, std::nullopt, true},
     0.24,
     someRulings,
     {true, 1, 1}},
    {"HeaderRuleOnlyShort",
     TemplateRulingSignature{std::nullopt, std::nullopt, true},
     0.2,
     {horizontal(0.2, 0.1, 0.3)},
     {false, 0, 0}},
    {"HeaderRuleWithoutHeaderLine",
     TemplateRulingSignature{std::nullopt, std::nullopt, true},
     std::nullopt,
     someRulings,
     {false, 1, 1}},
    {"HeaderRuleTooFar",
     TemplateRulingSignature{std::nullopt, std::nullopt, true},
     0.22,
     someRulings,
     {false, 1, 1}},
    {"HeaderRuleNotAsked",
     TemplateRulingSignature{std::nullopt, std::nullopt, false},
     std::nullopt,
     {},
     {true, 0, 0}},
};

class RulingSignature : public ::testing::TestWithParam<RulingCase> {};

TEST_P(RulingSignature, CountsLongHorizontalsAndEveryVertical) {
    const auto& c = GetParam();
    EXPECT_EQ(matchRulingSignature(c.signature, c.headerLine, {page({}, 0, {}, c.rulings)}),
              c.result);
}

INSTANTIATE_TEST_SUITE_P(Rulings, RulingSignature, ::testing::ValuesIn(rulingCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A signature that sets no requirement still fails when there is no page to look at.
TEST(RulingSignature, NeedsAPage) {
    EXPECT_EQ(matchRulingSignature(TemplateRulingSignature{}, 0.2, {}),
              (RulingSignatureMatch{false, 0, 0}));
}

} // namespace
} // namespace vx
