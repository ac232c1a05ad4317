#include "ocr/PPOCRv6Reader.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

#include <opencv2/imgproc.hpp>

#include "core/RuleSwitch.h"
#include "ocr/OCRCache.h"
#include "ocr/PPOCRPost.h"
#include "ocr/WordSpaces.h"
#include "platform/base/RegularFile.h"
#include "platform/base/ResourceFolders.h"
#include "platform/concurrency/TaskLocal.h"
#include "platform/concurrency/Tasks.h"
#include "platform/text/Text.h"

namespace vx {

namespace {

// The height in pixels a line is cut to for the recogniser, and the least
// width of the recogniser's input.
constexpr int lineHeight = 48;
constexpr int narrowestLineInput = 320;
// The detector's input sides are multiples of this many pixels, and its
// shorter side at least smallestDetectorSide.
constexpr int detectorStride = 32;
constexpr int smallestDetectorSide = 736;
// Lines are cut from the page shrunk to at most this many pixels a side; a
// line wider than widestLineCrop pixels once cut is not read.
constexpr double largestSourceSide = 4096.0;
constexpr int widestLineCrop = 4096;
// A line read with less confidence than this is left out.
constexpr double fewestLineConfidence = 0.5;

// The largest side of a page image the detector reads at full size; a larger
// page is scaled down to it first.
constexpr int largestPageSide = 2000;
// The detector's working memory for each pixel of a run's input, measured on
// whole pages of up to 2016 x 2016 input pixels.
constexpr std::int64_t detectorBytesPerPixel = 160;

// The character list of a recogniser: one line per class, a few hundred kilobytes.
constexpr std::uintmax_t maxCharsFileBytes = 16u << 20;

std::string fingerprintOf(const std::filesystem::path& folder) {
    std::string joined;
    for (const char* name : PPOCRv6Reader::modelFiles) {
        const auto root = folder / name;
        std::vector<std::filesystem::path> items;
        std::error_code error;
        if (std::filesystem::is_directory(root, error)) {
            for (auto it = std::filesystem::recursive_directory_iterator(root, error);
                 !error && it != std::filesystem::recursive_directory_iterator();
                 it.increment(error))
                items.push_back(it->path());
        }
        items.push_back(root);
        std::sort(items.begin(), items.end(),
                  [](const auto& a, const auto& b) { return a.string() < b.string(); });
        for (const auto& item : items) {
            std::error_code statusError;
            const auto status = std::filesystem::status(item, statusError);
            if (statusError || !std::filesystem::exists(status) ||
                std::filesystem::is_directory(status))
                continue;
            std::error_code sizeError;
            const auto size = std::filesystem::file_size(item, sizeError);
            std::error_code timeError;
            const auto modified = std::filesystem::last_write_time(item, timeError);
            double seconds = 0;
            if (!timeError) {
                const auto system = std::chrono::file_clock::to_sys(modified);
                seconds = std::chrono::duration<double>(system.time_since_epoch()).count();
            }
            if (!joined.empty())
                joined += '\n';
            joined += item.filename().string() + " " + std::to_string(sizeError ? 0 : size) + " " +
                      OCRCache::decimalTag(seconds);
        }
    }
    return OCRCache::sha256Hex(joined).value_or(std::string(64, '0'));
}

// Blue, green, red planes of values 8-bit / 127.5 - 1, from red-green-blue-x pixels.
void encodePlanes(const std::uint8_t* pixels, int width, int height, int rowPixels, float* planes,
                  std::size_t planeStride, std::size_t rowStride) {
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            const std::uint8_t* pixel =
                pixels + (static_cast<std::size_t>(row) * static_cast<std::size_t>(rowPixels) +
                          static_cast<std::size_t>(column)) *
                             4;
            const std::size_t offset =
                static_cast<std::size_t>(row) * rowStride + static_cast<std::size_t>(column);
            planes[offset] = static_cast<float>(pixel[2]) / 127.5f - 1.0f;
            planes[planeStride + offset] = static_cast<float>(pixel[1]) / 127.5f - 1.0f;
            planes[2 * planeStride + offset] = static_cast<float>(pixel[0]) / 127.5f - 1.0f;
        }
    }
}

