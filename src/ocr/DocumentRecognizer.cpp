/*
 * Reads a page picture into positioned text, tables, paragraph boxes and a skew angle. `observe`
 * finds the ruling lines, paints them over, has the picture read and turns pixel boxes into page
 * fractions; `tablesOfWords` builds ruled tables first, then looks for unruled ones among the
 * words left. `pageResultFromDocuments` makes the final result, also for the table-only entry
 * points. Observations measure y upwards from the foot of the page, while rulings, positioned
 * words and results measure it downwards from the top, so boxes are flipped wherever the two meet.
 */
#include "ocr/DocumentRecognizer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <set>

#include <opencv2/imgproc.hpp>

#include "core/RuleSwitch.h"
#include "ocr/ImageRulings.h"
#include "ocr/LanguageGuess.h"
#include "ocr/OCRCache.h"
#include "ocr/UnruledTables.h"
#include "platform/image/ImageLoader.h"
#include "platform/ocr/TextRecognizer.h"
#include "platform/text/Text.h"

namespace vx {

namespace {

using Line = DocumentObservation::Line;

// Flips between the upward y of observations and the downward y of the model. A box at y 0.85 with
// height 0.05 has its top edge 1 - 0.85 - 0.05 = 0.10 below the top of the page.
BoundingBox toModel(const NormalizedRect& r) {
    return {r.x, 1 - r.y - r.height, r.width, r.height};
}

// The reasons for the values below are not recorded.

// A line holds a box whose centre lies within this of its box (page
// fractions).
constexpr double lineBoxSlack = 0.002;
// Lines wider than this (page heights, across) tell the skew; it needs at
// least fewestSkewLines of them.
constexpr double shortestSkewLine = 0.25;
constexpr int fewestSkewLines = 3;
// Rulings whose positions lie closer than this are one.
constexpr double samePosition = 0.006;
// The confidence of text the recogniser gave none.
constexpr double unknownConfidence = 0.5;

// The confidence of the smallest line holding the box's centre.
std::optional<double> smallestLineConfidence(const BoundingBox& box,
                                             const std::vector<Line>& lines) {
    const double cx = box.x + box.width * 0.5;
    const double cy = box.y + box.height * 0.5;
    std::optional<double> best;
    double bestArea = 0;
    // Where boxes overlap, the smallest line is the closest fit. The strict comparison keeps the
    // earlier line when two areas are equal, and no match at all leaves the result absent.
    for (const auto& line : lines) {
        const BoundingBox b = toModel(line.box);
        if (b.x - lineBoxSlack <= cx && cx <= b.x + b.width + lineBoxSlack &&
            b.y - lineBoxSlack <= cy && cy <= b.y + b.height + lineBoxSlack) {
            const double area = b.width * b.height;
            if (!best || area < bestArea) {
                best = line.confidence;
                bestArea = area;
            }
        }
    }
    return best;
}

// Absent for an empty list, which lets callers tell "no lines" from a low confidence and go on to
// their next source.
std::optional<double> lowestConfidence(const std::vector<Line>& lines) {
    std::optional<double> lowest;
    for (const auto& line : lines)
        lowest = lowest ? std::min(*lowest, line.confidence) : line.confidence;
    return lowest;
}

TextFragment ocrFragment(std::string textValue, int page, const BoundingBox& box,
                         double confidence) {
    TextFragment fragment;
    fragment.text = std::move(textValue);
    // The provenance clamps the confidence to 0...1 and makes NaN 0.
    fragment.provenance = Provenance(page, box, TextSource::ocr, confidence);
    return fragment;
}

std::optional<double> skewOf(const std::vector<Line>& lines, double aspectRatio) {
    std::vector<double> angles;
    for (const auto& line : lines) {
        // Multiplying by the aspect ratio puts the run in page heights, the unit of the rise;
        // without it the angle would be distorted on any page that is not square. On a page of
        // ratio 0.7 a line spanning half the width has a run of 0.35 and counts, one spanning 0.3
        // has 0.21 and does not. Lines running right to left have a negative run and drop out too.
        const double run = aspectRatio * (line.topRight.x - line.topLeft.x);
        const double rise = line.topRight.y - line.topLeft.y;
        if (run > shortestSkewLine)
            angles.push_back(std::atan2(-rise, run));
    }
    if (angles.size() < fewestSkewLines)
        return std::nullopt;
    // The median keeps a few stray lines from bending the result, as a mean would. For an even
    // count it is the upper of the two middle angles: of four, the third. Since y grows upwards
    // here, the negated rise makes a line that falls to the right a positive angle.
    std::sort(angles.begin(), angles.end());
    return angles[angles.size() / 2];
}

// The platform's list notation: ["a", "b"], with quotes, backslashes and
// control characters escaped.
std::string listNotation(const std::vector<std::string>& items) {
    std::string result = "[";
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            result += ", ";
        result += '"';
        for (const char c : items[i]) {
            switch (c) {
            case '"':
                result += "\\\"";
                break;
            case '\\':
                result += "\\\\";
                break;
            case '\n':
                result += "\\n";
                break;
            case '\r':
                result += "\\r";
                break;
            case '\t':
                result += "\\t";
                break;
            default:
                // The cast matters where char is signed: bytes of multi-byte UTF-8 characters
                // would be negative, pass as smaller than 0x20 and be escaped instead of copied.
                if (static_cast<unsigned char>(c) < 0x20) {
                    char buffer[12];
                    std::snprintf(buffer, sizeof buffer, "\\u{%x}", static_cast<unsigned>(c));
                    result += buffer;
                } else {
                    result += c;
                }
            }
        }
        result += '"';
    }
    return result + "]";
}

// Keeps the part before the first hyphen or underscore, so "pt-BR" and "PT_br" both give "pt".
// Without a separator `cut` is npos and the whole identifier is kept.
std::string minimalLanguage(const std::string& identifier) {
    const auto cut = identifier.find_first_of("-_");
    return text::lowercased(identifier.substr(0, cut));
}

// Goes from pixels counted down from the top to fractions counted up from the foot. On a page 1000
// high, a box at y 100 with height 50 gets y = 1 - 150/1000 = 0.85. Width and height must not be
// zero.
NormalizedRect normalized(const PixelRect& rect, int width, int height) {
    const double w = width;
    const double h = height;
    return {rect.x / w, 1 - (rect.y + rect.height) / h, rect.width / w, rect.height / h};
}

// Ruling lines confuse the text recogniser (they come out as "|" or glue onto
// words), so they are painted over before reading.
Image withoutRulings(const Image& image, const std::vector<RulingLine>& rulings) {
    // With nothing to paint the picture is passed on unchanged; otherwise the result is a grey
    // picture.
    if (rulings.empty())
        return image;
    // Copies of a cv::Mat share their pixels, so without the clone the painting would show in the
    // caller's picture, which may still be searched for rulings or read again.
    cv::Mat pixels = image.grey().clone();
    const double W = pixels.cols;
    const double H = pixels.rows;
    for (const auto& line : rulings) {
        if (line.axis == RulingLine::Axis::vertical) {
            // For a vertical rule the position is a fraction of the width and start and end are
            // fractions of the height; for a horizontal one it is the other way round. The stroke
            // is five pixels wide and runs two pixels past each end to take the blurred edges with
            // it.
            const int x = static_cast<int>(std::lround(line.position * W));
            cv::line(pixels, {x, static_cast<int>(line.start * H) - 2},
                     {x, static_cast<int>(line.end * H) + 2}, cv::Scalar(255), 5);
        } else {
            const int y = static_cast<int>(std::lround(line.position * H));
            cv::line(pixels, {static_cast<int>(line.start * W) - 2, y},
                     {static_cast<int>(line.end * W) + 2, y}, cv::Scalar(255), 5);
        }
    }
    return Image(pixels);
}

// Sorting first is required, since each position is compared only with the last merged one. That
// value moves as it absorbs neighbours: 0.100 and 0.104 become 0.102, then 0.107 lies 0.005 away
// and makes it 0.1045, which is not the plain mean of the three.
std::vector<double> mergedPositions(std::vector<double> positions) {
    std::sort(positions.begin(), positions.end());
    std::vector<double> merged;
    for (const double position : positions) {
        if (!merged.empty() && position - merged.back() < samePosition)
            merged.back() = (merged.back() + position) / 2;
        else
            merged.push_back(position);
    }
    return merged;
}

// Without language hints a page is read in English first; when its words
// show another language the recogniser has a model for, that language.
std::optional<std::string> detectedLanguage(const RecognizedPage& page) {
    // An absent result, here and below, tells `observe` to keep its first reading.
    if (!RuleSwitch::isRuleEnabled(Rule::ocrLanguageDetection))
        return std::nullopt;
    std::vector<std::string> words;
    for (const auto& paragraph : page.paragraphs)
        for (const auto& line : paragraph.lines)
            for (const auto& word : line.words)
                words.push_back(word.text);
    const auto guess = LanguageGuess::guessedLanguageCode(words);
    if (!guess)
        return std::nullopt;
    // Asked for once per process and kept, so a language model installed while the program runs is
    // not noticed until the next start.
    static const std::vector<std::string> installed = availableRecognitionLanguages();
    if (std::find(installed.begin(), installed.end(), *guess) == installed.end())
        return std::nullopt;
    return guess;
}

} // namespace

