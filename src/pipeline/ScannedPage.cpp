/*
 * Turns one page's recognised words and tables, with its image when there is one, into the
 * finished page and a report of how it was read. The words are settled first, with PP-OCR lines
 * replacing or filling in the recogniser's; then a table grid is built from them, given up for
 * region tables when those are found, re-cut by the image's ruling lines, split, given header rows
 * and passed to cell recovery. Each step works on the tables left by the one before, so their
 * order matters. Image work goes through the pipeline's shared store under page and image
 * identity, which lets a read started during preparation serve the page reading too.
 */
#include "pipeline/ScannedPage.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <numbers>
#include <thread>
#include <vector>

#include "grid/Deskew.h"
#include "grid/HeaderRules.h"
#include "grid/LeadColumnSplit.h"
#include "grid/MergedColumnSplit.h"
#include "grid/RegionTables.h"
#include "grid/RotatedText.h"
#include "grid/RuledGrid.h"
#include "ocr/PPOCRLines.h"
#include "ocr/PPOCRv6Reader.h"
#include "ocr/ReadingAgreement.h"
#include "ocr/ScriptFilter.h"
#include "ocr/WordSpaces.h"
#include "pipeline/DefaultTables.h"
#include "pipeline/PageCellRecovery.h"
#include "pipeline/PageImages.h"
#include "pipeline/PageTables.h"
#include "platform/base/Error.h"
#include "platform/concurrency/TaskLocal.h"
#include "platform/concurrency/Tasks.h"