double distance(const PPOCRPost::Point& a, const PPOCRPost::Point& b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

} // namespace

// The detector sessions of a reader, one for each page detected at once. A
// page takes one for all of its bands, which keeps its working memory from
// one band to the next instead of faulting in as much afresh for each, and
// gives the memory back after its last band; the other pages wait their turn.
class PPOCRv6Reader::Detectors {
public:
    class Turn {
    public:
        explicit Turn(Detectors& detectors)
            : detectors_(detectors)
            , model_(detectors.take()) {
            ++detecting;
        }
        ~Turn() {
            --detecting;
            detectors_.giveBack(model_);
        }
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;
        const Model& model() const { return *model_; }
        // Whether another page is on its way to a detector or waits for one.
        bool pageComing() const { return detectors_.coming_.load() > 0; }

    private:
        Detectors& detectors_;
        const Model* model_;
    };

    // Pages being detected now, by any reader.
    static inline std::atomic<int> detecting{0};

    void add(std::unique_ptr<Model> model) {
        idle_.push_back(model.get());
        models_.push_back(std::move(model));
    }

    // A page on its way to a detector, from before its input is made until
    // it takes a detector or gives up.
    class Approach {
    public:
        explicit Approach(Detectors& detectors)
            : detectors_(detectors) {
            ++detectors_.coming_;
        }
        ~Approach() { arrive(); }
        Approach(const Approach&) = delete;
        Approach& operator=(const Approach&) = delete;
        void arrive() {
            if (!arrived_)
                --detectors_.coming_;
            arrived_ = true;
        }

    private:
        Detectors& detectors_;
        bool arrived_ = false;
    };

private:
    const Model* take() {
        std::unique_lock lock(mutex_);
        idleChanged_.wait(lock, [&] { return !idle_.empty(); });
        // The detector given back last, whose working memory a page that
        // waited for it may find still held.
        const Model* model = idle_.back();
        idle_.pop_back();
        return model;
    }
    void giveBack(const Model* model) {
        {
            const std::scoped_lock lock(mutex_);
            idle_.push_back(model);
        }
        idleChanged_.notify_one();
    }

    std::vector<std::unique_ptr<Model>> models_;
    std::mutex mutex_;
    std::condition_variable idleChanged_;
    std::vector<const Model*> idle_;
    std::atomic<int> coming_{0};
};

PPOCRv6Reader::PPOCRv6Reader() = default;
PPOCRv6Reader::~PPOCRv6Reader() = default;

std::int64_t PPOCRDetectionBands::largestRunPixels(bool banded) const {
    const auto [W, H] = PPOCRv6Reader::detectorInputSize(largestPageSide, largestPageSide);
    const std::int64_t whole = static_cast<std::int64_t>(W) * H;
    if (!banded)
        return whole;
    // A band keeps at least 32 rows besides its margins, however narrow the budget.
    const std::int64_t narrowest = static_cast<std::int64_t>(W) * (2 * std::max(margin, 0) + 32);
    return std::min(whole, std::max(bandPixels, narrowest));
}

// Each detection at once holds its own working memory. On six cores two at
// once, on three cores each, read a two-page scan no quicker than one on all
// six and held 100 to 400 MB more at the peak: a pool detects one page for
// every eight of its cores, at most three at once.
int PPOCRv6Reader::detectionsAtOnce() {
    return std::clamp(poolConcurrency() / 8, 1, 3);
}

std::int64_t PPOCRv6Reader::detectionWorkingBytes(const DetectionBands& bands,
                                                  const PPOCREngineOptions& engine) {
    return detectionsAtOnce() * detectorBytesPerPixel *
           bands.largestRunPixels(engine.detectInBands);
}

PPOCRv6Reader::ReadError::ReadError(Kind kind)
    : Error(kind == Kind::image ? "image" : "detector")
    , kind_(kind) {}

