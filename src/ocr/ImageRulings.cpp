#include "ocr/ImageRulings.h"

#include <array>
#include <cmath>

namespace vx::ImageRulings {

namespace {

struct Run {
    int key = 0;
    int start = 0;
    int end = 0;
};

// Halves away from zero.
long roundHalfAway(double value) {
    return std::lround(value);
}

class Scanner {
public:
    Scanner(const cv::Mat& grey, int threshold, double tangent)
        : grey_(grey)
        , threshold_(threshold)
        , tangent_(tangent)
        , width_(grey.cols)
        , height_(grey.rows) {}

    std::vector<Run> verticalRuns(int minLength) const {
        std::vector<Run> runs;
        for (int column = 0; column < width_; ++column) {
            RunBuilder builder(column, minLength, runs);
            for (int row = 0; row < height_; ++row) {
                // Unskewed scans (the common case) need no rounding per pixel.
                const long x = tangent_ == 0
                                   ? column
                                   : roundHalfAway(column - tangent_ * (row - height_ / 2.0));
                if (x < 1 || x > width_ - 2) {
                    builder.outOfRange();
                    continue;
                }
                const int ix = static_cast<int>(x);
                builder.sample(row, isInk(ix, row) || isInk(ix - 1, row) || isInk(ix + 1, row));
            }
            builder.finish();
        }
        return runs;
    }

    std::vector<Run> horizontalRuns(int minLength) const {
        std::vector<Run> runs;
        for (int row = 0; row < height_; ++row) {
            RunBuilder builder(row, minLength, runs);
            for (int column = 0; column < width_; ++column) {
                const long y =
                    tangent_ == 0 ? row : roundHalfAway(tangent_ * (column - width_ / 2.0) + row);
                if (y < 1 || y > height_ - 2) {
                    builder.outOfRange();
                    continue;
                }
                const int iy = static_cast<int>(y);
                builder.sample(column,
                               isInk(column, iy) || isInk(column, iy - 1) || isInk(column, iy + 1));
            }
            builder.finish();
        }
        return runs;
    }

private:
    class RunBuilder {
    public:
        RunBuilder(int key, int minLength, std::vector<Run>& runs)
            : key_(key)
            , minLength_(minLength)
            , runs_(runs) {}
        void outOfRange() { close(); }
        void sample(int position, bool ink) {
            if (ink) {
                if (!open_) {
                    open_ = true;
                    start_ = position;
                }
                end_ = position;
            } else if (open_ && position - end_ > 3) {
                close();
            }
        }
        void finish() { close(); }

    private:
        void close() {
            if (open_ && end_ - start_ >= minLength_)
                runs_.push_back({key_, start_, end_});
            open_ = false;
        }
        int key_;
        int minLength_;
        std::vector<Run>& runs_;
        bool open_ = false;
        int start_ = 0;
        int end_ = 0;
    };

    bool isInk(int x, int y) const { return grey_.at<std::uint8_t>(y, x) < threshold_; }

    const cv::Mat& grey_;
    int threshold_;
    double tangent_;
    int width_;
    int height_;
};

struct Group {
    double position = 0; // middle key
    int start = 0;
    int end = 0;
};

std::vector<Group> groupRuns(const std::vector<Run>& runs, int maxThickness) {
    std::vector<Group> groups;
    std::size_t first = 0;
    while (first < runs.size()) {
        std::size_t last = first;
        while (last + 1 < runs.size() && runs[last + 1].key - runs[last].key <= 1)
            ++last;
        if (runs[last].key - runs[first].key < maxThickness + 2) {
            Group group{(runs[first].key + runs[last].key) / 2.0, runs[first].start,
                        runs[first].end};
            for (std::size_t i = first; i <= last; ++i) {
                group.start = std::min(group.start, runs[i].start);
                group.end = std::max(group.end, runs[i].end);
            }
            groups.push_back(group);
        }
        first = last + 1;
    }
    return groups;
}

} // namespace

std::vector<RulingLine> detectImageRulings(const Image& image, int maxThickness, double skewRadians,
                                           double minLengthFraction) {
    const int W = image.width();
    const int H = image.height();
    if (W < 17 || H < 17 || !std::isfinite(skewRadians) || !std::isfinite(minLengthFraction))
        return {};
    try {
        const cv::Mat grey = image.grey();
        std::array<std::int64_t, 256> histogram{};
        for (int row = 0; row < H; ++row) {
            const auto* pixels = grey.ptr<std::uint8_t>(row);
            for (int column = 0; column < W; ++column)
                ++histogram[pixels[column]];
        }
        const std::int64_t total = static_cast<std::int64_t>(W) * H;
        int background = 255;
        std::int64_t running = 0;
        for (int level = 0; level < 256; ++level) {
            running += histogram[static_cast<std::size_t>(level)];
            if (running * 10 >= total * 9) {
                background = level;
                break;
            }
        }
        const int threshold = static_cast<int>(0.8 * background);
        const double tangent = std::tan(skewRadians);
        const Scanner scanner(grey, threshold, tangent);
        const int minVertical = static_cast<int>(minLengthFraction * H);
        const auto verticalRuns = [&] {
            if (tangent != 0)
                return scanner.verticalRuns(minVertical);
            // Unskewed columns are the rows of the transposed image: the same
            // runs, read along memory instead of across it.
            cv::Mat transposed;
            cv::transpose(grey, transposed);
            return Scanner(transposed, threshold, 0).horizontalRuns(minVertical);
        };
        const auto vertical = groupRuns(verticalRuns(), maxThickness);
        const auto horizontal = groupRuns(
            scanner.horizontalRuns(static_cast<int>(minLengthFraction * W)), maxThickness);
        const double cosine = std::cos(skewRadians);
        const double sine = std::sin(skewRadians);
        const auto toPage = [&](double x, double y) {
            const double dx = x - W / 2.0;
            const double dy = y - H / 2.0;
            return std::pair{(dx * cosine + dy * sine) / W + 0.5,
                             (dy * cosine - dx * sine) / H + 0.5};
        };
        std::vector<RulingLine> lines;
        for (const auto& group : vertical) {
            const auto [ax, ay] =
                toPage(group.position - tangent * (group.start - H / 2.0), group.start);
            const auto [bx, by] =
                toPage(group.position - tangent * (group.end - H / 2.0), group.end);
            lines.push_back(makeRulingLine(RulingLine::Axis::vertical, (ax + bx) / 2, ay, by));
        }
        for (const auto& group : horizontal) {
            const auto [ax, ay] =
                toPage(group.start, group.position + tangent * (group.start - W / 2.0));
            const auto [bx, by] =
                toPage(group.end, group.position + tangent * (group.end - W / 2.0));
            lines.push_back(makeRulingLine(RulingLine::Axis::horizontal, (ay + by) / 2, ax, bx));
        }
        return lines;
    } catch (const cv::Exception&) {
        return {};
    }
}

} // namespace vx::ImageRulings
