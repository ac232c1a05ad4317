#pragma once

// Positioned words for table-building tests, in page fractions. A cell text
// placed with `at` becomes one fragment per word, laid out left to right with
// gaps narrow enough to keep the words in one segment.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/Geometry.h"
#include "platform/text/Text.h"

namespace vx::testing {

inline TextFragment word(std::string text, double x, double y, double width, double height = 0.01,
                         int page = 0, TextSource source = TextSource::textLayer) {
    return TextFragment{std::move(text), Provenance(page, {x, y, width, height}, source, 1.0),
                        std::nullopt, std::nullopt, std::nullopt};
}

class FragmentBuilder {
public:
    struct Metrics {
        double characterWidth = 0.006;
        double height = 0.01;
        double wordGap = 0.006; // well below the builder's default cell gap
    };

    explicit FragmentBuilder(int page = 0)
        : page_(page) {}
    FragmentBuilder(int page, Metrics metrics)
        : page_(page)
        , metrics_(metrics) {}

    // The words of `text` starting at x on the line whose top is y.
    FragmentBuilder& at(double x, double y, std::string_view text) {
        for (const auto piece : text::splitWhitespace(text)) {
            const double width = metrics_.characterWidth * text::graphemeCount(piece);
            fragments_.push_back(word(std::string(piece), x, y, width, metrics_.height, page_));
            x += width + metrics_.wordGap;
        }
        return *this;
    }

    // One text row: each cell text starts at its own x.
    FragmentBuilder& row(double y, const std::vector<std::pair<double, std::string>>& cells) {
        for (const auto& [x, cellText] : cells)
            at(x, y, cellText);
        return *this;
    }

    // Rows of a table with cells starting at the given xs, one row every `pitch`
    // from `top`; an empty text leaves its cell empty.
    FragmentBuilder& table(double top, double pitch, const std::vector<double>& xs,
                           const std::vector<std::vector<std::string>>& rows) {
        for (std::size_t r = 0; r < rows.size(); ++r)
            for (std::size_t c = 0; c < rows[r].size() && c < xs.size(); ++c)
                at(xs[c], top + pitch * static_cast<double>(r), rows[r][c]);
        return *this;
    }

    FragmentBuilder& add(TextFragment fragment) {
        fragments_.push_back(std::move(fragment));
        return *this;
    }

    // The next word placed directly as a box.
    FragmentBuilder& box(std::string text, double x, double y, double width, double height) {
        fragments_.push_back(word(std::move(text), x, y, width, height, page_));
        return *this;
    }

    const std::vector<TextFragment>& fragments() const { return fragments_; }
    operator const std::vector<TextFragment>&() const { return fragments_; }

private:
    int page_ = 0;
    Metrics metrics_;
    std::vector<TextFragment> fragments_;
};

} // namespace vx::testing
