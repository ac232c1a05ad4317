#include "pipeline/PDFPageReading.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <exception>
#include <mutex>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "columns/TextLayerRefill.h"
#include "core/DecimalText.h"
#include "core/RuleSwitch.h"
#include "ingest/PDFPageInspector.h"
#include "ingest/PDFTextLayerExtractor.h"
#include "ingest/RecognisedTextLayer.h"
#include "ingest/TextLayerQuality.h"
#include "ingest/Utf16.h"
#include "pipeline/DefaultTables.h"
#include "pipeline/OwnedPdfPage.h"
#include "pipeline/PageImages.h"
#include "pipeline/PageWalkUtilities.h"
#include "pipeline/PipelineError.h"
#include "pipeline/ScanPreparation.h"
#include "pipeline/ScannedPage.h"
#include "pipeline/TableAssembly.h"
#include "pipeline/TextLayerPage.h"
#include "pipeline/TurnedPage.h"
#include "platform/concurrency/TaskLocal.h"
#include "platform/concurrency/Tasks.h"

namespace vx {

namespace {

using Prepared = ExtractionPipeline::Prepared;
using Verdict = TextLayerQuality::Verdict;
using Clock = std::chrono::steady_clock;

template <typename T> bool holds(const Verdict& verdict) {
    return std::holds_alternative<T>(verdict);
}

// A page the document lists but cannot hand out (its page object is missing
// or broken) stays in the document as a page nothing could be read from, so
// that its loss is shown rather than hidden.
std::pair<Page, PageReport> unreadablePage(int index) {
    Page page = makePage(index, TextSource::textLayer, {}, {}, PageRole::unknown,
                         {BoundingBox{0, 0, 1, 1}}, {});
    PageReport report;
    report.page = index;
    report.route = std::string(unreadablePageRoute);
    report.textLayerVerdict = TextLayerQuality::verdictText(
        TextLayerQuality::textLayerVerdict(TextLayerQuality::measureTextLayer("", 0)));
    return {std::move(page), std::move(report)};
}

// A drawing of the page that left out an image too large to draw gave no
// picture; the report says so after the route.
void noteLeftOutImages(const pdf::PdfDocument& document, int index, PageReport& report) {
    if (!document.leftOutImages(index))
        return;
    const std::string note = "an image too large to draw was left out";
    if (report.route.ends_with(']'))
        report.route.insert(report.route.size() - 1, ", " + note);
    else
        report.route += " [" + note + "]";
}

using MemoryHold = std::shared_ptr<const PageMemoryBudget::Hold>;

// A page prepared for recognition with its hold on the page memory, taken
// before the page is drawn. Shared by the readings of a document, the hold
// lasts until every reading has finished the page.
struct HeldPreparation {
    std::optional<Prepared> prepared;
    MemoryHold hold;
};

// The prepared page under `key`, computed once for every reading that shares
// work, or directly for a lone reading. The work holds its own share of the
// document and its own copy of the options.
HeldPreparation
sharedPreparation(const ExtractionPipeline& pipeline, const std::string& key,
                  std::function<std::optional<Prepared>(const pdf::PdfPage&, const PipelineOptions&,
                                                        std::stop_token)>
                      prepare,
                  const OwnedPdfPage& page, int index, std::stop_token stop) {
    using Carried = SharedWork::Unchecked<HeldPreparation>;
    const PipelineOptions options = pipeline.options;
    const PageMemoryShare memory = pageMemoryShare(pipeline);
    return sharedValue<Carried>(
               pipeline, [&key] { return key; },
               [page, index, options, memory,
                prepare = std::move(prepare)](std::stop_token workStop) {
                   const pdf::PdfPage drawn = page.page();
                   const auto size = PDFPageInspector::renderedSize(
                       drawn, ScanPreparation::pageRenderScale(drawn, options));
                   MemoryHold hold = memory.hold(index, size ? size->width : 0,
                                                 size ? size->height : 0, workStop);
                   return Carried{{prepare(drawn, options, std::move(workStop)), std::move(hold)}};
               },
               std::move(stop))
        .value;
}

std::string agreementReason(double agreement) {
    return "OCR agreement " + std::to_string(static_cast<long long>(std::trunc(agreement * 100))) +
           "%";
}

// The reading of one page, by its text layer or by OCR of its rendering,
// from a document no other page reading uses meanwhile.
struct PageReading {
    const ExtractionPipeline& pipeline;
    bool selectiveRecovery;
    std::stop_token stop;

