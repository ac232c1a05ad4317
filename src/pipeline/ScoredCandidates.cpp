#include "pipeline/ScoredCandidates.h"

#include <exception>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/RuleSwitch.h"
#include "ingest/PDFFonts.h"
#include "ingest/PDFPageScanner.h"
#include "ingest/Utf16.h"
#include "platform/concurrency/Slots.h"
#include "platform/concurrency/Tasks.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/pdf/SystemFont.h"
#include "platform/text/Text.h"
#include "templates/TemplateRegistry.h"

namespace vx {

namespace ScoredCandidates {

namespace {

// More characters than this on a page's text layer make a PDF a text document.
constexpr int scannedPageTextLimit = 19;

// A damaged page is empty too, but no scan: there is no picture to recognise.
bool pageLooksEmpty(const pdf::PdfDocument& document, int page) {
    if (!document.isReadable(page))
        return false;
    const std::string text = ingest::toUtf8(document.pageText(page).text);
    return text::graphemeCount(text::trimWhitespace(text)) <= scannedPageTextLimit;
}

// Whether the file looks scanned, with the document opened to tell when it
// is one the reading can go on with.
struct ScanLook {
    bool scanned = false;
    std::shared_ptr<const pdf::PdfDocument> document;
    // Gets ready what the page readings need first.
    std::jthread preparation;
};

// Gets ready, on a thread of its own while the file is looked at, what the
// page readings would each wait for when they first need it: the pattern the
// content's amounts are matched with, and the installed fonts that stand in
// for the first page's fonts without widths, the first of which loads the
// system's font configuration. Then what the assembly would wait for after
// the pages: the statement templates.
std::jthread prepareReading(const pdf::PdfDocument& document) {
    return spawnThread([names = PDFFonts::fallbackFontNames({&document, 0})](std::stop_token) {
        try {
            PDFPageScanner::moneyTokenPattern();
            for (const std::string& name : names)
                pdf::SystemFont::find(name);
            if (RuleSwitch::isRuleEnabled(Rule::templateExtraction))
                TemplateRegistry::shared();
        } catch (...) {
            // The readings get ready what is missing.
        }
    });
}

ScanLook lookAtFile(const std::filesystem::path& path, bool preparing) {
    if (!ExtractionEntry::readsAsPDF(path))
        return {true, nullptr, {}};
    auto document = std::make_shared<const pdf::PdfDocument>(pdf::PdfDocument::openFile(path));
    if (document->status() != pdf::OpenStatus::open)
        return {false, nullptr, {}};
    if (document->pageCount() == 0)
        return {true, nullptr, {}};
    std::jthread preparation = preparing ? prepareReading(*document) : std::jthread{};
    if (!pageLooksEmpty(*document, 0))
        return {false, std::move(document), std::move(preparation)};
    const bool scanned = document->pageCount() == 1 || pageLooksEmpty(*document, 1);
    return {scanned, std::move(document), std::move(preparation)};
}

enum class Source { grid, words };

CandidateReading candidateReading(std::string name, PipelineOptions options, Source source) {
    options.isAlternativeReading = true;
    return {std::move(name), std::move(options), {}, source == Source::words};
}

} // namespace

bool looksScanned(const std::filesystem::path& path) {
    return lookAtFile(path, false).scanned;
}

std::vector<CandidateReading> candidateReadings(const PipelineOptions& base, bool scanned) {
    std::vector<CandidateReading> candidates;
    for (const char* grid : {"builder", "vision"}) {
        PipelineOptions options = base;
        options.gridPreference = grid;
        candidates.push_back(
            candidateReading(std::string("grid=") + grid, std::move(options), Source::grid));
    }
    // Only a scanned document asks whether there is a reader; its models are
    // loaded once a page needs them.
    if (scanned && mayReadWithPPOCR(base)) {
        PipelineOptions visionWords = base;
        visionWords.othersPPOCR = base.ppocr;
        visionWords.othersPPOCRShared = base.ppocrShared;
        visionWords.ppocr = nullptr;
        visionWords.ppocrShared = false;
        visionWords.gridPreference = "";
        candidates.push_back(
            candidateReading("words=vision", std::move(visionWords), Source::words));
        if (base.ppocrFillOnly) {
            PipelineOptions ppocrWords = base;
            ppocrWords.ppocrFillOnly = false;
            ppocrWords.gridPreference = "";
            candidates.push_back(
                candidateReading("words=ppocr", std::move(ppocrWords), Source::words));
        }
    }
    return candidates;
}

std::vector<CandidateReading> selectCandidates(std::vector<CandidateReading> candidates,
                                               const std::optional<std::string>& only) {
    if (!only)
        return candidates;
    std::vector<std::string> keys;
    std::size_t start = 0;
    while (start <= only->size()) {
        const std::size_t comma = only->find(',', start);
        const std::size_t end = comma == std::string::npos ? only->size() : comma;
        if (end > start)
            keys.push_back(only->substr(start, end - start) + "=");
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    if (keys.empty())
        return candidates;
    std::vector<CandidateReading> kept;
    for (auto& candidate : candidates) {
        for (const auto& key : keys) {
            if (candidate.name.rfind(key, 0) == 0) {
                kept.push_back(std::move(candidate));
                break;
            }
        }
    }
    return kept;
}

std::vector<std::string> readingIdentifiers(int candidateCount) {
    std::vector<std::string> identifiers{"base"};
    for (int i = 0; i < candidateCount; ++i)
        identifiers.push_back("variant-" + std::to_string(i));
    return identifiers;
}

} // namespace ScoredCandidates

void SpeculativeTasks::store(std::vector<std::shared_ptr<Task>> tasks) {
    std::scoped_lock guard(lock_);
    tasks_ = std::move(tasks);
}

std::vector<std::shared_ptr<SpeculativeTasks::Task>> SpeculativeTasks::tasks() const {
    std::scoped_lock guard(lock_);
    return tasks_;
}

void SpeculativeTasks::cancelAll() {
    std::vector<std::shared_ptr<Task>> taken;
    {
        std::scoped_lock guard(lock_);
        taken.swap(tasks_);
    }
    for (const auto& task : taken)
        task->stop.request_stop();
}

namespace {

// One candidate reading: its own copy of the pipeline under its identifier, its
// rules bound for the whole reading. A failure retires the identifier at once
// and gives no result.
std::optional<ExtractionResult> runCandidateReading(const CandidateReading& candidate,
                                                    ExtractionPipeline pipeline,
                                                    const std::filesystem::path& path,
                                                    const SingleReading& reading,
                                                    std::stop_token stop) noexcept {
    try {
        return RuleSwitch::withRulesOff(candidate.off,
                                        [&] { return reading(pipeline, path, std::move(stop)); });
    } catch (...) {
        if (pipeline.shared) {
            try {
                pipeline.shared->cancelReading(pipeline.readingID);
            } catch (...) {
                // Only allocation can fail; the reading is retired again when the run ends.
            }
        }
        return std::nullopt;
    }
}

// However the run is left: the speculative readings are asked to stop, every
// candidate identifier is retired, and every reading thread is joined.
class CandidateRunEnd {
public:
    CandidateRunEnd(SpeculativeTasks& speculative,
                    const std::vector<std::shared_ptr<SpeculativeTasks::Task>>& started,
                    const ExtractionPipeline& base, const std::vector<std::string>& identifiers)
        : speculative_(speculative)
        , started_(started)
        , base_(base)
        , identifiers_(identifiers) {}
    ~CandidateRunEnd() {
        speculative_.cancelAll();
        for (const auto& task : started_)
            task->stop.request_stop();
        if (base_.shared) {
            for (std::size_t i = 1; i < identifiers_.size(); ++i) {
                try {
                    base_.shared->cancelReading(identifiers_[i]);
                } catch (...) {
                    // Only allocation can fail; the shared work goes with the run.
                }
            }
        }
        for (const auto& task : started_) {
            if (task->thread.joinable())
                task->thread.join();
        }
    }
    CandidateRunEnd(const CandidateRunEnd&) = delete;
    CandidateRunEnd& operator=(const CandidateRunEnd&) = delete;

private:
    SpeculativeTasks& speculative_;
    const std::vector<std::shared_ptr<SpeculativeTasks::Task>>& started_;
    const ExtractionPipeline& base_;
    const std::vector<std::string>& identifiers_;
};

// A document is not safe to use from two readings at once: a candidate
// reading gets a copy of the one opened to look at the file, which shares its
// bytes rather than reading the file again, or opens the file itself.
ExtractionPipeline candidatePipeline(const ExtractionPipeline& base,
                                     const CandidateReading& candidate,
                                     const std::string& identifier,
                                     const std::shared_ptr<const pdf::PdfDocument>& opened) {
    ExtractionPipeline pipeline = base;
    pipeline.options = candidate.options;
    pipeline.readingID = identifier;
    pipeline.openedDocument =
        opened ? std::make_shared<const pdf::PdfDocument>(opened->reopened()) : nullptr;
    return pipeline;
}

} // namespace

ExtractionResult runScoredCandidates(const std::filesystem::path& path,
                                     const ExtractionPipeline& pipeline, std::stop_token stop) {
    return runScoredCandidates(path, pipeline, std::move(stop), pipeline.options.candidateRun);
}

ExtractionResult runScoredCandidates(const std::filesystem::path& path,
                                     const ExtractionPipeline& pipeline, std::stop_token stop,
                                     const CandidateRunSwitches& switches,
                                     const SingleReading& reading,
                                     const CandidateDebugWriter& write) {
    StageLog stageLog;
    const auto start = stageLog.now();
    ScoredCandidates::ScanLook look = ScoredCandidates::lookAtFile(path, true);
    const bool scanned = look.scanned;
    const auto candidates = ScoredCandidates::selectCandidates(
        ScoredCandidates::candidateReadings(pipeline.options, scanned), switches.only);
    const bool speculate = scanned && switches.speculate;
    const auto identifiers =
        ScoredCandidates::readingIdentifiers(static_cast<int>(candidates.size()));

    ExtractionPipeline base = pipeline;
    base.readingID = identifiers.front();
    if (switches.share) {
        base.shared = std::make_shared<SharedWork>();
        base.shared->registerReadings(identifiers);
    }

    SpeculativeTasks speculative;
    std::vector<std::shared_ptr<SpeculativeTasks::Task>> started;
    const CandidateRunEnd runEnd(speculative, started, base, identifiers);
    const std::stop_callback onStop(stop, [&speculative] { speculative.cancelAll(); });

    if (speculate) {
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            auto task = std::make_shared<SpeculativeTasks::Task>();
            SpeculativeTasks::Task* slot = task.get();
            task->thread = spawnThread([slot, &candidate = candidates[i],
                                        readingPipeline = candidatePipeline(
                                            base, candidates[i], identifiers[i + 1], look.document),
                                        path, reading](std::stop_token token) {
                slot->result = runCandidateReading(candidate, readingPipeline, path, reading,
                                                   std::move(token));
            });
            task->stop = task->thread.get_stop_source();
            started.push_back(std::move(task));
        }
        speculative.store(started);
        if (stop.stop_requested()) {
            speculative.cancelAll();
            throw Cancelled();
        }
    }