// Maps identifiers to the recogniser's codes, keeping the caller's order and dropping repeats and
// languages outside the table. {"en-US", "en-GB", "de"} gives {"eng", "deu"}. The result can be
// empty although the input was not.
std::vector<std::string> recognitionLanguageCodes(const std::vector<std::string>& languages) {
    static const std::map<std::string, std::string> codes{
        {"en", "eng"}, {"de", "deu"}, {"fr", "fra"}, {"es", "spa"}, {"pt", "por"}, {"vi", "vie"}};
    std::vector<std::string> result;
    for (const auto& language : languages) {
        const auto found = codes.find(minimalLanguage(language));
        if (found != codes.end() &&
            std::find(result.begin(), result.end(), found->second) == result.end())
            result.push_back(found->second);
    }
    return result;
}

VisionDocumentRecognizer::VisionDocumentRecognizer(std::vector<std::string> languages_,
                                                   bool useLanguageCorrection_,
                                                   std::vector<std::string> customWords_,
                                                   std::optional<float> minimumTextHeightFraction_)
    : languages(std::move(languages_))
    , useLanguageCorrection(useLanguageCorrection_)
    , customWords(std::move(customWords_))
    , minimumTextHeightFraction(minimumTextHeightFraction_) {}

// The tags tell cached results of one picture apart by the settings they were made under. A new
// setting that changes the result needs a tag here, or entries made under another value would
// answer for it.
std::vector<std::string> VisionDocumentRecognizer::cacheTags(int page) const {
    std::vector<std::string> minimal;
    for (const auto& language : languages)
        minimal.push_back(minimalLanguage(language));
    // The page number belongs to the tags because the result's fragments and tables carry it: the
    // same picture as page 2 must not come back marked as page 1. Languages appear in their short
    // form, so "en-US" and "en-GB" share an entry, just as they share a recognition code.
    std::vector<std::string> tags{
        "page " + std::to_string(page), "langs " + listNotation(minimal),
        std::string("correction ") + (useLanguageCorrection ? "true" : "false"),
        "words " + listNotation(customWords),
        "minHeight " + (minimumTextHeightFraction ? OCRCache::decimalTag(*minimumTextHeightFraction)
                                                  : "default")};
    // Without languages a page is read again in the language its words show, and that reading
    // changed (the detected language alone, no longer paired with English): entries stored
    // before it must not answer for it.
    if (languages.empty())
        tags.emplace_back("reread detected-only");
    return tags;
}

