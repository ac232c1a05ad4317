#include "pipeline/ScanPreparation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <thread>
#include <utility>

#include "core/RuleSwitch.h"
#include "ingest/PDFPageInspector.h"
#include "ocr/InkDetector.h"
#include "ocr/OrientationDetector.h"
#include "ocr/PageRectifier.h"
#include "pipeline/PageWalkUtilities.h"
#include "platform/concurrency/TaskLocal.h"
#include "platform/concurrency/Tasks.h"

namespace vx {

PictureReadings& ExtractionPipeline::PreparedPicture::enlargedReadings(double factor) {
    const std::scoped_lock lock(mutex_);
    auto& enlarged = enlarged_[factor];
    if (!enlarged)
        enlarged = std::make_unique<PictureReadings>();
    return *enlarged;
}

} // namespace vx

namespace vx::ScanPreparation {

namespace {

// A new reading holds clearly more text when its confidence-weighted length
// exceeds the current one's by this factor. Reason for the value not
// recorded.
constexpr double clearlyLongerFactor = 1.05;

// A new reading replaces the one at hand only when it holds clearly more text.
bool clearlyLonger(const OCRPageResult& candidate, const OCRPageResult& current) {
    return PageWalk::confidenceWeightedLength(candidate.fragments) >
           clearlyLongerFactor * PageWalk::confidenceWeightedLength(current.fragments);
}

// The work alongside recognition started on `picture`, on a thread of its own.
std::jthread startedAlongside(const AlongsideRecognition& alongside, const Image& picture) {
    return spawnThread([alongside, picture](std::stop_token workStop) {
        alongside(picture, std::move(workStop));
    });
}

} // namespace

VisionDocumentRecognizer recognitionSettings(const PipelineOptions& options,
                                             bool useMinimumHeight) {
    std::optional<float> minimumHeight;
    if (useMinimumHeight && options.minimumTextHeightFraction)
        minimumHeight = static_cast<float>(*options.minimumTextHeightFraction);
    return VisionDocumentRecognizer(options.languages, options.useLanguageCorrection,
                                    options.customWords, minimumHeight);
}

double pageRenderScale(double mediaWidth, double mediaHeight, const PipelineOptions& options) {
    const double longest = std::max(mediaWidth, mediaHeight);
    if (!(longest > 0))
        return options.renderScale;
    return std::min(options.maxRenderSide / longest, options.renderScale);
}

double pageRenderScale(const pdf::PdfPage& page, const PipelineOptions& options) {
    if (!page.document)
        return options.renderScale;
    const pdf::Rect box = page.document->mediaBox(page.index);
    return pageRenderScale(box.width, box.height, options);
}

namespace {

// A page is upscaled for small print only when the text heights of at least
// this many words tell the print's size, and only by at least smallestUpscale.
// Reasons for the values not recorded.
constexpr int fewestUpscaleHeights = 8;
constexpr double smallestUpscale = 1.4;

} // namespace

std::optional<double> upscaleFactor(std::vector<double> heightsInPixels, int longerSide,
                                    const PipelineOptions& options) {
    if (heightsInPixels.size() < fewestUpscaleHeights)
        return std::nullopt;
    std::sort(heightsInPixels.begin(), heightsInPixels.end());
    const double median = heightsInPixels[heightsInPixels.size() / 2];
    if (!(median < options.minTextPixels))
        return std::nullopt;
    double factor = std::min(options.minTextPixels / std::max(median, 1.0), options.maxUpscale);
    factor = std::min(factor, options.maxImageSide / static_cast<double>(std::max(longerSide, 1)));
    if (factor < smallestUpscale)
        return std::nullopt;
    return factor;
}

namespace {

using Picture = std::shared_ptr<ExtractionPipeline::PreparedPicture>;
// Called with the picture the recogniser is about to read, once it is known.
using PictureSettled = std::function<void(const Image&)>;

// The page picture turned by `turns` quarter turns and, when asked, levelled
// or its perspective corrected. A picture that stays level is read on the
// rectifier's layout, into its readings; `settled` hears of the picture that
// will be read before its reading. With `leaveOnItsSide`, a picture whose
// layout lines stand is left unread: nothing is returned.
Picture preparedPicture(const Image& image, int turns, bool rectify, const PipelineOptions& options,
                        const std::stop_token& stop, const PictureSettled& settled,
                        bool leaveOnItsSide = false) {
    auto picture = std::make_shared<ExtractionPipeline::PreparedPicture>();
    picture->image = image;
    picture->orientationDetected = options.detectOrientation;
    picture->rectificationAsked = rectify;
    if (turns != 0) {
        if (auto turned = OrientationDetector::rotateImageQuarterTurns(picture->image, turns)) {
            picture->image = std::move(*turned);
            picture->turns = turns;
        }
    }
    if (!rectify) {
        settled(picture->image);
        return picture;
    }
    // The rectifier levels the page by the baselines of the recogniser's
    // layout analysis, so that a levelled page is read once, levelled; a page
    // that stays as it is goes on to its first reading on that layout, which
    // the recognition takes up. The outline of a photographed sheet is checked
    // against the text lines of that first reading.
    const VisionDocumentRecognizer recognizer = recognitionSettings(options, false);
    const Image unrectified = picture->image;
    bool readForOutline = false;
    bool onItsSide = false;
    const auto firstReading = [&] {
        throwIfCancelled(stop);
        readForOutline = true;
        return recognizer.readLines(unrectified, picture->readings);
    };
    PageRectifier::Result rectified{unrectified, {}};
    throwIfCancelled(stop);
    recognizer.readLinesAfterLayout(
        unrectified, picture->readings, [&](const RecognizedPage& layout) {
            if (leaveOnItsSide && OrientationDetector::linesStand(layout)) {
                onItsSide = true;
                return false;
            }
            rectified = PageRectifier::rectifyPage(unrectified, "first layout", firstReading,
                                                   [&layout] { return layout; });
            const bool readOn = rectified.plan.isIdentity() && !readForOutline;
            if (readOn)
                settled(unrectified);
            return readOn;
        });
    if (onItsSide)
        return nullptr;
    if (rectified.plan.quad || std::abs(rectified.plan.angle) >= 1e-9) {
        picture->image = std::move(rectified.image);
        picture->rectified = true;
        picture->plan = rectified.plan;
        picture->readings.forget();
        settled(picture->image);
    } else if (readForOutline) {
        settled(picture->image);
    }
    return picture;
}

// recognisePicture, with the work alongside recognition already running when
// `alongsideRun` holds it.
ExtractionPipeline::Prepared readPicture(Picture picture, int page, bool useMinimumHeight,
                                         const std::optional<OCRPageResult>& givenOCR,
                                         const PipelineOptions& options,
                                         const std::stop_token& stop,
                                         const AlongsideRecognition& alongside,
                                         std::jthread alongsideRun) {
    const VisionDocumentRecognizer recognizer = recognitionSettings(options, useMinimumHeight);
    ExtractionPipeline::Prepared prepared;
    prepared.image = picture->image;
    prepared.turns = picture->turns;
    prepared.rectified = picture->rectified;
    prepared.plan = picture->plan;

    throwIfCancelled(stop);
    // Asked to stop only when preparation fails: it leaves by an exception
    // before the join below.
    if (!alongsideRun.joinable() && alongside)
        alongsideRun = startedAlongside(alongside, prepared.image);
    prepared.ocr = recognizer.recognizeDocument(prepared.image, page, &picture->readings);

    if (useMinimumHeight && options.minimumTextHeightFraction) {
        throwIfCancelled(stop);
        OCRPageResult alternative =
            givenOCR ? *givenOCR
                     : recognitionSettings(options, false)
                           .recognizeDocument(prepared.image, page, &picture->readings);
        if (clearlyLonger(alternative, prepared.ocr))
            prepared.ocr = std::move(alternative);
    }

    std::vector<double> heights;
    heights.reserve(prepared.ocr.fragments.size());
    for (const auto& fragment : prepared.ocr.fragments)
        heights.push_back(fragment.bbox().height * prepared.image.height());
    const int longerSide = std::max(prepared.image.width(), prepared.image.height());
    if (const auto factor = upscaleFactor(std::move(heights), longerSide, options)) {
        if (auto scaled = OrientationDetector::scaleImage(prepared.image, *factor)) {
            throwIfCancelled(stop);
            OCRPageResult enlarged =
                recognizer.recognizeDocument(*scaled, page, &picture->enlargedReadings(*factor));
            if (clearlyLonger(enlarged, prepared.ocr)) {
                prepared.ocr = std::move(enlarged);
                prepared.image = std::move(*scaled);
                prepared.upscale = *factor;
            }
        }
    }

    if (options.tightenOCRBoxes)
        prepared.ocr.fragments =
            InkDetector::tightenFragmentBoxes(std::move(prepared.ocr.fragments), prepared.image);
    if (!useMinimumHeight)
        prepared.picture = std::move(picture);
    if (alongsideRun.joinable())
        alongsideRun.join();
    return prepared;
}

// A quarter turn is taken when its orientation scores at least this many times
// the upright one's. Reason for the value not recorded.
constexpr double orientationMargin = 1.6;

} // namespace

ExtractionPipeline::Prepared preparePageImage(const Image& image, int page, bool useMinimumHeight,
                                              const std::optional<OCRPageResult>& givenOCR,
                                              bool rectify, const PipelineOptions& options,
                                              std::stop_token stop,
                                              const AlongsideRecognition& alongside) {
    const bool rectifying = rectify && options.rectifyImages;
    // Most pages stand upright and their first reading shows it: orientation
    // detection is asked only of a page whose reading does not, or whose
    // layout shows it on its side (unread). The work alongside recognition
    // starts on a rectified picture before that reading, as the picture that
    // will most likely be read.
    const bool readingFirst =
        options.detectOrientation && RuleSwitch::isRuleEnabled(Rule::orientationFromReading);
    const auto detectedTurns = [&image] {
        return OrientationDetector::detectOrientation(image, orientationMargin);
    };
    std::jthread alongsideRun;
    const PictureSettled startAlongside = [&](const Image& picture) {
        if (alongside && readingFirst && rectifying)
            alongsideRun = startedAlongside(alongside, picture);
    };
    Picture picture =
        preparedPicture(image, options.detectOrientation && !readingFirst ? detectedTurns() : 0,
                        rectifying, options, stop, startAlongside, readingFirst);
    if (readingFirst) {
        const bool onItsSide = !picture;
        throwIfCancelled(stop);
        const bool upright =
            !onItsSide &&
            OrientationDetector::readsUpright(
                recognitionSettings(options, false).readLines(picture->image, picture->readings));
        if (!upright) {
            const int turns = detectedTurns();
            if (turns != 0 || onItsSide) {
                // The work on the picture as it lay stops; the turned one is read.
                alongsideRun = {};
                picture =
                    preparedPicture(image, turns, rectifying, options, stop, [](const Image&) {});
            }
        }
    }
    return readPicture(std::move(picture), page, useMinimumHeight, givenOCR, options, stop,
                       alongside, std::move(alongsideRun));
}

ExtractionPipeline::Prepared
recognisePicture(std::shared_ptr<ExtractionPipeline::PreparedPicture> picture, int page,
                 bool useMinimumHeight, const std::optional<OCRPageResult>& givenOCR,
                 const PipelineOptions& options, std::stop_token stop,
                 const AlongsideRecognition& alongside) {
    return readPicture(std::move(picture), page, useMinimumHeight, givenOCR, options, stop,
                       alongside, {});
}

void recordGeometry(PageReport& report, const ExtractionPipeline::Prepared& prepared) {
    report.quarterTurns = prepared.turns;
    if (prepared.rectified)
        report.rectification = prepared.plan;
    else
        report.rectification.reset();
}

namespace {

// A stored plan's sheet corners when they can be used: eight finite numbers
// within the picture, as the rectifier finds them.
const std::vector<double>* usableSheetCorners(const RectificationPlan& plan) {
    if (!plan.quad || plan.quad->size() != 8)
        return nullptr;
    for (const double value : *plan.quad)
        if (!(value >= 0 && value <= 1))
            return nullptr;
    return &*plan.quad;
}

// Whether the plan turns the picture by a usable angle, when it does not correct its perspective.
bool turnsByUsableAngle(const RectificationPlan& plan) {
    return !plan.quad && std::isfinite(plan.angle) && std::abs(plan.angle) >= 1e-9;
}

} // namespace

Image pictureAsRead(const Image& picture, int quarterTurns, const RectificationPlan& plan) {
    const std::vector<double>* corners = usableSheetCorners(plan);
    if (picture.isEmpty() || (!corners && !turnsByUsableAngle(plan)))
        return picture;
    const int turns = quarterTurns & 3;
    const auto upright = OrientationDetector::rotateImageQuarterTurns(picture, turns);
    if (!upright)
        return picture;
    std::optional<Image> levelled;
    if (corners) {
        const auto size =
            PageRectifier::perspectiveSize(*corners, upright->width(), upright->height());
        if (size && size->first >= 1 && size->second >= 1)
            levelled = PageRectifier::warpSheet(*upright, *corners, static_cast<int>(size->first),
                                                static_cast<int>(size->second));
    } else {
        levelled = PageRectifier::rotateOnWhite(*upright, -plan.angle);
    }
    if (!levelled)
        return picture;
    const auto back = OrientationDetector::rotateImageQuarterTurns(*levelled, (4 - turns) & 3);
    return back ? *back : picture;
}

std::pair<double, double> pictureAsReadSize(double width, double height, int quarterTurns,
                                            const RectificationPlan& plan) {
    const std::vector<double>* corners = usableSheetCorners(plan);
    if (!corners)
        return {width, height};
    const bool sideways = (quarterTurns & 1) != 0;
    const auto size = sideways ? PageRectifier::perspectiveSize(*corners, height, width)
                               : PageRectifier::perspectiveSize(*corners, width, height);
    if (!size || !(size->first >= 1) || !(size->second >= 1))
        return {width, height};
    return sideways ? std::pair(size->second, size->first) : *size;
}

std::string routeText(const std::string& base, const ExtractionPipeline::Prepared& prepared) {
    std::vector<std::string> parts;
    if (prepared.turns != 0)
        parts.push_back("rotated " + std::to_string(prepared.turns * 90) + "°");
    if (prepared.rectified)
        parts.push_back("rectified");
    if (prepared.upscale > 1) {
        char factor[48];
        std::snprintf(factor, sizeof factor, "upscaled %.1f×", prepared.upscale);
        parts.push_back(factor);
    }
    if (parts.empty())
        return base;
    std::string text = base + " [";
    for (std::size_t k = 0; k < parts.size(); ++k)
        text += (k ? ", " : "") + parts[k];
    return text + "]";
}

} // namespace vx::ScanPreparation
