#pragma once

// Turns a photographed or slightly rotated page image into a flat, upright
// page: the sheet's perspective is corrected when its outline is certain,
// otherwise the text baselines are levelled.

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/Json.h"
#include "core/PageReport.h"
#include "platform/image/Image.h"
#include "platform/ocr/TextRecognizer.h"

namespace vx::PageRectifier {

// The plan is stored with a page's report, so that the page can be shown as read.
using Plan = RectificationPlan;

struct Result {
    Image image;
    Plan plan;
};

// One text line in fractions of the image, origin at the bottom-left.
struct Line {
    double x0 = 0;
    double y0 = 0;
    double x1 = 0;
    double y1 = 0;
    double width = 0;
    bool isBaseline = false;
};

// The outline the segmentation found, and how certain it is.
struct Segmentation {
    std::vector<double> corners; // 8 numbers as in Plan::quad
    double confidence = 0;
};

// Never fails; at worst the input image with an identity plan.
Result rectifyPage(const Image& image);
// The same with the page's text lines taken from a reading of `image` made
// elsewhere (asked for only when a step needs them), instead of a reading of
// its own. With `layout` (the recogniser's layout analysis of the page, lines
// without words), the levelling angle comes from its baselines, and the
// reading is asked for only to accept a sheet's outline. `readingName` tells
// apart the cached plans of different readings (empty: the page's own plain
// reading).
Result rectifyPage(const Image& image, const std::string& readingName,
                   const std::function<RecognizedPage()>& reading,
                   const std::function<RecognizedPage()>& layout = {});

std::optional<std::vector<double>> detectDocumentQuad(const Image& image);
// The page outline from image contours: the largest bright region's
// quadrilateral approximation.
std::optional<Segmentation> segmentDocument(const Image& image);
// The quad's acceptance tests after segmentation, on given text lines.
std::optional<std::vector<double>> acceptQuad(const Image& image, const Segmentation& segmentation,
                                              const std::vector<Line>& lines);
std::optional<double> quadEdgeContrast(const Image& image, const std::vector<double>& corners);
double polygonArea(const std::vector<double>& corners);
std::vector<Line> detectTextLines(const Image& image);
// The text lines of a reading of the page.
std::vector<Line> linesOf(const RecognizedPage& page);
// The text lines of the recogniser's layout analysis of the page (lines
// without words): a line of two shapes or more is taken as print, its fitted
// baseline as a baseline.
std::vector<Line> layoutLinesOf(const RecognizedPage& page);
std::optional<double> estimateTextLineAngle(const Image& image);
// The weighted median of the baseline angles, or none when they are too few or disagree.
std::optional<double> angleFromLines(const std::vector<Line>& lines, double aspectRatio);
// The size in pixels of the sheet whose corners are `quad` once its
// perspective is corrected, in a picture of `width` × `height` pixels: the
// longer of each pair of opposite sides. None for fewer than eight numbers.
std::optional<std::pair<double, double>> perspectiveSize(const std::vector<double>& quad,
                                                         double width, double height);
// The sheet whose corners are `quad` warped onto a picture of its own of
// `width` × `height` pixels, white outside the picture.
std::optional<Image> warpSheet(const Image& image, const std::vector<double>& quad, int width,
                               int height);
// The sheet warped to its perspectiveSize; none when a side would be under 100
// or over 20000 pixels.
std::optional<Image> correctPerspective(const Image& image, const std::vector<double>& quad);
std::optional<Image> rotateOnWhite(const Image& image, double angle);
// An outline found a little off the sheet's true corners straightens the
// sheet but leaves its print tilted, often by more than a line's height
// across the page. The text `lines` of a `width` × `height` picture are
// carried through the correction of `quad`, and the tilt they keep there is
// measured: no tilt when the lines are too few, the tilt is under the
// smallest levelled or over 15 degrees. The outline is refused when the
// baselines agree on the picture but disagree once corrected: it is off at a
// corner and would bend the print, and the page is better levelled by its
// baselines alone. Rule::levelPrintInOutline.
struct OutlineTilt {
    bool refused = false;
    double tilt = 0; // radians, rising to the right; 0 for none to level
};
OutlineTilt tiltAfterOutline(const std::vector<double>& quad, const std::vector<Line>& lines,
                             double width, double height);
// The outline turned about the corrected sheet's middle by `tilt`, so that
// its warp levels print that the outline alone leaves leaning by `tilt`;
// `quad` as given for no tilt, or when a corner would leave the picture.
std::vector<double> turnedQuad(const std::vector<double>& quad, double tilt, double width,
                               double height);
// The page with the paper's uneven brightness (a photo's fall-off of light)
// divided out, so that the paper reads white everywhere; the input when that
// cannot be done.
Image evenLighting(const Image& image);

} // namespace vx::PageRectifier
