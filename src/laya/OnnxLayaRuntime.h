#pragma once

// The on-device model behind the runtime interface, so that the column-role
// classifier and the model decider can score options without knowing about
// buckets or tokens. Immutable once made; any number of threads may share it, and
// their questions take turns in the manager.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "decisions/LayaRuntime.h"
#include "laya/LayaManager.h"

namespace vx {

class OnnxLayaRuntime final : public LayaRuntime {
public:
    struct ChoiceScoreDetail {
        std::vector<double> probabilities; // one per choice
        int tokenCount = 0;
        int bucketLength = 0;
        int stateTokenCount = 0; // the state's tokens before any cut
        int headMaxLength = 0;
        friend bool operator==(const ChoiceScoreDetail&, const ChoiceScoreDetail&) = default;
    };

    // Loads the manager from the model folder, every length on `computeUnits`.
    // Loading errors pass through and no runtime exists.
    OnnxLayaRuntime(const std::filesystem::path& directory, const std::vector<int>& lengths,
                    const std::string& precision, ComputeUnits computeUnits);
    explicit OnnxLayaRuntime(std::shared_ptr<const LayaManager> manager);

    // The model's option slots.
    int maximumOptions() const override { return LayaManager::optionSlots; }
    // A choice question with each text as a label; the calibrated probabilities.
    std::vector<double> scoreOptions(std::string_view state, std::string_view instructions,
                                     const std::vector<std::string>& options,
                                     std::stop_token stop = {}) override;
    // A choice question keeping labels and descriptions.
    std::vector<double> scoreChoices(std::string_view state, std::string_view instructions,
                                     const std::vector<LayaChoice>& choices,
                                     std::stop_token stop = {}) override;
    ChoiceScoreDetail scoreChoicesDetailed(std::string_view state, std::string_view instructions,
                                           const std::vector<LayaChoice>& choices,
                                           std::stop_token stop = {}) const;
    int countTokens(std::string_view text) const;

    const LayaManager& manager() const { return *manager_; }

private:
    std::shared_ptr<const LayaManager> manager_;
};

} // namespace vx
