#include "laya/LayaManager.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "core/Json.h"
#include "decisions/LayaError.h"
#include "laya/SignedDecimal.h"
#include "platform/concurrency/TaskLocal.h"

namespace vx {

namespace {

namespace fs = std::filesystem;

constexpr int questionKinds = 3;
constexpr int actionValues = 2;
// Scaled logits divide by at least this, also for a zero, negative or NaN temperature.
constexpr double smallestTemperature = 0.001;
constexpr double smallestProbability = 1e-12;

[[noreturn]] void invalidModel(std::string text) {
    throw LayaError(LayaError::InvalidModel{std::move(text)});
}

[[noreturn]] void invalidOutput(std::string text) {
    throw LayaError(LayaError::InvalidOutput{std::move(text)});
}

// A JSON number that a 32-bit float holds.
std::optional<float> floatValue(const Json& value) {
    if (!value.is_number())
        return std::nullopt;
    const double number = value.get<double>();
    if (!std::isfinite(number) ||
        std::fabs(number) > static_cast<double>(std::numeric_limits<float>::max()))
        return std::nullopt;
    return static_cast<float>(number);
}

std::optional<Json> parsed(const std::map<std::string, std::string>& metadata,
                           const std::string& key) {
    const auto found = metadata.find(key);
    if (found == metadata.end())
        return std::nullopt;
    try {
        return json::parse(found->second);
    } catch (const Error&) {
        return std::nullopt;
    }
}

int metadataInteger(const std::map<std::string, std::string>& metadata, const std::string& key) {
    const auto found = metadata.find(key);
    const auto value = found == metadata.end() ? std::nullopt : signedDecimal(found->second);
    if (!value || *value < std::numeric_limits<int>::min() ||
        *value > std::numeric_limits<int>::max())
        invalidModel("Metadata " + key + " is missing");
    return static_cast<int>(*value);
}

struct Port {
    std::string_view name;
    TensorElementType type;
    std::vector<std::int64_t> shape;
};

bool fits(const TensorDescription& description, const Port& port) {
    return description.isTensor && description.elementType == port.type &&
           description.shape == port.shape;
}

int kindIndex(const LayaQuestion& question) {
    return static_cast<int>(question.kind.index());
}

std::vector<float> readFloatOutput(const ModelTensor& output, std::string_view name,
                                   std::size_t count) {
    if (output.isHalf || output.elementType != TensorElementType::float32 ||
        output.floats.size() != count)
        invalidOutput(std::string(name) + " must be float32 with " + std::to_string(count) +
                      " values");
    return output.floats;
}

struct Prediction {
    std::vector<float> logits;
    std::vector<float> probabilities;
    float actionProbability = 0;
};

Prediction runBucketModel(const LayaManager::Bucket& bucket,
                          const LayaSequenceBuilder::Sequence& sequence, int kind,
                          LayaTokenId padTokenId) {
    const auto length = static_cast<std::size_t>(bucket.length);
    const std::size_t slots = LayaManager::optionSlots;
    std::vector<std::int32_t> inputIds(length, padTokenId);
    std::vector<std::int32_t> attentionMask(length, 0);
    for (std::size_t i = 0; i < sequence.sequenceTokens.size() && i < length; ++i) {
        inputIds[i] = sequence.sequenceTokens[i];
        attentionMask[i] = 1;
    }
    std::vector<float> markerMap(slots * length, 0.0f);
    for (std::size_t option = 0; option < sequence.markerPositions.size(); ++option)
        markerMap[option * length + static_cast<std::size_t>(sequence.markerPositions[option])] =
            1.0f;
    std::vector<float> questionType(questionKinds, 0.0f);
    questionType[static_cast<std::size_t>(kind)] = 1.0f;

    const auto l = static_cast<std::int64_t>(length);
    const std::vector<ModelInput> inputs{
        {"input_ids", std::span<const std::int32_t>(inputIds), {1, l}},
        {"attention_mask", std::span<const std::int32_t>(attentionMask), {1, l}},
        {"marker_map", std::span<const float>(markerMap), {1, LayaManager::optionSlots, l}},
        {"question_type", std::span<const float>(questionType), {1, questionKinds}},
    };
    static const std::vector<std::string> outputNames{"logits", "probabilities",
                                                      "action_probabilities"};
    const auto outputs = bucket.model->run(inputs, outputNames);
    if (outputs.size() != outputNames.size())
        invalidOutput("logits must be float32 with " + std::to_string(slots) + " values");
    const auto logits = readFloatOutput(outputs[0], "logits", slots);
    const auto probabilities = readFloatOutput(outputs[1], "probabilities", slots);
    const auto actions = readFloatOutput(outputs[2], "action_probabilities", actionValues);
    const auto finite = [](const std::vector<float>& values) {
        return std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); });
    };
    if (!finite(logits) || !finite(probabilities) || !finite(actions))
        invalidOutput("Model returned non-finite values");
    const auto k = static_cast<std::ptrdiff_t>(sequence.markerPositions.size());
    return {{logits.begin(), logits.begin() + k},
            {probabilities.begin(), probabilities.begin() + k},
            actions.front()};
}

} // namespace

