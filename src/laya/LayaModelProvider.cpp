#include "laya/LayaModelProvider.h"

#include <algorithm>
#include <type_traits>

#include "decisions/LayaError.h"
#include "laya/LayaModelStore.h"
#include "platform/concurrency/TaskLocal.h"
#include "platform/concurrency/Tasks.h"

namespace vx {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view checksumRefusal =
    "Checksum mismatch in cached model files; removing model required to reset";

std::string stringLiteral(std::string_view text) {
    std::string result = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\')
            result.push_back('\\');
        result.push_back(c);
    }
    result.push_back('"');
    return result;
}

bool isDigestFailure(const std::exception& error) {
    const auto* laya = dynamic_cast<const LayaError*>(&error);
    const auto* asset = laya ? std::get_if<LayaError::InvalidAsset>(&laya->reason()) : nullptr;
    return asset && (asset->text.find("Checksum mismatch") != std::string::npos ||
                     asset->text.find("No pinned checksum") != std::string::npos);
}

} // namespace

std::string layaFailureText(const std::exception& error) {
    const auto* laya = dynamic_cast<const LayaError*>(&error);
    if (!laya)
        return error.what();
    return std::visit(
        [](const auto& value) -> std::string {
            using Case = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<Case, LayaError::InvalidOptionCount>)
                return "invalidOptionCount(" + std::to_string(value.count) + ")";
            else if constexpr (std::is_same_v<Case, LayaError::EmptyOption>)
                return "emptyOption(" + std::to_string(value.position) + ")";
            else if constexpr (std::is_same_v<Case, LayaError::DuplicateOption>)
                return "duplicateOption(" + stringLiteral(value.label) + ")";
            else if constexpr (std::is_same_v<Case, LayaError::UnknownQuestionType>)
                return "unknownQuestionType(" + stringLiteral(value.name) + ")";
            else if constexpr (std::is_same_v<Case, LayaError::PromptTooLong>)
                return "promptTooLong(tokens: " + std::to_string(value.tokens) +
                       ", maximumLength: " + std::to_string(value.maximumLength) + ")";
            else if constexpr (std::is_same_v<Case, LayaError::InvalidAsset>)
                return "invalidAsset(" + stringLiteral(value.text) + ")";
            else if constexpr (std::is_same_v<Case, LayaError::InvalidModel>)
                return "invalidModel(" + stringLiteral(value.text) + ")";
            else if constexpr (std::is_same_v<Case, LayaError::InvalidOutput>)
                return "invalidOutput(" + stringLiteral(value.text) + ")";
            else
                return "emptyInstructions";
        },
        laya->reason());
}

std::string layaFailureMessage(const std::exception& error) {
    const auto* laya = dynamic_cast<const LayaError*>(&error);
    if (!laya)
        return error.what();
    if (const auto* asset = std::get_if<LayaError::InvalidAsset>(&laya->reason()))
        return asset->text;
    if (const auto* model = std::get_if<LayaError::InvalidModel>(&laya->reason()))
        return model->text;
    if (const auto* output = std::get_if<LayaError::InvalidOutput>(&laya->reason()))
        return output->text;
    return laya->what();
}

std::optional<double> LayaModelProvider::downloadFraction(const State& state) {
    const auto* downloading = std::get_if<Downloading>(&state);
    if (!downloading || downloading->total < 1)
        return std::nullopt;
    return std::min(
        static_cast<double>(downloading->received) / static_cast<double>(downloading->total), 1.0);
}

LayaModelProvider::LayaModelProvider(std::vector<int> lengths, std::string precision,
                                     const Settings& settings,
                                     std::optional<fs::path> cacheDirectory)
    : lengths_(std::move(lengths))
    , precision_(std::move(precision))
    , cacheDirectory_(cacheDirectory ? std::move(*cacheDirectory)
                                     : LayaModelStore::defaultModelCacheDirectory()) {
    if (!settings.hasValue(LayaModelSource::settingKey))
        return;
    try {
        source_ = LayaModelSource::fromSettings(settings);
    } catch (const LayaError& error) {
        sourceFailure_ = Failed{layaFailureText(error), layaFailureMessage(error)};
    }
}

