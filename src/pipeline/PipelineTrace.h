#pragma once

// One record of what a pipeline stage did, handed to the trace callback of the
// options when the stage ends. Built only while a callback is set.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/Document.h"

namespace vx {

struct PipelineTrace {
    std::string stage;
    // The page's index for stages about one page; absent for whole-document stages.
    std::optional<int> page;
    // The one page as the stage leaves it, or the document's working page list.
    std::vector<Page> pages;
    // Facts of the stage as text, by key (ordered, so that sinks print them stably).
    std::map<std::string, std::string> info;
    // FIXME: the table regions, the region-table candidate logs and the page image
    // join this record with the grid and image types they are made of.

    friend bool operator==(const PipelineTrace&, const PipelineTrace&) = default;
};

} // namespace vx