namespace {

// The search is handed over as a function when there are shared readings, leaving it to them
// whether it has to run. Callers get rules already filtered by `tableRulings`, so stray strokes in
// the text are neither painted over nor made into tables.
std::vector<RulingLine> pictureRulings(const Image& image, PictureReadings* readings) {
    const auto findRulings = [&image] {
        return tableRulings(ImageRulings::detectImageRulings(image, ImageRulings::thickestRuling, 0,
                                                             ImageRulings::shortestRuling));
    };
    return readings ? readings->rulings(findRulings) : findRulings();
}

// The name of a reading's settings among a picture's readings.
std::string readingSettings(const TextRecognitionOptions& options) {
    // Holds the options that shape a stored reading, and leaves out the minimum text height, which
    // `observe` applies afterwards. Any further option that alters the recogniser's output has to
    // be added here, or two different readings would share one name.
    return listNotation(options.languages) + (options.languageCorrection ? " c1 " : " c0 ") +
           listNotation(options.customWords);
}

} // namespace

// Leaves the minimum text height unset. `readLines`, `readLinesAfterLayout` and `observe` all
// start from these options, so that their first readings go by the same name.
TextRecognitionOptions VisionDocumentRecognizer::firstReadingOptions() const {
    TextRecognitionOptions options;
    options.languages = recognitionLanguageCodes(languages);
    options.languageCorrection = useLanguageCorrection;
    options.customWords = customWords;
    return options;
}

RecognizedPage VisionDocumentRecognizer::readLines(const Image& image,
                                                   PictureReadings& readings) const {
    // The reading is filed under the name `observe` uses for its first pass, so a later
    // recognition given the same readings can build on it. Painting over the rulings happens
    // inside the function and costs nothing when that function is not run.
    const TextRecognitionOptions options = firstReadingOptions();
    return readings.reading(readingSettings(options), [&] {
        return recognizeText(withoutRulings(image, pictureRulings(image, &readings)), options);
    });
}

std::optional<RecognizedPage>
VisionDocumentRecognizer::readLinesAfterLayout(const Image& image, PictureReadings& readings,
                                               const LayoutDecision& readOn) const {
    const TextRecognitionOptions options = firstReadingOptions();
    // Recognition runs before the readings are consulted, because `readOn` may end it after the
    // layout step. In that case there is no page, and nothing is filed under these settings.
    std::optional<RecognizedPage> page = recognizeTextAfterLayout(
        withoutRulings(image, pictureRulings(image, &readings)), options, readOn);
    if (!page)
        return std::nullopt;
    // The function moves the page out of a local variable, so it has to be run during this call
    // and no more than once.
    return readings.reading(readingSettings(options), [&page] { return std::move(*page); });
}