namespace {
std::atomic<bool> sharedReaderRequested{false};

// The model folder's name in the program's data folder.
constexpr const char* modelFolderName = "ppocr";

// The models as installed, in the program's data folder; a program run from
// its build tree falls back to where setup unpacks them.
std::filesystem::path modelFolder() {
    const auto folders =
        resources::folders(modelFolderName, {std::filesystem::path(VX_PPOCR_MODEL_DIR)});
    for (const auto& folder : folders) {
        std::error_code error;
        if (std::filesystem::is_regular_file(folder / PPOCRv6Reader::detectorFile, error))
            return folder;
    }
    return folders.empty() ? std::filesystem::path() : folders.front();
}

// The folder the process-wide reader loads its models from.
std::filesystem::path sharedModelFolder() {
    const char* configured = std::getenv("VX_PPOCR_MODELS");
    return configured && *configured ? std::filesystem::path(configured) : modelFolder();
}
} // namespace

bool PPOCRv6Reader::sharedRequested() {
    return sharedReaderRequested.load();
}

PPOCRv6Reader* PPOCRv6Reader::shared() {
    sharedReaderRequested.store(true);
    static const std::unique_ptr<PPOCRv6Reader> reader = [] {
        const std::filesystem::path folder = sharedModelFolder();
        // Pages are read at once and each line's run goes on the thread that
        // asks for it: the runtime's own threads would only compete with the
        // other lines' runs for the same cores.
        Model::Options options;
        options.threads = 1;
        return loadPPOCRModels(folder, options);
    }();
    return reader.get();
}

bool PPOCRv6Reader::sharedMayLoad() {
    if (!sharedReaderRequested.load()) {
        const std::filesystem::path folder = sharedModelFolder();
        std::error_code error;
        if (std::all_of(std::begin(modelFiles), std::end(modelFiles), [&](const char* name) {
                return std::filesystem::is_regular_file(folder / name, error);
            }))
            return true;
    }
    // Asked for already, or a file is missing: the reader itself answers, so
    // that a missing model is told as it is when a page asks.
    return shared() != nullptr;
}

std::vector<std::string> PPOCRv6Reader::parseChars(std::string_view text) {
    std::vector<std::string> chars;
    std::size_t start = 0;
    while (true) {
        const auto end = text.find('\n', start);
        chars.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos
                                                                            : end - start));
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    if (!chars.empty() && chars.back().empty())
        chars.pop_back();
    return chars;
}

std::unique_ptr<PPOCRv6Reader> PPOCRv6Reader::loadPPOCRModels(const std::filesystem::path& folder,
                                                              const Model::Options& options,
                                                              const DetectionBands& bands,
                                                              const PPOCREngineOptions& engine) {
    try {
        std::unique_ptr<PPOCRv6Reader> reader(new PPOCRv6Reader());
        reader->bands_ = bands;
        reader->engine_ = engine;
        // A page's detection takes hundreds of megabytes, given back after
        // each page; the line recogniser's small runs keep theirs. The pages
        // detected at once share the pool's cores.
        Model::Options detectorOptions = options;
        detectorOptions.keepWorkingMemory = false;
        // The bands of a page, its last band and the pages differ in shape:
        // planned, each shape's block came on top of the others', some
        // hundreds of megabytes more at the peak of a two-page scan.
        detectorOptions.planWorkingMemory = engine.planDetectorMemory;
        const int detections = detectionsAtOnce();
        detectorOptions.threads = std::max(poolConcurrency() / detections, 1);
        reader->detectors_ = std::make_unique<Detectors>();
        // The recogniser is loaded beside the detectors: each load spends its
        // time preparing its own model on one core, and a scan waits for both.
        std::exception_ptr recogniserFailure;
        std::jthread recogniserLoad = spawnThread([&](std::stop_token) {
            try {
                reader->rec_ = Model::load(folder / recogniserFile, options);
            } catch (...) {
                recogniserFailure = std::current_exception();
            }
        });
        {
            // Joined before the reader goes, whatever the detectors' loads do.
            const std::jthread joined = std::move(recogniserLoad);
            for (int detector = 0; detector < detections; ++detector)
                reader->detectors_->add(Model::load(folder / detectorFile, detectorOptions));
        }
        if (recogniserFailure)
            std::rethrow_exception(recogniserFailure);
        reader->chars_ = parseChars(readRegularFile(folder / charsFile, maxCharsFileBytes));
        // The recogniser's last class is the space, which its character list leaves out.
        reader->chars_.emplace_back(" ");
        for (const auto& entry : reader->chars_)
            for (const auto character : text::graphemes(entry))
                reader->readable_.emplace(text::nfc(character));
        reader->fingerprint_ = fingerprintOf(folder);
        return reader;
    } catch (const std::exception&) {
        return nullptr;
    }
}

