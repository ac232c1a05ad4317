#pragma once

// Which statement templates describe a document. Every candidate is tested
// against the document's pages, all or nothing: a template that passes the
// reference-page gates (text layer, not OCR only, upright text) and the four
// page criteria (TemplateCriteria.h) is returned with its evidence and
// confidence 1.0; one that fails any step is left out. Choosing among several
// matches is the caller's business. Nothing here fails with an error.

#include <optional>
#include <vector>

#include "core/Document.h"
#include "templates/StatementTemplate.h"
#include "templates/TemplateCriteria.h"

namespace vx {

class TemplateRegistry;

struct TemplateMatchEvidence {
    std::vector<MatchedAnchorEvidence> matchedAnchors; // one per anchor, in anchor order
    bool headerSignatureMatched = false;
    std::vector<MatchedHeaderWordEvidence> matchedHeaderWords; // one per signature word
    bool pageGeometryMatched = false;
    // The reference page's aspect ratio as the geometry test saw it; absent
    // without page geometry in the template or an aspect ratio for the page.
    std::optional<double> actualAspectRatio;
    bool rulingsMatched = false;
    int horizontalRulingCount = 0;
    int verticalRulingCount = 0;

    friend bool operator==(const TemplateMatchEvidence&, const TemplateMatchEvidence&) = default;
};

struct TemplateMatch {
    StatementTemplate statementTemplate;
    TemplateMatchEvidence evidence;
    double confidence = 1.0;

    friend bool operator==(const TemplateMatch&, const TemplateMatch&) = default;
};

class TemplateMatcher {
public:
    // The registry gives the candidates when a call names none; it must
    // outlive the matcher.
    explicit TemplateMatcher(const TemplateRegistry& registry)
        : registry_(registry) {}

    const TemplateRegistry& registry() const { return registry_; }

    // Page inputs from the document's pages; the aspect ratios and rulings
    // are taken by the page's position in the list, and a list shorter than
    // the pages leaves the later pages without.
    std::vector<TemplateMatch> matchTemplates(
        const Document& document,
        const std::optional<std::vector<std::optional<double>>>& pageAspectRatios,
        const std::optional<std::vector<std::vector<RulingLine>>>& pageRulings,
        const std::optional<std::vector<StatementTemplate>>& candidates = std::nullopt) const;

    // Every candidate (the registry's templates by id when none are given)
    // is evaluated; the matches come in candidate order.
    std::vector<TemplateMatch> matchTemplatePages(
        const std::vector<TemplatePageInput>& pages,
        const std::optional<std::vector<StatementTemplate>>& candidates = std::nullopt) const;

    // One template against the page inputs; nothing at the first failing step.
    static std::optional<TemplateMatch>
    evaluateTemplateMatch(const StatementTemplate& statementTemplate,
                          const std::vector<TemplatePageInput>& pages);

    // The single match; nothing when none or several templates match.
    std::optional<TemplateMatch> uniqueTemplateMatch(
        const std::vector<TemplatePageInput>& pages,
        const std::optional<std::vector<StatementTemplate>>& candidates = std::nullopt) const;
    std::optional<TemplateMatch> uniqueTemplateMatch(
        const Document& document,
        const std::optional<std::vector<std::optional<double>>>& pageAspectRatios,
        const std::optional<std::vector<std::vector<RulingLine>>>& pageRulings,
        const std::optional<std::vector<StatementTemplate>>& candidates = std::nullopt) const;
    std::optional<TemplateMatch> uniqueTemplateMatch(
        const std::vector<TextFragment>& fragments, int pageIndex,
        std::optional<TextSource> textSource, std::optional<double> aspectRatio,
        const std::vector<RulingLine>& rulings,
        const std::optional<std::vector<StatementTemplate>>& candidates = std::nullopt) const;

private:
    const TemplateRegistry& registry_;
};

} // namespace vx