std::vector<DocumentObservation>
VisionDocumentRecognizer::observe(const Image& image, PictureReadings* readings) const {
    // Needed twice below: to clean the picture before reading and to build the ruled tables from
    // the words read.
    const auto rulings = pictureRulings(image, readings);
    TextRecognitionOptions options = firstReadingOptions();
    // Filled by the first reading that really runs and kept for a second one in another language,
    // so the rules are painted over at most once per call.
    std::optional<Image> prepared;
    // The recogniser's reading under `options`, with this recognition's
    // minimum text height: kept without the height in `readings`, so that a
    // recognition under another height reads the picture no more.
    const auto read = [&]() {
        if (!prepared)
            prepared = withoutRulings(image, rulings);
        return recognizeText(*prepared, options);
    };
    const auto recognize = [&]() {
        std::optional<double> height;
        if (minimumTextHeightFraction)
            height = static_cast<double>(*minimumTextHeightFraction);
        // Without shared readings the recogniser applies the height itself. With them `options`
        // must stay free of it: the name of the reading does not mention the height, so a page
        // already thinned out for one height would be handed to recognitions under another. There
        // the height is applied to the result instead.
        if (!readings) {
            options.minimumTextHeightFraction = height;
            return read();
        }
        return withMinimumTextHeight(readings->reading(readingSettings(options), read), height);
    };
    RecognizedPage recognized = recognize();
    // Languages given by the caller are taken as they are; only a recogniser without any looks at
    // the words and may read a second time.
    if (languages.empty()) {
        if (const auto language = detectedLanguage(recognized)) {
            // That language alone: paired with English, the recogniser reads
            // many a marked capital of a scan as the English plain letter
            // ("Uberweisung"), while the language's own model reads the
            // English words of a statement as well.
            options.languages = {*language};
            // The lambdas hold `options` by reference, so this call reads with the detected
            // language and, with shared readings, under a different name from the first pass. The
            // first reading is replaced as a whole, not merged.
            recognized = recognize();
        }
    }
    // The boxes of a reading are in pixels of the page it reports, so its own size is the one to
    // divide by.
    const int W = recognized.width;
    const int H = recognized.height;
    DocumentObservation document;
    std::vector<PositionedWord> positioned;
    // Counts lines through the whole page and does not restart with each paragraph.
    // `setCellContent` groups words by this number, so a restart would join words of unrelated
    // lines within one cell.
    int lineIndex = 0;
    for (const auto& paragraph : recognized.paragraphs) {
        DocumentObservation::Paragraph converted;
        converted.box = normalized(paragraph.box, W, H);
        for (const auto& line : paragraph.lines) {
            Line record;
            record.box = normalized(line.box, W, H);
            record.confidence = line.confidence;
            // The top edge runs parallel to the baseline.
            record.topLeft = {line.baselineX0 / W, 1 - line.baselineY0 / H};
            record.topRight = {line.baselineX1 / W, 1 - line.baselineY1 / H};
            converted.lines.push_back(record);
            document.lines.push_back(record);
            for (const auto& word : line.words) {
                const NormalizedRect box = normalized(word.box, W, H);
                // Each word is kept twice: with an upward y in its paragraph, for the text
                // fragments, and with a downward y plus its own confidence and line number, for
                // the table search.
                converted.words.push_back({word.text, box});
                positioned.push_back({word.text, toModel(box), word.confidence, lineIndex});
            }
            ++lineIndex;
        }
        document.paragraphs.push_back(std::move(converted));
    }
    // The whole text is the sum of the paragraphs in reading order. `pageResultFromDocuments`
    // falls back on it for a document that has no paragraphs.
    for (const auto& paragraph : document.paragraphs) {
        document.wholeText.lines.insert(document.wholeText.lines.end(), paragraph.lines.begin(),
                                        paragraph.lines.end());
        document.wholeText.words.insert(document.wholeText.words.end(), paragraph.words.begin(),
                                        paragraph.words.end());
    }
    document.tables = tablesOfWords(rulings, positioned, static_cast<double>(W) / std::max(H, 1));
    return {std::move(document)};
}

std::vector<DocumentObservation::Table> tablesOfWords(const std::vector<RulingLine>& rulings,
                                                      const std::vector<PositionedWord>& words,
                                                      double aspectRatio) {
    // Ruled tables come first because drawn rules are firmer evidence than the spacing of words;
    // the words they hold are then withheld from the second search.
    auto tables = tablesFromRulings(rulings, words);
    // Words inside a ruled table stay out of the search for unruled ones; a
    // page with more words than that search takes is not searched at all.
    const UnruledTables::Options unruledOptions;
    std::vector<bool> taken(words.size(), false);
    for (const auto& table : tables) {
        if (words.size() > unruledOptions.maxWords)
            break;
        const BoundingBox box = toModel(table.box);
        // A word counts as inside when its centre is, so one that sticks out over a border still
        // belongs to the table. Earlier marks are kept, since several tables add to the same list.
        for (std::size_t i = 0; i < words.size(); ++i)
            taken[i] = taken[i] || box.contains(words[i].box.midX(), words[i].box.midY());
    }
    auto unruled = UnruledTables::findTables(words, taken, aspectRatio, unruledOptions);
    std::move(unruled.begin(), unruled.end(), std::back_inserter(tables));
    // Top to bottom on the page.
    std::stable_sort(tables.begin(), tables.end(), [](const auto& a, const auto& b) {
        // With y measured from the foot, y plus height is the top edge, and the larger value lies
        // higher on the page. For equal tops the stable sort leaves ruled tables ahead of unruled
        // ones, as they were appended.
        return a.box.y + a.box.height > b.box.y + b.box.height;
    });
    return tables;
}

// The tables of known words and the rulings found on a `width` × `height` page picture.
static OCRPageResult tablesOfFoundRulings(const std::vector<RulingLine>& found,
                                          const std::vector<PositionedWord>& words, int page,
                                          int width, int height) {
    const double aspectRatio = static_cast<double>(width) / std::max(height, 1);
    // Nothing but the tables is filled in, so the result has tables and cell boxes but no text
    // fragments, no paragraph boxes and no skew.
    DocumentObservation document;
    document.tables = tablesOfWords(tableRulings(found), words, aspectRatio);
    return pageResultFromDocuments({std::move(document)}, page, aspectRatio);
}