std::string temperatureKey(LayaQuestionType type, int optionCount) {
    const char* band = optionCount <= 2    ? "2"
                       : optionCount <= 5  ? "3-5"
                       : optionCount <= 10 ? "6-10"
                                           : "11+";
    return std::string(toRaw(type)) + ":" + band;
}

std::unique_ptr<LayaManager> LayaManager::loadFromDirectory(const fs::path& directory,
                                                            const Configuration& configuration) {
    if (directory.empty())
        throw LayaError(LayaError::InvalidAsset{"A local directory URL is required"});
    const fs::path tokenizerFile = directory / std::string(LayaModelStore::tokenizerFileName);
    std::error_code error;
    if (!fs::exists(tokenizerFile, error))
        throw LayaError(LayaError::InvalidAsset{"Missing tokenizer.json in " + directory.string()});
    auto tokenizer = LayaTokenizer::load(tokenizerFile);
    std::vector<std::shared_ptr<const Model>> models;
    for (const int length : configuration.lengths) {
        const std::string name = LayaModelStore::modelFileName(length, configuration.precision);
        Model::Options options;
        const auto units = configuration.computeUnits.find(length);
        options.computeUnits = units != configuration.computeUnits.end() ? units->second
                               : length < 129 ? ComputeUnits::cpuAndNeuralEngine
                                              : ComputeUnits::all;
        const fs::path file = directory / name;
        if (!fs::exists(file, error))
            throw LayaError(
                LayaError::InvalidAsset{"Missing " + name + " in " + directory.string()});
        models.push_back(Model::load(file, options));
    }
    return std::make_unique<LayaManager>(models, std::move(tokenizer));
}

std::unique_ptr<LayaManager>
LayaManager::loadFromCache(const LayaModelSource& source,
                           const std::optional<fs::path>& cacheDirectory,
                           const Configuration& configuration,
                           const LayaModelStore::FileProgress& progress, std::stop_token stop) {
    const fs::path folder =
        LayaModelStore::ensureModelFiles(source, configuration.lengths, configuration.precision,
                                         cacheDirectory, progress, std::move(stop));
    return loadFromDirectory(folder, configuration);
}

LayaManager::LayaManager(const std::vector<std::shared_ptr<const Model>>& models,
                         std::shared_ptr<const LayaTokenizer> tokenizer)
    : tokenizer_(std::move(tokenizer)) {
    if (models.empty())
        invalidModel("At least one bucket model is required");
    std::optional<CalibrationMetadata> first;
    for (const auto& model : models) {
        const CalibrationMetadata metadata = readCalibrationMetadata(model->metadata());
        if (first && (metadata.maxOptions != first->maxOptions ||
                      metadata.headMaxLength != first->headMaxLength ||
                      metadata.temperature != first->temperature ||
                      metadata.temperatureByOptions != first->temperatureByOptions))
            invalidModel("Bucket models come from different checkpoints");
        checkModelInterface(model->inputs(), model->outputs(), metadata.length);
        buckets_.push_back({metadata.length, model});
        if (!first)
            first = metadata;
    }
    std::stable_sort(buckets_.begin(), buckets_.end(),
                     [](const Bucket& a, const Bucket& b) { return a.length < b.length; });
    for (const auto& bucket : buckets_)
        lengths_.push_back(bucket.length);
    temperature_ = first->temperature;
    temperatureByOptions_ = first->temperatureByOptions;
    headMaxLength_ = first->headMaxLength;
    const auto* shared = tokenizer_.get();
    builder_.encode = [shared](std::string_view text) { return shared->encode(text); };
    builder_.maskTokenId = tokenizer_->maskTokenId();
    builder_.clsTokenId = tokenizer_->clsTokenId();
    builder_.sepTokenId = tokenizer_->sepTokenId();
    builder_.maskToken = std::string(LayaTokenizer::maskToken);
    builder_.headMaxLength = headMaxLength_;
}

