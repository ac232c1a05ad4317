#pragma once

// Reads the text lines of a page image with the PP-OCR text detector and
// recogniser: text, confidence, box, character positions, slope and text height.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "ocr/PPOCRLines.h"
#include "platform/base/Error.h"
#include "platform/image/Image.h"
#include "platform/ml/Model.h"

namespace vx {

// How the detector's input is cut into bands of rows. A detector run
// takes working memory in proportion to its pixels, over 500 megabytes
// for a whole page at the largest input, so a larger input than
// `bandPixels` is read in bands of at most that many pixels (but never
// fewer rows than 32 kept and `margin` either side). A band's run sees
// `margin` rows beyond the rows it keeps wherever it meets another band,
// so that a kept row's map is made from the page around it as the whole
// page's run would see it.
struct PPOCRDetectionBands {
    std::int64_t bandPixels = 1 << 20;
    int margin = 96;

    // The most input pixels one detector run takes with these bands when
    // the bands are on, and when they are off (a whole page's input).
    std::int64_t largestRunPixels(bool banded) const;
};

// How the reader runs its models: settings of speed and memory, none of which
// changes the lines read.
struct PPOCREngineOptions {
    // A larger input than the bands' budget is detected in bands
    // (PPOCRDetectionBands) rather than whole.
    bool detectInBands = true;
    // The runtime plans the detector's working memory for each input shape.
    bool planDetectorMemory = true;
    // A page keeps the detector's working memory after its last band while
    // another page waits for the detector, rather than giving it back.
    bool holdDetectorMemoryForNextPage = true;
    // A page's lines are read on threads of their own (readLinesAtOnce)
    // rather than on the pool.
    bool lineThreads = true;
    // Told on the page's thread when a page sets out for a detector and once
    // it holds one, so that a test can order pages by it.
    enum class DetectionStep { onItsWay, holdingDetector };
    std::function<void(DetectionStep)> watchDetection;
};

// Despite the v6 in its name, loads the PP-OCRv4 mobile models the build pins (see modelFiles).
class PPOCRv6Reader {
public:
    class ReadError : public Error {
    public:
        enum class Kind { image, detector };
        explicit ReadError(Kind kind);
        Kind kind() const { return kind_; }

    private:
        Kind kind_;
    };

    // The files of a model folder.
    static constexpr const char* detectorFile = "ch_PP-OCRv4_det_infer.onnx";
    static constexpr const char* recogniserFile = "ch_PP-OCRv4_rec_infer.onnx";
    static constexpr const char* charsFile = "ppocr_keys_v1.txt";
    static constexpr const char* modelFiles[] = {detectorFile, recogniserFile, charsFile};

    // The process-wide reader from the installed model folder (VX_PPOCR_MODELS
    // names another), each run on one thread; none when the models are missing
    // or damaged.
    static PPOCRv6Reader* shared();
    // Whether anything in this process has asked for the process-wide reader
    // (and so loaded its models).
    static bool sharedRequested();
    // Whether the process-wide reader is at hand or its model files are in
    // place, without loading them; when a file is missing, or the reader was
    // asked for already, the reader itself answers.
    static bool sharedMayLoad();
    using DetectionBands = PPOCRDetectionBands;
    // How many pages' detections run at once, each on its share of the
    // pool's cores, so that together they take the pool's cores and no more.
    static int detectionsAtOnce();
    // The detectors' working memory while `detectionsAtOnce()` pages are
    // detected at once with `bands`, each holding its largest run's memory
    // from its first band to its last.
    static std::int64_t detectionWorkingBytes(const DetectionBands& bands = {},
                                              const PPOCREngineOptions& engine = {});
    // A reader from a model folder, or none; never throws. The process-wide
    // reader has the default bands and engine options.
    static std::unique_ptr<PPOCRv6Reader> loadPPOCRModels(const std::filesystem::path& folder,
                                                          const Model::Options& options = {},
                                                          const DetectionBands& bands = {},
                                                          const PPOCREngineOptions& engine = {});