std::pair<int, int> PPOCRv6Reader::roundedDetectorSize(double width, double height) {
    const auto round32 = [](double side) {
        const double rounded = std::round(side / detectorStride) * detectorStride;
        return rounded <= detectorStride ? detectorStride : static_cast<int>(rounded);
    };
    return {round32(width), round32(height)};
}

std::pair<int, int> PPOCRv6Reader::detectorInputSize(int width, int height) {
    double w = width;
    double h = height;
    const double longest = std::max(w, h);
    if (longest > largestPageSide) {
        const double factor = largestPageSide / longest;
        w = std::trunc(factor * w);
        h = std::trunc(factor * h);
    }
    auto [W, H] = roundedDetectorSize(w, h);
    if (std::min(W, H) < smallestDetectorSide) {
        const double factor = static_cast<double>(smallestDetectorSide) / std::min(W, H);
        std::tie(W, H) = roundedDetectorSize(std::trunc(W * factor), std::trunc(H * factor));
    }
    return {W, H};
}

std::vector<PPOCRv6Reader::DetectionBand>
PPOCRv6Reader::detectionBands(int width, int height, const DetectionBands& bands) {
    if (width < 1 || height < 1)
        return {};
    const std::int64_t margin = std::max(bands.margin, 0);
    const std::int64_t fitting = std::max<std::int64_t>(bands.bandPixels, 0) / width / 32 * 32;
    const std::int64_t rows = std::max(fitting, 2 * margin + 32);
    if (height <= rows)
        return {{0, height, 0, height}};
    // The fewest bands of at most `rows` rows that cover the input with their
    // margins, then their rows evened out.
    const std::int64_t count = (height - 2 * margin + rows - 2 * margin - 1) / (rows - 2 * margin);
    const std::int64_t even = (height + 2 * margin * (count - 1) + count - 1) / count;
    const std::int64_t bandRows = std::min(rows, (even + 31) / 32 * 32);
    std::vector<DetectionBand> result;
    for (std::int64_t top = 0;; top += bandRows - 2 * margin) {
        const std::int64_t bottom = std::min<std::int64_t>(height, top + bandRows);
        result.push_back({static_cast<int>(top), static_cast<int>(bottom),
                          static_cast<int>(top == 0 ? 0 : top + margin),
                          static_cast<int>(bottom == height ? height : bottom - margin)});
        if (bottom == height)
            return result;
    }
}

namespace {

// The image scaled to width x height, four bytes per pixel (red, green, blue,
// x), or one grey byte when the image is grey and `keepGrey`.
std::optional<std::vector<std::uint8_t>> scaledPixels(const Image& image, int width, int height,
                                                      bool keepGrey) {
    if (image.isEmpty() || width < 1 || height < 1)
        return std::nullopt;
    try {
        // A grey page is scaled grey and spread into the colours only then:
        // the same pixels, without a colour copy of the whole page.
        const cv::Mat& pixels = image.pixels();
        const bool grey = pixels.channels() == 1;
        cv::Mat resized;
        cv::resize(pixels, resized, cv::Size(width, height), 0, 0, cv::INTER_LINEAR);
        if (grey && keepGrey)
            return std::vector<std::uint8_t>(resized.datastart, resized.dataend);
        std::vector<std::uint8_t> rgbx(resized.total() * 4);
        cv::Mat into(height, width, CV_8UC4, rgbx.data());
        cv::cvtColor(resized, into, grey ? cv::COLOR_GRAY2RGBA : cv::COLOR_BGR2RGBA);
        return rgbx;
    } catch (const cv::Exception&) {
        return std::nullopt;
    }
}

} // namespace

std::optional<std::vector<std::uint8_t>> PPOCRv6Reader::rgbxPixels(const Image& image, int width,
                                                                   int height) {
    return scaledPixels(image, width, height, false);
}