    std::pair<Page, PageReport> read(const std::shared_ptr<const pdf::PdfDocument>& document,
                                     int index, TextLayerPageInputs& inputs) const {
        const PipelineOptions& options = pipeline.options;
        const OwnedPdfPage owned{document, index};
        const pdf::PdfPage page = owned.page();
        const pdf::PageText& pageText = document->pageText(index);
        const std::string text = ingest::toUtf8(pageText.text);
        const double coverage = PDFPageInspector::largestImageShare(page);
        const bool recognised = RecognisedTextLayer::isRecognisedTextLayer(
            RecognisedTextLayer::invisibleShare(pageText), coverage, options.scanCoverage);
        const TextLayerQuality quality = TextLayerQuality::measureTextLayer(text, coverage);
        const Verdict verdict = TextLayerQuality::textLayerVerdict(quality);
        std::optional<Prepared> prepared;
        // Kept until the page is read, like the picture the check drew.
        MemoryHold checkHold;
        std::optional<double> agreement;
        Verdict final = verdict;

        const PageRouteChoice choice = choosePageRoute(verdict, coverage, options);
        bool useTextLayer = holds<TextLayerQuality::Trustworthy>(verdict);
        if (choice == PageRouteChoice::scanCheck) {
            HeldPreparation held = sharedPreparation(
                pipeline, SharedWorkKeys::route(index),
                [index](const pdf::PdfPage& work, const PipelineOptions& workOptions,
                        std::stop_token workStop) {
                    return PageImages::renderAndPreparePage(work, workOptions, index,
                                                            std::move(workStop));
                },
                owned, index, stop);
            prepared = std::move(held.prepared);
            checkHold = std::move(held.hold);
            if (prepared) {
                agreement =
                    TextAgreement::textAgreementRatio(text, joinedText(prepared->ocr.fragments));
                useTextLayer = *agreement >= options.minTextLayerAgreement;
                if (!useTextLayer)
                    final = TextLayerQuality::NeedsOCR{agreementReason(*agreement)};
            }
        }

        auto read = useTextLayer
                        ? buildTextLayerPage(pipeline, owned, index, quality, coverage, agreement,
                                             prepared, selectiveRecovery, inputs, stop, recognised)
                        : readByOCR(owned, index, text, quality, coverage, verdict, final,
                                    agreement, std::move(prepared));
        noteLeftOutImages(*document, index, read.second);
        return read;
    }

