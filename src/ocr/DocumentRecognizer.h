#pragma once

// Document recognition of a whole page image: words with boxes and
// confidences, ruled tables with merged-cell spans, cell and paragraph boxes
// and the skew of the text lines.

#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/Document.h"
#include "ocr/OCRPageResult.h"
#include "platform/image/Image.h"
#include "platform/ocr/TextRecognizer.h"

namespace vx {

// The recogniser's own frame: fractions of the image, origin at the
// bottom-left corner, y growing upwards.
struct NormalizedRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

struct NormalizedPoint {
    double x = 0;
    double y = 0;
};

// What one document recognition reports; pageResultFromDocuments turns it into
// the model's page result.
struct DocumentObservation {
    struct Line {
        NormalizedRect box;
        double confidence = 0;
        NormalizedPoint topLeft;
        NormalizedPoint topRight;
    };
    struct Word {
        std::string text;
        std::optional<NormalizedRect> box; // none when the recogniser gave no region
    };
    struct Paragraph {
        NormalizedRect box;
        std::vector<Line> lines;
        std::vector<Word> words; // in transcript order
    };
    struct Cell {
        int firstRow = 0;
        int lastRow = 0;
        int firstColumn = 0;
        int lastColumn = 0;
        std::string transcript; // content lines separated by line feeds
        std::vector<Line> lines;
        NormalizedRect box;
    };
    struct Table {
        NormalizedRect box;
        std::vector<std::vector<Cell>> rows;
    };

    std::vector<Line> lines; // every line of the document's whole text
    std::vector<Paragraph> paragraphs;
    Paragraph wholeText; // used as the one paragraph when there are none
    std::vector<Table> tables;
};

// A word and where it stands, for building tables.
struct PositionedWord {
    std::string text;
    BoundingBox box; // page fractions, top-left origin
    double confidence = 0;
    int line = 0; // index of the recognised line it belongs to
};

// The text recogniser's readings of one picture, kept while the picture is
// recognised under other settings: a recognition that differs only in its
// minimum text height reads nothing again, and neither do the picture's
// ruling lines. Only ever given the one picture; safe to share between threads.
class PictureReadings {
public:
    // The picture's table rulings, found on the first call.
    template <typename Find> std::vector<RulingLine> rulings(Find&& find) {
        {
            const std::scoped_lock lock(mutex_);
            if (rulings_)
                return *rulings_;
        }
        auto found = find();
        const std::scoped_lock lock(mutex_);
        if (!rulings_)
            rulings_ = std::move(found);
        return *rulings_;
    }
    // The recogniser's reading without minimum height under `settings` (a
    // text naming every other setting), read on the first call.
    template <typename Read> RecognizedPage reading(const std::string& settings, Read&& read) {
        {
            const std::scoped_lock lock(mutex_);
            if (const auto found = readings_.find(settings); found != readings_.end())
                return found->second;
        }
        RecognizedPage page = read();
        const std::scoped_lock lock(mutex_);
        return readings_.try_emplace(settings, std::move(page)).first->second;
    }
    // Forgets everything, for a picture that changed.
    void forget() {
        const std::scoped_lock lock(mutex_);
        rulings_.reset();
        readings_.clear();
    }
    // How many readings the recogniser made for it.
    int readingCount() const {
        const std::scoped_lock lock(mutex_);
        return static_cast<int>(readings_.size());
    }

private:
    mutable std::mutex mutex_;
    std::optional<std::vector<RulingLine>> rulings_;
    std::map<std::string, RecognizedPage> readings_;
};

struct VisionDocumentRecognizer : OCREngine {
    // Language identifiers ("en", "de-DE", ...) in order of preference; empty
    // leaves the choice to the recogniser.
    std::vector<std::string> languages;
    bool useLanguageCorrection = true;
    std::vector<std::string> customWords;
    std::optional<float> minimumTextHeightFraction;

