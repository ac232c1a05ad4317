/*
 * Fills empty table cells by reading small crops of the page image again. For one column at a
 * time, the empty rows become boxes, blank boxes may be dropped, and crops recorded by another
 * reading may stand in for a new read. The remaining boxes are read once and, with consensus on, a
 * second time at another scale to confirm numbers. The surviving fragments go to CellRecovery,
 * which writes them into the table. The pipeline's shared work is the state that readings have in
 * common: it holds both the reads under way and the recorded crops.
 */
#include "pipeline/SelectiveCellRecovery.h"

#include <algorithm>
#include <set>
#include <string>
#include <utility>

#include "core/RuleSwitch.h"
#include "core/RuleThresholds.h"
#include "grid/CellRecovery.h"
#include "grid/Deskew.h"
#include "grid/GridEdges.h"
#include "grid/HeaderRules.h"
#include "ocr/InkDetector.h"
#include "pipeline/PageImages.h"
#include "platform/concurrency/TaskLocal.h"
#include "platform/text/SpaceTrim.h"
#include "platform/text/Text.h"

namespace vx {

namespace {

using FragmentLists = std::vector<std::vector<TextFragment>>;

using threshold::selectiveCellRecovery::gridEdgeGrowth;
using threshold::selectiveCellRecovery::minimumInkFraction;

// Trimmed and canonically composed, so that two readings of one text compare equal.
std::string comparableText(const std::string& value) {
    return text::nfc(text::trimSpacesAndTabs(value));
}

// One numeric fragment is enough for the whole box to count as a number.
bool holdsNumber(const std::vector<TextFragment>& fragments) {
    return std::any_of(fragments.begin(), fragments.end(), [](const TextFragment& fragment) {
        return HeaderRules::isNumericCellText(fragment.text);
    });
}

// The crop of one empty cell in image fractions; none when the table's grid
// does not reach the cell.
std::optional<BoundingBox> cellBox(const GridGeometry& geometry, int row, int column,
                                   bool useGridEdges) {
    const auto rows = static_cast<int>(geometry.rows.size());
    const auto columns = static_cast<int>(geometry.columns.size());
    if (row < 0 || row >= rows || column < 0 || column >= columns)
        return std::nullopt;
    if (useGridEdges) {
        auto [xs, ys] = edgesFromGridGeometry(geometry.columns, geometry.rows);
        const GridEdges edges{std::move(xs), std::move(ys), geometry.skewRadians,
                              geometry.aspectRatio};
        // Tested again because the cell is now looked up in the derived edges, whose own counts
        // are the ones that matter.
        if (row >= edges.rowCount() || column >= edges.columnCount())
            return std::nullopt;
        const BoundingBox box = edges.cellBox(row, column);
        // The origin moves out by one growth and the size gains two, so the box widens equally on
        // both sides. With a growth of 0.01, a box at x 0.50 and 0.10 wide would start at 0.49 and
        // be 0.12 wide.
        return BoundingBox{box.x - gridEdgeGrowth, box.y - gridEdgeGrowth,
                           box.width + 2 * gridEdgeGrowth, box.height + 2 * gridEdgeGrowth};
    }
    const BoundingBox crop =
        CellRecovery::cellCropRect(geometry.columns, geometry.rows, row, column);
    return Deskew::rotateBox(crop.x, crop.y, crop.width, crop.height, geometry.skewRadians,
                             geometry.aspectRatio);
}

// One column's re-reads: through the readings' shared work when there is one,
// so that readings asking for the same crops of the same image read them once.
class ColumnReader {
public:
    ColumnReader(const ExtractionPipeline& pipeline, const Image& image, int page,
                 const RegionReader& reader, std::stop_token stop)
        : pipeline_(pipeline)
        , image_(image)
        , page_(page)
        , reader_(reader)
        , stop_(std::move(stop)) {}

