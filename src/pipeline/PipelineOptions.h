#pragma once

// Every setting of one reading of a document. A plain value: candidate readings
// each get their own modified copy. Both callbacks may be called from any
// thread that runs the reading.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ocr/PPOCRv6Reader.h"
#include "pipeline/ColumnRoleClassifier.h"
#include "pipeline/PipelineTrace.h"
#include "statement/DateOrder.h"

namespace vx {

// The developer switches of a scored run: which candidates it reads, whether
// a complete default reading ends it, at which level the readings compete,
// whether ambiguous rows are kept, and how it is logged and shared.
struct CandidateRunSwitches {
    bool debug = false;              // VX_CANDIDATES_DEBUG present
    bool pageSearchLog = false;      // VX_CANDIDATES_DEBUG exactly "2"
    std::optional<std::string> only; // VX_CANDIDATES_ONLY
    bool speculate = true;           // VX_CANDIDATES_SPECULATE not "0"
    bool share = true;               // VX_CANDIDATES_SHARE not "0"
    bool full = false;               // VX_CANDIDATES_FULL present
    bool documentLevel = false;      // VX_CANDIDATES_LEVEL exactly "document"
    bool noVeto = false;             // VX_CANDIDATES_NO_VETO present

    friend bool operator==(const CandidateRunSwitches&, const CandidateRunSwitches&) = default;
};

// The settings of one reading. The reasons for the numeric defaults are not
// recorded.
struct PipelineOptions {
    // Pages are drawn at 300 dpi, their longer side at most maxRenderSide
    // pixels.
    double renderScale = 300.0 / 72.0;
    double maxRenderSide = 7016;
    // The PP-OCR reader shared by every reading, or none.
    std::shared_ptr<const PPOCRv6Reader> ppocr;
    // Without `ppocr`: the process-wide reader, its models loaded only when a
    // page first needs it (PPOCRv6Reader::shared()), so that a text-layer
    // document never waits for them. See ppocrReaderOf.
    bool ppocrShared = false;
    // For a reading without PP-OCR beside readings with it: their `ppocr`
    // and `ppocrShared`. A page's preparation is shared by the readings,
    // whichever asks first, and reads their lines beside its recognition.
    std::shared_ptr<const PPOCRv6Reader> othersPPOCR;
    bool othersPPOCRShared = false;
    // A page's preparation starts the PP-OCR lines of `othersPPOCR` beside
    // its recognition also for a reading that reads without PP-OCR, so that
    // they are at hand when the readings that use them ask. When the lines
    // are read changes, not what they are.
    bool ppocrAlongsideEveryReading = true;
    bool ppocrFillOnly = false;
    bool detectPageFurniture = true;
    bool dropRotatedText = true;
    bool useVisionRegions = true;
    bool fastMode = false;
    bool skipBlankRecoveryCells = true;
    // A header found with less confidence than this is asked about, up to
    // maxColumnRoleQuestions column-role questions a reading.
    double headerConfidenceToAsk = 0.6;
    int maxColumnRoleQuestions = 6;
    // The recogniser reads no text lower than this share of the page.
    std::optional<double> minimumTextHeightFraction = 0.004;
    ColumnRoleClassifier::Mode columnRoleMode = ColumnRoleClassifier::Mode::union_;
    // The one switch of the date carry-down (StatementRules::carryDatesDown),
    // within a table and over page breaks alike.
    bool carryForwardDates = true;
    std::optional<std::string> gridPreference;
    bool isAlternativeReading = false;
    bool scoredCandidates = true;
    // Over scoredCandidates, a developer's say whether the document is read by
    // scored candidates: true runs them, false does not.
    std::optional<bool> scoredCandidatesForced;
    CandidateRunSwitches candidateRun;
    bool detectOrientation = true;
    bool rectifyImages = true;
    bool imageRulings = true;
    bool splitLeadColumn = true;
    bool tightenOCRBoxes = false;
    // A page whose median text is lower than this many pixels is enlarged, by
    // at most maxUpscale and to at most maxImageSide pixels a side.
    double minTextPixels = 22;
    double maxUpscale = 3;
    int maxImageSide = 9000;
    // A text layer is kept when it agrees with the recognised text at least
    // this much; a page whose images cover at least scanCoverage of it is a
    // scan.
    double minTextLayerAgreement = 0.6;
    double scanCoverage = 0.5;
    bool useVisionTables = true;
    std::vector<std::string> languages;
    // Empty cells read again: this many at once, at the first scale (and at
    // the second to agree with it under recoveryConsensus), at most
    // maxRecoveryCellsPerColumn a column, kept with at least
    // recoveryMinConfidence.
    int recoveryPerBatch = 1;
    std::pair<double, double> recoveryScales{4.0, 6.0};
    std::vector<std::string> customWords = defaultCustomWords();
    // Called after each page with the pages finished and the page count.
    std::function<void(int done, int total)> progress;
    bool useLanguageCorrection = true;
    bool recoverEmptyCells = true;
    int maxRecoveryCellsPerColumn = 80;
    double recoveryMinConfidence = 0.5;
    bool recoveryConsensus = true;
    std::function<void(const PipelineTrace&)> trace;
    // The user's stored date order: the scored run reads the dates of every
    // reading in it where a statement's own dates leave the order open.
    DateOrderPreference dateOrder = DateOrderPreference::automatic;

    // The custom vocabulary handed to text recognition by default.
    static const std::vector<std::string>& defaultCustomWords();

    // Callbacks cannot be compared: they count as equal when both are set or
    // both are absent; every other field compares by value.
    friend bool operator==(const PipelineOptions& a, const PipelineOptions& b);
};

// The defaults, with the developer switches the process environment sets:
// VX_CANDIDATES ("1" forces scored candidates, "0" forbids them) and the
// scored run's VX_CANDIDATES_* switches (candidateRunSwitchesFromEnvironment).
PipelineOptions defaultPipelineOptions();

// The reader the options name: `ppocr`, else with `ppocrShared` the process-wide
// reader (loaded on the first call, once, from any thread), else none.
std::shared_ptr<const PPOCRv6Reader> ppocrReaderOf(const PipelineOptions& options);
// Whether the options name a reader, or the process-wide one whose models are
// in place (PPOCRv6Reader::sharedMayLoad): a reading plans on it without
// waiting for its models to load.
bool mayReadWithPPOCR(const PipelineOptions& options);

} // namespace vx
