#pragma once

// How one page was read: its route, the judgement of its text layer, the tables
// each source produced, time spent and the grid reading chosen. Stored with the
// document as a keyed JSON record and read back when the library loads.

#include <optional>
#include <string>

#include "core/Json.h"

namespace vx {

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

    friend bool operator==(const PageReport&, const PageReport&) = default;
};

// Every field under its name; absent optionals left out.
void to_json(Json& json, const PageReport& report);
// Requires the first eight keys but the agreement; "chosen", "recoveredCells"
// and "filteredInvisibleTokens" default to "grid", 0 and 0 when missing or null.
void from_json(const Json& json, PageReport& report);

} // namespace vx