// Does not read any text: the picture serves only to find rules, and the caller supplies the
// words, with y measured from the top like the rules.
OCRPageResult VisionDocumentRecognizer::recognizeTables(const Image& image,
                                                        const std::vector<PositionedWord>& words,
                                                        int page) const {
    return tablesOfFoundRulings(ImageRulings::detectImageRulings(image,
                                                                 ImageRulings::thickestRuling, 0,
                                                                 ImageRulings::shortestRuling),
                                words, page, image.width(), image.height());
}

OCRPageResult VisionDocumentRecognizer::recognizeTables(const std::vector<RulingLine>& rulings,
                                                        const std::vector<PositionedWord>& words,
                                                        int page, int width, int height) const {
    // Rules that are known as lines, not seen in a picture, are first brought to the form of
    // detected ones for a picture of this size, under the same limits of thickness and length.
    // From there both kinds take one path.
    return tablesOfFoundRulings(ImageRulings::scannedVectorRulings(rulings, width, height,
                                                                   ImageRulings::thickestRuling,
                                                                   ImageRulings::shortestRuling),
                                words, page, width, height);
}

OCRPageResult
VisionDocumentRecognizer::recognizeTablesOfFoundRulings(const std::vector<RulingLine>& found,
                                                        const std::vector<PositionedWord>& words,
                                                        int page, int width, int height) const {
    // For rules that have already been detected or converted: they skip that step and go straight
    // to the filter in `tableRulings`.
    return tablesOfFoundRulings(found, words, page, width, height);
}

OCRPageResult VisionDocumentRecognizer::recognizeDocument(const Image& image, int page,
                                                          PictureReadings* readings) const {
    const double aspectRatio = static_cast<double>(image.width()) / std::max(image.height(), 1);
    // Without an entry address the page is simply read, and nothing is looked up, counted or
    // stored.
    const auto url = OCRCache::cacheEntryURL("document", image, cacheTags(page));
    OCRPageResult result;
    if (url) {
        // A hit returns without calling `observe`, so `readings` gains nothing from it.
        if (auto cached = OCRCache::readEntry<OCRPageResult>(*url)) {
            OCRCache::countHit();
            result = std::move(*cached);
        } else {
            OCRCache::countMiss();
            // Stored as soon as it is made, so the entry keeps the table ids of this first run;
            // the caller receives others, given below.
            result = pageResultFromDocuments(observe(image, readings), page, aspectRatio);
            OCRCache::store(Json(result), *url);
        }
    } else {
        result = pageResultFromDocuments(observe(image, readings), page, aspectRatio);
    }
    // A cached result brings back the ids it was stored with, and reading one picture twice would
    // give two tables the same identity. With the cache off the ids are fresh from
    // `pageResultFromDocuments` and can stay.
    if (OCRCache::isEnabled()) {
        for (auto& table : result.tables)
            table.id = Uuid::random();
    }
    return result;
}

OCRPageResult VisionDocumentRecognizer::recognize(std::span<const std::uint8_t> imageData,
                                                  int page) const {
    // Works from encoded picture data and goes round both the cache and shared readings, so each
    // call reads the picture anew.
    const Image image = ImageLoader::decode(imageData);
    const double aspectRatio = image.height() > 0 ? static_cast<double>(image.width()) /
                                                        static_cast<double>(image.height())
                                                  : 1.0;
    return pageResultFromDocuments(observe(image), page, aspectRatio);
}

