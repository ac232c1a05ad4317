#pragma once

// A runtime that needs no model: an option's share grows with the words it has in
// common with the context. It can stand in for the model runtime wherever one is
// accepted.

#include "decisions/LayaRuntime.h"

namespace vx {

class KeywordLayaRuntime : public LayaRuntime {
public:
    explicit KeywordLayaRuntime(int maximumOptions)
        : maximumOptions_(maximumOptions) {}

    int maximumOptions() const override { return maximumOptions_; }
    // Each option scores the number of its words (every occurrence) found among the
    // words of `state`, plus 0.1; the scores are divided by their sum, so every option
    // gets a share and the shares add up to 1. Instructions are not read, and the
    // option limit is the caller's to enforce. Never throws.
    std::vector<double> scoreOptions(std::string_view state, std::string_view instructions,
                                     const std::vector<std::string>& options,
                                     std::stop_token stop = {}) override;

    // The lower-cased text split into maximal runs of characters whose first code
    // point is alphabetic or has a numeric type; everything else separates.
    static std::vector<std::string> words(std::string_view text);

private:
    int maximumOptions_;
};

} // namespace vx
