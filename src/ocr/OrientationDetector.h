#pragma once

// Decides how many quarter turns make a page image read upright, and the image
// and box operations used around that decision.

#include <optional>

#include "core/Geometry.h"
#include "platform/image/Image.h"
#include "platform/ocr/TextRecognizer.h"

namespace vx::OrientationDetector {

// Quarter turns (0...3, counter-clockwise) that make the image upright; 0 when
// in doubt. Goes through the OCR result cache.
int detectOrientation(const Image& image, double margin);
int detectOrientationUncached(const Image& image, double margin);
// Whether a reading of the page (as recognizeText reads it) shows it upright
// beyond doubt: many words of four letters or more read with confidence and
// lying along the page, and most of its words that long read so. A page read
// on its side has its words standing, one upside down has few read with
// confidence; a page with little text is left to the detection.
bool readsUpright(const RecognizedPage& reading);
// Whether most text lines of the recogniser's layout of the page (as
// findTextLines finds them) stand taller than wide: a page on its side.
bool linesStand(const RecognizedPage& layout);
// The plausible text recognised on one copy: letters and digits times confidence.
double orientationScore(const Image& image);
// The choice among four scores (copy k turned by k quarter turns).
int chooseOrientation(const double (&scores)[4], double margin);

// Turned counter-clockwise by turns x 90 degrees; the same image for 0 (mod 4).
std::optional<Image> rotateImageQuarterTurns(const Image& image, int turns);
std::optional<Image> scaleImage(const Image& image, double factor);
// The image itself when it is small enough, else shrunk to `maxSide` on its longer side.
std::optional<Image> downscaleToMaxSide(const Image& image, int maxSide);
// A box of the turned image mapped back onto the unturned page.
BoundingBox unrotateBox(int turns, const BoundingBox& box);

} // namespace vx::OrientationDetector