namespace vx {

namespace {

using PPOCRLines = std::optional<std::vector<PPOCRLine>>;

void writeLine(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stderr);
}

// The PP-OCR reader's lines of the image, read once for every reading of the
// document that asks for this very image.
PPOCRLines sharedPPOCRLines(SharedWork& shared, const std::shared_ptr<const PPOCRv6Reader>& reader,
                            const Image& image, int page, std::stop_token stop) {
    // The work captures the reader and the image by value, so it does not lean on this caller's
    // references. It runs under its own stop token; the caller's token goes to the store
    // separately.
    return shared.value<PPOCRLines>(
        SharedWorkKeys::ppocr(page, SharedWorkKeys::imageIdentity(image.identity())),
        [reader, image](std::stop_token workStop) -> PPOCRLines {
            return PageImages::readPPOCRLines(*reader, image, std::move(workStop));
        },
        std::move(stop));
}

// The PP-OCR reader's lines of the image, read once for every reading that
// holds this very image. None when the reader failed; vx::Cancelled passes.
PPOCRLines readPPOCR(const ExtractionPipeline& pipeline,
                     const std::shared_ptr<const PPOCRv6Reader>& reader, const Image& image,
                     int page, std::stop_token stop) {
    try {
        // Without a shared store the image is read directly, and nothing is kept for another
        // reading.
        if (!pipeline.shared)
            return PageImages::readPPOCRLines(*reader, image, std::move(stop));
        return sharedPPOCRLines(*pipeline.shared, reader, image, page, std::move(stop));
    } catch (const Cancelled&) {
        // Cancellation has to leave here untouched; taken for a reader failure, it would let the
        // page carry on with the recogniser's words.
        throw;
    } catch (const std::exception& error) {
        // Pages are counted from zero inside the program and from one in this message, so page 0
        // is reported as page 1.
        writeLine("page " + std::to_string(page + 1) + ": PP-OCRv6 could not read the page (" +
                  error.what() + "); Vision's words are used\n");
    } catch (...) {
        writeLine("page " + std::to_string(page + 1) +
                  ": PP-OCRv6 could not read the page (unknown error); Vision's words are used\n");
    }
    // An empty optional means the read failed, which differs from a successful read with no lines;
    // the caller then keeps the recogniser's fragments as they are.
    return std::nullopt;
}

// The image's ruling lines, detected once for every reading that holds this
// very image; a failed detection gives none.
std::vector<RulingLine> readRulings(const ExtractionPipeline& pipeline, const Image& image,
                                    int page, double skew, std::stop_token stop) {
    if (!pipeline.shared)
        return PageImages::imageRulings(image, skew);
    try {
        // The skew is part of the key because detection depends on it: two readings share a result
        // only when page, image and skew all agree.
        return pipeline.shared->value<std::vector<RulingLine>>(
            SharedWorkKeys::rulings(page, SharedWorkKeys::imageIdentity(image.identity()), skew),
            [image, skew](std::stop_token) { return PageImages::imageRulings(image, skew); },
            std::move(stop));
    } catch (...) {
        // The rulings only re-cut tables that already exist.
        return {};
    }
}

// Pairs each table with its cell boxes by index. The box list may be shorter than the table list:
// with three tables and two box lists, the third region gets an empty one instead of an
// out-of-range read.
std::vector<RegionTables::Region> regionsOf(const OCRPageResult& ocr) {
    std::vector<RegionTables::Region> regions;
    for (std::size_t k = 0; k < ocr.tables.size(); ++k)
        regions.push_back({ocr.tables[k],
                           k < ocr.cellBoxes.size() ? ocr.cellBoxes[k] : std::vector<VisionCell>{},
                           {}});
    return regions;
}

// The recognition's skew, else the first table's grid skew, else one
// estimated from the words, else none.
double workingSkew(const OCRPageResult& ocr, const std::vector<ExtractedTable>& tables,
                   const std::vector<TextFragment>& words) {
    // A recognised skew of exactly 0.0 counts as known and ends the search; only a missing value
    // falls through to the tables and then the words.
    if (ocr.skewRadians)
        return *ocr.skewRadians;
    if (!tables.empty() && tables.front().geometry)
        return tables.front().geometry->skewRadians;
    return Deskew::estimateSkew(words, ocr.aspectRatio, Deskew::skewSearchDegrees,
                                Deskew::skewStepDegrees)
        .value_or(0.0);
}

// Gives rows by columns for each table, such as "5x3". Two such lists compared show whether a step
// changed a table's dimensions, but not whether it only moved text between cells.
std::vector<std::string> shapesOf(const std::vector<ExtractedTable>& tables) {
    std::vector<std::string> shapes;
    for (const auto& table : tables)
        shapes.push_back(std::to_string(table.rowCount()) + "x" +
                         std::to_string(table.columnCount()));
    return shapes;
}

// Two shapes come out as ["5x3", "2x4"], and an empty list as [].
std::string shapeList(const std::vector<std::string>& shapes) {
    std::string text = "[";
    for (std::size_t k = 0; k < shapes.size(); ++k)
        text += (k ? ", \"" : "\"") + shapes[k] + "\"";
    return text + "]";
}

void writeRulingsLine(int page, const std::vector<RulingLine>& rulings,
                      const std::vector<std::string>& before,
                      const std::vector<std::string>& after) {
    int vertical = 0;
    std::string positions;
    for (const auto& ruling : rulings) {
        if (ruling.axis != RulingLine::Axis::vertical)
            continue;
        char buffer[96];
        std::snprintf(buffer, sizeof buffer, "%.3f[%.2f-%.2f]", ruling.position, ruling.start,
                      ruling.end);
        // The counter is raised after the test, so the first position gets no leading space and
        // each later one does.
        positions += (vertical++ ? " " : "") + std::string(buffer);
    }
    // Whatever is not vertical counts as horizontal: five rulings with two vertical ones leave
    // three.
    const auto horizontal = static_cast<int>(rulings.size()) - vertical;
    writeLine("image rules p" + std::to_string(page) + ": " + std::to_string(vertical) +
              " vertical, " + std::to_string(horizontal) + " horizontal · tables " +
              shapeList(before) + " → " + shapeList(after) + " · vertical at " + positions + "\n");
}

// Applies `split` to every table; keeps the result and marks the label only
// when some table changed.
template <typename Split>
void splitTables(std::vector<ExtractedTable>& tables, std::string& label, const char* mark,
                 Split split) {
    std::vector<ExtractedTable> result;
    for (const auto& table : tables)
        result.push_back(split(table));
    // The comparison covers the tables' content, not just their number, so the label gets its mark
    // also when a split leaves the count unchanged.
    if (result != tables) {
        tables = std::move(result);
        label += mark;
    }
}

} // namespace