LayaManager::CalibrationMetadata
LayaManager::readCalibrationMetadata(const std::map<std::string, std::string>& metadata) {
    if (metadata.empty())
        invalidModel("Missing creator-defined metadata");
    CalibrationMetadata result;
    result.length = metadataInteger(metadata, "length");
    result.maxOptions = metadataInteger(metadata, "max_options");
    result.headMaxLength = metadataInteger(metadata, "head_max_len");

    const auto temperature = parsed(metadata, "temperature");
    if (!temperature || !temperature->is_array() || temperature->size() != questionKinds)
        invalidModel("Metadata temperature must list three values");
    for (const Json& value : *temperature) {
        const auto number = floatValue(value);
        if (!number)
            invalidModel("Metadata temperature must list three values");
        result.temperature.push_back(*number);
    }
    const auto byOptions = parsed(metadata, "temperature_by_options");
    if (!byOptions || !byOptions->is_object())
        invalidModel("Metadata temperature_by_options must be a JSON object");
    for (const auto& [key, value] : byOptions->items()) {
        const auto number = floatValue(value);
        if (!number)
            invalidModel("Metadata temperature_by_options must be a JSON object");
        result.temperatureByOptions[key] = *number;
    }
    if (result.maxOptions != optionSlots)
        invalidModel("Expected " + std::to_string(optionSlots) + " option slots, found " +
                     std::to_string(result.maxOptions));
    return result;
}

void LayaManager::checkModelInterface(const std::vector<TensorDescription>& inputs,
                                      const std::vector<TensorDescription>& outputs, int length) {
    const std::int64_t l = length;
    const std::vector<Port> inputPorts{
        {"input_ids", TensorElementType::int32, {1, l}},
        {"attention_mask", TensorElementType::int32, {1, l}},
        {"marker_map", TensorElementType::float32, {1, optionSlots, l}},
        {"question_type", TensorElementType::float32, {1, questionKinds}},
    };
    const std::vector<Port> outputPorts{
        {"logits", TensorElementType::float32, {1, optionSlots}},
        {"probabilities", TensorElementType::float32, {1, optionSlots}},
        {"action_probabilities", TensorElementType::float32, {1, actionValues}},
    };
    std::set<std::string> names;
    for (const auto& input : inputs)
        names.insert(input.name);
    std::set<std::string> expected;
    for (const auto& port : inputPorts)
        expected.insert(std::string(port.name));
    if (names != expected || names.size() != inputs.size()) {
        std::vector<std::string> sorted;
        for (const auto& input : inputs)
            sorted.push_back(input.name);
        std::sort(sorted.begin(), sorted.end());
        std::string list = "[";
        for (std::size_t i = 0; i < sorted.size(); ++i)
            list += (i ? ", \"" : "\"") + sorted[i] + "\"";
        invalidModel("Unexpected input names " + list + "]");
    }
    const auto check = [](const std::vector<TensorDescription>& descriptions, const Port& port) {
        const auto found =
            std::find_if(descriptions.begin(), descriptions.end(),
                         [&port](const TensorDescription& each) { return each.name == port.name; });
        if (found == descriptions.end() || !fits(*found, port))
            invalidModel("Unexpected shape or type for " + std::string(port.name));
    };
    for (const auto& port : inputPorts)
        check(inputs, port);
    for (const auto& port : outputPorts)
        check(outputs, port);
}

