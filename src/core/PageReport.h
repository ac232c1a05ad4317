#pragma once

// How one page was read: its route, the judgement of its text layer, the tables
// each source produced, time spent and the grid reading chosen. Stored with the
// document as a keyed JSON record and read back when the library loads.

#include <optional>
#include <string>
#include <vector>

#include "core/Json.h"

namespace vx {

// How a page picture was levelled before it was read: its perspective
// corrected to the sheet's corners, or else turned by an angle about its
// centre to level its text lines.
struct RectificationPlan {
    // The sheet's corners, top-left, top-right, bottom-right, bottom-left, each
    // x then y, in fractions of the picture with the origin at the bottom-left.
    std::optional<std::vector<double>> quad;
    double angle = 0; // radians removed by rotation

    bool isIdentity() const;
    friend bool operator==(const RectificationPlan&, const RectificationPlan&) = default;
};

void to_json(Json& json, const RectificationPlan& plan);
// "angle" is required, "quad" optional.
void from_json(const Json& json, RectificationPlan& plan);

struct PageReport {
    int page = 0;
    std::string route;
    // The text form of the text layer's verdict; "n/a (image)" for image documents.
    std::string textLayerVerdict;
    double imageCoverage = 0;
    std::optional<double> agreementWithOCR;
    int visionTables = 0;
    int gridBuilderTables = 0;
    double milliseconds = 0;
    std::string chosen = "grid";
    std::optional<double> skewDegrees;
    int recoveredCells = 0;
    int filteredInvisibleTokens = 0;
    // The picture a scanned page was read from: the page's picture turned
    // upright by these quarter turns (counter-clockwise), then levelled by the
    // plan. Its boxes are fractions of that picture turned back by the same
    // quarter turns, so showing the page as read means making it again.
    int quarterTurns = 0;
    std::optional<RectificationPlan> rectification;

    friend bool operator==(const PageReport&, const PageReport&) = default;
};

// Every field under its name; absent optionals and no quarter turns left out.
void to_json(Json& json, const PageReport& report);
// Requires the first eight keys but the agreement; "chosen", "recoveredCells",
// "filteredInvisibleTokens" and "quarterTurns" default to "grid", 0, 0 and 0
// when missing or null.
void from_json(const Json& json, PageReport& report);

} // namespace vx