std::optional<std::vector<std::uint8_t>> PPOCRv6Reader::cropPixels(const Image& image, int width,
                                                                   int height) {
    return scaledPixels(image, width, height, true);
}

std::vector<PPOCRLine> PPOCRv6Reader::readPPOCR(const Image& image) const {
    std::vector<std::string> tags{"5",          fingerprint_, "rapidocr-3.10", "max2000",
                                  "min736",     "unclip1.6",  "text0.5",       "rotated-crop",
                                  "char-steps", "slope"};
    if (RuleSwitch::isRuleEnabled(Rule::ocrWordSpaces))
        tags.emplace_back("word-gaps");
    if (engine_.detectInBands)
        tags.emplace_back("bands" + std::to_string(bands_.bandPixels) + "+" +
                          std::to_string(bands_.margin));
    return OCRCache::cachedValue<std::vector<PPOCRLine>>("ppocrv6-tiny", image, tags,
                                                         [&] { return runPPOCR(image); });
}

std::vector<float> PPOCRv6Reader::detectionMap(const std::vector<std::uint8_t>& pixels, int W,
                                               int H, const std::function<void()>& taken) const {
    const auto bands = engine_.detectInBands ? detectionBands(W, H, bands_)
                                             : std::vector<DetectionBand>{{0, H, 0, H}};
    const auto width = static_cast<std::size_t>(W);
    std::vector<float> probabilities(width * static_cast<std::size_t>(H));
    std::vector<float> input;
    const Detectors::Turn turn(*detectors_);
    taken();
    // The working memory goes back after a page's last band, unless another
    // page is on its way to the detector: it would fault in as much afresh
    // at once, which takes longer than a band's run, and finds it held instead.
    const bool handOn = engine_.holdDetectorMemoryForNextPage;
    const auto afterBand = [&](const DetectionBand& band) {
        if (&band != &bands.back() || (handOn && turn.pageComing()))
            return WorkingMemory::keep;
        ++detectorMemoryReturns_;
        return WorkingMemory::giveBack;
    };
    for (const DetectionBand& band : bands) {
        throwIfCancelled();
        const std::size_t plane = width * static_cast<std::size_t>(band.bottom - band.top);
        input.resize(plane * 3);
        encodePlanes(pixels.data() + static_cast<std::size_t>(band.top) * width * 4, W,
                     band.bottom - band.top, W, input.data(), plane, width);
        const std::int64_t shape[] = {1, 3, band.bottom - band.top, W};
        const auto runPixels = static_cast<std::int64_t>(plane);
        for (auto largest = largestDetectorRun_.load();
             runPixels > largest &&
             !largestDetectorRun_.compare_exchange_weak(largest, runPixels);) {
        }
        const ModelTensor map = turn.model().run(input, shape, afterBand(band));
        if (map.elementCount() != plane)
            throw ReadError(ReadError::Kind::detector);
        const std::size_t from = static_cast<std::size_t>(band.keepTop - band.top) * width;
        const std::size_t to = static_cast<std::size_t>(band.keepBottom - band.top) * width;
        float* kept = probabilities.data() + static_cast<std::size_t>(band.keepTop) * width;
        if (map.isHalf)
            std::transform(map.halves.begin() + static_cast<std::ptrdiff_t>(from),
                           map.halves.begin() + static_cast<std::ptrdiff_t>(to), kept, halfToFloat);
        else
            std::copy(map.floats.begin() + static_cast<std::ptrdiff_t>(from),
                      map.floats.begin() + static_cast<std::ptrdiff_t>(to), kept);
    }
    return probabilities;
}

namespace {
// Line readers on threads of their own, across all pages at once.
std::atomic<int> lineHelpers{0};
} // namespace

