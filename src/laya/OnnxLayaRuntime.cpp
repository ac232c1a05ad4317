/*
 * Answers scoring requests by wrapping instructions and options in a LayaQuestion, putting it to
 * the manager and returning the answer's probabilities as doubles. The shared pointer to the
 * manager is the runtime's one member, so the calls keep nothing between them.
 */
#include "laya/OnnxLayaRuntime.h"

namespace vx {

namespace {

std::vector<double> widened(const std::vector<float>& values) {
    return {values.begin(), values.end()};
}

// Gives each length the same compute units, as the constructor takes one choice for the whole
// model.
LayaManager::Configuration configuration(const std::vector<int>& lengths,
                                         const std::string& precision, ComputeUnits units) {
    LayaManager::Configuration result;
    result.lengths = lengths;
    result.precision = precision;
    for (const int length : lengths)
        result.computeUnits[length] = units;
    return result;
}

} // namespace

OnnxLayaRuntime::OnnxLayaRuntime(const std::filesystem::path& directory,
                                 const std::vector<int>& lengths, const std::string& precision,
                                 ComputeUnits computeUnits)
    : manager_(LayaManager::loadFromDirectory(directory,
                                              configuration(lengths, precision, computeUnits))) {}

// Shares a manager that is already loaded. It must not be null, because the methods dereference it
// without a test.
OnnxLayaRuntime::OnnxLayaRuntime(std::shared_ptr<const LayaManager> manager)
    : manager_(std::move(manager)) {}

std::vector<double> OnnxLayaRuntime::scoreOptions(std::string_view state,
                                                  std::string_view instructions,
                                                  const std::vector<std::string>& options,
                                                  std::stop_token stop) {
    // The question owns a copy of the instructions, since the view belongs to the caller.
    const auto question = LayaQuestion::fromLabels(std::string(instructions), options);
    return widened(manager_->answerQuestion(state, question, std::move(stop)).probabilities);
}

std::vector<double> OnnxLayaRuntime::scoreChoices(std::string_view state,
                                                  std::string_view instructions,
                                                  const std::vector<LayaChoice>& choices,
                                                  std::stop_token stop) {
    const auto question = LayaQuestion::fromChoices(std::string(instructions), choices);
    return widened(manager_->answerQuestion(state, question, std::move(stop)).probabilities);
}

OnnxLayaRuntime::ChoiceScoreDetail
OnnxLayaRuntime::scoreChoicesDetailed(std::string_view state, std::string_view instructions,
                                      const std::vector<LayaChoice>& choices,
                                      std::stop_token stop) const {
    // Asks the same question as scoreChoices but keeps the token count and bucket length beside
    // the probabilities.
    const auto question = LayaQuestion::fromChoices(std::string(instructions), choices);
    const LayaAnswer answer = manager_->answerQuestion(state, question, std::move(stop));
    // The state is tokenized once more on its own for this count, a cost that scoreChoices does
    // not have.
    return {widened(answer.probabilities), answer.tokenCount, answer.bucketLength,
            countTokens(state), manager_->headMaxLength()};
}

int OnnxLayaRuntime::countTokens(std::string_view text) const {
    return static_cast<int>(manager_->tokenize(text).size());
}

} // namespace vx
