/*
 * Takes the invisible glyphs as a share of the drawn ones and holds that share and the picture's
 * coverage against inclusive limits.
 */
#include "ingest/RecognisedTextLayer.h"

#include "core/RuleSwitch.h"

namespace vx::RecognisedTextLayer {

double invisibleShare(const pdf::PageText& text) {
    // Also keeps zero out of the divisor below.
    if (text.drawnGlyphs <= 0)
        return 0;
    return static_cast<double>(text.invisibleGlyphs) / static_cast<double>(text.drawnGlyphs);
}

bool isRecognisedTextLayer(double invisibleShare, double imageCoverage, double scanCoverage) {
    return imageCoverage >= scanCoverage && invisibleShare >= minInvisibleShare &&
           RuleSwitch::isRuleEnabled(Rule::recognisedTextLayer);
}

} // namespace vx::RecognisedTextLayer