ScanPreparation::AlongsideRecognition ppocrAlongside(const ExtractionPipeline& pipeline, int page) {
    // The reading made here is handed on only through the shared store; without one it would be
    // lost, so no work is offered.
    if (!pipeline.shared)
        return {};
    PipelineOptions readerOptions;
    readerOptions.ppocr = pipeline.options.ppocr;
    readerOptions.ppocrShared = pipeline.options.ppocrShared;
    const bool forEveryReading = pipeline.options.ppocrAlongsideEveryReading;
    // When work is wanted for every reading and this one has no PP-OCR reader of its own, the
    // reader settings of the other readings stand in.
    if (forEveryReading && !readerOptions.ppocr && !readerOptions.ppocrShared) {
        readerOptions.ppocr = pipeline.options.othersPPOCR;
        readerOptions.ppocrShared = pipeline.options.othersPPOCRShared;
    }
    // Once the process-wide reader was asked for, the work itself waits for
    // its models, not the page's preparation that this work goes with.
    const bool requested =
        !readerOptions.ppocr && readerOptions.ppocrShared && PPOCRv6Reader::sharedRequested();
    // A process-wide reader already asked for is enough when every reading wants the work;
    // otherwise the reader options must allow it.
    if (!(forEveryReading && requested) && !mayReadWithPPOCR(readerOptions))
        return {};
    // The first page that asks loads the models on a thread of their own,
    // beside its layout analysis, rather than before it.
    std::shared_ptr<std::jthread> loading;
    // The thread sits behind a shared pointer because std::function needs a copyable callable and
    // std::jthread can only be moved. The returned function holds it, and destroying the last copy
    // joins the thread.
    if (!readerOptions.ppocr && !PPOCRv6Reader::sharedRequested())
        loading = std::make_shared<std::jthread>(
            spawnThread([readerOptions](std::stop_token) { (void)ppocrReaderOf(readerOptions); }));
    // The store is captured as its own copy, since the pipeline is only a reference here. The
    // lines returned are dropped on purpose: the page reading finds them under the same key,
    // provided it is given the very same image.
    return [shared = pipeline.shared, readerOptions, loading, page](const Image& image,
                                                                    std::stop_token stop) {
        try {
            if (const auto reader = ppocrReaderOf(readerOptions))
                sharedPPOCRLines(*shared, reader, image, page, std::move(stop));
        } catch (...) {
            // The page reading asks again and says what failed.
        }
    };
}