std::unique_lock<std::mutex> LayaManager::takeTurn(const std::stop_token& stop) const {
    throwIfCancelled(stop);
    if (turnWatch_)
        turnWatch_(TurnStep::queued);
    std::unique_lock turn(turn_);
    if (turnWatch_)
        turnWatch_(TurnStep::taken);
    return turn;
}

LayaAnswer LayaManager::answerQuestion(std::string_view state, const LayaQuestion& question,
                                       std::stop_token stop) const {
    const auto turn = takeTurn(stop);
    return answerInTurn(state, question, stop);
}

std::vector<LayaAnswer> LayaManager::answerQuestions(std::string_view state,
                                                     const std::vector<LayaQuestion>& questions,
                                                     std::stop_token stop) const {
    const auto turn = takeTurn(stop);
    std::vector<LayaAnswer> answers;
    answers.reserve(questions.size());
    for (const auto& question : questions)
        answers.push_back(answerInTurn(state, question, stop));
    return answers;
}

LayaAnswer LayaManager::answerInTurn(std::string_view state, const LayaQuestion& question,
                                     const std::stop_token& stop) const {
    throwIfCancelled(stop);
    const auto head = builder_.buildSequenceHead(state, question);
    const auto needed = static_cast<int>(head.headTokens.size() + head.stateTokens.size()) + 1;
    const auto bucket =
        std::find_if(buckets_.begin(), buckets_.end(),
                     [needed](const Bucket& each) { return each.length >= needed; });
    const Bucket& chosen = bucket != buckets_.end() ? *bucket : buckets_.back();
    const auto sequence = builder_.encodeSequence(head, chosen.length);
    const int kind = kindIndex(question);
    const Prediction prediction = runBucketModel(chosen, sequence, kind, tokenizer_->padTokenId());

    // Calibration: a softmax of the option logits at the temperature of the
    // question's kind and option band.
    const auto n = static_cast<int>(prediction.logits.size());
    const auto byOptions = temperatureByOptions_.find(temperatureKey(question.type(), n));
    const double temperature =
        byOptions != temperatureByOptions_.end()
            ? static_cast<double>(byOptions->second)
            : static_cast<double>(temperature_.at(static_cast<std::size_t>(kind)));
    const double divisor = temperature > smallestTemperature ? temperature : smallestTemperature;
    std::vector<double> scaled;
    for (const float logit : prediction.logits)
        scaled.push_back(static_cast<double>(logit) / divisor);
    const double largest = scaled.empty() ? 0 : *std::max_element(scaled.begin(), scaled.end());
    double sum = 0;
    for (auto& value : scaled) {
        value = std::exp(value - largest);
        sum += value;
    }
    std::vector<double> probabilities;
    for (const double value : scaled)
        probabilities.push_back(value / sum);
    double confidence = 1;
    if (question.type() == LayaQuestionType::noul && n == 2) {
        confidence = std::max(probabilities[1], 1 - probabilities[1]);
    } else if (n >= 2) {
        double entropy = 0;
        for (const double p : probabilities)
            entropy -= p * std::log(std::max(p, smallestProbability));
        confidence = std::clamp(1 - entropy / std::log(static_cast<double>(n)), 0.0, 1.0);
    }

    LayaAnswer answer;
    answer.question = question;
    for (const double p : probabilities)
        answer.probabilities.push_back(static_cast<float>(p));
    answer.rawProbabilities = prediction.probabilities;
    answer.logits = prediction.logits;
    answer.confidence = static_cast<float>(confidence);
    answer.actionProbability = prediction.actionProbability;
    answer.tokenCount = static_cast<int>(sequence.sequenceTokens.size());
    answer.bucketLength = chosen.length;
    answer.stateWasTruncated = sequence.stateWasTruncated;
    return answer;
}

std::vector<LayaTokenId> LayaManager::tokenize(std::string_view text) const {
    return tokenizer_->encode(text);
}

LayaSequenceBuilder::Sequence LayaManager::encodedSequence(std::string_view state,
                                                           const LayaQuestion& question,
                                                           int length) const {
    return builder_.encodeSequence(builder_.buildSequenceHead(state, question), length);
}

} // namespace vx
