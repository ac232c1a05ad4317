#pragma once

// The records of turning the table regions a page recogniser reports into
// tables: the region as reported, and the outcome of comparing the candidate
// tables built for it.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Geometry.h"
#include "core/Table.h"

namespace vx::RegionTables {

// One table region: the recogniser's own reading of it and its cell boxes.
struct Region {
    ExtractedTable table;
    std::vector<VisionCell> cells;
    // The whole page's tables the region's box was grown over, if it was:
    // they stand in for the builder's tables of the region's words.
    std::vector<ExtractedTable> pageTables;

    friend bool operator==(const Region&, const Region&) = default;
};

// The candidate kept for one region.
struct Pick {
    int region = 0; // index in the prepared region list
    std::string candidate;
    int score = 0;

    friend bool operator==(const Pick&, const Pick&) = default;
};

// The whole comparison for one region.
struct Trace {
    struct Candidate {
        std::string name;
        int value = 0;     // the candidate score
        int conflated = 0; // cells joining words of different columns; "vision" candidates only
        int lost = 0;      // amount and date words no table holds; 0 for "vision-raw"
        std::vector<ExtractedTable> tables;

        friend bool operator==(const Candidate&, const Candidate&) = default;
    };

    int region = 0;
    BoundingBox box; // after preparation
    std::string picked;
    std::vector<Candidate> candidates;

    friend bool operator==(const Trace&, const Trace&) = default;
};

// The tables of one region's words; for scans the deskew-and-regrid builder,
// for PDF pages the page grid builder.
using BuildGrid = std::function<std::vector<ExtractedTable>(const std::vector<TextFragment>&)>;
using TraceSink = std::function<void(const Trace&)>;

struct Result {
    std::vector<ExtractedTable> tables; // picked tables of at least 2 rows and 2 columns
    std::vector<Pick> picks;            // one per region that reached the pick

    friend bool operator==(const Result&, const Result&) = default;
};

// The best of several candidate tables for each of the page's recognised table
// regions: the grid builder's tables of the region's words and the
// recogniser's grid in several rebuilt forms, scored alike. A non-empty
// `gridPreference` keeps only candidates whose name begins with it, when any
// does. Nothing when no region reached the pick or no pick scored 1 or more;
// the caller then builds the page's tables without the regions.
// With VX_DEBUG_REGIONS set, one line per picked region goes to standard error.
std::optional<Result> regionTables(std::vector<Region> regions,
                                   const std::vector<TextFragment>& fragments, int page,
                                   bool trustRegionBoxes, std::optional<double> skew,
                                   std::optional<std::string_view> gridPreference,
                                   double aspectRatio, const BuildGrid& buildGrid,
                                   const TraceSink& traceSink);

} // namespace vx::RegionTables