// Only the first document is used; an empty list gives a result with nothing but the aspect ratio.
// Text, skew, tables and paragraph boxes are gathered independently, so words inside a table also
// appear among the fragments.
OCRPageResult pageResultFromDocuments(const std::vector<DocumentObservation>& documents, int page,
                                      double aspectRatio) {
    OCRPageResult result;
    result.aspectRatio = aspectRatio;
    if (documents.empty())
        return result;
    const DocumentObservation& document = documents.front();
    const bool hasParagraphs = !document.paragraphs.empty();
    // `paragraphs` is a reference to one of two vectors, so this one has to be a named variable
    // that lives as long as the loop below.
    const std::vector<DocumentObservation::Paragraph> wholeOnly{document.wholeText};
    const auto& paragraphs = hasParagraphs ? document.paragraphs : wholeOnly;
    for (const auto& paragraph : paragraphs) {
        const auto lowest = lowestConfidence(paragraph.lines);
        for (const auto& word : paragraph.words) {
            if (!word.box)
                continue;
            const BoundingBox box = toModel(*word.box);
            // A word with white space inside becomes several fragments that all carry the box of
            // the whole word; one made of white space alone yields none.
            for (const auto piece : text::splitWhitespace(word.text)) {
                // Confidence is sought from near to far: the smallest line of this paragraph
                // around the word's centre, then the paragraph's lowest, then, if the paragraph
                // has no lines, the smallest fitting line of the page, and at last 0.5. Taking the
                // lowest errs towards doubt where the right line is not known.
                std::optional<double> confidence = smallestLineConfidence(box, paragraph.lines);
                if (!confidence)
                    confidence = lowest ? lowest : smallestLineConfidence(box, document.lines);
                result.fragments.push_back(ocrFragment(std::string(piece), page, box,
                                                       confidence.value_or(unknownConfidence)));
            }
        }
    }
    result.skewRadians = skewOf(document.lines, aspectRatio);
    for (const auto& table : document.tables) {
        // The rows are flattened because each cell names its own place. A merged cell is listed
        // once, so its index within a row does not tell its column.
        std::vector<const DocumentObservation::Cell*> cells;
        for (const auto& row : table.rows) {
            for (const auto& cell : row)
                cells.push_back(&cell);
        }
        int rowCount = 0;
        int columnCount = 0;
        for (const auto* cell : cells) {
            // Last rows and columns count from zero, hence the plus one: a cell reaching row 2
            // calls for three rows. Using the last and not the first makes room for merged cells
            // at the edge.
            rowCount = std::max(rowCount, cell->lastRow + 1);
            columnCount = std::max(columnCount, cell->lastColumn + 1);
        }
        // A table without cells is left out altogether, together with its boxes, which keeps the
        // two result lists in step.
        if (rowCount < 1 || columnCount < 1)
            continue;
        // Every place starts as an empty cell, so places hidden under a merged cell, or named by
        // no cell, are still there and the grid stays rectangular.
        std::vector<std::vector<Cell>> grid(
            static_cast<std::size_t>(rowCount),
            std::vector<Cell>(static_cast<std::size_t>(columnCount), emptyCell()));
        std::vector<CellSpan> spans;
        std::set<std::pair<int, int>> seen;
        std::vector<VisionCell> boxes;
        for (const auto* cell : cells) {
            // Recorded before the checks below, so the boxes also include cells that the grid
            // passes over.
            boxes.push_back({cell->firstRow, cell->firstColumn, toModel(cell->box)});
            // The first cell to claim a place keeps it; later ones with the same first row and
            // column are skipped. Negative places are turned away before they reach the set or
            // serve as an index.
            if (cell->firstRow < 0 || cell->firstColumn < 0 ||
                !seen.insert({cell->firstRow, cell->firstColumn}).second)
                continue;
            const int rowSpan = cell->lastRow - cell->firstRow + 1;
            const int columnSpan = cell->lastColumn - cell->firstColumn + 1;
            // Spans are noted before the text is looked at, so a merged cell without text keeps
            // its extent. A cell from row 1 to row 2 in a single column gives a row span of 2 and
            // a column span of 1; ordinary cells are not listed.
            if (rowSpan > 1 || columnSpan > 1)
                spans.push_back({cell->firstRow, cell->firstColumn, rowSpan, columnSpan});
            std::string content(text::trimWhitespace(cell->transcript));
            if (content.empty())
                continue;
            // The transcript separates the lines of a cell by line breaks; in the grid they become
            // one line of text. Trimming comes first, so no break at either end turns into a
            // space.
            std::replace(content.begin(), content.end(), '\n', ' ');
            const BoundingBox box = toModel(cell->box);
            // The cell's own lines come first, and the weakest of them speaks for the whole text,
            // which is kept as a single fragment. Only a cell without lines asks the lines of the
            // page.
            std::optional<double> confidence = lowestConfidence(cell->lines);
            if (!confidence)
                confidence = smallestLineConfidence(box, document.lines);
            grid[static_cast<std::size_t>(cell->firstRow)]
                [static_cast<std::size_t>(cell->firstColumn)] = cellFromFragments(
                    {ocrFragment(content, page, box, confidence.value_or(unknownConfidence))});
        }
        ExtractedTable extracted = makeExtractedTable(Uuid::random(), {page}, toModel(table.box),
                                                      std::move(grid), 0, false, std::nullopt);
        if (!spans.empty())
            extracted.spans = std::move(spans);
        result.tables.push_back(std::move(extracted));
        // Pushed together with the table, so the same index in both lists means the same table.
        result.cellBoxes.push_back(std::move(boxes));
    }
    // Only real paragraphs give boxes; the whole text used in their absence does not count as one.
    if (hasParagraphs) {
        for (const auto& paragraph : document.paragraphs)
            result.paragraphBoxes.push_back(toModel(paragraph.box));
    }
    return result;
}

// Rebuilds a cell's lines from its words. Words that share a key are joined by spaces in the order
// given, and the lines follow in order of key: (4, "Total"), (4, "due"), (5, "12.00") gives "Total
// due", a line break and "12.00". The text is added to what the transcript already holds, so
// callers normally pass a fresh cell.
void setCellContent(DocumentObservation::Cell& cell,
                    const std::vector<std::pair<int, const PositionedWord*>>& keyedWords) {
    // Keyed by line number, each entry holds the line's text, the box around its words and the
    // lowest confidence among them. The ordered map is what puts the lines in sequence.
    std::map<int, std::pair<std::string, std::pair<BoundingBox, double>>> lines;
    for (const auto& [key, word] : keyedWords) {
        auto [entry, inserted] =
            lines.try_emplace(key, word->text, std::pair{word->box, word->confidence});
        if (!inserted) {
            entry->second.first += " " + word->text;
            entry->second.second.first =
                BoundingBox::unionOf(entry->second.second.first, word->box);
            entry->second.second.second = std::min(entry->second.second.second, word->confidence);
        }
    }
    for (const auto& [index, content] : lines) {
        if (!cell.transcript.empty())
            cell.transcript += '\n';
        cell.transcript += content.first;
        const BoundingBox& box = content.second.first;
        // Back to the upward y of observations, where the top corners lie at y plus height. These
        // lines come from upright boxes, so their top edge is level and tells nothing of the
        // slope.
        const NormalizedRect lineBox{box.x, 1 - box.y - box.height, box.width, box.height};
        cell.lines.push_back({lineBox,
                              content.second.second,
                              {lineBox.x, lineBox.y + lineBox.height},
                              {lineBox.x + lineBox.width, lineBox.y + lineBox.height}});
    }
}

