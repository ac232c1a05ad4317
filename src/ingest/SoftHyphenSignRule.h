#pragma once

// Amounts whose sign is a soft hyphen in the content stream: pairs the page's
// amount tokens from the text layer with those of the content stream, and
// decides per line of a token fused across lines whether it is split and
// whether the line gets its soft hyphen back.

#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "ingest/PDFPageScanner.h"
#include "platform/pdf/PageText.h"

namespace vx::SoftHyphenSignRule {

struct Candidate {
    int tokenLocation = 0;
    int partIndex = 0;
    int partCount = 1;
    std::string rawText;
    std::string cleanValue;
    bool isFused = false;
    friend bool operator==(const Candidate&, const Candidate&) = default;
};

struct Decision {
    bool shouldSplit = false;
    bool addSoftHyphen = false;
    friend bool operator==(const Decision&, const Decision&) = default;
};

// tokenLocation -> partIndex -> decision.
using Decisions = std::unordered_map<int, std::map<int, Decision>>;

struct TokenSelection {
    int tokenLocation = 0;
    pdf::TextSelection selection;
};

// Nothing when the page must not be decided on.
std::optional<std::vector<Candidate>> collectCandidates(const std::vector<TokenSelection>& tokens);
Decisions softHyphenDecisions(std::vector<PDFPageScanner::ContentStreamMoneyToken> tokens,
                              const std::optional<std::vector<Candidate>>& candidates);
std::string normalizeAmountText(std::string_view text);
std::vector<PDFPageScanner::ContentStreamMoneyToken>
orderMoneyTokens(const std::vector<PDFPageScanner::ContentStreamMoneyToken>& tokens);

} // namespace vx::SoftHyphenSignRule