void PPOCRv6Reader::readLinesAtOnce(int count, const std::function<void(int)>& body,
                                    const PPOCREngineOptions& engine) {
    if (!engine.lineThreads) {
        parallelForIsolated(0, count, body);
        return;
    }
    std::atomic<int> next{0};
    std::vector<std::exception_ptr> failures(static_cast<std::size_t>(std::max(count, 0)));
    const auto readOne = [&](int index) {
        try {
            body(index);
        } catch (...) {
            failures[static_cast<std::size_t>(index)] = std::current_exception();
        }
    };
    const int most = std::max(poolConcurrency() - 1, 0);
    std::atomic<int> helpers{0};
    std::vector<std::jthread> threads;
    // Takes on another helper while more lines are left than there are
    // threads reading them and the process has fewer than `most` helpers.
    // None while a page is detected: its runs take the cores then, and the
    // lines' working memory would come on top of the detector's.
    const auto recruit = [&] {
        while (count - next.load() > helpers.load() && Detectors::detecting.load() == 0) {
            int running = lineHelpers.load();
            if (running >= most || !lineHelpers.compare_exchange_weak(running, running + 1))
                return;
            ++helpers;
            try {
                threads.push_back(spawnThread([&](std::stop_token) {
                    for (int index = next++; index < count; index = next++)
                        readOne(index);
                    --lineHelpers;
                }));
            } catch (const std::system_error&) {
                --lineHelpers;
                --helpers;
                return;
            }
        }
    };
    for (int index = next++; index < count; index = next++) {
        recruit();
        readOne(index);
    }
    for (auto& thread : threads)
        thread.join();
    for (const auto& failure : failures) {
        if (failure)
            std::rethrow_exception(failure);
    }
}

