#pragma once

// What the assembly stages' tests share: a reading whose cascade holds only
// scripted rule deciders (no model), and a recorder of trace records.

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "decisions/ConfidencePolicy.h"
#include "decisions/Decider.h"
#include "pipeline/ExtractionPipeline.h"

namespace vx::testing {

// Answers the questions named in its script with the scripted option at full
// certainty and keeps silent on every other question; counts what it was asked.
class ScriptedDecider : public Decider {
public:
    ScriptedDecider(DeciderKind kind, std::map<std::string, std::string> optionByQuestion,
                    double probability = 1.0)
        : kind_(kind)
        , script_(std::move(optionByQuestion))
        , probability_(probability) {}

    DeciderKind kind() const override { return kind_; }
    std::optional<DecisionAnswer> decide(const DecisionQuestion& question,
                                         std::stop_token) const override {
        {
            const std::lock_guard guard(lock_);
            asked_.push_back(question);
        }
        const auto scripted = script_.find(question.id);
        if (scripted == script_.end())
            return std::nullopt;
        std::vector<ScoredOption> scores{{scripted->second, probability_}};
        // The rest of the probability goes to another option, so that the
        // cascade's rescaling keeps the scripted probability.
        for (const auto& option : question.options)
            if (option.id != scripted->second && probability_ < 1.0) {
                scores.push_back({option.id, 1.0 - probability_});
                break;
            }
        return DecisionAnswer(question.id, std::move(scores), kind_);
    }

    std::vector<DecisionQuestion> asked() const {
        const std::lock_guard guard(lock_);
        return asked_;
    }

private:
    DeciderKind kind_;
    std::map<std::string, std::string> script_;
    double probability_;
    mutable std::mutex lock_;
    mutable std::vector<DecisionQuestion> asked_;
};

// A reading whose cascade is the one decider, under the default confidence
// policy (rules must be certain) unless another is given.
inline ExtractionPipeline readingWith(std::shared_ptr<const Decider> decider,
                                      PipelineOptions options = defaultPipelineOptions(),
                                      ConfidencePolicy policy = defaultConfidencePolicy()) {
    DecisionCascade cascade{{std::move(decider)}, std::move(policy)};
    return makeExtractionPipeline(std::move(options), std::move(cascade), GridBuilder{});
}

// Collects the trace records handed to the options' callback.
struct TraceLog {
    std::shared_ptr<std::vector<PipelineTrace>> records =
        std::make_shared<std::vector<PipelineTrace>>();

    void attach(PipelineOptions& options) const {
        options.trace = [records = records](const PipelineTrace& record) {
            records->push_back(record);
        };
    }
    std::vector<std::string> stages() const {
        std::vector<std::string> names;
        for (const auto& record : *records)
            names.push_back(record.stage);
        return names;
    }
    // The last record of the stage; an empty record (no stage name) when there is none.
    PipelineTrace last(const std::string& stage) const {
        for (auto record = records->rbegin(); record != records->rend(); ++record)
            if (record->stage == stage)
                return *record;
        return {};
    }
};

// A fragment that carries only its text: enough where no stage reads positions.
inline TextFragment wordFragment(std::string text) {
    TextFragment fragment;
    fragment.text = std::move(text);
    return fragment;
}

// A page holding the given tables, listed on it.
inline Page pageWithTables(int index, std::vector<ExtractedTable> tables) {
    for (auto& table : tables)
        table.pages = {index};
    return makePage(index, TextSource::textLayer, {}, std::move(tables), PageRole::unknown, {}, {});
}

} // namespace vx::testing