namespace {

// A rule meets another when it ends, or crosses its position, within this of
// it (page fractions). Reason for the value not recorded.
constexpr double tolerance = 0.01;

} // namespace

// Keeps the rules whose two ends both rest on rules of the other direction. Each is judged against
// the full input, including rules that are themselves dropped, so a second pass over the result
// can remove more. Verticals come before horizontals in the result.
std::vector<RulingLine> tableRulings(const std::vector<RulingLine>& rulings) {
    std::vector<RulingLine> vertical;
    std::vector<RulingLine> horizontal;
    for (const auto& line : rulings)
        (line.axis == RulingLine::Axis::vertical ? vertical : horizontal).push_back(line);
    // A rule of a table ends on rules of the other direction at both ends;
    // runs of ink through lines of text start and stop anywhere.
    const auto endsOnRules = [&](const RulingLine& line, const std::vector<RulingLine>& others) {
        const auto touches = [&](double end) {
            return std::any_of(others.begin(), others.end(), [&](const RulingLine& other) {
                // An end rests on another rule when two things hold: that rule's position is near
                // the end, and its extent reaches this line. A vertical at 0.30 starting at 0.100
                // touches a horizontal at 0.105 that runs from 0.2 to 0.8, but not one that runs
                // from 0.5 to 0.8.
                return std::abs(other.position - end) <= tolerance &&
                       other.start - tolerance <= line.position &&
                       line.position <= other.end + tolerance;
            });
        };
        return touches(line.start) && touches(line.end);
    };
    std::vector<RulingLine> result;
    for (const auto& line : vertical) {
        if (endsOnRules(line, horizontal))
            result.push_back(line);
    }
    for (const auto& line : horizontal) {
        if (endsOnRules(line, vertical))
            result.push_back(line);
    }
    return result;
}

// One table from the rules of one connected grid; words inside its cells are
// marked used so that no word lands in two tables.
static std::optional<DocumentObservation::Table>
buildTable(const std::vector<RulingLine>& gridVertical,
           const std::vector<RulingLine>& gridHorizontal, const std::vector<PositionedWord>& words,
           std::vector<bool>& wordUsed) {
    std::vector<double> xs;
    std::vector<double> ys;
    for (const auto& line : gridVertical)
        xs.push_back(line.position);
    for (const auto& line : gridHorizontal)
        ys.push_back(line.position);
    // The same drawn line may be found in pieces at slightly different positions; unmerged, these
    // would open columns or rows of almost no width.
    xs = mergedPositions(std::move(xs));
    ys = mergedPositions(std::move(ys));
    // A cell needs two boundaries each way. Leaving here marks no words, so they remain free for
    // other grids and for the unruled search.
    if (xs.size() < 2 || ys.size() < 2)
        return std::nullopt;
    // There is one fewer row than boundaries: horizontal rules at 0.1, 0.2 and 0.3 enclose two. As
    // positions grow downwards, row 0 is the topmost.
    const int rows = static_cast<int>(ys.size()) - 1;
    const int columns = static_cast<int>(xs.size()) - 1;
    const auto at = [](const std::vector<double>& v, int i) {
        return v[static_cast<std::size_t>(i)];
    };
    // Whether a rule separates neighbouring cells: the vertical rule at column
    // boundary `c` beside row r, or the horizontal rule at row boundary `r` above column c.
    const auto hasVerticalRule = [&](int boundary, int row) {
        const double x = at(xs, boundary);
        // Tested at half the height of the row, so a rule that merely touches the row at its edge
        // does not divide it. Any single piece of rule at this boundary that spans the middle is
        // enough.
        const double y = (at(ys, row) + at(ys, row + 1)) / 2;
        return std::any_of(gridVertical.begin(), gridVertical.end(), [&](const RulingLine& line) {
            return std::abs(line.position - x) < samePosition && line.start - tolerance <= y &&
                   y <= line.end + tolerance;
        });
    };
    const auto hasHorizontalRule = [&](int boundary, int column) {
        const double y = at(ys, boundary);
        const double x = (at(xs, column) + at(xs, column + 1)) / 2;
        return std::any_of(gridHorizontal.begin(), gridHorizontal.end(),
                           [&](const RulingLine& line) {
                               return std::abs(line.position - y) < samePosition &&
                                      line.start - tolerance <= x && x <= line.end + tolerance;
                           });
    };
    const auto flip = [](const BoundingBox& b) {
        return NormalizedRect{b.x, 1 - b.y - b.height, b.width, b.height};
    };
    DocumentObservation::Table table;
    table.box = flip({xs.front(), ys.front(), xs.back() - xs.front(), ys.back() - ys.front()});
    // Marks the places taken by a cell already built, so that the scan passes over the rest of a
    // merged cell and does not start another there.
    std::vector<std::vector<bool>> covered(
        static_cast<std::size_t>(rows),
        std::vector<bool>(static_cast<std::size_t>(columns), false));
    for (int row = 0; row < rows; ++row) {
        std::vector<DocumentObservation::Cell> rowCells;
        for (int column = 0; column < columns; ++column) {
            if (covered[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)])
                continue;
            int columnSpan = 1;
            // The cell widens to the right until a rule closes it or the grid ends. With three
            // columns and no rule at boundary 1 in this row, the cell that starts in column 0
            // takes column 1 as well.
            while (column + columnSpan < columns && !hasVerticalRule(column + columnSpan, row))
                ++columnSpan;
            int rowSpan = 1;
            while (row + rowSpan < rows) {
                bool open = true;
                // The width is settled by now, and the cell grows down only while no rule lies
                // beneath any of its columns; a rule under one of them is enough to close it.
                for (int c = column; c < column + columnSpan; ++c)
                    open = open && !hasHorizontalRule(row + rowSpan, c);
                if (!open)
                    break;
                ++rowSpan;
            }
            for (int r = row; r < row + rowSpan; ++r) {
                for (int c = column; c < column + columnSpan; ++c)
                    covered[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = true;
            }
            // Merged boundary positions give the box, so neighbouring cells share their edges
            // exactly and leave no gap for a word's centre to fall into.
            const BoundingBox box{at(xs, column), at(ys, row),
                                  at(xs, column + columnSpan) - at(xs, column),
                                  at(ys, row + rowSpan) - at(ys, row)};
            DocumentObservation::Cell cell;
            cell.firstRow = row;
            cell.lastRow = row + rowSpan - 1;
            cell.firstColumn = column;
            cell.lastColumn = column + columnSpan - 1;
            cell.box = flip(box);
            // The cell's content lines: its words grouped by recognised line.
            std::vector<std::pair<int, const PositionedWord*>> content;
            for (std::size_t i = 0; i < words.size(); ++i) {
                const auto& word = words[i];
                // A word goes to the first cell that holds its centre, even when the centre lies
                // on a shared edge. The marks are shared by all grids of the page.
                if (wordUsed[i] || !box.contains(word.box.midX(), word.box.midY()))
                    continue;
                wordUsed[i] = true;
                content.emplace_back(word.line, &word);
            }
            setCellContent(cell, content);
            rowCells.push_back(std::move(cell));
        }
        // Pushed even when merged cells from above cover the whole row, so the index of a row
        // stays its number in the grid.
        table.rows.push_back(std::move(rowCells));
    }
    return table;
}