    ExtractionResult defaultResult;
    // The default reading goes on with the document opened to look at the
    // file. Candidate readings that start after it each get a copy of a
    // fresh copy, so that the default reading's copy goes with what it holds.
    base.openedDocument = std::move(look.document);
    std::shared_ptr<const pdf::PdfDocument> opened;
    try {
        defaultResult = reading(base, path, stop);
        if (base.openedDocument && !speculate && !candidates.empty())
            opened = std::make_shared<const pdf::PdfDocument>(base.openedDocument->reopened());
        base.openedDocument = nullptr;
    } catch (...) {
        if (base.shared)
            base.shared->cancelReading(identifiers.front());
        speculative.cancelAll();
        throw;
    }
    throwIfCancelled(stop);
    logStage("default", stageLog, start);

    const std::string documentName = path.filename().string();
    const auto assessment = gateDefaultReading(defaultResult, pipeline.options.dateOrder, switches,
                                               documentName, write);
    if (!assessment) {
        speculative.cancelAll();
        return defaultResult;
    }

    std::vector<std::pair<int, ExtractionResult>> gathered;
    if (speculate) {
        const auto tasks = speculative.tasks();
        for (std::size_t i = 0; i < tasks.size(); ++i) {
            throwIfCancelled(stop);
            tasks[i]->thread.join();
            if (tasks[i]->result)
                gathered.emplace_back(static_cast<int>(i), std::move(*tasks[i]->result));
        }
    } else {
        const int count = static_cast<int>(candidates.size());
        Slots<std::optional<ExtractionResult>> results(count);
        TaskGroup group;
        for (int i = 0; i < count; ++i) {
            group.run([&, i] {
                throwIfCancelled(stop);
                const auto& candidate = candidates[static_cast<std::size_t>(i)];
                results.store(
                    runCandidateReading(
                        candidate,
                        candidatePipeline(base, candidate,
                                          identifiers[static_cast<std::size_t>(i) + 1], opened),
                        path, reading, stop),
                    i);
            });
        }
        group.wait();
        for (int i = 0; i < count; ++i) {
            if (auto result = results.take(i))
                gathered.emplace_back(i, std::move(*result));
        }
    }
    // The word readings were planned on the reader's models being in place;
    // when they would not load, those readings read as the default one did.
    if (scanned && !ppocrReaderOf(pipeline.options))
        std::erase_if(gathered, [&candidates](const auto& entry) {
            return candidates[static_cast<std::size_t>(entry.first)].readsWords;
        });
    throwIfCancelled(stop);
    logStage("readings", stageLog, start);

    std::vector<std::string> names;
    for (const auto& candidate : candidates)
        names.push_back(candidate.name);
    CompositionContext context;
    context.switches = switches;
    context.stageLog = &stageLog;
    context.start = start;
    context.documentName = documentName;
    context.shared = base.shared.get();
    context.write = write;
    return composeBestReading(defaultResult, *assessment, names, gathered, context, stop).result;
}

} // namespace vx
