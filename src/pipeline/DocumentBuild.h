#pragma once

// The end of assembly: page roles, the document's key-value facts, the
// document itself, and the template gate that may put a statement template's
// reading in place of the generic one.

#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "core/Document.h"
#include "pipeline/ExtractionResult.h"
#include "pipeline/PipelineOptions.h"
#include "verification/TemplateGate.h"

namespace vx {

class TemplateRegistry;

namespace DocumentBuild {

// Per page: the (skew in radians, aspect ratio) of its first skewed table, or none.
using TableSkews = std::vector<std::optional<std::pair<double, double>>>;

// What assembly has gathered when the document is built.
struct Inputs {
    std::vector<Page> pages;
    std::vector<PageReport> reports;
    std::vector<DecisionQuestion> pendingQuestions;
    std::string sourceName;
    std::optional<DocumentType> documentType;
    std::optional<DocumentMetadata> furnitureMetadata;
    std::map<int, std::vector<RulingLine>> pageRulings;
    std::map<int, double> pageAspectRatios;
    TableSkews tableSkews;
};

// One entry per page of the list, in its order, looked up by the page's own
// index: the list may leave pages of the document out.
std::vector<std::vector<RulingLine>>
rulingsForPages(const std::vector<Page>& pages,
                const std::map<int, std::vector<RulingLine>>& pageRulings);
// A page without a measured ratio takes its first skewed table's, from
// `tableSkews` (one entry per page of the list).
std::vector<std::optional<double>> aspectRatiosForPages(const std::vector<Page>& pages,
                                                        const std::map<int, double>& aspectRatios,
                                                        const TableSkews& tableSkews);
// The tables whose first listed page is `page` (no listed page counts as 0), in list order.
std::vector<ExtractedTable> tablesStartingOnPage(const std::vector<ExtractedTable>& tables,
                                                 int page);

// Puts an accepted template reading in place of the generic one: the
// document's template fields, kind and pages (tables by their first listed
// page), the page reports' reading names, and no questions left for the user.
void acceptTemplateReading(const TemplateGate::TemplateGateMatch& match, ExtractionResult& result,
                           const PipelineOptions& options);

// Page roles, metadata and document; then, while the template rule is on, the
// gate over `registry`'s templates (the shared registry when none is given).
// Throws Cancelled at the final check, before the result is made.
ExtractionResult buildDocument(Inputs inputs, const PipelineOptions& options,
                               const TemplateRegistry* registry = nullptr,
                               std::stop_token stop = {});

} // namespace DocumentBuild

} // namespace vx
