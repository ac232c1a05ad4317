#include "ocr/PageRectifier.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <string_view>

#include <opencv2/imgproc.hpp>

#include "core/RuleSwitch.h"
#include "ocr/OCRCache.h"
#include "platform/ocr/TextRecognizer.h"

namespace vx::PageRectifier {

namespace {

constexpr double degree = std::numbers::pi / 180.0;
// Scanners leave pages turned by a degree or less; even that tilts a row's
// date and amount onto different text lines of a dense statement, so the
// smallest tilt the baselines measure reliably is levelled.
constexpr double smallestDeskew = 0.3 * degree;
// A page tilted by more than this is not levelled. Reason for the value not
// recorded.
constexpr double largestDeskew = 15 * degree;

// The reasons for the values below are not recorded unless given.

// The sheet's outline is looked for on the grey image shrunk to at most this
// many pixels a side, blurred over blurPixels, its print closed over with a
// square of closePixels.
constexpr double outlineSide = 512.0;
constexpr int blurPixels = 5;
constexpr int closePixels = 9;
// Where one threshold cannot part the sheet from the table: print closed over
// with a square of edgeClosePixels, edges found between the Canny thresholds
// and thickened by edgeDilatePixels.
constexpr int edgeClosePixels = 15;
constexpr int cannyLow = 20;
constexpr int cannyHigh = 60;
constexpr int edgeDilatePixels = 3;
// An outline is simplified to a quadrilateral within this share of its
// length.
constexpr double outlineSimplification = 0.02;
// The paper's brightness is the page closed over its print with a window of
// at least lightWindowSmallest pixels and a side's lightWindowDivisor-th part:
// wider than a stroke, narrower than the light's fall-off.
constexpr int lightWindowSmallest = 3;
constexpr int lightWindowDivisor = 60;
// A pixel of the warped sheet's mask darker than this lies outside the sheet.
constexpr int insideMaskGrey = 128;
// An outline is trusted when the segmentation is at least this sure of it,
// when some corner lies further than outlineShift from the page's own, when
// it holds at least smallestOutlineArea of the picture, when its edges are at
// least outlineContrast grey levels brighter inside than out, and when of at
// least fewestOutlineLines text lines insideLineShare lie inside it.
constexpr float fewestOutlineConfidence = 0.6f;
constexpr double outlineShift = 0.02;
constexpr double smallestOutlineArea = 0.25;
constexpr int outlineContrast = 35;
constexpr int fewestOutlineLines = 5;
constexpr double insideLineShare = 0.9;
// The outline's edge contrast is sampled on the picture shrunk to at most
// contrastSide pixels a side, at contrastSamples points along each edge
// (from contrastFirst in steps of contrastStep of its length), contrastOffset
// inside and outside it; it needs at least fewestContrastSamples each side.
constexpr double contrastSide = 256.0;
constexpr int contrastSamples = 9;
constexpr double contrastFirst = 0.1;
constexpr double contrastStep = 0.1;
constexpr double contrastOffset = 0.02;
constexpr double smallestCentreDistance = 1e-6;
constexpr int fewestContrastSamples = 12;
// A line's baseline tells the page's tilt when it spans at least this share
// of the page's width; a tilt needs at least fewestTiltLines of them, one at
// least longTiltLine wide, whose middle half agree within a degree.
constexpr double shortestTiltLine = 0.06;
constexpr int fewestTiltLines = 8;
constexpr double longTiltLine = 0.12;
// A layout line sits on its baseline when it holds at least this many shapes.
constexpr int fewestBaselineShapes = 2;
// A corrected sheet is at least this many pixels a side, and at most
// largestSheetSide.
constexpr int smallestSheetSide = 100;
constexpr int largestSheetSide = 20000;

// Load or compute for a value that may be absent; an absent value is stored as null.
template <typename T, typename Compute>
std::optional<T> cachedOptional(std::string_view engine, const Image& image,
                                const std::vector<std::string>& tags, Compute compute) {
    const auto url = OCRCache::cacheEntryURL(engine, image, tags);
    if (!url)
        return compute();
    if (const auto json = OCRCache::detail::readJson(*url)) {
        try {
            std::optional<T> value;
            if (!json->is_null())
                value = json::detail::convert<T>(*json);
            OCRCache::countHit();
            return value;
        } catch (const std::exception&) {
        }
    }
    OCRCache::countMiss();
    const std::optional<T> value = compute();
    OCRCache::store(value ? Json(*value) : Json(nullptr), *url);
    return value;
}

double mean(const std::vector<double>& values) {
    double sum = 0;
    for (const double value : values)
        sum += value;
    return sum / static_cast<double>(values.size());
}

bool isQualifying(char c) {
    const bool alphanumeric =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    return alphanumeric && std::string_view("gjpqyQ").find(c) == std::string_view::npos;
}

// The quadrilateral's corners as image pixels, top-left origin.
std::vector<cv::Point2f> pixelCorners(const std::vector<double>& quad, double width,
                                      double height) {
    std::vector<cv::Point2f> corners;
    for (std::size_t i = 0; i + 1 < 8; i += 2)
        corners.emplace_back(static_cast<float>(quad[i] * width),
                             static_cast<float>((1 - quad[i + 1]) * height));
    return corners;
}

// The perspective that carries the quad's corners, in a picture of `width` ×
// `height` pixels, onto those of a `sheetWidth` × `sheetHeight` sheet.
cv::Mat sheetTransform(const std::vector<double>& quad, double width, double height,
                       double sheetWidth, double sheetHeight) {
    const auto corners = pixelCorners(quad, width, height);
    const cv::Point2f target[] = {{0, 0},
                                  {static_cast<float>(sheetWidth), 0},
                                  {static_cast<float>(sheetWidth), static_cast<float>(sheetHeight)},
                                  {0, static_cast<float>(sheetHeight)}};
    return cv::getPerspectiveTransform(corners.data(), target);
}

// The convex four-cornered approximation of an outline, or nothing.
std::vector<cv::Point> quadrilateralOf(const std::vector<cv::Point>& outline) {
    if (outline.size() < 4)
        return {};
    std::vector<cv::Point> approximation;
    cv::approxPolyDP(outline, approximation, outlineSimplification * cv::arcLength(outline, true),
                     true);
    if (approximation.size() != 4 || !cv::isContourConvex(approximation))
        return {};
    return approximation;
}

// The convex hull of the longest-reaching edges of a small blurred grey
// image: the sheet's outline where its brightness varies too much for one
// threshold. Print is closed over first so that only the sheet's edges remain.
std::vector<cv::Point> edgeOutline(const cv::Mat& small) {
    cv::Mat closed;
    cv::morphologyEx(
        small, closed, cv::MORPH_CLOSE,
        cv::getStructuringElement(cv::MORPH_RECT, cv::Size(edgeClosePixels, edgeClosePixels)));
    cv::Mat edges;
    cv::Canny(closed, edges, cannyLow, cannyHigh);
    cv::dilate(
        edges, edges,
        cv::getStructuringElement(cv::MORPH_RECT, cv::Size(edgeDilatePixels, edgeDilatePixels)));
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(edges, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
    std::vector<cv::Point> best;
    double bestArea = 0;
    for (const auto& contour : contours) {
        std::vector<cv::Point> hull;
        cv::convexHull(contour, hull);
        if (const double area = cv::contourArea(hull); area > bestArea) {
            bestArea = area;
            best = std::move(hull);
        }
    }
    return best;
}

} // namespace

Image evenLighting(const Image& image) {
    if (image.isEmpty())
        return image;
    try {
        // The paper's brightness: the page closed over its print with a
        // window wider than a stroke and narrower than the light's fall-off.
        const cv::Mat grey = image.grey();
        const int side = std::max(grey.cols, grey.rows);
        const int window = std::max(lightWindowSmallest, side / lightWindowDivisor) | 1;
        cv::Mat paper;
        cv::morphologyEx(grey, paper, cv::MORPH_CLOSE,
                         cv::getStructuringElement(cv::MORPH_RECT, cv::Size(window, window)));
        cv::GaussianBlur(paper, paper, cv::Size(window, window), 0);
        cv::Mat paperFloat;
        paper.convertTo(paperFloat, CV_32F);
        cv::max(paperFloat, 1.0, paperFloat);
        cv::Mat scale;
        cv::divide(255.0, paperFloat, scale);
        const cv::Mat& pixels = image.pixels();
        std::vector<cv::Mat> channels;
        cv::split(pixels, channels);
        for (auto& channel : channels) {
            cv::Mat value;
            channel.convertTo(value, CV_32F);
            cv::multiply(value, scale, value);
            value.convertTo(channel, CV_8U);
        }
        cv::Mat result;
        cv::merge(channels, result);
        return Image(result);
    } catch (const cv::Exception&) {
        return image;
    }
}

namespace {

using TextLines = std::function<std::vector<Line>()>;

// The quad's acceptance, asking for the text lines only when every test of
// the picture alone has passed.
std::optional<std::vector<double>> acceptQuadOnLines(const Image& image,
                                                     const Segmentation& segmentation,
                                                     const TextLines& textLines) {
    if (static_cast<float>(segmentation.confidence) < fewestOutlineConfidence ||
        segmentation.corners.size() != 8)
        return std::nullopt;
    const auto& q = segmentation.corners;
    static constexpr double frame[8] = {0, 1, 1, 1, 1, 0, 0, 0};
    double shift = 0;
    for (std::size_t i = 0; i < 8; i += 2)
        shift = std::max({shift, std::abs(q[i] - frame[i]), std::abs(q[i + 1] - frame[i + 1])});
    if (shift <= outlineShift)
        return std::nullopt;
    if (polygonArea(q) < smallestOutlineArea)
        return std::nullopt;
    const auto contrast = quadEdgeContrast(image, q);
    if (!contrast || *contrast < outlineContrast)
        return std::nullopt;
    const std::vector<Line> lines = textLines();
    if (lines.size() < fewestOutlineLines)
        return std::nullopt;
    std::size_t inside = 0;
    for (const auto& line : lines) {
        const double px = (line.x0 + line.x1) / 2;
        const double py = (line.y0 + line.y1) / 2;
        bool in = false;
        for (std::size_t i = 0, j = 3; i < 4; j = i++) {
            const double xi = q[2 * i];
            const double yi = q[2 * i + 1];
            const double xj = q[2 * j];
            const double yj = q[2 * j + 1];
            if ((py < yi) != (py < yj) && px < xi + (py - yi) * (xj - xi) / (yj - yi))
                in = !in;
        }
        inside += in ? 1 : 0;
    }
    if (static_cast<double>(inside) >= insideLineShare * static_cast<double>(lines.size()))
        return q;
    return std::nullopt;
}

std::optional<std::vector<double>> documentQuad(const Image& image, const TextLines& lines) {
    const auto segmentation = segmentDocument(image);
    if (!segmentation || static_cast<float>(segmentation->confidence) < fewestOutlineConfidence)
        return std::nullopt;
    return acceptQuadOnLines(image, *segmentation, lines);
}

// The lines of `read()`'s page as `convert` makes them, read once on the first
// call; a failed reading gives no lines.
TextLines linesReadOnce(const std::function<RecognizedPage()>& read,
                        std::vector<Line> (*convert)(const RecognizedPage&),
                        std::optional<std::vector<Line>>& lines) {
    return [&read, convert, &lines] {
        if (!lines) {
            try {
                lines = convert(read());
            } catch (const Cancelled&) {
                throw;
            } catch (const std::exception&) {
                lines.emplace();
            }
        }
        return *lines;
    };
}

std::optional<double> textLineAngle(const Image& image, const TextLines& lines) {
    if (image.isEmpty())
        return std::nullopt;
    return angleFromLines(lines(),
                          static_cast<double>(image.width()) / std::max(image.height(), 1));
}

// What a turned outline's warp brings in from beyond the sheet (the table
// the photo was taken on) is painted white, as a levelled page's corners are:
// its edge would otherwise read as a rule.
void whitenOutside(Image& corrected, const Image& picture, const std::vector<double>& quad,
                   const std::vector<double>& sheet) {
    try {
        cv::Mat outline(picture.height(), picture.width(), CV_8UC1, cv::Scalar(0));
        std::vector<cv::Point> corners;
        for (const auto& corner : pixelCorners(quad, picture.width(), picture.height()))
            corners.emplace_back(cvRound(corner.x), cvRound(corner.y));
        cv::fillConvexPoly(outline, corners, cv::Scalar(255));
        const auto inside = warpSheet(Image(outline), sheet, corrected.width(), corrected.height());
        if (!inside)
            return;
        cv::Mat pixels = corrected.pixels().clone();
        pixels.setTo(cv::Scalar::all(255), inside->grey() < insideMaskGrey);
        corrected = Image(pixels);
    } catch (const cv::Exception&) {
    }
}

} // namespace

Result rectifyPage(const Image& image) {
    return rectifyPage(image, "", [&image] {
        TextRecognitionOptions options;
        options.languageCorrection = false;
        return recognizeText(image, options);
    });
}

// The page's text lines are read once for the outline's acceptance and the
// deskew angle together, and only when one of them asks; with a layout given,
// the angle is taken from its baselines and the reading is asked for by the
// outline alone.
Result rectifyPage(const Image& image, const std::string& readingName,
                   const std::function<RecognizedPage()>& reading,
                   const std::function<RecognizedPage()>& layout) {
    // Plans found from the page's own plain reading keep their earlier names.
    const auto tags = [&readingName](const char* version) {
        std::vector<std::string> named{version};
        if (!readingName.empty())
            named.push_back("lines " + readingName);
        return named;
    };
    std::optional<std::vector<Line>> readLines;
    std::optional<std::vector<Line>> layoutLines;
    const TextLines textLines = linesReadOnce(reading, linesOf, readLines);
    const TextLines baselines =
        layout ? linesReadOnce(layout, layoutLinesOf, layoutLines) : textLines;
    try {
        if (!RuleSwitch::isRuleEnabled(Rule::imageRectify))
            return {image, {}};
        if (RuleSwitch::isRuleEnabled(Rule::imagePerspective)) {
            // The outline is measured against the baselines that would level
            // the page: refused where it bends them, and turned by the tilt it
            // leaves them, so that the one warp levels the print as well.
            const bool level = RuleSwitch::isRuleEnabled(Rule::levelPrintInOutline);
            std::optional<OutlineTilt> measured;
            const auto measure = [&](const std::vector<double>& found) {
                if (!measured)
                    measured = tiltAfterOutline(found, baselines(), image.width(), image.height());
                return *measured;
            };
            const auto quad = cachedOptional<std::vector<double>>(
                "rectify-quad", image, tags(level ? "v3" : "v2"),
                [&]() -> std::optional<std::vector<double>> {
                    auto found = documentQuad(image, textLines);
                    if (found && level && measure(*found).refused)
                        return std::nullopt;
                    return found;
                });
            if (quad) {
                double tilt = 0;
                if (level)
                    tilt = cachedOptional<double>("rectify-outline-tilt", image, tags("v1"), [&] {
                               return measure(*quad).tilt;
                           }).value_or(0);
                const auto sheet = turnedQuad(*quad, tilt, image.width(), image.height());
                if (auto corrected = correctPerspective(image, sheet)) {
                    if (sheet != *quad)
                        whitenOutside(*corrected, image, *quad, sheet);
                    return {evenLighting(*corrected), {sheet, 0}};
                }
            }
        }
        if (RuleSwitch::isRuleEnabled(Rule::imageDeskew)) {
            const auto angle = cachedOptional<double>("rectify-angle", image, tags("v10"), [&] {
                return textLineAngle(image, baselines);
            });
            if (angle && std::abs(*angle) >= smallestDeskew && std::abs(*angle) <= largestDeskew) {
                if (auto rotated = rotateOnWhite(image, -*angle))
                    return {std::move(*rotated), {std::nullopt, *angle}};
            }
        }
    } catch (const Cancelled&) {
        throw;
    } catch (const std::exception&) {
    }
    return {image, {}};
}

std::optional<Segmentation> segmentDocument(const Image& image) {
    if (image.isEmpty())
        return std::nullopt;
    try {
        const cv::Mat grey = image.grey();
        const double scale = std::min(outlineSide / std::max(grey.cols, grey.rows), 1.0);
        cv::Mat small;
        cv::resize(grey, small,
                   cv::Size(std::max(1, static_cast<int>(grey.cols * scale)),
                            std::max(1, static_cast<int>(grey.rows * scale))),
                   0, 0, cv::INTER_AREA);
        cv::GaussianBlur(small, small, cv::Size(blurPixels, blurPixels), 0);
        cv::Mat mask;
        cv::threshold(small, mask, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
        // Close the gaps that dark print leaves in the bright sheet.
        cv::morphologyEx(
            mask, mask, cv::MORPH_CLOSE,
            cv::getStructuringElement(cv::MORPH_RECT, cv::Size(closePixels, closePixels)));
        std::vector<std::vector<cv::Point>> contours;
        cv::findContours(mask, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
        if (contours.empty())
            return std::nullopt;
        std::vector<cv::Point> region =
            *std::max_element(contours.begin(), contours.end(), [](const auto& a, const auto& b) {
                return cv::contourArea(a) < cv::contourArea(b);
            });
        std::vector<cv::Point> approximation = quadrilateralOf(region);
        if (approximation.empty()) {
            // A photo's uneven light darkens part of the sheet below the
            // threshold; its edges still stand out against the table.
            region = edgeOutline(small);
            approximation = quadrilateralOf(region);
        }
        if (approximation.empty())
            return std::nullopt;
        const double quadArea = cv::contourArea(approximation);
        if (quadArea <= 0)
            return std::nullopt;
        // Certainty: how much of the quadrilateral the bright region fills, and
        // how little of the region lies outside it (both 1 for a clean sheet).
        const double regionArea = cv::contourArea(region);
        const double confidence = std::min(regionArea, quadArea) / std::max(regionArea, quadArea);
        // Corners in order: top-left, top-right, bottom-right, bottom-left (top-left origin).
        std::array<cv::Point2d, 4> points;
        for (std::size_t i = 0; i < 4; ++i)
            points[i] = {approximation[i].x / static_cast<double>(small.cols),
                         approximation[i].y / static_cast<double>(small.rows)};
        const auto bySum = [](const cv::Point2d& a, const cv::Point2d& b) {
            return a.x + a.y < b.x + b.y;
        };
        const auto byDifference = [](const cv::Point2d& a, const cv::Point2d& b) {
            return a.x - a.y < b.x - b.y;
        };
        const cv::Point2d topLeft = *std::min_element(points.begin(), points.end(), bySum);
        const cv::Point2d bottomRight = *std::max_element(points.begin(), points.end(), bySum);
        const cv::Point2d topRight = *std::max_element(points.begin(), points.end(), byDifference);
        const cv::Point2d bottomLeft =
            *std::min_element(points.begin(), points.end(), byDifference);
        Segmentation segmentation;
        for (const auto& p : {topLeft, topRight, bottomRight, bottomLeft}) {
            segmentation.corners.push_back(p.x);
            segmentation.corners.push_back(1 - p.y);
        }
        segmentation.confidence = confidence;
        return segmentation;
    } catch (const cv::Exception&) {
        return std::nullopt;
    }
}

std::optional<std::vector<double>> detectDocumentQuad(const Image& image) {
    return documentQuad(image, [&image] { return detectTextLines(image); });
}

std::optional<std::vector<double>> acceptQuad(const Image& image, const Segmentation& segmentation,
                                              const std::vector<Line>& lines) {
    return acceptQuadOnLines(image, segmentation, [&lines] { return lines; });
}

double polygonArea(const std::vector<double>& corners) {
    const std::size_t count = corners.size() / 2;
    double sum = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t j = (i + 1) % count;
        sum += corners[2 * i] * corners[2 * j + 1] - corners[2 * j] * corners[2 * i + 1];
    }
    return std::abs(sum) / 2;
}

std::optional<double> quadEdgeContrast(const Image& image, const std::vector<double>& corners) {
    if (image.isEmpty() || corners.size() != 8)
        return std::nullopt;
    const int W = image.width();
    const int H = image.height();
    const double s = std::min(contrastSide / std::max(W, H), 1.0);
    const int w = std::max(static_cast<int>(s * W), 1);
    const int h = std::max(static_cast<int>(s * H), 1);
    cv::Mat small;
    try {
        cv::resize(image.grey(), small, cv::Size(w, h), 0, 0, cv::INTER_AREA);
    } catch (const cv::Exception&) {
        return std::nullopt;
    }
    const double cx = (corners[0] + corners[2] + corners[4] + corners[6]) / 4;
    const double cy = (corners[1] + corners[3] + corners[5] + corners[7]) / 4;
    std::vector<double> inner;
    std::vector<double> outer;
    const auto sample = [&](double qx, double qy, std::vector<double>& into) {
        const double column = std::trunc(qx * w);
        const double row = std::trunc((1 - qy) * h);
        if (column >= 0 && column < w && row >= 0 && row < h)
            into.push_back(small.at<std::uint8_t>(static_cast<int>(row), static_cast<int>(column)));
    };
    for (std::size_t i = 0; i < 4; ++i) {
        const std::size_t next = (i + 1) % 4;
        for (int k = 0; k < contrastSamples; ++k) {
            const double t = contrastFirst + contrastStep * k;
            const double px = corners[2 * i] + t * (corners[2 * next] - corners[2 * i]);
            const double py = corners[2 * i + 1] + t * (corners[2 * next + 1] - corners[2 * i + 1]);
            const double d = std::max(std::hypot(px - cx, py - cy), smallestCentreDistance);
            const double ux = (px - cx) / d;
            const double uy = (py - cy) / d;
            sample(px - contrastOffset * ux, py - contrastOffset * uy, inner);
            sample(px + contrastOffset * ux, py + contrastOffset * uy, outer);
        }
    }
    if (inner.size() < fewestContrastSamples || outer.size() < fewestContrastSamples)
        return std::nullopt;
    return mean(inner) - mean(outer);
}

std::vector<Line> detectTextLines(const Image& image) {
    RecognizedPage page;
    try {
        TextRecognitionOptions options;
        options.languageCorrection = false;
        page = recognizeText(image, options);
    } catch (const Cancelled&) {
        throw;
    } catch (const std::exception&) {
        return {};
    }
    return linesOf(page);
}

namespace {

// The page's lines, each on the baseline the recogniser fitted when
// `onBaseline` takes the line (and baselines are used), else along the top of
// its box.
template <typename OnBaseline>
std::vector<Line> pageLines(const RecognizedPage& page, OnBaseline onBaseline) {
    if (page.width < 1 || page.height < 1)
        return {};
    const double W = page.width;
    const double H = page.height;
    const bool baselines = RuleSwitch::isRuleEnabled(Rule::imageDeskew);
    std::vector<Line> lines;
    for (const auto& paragraph : page.paragraphs) {
        for (const auto& found : paragraph.lines) {
            if (baselines && onBaseline(found) && found.baselineX1 > found.baselineX0) {
                const double x0 = found.baselineX0 / W;
                const double x1 = found.baselineX1 / W;
                lines.push_back(
                    {x0, 1 - found.baselineY0 / H, x1, 1 - found.baselineY1 / H, x1 - x0, true});
                continue;
            }
            const double x0 = found.box.x / W;
            const double x1 = (found.box.x + found.box.width) / W;
            const double top = 1 - found.box.y / H;
            lines.push_back({x0, top, x1, top, x1 - x0, false});
        }
    }
    return lines;
}

} // namespace

std::vector<Line> linesOf(const RecognizedPage& page) {
    // The recogniser fits the baseline under the letters itself; it is used
    // when the line holds two letters or digits that sit on it.
    return pageLines(page, [](const RecognizedLine& recognized) {
        const auto first =
            std::find_if(recognized.text.begin(), recognized.text.end(), isQualifying);
        const auto last =
            std::find_if(recognized.text.rbegin(), recognized.text.rend(), isQualifying);
        return first != recognized.text.end() && first < last.base() - 1;
    });
}

std::vector<Line> layoutLinesOf(const RecognizedPage& page) {
    return pageLines(
        page, [](const RecognizedLine& found) { return found.shapes >= fewestBaselineShapes; });
}

std::optional<double> angleFromLines(const std::vector<Line>& lines, double aspectRatio) {
    std::vector<std::pair<double, double>> pairs;
    for (const auto& line : lines) {
        if (line.isBaseline && line.width >= shortestTiltLine)
            pairs.emplace_back(std::atan2(line.y1 - line.y0, aspectRatio * (line.x1 - line.x0)),
                               line.width);
    }
    if (pairs.size() < fewestTiltLines)
        return std::nullopt;
    if (std::none_of(pairs.begin(), pairs.end(),
                     [](const auto& pair) { return pair.second >= longTiltLine; }))
        return std::nullopt;
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    const std::size_t n = pairs.size();
    if (pairs[3 * n / 4].first - pairs[n / 4].first > degree)
        return std::nullopt;
    double half = 0;
    for (const auto& pair : pairs)
        half += pair.second;
    half *= 0.5;
    double running = 0;
    for (const auto& pair : pairs) {
        running += pair.second;
        if (running >= half)
            return pair.first;
    }
    return pairs.back().first;
}

std::optional<double> estimateTextLineAngle(const Image& image) {
    return textLineAngle(image, [&image] { return detectTextLines(image); });
}

std::optional<std::pair<double, double>> perspectiveSize(const std::vector<double>& quad,
                                                         double width, double height) {
    if (quad.size() < 8)
        return std::nullopt;
    const auto corners = pixelCorners(quad, width, height);
    const auto distance = [&corners](std::size_t a, std::size_t b) {
        return std::hypot(static_cast<double>(corners[a].x - corners[b].x),
                          static_cast<double>(corners[a].y - corners[b].y));
    };
    const double sheetWidth = std::max(distance(0, 1), distance(3, 2));
    const double sheetHeight = std::max(distance(0, 3), distance(1, 2));
    if (!std::isfinite(sheetWidth) || !std::isfinite(sheetHeight))
        return std::nullopt;
    return std::pair(sheetWidth, sheetHeight);
}

std::optional<Image> warpSheet(const Image& image, const std::vector<double>& quad, int width,
                               int height) {
    if (quad.size() < 8 || image.isEmpty() || width < 1 || height < 1)
        return std::nullopt;
    try {
        const cv::Mat matrix = sheetTransform(quad, image.width(), image.height(), width, height);
        cv::Mat result;
        cv::warpPerspective(image.pixels(), result, matrix, cv::Size(width, height),
                            cv::INTER_CUBIC, cv::BORDER_CONSTANT, cv::Scalar::all(255));
        return Image(result);
    } catch (const cv::Exception&) {
        return std::nullopt;
    }
}

std::optional<Image> correctPerspective(const Image& image, const std::vector<double>& quad) {
    if (image.isEmpty())
        return std::nullopt;
    const auto size = perspectiveSize(quad, image.width(), image.height());
    if (!size)
        return std::nullopt;
    const auto [width, height] = *size;
    if (!(width >= smallestSheetSide) || !(height >= smallestSheetSide) ||
        width > largestSheetSide || height > largestSheetSide)
        return std::nullopt;
    return warpSheet(image, quad, static_cast<int>(width), static_cast<int>(height));
}

OutlineTilt tiltAfterOutline(const std::vector<double>& quad, const std::vector<Line>& lines,
                             double width, double height) {
    if (!RuleSwitch::isRuleEnabled(Rule::levelPrintInOutline) || lines.empty())
        return {};
    const auto size = perspectiveSize(quad, width, height);
    if (!size || !(size->first >= 1) || !(size->second >= 1) || !(width >= 1) || !(height >= 1))
        return {};
    const auto [sheetWidth, sheetHeight] = *size;
    try {
        const cv::Mat toSheet = sheetTransform(quad, width, height, sheetWidth, sheetHeight);
        // Each line's ends in fractions of the corrected sheet, origin at its bottom-left.
        std::vector<cv::Point2d> ends;
        for (const auto& line : lines) {
            ends.emplace_back(line.x0 * width, (1 - line.y0) * height);
            ends.emplace_back(line.x1 * width, (1 - line.y1) * height);
        }
        std::vector<cv::Point2d> onSheet;
        cv::perspectiveTransform(ends, onSheet, toSheet);
        std::vector<Line> carried;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const cv::Point2d& a = onSheet[2 * i];
            const cv::Point2d& b = onSheet[2 * i + 1];
            const double x0 = a.x / sheetWidth;
            const double x1 = b.x / sheetWidth;
            carried.push_back({x0, 1 - a.y / sheetHeight, x1, 1 - b.y / sheetHeight, x1 - x0,
                               lines[i].isBaseline});
        }
        const auto tilt = angleFromLines(carried, sheetWidth / sheetHeight);
        // Print whose baselines agree on the picture but fan out once
        // corrected: a corner of the outline is off the sheet's, and the
        // outline would bend the print rather than straighten it.
        if (!tilt && angleFromLines(lines, width / height))
            return {true, 0};
        if (!tilt || std::abs(*tilt) < smallestDeskew || std::abs(*tilt) > largestDeskew)
            return {};
        return {false, *tilt};
    } catch (const cv::Exception&) {
        return {};
    }
}

std::vector<double> turnedQuad(const std::vector<double>& quad, double tilt, double width,
                               double height) {
    const auto size = perspectiveSize(quad, width, height);
    if (tilt == 0 || !size || !(size->first >= 1) || !(size->second >= 1))
        return quad;
    const auto [sheetWidth, sheetHeight] = *size;
    try {
        const cv::Mat toSheet = sheetTransform(quad, width, height, sheetWidth, sheetHeight);
        // Pixels, y down; a positive tilt rises to the right.
        const double cosine = std::cos(tilt);
        const double sine = std::sin(tilt);
        const cv::Point2d middle(sheetWidth / 2, sheetHeight / 2);
        std::vector<cv::Point2d> turned;
        for (const auto& [x, y] :
             {std::pair{0.0, 0.0}, std::pair{sheetWidth, 0.0}, std::pair{sheetWidth, sheetHeight},
              std::pair{0.0, sheetHeight}}) {
            const double dx = x - middle.x;
            const double dy = y - middle.y;
            turned.emplace_back(middle.x + dx * cosine + dy * sine,
                                middle.y - dx * sine + dy * cosine);
        }
        std::vector<cv::Point2d> onPicture;
        cv::perspectiveTransform(turned, onPicture, toSheet.inv());
        std::vector<double> corners;
        for (const auto& corner : onPicture) {
            corners.push_back(corner.x / width);
            corners.push_back(1 - corner.y / height);
        }
        if (std::any_of(corners.begin(), corners.end(),
                        [](double value) { return !(value >= 0 && value <= 1); }))
            return quad;
        return corners;
    } catch (const cv::Exception&) {
        return quad;
    }
}

std::optional<Image> rotateOnWhite(const Image& image, double angle) {
    if (image.isEmpty() || !std::isfinite(angle))
        return std::nullopt;
    try {
        const cv::Point2f centre(static_cast<float>(image.width()) / 2.0f,
                                 static_cast<float>(image.height()) / 2.0f);
        // Positive angles turn counter-clockwise as the page is seen.
        const cv::Mat matrix = cv::getRotationMatrix2D(centre, angle / degree, 1.0);
        cv::Mat result;
        cv::warpAffine(image.pixels(), result, matrix, image.pixels().size(), cv::INTER_CUBIC,
                       cv::BORDER_CONSTANT, cv::Scalar::all(255));
        return Image(result);
    } catch (const cv::Exception&) {
        return std::nullopt;
    }
}

} // namespace vx::PageRectifier