LayaModelProvider::~LayaModelProvider() {
    std::jthread worker;
    {
        std::scoped_lock lock(mutex_);
        closing_ = true;
        preparationStop_.request_stop();
        worker = std::move(worker_);
    }
    changed_.notify_all();
    if (worker.joinable())
        worker.join();
}

fs::path LayaModelProvider::modelDirectory() const {
    return cacheDirectory_ / std::string(LayaModelStore::modelFolderName);
}

std::vector<std::string> LayaModelProvider::requiredFiles() const {
    return LayaModelStore::requiredFiles(lengths_, precision_);
}

std::vector<std::string> LayaModelProvider::missingFiles() const {
    std::vector<std::string> missing;
    const fs::path folder = modelDirectory();
    for (auto& path : requiredFiles()) {
        if (!LayaModelStore::hasContent(folder / path))
            missing.push_back(std::move(path));
    }
    return missing;
}

std::optional<std::string> LayaModelProvider::downloadURL(std::string_view relativePath) const {
    if (!source_)
        return std::nullopt;
    return source_->address(relativePath);
}

bool LayaModelProvider::isModelCached() const noexcept {
    if (!source_ || checksumFailure_.load())
        return false;
    try {
        return missingFiles().empty();
    } catch (...) {
        return false;
    }
}

Uuid LayaModelProvider::addObserver(Observer observer) {
    std::unique_lock lock(mutex_);
    const Uuid id = Uuid::random();
    observers_[id] = std::make_shared<const Observer>(std::move(observer));
    deliverThrough(lock, enqueue(state_, id));
    return id;
}

void LayaModelProvider::removeObserver(const Uuid& id) {
    std::scoped_lock lock(mutex_);
    observers_.erase(id);
}

LayaModelProvider::State LayaModelProvider::state() const {
    std::scoped_lock lock(mutex_);
    return state_;
}

std::shared_ptr<OnnxLayaRuntime> LayaModelProvider::runtime() const {
    std::scoped_lock lock(mutex_);
    return runtime_;
}

std::uint64_t LayaModelProvider::enqueue(State state, std::optional<Uuid> only) {
    if (!only)
        state_ = state;
    queue_.push_back({++enqueued_, std::move(state), only});
    return enqueued_;
}

// Observers are called outside the lock by one thread at a time, which takes the
// queue in order; other publishers wait until their state has been delivered.
void LayaModelProvider::deliverThrough(std::unique_lock<std::mutex>& lock, std::uint64_t sequence) {
    if (delivering_ && deliverer_ == std::this_thread::get_id())
        return; // published from inside an observer: the loop below delivers it next
    while (delivered_ < sequence) {
        if (delivering_) {
            changed_.wait(lock);
            continue;
        }
        delivering_ = true;
        deliverer_ = std::this_thread::get_id();
        while (!queue_.empty()) {
            Delivery delivery = std::move(queue_.front());
            queue_.pop_front();
            std::vector<std::shared_ptr<const Observer>> targets;
            for (const auto& [id, observer] : observers_) {
                if (!delivery.only || *delivery.only == id)
                    targets.push_back(observer);
            }
            lock.unlock();
            for (const auto& observer : targets) {
                try {
                    (*observer)(delivery.state);
                } catch (...) {
                    // An observer's failure is its own; the others still hear the state.
                }
            }
            lock.lock();
            delivered_ = delivery.sequence;
            changed_.notify_all();
        }
        delivering_ = false;
        deliverer_ = {};
        changed_.notify_all();
    }
}

void LayaModelProvider::publish(State state, const std::stop_token& stop) {
    std::unique_lock lock(mutex_);
    if (stop.stop_requested())
        return;
    deliverThrough(lock, enqueue(std::move(state), std::nullopt));
}

void LayaModelProvider::ensureReady() {
    if (!hasSourceSetting())
        return;
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !removing_ || closing_; });
    if (closing_ || std::holds_alternative<Ready>(state_))
        return;
    if (preparing_) {
        changed_.wait(lock, [this] { return !preparing_; });
        return;
    }
    preparing_ = true;
    preparationStop_ = std::stop_source();
    const std::stop_token stop = preparationStop_.get_token();
    lock.unlock();
    prepare(stop);
    lock.lock();
    preparing_ = false;
    changed_.notify_all();
}

