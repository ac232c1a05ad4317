#pragma once

// A scanned table whose recognition missed some figures, and a region reader
// that reads them back from a script instead of running a recogniser: each
// hidden figure has a text for the first reading and one for the confirming
// reading, told apart by the magnification the pass asks for.

#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "core/Table.h"
#include "pipeline/ExtractionPipeline.h"
#include "pipeline/SelectiveCellRecovery.h"
#include "platform/base/Uuid.h"
#include "platform/image/Image.h"

namespace vx::testing {

// A figure on the page that recognition did not put into its cell.
struct HiddenFigure {
    int row = 0;
    int column = 0;
    std::string first;   // read at the first magnification
    std::string confirm; // read at the second
};

// Column and row ranges of the recovery table, in page fractions.
inline GridGeometry recoveryGeometry() {
    GridGeometry geometry;
    geometry.columns = {{0.05, 0.15}, {0.2, 0.4}, {0.45, 0.55}, {0.6, 0.7}, {0.75, 0.9}};
    for (int r = 0; r < 6; ++r)
        geometry.rows.push_back({0.1 + 0.06 * r, 0.14 + 0.06 * r});
    return geometry;
}

// Where the figure of a cell sits: the middle of the cell, smaller than it.
inline BoundingBox figureBox(int row, int column) {
    const GridGeometry geometry = recoveryGeometry();
    const auto& across = geometry.columns[static_cast<std::size_t>(column)];
    const auto& down = geometry.rows[static_cast<std::size_t>(row)];
    const double midX = (across.lower + across.upper) / 2;
    const double midY = (down.lower + down.upper) / 2;
    return {midX - 0.03, midY - 0.01, 0.06, 0.02};
}

// A header row and five body rows; Debit, Credit and Balance have empty cells,
// three of which hold ink on the page (the hidden figures).
inline ExtractedTable recoveryTable() {
    const std::vector<std::vector<std::string>> texts{
        {"Date", "Details", "Debit", "Credit", "Balance"},
        {"01/03", "Coffee", "12.50", "", "988"},
        {"02/03", "Salary", "", "2000", "2988"},
        {"03/03", "Rent", "800", "", ""},
        {"04/03", "Refund", "", "", "2218"},
        {"05/03", "Books", "", "", "2193"},
    };
    std::vector<std::vector<Cell>> rows;
    for (std::size_t r = 0; r < texts.size(); ++r) {
        std::vector<Cell> cells;
        for (std::size_t c = 0; c < texts[r].size(); ++c) {
            const std::string& text = texts[r][c];
            if (text.empty()) {
                cells.push_back(emptyCell());
                continue;
            }
            const BoundingBox box = figureBox(static_cast<int>(r), static_cast<int>(c));
            TextFragment fragment{text, Provenance(0, box, TextSource::ocr, 0.95), {}, {}, {}};
            cells.push_back(cellFromFragments({fragment}));
        }
        rows.push_back(std::move(cells));
    }
    return makeExtractedTable(Uuid::random(), {0}, BoundingBox{0.05, 0.1, 0.85, 0.34},
                              std::move(rows), 1, false, recoveryGeometry());
}

inline std::vector<HiddenFigure> hiddenFigures() {
    return {{5, 2, "25.00", "25.00"}, {4, 3, "30.00", "30.00"}, {3, 4, "2188", "2188"}};
}

// A white page with a dark mark where each figure stands.
inline Image pageWithInk(const std::vector<HiddenFigure>& figures, int side = 1000) {
    cv::Mat pixels(side, side, CV_8UC1, cv::Scalar(255));
    for (const auto& figure : figures) {
        const BoundingBox box = figureBox(figure.row, figure.column);
        cv::rectangle(pixels,
                      cv::Rect(static_cast<int>(box.x * side), static_cast<int>(box.y * side),
                               static_cast<int>(box.width * side),
                               static_cast<int>(box.height * side)),
                      cv::Scalar(0), cv::FILLED);
    }
    return Image(pixels);
}

// Reads the hidden figures whose centre lies in a box. Copies share their log,
// so that the test sees the reads of copies handed to shared work.
class ScriptedReader {
public:
    struct Log {
        std::mutex mutex;
        int calls = 0;
        std::vector<std::vector<BoundingBox>> requests;
        std::vector<double> scales;
    };

    explicit ScriptedReader(std::vector<HiddenFigure> figures)
        : figures_(std::move(figures)) {}

    // The call (counted from 1) that throws instead of reading.
    ScriptedReader& failingAt(int call) {
        failAt_ = call;
        return *this;
    }
    // The call (counted from 1) during which `source` is stopped.
    ScriptedReader& stoppingAt(int call, std::stop_source source) {
        stopAt_ = call;
        stop_ = source;
        return *this;
    }

    int calls() const {
        std::scoped_lock guard(log_->mutex);
        return log_->calls;
    }
    std::vector<std::vector<BoundingBox>> requests() const {
        std::scoped_lock guard(log_->mutex);
        return log_->requests;
    }
    std::vector<double> scales() const {
        std::scoped_lock guard(log_->mutex);
        return log_->scales;
    }

    RegionReader reader() const {
        return [self = *this](const Image&, const std::vector<BoundingBox>& boxes, int page,
                              double upscale, int, std::stop_token) {
            int call = 0;
            {
                std::scoped_lock guard(self.log_->mutex);
                call = ++self.log_->calls;
                self.log_->requests.push_back(boxes);
                self.log_->scales.push_back(upscale);
            }
            if (call == self.stopAt_)
                self.stop_.request_stop();
            if (call == self.failAt_)
                throw std::runtime_error("recogniser failed");
            std::vector<std::vector<TextFragment>> lists;
            for (const BoundingBox& box : boxes) {
                std::vector<TextFragment> list;
                for (const auto& figure : self.figures_) {
                    const BoundingBox at = figureBox(figure.row, figure.column);
                    if (at.midX() < box.x || at.midX() > box.maxX() || at.midY() < box.y ||
                        at.midY() > box.maxY())
                        continue;
                    const std::string& text = upscale > 5 ? figure.confirm : figure.first;
                    list.push_back({text, Provenance(page, at, TextSource::ocr, 0.9), {}, {}, {}});
                }
                lists.push_back(std::move(list));
            }
            return lists;
        };
    }

private:
    std::vector<HiddenFigure> figures_;
    int failAt_ = 0;
    int stopAt_ = 0;
    std::stop_source stop_{std::nostopstate};
    std::shared_ptr<Log> log_ = std::make_shared<Log>();
};

// A lone reading with these options, or one of the readings sharing `shared`.
inline ExtractionPipeline recoveryPipeline(const PipelineOptions& options,
                                           std::shared_ptr<SharedWork> shared = nullptr) {
    ExtractionPipeline pipeline = makeExtractionPipeline(options, {}, {});
    pipeline.shared = std::move(shared);
    return pipeline;
}

inline std::string cellText(const ExtractedTable& table, int row, int column) {
    const auto& cell = table.rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
    return cell.text.value_or("");
}

} // namespace vx::testing