    std::pair<Page, PageReport> readByOCR(const OwnedPdfPage& owned, int index,
                                          const std::string& text, const TextLayerQuality& quality,
                                          double coverage, const Verdict& verdict,
                                          const Verdict& final, std::optional<double> agreement,
                                          std::optional<Prepared> prepared) const {
        const PipelineOptions& options = pipeline.options;
        std::optional<OCRPageResult> earlier;
        if (prepared && prepared->upscale == 1)
            earlier = prepared->ocr;
        // With a minimum text height the page is recognised again under it,
        // from the scan check's picture and readings where they serve.
        std::shared_ptr<ExtractionPipeline::PreparedPicture> drawn;
        if (options.minimumTextHeightFraction) {
            if (prepared)
                drawn = std::move(prepared->picture);
            prepared.reset();
        }
        const bool rectify = text.empty();
        if (rectify && prepared && options.rectifyImages)
            prepared.reset();
        // Kept until the page is read from its picture.
        MemoryHold hold;
        if (!prepared) {
            HeldPreparation held = sharedPreparation(
                pipeline, SharedWorkKeys::ocr(index),
                [index, earlier, rectify, drawn, alongside = ppocrAlongside(pipeline, index)](
                    const pdf::PdfPage& work, const PipelineOptions& workOptions,
                    std::stop_token workStop) {
                    return PageImages::renderAndPrepareForOCR(work, workOptions, index, earlier,
                                                              rectify, std::move(workStop), drawn,
                                                              alongside);
                },
                owned, index, stop);
            prepared = std::move(held.prepared);
            hold = std::move(held.hold);
        }

        std::string route =
            text.empty()
                ? "ocr"
                : "ocr (text layer rejected: " + TextLayerQuality::verdictText(final) + ")";
        if (prepared)
            route = ScanPreparation::routeText(route, *prepared);
        const OCRPageResult ocr = prepared ? prepared->ocr : OCRPageResult({}, {}, 1, std::nullopt);
        const std::optional<Image> image =
            prepared ? std::optional<Image>(prepared->image) : std::nullopt;
        auto [pageValue, report] =
            readScannedPage(pipeline, ocr, image, index, route,
                            TextLayerQuality::verdictText(verdict), coverage, stop);
        const int turns = prepared ? prepared->turns : 0;
        if (turns != 0)
            pageValue = TurnedPage::unrotatePage(pageValue, turns);
        if (prepared)
            ScanPreparation::recordGeometry(report, *prepared);

        if (!text.empty()) {
            // Money cells OCR left empty take the value the text layer prints there.
            const auto layer =
                PDFTextLayerExtractor::extractTextLayerFragments(owned.page(), index);
            const auto displayed =
                TurnedPage::unrotateFragments(layer, owned.rotationQuarterTurns());
            report.recoveredCells +=
                TextLayerRefill::refillFromTextLayer(pageValue.tables, displayed);
        }
        report.agreementWithOCR = agreement;

        if (options.trace) {
            PipelineTrace trace;
            trace.stage = "route";
            trace.page = index;
            trace.pages = {pageValue};
            trace.info = {{"verdict", TextLayerQuality::verdictText(verdict)},
                          {"final", TextLayerQuality::verdictText(final)},
                          {"turns", std::to_string(turns)},
                          {"upscale", decimalText(prepared ? prepared->upscale : 1.0)},
                          {"chars", std::to_string(quality.characterCount)}};
            trace.image = image;
            options.trace(trace);
        }
        return {std::move(pageValue), std::move(report)};
    }
};

// Open copies of the reading's document, one for each page read at once: the
// document is not safe to use from two threads. A page reading borrows one and
// gives it back; a copy that work shared with other readings still holds is
// not lent again, and another copy is opened when none is free.
class LentDocuments {
public:
    explicit LentDocuments(std::shared_ptr<const pdf::PdfDocument> first)
        : first_(first) {
        idle_.push_back(std::move(first));
    }

    std::shared_ptr<const pdf::PdfDocument> borrow() {
        {
            const std::scoped_lock lock(mutex_);
            if (!idle_.empty()) {
                auto document = std::move(idle_.back());
                idle_.pop_back();
                return document;
            }
        }
        return std::make_shared<const pdf::PdfDocument>(first_->reopened());
    }

    void giveBack(std::shared_ptr<const pdf::PdfDocument> document) {
        if (document.use_count() != 1)
            return;
        const std::scoped_lock lock(mutex_);
        idle_.push_back(std::move(document));
    }

