#pragma once

// Letter-spaced amounts, dates, ordinals and codes come out of a text layer as
// several tokens; this finds the runs of tokens to read as one again, confirmed
// by the glyphs the page draws.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ingest/PDFGlyphScanner.h"
#include "ingest/TextLayerQuality.h"
#include "platform/pdf/PageText.h"

namespace vx::TrackedTokenJoin {

// A run joins at most this many tokens. In ems: the pen may move at most
// maxPenGap past the glyph before, glyph boxes may overlap by maxOverlap and
// stand at most maxBoxGap apart. Reasons for the values not recorded.
inline constexpr int maxRunTokens = 16;
inline constexpr double maxPenGap = 0.05;
inline constexpr double maxOverlap = 0.1;
inline constexpr double maxBoxGap = 0.3;

// Token indices first...last (first < last) to be joined without separator.
struct TokenRun {
    int first = 0;
    int last = 0;
    friend bool operator==(const TokenRun&, const TokenRun&) = default;
};

using GlyphSource = std::function<PDFDrawnGlyphs()>;

// `scanGlyphs` runs at most once, and only when the text holds a candidate.
std::vector<TokenRun> joinTrackedTokensByGlyphs(const pdf::PageText& page,
                                                const std::vector<WordRange>& tokens,
                                                const GlyphSource& scanGlyphs);

std::vector<TokenRun> joinTrackedTokens(const std::vector<std::string>& tokens,
                                        const std::vector<bool>& joinableGaps);
bool isTrackedCandidate(std::string_view text);
bool hasTrackedCandidate(const std::vector<std::string>& tokens, const std::vector<bool>& gaps);
bool gapLooksTracked(double penGap, double boxGap, double em);
std::optional<pdf::Rect> characterBounds(const pdf::PageText& page, int index,
                                         std::u16string_view expected);

} // namespace vx::TrackedTokenJoin
