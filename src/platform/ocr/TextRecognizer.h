#pragma once

// Text recognition of a page image: paragraphs, lines and words with pixel
// boxes and confidences. Every call runs on the calling thread; each thread
// keeps its own engines, made once per setting and reused.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Error.h"
#include "platform/image/Image.h"

namespace vx {

class TextRecognitionError : public Error {
public:
    using Error::Error;
};

// Pixels, origin at the top-left corner of the image, y growing downwards.
struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

struct RecognizedWord {
    std::string text;
    PixelRect box;
    double confidence = 0; // 0...1
};

struct RecognizedLine {
    std::string text; // the words joined with single spaces
    PixelRect box;
    double confidence = 0; // 0...1
    // The baseline's two ends in pixels (top-left origin); it runs along the
    // bottom of the letters over the width of the line.
    double baselineX0 = 0;
    double baselineY0 = 0;
    double baselineX1 = 0;
    double baselineY1 = 0;
    // The separate shapes of ink in the line (its letters, where they do not
    // touch), counted by findTextLines only: with no text read, they tell a
    // line of print from a single stroke such as a ruling.
    int shapes = 0;
    std::vector<RecognizedWord> words;
};

struct RecognizedParagraph {
    PixelRect box;
    std::vector<RecognizedLine> lines;
};

struct RecognizedPage {
    int width = 0;
    int height = 0;
    std::vector<RecognizedParagraph> paragraphs;
};

struct TextRecognitionOptions {
    // Engine language codes ("eng", "deu", ...) in order of preference; empty
    // reads English.
    std::vector<std::string> languages;
    bool languageCorrection = true;
    std::vector<std::string> customWords;
    // Words lower than this fraction of the image height are left out.
    std::optional<double> minimumTextHeightFraction;
    // Off when scoring page orientations: sideways text is then not read as
    // vertical columns, and lines are taken as they lie (no layout analysis).
    bool verticalText = true;
};

// Bounds the work one page image can cause.
inline constexpr int maxRecognitionSecondsPerPage = 300;

// Throws TextRecognitionError when the engine cannot start, the image is empty
// or the page takes longer than the limit, and vx::Cancelled when the current
// stop token is set before or during recognition.
RecognizedPage recognizeText(const Image& image, const TextRecognitionOptions& options);

// The page's text lines as the engine's layout analysis finds them under
// `options`, without reading their words: each line's box, baseline and
// shapes, no words and no text. Its lines of print are those recognizeText
// finds, with the same baselines; lines that hold a single shape may be
// strokes it drops. A fraction of the work of
// recognizeText. Throws as it does, but runs to its end once started.
RecognizedPage findTextLines(const Image& image, const TextRecognitionOptions& options);

// Whether to read the words of a page, given its layout (as findTextLines gives it).
using LayoutDecision = std::function<bool(const RecognizedPage& layout)>;

// The page as recognizeText reads it, after its layout has been handed to
// `readOn`; none, and no word read, when that answers false. The layout is
// found once for both, so that a reading asked for costs no more than
// recognizeText. What `readOn` throws passes.
std::optional<RecognizedPage> recognizeTextAfterLayout(const Image& image,
                                                       const TextRecognitionOptions& options,
                                                       const LayoutDecision& readOn);

// Which way up a page's text stands and in what script, from one pass of the
// engine's orientation and script detection over its letter shapes.
struct OrientationAndScript {
    // Quarter turns of the text from upright, 0 to 3.
    int quarterTurns = 0;
    // How far the best orientation stands above the others; 0 when unsure.
    double confidence = 0;
    std::string script;
    double scriptConfidence = 0;
};

// None when the page holds too few letter shapes to tell, or the detection
// data is not installed. Throws TextRecognitionError when the detection cannot
// start, and vx::Cancelled when the current stop token is set before it.
std::optional<OrientationAndScript> detectOrientationAndScript(const Image& image);

// How many images recognizeText has read (or failed on) in this process.
std::int64_t recognitionCount();

// The page as recognizeText reads it with the minimum text height `fraction`
// (of the page's height), from its reading without one: the lower words left
// out, and the lines and paragraphs they leave empty.
RecognizedPage withMinimumTextHeight(RecognizedPage page, std::optional<double> fraction);

// The engine codes this machine can read, looked up once per process.
std::vector<std::string> availableRecognitionLanguages();

} // namespace vx
