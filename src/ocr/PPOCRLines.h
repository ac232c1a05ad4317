#pragma once

// Lines read by the PP-OCR reader, cut into word fragments, and the two ways
// PP-OCR fills in beside the document recogniser's words.

#include <optional>
#include <string>
#include <vector>

#include "core/Geometry.h"
#include "core/Json.h"

namespace vx {

struct PPOCRLine {
    std::string text;
    double confidence = 0;
    BoundingBox box; // the text rectangle in page fractions
    // Horizontal page fraction of every character of `text`, spaces included.
    std::optional<std::vector<double>> charX;
    // Vertical change per unit of horizontal change, both in page fractions.
    std::optional<double> slope;
    // Height of the text in fractions of the page height.
    std::optional<double> textHeight;

    friend bool operator==(const PPOCRLine&, const PPOCRLine&) = default;
};

void to_json(Json& json, const PPOCRLine& line);
void from_json(const Json& json, PPOCRLine& line);

// The words of all lines, line after line, in text order within a line.
std::vector<TextFragment> ppocrLinesToFragments(const std::vector<PPOCRLine>& lines, int page,
                                                double aspectRatio, double insetRatio);
// Confident lines with at least two letters or digits where no fragment sits.
std::vector<PPOCRLine> uncoveredPPOCRLines(const std::vector<PPOCRLine>& lines,
                                           const std::vector<TextFragment>& fragments);
// Gives each fragment holding digits the reading of the PP-OCR word on it,
// when that reading differs.
std::vector<TextFragment> attachPPOCRAlternatives(std::vector<TextFragment> fragments,
                                                  const std::vector<TextFragment>& words);

} // namespace vx
