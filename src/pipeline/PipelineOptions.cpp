/*
 * Supplies the default settings of a reading, compares two sets of settings, and finds the PP-OCR
 * reader a set names. Defaults come from the member initialisers, over which
 * defaultPipelineOptions lays the developer switches of the environment. The two PP-OCR functions
 * decide by the same order of precedence, but only ppocrReaderOf asks for the shared reader
 * itself.
 */
#include "pipeline/PipelineOptions.h"

#include <cstdlib>
#include <tuple>

#include "core/Lexicon.h"
#include "pipeline/ExtractionEntry.h"
#include "pipeline/ReadingComposition.h"

namespace vx {

namespace {

// The tuple holds references into `o`, so it must not outlive it. A field added here must itself
// be comparable; `ppocr` compares by pointer, so two separately made readers differ.
auto settings(const PipelineOptions& o) {
    return std::tie(
        o.renderScale, o.maxRenderSide, o.ppocr, o.ppocrShared, o.ppocrAlongsideEveryReading,
        o.ppocrFillOnly, o.detectPageFurniture, o.dropRotatedText, o.useVisionRegions, o.fastMode,
        o.skipBlankRecoveryCells, o.headerConfidenceToAsk, o.maxColumnRoleQuestions,
        o.minimumTextHeightFraction, o.columnRoleMode, o.carryForwardDates, o.gridPreference,
        o.isAlternativeReading, o.scoredCandidates, o.scoredCandidatesForced, o.candidateRun,
        o.detectOrientation, o.rectifyImages, o.imageRulings, o.splitLeadColumn, o.tightenOCRBoxes,
        o.minTextPixels, o.maxUpscale, o.maxImageSide, o.minTextLayerAgreement, o.scanCoverage,
        o.useVisionTables, o.languages, o.recoveryPerBatch, o.recoveryScales, o.customWords,
        o.useLanguageCorrection, o.recoverEmptyCells, o.maxRecoveryCellsPerColumn,
        o.recoveryMinConfidence, o.recoveryConsensus, o.dateOrder);
}

} // namespace

const std::vector<std::string>& PipelineOptions::defaultCustomWords() {
    // Built once on the first call, even with several threads calling, so the returned reference
    // stays valid for later callers.
    static const std::vector<std::string> words = [] {
        std::vector<std::string> printed;
        for (const auto& phrase : Lexicon::phrases(Lexicon::Term::recognitionWord))
            printed.emplace_back(phrase.printed);
        return printed;
    }();
    return words;
}

bool operator==(const PipelineOptions& a, const PipelineOptions& b) {
    return settings(a) == settings(b) &&
           static_cast<bool>(a.progress) == static_cast<bool>(b.progress) &&
           static_cast<bool>(a.trace) == static_cast<bool>(b.trace);
}

PipelineOptions defaultPipelineOptions() {
    PipelineOptions options;
    // Stays empty when the variable is not set, which keeps "not set" apart from "set to an empty
    // text".
    std::optional<std::string> candidates;
    if (const char* value = std::getenv("VX_CANDIDATES"))
        candidates = value;
    options.scoredCandidatesForced = ExtractionEntry::scoredCandidatesForcedBy(candidates);
    options.candidateRun = candidateRunSwitchesFromEnvironment();
    return options;
}

std::shared_ptr<const PPOCRv6Reader> ppocrReaderOf(const PipelineOptions& options) {
    if (options.ppocr || !options.ppocrShared)
        return options.ppocr;
    // The process-wide reader outlives every reading; the pointer only borrows it.
    if (const PPOCRv6Reader* reader = PPOCRv6Reader::shared())
        return std::shared_ptr<const PPOCRv6Reader>(std::shared_ptr<void>(), reader);
    return nullptr;
}

// Must keep the same precedence as ppocrReaderOf, or a reading would plan on a reader it does not
// get.
bool mayReadWithPPOCR(const PipelineOptions& options) {
    if (options.ppocr || !options.ppocrShared)
        return options.ppocr != nullptr;
    return PPOCRv6Reader::sharedMayLoad();
}

} // namespace vx
