#include "platform/ocr/TextRecognizer.h"

#include "platform/base/EngineTime.h"
#include "platform/base/SharedLibrary.h"
#include "platform/concurrency/TaskLocal.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <thread>
#include <utility>

#include <tesseract/capi.h>

namespace vx {

namespace {

// Tesseract brings in the libraries of every image and archive format and of
// network access, which every start of the program would load, relocate and
// initialise; it is loaded on the first page to recognise instead, and used
// through its C interface, so nothing of it is linked.
struct TessFunctions {
    decltype(&TessBaseAPICreate) create = nullptr;
    decltype(&TessBaseAPIDelete) destroy = nullptr;
    decltype(&TessBaseAPIEnd) end = nullptr;
    decltype(&TessBaseAPIInit2) init = nullptr;
    decltype(&TessBaseAPIInit4) initWithVariables = nullptr;
    decltype(&TessBaseAPISetPageSegMode) setPageSegMode = nullptr;
    decltype(&TessBaseAPISetVariable) setVariable = nullptr;
    decltype(&TessBaseAPISetImage) setImage = nullptr;
    decltype(&TessBaseAPIRecognize) recognize = nullptr;
    decltype(&TessBaseAPIAnalyseLayout) analyseLayout = nullptr;
    decltype(&TessBaseAPIClear) clear = nullptr;
    decltype(&TessBaseAPIGetIterator) iterator = nullptr;
    decltype(&TessBaseAPIDetectOrientationScript) detectOrientationScript = nullptr;
    decltype(&TessBaseAPIGetAvailableLanguagesAsVector) availableLanguages = nullptr;
    decltype(&TessDeleteText) deleteText = nullptr;
    decltype(&TessDeleteTextArray) deleteTextArray = nullptr;
    decltype(&TessResultIteratorDelete) deleteIterator = nullptr;
    decltype(&TessResultIteratorGetPageIterator) pageIterator = nullptr;
    decltype(&TessResultIteratorNext) next = nullptr;
    decltype(&TessResultIteratorGetUTF8Text) text = nullptr;
    decltype(&TessResultIteratorConfidence) confidence = nullptr;
    decltype(&TessPageIteratorBegin) begin = nullptr;
    decltype(&TessPageIteratorNext) nextPlace = nullptr;
    decltype(&TessPageIteratorDelete) deletePlace = nullptr;
    decltype(&TessPageIteratorIsAtBeginningOf) isAtBeginningOf = nullptr;
    decltype(&TessPageIteratorBoundingBox) boundingBox = nullptr;
    decltype(&TessPageIteratorBaseline) baseline = nullptr;
    // The engine's parallel runtime (omp_set_max_active_levels), which it brings in
    // with it; null when the engine was built without one.
    void (*setMaxActiveLevels)(int) = nullptr;
    bool complete = false;
};

const TessFunctions& tess() {
    static const TessFunctions loaded = [] {
        TessFunctions found;
        void* library = SharedLibrary::open(VX_TESSERACT_LIBRARY);
        if (library == nullptr)
            return found;
        using SharedLibrary::bind;
        found.complete =
            bind(library, found.create, "TessBaseAPICreate") &&
            bind(library, found.destroy, "TessBaseAPIDelete") &&
            bind(library, found.end, "TessBaseAPIEnd") &&
            bind(library, found.init, "TessBaseAPIInit2") &&
            bind(library, found.initWithVariables, "TessBaseAPIInit4") &&
            bind(library, found.setPageSegMode, "TessBaseAPISetPageSegMode") &&
            bind(library, found.setVariable, "TessBaseAPISetVariable") &&
            bind(library, found.setImage, "TessBaseAPISetImage") &&
            bind(library, found.recognize, "TessBaseAPIRecognize") &&
            bind(library, found.analyseLayout, "TessBaseAPIAnalyseLayout") &&
            bind(library, found.clear, "TessBaseAPIClear") &&
            bind(library, found.iterator, "TessBaseAPIGetIterator") &&
            bind(library, found.detectOrientationScript, "TessBaseAPIDetectOrientationScript") &&
            bind(library, found.availableLanguages, "TessBaseAPIGetAvailableLanguagesAsVector") &&
            bind(library, found.deleteText, "TessDeleteText") &&
            bind(library, found.deleteTextArray, "TessDeleteTextArray") &&
            bind(library, found.deleteIterator, "TessResultIteratorDelete") &&
            bind(library, found.pageIterator, "TessResultIteratorGetPageIterator") &&
            bind(library, found.next, "TessResultIteratorNext") &&
            bind(library, found.text, "TessResultIteratorGetUTF8Text") &&
            bind(library, found.confidence, "TessResultIteratorConfidence") &&
            bind(library, found.begin, "TessPageIteratorBegin") &&
            bind(library, found.nextPlace, "TessPageIteratorNext") &&
            bind(library, found.deletePlace, "TessPageIteratorDelete") &&
            bind(library, found.isAtBeginningOf, "TessPageIteratorIsAtBeginningOf") &&
            bind(library, found.boundingBox, "TessPageIteratorBoundingBox") &&
            bind(library, found.baseline, "TessPageIteratorBaseline");
        // Looked up through the engine's handle, which also searches what it brought in.
        bind(library, found.setMaxActiveLevels, "omp_set_max_active_levels");
        return found;
    }();
    return loaded;
}

// The functions of a loaded engine library; throws when it cannot be loaded.
const TessFunctions& loadedTess() {
    const TessFunctions& functions = tess();
    if (!functions.complete)
        throw TextRecognitionError("Text recognition is not available: the Tesseract library "
                                   "could not be loaded.");
    return functions;
}

void endApi(TessBaseAPI* api) {
    tess().end(api);
    tess().destroy(api);
}

using Api = std::unique_ptr<TessBaseAPI, void (*)(TessBaseAPI*)>;

std::string joined(const std::vector<std::string>& parts, const std::string& separator) {
    std::string result;
    for (const auto& part : parts) {
        if (!result.empty())
            result += separator;
        result += part;
    }
    return result;
}

std::string engineKey(const TextRecognitionOptions& options) {
    std::string key = joined(options.languages, "+");
    key += options.languageCorrection ? "|c1" : "|c0";
    key += options.verticalText ? "|v1|" : "|v0|";
    key += joined(options.customWords, "\x1f");
    return key;
}

// A word list file lives only while the engine starts; the engine reads it then.
class WordsFile {
public:
    explicit WordsFile(const std::vector<std::string>& words) {
        if (words.empty())
            return;
        std::random_device device;
        path_ = std::filesystem::temp_directory_path() /
                ("vx-words-" + std::to_string(device()) + std::to_string(device()) + ".txt");
        std::ofstream stream(path_);
        for (const auto& word : words) {
            if (word.find('\n') == std::string::npos)
                stream << word << '\n';
        }
    }
    ~WordsFile() {
        if (!path_.empty()) {
            std::error_code error;
            std::filesystem::remove(path_, error);
        }
    }
    WordsFile(const WordsFile&) = delete;
    WordsFile& operator=(const WordsFile&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

Api startEngine(const TextRecognitionOptions& options) {
    const TessFunctions& t = loadedTess();
    Api api(t.create(), endApi);
    const std::string languages =
        options.languages.empty() ? "eng" : joined(options.languages, "+");
    std::vector<std::string> names;
    std::vector<std::string> values;
    if (!options.languageCorrection) {
        names = {"load_system_dawg", "load_freq_dawg"};
        values = {"0", "0"};
    }
    const WordsFile words(options.customWords);
    if (!words.path().empty()) {
        names.push_back("user_words_file");
        values.push_back(words.path().string());
    }
    std::vector<char*> nameTexts;
    std::vector<char*> valueTexts;
    for (std::size_t i = 0; i < names.size(); ++i) {
        nameTexts.push_back(names[i].data());
        valueTexts.push_back(values[i].data());
    }
    if (t.initWithVariables(api.get(), nullptr, languages.c_str(), tesseract::OEM_LSTM_ONLY,
                            nullptr, 0, nameTexts.data(), valueTexts.data(), nameTexts.size(),
                            0) != 0)
        throw TextRecognitionError("Text recognition could not start for the languages " +
                                   languages + ".");
    // Full layout analysis turns blocks it takes for vertical text upright by
    // itself, whatever the vertical-text switch says; sparse text keeps every
    // line as it lies, which is what orientation scoring needs.
    t.setPageSegMode(api.get(),
                     options.verticalText ? tesseract::PSM_AUTO : tesseract::PSM_SPARSE_TEXT);
    t.setVariable(api.get(), "debug_file", "/dev/null");
    t.setVariable(api.get(), "user_defined_dpi", "300");
    if (!options.verticalText)
        t.setVariable(api.get(), "textord_tabfind_vertical_text", "0");
    return api;
}

// Engines take a while to start and hold their models, so the process keeps
// the idle ones for whichever thread reads next with the same settings: pages
// are read on many short-lived threads. An engine serves one call at a time.
class EnginePool {
public:
    // An engine lent for one call, given back when the lease goes.
    class Lease {
    public:
        Lease(EnginePool& pool, std::string key, Api api)
            : pool_(pool)
            , key_(std::move(key))
            , api_(std::move(api)) {}
        ~Lease() { pool_.giveBack(std::move(key_), std::move(api_)); }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        TessBaseAPI* get() const { return api_.get(); }

    private:
        EnginePool& pool_;
        std::string key_;
        Api api_;
    };

    // An idle engine started under `key`, else a new one from `start`.
    template <typename Start> Lease lend(std::string key, Start&& start) {
        {
            const std::scoped_lock lock(mutex_);
            for (auto idle = idle_.begin(); idle != idle_.end(); ++idle) {
                if (idle->first == key) {
                    Api api = std::move(idle->second);
                    idle_.erase(idle);
                    return Lease(*this, std::move(key), std::move(api));
                }
            }
        }
        Api api = start();
        return Lease(*this, std::move(key), std::move(api));
    }

private:
    void giveBack(std::string key, Api api) {
        // About one idle engine for every core; the longest idle go first.
        const std::size_t maxIdle = std::max(std::thread::hardware_concurrency(), 1u) + 2;
        Api dropped(nullptr, endApi);
        {
            const std::scoped_lock lock(mutex_);
            idle_.emplace_back(std::move(key), std::move(api));
            if (idle_.size() > maxIdle) {
                dropped = std::move(idle_.front().second);
                idle_.pop_front();
            }
        }
    }

    std::mutex mutex_;
    std::deque<std::pair<std::string, Api>> idle_;
};

EnginePool& engines() {
    // Never destroyed: threads may still give engines back at exit.
    static EnginePool* pool = new EnginePool();
    return *pool;
}

// The engine's box at the iterator's place, or none; a word's box is missing exactly when there
// is no word there (an image block, or past the end).
std::optional<PixelRect> boxAt(TessResultIterator* iterator, TessPageIteratorLevel level) {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    if (!tess().boundingBox(tess().pageIterator(iterator), level, &left, &top, &right, &bottom))
        return std::nullopt;
    return PixelRect{left, top, right - left, bottom - top};
}

PixelRect rectAt(TessResultIterator* iterator, TessPageIteratorLevel level) {
    return boxAt(iterator, level).value_or(PixelRect{});
}

bool noWordAt(TessResultIterator* iterator) {
    return !boxAt(iterator, tesseract::RIL_WORD);
}

double confidenceAt(const TessResultIterator* iterator, TessPageIteratorLevel level) {
    const double value = static_cast<double>(tess().confidence(iterator, level)) / 100.0;
    return value;
}

// The engine's own spinning threads compete with the page-level parallelism
// of the callers and slow a busy machine down many times over, so every
// call reads on its own thread only (no parallel region becomes active).
// The setting belongs to the calling thread, and readings call from many.
void keepEngineOnThisThread() {
    thread_local const bool singleThreaded = [] {
        if (tess().setMaxActiveLevels != nullptr)
            tess().setMaxActiveLevels(0);
        return true;
    }();
    (void)singleThreaded;
}

// The baseline the engine fitted to the line at `place`, else the bottom of its box.
void setBaseline(RecognizedLine& line, TessPageIterator* place) {
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;
    if (tess().baseline(place, tesseract::RIL_TEXTLINE, &x0, &y0, &x1, &y1)) {
        line.baselineX0 = x0;
        line.baselineY0 = y0;
        line.baselineX1 = x1;
        line.baselineY1 = y1;
    } else {
        line.baselineX0 = line.box.x;
        line.baselineX1 = line.box.x + line.box.width;
        line.baselineY0 = line.baselineY1 = line.box.y + line.box.height;
    }
}

bool isBlank(const char* text) {
    for (; *text != '\0'; ++text) {
        if (!std::isspace(static_cast<unsigned char>(*text)))
            return false;
    }
    return true;
}

} // namespace

std::int64_t recognitionCount() {
    return EngineTime::total(EngineTime::Engine::textRecognizer).calls;
}

namespace {

// Clears the page from the engine when the call ends, however it ends.
class PageClearedAtEnd {
public:
    explicit PageClearedAtEnd(TessBaseAPI* api)
        : api_(api) {}
    ~PageClearedAtEnd() { tess().clear(api_); }
    PageClearedAtEnd(const PageClearedAtEnd&) = delete;
    PageClearedAtEnd& operator=(const PageClearedAtEnd&) = delete;

private:
    TessBaseAPI* api_;
};

// The lines of the engine's layout analysis of the page set on `api`.
RecognizedPage layoutOfPage(TessBaseAPI* api, int width, int height) {
    const TessFunctions& t = tess();
    RecognizedPage page;
    page.width = width;
    page.height = height;
    const std::unique_ptr<TessPageIterator, decltype(t.deletePlace)> places(t.analyseLayout(api),
                                                                            t.deletePlace);
    TessPageIterator* place = places.get();
    if (!place)
        return page;
    t.begin(place);
    do {
        int left = 0;
        int top = 0;
        int right = 0;
        int bottom = 0;
        if (!t.boundingBox(place, tesseract::RIL_SYMBOL, &left, &top, &right, &bottom))
            continue;
        if (page.paragraphs.empty() || t.isAtBeginningOf(place, tesseract::RIL_PARA)) {
            RecognizedParagraph paragraph;
            if (t.boundingBox(place, tesseract::RIL_PARA, &left, &top, &right, &bottom))
                paragraph.box = PixelRect{left, top, right - left, bottom - top};
            page.paragraphs.push_back(std::move(paragraph));
        }
        auto& lines = page.paragraphs.back().lines;
        if (lines.empty() || t.isAtBeginningOf(place, tesseract::RIL_TEXTLINE)) {
            RecognizedLine line;
            if (t.boundingBox(place, tesseract::RIL_TEXTLINE, &left, &top, &right, &bottom))
                line.box = PixelRect{left, top, right - left, bottom - top};
            setBaseline(line, place);
            lines.push_back(std::move(line));
        }
        ++lines.back().shapes;
    } while (t.nextPlace(place, tesseract::RIL_SYMBOL));
    return page;
}

// The words the engine reads on the page set on `api` (its layout found
// already or not).
RecognizedPage wordsOfPage(TessBaseAPI* api, int width, int height) {
    const TessFunctions& t = tess();
    RecognizedPage page;
    page.width = width;
    page.height = height;
    // The engine asks this monitor between words whether to stop: when the
    // caller's work is cancelled, or when the page has taken too long.
    std::stop_token stop = TaskContext::currentStopToken();
    tesseract::ETEXT_DESC monitor;
    monitor.cancel = [](void* token, int) {
        return static_cast<std::stop_token*>(token)->stop_requested();
    };
    monitor.cancel_this = &stop;
    monitor.set_deadline_msecs(maxRecognitionSecondsPerPage * 1000);
    const int status = t.recognize(api, &monitor);
    if (stop.stop_requested())
        throw Cancelled();
    if (monitor.deadline_exceeded())
        throw TextRecognitionError("Text recognition of the page took longer than the limit of " +
                                   std::to_string(maxRecognitionSecondsPerPage) + " seconds.");
    if (status != 0)
        throw TextRecognitionError("Text recognition failed on the page image.");
    const std::unique_ptr<TessResultIterator, decltype(t.deleteIterator)> results(t.iterator(api),
                                                                                  t.deleteIterator);
    TessResultIterator* iterator = results.get();
    if (iterator && !noWordAt(iterator)) {
        TessPageIterator* place = t.pageIterator(iterator);
        t.begin(place);
        do {
            if (noWordAt(iterator))
                continue;
            if (page.paragraphs.empty() || t.isAtBeginningOf(place, tesseract::RIL_PARA)) {
                page.paragraphs.push_back({rectAt(iterator, tesseract::RIL_PARA), {}});
            }
            auto& paragraph = page.paragraphs.back();
            if (paragraph.lines.empty() || t.isAtBeginningOf(place, tesseract::RIL_TEXTLINE)) {
                RecognizedLine line;
                line.box = rectAt(iterator, tesseract::RIL_TEXTLINE);
                line.confidence = confidenceAt(iterator, tesseract::RIL_TEXTLINE);
                setBaseline(line, place);
                paragraph.lines.push_back(std::move(line));
            }
            const std::unique_ptr<char, decltype(t.deleteText)> text(
                t.text(iterator, tesseract::RIL_WORD), t.deleteText);
            if (!text || isBlank(text.get()))
                continue;
            RecognizedWord word{text.get(), rectAt(iterator, tesseract::RIL_WORD),
                                confidenceAt(iterator, tesseract::RIL_WORD)};
            auto& line = paragraph.lines.back();
            if (!line.text.empty())
                line.text += ' ';
            line.text += word.text;
            line.words.push_back(std::move(word));
        } while (t.next(iterator, tesseract::RIL_WORD));
    }
    return page;
}

// The page read by one engine: with `readOn`, its layout is found first and
// handed over, and the words are read on that layout only when it answers true.
std::optional<RecognizedPage> readPage(const Image& image, const TextRecognitionOptions& options,
                                       const LayoutDecision* readOn) {
    throwIfCancelled();
    if (image.isEmpty())
        throw TextRecognitionError("The page image is empty.");
    keepEngineOnThisThread();
    const auto pixels = static_cast<std::int64_t>(image.width()) * image.height();
    std::optional<EngineTime::Timed> timed;
    timed.emplace(readOn ? EngineTime::Engine::textLayout : EngineTime::Engine::textRecognizer,
                  pixels);
    const TessFunctions& t = loadedTess();
    const EnginePool::Lease lease =
        engines().lend(engineKey(options), [&options] { return startEngine(options); });
    TessBaseAPI* api = lease.get();
    const cv::Mat grey = image.grey();
    t.setImage(api, grey.data, grey.cols, grey.rows, 1, static_cast<int>(grey.step));
    const PageClearedAtEnd cleared(api);
    if (readOn) {
        const RecognizedPage layout = layoutOfPage(api, grey.cols, grey.rows);
        timed.reset();
        if (!(*readOn)(layout))
            return std::nullopt;
        throwIfCancelled();
        // The recognition goes on with the layout found.
        timed.emplace(EngineTime::Engine::textRecognizer, pixels);
    }
    return withMinimumTextHeight(wordsOfPage(api, grey.cols, grey.rows),
                                 options.minimumTextHeightFraction);
}

} // namespace

RecognizedPage recognizeText(const Image& image, const TextRecognitionOptions& options) {
    return *readPage(image, options, nullptr);
}

std::optional<RecognizedPage> recognizeTextAfterLayout(const Image& image,
                                                       const TextRecognitionOptions& options,
                                                       const LayoutDecision& readOn) {
    return readPage(image, options, &readOn);
}

RecognizedPage findTextLines(const Image& image, const TextRecognitionOptions& options) {
    RecognizedPage lines;
    const LayoutDecision keep = [&lines](const RecognizedPage& layout) {
        lines = layout;
        return false;
    };
    readPage(image, options, &keep);
    return lines;
}

RecognizedPage withMinimumTextHeight(RecognizedPage page, std::optional<double> fraction) {
    const double minimumHeight = fraction ? *fraction * page.height : 0.0;
    for (auto& paragraph : page.paragraphs) {
        for (auto& line : paragraph.lines) {
            if (std::none_of(line.words.begin(), line.words.end(), [&](const RecognizedWord& word) {
                    return word.box.height < minimumHeight;
                }))
                continue;
            std::erase_if(line.words, [&](const RecognizedWord& word) {
                return word.box.height < minimumHeight;
            });
            line.text.clear();
            for (const RecognizedWord& word : line.words)
                line.text += (line.text.empty() ? "" : " ") + word.text;
        }
        // Lines whose words all fell below the height limit carry nothing.
        std::erase_if(paragraph.lines,
                      [](const RecognizedLine& line) { return line.words.empty(); });
    }
    std::erase_if(page.paragraphs,
                  [](const RecognizedParagraph& paragraph) { return paragraph.lines.empty(); });
    return page;
}

std::optional<OrientationAndScript> detectOrientationAndScript(const Image& image) {
    throwIfCancelled();
    if (image.isEmpty())
        return std::nullopt;
    // Whether the detection data is installed is asked once.
    static const bool installed = [] {
        const auto languages = availableRecognitionLanguages();
        return std::find(languages.begin(), languages.end(), "osd") != languages.end();
    }();
    if (!installed)
        return std::nullopt;
    const TessFunctions& t = loadedTess();
    const EnginePool::Lease lease = engines().lend("osd", [&t] {
        Api api(t.create(), endApi);
        if (t.init(api.get(), nullptr, "osd", tesseract::OEM_TESSERACT_ONLY) != 0)
            throw TextRecognitionError("Orientation detection could not start.");
        t.setPageSegMode(api.get(), tesseract::PSM_OSD_ONLY);
        t.setVariable(api.get(), "debug_file", "/dev/null");
        t.setVariable(api.get(), "user_defined_dpi", "300");
        return api;
    });
    TessBaseAPI* engine = lease.get();
    const EngineTime::Timed timed(EngineTime::Engine::textRecognizer,
                                  static_cast<std::int64_t>(image.width()) * image.height());
    const cv::Mat grey = image.grey();
    t.setImage(engine, grey.data, grey.cols, grey.rows, 1, static_cast<int>(grey.step));
    int degrees = 0;
    float confidence = 0;
    const char* script = nullptr;
    float scriptConfidence = 0;
    const bool found =
        t.detectOrientationScript(engine, &degrees, &confidence, &script, &scriptConfidence) != 0;
    t.clear(engine);
    if (!found)
        return std::nullopt;
    OrientationAndScript result;
    result.quarterTurns = ((degrees / 90) % 4 + 4) % 4;
    result.confidence = static_cast<double>(confidence);
    result.script = script ? script : "";
    result.scriptConfidence = static_cast<double>(scriptConfidence);
    return result;
}

std::vector<std::string> availableRecognitionLanguages() {
    // Asked once: the engine's data folder is listed by an engine started on
    // its settings alone, without loading a model (a tenth of a full start).
    static const std::vector<std::string> languages = [] {
        const TessFunctions& t = tess();
        std::vector<std::string> found;
        if (!t.complete)
            return found;
        const Api api(t.create(), endApi);
        char settingsOnly[] = "tessedit_init_config_only";
        char on[] = "1";
        char* names[] = {settingsOnly};
        char* values[] = {on};
        if (t.initWithVariables(api.get(), nullptr, "eng", tesseract::OEM_LSTM_ONLY, nullptr, 0,
                                names, values, 1, 0) != 0)
            return found;
        char** listed = t.availableLanguages(api.get());
        for (char** name = listed; name != nullptr && *name != nullptr; ++name)
            found.emplace_back(*name);
        if (listed != nullptr)
            t.deleteTextArray(listed);
        return found;
    }();
    return languages;
}

} // namespace vx