std::vector<DocumentObservation::Table>
tablesFromRulings(const std::vector<RulingLine>& rulings,
                  const std::vector<PositionedWord>& words) {
    // Filtered here again, so callers may pass raw rules as well as ones already filtered.
    const auto lines = tableRulings(rulings);
    // Rules that cross or touch belong to one grid; separate grids are separate tables.
    std::vector<std::size_t> parent(lines.size());
    // Each rule starts as a group of its own, and the pairs that meet are joined below.
    for (std::size_t i = 0; i < parent.size(); ++i)
        parent[i] = i;
    const auto root = [&](std::size_t i) {
        // Each step also points the entry at its grandparent, which shortens the chain for later
        // lookups without changing which group it belongs to.
        while (parent[i] != i)
            i = parent[i] = parent[parent[i]];
        return i;
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        for (std::size_t j = i + 1; j < lines.size(); ++j) {
            // Parallel rules are not joined directly; they come together through a rule that
            // crosses both.
            if (lines[i].axis == lines[j].axis)
                continue;
            const RulingLine& v = lines[i].axis == RulingLine::Axis::vertical ? lines[i] : lines[j];
            const RulingLine& h = lines[i].axis == RulingLine::Axis::vertical ? lines[j] : lines[i];
            // Each rule has to reach the other's position, so lines that would cross only if they
            // were extended stay apart. Corners that miss each other by up to the tolerance still
            // count as meeting.
            if (v.start - tolerance <= h.position && h.position <= v.end + tolerance &&
                h.start - tolerance <= v.position && v.position <= h.end + tolerance)
                parent[root(i)] = root(j);
        }
    }
    // Grouped by root, verticals first in the pair and horizontals second, as `buildTable` expects
    // them. The ordered map makes the sequence of grids the same for the same input.
    std::map<std::size_t, std::pair<std::vector<RulingLine>, std::vector<RulingLine>>> grids;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        auto& grid = grids[root(i)];
        (lines[i].axis == RulingLine::Axis::vertical ? grid.first : grid.second)
            .push_back(lines[i]);
    }
    std::vector<std::pair<double, DocumentObservation::Table>> found;
    std::vector<bool> wordUsed(words.size(), false);
    for (const auto& [key, grid] : grids) {
        // Grids come in order of their root, not of their place on the page, so the top edge is
        // kept beside each table for sorting. The sum is worked out before the table is moved,
        // since the move itself takes place inside the call.
        if (auto table = buildTable(grid.first, grid.second, words, wordUsed))
            found.emplace_back(table->box.y + table->box.height, std::move(*table));
    }
    // Top to bottom on the page.
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<DocumentObservation::Table> tables;
    for (auto& entry : found)
        tables.push_back(std::move(entry.second));
    return tables;
}

} // namespace vx
