#pragma once

// The four criteria a page must meet for a template to describe it: page
// geometry, anchors, header signature and ruling signature, each reporting
// the evidence it found. Geometry, header and rulings look at the reference
// page (the first page input with index 0, else the first input); each anchor
// looks at its own page. Runs of fragments that hold any text not read from
// the text layer never match.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Document.h"
#include "core/Geometry.h"
#include "templates/StatementTemplate.h"

namespace vx {

// One page as the matcher sees it.
struct TemplatePageInput {
    int pageIndex = 0; // the page's stored index, not its position in a list
    std::optional<TextSource> textSource;
    std::vector<TextFragment> fragments;
    std::optional<double> aspectRatio; // height / width
    std::vector<RulingLine> rulings;

    friend bool operator==(const TemplatePageInput&, const TemplatePageInput&) = default;
};

struct MatchedAnchorEvidence {
    std::string anchorText; // as written in the template
    std::string foundText;  // the joined, trimmed run of fragments
    std::int64_t pageIndex = 0;
    TemplateBBox expectedBBox;
    BoundingBox actualBBox;
    double deltaX = 0; // actual centre minus expected centre
    double deltaY = 0;

    friend bool operator==(const MatchedAnchorEvidence&, const MatchedAnchorEvidence&) = default;
};

struct MatchedHeaderWordEvidence {
    std::string word; // as written in the template
    int columnIndex = 0;
    std::optional<std::vector<double>> expectedXRange;
    BoundingBox actualBBox;

    friend bool operator==(const MatchedHeaderWordEvidence&,
                           const MatchedHeaderWordEvidence&) = default;
};

namespace TemplateCriteria {

// The texts the anchor test accepts as separators next to an anchor.
inline constexpr std::array<std::string_view, 7> anchorSeparators{"·", "|", ":", "-",
                                                                  "–", "•", "/"};
// The only texts a header line may hold besides the header words.
inline constexpr std::array<std::string_view, 8> headerSeparators{"|", ":", "·",  "-",
                                                                  "–", "/", "\\", "•"};

// Page fractions unless said otherwise; the reasons for the values are not
// recorded.

// Added to a geometry tolerance, so that a ratio at the bound passes.
inline constexpr double geometrySlack = 0.00001;
// Lines join fragments whose centres lie within this share of their height,
// and at least within lineJoiningMinimum (see templateTextLines).
inline constexpr double lineJoiningMinimum = 0.008;
inline constexpr double lineJoiningHeightShare = 0.6;
// An anchor is looked for in its box grown by its tolerance and by
// anchorBoxSlack, on lines within anchorBandMargin of it; it is a run of at
// most longestAnchorRun fragments, at least leftNeighbourGap and
// rightNeighbourGap from the fragments beside it.
inline constexpr double anchorBandMargin = 0.02;
inline constexpr double anchorBoxSlack = 0.0001;
inline constexpr int longestAnchorRun = 15;
inline constexpr double leftNeighbourGap = 0.025;
inline constexpr double rightNeighbourGap = 0.02;
// The header line lies from headerBandAbove above the template's header top
// to headerBandBelow below it; a header word is a run of at most
// longestHeaderRun fragments (threshold::templateHeaderWordRuns::longestRun
// with Rule::templateHeaderWordRuns), the words left to right within headerOrderSlack,
// each under its column: its centre within columnCentreSlack and its edges
// within columnEdgeSlack of the column's range.
inline constexpr double headerBandAbove = 0.02;
inline constexpr double headerBandBelow = 0.08;
inline constexpr int longestHeaderRun = 3;
inline constexpr double headerOrderSlack = 0.0001;
inline constexpr double columnCentreSlack = 0.005;
inline constexpr double columnEdgeSlack = 0.01;
// The ruling signature counts horizontal rulings at least this long, and
// looks for a rule within headerRuleDistance of the header line.
inline constexpr double shortestCountedHorizontalRuling = 0.25;
inline constexpr double headerRuleDistance = 0.04;

struct PageGeometryMatch {
    bool passed = false;
    std::optional<double> actualAspectRatio;

    friend bool operator==(const PageGeometryMatch&, const PageGeometryMatch&) = default;
};

struct RulingSignatureMatch {
    bool passed = false;
    int horizontalCount = 0; // horizontal rulings at least 0.25 long
    int verticalCount = 0;

    friend bool operator==(const RulingSignatureMatch&, const RulingSignatureMatch&) = default;
};

// The first input with page index 0, else the first input; nothing without inputs.
const TemplatePageInput* referencePage(const std::vector<TemplatePageInput>& pages);

// Text lines of one page, top to bottom, each left to right. Watermarks are
// left out. Fragments taken in order of their top edge join the open line
// while their vertical centre is within max(0.6 × own height, 0.008) of the
// centre of the line's first fragment.
std::vector<std::vector<TextFragment>>
templateTextLines(const std::vector<TextFragment>& fragments);

// Height / width of a named page size (lower case, trimmed); nothing for other names.
std::optional<double> pageSizeAspectRatio(std::string_view name);

PageGeometryMatch matchPageGeometry(const std::optional<TemplatePageGeometry>& geometry,
                                    const std::vector<TemplatePageInput>& pages);

// One evidence entry per anchor, in anchor order; nothing when any anchor is
// not found on its page.
std::optional<std::vector<MatchedAnchorEvidence>>
matchAnchors(const std::vector<TemplateAnchor>& anchors,
             const std::vector<TemplatePageInput>& pages);

// The anchor as a run of up to 15 text-layer fragments of one line, at its
// place on the page and apart from its neighbours. A pattern that does not
// compile, or whose match reaches the matcher's bounds, is not found.
std::optional<MatchedAnchorEvidence> findAnchorOnPage(const TemplateAnchor& anchor,
                                                      const std::vector<TextFragment>& fragments,
                                                      std::int64_t pageIndex);

// One evidence entry per word of the signature, found left to right on one
// line of the reference page that holds nothing else but separators.
std::optional<std::vector<MatchedHeaderWordEvidence>>
matchHeaderSignature(const std::vector<std::string>& words,
                     const std::vector<TemplateColumn>& columns, std::optional<double> headerTop,
                     std::optional<double> footerBottom,
                     const std::vector<TemplatePageInput>& pages);

// `headerLine` is the vertical centre of the first matched header word.
RulingSignatureMatch matchRulingSignature(const std::optional<TemplateRulingSignature>& signature,
                                          std::optional<double> headerLine,
                                          const std::vector<TemplatePageInput>& pages);

} // namespace TemplateCriteria

} // namespace vx
