#pragma once

// A scanned page that carries the words a recogniser read from it: the words
// are drawn invisibly (render mode 3) over a picture of the whole page, so the
// page shows the picture while its text layer holds what the recogniser read,
// misreadings and all. That text is recognised text, not the statement's own
// typeset text. A typeset page that hides some text (a watermark, a layer for
// screen readers) still draws most of its words, and a typeset page printed
// over a background picture draws them all.

#include <string_view>

#include "platform/pdf/PageText.h"

namespace vx::RecognisedTextLayer {

// A recogniser's layer leaves nothing visible but the odd stamp or page number
// added to the scan afterwards: nine glyphs in ten, at least, are invisible.
inline constexpr double minInvisibleShare = 0.9;

// The share (0...1) of the glyphs the page draws that are drawn invisibly (a
// word drawn twice counts twice); 0 for a page that draws none.
double invisibleShare(const pdf::PageText& text);

// Whether a page is a scan carrying recognised text: its largest picture covers
// at least `scanCoverage` of it (the share at which a page counts as mostly
// image) and at least minInvisibleShare of its text is invisible. False while
// the rule is off.
bool isRecognisedTextLayer(double invisibleShare, double imageCoverage, double scanCoverage);

} // namespace vx::RecognisedTextLayer
