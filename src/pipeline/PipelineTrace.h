#pragma once

// One record of what a pipeline stage did, handed to the trace callback of the
// options when the stage ends. Built only while a callback is set.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/Document.h"
#include "grid/RegionTables.h"
#include "platform/image/Image.h"

namespace vx {

struct PipelineTrace {
    std::string stage;
    // The page's index for stages about one page; absent for whole-document stages.
    std::optional<int> page;
    // The one page as the stage leaves it, or the document's working page list.
    std::vector<Page> pages;
    // Facts of the stage as text, by key (ordered, so that sinks print them stably).
    std::map<std::string, std::string> info;
    std::vector<RegionTables::Region> regions;
    std::vector<RegionTables::Trace> candidates;
    // The page image the stage worked on, when it had one.
    std::optional<Image> image;

    // Images compare by identity: a trace holds the very image the stage saw.
    friend bool operator==(const PipelineTrace& a, const PipelineTrace& b) {
        const auto sameImage = a.image.has_value() == b.image.has_value() &&
                               (!a.image || a.image->identity() == b.image->identity());
        return sameImage && a.stage == b.stage && a.page == b.page && a.pages == b.pages &&
               a.info == b.info && a.regions == b.regions && a.candidates == b.candidates;
    }
};

} // namespace vx
