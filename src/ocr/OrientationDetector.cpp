#include "ocr/OrientationDetector.h"

#include <cmath>

#include <opencv2/imgproc.hpp>

#include "ocr/OCRCache.h"
#include "platform/ocr/TextRecognizer.h"
#include "platform/text/Text.h"

namespace vx::OrientationDetector {

namespace {

// The orientation detection's margin of its best orientation over the others
// from which an upright answer is taken without reading the page four ways.
constexpr double uprightConfidence = 2.0;

// The longer side of the picture orientation is first told from.
constexpr int detectionSide = 1400;

std::optional<Image> resized(const Image& image, int width, int height) {
    if (width < 1 || height < 1 || image.isEmpty())
        return std::nullopt;
    try {
        const bool shrinking = width < image.width() && height < image.height();
        cv::Mat result;
        cv::resize(image.pixels(), result, cv::Size(width, height), 0, 0,
                   shrinking ? cv::INTER_AREA : cv::INTER_CUBIC);
        return Image(result);
    } catch (const cv::Exception&) {
        return std::nullopt;
    }
}

// Whether one pass of orientation detection finds the page upright with the
// confidence that settles it.
bool settledUpright(const Image& image) {
    std::optional<OrientationAndScript> detected;
    try {
        detected = detectOrientationAndScript(image);
    } catch (const Cancelled&) {
        throw;
    } catch (const std::exception&) {
        // Read four ways instead.
    }
    return detected && detected->quarterTurns == 0 && detected->confidence >= uprightConfidence;
}

// A reading shows a page upright when at least this many words of
// `longWordLetters` letters or more lie along it read with `sureConfidence`,
// and they are at least half of its words that long.
constexpr int longWordLetters = 4;
constexpr double sureConfidence = 0.85;
constexpr int sureWordsForUpright = 20;

// A turned reading wins over the upright one only with a score of at least
// this. A line counts towards a reading's score when it holds at least
// fewestScoredLetters letters or digits and a word of at least
// shortestScoredWord characters. Reasons for the values not recorded.
constexpr int smallestTurnedScore = 40;
constexpr int fewestScoredLetters = 3;
constexpr int shortestScoredWord = 2;
// Images are never scaled past this many pixels a side: a bound on memory.
constexpr int largestScaledSide = 60000;

} // namespace

bool readsUpright(const RecognizedPage& reading) {
    int longWords = 0;
    int sureWords = 0;
    for (const auto& paragraph : reading.paragraphs) {
        for (const auto& line : paragraph.lines) {
            for (const auto& word : line.words) {
                int letters = 0;
                for (const char32_t c : text::ScalarsOf(word.text))
                    letters += text::isLetter(c) ? 1 : 0;
                if (letters < longWordLetters)
                    continue;
                ++longWords;
                if (word.confidence >= sureConfidence && word.box.width > word.box.height)
                    ++sureWords;
            }
        }
    }
    return sureWords >= sureWordsForUpright && 2 * sureWords >= longWords;
}

bool linesStand(const RecognizedPage& layout) {
    int standing = 0;
    int lying = 0;
    for (const auto& paragraph : layout.paragraphs) {
        for (const auto& line : paragraph.lines) {
            if (line.box.height > line.box.width)
                ++standing;
            else
                ++lying;
        }
    }
    return standing > lying;
}

int detectOrientation(const Image& image, double margin) {
    return OCRCache::cachedValue<int>("orientation", image,
                                      {"margin " + OCRCache::decimalTag(margin)},
                                      [&] { return detectOrientationUncached(image, margin); });
}

int chooseOrientation(const double (&scores)[4], double margin) {
    int best = 0;
    for (int k = 1; k < 4; ++k) {
        if (scores[k] > scores[best])
            best = k;
    }
    if (best == 0)
        return 0;
    const double upright = scores[0];
    const double turned = scores[best];
    return turned >= margin * std::max(upright, 1.0) && turned >= smallestTurnedScore ? best : 0;
}

int detectOrientationUncached(const Image& image, double margin) {
    const auto small = downscaleToMaxSide(image, detectionSide);
    if (!small)
        return 0;
    // Most pages stand upright: one pass of orientation detection over the
    // letter shapes settles those it is sure of. The others are read four
    // ways and scored.
    if (settledUpright(*small))
        return 0;
    // Letter shapes too small to tell at that size are often clear at twice
    // it: a page still unsure is looked at once more, larger, which costs far
    // less than reading it four ways.
    if (small->width() < image.width()) {
        const auto large = downscaleToMaxSide(image, 2 * detectionSide);
        if (large && settledUpright(*large))
            return 0;
    }
    double scores[4] = {0, 0, 0, 0};
    for (int k = 0; k < 4; ++k) {
        const auto copy = rotateImageQuarterTurns(*small, k);
        scores[k] = copy ? orientationScore(*copy) : 0;
    }
    return chooseOrientation(scores, margin);
}

double orientationScore(const Image& image) {
    RecognizedPage page;
    try {
        TextRecognitionOptions options;
        options.languageCorrection = true;
        options.verticalText = false;
        page = recognizeText(image, options);
    } catch (const Cancelled&) {
        throw;
    } catch (const std::exception&) {
        return 0;
    }
    double score = 0;
    for (const auto& paragraph : page.paragraphs) {
        for (const auto& line : paragraph.lines) {
            int letters = 0;
            for (const char32_t c : text::ScalarsOf(line.text))
                letters += text::isLetter(c) || text::isNumeric(c) ? 1 : 0;
            bool hasWord = false;
            std::size_t start = 0;
            while (start <= line.text.size() && !hasWord) {
                const auto end = std::min(line.text.find(' ', start), line.text.size());
                hasWord =
                    text::graphemeCount(std::string_view(line.text).substr(start, end - start)) >=
                    shortestScoredWord;
                start = end + 1;
            }
            if (letters >= fewestScoredLetters && hasWord)
                score += letters * line.confidence;
        }
    }
    return score;
}

std::optional<Image> rotateImageQuarterTurns(const Image& image, int turns) {
    const int k = turns & 3;
    if (k == 0)
        return image;
    if (image.isEmpty())
        return std::nullopt;
    try {
        static constexpr cv::RotateFlags flags[] = {cv::ROTATE_90_COUNTERCLOCKWISE, cv::ROTATE_180,
                                                    cv::ROTATE_90_CLOCKWISE};
        cv::Mat result;
        cv::rotate(image.pixels(), result, flags[k - 1]);
        return Image(result);
    } catch (const cv::Exception&) {
        return std::nullopt;
    }
}

std::optional<Image> scaleImage(const Image& image, double factor) {
    const double width = std::trunc(factor * image.width());
    const double height = std::trunc(factor * image.height());
    if (!(width >= 1) || !(height >= 1) || width > largestScaledSide || height > largestScaledSide)
        return std::nullopt;
    return resized(image, static_cast<int>(width), static_cast<int>(height));
}

std::optional<Image> downscaleToMaxSide(const Image& image, int maxSide) {
    if (image.isEmpty())
        return std::nullopt;
    const double scale = static_cast<double>(maxSide) / std::max(image.width(), image.height());
    if (scale >= 1)
        return image;
    return resized(image, static_cast<int>(scale * image.width()),
                   static_cast<int>(scale * image.height()));
}

BoundingBox unrotateBox(int turns, const BoundingBox& b) {
    switch (turns & 3) {
    case 1:
        return {1 - b.y - b.height, b.x, b.height, b.width};
    case 2:
        return {1 - b.x - b.width, 1 - b.y - b.height, b.width, b.height};
    case 3:
        return {b.y, 1 - b.x - b.width, b.height, b.width};
    default:
        return b;
    }
}

} // namespace vx::OrientationDetector
