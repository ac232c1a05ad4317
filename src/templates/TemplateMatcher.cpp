/*
 * Turns a document, a list of page inputs or one page's loose fragments into the same page-input
 * form, then runs each candidate template through one chain of tests. The public calls all meet in
 * matchTemplatePages, which hands the pages to evaluateTemplateMatch one template at a time and
 * gathers what passes. The unique variants reduce that list to its sole entry. No state changes
 * between calls; the registry is read only when a call brings no candidates.
 */
#include "templates/TemplateMatcher.h"

#include <algorithm>
#include <cstddef>

#include "grid/TextOrientation.h"
#include "platform/concurrency/Tasks.h"
#include "templates/TemplateRegistry.h"

namespace vx {

namespace {

// Two matches give nothing just as none do, so a caller can't tell an ambiguous document from an
// unknown one here. The size test also guards front() against an empty list.
std::optional<TemplateMatch> single(std::vector<TemplateMatch> matches) {
    if (matches.size() != 1)
        return std::nullopt;
    return std::move(matches.front());
}

} // namespace

std::vector<TemplateMatch> TemplateMatcher::matchTemplates(
    const Document& document,
    const std::optional<std::vector<std::optional<double>>>& pageAspectRatios,
    const std::optional<std::vector<std::vector<RulingLine>>>& pageRulings,
    const std::optional<std::vector<StatementTemplate>>& candidates) const {
    // The pages' fragments are copied on the pool, a page each: a long
    // statement's copy is mostly memory touched for the first time.
    std::vector<TemplatePageInput> pages(document.pages.size());
    // Each task writes only the slot of its own page in a vector sized beforehand, so the tasks
    // need no lock. Growing the vector inside the loop would break that.
    parallelFor(0, static_cast<int>(pages.size()), [&](int p) {
        const auto i = static_cast<std::size_t>(p);
        const auto& page = document.pages[i];
        TemplatePageInput& input = pages[i];
        input.pageIndex = page.index;
        input.textSource = page.textSource;
        input.fragments = page.fragments;
        // With three pages and two ratios, positions 0 and 1 are filled and position 2 keeps its
        // default. The lookup goes by list position, not by page.index.
        if (pageAspectRatios && i < pageAspectRatios->size())
            input.aspectRatio = (*pageAspectRatios)[i];
        if (pageRulings && i < pageRulings->size())
            input.rulings = (*pageRulings)[i];
    });
    return matchTemplatePages(pages, candidates);
}

std::vector<TemplateMatch> TemplateMatcher::matchTemplatePages(
    const std::vector<TemplatePageInput>& pages,
    const std::optional<std::vector<StatementTemplate>>& candidates) const {
    // A given but empty candidate list is not the same as none: it tests nothing and returns no
    // matches, without falling back to the registry.
    const auto templates = candidates ? *candidates : registry_.allTemplates();
    std::vector<TemplateMatch> matches;
    for (const auto& statementTemplate : templates)
        if (auto match = evaluateTemplateMatch(statementTemplate, pages))
            matches.push_back(std::move(*match));
    return matches;
}

std::optional<TemplateMatch>
TemplateMatcher::evaluateTemplateMatch(const StatementTemplate& statementTemplate,
                                       const std::vector<TemplatePageInput>& pages) {
    const auto* reference = TemplateCriteria::referencePage(pages);
    if (reference == nullptr)
        return std::nullopt;
    // A page whose source is not stated passes this gate and is judged by its fragments below.
    if (reference->textSource && *reference->textSource != TextSource::textLayer)
        return std::nullopt;
    const auto& fragments = reference->fragments;
    // all_of is true for an empty list, so without the emptiness test a page with no fragments
    // would be turned away as OCR. One fragment from another source is enough to pass.
    if (!fragments.empty() &&
        std::all_of(fragments.begin(), fragments.end(), [](const TextFragment& fragment) {
            return fragment.provenance.source == TextSource::ocr;
        }))
        return std::nullopt;
    if (TextOrientation::detectTextOrientation(fragments) != 0)
        return std::nullopt;

    const auto& matching = statementTemplate.matching;
    const auto geometry = TemplateCriteria::matchPageGeometry(matching.pageGeometry, pages);
    if (!geometry.passed)
        return std::nullopt;
    auto anchors = TemplateCriteria::matchAnchors(matching.anchors, pages);
    if (!anchors)
        return std::nullopt;
    const auto& furniture = statementTemplate.furniture;
    auto words =
        TemplateCriteria::matchHeaderSignature(matching.headerSignature, statementTemplate.columns,
                                               furniture.headerTop, furniture.footerBottom, pages);
    if (!words)
        return std::nullopt;
    // The height of the first matched header word stands for the header line in the ruling test. A
    // signature that matched with no words leaves it unset.
    std::optional<double> headerLine;
    if (!words->empty())
        headerLine = words->front().actualBBox.midY();
    const auto rulings =
        TemplateCriteria::matchRulingSignature(matching.rulingSignature, headerLine, pages);
    if (!rulings.passed)
        return std::nullopt;

    // Reaching this point means every test passed, so the flags are set outright. The word list is
    // moved from here on, which is why the header line is taken earlier.
    TemplateMatchEvidence evidence;
    evidence.matchedAnchors = std::move(*anchors);
    evidence.headerSignatureMatched = true;
    evidence.matchedHeaderWords = std::move(*words);
    evidence.pageGeometryMatched = true;
    evidence.actualAspectRatio = geometry.actualAspectRatio;
    evidence.rulingsMatched = true;
    evidence.horizontalRulingCount = rulings.horizontalCount;
    evidence.verticalRulingCount = rulings.verticalCount;
    // The match holds its own copy of the template, so it stays valid after the caller's local
    // candidate list is gone.
    return TemplateMatch{statementTemplate, std::move(evidence), 1.0};
}

std::optional<TemplateMatch> TemplateMatcher::uniqueTemplateMatch(
    const std::vector<TemplatePageInput>& pages,
    const std::optional<std::vector<StatementTemplate>>& candidates) const {
    return single(matchTemplatePages(pages, candidates));
}

std::optional<TemplateMatch> TemplateMatcher::uniqueTemplateMatch(
    const Document& document,
    const std::optional<std::vector<std::optional<double>>>& pageAspectRatios,
    const std::optional<std::vector<std::vector<RulingLine>>>& pageRulings,
    const std::optional<std::vector<StatementTemplate>>& candidates) const {
    return single(matchTemplates(document, pageAspectRatios, pageRulings, candidates));
}

std::optional<TemplateMatch> TemplateMatcher::uniqueTemplateMatch(
    const std::vector<TextFragment>& fragments, int pageIndex, std::optional<TextSource> textSource,
    std::optional<double> aspectRatio, const std::vector<RulingLine>& rulings,
    const std::optional<std::vector<StatementTemplate>>& candidates) const {
    // The values are positional and must follow the field order of TemplatePageInput.
    const std::vector<TemplatePageInput> pages{
        {pageIndex, textSource, fragments, aspectRatio, rulings}};
    return single(matchTemplatePages(pages, candidates));
}

} // namespace vx