std::pair<Page, PageReport>
readScannedPage(const ExtractionPipeline& pipeline, const OCRPageResult& ocr,
                const std::optional<Image>& image, int page, const std::string& route,
                const std::string& textLayerVerdict, double imageCoverage, std::stop_token stop,
                const RegionReader& reader) {
    // Whatever way the page ends, no other reading keeps waiting for its tables.
    DefaultTables::PageExit exit(pipeline, page);
    // Checked only after the exit guard exists, so that a page cancelled at once still releases
    // the readings waiting for its tables.
    throwIfCancelled(stop);
    const PipelineOptions& options = pipeline.options;
    const double aspectRatio = ocr.aspectRatio;
    // Edits go into this copy. The untouched `ocr` stays the source for the skew and for the
    // recogniser's own words, which are still compared after the fragments have been replaced.
    OCRPageResult working = ocr;

    bool ppocrWords = false;
    const auto ppocr = image ? ppocrReaderOf(options) : nullptr;
    if (ppocr) {
        const PPOCRv6Reader& ppocrReader = *ppocr;
        if (PPOCRLines lines = readPPOCR(pipeline, ppocr, *image, page, stop)) {
            // The recogniser's words mark the spaces the PP-OCR lines still lack.
            lines = WordSpaces::restoreFromWords(std::move(*lines), ocr.fragments);
            // Width over height in pixels, so 1000 by 2000 gives 0.5; a height of zero is raised
            // to one to avoid dividing by it.
            const double imageRatio = static_cast<double>(image->width()) /
                                      static_cast<double>(std::max(image->height(), 1));
            if (options.ppocrFillOnly) {
                // Must be worked out before the fragments are moved and extended below, because it
                // compares the lines with what the recogniser read by itself.
                const auto uncovered = uncoveredPPOCRLines(*lines, working.fragments);
                working.fragments =
                    attachPPOCRAlternatives(std::move(working.fragments),
                                            ppocrLinesToFragments(*lines, page, imageRatio, 0));
                const auto added = ppocrLinesToFragments(uncovered, page, imageRatio, 0);
                working.fragments.insert(working.fragments.end(), added.begin(), added.end());
                // With no uncovered line no word was added, so the report does not name PP-OCR,
                // even though alternatives may have been attached.
                ppocrWords = !uncovered.empty();
            } else {
                // Where the recogniser read the same words, it settles the
                // characters PP-OCR has no class for and marks where the two differ.
                working.fragments =
                    ReadingAgreement::reconcile(ppocrLinesToFragments(*lines, page, imageRatio, 0),
                                                ocr.fragments, ppocrReader.readable());
                // The recognised cells hold the replaced words; the regions keep
                // only their shape and cell boxes.
                for (auto& table : working.tables)
                    for (auto& row : table.rows)
                        for (auto& cell : row)
                            cell = emptyCell();
                ppocrWords = true;
            }
        }
    }

    std::vector<TextFragment> words =
        ScriptFilter::filterScript(working.fragments, options.languages);
    if (options.dropRotatedText)
        words = RotatedText::removeRotatedFragments(std::move(words), aspectRatio);
    // Watermark words are kept out of table building but stay in `words`, and so reach the
    // finished page.
    std::vector<TextFragment> body;
    for (const auto& word : words)
        if (word.role != TextRole::watermark)
            body.push_back(word);

    const auto& builderOptions = pipeline.gridBuilder.options;
    // Counted for the report alone, by the grid builder's minimum size. Emptying the cells above
    // does not disturb it, as rows and columns stay in place.
    const auto visionTables = std::count_if(
        working.tables.begin(), working.tables.end(), [&](const ExtractedTable& table) {
            return table.rowCount() >= builderOptions.minRows &&
                   table.columnCount() >= builderOptions.minColumns;
        });

    // One recipe serves the whole page here and is also handed to the region step, so both build
    // grids with the same skew and settings.
    const auto rebuild = [&](const std::vector<TextFragment>& fragments) {
        return Deskew::deskewAndRegrid(fragments, page, ocr.skewRadians, aspectRatio,
                                       pipeline.gridBuilder);
    };
    const std::vector<ExtractedTable> gridTables = rebuild(body);
    std::string label = gridTables.empty() ? "none" : "grid";
    std::vector<RegionTables::Trace> candidates;

    // The grid is the starting point and the fallback; `gridTables` itself stays unchanged because
    // the trace and the report still need it.
    std::vector<ExtractedTable> tables = gridTables;
    if (options.useVisionTables) {
        const auto regionSkew =
            ocr.skewRadians ? ocr.skewRadians
                            : Deskew::estimateSkew(body, aspectRatio, Deskew::skewSearchDegrees,
                                                   Deskew::skewStepDegrees);
        if (auto result = RegionTables::regionTables(
                regionsOf(working), body, page, true, regionSkew, gridPreferenceOf(options),
                aspectRatio, rebuild, collectingTraceSink(options, candidates))) {
            // The label lists the winning candidate of each pick in order, separated by commas
            // inside "regions(...)".
            tables = std::move(result->tables);
            label = "regions(";
            for (std::size_t k = 0; k < result->picks.size(); ++k)
                label += (k ? "," : "") + result->picks[k].candidate;
            label += ")";
        }
    }

    if (options.imageRulings && image && !tables.empty()) {
        const double skew = workingSkew(ocr, tables, words);
        const auto rulings = readRulings(pipeline, *image, page, skew, stop);
        if (!rulings.empty()) {
            // Only a change of dimensions marks the label: "5x3" becoming "5x4" adds " +rules",
            // while a re-cut that ends at "5x3" again does not.
            const auto before = shapesOf(tables);
            for (auto& table : tables)
                table = RuledGrid::regridTableByRulings(table, rulings, skew, aspectRatio);
            const auto after = shapesOf(tables);
            if (before != after)
                label += " +rules";
            if (std::getenv("VX_DEBUG_REGIONS"))
                writeRulingsLine(page, rulings, before, after);
        }
    }

    if (options.splitLeadColumn) {
        // Worked out afresh, since without a recognised skew it comes from the first table, which
        // the rulings may just have re-cut.
        const double skew = workingSkew(ocr, tables, words);
        splitTables(tables, label, " +lead", [&](const ExtractedTable& table) {
            return LeadColumnSplit::splitLeadColumn(table, skew, aspectRatio);
        });
        splitTables(tables, label, " +split", [&](const ExtractedTable& table) {
            return MergedColumnSplit::splitMergedColumns(table, skew, aspectRatio);
        });
    }

    // The trace shows the tables before header rows are set and cells recovered, so it can differ
    // from the finished page.
    if (options.trace) {
        PipelineTrace trace;
        trace.stage = "ocr";
        trace.page = page;
        trace.pages = {makePage(page, TextSource::ocr, words, tables, PageRole::unknown, {}, {})};
        trace.info = {{"chosen", label}, {"grid", std::to_string(gridTables.size())}};
        trace.regions = regionsOf(working);
        trace.candidates = std::move(candidates);
        options.trace(trace);
    }

    for (auto& table : tables) {
        // The count is held between zero and the table's rows: 5 for a table of three rows becomes
        // 3, and -1 becomes 0. Without a result the table keeps the count it had.
        if (const auto count = HeaderRules::applyHeaderRules(table))
            table.headerRowCount = std::min(table.rowCount(), std::max(*count, 0));
    }

    // The tables are given away here, but the words are not, because the finished page still takes
    // them below.
    auto [finalTables, recovered] =
        recoverPageCells(pipeline, std::move(tables), words, image, page, ppocrWords, stop, reader);

    PageReport report;
    report.page = page;
    report.route = route;
    report.textLayerVerdict = textLayerVerdict;
    report.imageCoverage = imageCoverage;
    report.visionTables = static_cast<int>(visionTables);
    report.gridBuilderTables = static_cast<int>(gridTables.size());
    // Reads `finalTables`, so it has to come before they are moved into the page. A full label may
    // read "grid +rules · ppocrv6"; with no tables left it starts with "none", whatever was chosen
    // earlier.
    report.chosen =
        (finalTables.empty() ? std::string("none") : label) + (ppocrWords ? " · ppocrv6" : "");
    // Converted from radians, so 0.02 is reported as about 1.15 degrees. The fallback is the first
    // grid table, not the chosen tables; with neither, the report's field is left unset here.
    if (ocr.skewRadians)
        report.skewDegrees = *ocr.skewRadians * 180 / std::numbers::pi;
    else if (!gridTables.empty() && gridTables.front().geometry)
        report.skewDegrees = gridTables.front().geometry->skewRadians * 180 / std::numbers::pi;
    report.recoveredCells = recovered;

    Page result = makePage(page, TextSource::ocr, std::move(words), std::move(finalTables),
                           PageRole::unknown, {}, {});
    return {std::move(result), std::move(report)};
}

} // namespace vx
