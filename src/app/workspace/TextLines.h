#pragma once

// A page's text as lines: fragments grouped by their vertical centres, runs
// split at wide gaps, paragraphs started by tall gaps.

#include <optional>
#include <string>
#include <vector>

#include "core/Geometry.h"

namespace vx {

struct TextLineRef {
    int page = 0;
    int index = 0;
    friend bool operator==(const TextLineRef&, const TextLineRef&) = default;
    friend auto operator<=>(const TextLineRef&, const TextLineRef&) = default;
};

struct TextLine {
    TextLineRef id;
    std::string text;
    BoundingBox bbox;
    // The first role other than body among the line's fragments.
    std::optional<TextRole> role;
    bool startsParagraph = false;
    friend bool operator==(const TextLine&, const TextLine&) = default;
};

// Running headers, footers and watermarks.
bool isFurniture(const TextLine& line);

std::vector<TextLine> buildTextLines(std::vector<TextFragment> fragments, int page);

} // namespace vx