    // Closes the copies at once, one for each thread of the pool: each one's
    // page text and objects take milliseconds to free.
    void closeAll() {
        first_.reset();
        parallelForIsolated(0, static_cast<int>(idle_.size()),
                            [this](int i) { idle_[static_cast<std::size_t>(i)].reset(); });
        idle_.clear();
    }

private:
    // Kept for opening copies: its bytes never change, whoever uses it.
    std::shared_ptr<const pdf::PdfDocument> first_;
    std::mutex mutex_;
    std::vector<std::shared_ptr<const pdf::PdfDocument>> idle_;
};

// What one page reading leaves for the document: its page and report, its
// inputs to table assembly, or how it failed.
struct PageSlot {
    std::optional<std::pair<Page, PageReport>> read;
    bool fetched = false;
    TextLayerPageInputs inputs;
    std::exception_ptr failure;
};

} // namespace

PageRouteChoice choosePageRoute(const TextLayerQuality::Verdict& verdict, double imageCoverage,
                                const PipelineOptions& options) {
    if (holds<TextLayerQuality::NeedsOCR>(verdict))
        return PageRouteChoice::ocr;
    if (holds<TextLayerQuality::Uncertain>(verdict))
        return PageRouteChoice::scanCheck;
    // A page mostly image is checked even with a good text layer, unless a
    // fast reading without recognition was asked for.
    const bool check =
        imageCoverage >= options.scanCoverage &&
        (!RuleSwitch::isRuleEnabled(Rule::fastReadingSkipsScanCheck) ||
         (!options.fastMode && (options.useVisionRegions || options.useVisionTables)));
    return check ? PageRouteChoice::scanCheck : PageRouteChoice::textLayer;
}

ExtractionResult extractPDF(const ExtractionPipeline& pipeline,
                            std::shared_ptr<const pdf::PdfDocument> document,
                            const std::string& name, std::stop_token stop) {
    const int count = document ? document->pageCount() : 0;
    if (count < 1)
        throw PipelineError(PipelineError::Case::unreadable, name);
    if (count > maxDocumentPages)
        throw PipelineError(PipelineError::Case::tooManyPages, name);
    const DefaultTables::DocumentExit release(pipeline, count);

    const bool selectiveRecovery = RuleSwitch::isRuleEnabled(Rule::selectiveCellRecovery);
    const PageReading reading{pipeline, selectiveRecovery, stop};
    std::optional<LentDocuments> documents(std::in_place, std::move(document));
    PageWalk::PagesReportedInOrder progress(pipeline.options, count, stop);
    std::vector<PageSlot> slots(static_cast<std::size_t>(count));
    std::atomic<bool> failed = false;

    // Pages are independent until assembly: they are read at once on the
    // shared pool, each from a document of its own. With a trace callback the
    // pages go one after another, so that their traces come in page order.
    const auto readPage = [&](int index) {
        PageSlot& slot = slots[static_cast<std::size_t>(index)];
        if (failed)
            return;
        try {
            throwIfCancelled(stop);
            auto borrowed = documents->borrow();
            if (!borrowed->hasPage(index)) {
                documents->giveBack(std::move(borrowed));
                slot.read.emplace(unreadablePage(index));
                if (pipeline.shared)
                    pipeline.shared->completePage(index, pipeline.readingID);
                progress.finished(index, true);
                return;
            }
            const auto start = Clock::now();
            slot.fetched = true;
            auto [page, report] = reading.read(borrowed, index, slot.inputs);
            documents->giveBack(std::move(borrowed));
            report.milliseconds =
                std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            slot.read.emplace(std::move(page), std::move(report));
            if (pipeline.shared)
                pipeline.shared->completePage(index, pipeline.readingID);
            progress.finished(index, true);
        } catch (...) {
            slot.failure = std::current_exception();
            failed = true;
        }
    };
    PageWalk::forEachPage(pipeline.options, count, readPage);
    // The copies opened for the walk, with the page text and objects each one
    // keeps, are of no use to assembly.
    documents->closeAll();
    documents.reset();

    std::vector<Page> pages;
    std::vector<PageReport> reports;
    TextLayerPageInputs inputs;
    bool anyFetched = false;
    for (PageSlot& slot : slots) {
        if (slot.failure)
            std::rethrow_exception(slot.failure);
        anyFetched = anyFetched || slot.fetched;
    }
    if (!anyFetched)
        throw PipelineError(PipelineError::Case::unreadable, name);
    for (PageSlot& slot : slots) {
        if (!slot.read)
            continue;
        pages.push_back(std::move(slot.read->first));
        reports.push_back(std::move(slot.read->second));
        inputs.deferredGrids.merge(slot.inputs.deferredGrids);
        inputs.rulingsByPage.merge(slot.inputs.rulingsByPage);
        inputs.aspectRatios.merge(slot.inputs.aspectRatios);
    }
    return assembleTables(pipeline, std::move(pages), std::move(reports), name,
                          std::move(inputs.deferredGrids), inputs.rulingsByPage,
                          inputs.aspectRatios, std::move(stop));
}

} // namespace vx
