#pragma once

// The records of turning the table regions a page recogniser reports into
// tables: the region as reported, and the outcome of comparing the candidate
// tables built for it.

#include <string>
#include <vector>

#include "core/Geometry.h"
#include "core/Table.h"

namespace vx::RegionTables {

// One table region: the recogniser's own reading of it and its cell boxes.
struct Region {
    ExtractedTable table;
    std::vector<VisionCell> cells;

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

} // namespace vx::RegionTables
