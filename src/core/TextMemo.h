#pragma once

// Answers already given about texts, for the questions the reading asks of
// the same text many times over (a row's date cell, a row's words, a header
// line: each pass over the rows or the candidate grids asks again). Kept per
// thread by their users, so no lock is taken.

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
// asks: each answer is kept with the conditions and the rules it was given
// under, and only given again under the same. (The rules switched off for
// the process cannot change while it runs.)
template <typename Answer, typename Conditions = std::monostate> class TextMemo {
public:
    // The answer `ask()` gives about `text` under `conditions`, asked only the
    // first time.
    template <typename Ask>
    Answer answer(std::string_view text, const Conditions& conditions, Ask&& ask) {
        const RuleSet& rules = RuleSwitch::switchedOffRules().get();
        if (const auto found = known_.find(text); found != known_.end())
            for (const Entry& entry : found->second)
                if (entry.conditions == conditions && entry.rules == rules)
                    return entry.answer;
        // Asked before the memo changes: the question may ask others of this
        // memo itself.
        Answer answer = std::invoke(std::forward<Ask>(ask));
        // Kept small: a long document's texts need not all stay.
        if (known_.size() >= maxTexts)
            known_.clear();
        auto& entries = known_[std::string(text)];
        if (entries.size() >= maxEntriesPerText)
            entries.clear();
        entries.push_back({conditions, rules, answer});
        return answer;
    }

    template <typename Ask> Answer answer(std::string_view text, Ask&& ask) {
        return answer(text, Conditions{}, std::forward<Ask>(ask));
    }

private:
    struct Entry {
        Conditions conditions;
        RuleSet rules;
        Answer answer;
    };
    // Bounds on memory: the texts kept before the memo is emptied, and the
    // answers kept per text.
    static constexpr std::size_t maxTexts = 1 << 14;
    static constexpr std::size_t maxEntriesPerText = 8;
    std::unordered_map<std::string, std::vector<Entry>, text::Hash, std::equal_to<>> known_;
};

} // namespace vx
