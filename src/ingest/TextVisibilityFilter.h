#pragma once

// The visibility filter of the text-layer reader: cuts invisible sign
// characters drawn in render mode 3 from a token's ends, cuts characters that
// do not stand out from their background, and drops a token that is wholly
// invisible on a known fill, recording every piece it removes.

#include <optional>
#include <string>
#include <vector>

#include "core/Geometry.h"
#include "ingest/PDFPageScanner.h"
#include "ingest/PDFPageSpace.h"
#include "platform/pdf/PageText.h"

namespace vx::TextVisibilityFilter {

struct TokenState {
    int location = 0;
    int length = 0;
    std::u16string word;
    pdf::TextSelection selection;
    pdf::Rect r;
    std::optional<PDFPageSpace::Attributes> cachedAttr;
};

// An invisible run that may cut a sign from a token, read once per page.
struct SignRun {
    std::string text;
    std::u16string units;
    int characters = 0;
    pdf::Point point;
    bool hasSoftHyphen = false;
};

// The runs whose text, trimmed of spaces and tabs, is a sign the filter may cut.
std::vector<SignRun> signRuns(const std::vector<InvisibleRun>& runs, bool softHyphenSigns);

struct Context {
    const pdf::PageText* page = nullptr;
    const std::vector<SignRun>* invisibleRuns = nullptr;
    const std::vector<BackgroundFill>* fills = nullptr;
    pdf::Rect pageBox;
    int pageIndex = 0;
    bool softHyphenSigns = false;
};

// Text less opaque than minAlpha, or whose luminance differs from the paint
// under it by less than minContrast, is invisible.
inline constexpr double minAlpha = 0.05;
inline constexpr double minContrast = 0.08;

// Nothing when the token is dropped; discarded glyphs are appended in the order made.
std::optional<TokenState> filterTokenVisibility(TokenState token, const Context& context,
                                                std::vector<DiscardedGlyph>& discarded);

} // namespace vx::TextVisibilityFilter