    // Through the OCR result cache. Throws ReadError, ModelError of the detector
    // and vx::Cancelled.
    std::vector<PPOCRLine> readPPOCR(const Image& image) const;
    // The model run itself, without the cache. Runs of one reader may go on at
    // once on several threads.
    std::vector<PPOCRLine> runPPOCR(const Image& image) const;

    const std::vector<std::string>& chars() const { return chars_; }
    // The characters of the character list, each once.
    const std::unordered_set<std::string>& readable() const { return readable_; }
    const std::string& fingerprint() const { return fingerprint_; }
    // The most input pixels any one detector run of this reader has seen.
    std::int64_t largestDetectorRun() const { return largestDetectorRun_.load(); }
    // How many pages' detections gave their working memory back when they ended.
    std::int64_t detectorMemoryReturns() const { return detectorMemoryReturns_.load(); }

    // Each side to the nearest multiple of 32, at least 32.
    static std::pair<int, int> roundedDetectorSize(double width, double height);
    // The detector's input size for an image.
    static std::pair<int, int> detectorInputSize(int width, int height);
    // Rows of the detector's input: a run sees rows [top, bottom) and its map
    // is kept over rows [keepTop, keepBottom).
    struct DetectionBand {
        int top = 0;
        int bottom = 0;
        int keepTop = 0;
        int keepBottom = 0;

        friend bool operator==(const DetectionBand&, const DetectionBand&) = default;
    };
    // The bands of a width x height input, top to bottom, whose kept rows
    // tile the input; one band when the whole input fits. Bands are of equal
    // height but the last, and with sides and margin multiples of 32 every
    // row bound is one too. None for an empty input.
    static std::vector<DetectionBand> detectionBands(int width, int height,
                                                     const DetectionBands& bands);
    // Four bytes per pixel (red, green, blue, ignored), top row first; none
    // when the image cannot be drawn.
    static std::optional<std::vector<std::uint8_t>> rgbxPixels(const Image& image, int width,
                                                               int height);
    // The same, but one grey byte per pixel when the image is grey.
    static std::optional<std::vector<std::uint8_t>> cropPixels(const Image& image, int width,
                                                               int height);
    // Calls body(i) for every i in [0, count) and returns when all calls have
    // finished; rethrows the exception of the lowest i that threw. The calls
    // go on the calling thread and on helper threads of their own, at most
    // one fewer than the pool's cores across the process and none taken on
    // while a page is detected: the pool's threads may be held by pages
    // waiting for other pages' work and leave a page's lines to the asking
    // thread alone. Without the engine's lineThreads the pool reads them.
    static void readLinesAtOnce(int count, const std::function<void(int)>& body,
                                const PPOCREngineOptions& engine = {});
    // The lines of a character list file's text.
    static std::vector<std::string> parseChars(std::string_view text);

    ~PPOCRv6Reader();
    PPOCRv6Reader(const PPOCRv6Reader&) = delete;
    PPOCRv6Reader& operator=(const PPOCRv6Reader&) = delete;

private:
    class Detectors;
    PPOCRv6Reader();

    // The detector's map of text probability over a W x H input of
    // red-green-blue-x pixels; `taken` is called once the page holds a detector.
    std::vector<float> detectionMap(const std::vector<std::uint8_t>& pixels, int W, int H,
                                    const std::function<void()>& taken) const;

    std::unique_ptr<Detectors> detectors_;
    std::unique_ptr<Model> rec_;
    std::vector<std::string> chars_;
    std::unordered_set<std::string> readable_;
    std::string fingerprint_;
    DetectionBands bands_;
    PPOCREngineOptions engine_;
    mutable std::atomic<std::int64_t> largestDetectorRun_{0};
    mutable std::atomic<std::int64_t> detectorMemoryReturns_{0};
};

} // namespace vx
