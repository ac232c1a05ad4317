#pragma once

// Answers already given about texts, for the questions the reading asks of
// the same text many times over (a row's date cell, a header line: each pass
// over the rows or the candidate grids asks again). Kept per thread by their
// users, so no lock is taken.

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "core/Rule.h"
#include "core/RuleSwitch.h"
#include "platform/text/Text.h"

namespace vx {

// An answer depends on the text, on `Conditions` (what else the question is
// given; none by default) and on the rules switched off for the work that
// asks. Answers are kept in one map per combination of conditions and rules,
// and only given again under the same. (The rules switched off for the
// process cannot change while it runs.)
template <typename Answer, typename Conditions = std::monostate> class TextMemo {
public:
    // The answer `ask()` gives about `text` under `conditions`, asked only the
    // first time.
    template <typename Ask>
    Answer answer(std::string_view text, const Conditions& conditions, Ask&& ask) {
        const RuleSet& rules = RuleSwitch::switchedOffRules().get();
        const auto sameQuestion = [&](const Kept& kept) {
            return kept.conditions == conditions && kept.rules == rules;
        };
        if (const auto kept = std::find_if(kept_.begin(), kept_.end(), sameQuestion);
            kept != kept_.end())
            if (const auto found = kept->known.find(text); found != kept->known.end())
                return found->second;
        // Asked before the memo changes: the question may ask others of this
        // memo itself.
        Answer answer = std::invoke(std::forward<Ask>(ask));
        auto kept = std::find_if(kept_.begin(), kept_.end(), sameQuestion);
        // Kept small: a long document's texts need not all stay.
        if (texts_ >= maxTexts || (kept == kept_.end() && kept_.size() >= maxQuestions)) {
            kept_.clear();
            texts_ = 0;
            kept = kept_.end();
        }
        if (kept == kept_.end())
            kept = kept_.insert(kept_.end(), Kept{conditions, rules, {}});
        if (kept->known.emplace(std::string(text), answer).second)
            ++texts_;
        return answer;
    }

    template <typename Ask> Answer answer(std::string_view text, Ask&& ask) {
        return answer(text, Conditions{}, std::forward<Ask>(ask));
    }

private:
    struct Kept {
        Conditions conditions;
        RuleSet rules;
        std::unordered_map<std::string, Answer, text::Hash, std::equal_to<>> known;
    };
    // Bounds on memory: the texts kept before the memo is emptied, and the
    // combinations of conditions and rules.
    static constexpr std::size_t maxTexts = 1 << 14;
    static constexpr std::size_t maxQuestions = 16;
    std::vector<Kept> kept_;
    std::size_t texts_ = 0;
};

} // namespace vx