std::vector<PPOCRLine> PPOCRv6Reader::runPPOCR(const Image& image) const {
    throwIfCancelled();
    const int w = image.width();
    const int h = image.height();
    // Named apart rather than bound together: the line readers below capture them.
    const auto inputSize = detectorInputSize(w, h);
    const int W = inputSize.first;
    const int H = inputSize.second;
    // The detector's input and map go before the lines are read.
    const auto boxes = [&] {
        using Step = PPOCREngineOptions::DetectionStep;
        const auto told = [this](Step step) {
            if (engine_.watchDetection)
                engine_.watchDetection(step);
        };
        Detectors::Approach approach(*detectors_);
        told(Step::onItsWay);
        const auto pixels = rgbxPixels(image, W, H);
        if (!pixels)
            throw ReadError(ReadError::Kind::image);
        const auto taken = [&] {
            approach.arrive();
            told(Step::holdingDetector);
        };
        return PPOCRPost::detectBoxes(detectionMap(*pixels, W, H, taken), W, H, {});
    }();
    if (boxes.empty())
        return {};

    const double s2 = std::min(largestSourceSide / std::max(w, h), 1.0);
    const int SW = std::max(1, static_cast<int>(s2 * w));
    const int SH = std::max(1, static_cast<int>(s2 * h));
    // The lines are cut from a page of a grey byte per pixel when it is grey.
    const auto source = cropPixels(image, SW, SH);
    if (!source)
        throw ReadError(ReadError::Kind::image);
    const int sourceBytes = image.channels() == 1 ? 1 : 4;

    const bool spaceRule = RuleSwitch::isRuleEnabled(Rule::ocrWordSpaces);
    // Each box's line is read on its own, so the lines of a page are read at
    // once; they are kept in the order of their boxes.
    const auto readLine = [&](const PPOCRPost::Box& box) -> std::optional<PPOCRLine> {
        throwIfCancelled();
        if (box.quad.size() != 4)
            return std::nullopt;
        std::vector<PPOCRPost::Point> quad;
        for (const auto& p : box.quad)
            quad.push_back({p.x * SW / W, p.y * SH / H});
        const double length = std::max(distance(quad[0], quad[1]), distance(quad[3], quad[2]));
        const double height = std::max(distance(quad[0], quad[3]), distance(quad[1], quad[2]));
        if (length <= 1 || height <= 1)
            return std::nullopt;
        const double cropWidth = std::ceil(length * lineHeight / height);
        if (cropWidth > widestLineCrop)
            return std::nullopt;
        const int CW = static_cast<int>(cropWidth);
        const auto crop = PPOCRPost::cropQuad(*source, SW, SH, quad, CW, lineHeight, sourceBytes);
        const int PW = std::max(CW, narrowestLineInput);
        const std::size_t recPlane =
            static_cast<std::size_t>(lineHeight) * static_cast<std::size_t>(PW);
        std::vector<float> recInput(recPlane * 3, 0.0f);
        encodePlanes(crop.data(), CW, lineHeight, CW, recInput.data(), recPlane,
                     static_cast<std::size_t>(PW));
        const std::int64_t recShape[] = {1, 3, lineHeight, PW};
        ModelTensor scores;
        try {
            scores = rec_->run(recInput, recShape);
        } catch (const ModelError&) {
            return std::nullopt;
        }
        if (scores.shape.size() != 3 || scores.shape[1] < 1 || scores.shape[2] < 1)
            return std::nullopt;
        const int T = static_cast<int>(scores.shape[1]);
        const int C = static_cast<int>(scores.shape[2]);
        const PPOCRPost::Decoded decoded =
            scores.isHalf ? PPOCRPost::ctcDecodeHalf(scores.halves, T, C, chars_)
                          : PPOCRPost::ctcDecode(scores.floats, T, C, chars_);
        if (decoded.confidence < fewestLineConfidence)
            return std::nullopt;
        if (std::all_of(decoded.text.begin(), decoded.text.end(),
                        [](char c) { return c == ' ' || c == '\t'; }))
            return std::nullopt;
        std::string spaced = decoded.text;
        std::optional<std::vector<double>> charX;
        if (const auto decodedCharacters = text::graphemes(decoded.text);
            decoded.positions.size() == decodedCharacters.size()) {
            charX.emplace();
            std::vector<double> centres;
            for (const double position : decoded.positions) {
                const double column = (position + 0.5) * PW / T;
                centres.push_back(column);
                const double f = std::clamp(column / CW, 0.0, 1.0);
                charX->push_back((quad[0].x + (quad[1].x - quad[0].x) * f) / SW);
            }
            // The recogniser seldom emits the space between Latin words: the
            // steps and the blank paper between characters put it back.
            std::vector<std::size_t> breaks;
            if (spaceRule)
                breaks = WordSpaces::breaksFromSteps(
                    decodedCharacters, decoded.positions,
                    WordSpaces::blankWidths(crop, CW, lineHeight, centres));
            if (!breaks.empty()) {
                PPOCRLine restored;
                restored.text = decoded.text;
                restored.charX = std::move(charX);
                restored = WordSpaces::withSpaces(std::move(restored), std::move(breaks));
                spaced = std::move(restored.text);
                charX = std::move(restored.charX);
            }
        }
        auto characters = text::graphemes(spaced);
        const auto isSpace = [](std::string_view character) {
            const auto scalars = text::toScalars(character);
            return !scalars.empty() &&
                   std::all_of(scalars.begin(), scalars.end(), text::isWhiteSpace);
        };
        while (!characters.empty() && isSpace(characters.back())) {
            characters.pop_back();
            if (charX)
                charX->pop_back();
        }
        std::size_t first = 0;
        while (first < characters.size() && isSpace(characters[first]))
            ++first;
        if (charX)
            charX->erase(charX->begin(), charX->begin() + static_cast<std::ptrdiff_t>(first));
        std::string textValue;
        for (std::size_t i = first; i < characters.size(); ++i)
            textValue += characters[i];
        PPOCRLine line;
        line.text = std::move(textValue);
        line.confidence = decoded.confidence;
        line.box = {box.text.x0 / W, box.text.y0 / H, (box.text.x1 - box.text.x0) / W,
                    (box.text.y1 - box.text.y0) / H};
        line.charX = std::move(charX);
        if (box.textQuad.size() == 4 && std::abs(box.textQuad[1].x - box.textQuad[0].x) > 1e-9) {
            const auto& q = box.textQuad;
            line.slope = ((q[1].y - q[0].y) / H) / ((q[1].x - q[0].x) / W);
            line.textHeight = distance(q[0], q[3]) / H;
        }
        return line;
    };
    std::vector<std::optional<PPOCRLine>> read(boxes.size());
    readLinesAtOnce(
        static_cast<int>(boxes.size()),
        [&](int index) {
            read[static_cast<std::size_t>(index)] =
                readLine(boxes[static_cast<std::size_t>(index)]);
        },
        engine_);
    std::vector<PPOCRLine> lines;
    for (auto& line : read) {
        if (line)
            lines.push_back(std::move(*line));
    }
    return lines;
}

} // namespace vx
