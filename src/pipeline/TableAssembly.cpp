/*
 * Takes the read pages of one document through a fixed chain of stages that work on the same page
 * list, then hands the outcome to the document build. The order matters: header rows are detected
 * before tables are joined, and the document kind is decided before column roles are classified,
 * which takes that kind as input. Skews measured early serve both the joining and the build.
 */
#include "pipeline/TableAssembly.h"

#include <utility>

#include "pipeline/AssemblyQuestions.h"
#include "pipeline/AssemblyTrace.h"
#include "pipeline/ColumnRoleStage.h"
#include "pipeline/ContinuationStage.h"
#include "pipeline/DocumentBuild.h"
#include "pipeline/FurnitureStage.h"
#include "pipeline/HeaderRowStage.h"
#include "pipeline/PageWalkUtilities.h"
#include "pipeline/RecoveredCells.h"
#include "pipeline/StatementDecision.h"

namespace vx {

ExtractionResult assembleTables(const ExtractionPipeline& pipeline, std::vector<Page> pages,
                                std::vector<PageReport> reports, const std::string& sourceName,
                                std::map<int, ExtractionPipeline::DeferredGrid> deferredGrids,
                                const std::map<int, std::vector<RulingLine>>& pageRulings,
                                const std::map<int, double>& pageAspectRatios,
                                std::stop_token stop) {
    checkCancellation(stop);
    RecoveredCells::takeOverRecoveredCells(pipeline, pages, stop);
    // Skews are measured on the tables as the page walk built them, before any
    // stage re-cuts or merges them.
    const auto skews = PageWalk::tableSkewsOfPages(pages);

    auto furnitureMetadata =
        FurnitureStage::runFurnitureStage(pipeline, pages, reports, deferredGrids, stop);
    traceDocumentStage(pipeline.options, "furniture", pages, {});

    // Header detection and the continuation callback share this one state; the questions left
    // pending in it go into the build inputs below.
    AssemblyQuestions::State questions;
    HeaderRowStage::detectHeaderRows(pages, deferredGrids, pipeline, questions, stop);

    ContinuationStage::runContinuationStages(
        pipeline, pages, skews,
        [&](const ExtractedTable& previous, const ExtractedTable& next) {
            return AssemblyQuestions::askTableContinuation(pipeline, previous, next, questions,
                                                           stop);
        },
        stop);

    AssemblyQuestions::DocumentKind kind =
        AssemblyQuestions::decideDocumentKind(pipeline, pages, stop);
    ColumnRoleStage::classifyColumnRoles(pages, kind.documentType, pipeline, stop);
    // Needs the column roles as evidence, and must come before the inputs are filled because it
    // may change the document type they copy.
    StatementDecision::decideStatement(pages, kind, pipeline.options);

    // From here on pages, reports and the pending questions are moved from and must not be read
    // again.
    DocumentBuild::Inputs inputs{
        std::move(pages), std::move(reports), std::move(questions.pendingQuestions),
        sourceName,       kind.documentType,  std::move(furnitureMetadata),
        pageRulings,      pageAspectRatios,   skews};
    return DocumentBuild::buildDocument(std::move(inputs), pipeline.options, nullptr,
                                        std::move(stop));
}

} // namespace vx
