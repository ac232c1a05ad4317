#pragma once

// The on-device model once its files are on disk: one model per sequence-length
// bucket, the tokenizer, the sequence builder and the calibration the models
// carry in their metadata. Loading checks every bucket's metadata and interface;
// answering runs one question at a time.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "decisions/LayaQuestion.h"
#include "laya/LayaModelSource.h"
#include "laya/LayaModelStore.h"
#include "laya/LayaSequenceBuilder.h"
#include "laya/LayaTokenizer.h"
#include "platform/ml/Model.h"

namespace vx {

class LayaManager {
public:
    // What to load.
    struct Configuration {
        // In loading order.
        std::vector<int> lengths;
        // A length without an entry gets cpuAndNeuralEngine up to 128, else all.
        std::map<int, ComputeUnits> computeUnits;
        std::string precision;
    };

    struct Bucket {
        int length = 0; // as the model's own metadata states it
        std::shared_ptr<const Model> model;
    };

    // What one bucket model's metadata holds.
    struct CalibrationMetadata {
        int length = 0;
        int maxOptions = 0;
        int headMaxLength = 0;
        std::vector<float> temperature; // choice, score, noul
        std::map<std::string, float> temperatureByOptions;
        friend bool operator==(const CalibrationMetadata&, const CalibrationMetadata&) = default;
    };

    static constexpr int optionSlots = LayaModelStore::optionSlots;

    // Loads the tokenizer, then each bucket's model file in configuration order.
    // Throws LayaError for a missing file or a model that does not fit, and the
    // tokenizer's and the model loader's errors as they are.
    static std::unique_ptr<LayaManager> loadFromDirectory(const std::filesystem::path& directory,
                                                          const Configuration& configuration);
    // Makes the configuration's files present and verified in the cache first
    // (LayaModelStore::ensureModelFiles), then loads them.
    static std::unique_ptr<LayaManager>
    loadFromCache(const LayaModelSource& source,
                  const std::optional<std::filesystem::path>& cacheDirectory,
                  const Configuration& configuration, const LayaModelStore::FileProgress& progress,
                  std::stop_token stop);

    // Builds a manager from loaded models, whose metadata must agree (one
    // checkpoint) and whose interfaces must fit. Buckets are sorted by length.
    LayaManager(const std::vector<std::shared_ptr<const Model>>& models,
                std::shared_ptr<const LayaTokenizer> tokenizer);

    // Throws LayaError::InvalidModel naming the first fault: missing metadata, a
    // missing or malformed integer, temperatures, then the option slots.
    static CalibrationMetadata
    readCalibrationMetadata(const std::map<std::string, std::string>& metadata);
    // Throws LayaError::InvalidModel when the inputs are not exactly the four of the
    // interface or an input or output has another type or shape for `length`.
    static void checkModelInterface(const std::vector<TensorDescription>& inputs,
                                    const std::vector<TensorDescription>& outputs, int length);

    const std::vector<Bucket>& buckets() const { return buckets_; }
    const std::vector<int>& lengths() const { return lengths_; }
    int headMaxLength() const { return headMaxLength_; }
    const LayaTokenizer& tokenizer() const { return *tokenizer_; }
    const LayaSequenceBuilder& builder() const { return builder_; }

    // Answers one question about the state with calibrated probabilities. Callers
    // take turns; `stop` is checked before a caller queues and when its turn comes,
    // so a stopped caller never predicts (it gets vx::Cancelled). Throws the
    // question's LayaError, LayaError::PromptTooLong, LayaError::InvalidOutput and
    // the model's errors.
    LayaAnswer answerQuestion(std::string_view state, const LayaQuestion& question,
                              std::stop_token stop = {}) const;
    // The answers in question order, in one turn; the first failure ends the call.
    std::vector<LayaAnswer> answerQuestions(std::string_view state,
                                            const std::vector<LayaQuestion>& questions,
                                            std::stop_token stop = {}) const;
    std::vector<LayaTokenId> tokenize(std::string_view text) const;

    // Where a caller stands: queued for its turn, or holding it.
    enum class TurnStep { queued, taken };
    // Called on the caller's thread at each step, the turn held for `taken`, so
    // that a test can order callers by it. Set before anyone asks.
    void watchTurns(std::function<void(TurnStep)> watch) { turnWatch_ = std::move(watch); }
    // The sequence the builder makes for any length, loaded or not.
    LayaSequenceBuilder::Sequence encodedSequence(std::string_view state,
                                                  const LayaQuestion& question, int length) const;

private:
    // Waits for the caller's turn; a caller stopped before it queues gets vx::Cancelled.
    std::unique_lock<std::mutex> takeTurn(const std::stop_token& stop) const;
    LayaAnswer answerInTurn(std::string_view state, const LayaQuestion& question,
                            const std::stop_token& stop) const;

    std::vector<Bucket> buckets_;
    std::shared_ptr<const LayaTokenizer> tokenizer_;
    LayaSequenceBuilder builder_;
    std::vector<float> temperature_;
    std::map<std::string, float> temperatureByOptions_;
    std::vector<int> lengths_;
    int headMaxLength_ = 0;
    // Held while one caller answers.
    mutable std::mutex turn_;
    std::function<void(TurnStep)> turnWatch_;
};

// "choice:2", "choice:3-5", "choice:6-10" or "choice:11+" (and so for score and noul).
std::string temperatureKey(LayaQuestionType type, int optionCount);

} // namespace vx