    VisionDocumentRecognizer() = default;
    VisionDocumentRecognizer(std::vector<std::string> languages, bool useLanguageCorrection,
                             std::vector<std::string> customWords,
                             std::optional<float> minimumTextHeightFraction);

    // Through the OCR result cache; throws the recogniser's error. With
    // `readings` of the same picture, what they hold already is not read again.
    OCRPageResult recognizeDocument(const Image& image, int page,
                                    PictureReadings* readings = nullptr) const;
    // The recogniser's first reading of the picture, without minimum height,
    // as recognizeDocument makes it and keeps it in `readings`: what it reads
    // of the picture's lines serves other steps without a reading of their own.
    RecognizedPage readLines(const Image& image, PictureReadings& readings) const;
    // That first reading, after the layout of its lines (their boxes and
    // baselines, no words) has been handed to `readOn`; none, and no word
    // read, when that answers false. The layout costs a fraction of the
    // reading and is found once for both. A reading made is kept in `readings`.
    std::optional<RecognizedPage> readLinesAfterLayout(const Image& image,
                                                       PictureReadings& readings,
                                                       const LayoutDecision& readOn) const;
    // The recogniser's settings of that first reading.
    TextRecognitionOptions firstReadingOptions() const;
    // The tables of `recognizeDocument` for a page whose words are known
    // already (its text layer, page fractions of the image): no text
    // recognition runs, the tables' cells hold the given words.
    OCRPageResult recognizeTables(const Image& image, const std::vector<PositionedWord>& words,
                                  int page) const;
    // The same tables for a page that is not drawn: its vector `rulings` (page
    // fractions) count as what the ruling scan of a `width` × `height` drawing
    // of the page would find (ImageRulings::scannedVectorRulings).
    OCRPageResult recognizeTables(const std::vector<RulingLine>& rulings,
                                  const std::vector<PositionedWord>& words, int page, int width,
                                  int height) const;
    // The same tables from the lines a ruling scan of a `width` × `height`
    // drawing of the page found, or would find (ImageRulings::scannedInkRulings).
    OCRPageResult recognizeTablesOfFoundRulings(const std::vector<RulingLine>& found,
                                                const std::vector<PositionedWord>& words, int page,
                                                int width, int height) const;
    // The encoded image, without the cache; throws ImageError or the recogniser's error.
    OCRPageResult recognize(std::span<const std::uint8_t> imageData, int page) const override;

    // The recognition itself: words from the text recogniser, tables built from
    // the image's ruling lines and the words inside their cells, and tables
    // of the remaining words that stand in open columns.
    std::vector<DocumentObservation> observe(const Image& image,
                                             PictureReadings* readings = nullptr) const;
    // The five cache tags of these settings for `page`.
    std::vector<std::string> cacheTags(int page) const;
};

OCRPageResult pageResultFromDocuments(const std::vector<DocumentObservation>& documents, int page,
                                      double aspectRatio);

// Engine language codes for language identifiers; unknown languages are left out.
std::vector<std::string> recognitionLanguageCodes(const std::vector<std::string>& languages);

// Tables from ruling lines (page fractions, top-left origin) and positioned
// words; a pure step of `observe`.
// Sets the cell's transcript and content lines from its words: one content
// line per distinct key, in key order, its words joined by a space in the order
// given.
void setCellContent(DocumentObservation::Cell& cell,
                    const std::vector<std::pair<int, const PositionedWord*>>& keyedWords);
// The rules that frame tables: lines that end on lines of the other direction.
std::vector<RulingLine> tableRulings(const std::vector<RulingLine>& rulings);
std::vector<DocumentObservation::Table> tablesFromRulings(const std::vector<RulingLine>& rulings,
                                                          const std::vector<PositionedWord>& words);
// The ruled tables, then the unruled ones among the words no ruled table holds,
// top to bottom; `aspectRatio` is the page's width divided by its height.
std::vector<DocumentObservation::Table> tablesOfWords(const std::vector<RulingLine>& rulings,
                                                      const std::vector<PositionedWord>& words,
                                                      double aspectRatio);

} // namespace vx
