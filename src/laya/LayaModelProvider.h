#pragma once

// The one place the application gets the on-device model from: it finds out
// whether the model's files are complete in the cache, fetches the missing ones
// from the configured source with progress, verifies every file against its pinned
// digest, loads the runtime and publishes its state to observers. After a digest
// failure it refuses to prepare again until the model is removed. Without a
// configured source it stays idle and touches neither the cache nor the network.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <unordered_map>
#include <variant>
#include <vector>

#include "laya/LayaModelSource.h"
#include "laya/OnnxLayaRuntime.h"
#include "platform/base/Uuid.h"
#include "platform/settings/Settings.h"

namespace vx {

class LayaModelProvider {
public:
    // Nothing prepared yet, or the model was removed.
    struct Idle {
        friend bool operator==(const Idle&, const Idle&) = default;
    };
    // Missing files are being fetched. `total` is 0 when not every remote size was
    // learned; after each finished file it is at least `received`.
    struct Downloading {
        std::int64_t received = 0;
        std::int64_t total = 0;
        friend bool operator==(const Downloading&, const Downloading&) = default;
    };
    // Every file is present and verified; the runtime is being made.
    struct Loading {
        friend bool operator==(const Loading&, const Loading&) = default;
    };
    struct Ready {
        friend bool operator==(const Ready&, const Ready&) = default;
    };
    // The last preparation failed. `text` renders the error as its case and
    // payload (layaFailureText); `message` says what went wrong in words, for the
    // user (layaFailureMessage).
    struct Failed {
        std::string text;
        std::string message;
        friend bool operator==(const Failed&, const Failed&) = default;
    };
    using State = std::variant<Idle, Downloading, Loading, Ready, Failed>;
    using Observer = std::function<void(const State&)>;

    // received / total, at most 1, for a download with a total of at least 1.
    static std::optional<double> downloadFraction(const State& state);

    // Reads the model source from `settings` now; the provider starts `idle`.
    // Without the setting a preparation does nothing at all. With a setting that
    // does not read, every preparation fails at once, saying why, without touching
    // the cache or the network.
    LayaModelProvider(std::vector<int> lengths, std::string precision, const Settings& settings,
                      std::optional<std::filesystem::path> cacheDirectory = std::nullopt);
    // Stops a running preparation and waits for the provider's own thread.
    ~LayaModelProvider();
    LayaModelProvider(const LayaModelProvider&) = delete;
    LayaModelProvider& operator=(const LayaModelProvider&) = delete;

    const std::vector<int>& lengths() const { return lengths_; }
    const std::string& precision() const { return precision_; }
    const std::filesystem::path& cacheDirectory() const { return cacheDirectory_; }
    // The cache folder + "laya-onnx".
    std::filesystem::path modelDirectory() const;
    // Throws LayaError::InvalidAsset for a length or precision without files.
    std::vector<std::string> requiredFiles() const;
    // The required files that are absent or empty; digests are not checked here.
    std::vector<std::string> missingFiles() const;
    // The address of a file; nothing without a source.
    std::optional<std::string> downloadURL(std::string_view relativePath) const;

    // True when the settings name a model source, whether or not it reads.
    bool hasSourceSetting() const { return source_.has_value() || sourceFailure_.has_value(); }
    bool hasChecksumFailure() const { return checksumFailure_.load(); }
    // True when a source is set, no digest failure is remembered and no required
    // file is missing.
    bool isModelCached() const noexcept;

    // Calls the observer with the current state before returning, then with every
    // state published, in publication order, never while the provider's lock is
    // held. An observer must return quickly and must not call into the provider.
    Uuid addObserver(Observer observer);
    void removeObserver(const Uuid& id);

    State state() const;
    // Present from `ready` until the next failed preparation or removal.
    std::shared_ptr<OnnxLayaRuntime> runtime() const;

    // Prepares the model unless it is ready or no source is set, on the calling
    // thread; a caller that arrives while a preparation runs waits for that one.
    // Never throws: the outcome is in `state` and `runtime`.
    void ensureReady();
    // `ensureReady` on the provider's own thread; returns at once. Starts nothing
    // when no source is set.
    void startPreparing();
    // Stops a running preparation and waits for it (the stopped preparation
    // publishes nothing), clears the digest failure, deletes the model folder and
    // publishes `idle`. Throws std::filesystem::filesystem_error when the folder
    // cannot be deleted; state and runtime then stay as they were.
    void removeModel();

private:
    struct Delivery {
        std::uint64_t sequence = 0;
        State state;
        std::optional<Uuid> only; // one new observer, or all
    };

    void prepare(const std::stop_token& stop);
    void downloadMissing(const std::vector<std::string>& missing, const std::stop_token& stop);
    // Publishes unless `stop` is set; the test and the publication are one step.
    void publish(State state, const std::stop_token& stop = {});
    std::uint64_t enqueue(State state, std::optional<Uuid> only);
    void deliverThrough(std::unique_lock<std::mutex>& lock, std::uint64_t sequence);

    const std::vector<int> lengths_;
    const std::string precision_;
    const std::filesystem::path cacheDirectory_;
    std::optional<LayaModelSource> source_;
    std::optional<Failed> sourceFailure_; // why a source setting does not read
    std::atomic<bool> checksumFailure_{false};

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    State state_;
    std::shared_ptr<OnnxLayaRuntime> runtime_;
    std::unordered_map<Uuid, std::shared_ptr<const Observer>> observers_;
    std::deque<Delivery> queue_;
    std::uint64_t enqueued_ = 0;
    std::uint64_t delivered_ = 0;
    bool delivering_ = false;
    std::thread::id deliverer_;
    bool preparing_ = false;
    bool removing_ = false;
    bool closing_ = false;
    std::stop_source preparationStop_;
    bool workerRunning_ = false;
    std::jthread worker_;
};

// The provider the application shares: bucket 128 in precision "e8" in the default
// cache folder, made on first use with the model source of `settings`; later calls
// return it whatever settings they pass.
LayaModelProvider& sharedLayaModelProvider(const Settings& settings);

// The text of a `failed` state: a LayaError as its case and payload
// (`invalidAsset("…")`, `promptTooLong(tokens: 600, maximumLength: 512)`), any
// other error as its message.
std::string layaFailureText(const std::exception& error);
// The message of a `failed` state: what went wrong, as words. A LayaError about
// files, the model or its output gives its own text without the case; any other
// error its message.
std::string layaFailureMessage(const std::exception& error);

} // namespace vx
