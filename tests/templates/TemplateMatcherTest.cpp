/*
 * Checks which pages a template is matched to, starting with one template on hand-made pages and
 * ending with a generated PDF. Small builders derive templates from the minimal fixture by
 * dropping or adding requirements, so that a test can turn on a single condition. The static
 * evaluateTemplateMatch judges one template, while matchTemplatePages, matchTemplates and
 * uniqueTemplateMatch run over a registry or over a list given in its place. The Document
 * overloads take aspect ratios and rulings as separate lists that run parallel to the document's
 * pages. The last two tests rely on the shared registry already holding the template for the
 * generated statement.
 */
#include "templates/TemplateMatcher.h"

#include <gtest/gtest.h>

#include "TemplateFixtures.h"
#include "ingest/PDFTextLayerExtractor.h"
#include "platform/pdf/PdfDocument.h"
#include "statementpdf/StatementPdf.h"
#include "templates/TemplateRegistry.h"

namespace vx {
namespace {

using fixtures::fragment;

// Asks nothing of a page: no geometry, anchors, header words or rulings.
StatementTemplate openTemplate(std::string id) {
    auto t = fixtures::minimalTemplate();
    t.id = std::move(id);
    // Clears all matching requirements at once. The columns and date settings stay, and the tests
    // below show that they do not keep a page from matching.
    t.matching = {};
    return t;
}

// Recognises a page by "First Bank" at the top and the letter size.
StatementTemplate firstBankTemplate() {
    auto t = fixtures::minimalTemplate();
    // Only the size name is given, so the expected ratio has to come from "letter": 11 / 8.5,
    // about 1.294. That is what makes a page with ratio 1.41 fail in the cases below.
    t.matching.pageGeometry = TemplatePageGeometry{std::nullopt, std::nullopt, "letter"};
    return t;
}

// The first-bank template without anchors: it looks at the reference page only.
StatementTemplate headerTemplate() {
    auto t = firstBankTemplate();
    // The anchor is tied to page index 0, so leaving it in would rule out inputs that start at
    // page 3.
    t.matching.anchors.clear();
    return t;
}

// The bank name is split in two: "First" covers 0.18 to 0.24 and "Bank" starts at 0.25, so the
// anchor is found only if neighbouring fragments are joined. The header words share y 0.2, and
// each starts inside its column's range, for example "Amount" at 0.65 within 0.6 to 0.8.
std::vector<TextFragment> firstBankFragments() {
    return {fragment("First", 0.18, 0.035, 0.06), fragment("Bank", 0.25, 0.035, 0.05),
            fragment("Date", 0.06, 0.2), fragment("Description", 0.25, 0.2, 0.1),
            fragment("Amount", 0.65, 0.2)};
}

// The defaults describe a letter page read from the text layer. Passing std::nullopt for the ratio
// or the source means it is unknown; it does not bring the default back.
TemplatePageInput pageInput(int index, std::vector<TextFragment> fragments,
                            std::optional<double> aspectRatio = 11.0 / 8.5,
                            std::optional<TextSource> source = TextSource::textLayer) {
    return {index, source, std::move(fragments), aspectRatio, {}};
}

TEST(TemplateMatcher, OpenTemplateMatchesAnyUprightTextLayerPage) {
    const auto match = TemplateMatcher::evaluateTemplateMatch(
        openTemplate("open_bank"), {pageInput(0, {fragment("Hello", 0.1, 0.1)}, std::nullopt)});
    ASSERT_TRUE(match);
    EXPECT_EQ(match->confidence, 1.0);
    // A requirement the template leaves out counts as met, so the flags are true while the lists
    // are empty. The missing aspect ratio is reported as missing and does no harm here.
    EXPECT_EQ(match->evidence,
              (TemplateMatchEvidence{{}, true, {}, true, std::nullopt, true, 0, 0}));
}

TEST(TemplateMatcher, ReportsTheEvidenceOfEveryTest) {
    const auto match = TemplateMatcher::evaluateTemplateMatch(firstBankTemplate(),
                                                              {pageInput(0, firstBankFragments())});
    ASSERT_TRUE(match);
    EXPECT_EQ(match->statementTemplate, firstBankTemplate());
    const auto& evidence = match->evidence;
    ASSERT_EQ(evidence.matchedAnchors.size(), 1u);
    // The text is the two fragments joined with a space.
    EXPECT_EQ(evidence.matchedAnchors[0].foundText, "First Bank");
    ASSERT_EQ(evidence.matchedHeaderWords.size(), 3u);
    EXPECT_EQ(evidence.matchedHeaderWords[2].word, "Amount");
    // Exact comparison works because the ratio is reported as it was passed in, without rounding.
    EXPECT_EQ(evidence.actualAspectRatio, 11.0 / 8.5);
    EXPECT_TRUE(evidence.headerSignatureMatched && evidence.pageGeometryMatched &&
                evidence.rulingsMatched);

    // The anchor's page is not among the inputs.
    EXPECT_FALSE(TemplateMatcher::evaluateTemplateMatch(firstBankTemplate(),
                                                        {pageInput(1, firstBankFragments())}));
}

// Each case changes the pages the header template matches.
struct GateCase {
    // Becomes the last part of the test's name, so it must be unique and hold only letters, digits
    // and underscores.
    const char* name;
    // List order matters, and a page's own index need not agree with its position.
    std::vector<TemplatePageInput> pages;
    bool matches;
};

// Gives the first keep fragments the source kept and all later ones source. With the default keep
// of 0 every fragment is relabelled; with keep 1, ten fragments become one from the text layer and
// nine from the given source.
std::vector<TextFragment> withSources(std::vector<TextFragment> fragments, TextSource source,
                                      std::size_t keep = 0,
                                      TextSource kept = TextSource::textLayer) {
    for (std::size_t i = 0; i < fragments.size(); ++i)
        fragments[i].provenance.source = i < keep ? kept : source;
    return fragments;
}

std::vector<TextFragment> withSidewaysText(std::vector<TextFragment> fragments) {
    for (int i = 0; i < 12; ++i)
        fragments.push_back(fragment("Sideways", 0.9, 0.1 + 0.06 * i, 0.01, 0.05));
    return fragments;
}

// The counterpart to withSidewaysText: ten boxes wider than tall, from y 0.5 to 0.77, which show
// that many extra words alone do not reject a page.
std::vector<TextFragment> withUprightWords(std::vector<TextFragment> fragments) {
    for (int i = 0; i < 10; ++i)
        fragments.push_back(fragment("Upright", 0.1, 0.5 + 0.03 * i, 0.06, 0.01));
    return fragments;
}

// The two OCR cases separate the page's source from its fragments' sources: in OCRPage the
// fragments still say text layer, in EveryFragmentFromOCR the page does, and either is enough to
// reject. In the reference cases the other pages have ratio 1.41 or no text, so the result reveals
// which page was judged: page 0 wherever it stands, otherwise the first in the list.
const GateCase gateCases[] = {
    {"TextLayerPage", {pageInput(0, firstBankFragments())}, true},
    {"NoPages", {}, false},
    {"SourceNotRecorded", {pageInput(0, firstBankFragments(), 11.0 / 8.5, std::nullopt)}, true},
    {"OCRPage", {pageInput(0, firstBankFragments(), 11.0 / 8.5, TextSource::ocr)}, false},
    {"EveryFragmentFromOCR",
     {pageInput(0, withSources(firstBankFragments(), TextSource::ocr))},
     false},
    {"SidewaysText", {pageInput(0, withSidewaysText(firstBankFragments()))}, false},
    {"UprightTextWithManyWords", {pageInput(0, withUprightWords(firstBankFragments()))}, true},
    {"FirstPageIsTheReference",
     {pageInput(3, firstBankFragments()), pageInput(4, {}, 1.41), pageInput(5, {})},
     true},
    {"FirstPageIsTheReferenceEvenWhenOthersMatch",
     {pageInput(3, {}, 1.41), pageInput(4, firstBankFragments())},
     false},
    {"PageZeroIsTheReferenceWhereverItIs",
     {pageInput(1, {}, 1.41), pageInput(0, firstBankFragments())},
     true},
};

class TemplateMatcherGates : public ::testing::TestWithParam<GateCase> {};

TEST_P(TemplateMatcherGates, JudgeTheReferencePage) {
    EXPECT_EQ(
        TemplateMatcher::evaluateTemplateMatch(headerTemplate(), GetParam().pages).has_value(),
        GetParam().matches);
}

// Uses the case name as suffix, so a failure reads like
// Pages/TemplateMatcherGates.JudgeTheReferencePage/OCRPage.
INSTANTIATE_TEST_SUITE_P(Pages, TemplateMatcherGates, ::testing::ValuesIn(gateCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A plain TEST can share this suite name because the parameterised tests run under the Pages/
// prefix.
TEST(TemplateMatcherGates, OneTextLayerFragmentLetsTheOpenTemplateThrough) {
    // The page itself is recorded as text layer, so the rejection comes from the fragments alone,
    // even for a template that asks for nothing.
    const auto fragments = withSources(withUprightWords({}), TextSource::ocr);
    EXPECT_FALSE(TemplateMatcher::evaluateTemplateMatch(openTemplate("open_bank"),
                                                        {pageInput(0, fragments)}));
    EXPECT_TRUE(TemplateMatcher::evaluateTemplateMatch(
        openTemplate("open_bank"),
        {pageInput(0, withSources(withUprightWords({}), TextSource::ocr, 1))}));
    // A page without fragments has none from OCR either, and it passes.
    EXPECT_TRUE(
        TemplateMatcher::evaluateTemplateMatch(openTemplate("open_bank"), {pageInput(0, {})}));
}

TEST(TemplateMatcher, ReturnsEveryMatchInCandidateOrder) {
    TemplateRegistry registry;
    registry.registerTemplate(openTemplate("b_open"), false);
    registry.registerTemplate(firstBankTemplate(), true);
    const TemplateMatcher matcher(registry);
    const std::vector<TemplatePageInput> pages{pageInput(0, firstBankFragments())};

    const auto fromRegistry = matcher.matchTemplatePages(pages);
    ASSERT_EQ(fromRegistry.size(), 2u);
    EXPECT_EQ(fromRegistry[0].statementTemplate.id, "b_open");
    EXPECT_EQ(fromRegistry[1].statementTemplate.id, "first_bank");
    // Two matches give no unique match; the first is not picked in their place.
    EXPECT_FALSE(matcher.uniqueTemplateMatch(pages));

    // The ids are deliberately out of alphabetical order, with first_bank ahead of a_open, so the
    // expected result shows that the list's order is kept and not sorted.
    const std::vector<StatementTemplate> given{firstBankTemplate(), openTemplate("a_open"),
                                               openTemplate("b_open")};
    const auto fromList = matcher.matchTemplatePages(pages, given);
    ASSERT_EQ(fromList.size(), 3u);
    EXPECT_EQ(fromList[0].statementTemplate.id, "first_bank");
    EXPECT_EQ(fromList[2].statementTemplate.id, "b_open");

    // A given list, even an empty one, leaves the registry alone.
    EXPECT_TRUE(matcher.matchTemplatePages(pages, std::vector<StatementTemplate>{}).empty());
    // The registry still holds two templates that match these pages. A single result shows that
    // the given list replaces the registry and is not added to it.
    EXPECT_EQ(
        matcher.uniqueTemplateMatch(pages, std::vector{firstBankTemplate()})->statementTemplate.id,
        "first_bank");
    // This overload takes the parts of a single page directly, with no TemplatePageInput around
    // them.
    EXPECT_EQ(matcher
                  .uniqueTemplateMatch(firstBankFragments(), 0, TextSource::textLayer, 11.0 / 8.5,
                                       {}, std::vector{firstBankTemplate()})
                  ->evidence.actualAspectRatio,
              11.0 / 8.5);

    const TemplateRegistry empty;
    EXPECT_TRUE(TemplateMatcher(empty).matchTemplatePages(pages).empty());
}

TEST(TemplateMatcher, TakesPageMeasuresByListPosition) {
    TemplateRegistry registry;
    const TemplateMatcher matcher(registry);
    Document document;
    // Page index 1 comes first and index 0 second, so looking up a measure by index and by
    // position give different answers.
    document.pages = {
        makePage(1, TextSource::textLayer, {}, {}, PageRole::unknown, {}, {}),
        makePage(0, TextSource::textLayer, firstBankFragments(), {}, PageRole::unknown, {}, {})};
    const std::vector templates{firstBankTemplate()};

    // The reference page (index 0) is second in the list, beyond the one ratio given.
    EXPECT_TRUE(matcher
                    .matchTemplates(document, std::vector<std::optional<double>>{1.41},
                                    std::nullopt, templates)
                    .empty());
    // Position 1 gives page 0 the letter ratio, and the template matches. A lookup by page index
    // would give it 1.41 and find nothing.
    const auto matches = matcher.matchTemplates(
        document, std::vector<std::optional<double>>{1.41, 11.0 / 8.5},
        std::vector<std::vector<RulingLine>>{{}, {{RulingLine::Axis::vertical, 0.5, 0, 1}}},
        templates);
    ASSERT_EQ(matches.size(), 1u);
    EXPECT_EQ(matches[0].evidence.actualAspectRatio, 11.0 / 8.5);

    auto anySize = firstBankTemplate();
    // With "any" the template no longer needs a ratio, which lets the call below pass none at all.
    anySize.matching.pageGeometry->pageSize = "any";
    // Asks for no horizontal ruling, at least one vertical, and leaves the header rule open. The
    // only ruling supplied sits in the second slot, so it counts only if rulings too are taken by
    // position.
    anySize.matching.rulingSignature = TemplateRulingSignature{0, 1, std::nullopt};
    const auto unique = matcher.uniqueTemplateMatch(
        document, std::nullopt,
        std::vector<std::vector<RulingLine>>{{}, {{RulingLine::Axis::vertical, 0.5, 0, 1}}},
        std::vector{anySize});
    ASSERT_TRUE(unique);
    // The ratio stays unknown in the evidence; nothing is filled in from the page size.
    EXPECT_EQ(unique->evidence.actualAspectRatio, std::nullopt);
    EXPECT_EQ(unique->evidence.verticalRulingCount, 1);
}

// ---- A statement written by the statement writer, read by the text-layer reader ----

Document readStatement(const StatementPdf::Statement& statement,
                       std::vector<std::optional<double>>& aspectRatios) {
    // The PDF is written and opened in memory, so the test leaves no file behind.
    const auto pdf = pdf::PdfDocument::openBytes(StatementPdf::write(statement));
    Document document;
    for (int index = 0; index < pdf.pageCount(); ++index) {
        auto fragments = PDFTextLayerExtractor::extractTextLayer({&pdf, index}, index).fragments;
        document.pages.push_back(makePage(index, TextSource::textLayer, std::move(fragments), {},
                                          PageRole::unknown, {}, {}));
        const auto box = pdf.mediaBox(index);
        // Appends one height-over-width ratio per page in the same loop that appends the page,
        // which keeps the two lists parallel. The caller must pass an empty vector, or the
        // positions shift.
        aspectRatios.push_back(box.height / box.width);
    }
    return document;
}

TEST(TemplateMatcherOnARealPage, GeneratedStatementMatchesTheTestTemplate) {
    auto statement = StatementPdf::generatedStatement(40);
    // The name must be the one the test template's first anchor looks for; the statement's own
    // default name does not match.
    statement.bankName = "Larkfield Test Bank";
    std::vector<std::optional<double>> ratios;
    const auto document = readStatement(statement, ratios);
    ASSERT_EQ(document.pages.size(), 2u);

    // A test program's shared registry holds the test templates.
    const TemplateMatcher matcher(TemplateRegistry::shared());
    // Requires exactly one match in the whole shared registry, so registering another template
    // that accepts this statement would make the test fail.
    const auto match = matcher.uniqueTemplateMatch(document, ratios, std::nullopt);
    ASSERT_TRUE(match);
    EXPECT_EQ(match->statementTemplate.id, "test_generated_statement");
    const auto& evidence = match->evidence;
    ASSERT_EQ(evidence.matchedAnchors.size(), 2u);
    EXPECT_EQ(evidence.matchedAnchors[0].foundText, "Larkfield Test Bank");
    EXPECT_EQ(evidence.matchedAnchors[1].foundText, "Statement of account");
    // The deltas are signed, so the absolute value bounds the shift in both directions.
    for (const auto& anchor : evidence.matchedAnchors) {
        EXPECT_LT(std::abs(anchor.deltaX), 0.01) << anchor.anchorText;
        EXPECT_LT(std::abs(anchor.deltaY), 0.01) << anchor.anchorText;
    }
    std::vector<std::string> words;
    for (const auto& word : evidence.matchedHeaderWords)
        words.push_back(word.word);
    // "Paid out" and "Paid in" each count as one header entry despite the space, and the entries
    // come in column order.
    EXPECT_EQ(words,
              (std::vector<std::string>{"Date", "Description", "Paid out", "Paid in", "Balance"}));
    EXPECT_NEAR(*evidence.actualAspectRatio, 792.0 / 612.0, 1e-9);
}

TEST(TemplateMatcherOnARealPage, OtherBankNameMatchesNothing) {
    const auto statement = StatementPdf::generatedStatement(40);
    // Guards the premise: if the default name were the expected one, the statement would match and
    // the check below would say nothing about the name.
    ASSERT_NE(statement.bankName, "Larkfield Test Bank");
    std::vector<std::optional<double>> ratios;
    const auto document = readStatement(statement, ratios);
    const TemplateMatcher matcher(TemplateRegistry::shared());
    // The statement is built as in the test above except for its bank name, so the missing match
    // comes down to that name.
    EXPECT_TRUE(matcher.matchTemplates(document, ratios, std::nullopt).empty());
}

} // namespace
} // namespace vx