void LayaModelProvider::startPreparing() {
    if (!hasSourceSetting())
        return;
    std::jthread finished;
    {
        std::scoped_lock lock(mutex_);
        if (closing_ || workerRunning_)
            return;
        workerRunning_ = true;
        finished = std::move(worker_);
        worker_ = spawnThread([this](std::stop_token) {
            ensureReady();
            std::scoped_lock done(mutex_);
            workerRunning_ = false;
        });
    }
    if (finished.joinable())
        finished.join();
}

void LayaModelProvider::removeModel() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !removing_; });
    checksumFailure_.store(false);
    removing_ = true;
    preparationStop_.request_stop();
    changed_.wait(lock, [this] { return !preparing_; });
    lock.unlock();
    std::error_code error;
    fs::remove_all(modelDirectory(), error);
    lock.lock();
    removing_ = false;
    changed_.notify_all();
    if (error)
        throw fs::filesystem_error("Could not remove the model", modelDirectory(), error);
    runtime_.reset();
    deliverThrough(lock, enqueue(Idle{}, std::nullopt));
}

void LayaModelProvider::prepare(const std::stop_token& stop) {
    if (!source_) {
        publish(*sourceFailure_, stop);
        return;
    }
    try {
        if (checksumFailure_.load())
            throw LayaError(LayaError::InvalidAsset{std::string(checksumRefusal)});
        const auto missing = missingFiles();
        if (!missing.empty())
            downloadMissing(missing, stop);
        const fs::path folder = modelDirectory();
        for (const auto& path : requiredFiles())
            LayaModelStore::verifyPinnedChecksum(*source_, folder / path, path, stop);
        publish(Loading{}, stop);
        throwIfCancelled(stop);
        auto runtime = std::make_shared<OnnxLayaRuntime>(folder, lengths_, precision_,
                                                         ComputeUnits::cpuAndNeuralEngine);
        std::unique_lock lock(mutex_);
        if (stop.stop_requested())
            return;
        runtime_ = std::move(runtime);
        deliverThrough(lock, enqueue(Ready{}, std::nullopt));
    } catch (const Cancelled&) {
        // A stopped preparation publishes nothing.
    } catch (const std::exception& error) {
        std::unique_lock lock(mutex_);
        if (stop.stop_requested())
            return;
        runtime_.reset();
        if (isDigestFailure(error))
            checksumFailure_.store(true);
        deliverThrough(
            lock, enqueue(Failed{layaFailureText(error), layaFailureMessage(error)}, std::nullopt));
    }
}

void LayaModelProvider::downloadMissing(const std::vector<std::string>& missing,
                                        const std::stop_token& stop) {
    publish(Downloading{0, 0}, stop);
    std::vector<std::int64_t> sizes;
    for (const auto& path : missing) {
        throwIfCancelled(stop);
        sizes.push_back(LayaModelStore::probeRemoteSize(source_->address(path)));
    }
    std::int64_t total = 0;
    if (std::all_of(sizes.begin(), sizes.end(), [](std::int64_t size) { return size >= 1; })) {
        for (const auto size : sizes)
            total += size;
    }
    publish(Downloading{0, total}, stop);
    std::int64_t completed = 0;
    const fs::path folder = modelDirectory();
    for (const auto& path : missing) {
        const std::int64_t completedBefore = completed;
        // The store stops its poller before the download returns, so a report never
        // follows the state of the finished file.
        const LayaModelStore::ProgressReport report = [this, completedBefore, total,
                                                       &stop](std::int64_t received) {
            publish(Downloading{completedBefore + received, total}, stop);
        };
        completed += LayaModelStore::downloadFile(*source_, path, folder / path, report, stop);
        publish(Downloading{completed, std::max(total, completed)}, stop);
    }
}

LayaModelProvider& sharedLayaModelProvider(const Settings& settings) {
    static LayaModelProvider provider(std::vector<int>{128}, "e8", settings);
    return provider;
}

} // namespace vx