    // The fragment lists of the boxes, or none when the read failed or was stopped.
    std::optional<FragmentLists> read(const std::vector<BoundingBox>& boxes, double upscale) {
        const int batch = pipeline_.options.recoveryPerBatch;
        try {
            FragmentLists lists;
            if (pipeline_.shared) {
                // The work may outlive this call when another reading waits for
                // it, so it owns copies of everything it reads.
                auto work = [reader = reader_, image = image_, boxes, page = page_, upscale,
                             batch](std::stop_token token) {
                    // This token belongs to the shared work, not to this reading: stopping one
                    // reading must not by itself end a read that another waits for.
                    throwIfCancelled(token);
                    return reader(image, boxes, page, upscale, batch, token);
                };
                // The key is built from what shapes the read: page, image, scale, batch size and
                // boxes. A new input that changes the result belongs here too, or differing reads
                // would be taken for one.
                const std::string key = SharedWorkKeys::recover(
                    page_, SharedWorkKeys::imageIdentity(image_.identity()), upscale, batch, boxes);
                lists = sharedRecoveryRead(*pipeline_.shared, key, std::move(work), stop_);
            } else {
                throwIfCancelled(stop_);
                lists = reader_(image_, boxes, page_, upscale, batch, stop_);
            }
            // A list per box, whatever the reader gave back.
            lists.resize(boxes.size());
            // Callers pair list i with box i. If five boxes bring back three lists, two empty ones
            // are added at the end; lists beyond the fifth are dropped.
            return lists;
        } catch (...) {
            // A failed read counts as a read without text; the column's crops
            // are then not recorded, so that another reading reads them itself.
            return std::nullopt;
        }
    }

private:
    // Pipeline, image and reader are held by reference and must outlive this object; one object
    // serves all columns of a recovery call.
    const ExtractionPipeline& pipeline_;
    const Image& image_;
    int page_;
    const RegionReader& reader_;
    std::stop_token stop_;
};

// The fragments of the first reading that the confirming reading read the
// same; none at all when no box read as a number.
std::optional<FragmentLists> agreedFragments(ColumnReader& reader,
                                             const std::vector<BoundingBox>& boxes,
                                             const FragmentLists& first, double confirmScale,
                                             bool& allReadsSucceeded) {
    std::vector<std::size_t> candidates;
    for (std::size_t i = 0; i < first.size(); ++i)
        if (holdsNumber(first[i]))
            candidates.push_back(i);
    // No value differs from a set of empty lists: the caller then records no crops, so boxes that
    // read only as text stay open for other readings.
    if (candidates.empty())
        return std::nullopt;

    std::vector<BoundingBox> candidateBoxes;
    for (const std::size_t i : candidates)
        candidateBoxes.push_back(boxes[i]);
    auto confirming = reader.read(candidateBoxes, confirmScale);
    // A failed confirmation confirms nothing, so the accepted lists all stay empty, and the
    // cleared flag keeps them from being recorded as finished reads.
    if (!confirming) {
        allReadsSucceeded = false;
        confirming.emplace();
    }

    FragmentLists accepted(first.size());
    for (std::size_t k = 0; k < candidates.size() && k < confirming->size(); ++k) {
        std::set<std::string> texts;
        for (const TextFragment& fragment : (*confirming)[k])
            texts.insert(comparableText(fragment.text));
        // The confirming lists follow the candidates, not the boxes: with candidates 1 and 4, k =
        // 1 leads back to box 4. If that box first read "12.50" and "x" and the second read gives
        // "12.50 ", only "12.50" is kept.
        const std::size_t i = candidates[k];
        for (const TextFragment& fragment : first[i])
            if (texts.contains(comparableText(fragment.text)))
                accepted[i].push_back(fragment);
    }
    return accepted;
}

} // namespace

RegionReader pageRegionReader() {
    // Scale and batch size change places between the two signatures. Both are numbers that convert
    // silently, so a mix-up would still compile.
    return [](const Image& image, const std::vector<BoundingBox>& boxes, int page, double upscale,
              int perBatch, std::stop_token stop) {
        return PageImages::rereadRegions(image, boxes, page, perBatch, upscale, std::move(stop));
    };
}

// Returns the number of cells filled. A stop ends the loop, but columns already filled stay filled
// and counted.
int recoverEmptyCells(const ExtractionPipeline& pipeline, ExtractedTable& table, const Image& image,
                      int page, const std::optional<std::vector<int>>& columnIndexes,
                      std::optional<int> perColumnLimit, bool useGridEdges, std::stop_token stop,
                      const RegionReader& reader) {
    if (stop.stop_requested() || !table.geometry)
        return 0;
    const PipelineOptions& options = pipeline.options;
    const bool ruleOn = RuleSwitch::isRuleEnabled(Rule::selectiveCellRecovery);
    const bool exchangesCrops = ruleOn && pipeline.shared != nullptr;
    // Readings with the rule on record their crops, but only alternative readings take recorded
    // ones over.
    const bool reusesCrops = exchangesCrops && options.isAlternativeReading;
    const std::vector<int> columns =
        columnIndexes ? *columnIndexes : CellRecovery::recoverableColumns(table);
    ColumnReader columnReader(pipeline, image, page, reader, stop);

    int total = 0;
    for (const int column : columns) {
        if (column < 0 || column >= table.columnCount())
            continue;
        if (stop.stop_requested())
            break;

        std::vector<int> rows = CellRecovery::emptyCellRows(table, column);
        // The limit applies before the ink test, so blank cells use it up: with ten empty rows and
        // a limit of four, only the first four are looked at. A negative limit counts as zero.
        const int limit = std::max(perColumnLimit.value_or(options.maxRecoveryCellsPerColumn), 0);
        if (static_cast<int>(rows.size()) > limit)
            rows.resize(static_cast<std::size_t>(limit));

        std::vector<BoundingBox> boxes;
        for (const int row : rows) {
            const auto box = cellBox(*table.geometry, row, column, useGridEdges);
            if (!box)
                continue;
            if (options.skipBlankRecoveryCells &&
                !InkDetector::regionHasInk(image, box->x, box->y, box->width, box->height,
                                           minimumInkFraction))
                continue;
            boxes.push_back(*box);
        }
        if (boxes.empty())
            continue;

        std::vector<TextFragment> fragments;
        std::vector<BoundingBox> toRead;
        for (const BoundingBox& box : boxes) {
            std::optional<SharedWork::InspectedCrop> crop;
            if (reusesCrops)
                crop = pipeline.shared->recoveryCrop(page, box);
            // A recorded crop without fragments still counts as read, so its box is not read
            // again.
            if (crop)
                fragments.insert(fragments.end(), crop->fragments.begin(), crop->fragments.end());
            else
                toRead.push_back(box);
        }

        if (!toRead.empty()) {
            if (stop.stop_requested())
                break;
            bool allReadsSucceeded = true;
            auto first = columnReader.read(toRead, options.recoveryScales.first);
            if (!first) {
                allReadsSucceeded = false;
                first.emplace();
            }
            // A stopped read comes back just like a failed one; this check tells them apart before
            // the result is used.
            if (stop.stop_requested())
                break;

            std::optional<FragmentLists> accepted = *first;
            if (options.recoveryConsensus) {
                accepted = agreedFragments(columnReader, toRead, *first,
                                           options.recoveryScales.second, allReadsSucceeded);
                if (stop.stop_requested())
                    break;
            }

            if (stop.stop_requested())
                break;
            // Boxes with empty lists are recorded too, meaning read with nothing accepted. After a
            // failed read that would be untrue, and other readings would skip those boxes.
            if (accepted && exchangesCrops && allReadsSucceeded) {
                std::vector<SharedWork::InspectedCrop> crops;
                for (std::size_t i = 0; i < toRead.size() && i < accepted->size(); ++i)
                    crops.push_back({toRead[i], (*accepted)[i]});
                pipeline.shared->addRecoveryCrops(page, crops);
            }
            if (accepted)
                for (const auto& list : *accepted)
                    fragments.insert(fragments.end(), list.begin(), list.end());
        }

        if (stop.stop_requested())
            break;
        const int filled = CellRecovery::recoverEmptyCells(table, column, fragments,
                                                           options.recoveryMinConfidence);
        total += filled;
        // The flag is only ever set here, so a column without finds leaves an earlier mark in
        // place.
        if (filled > 0)
            table.needsReview = true;
    }
    return total;
}

} // namespace vx
