#include "core/TextMemo.h"

#include <functional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "core/RuleSwitch.h"

namespace vx {
namespace {

// Ten per byte, plus the condition, plus 100 while year inference is off.
int made(std::string_view text, int condition) {
    return static_cast<int>(text.size()) * 10 + condition +
           (RuleSwitch::isRuleEnabled(Rule::yearInference) ? 0 : 100);
}

TEST(TextMemo, AsksOncePerTextConditionsAndRules) {
    TextMemo<int, int> memo;
    int asked = 0;
    const auto answer = [&](std::string_view text, int condition) {
        return memo.answer(text, condition, [&] {
            ++asked;
            return made(text, condition);
        });
    };
    struct Step {
        std::string_view text;
        int condition;
        bool yearInferenceOff;
        int expected;
        int askedAfter;
    };
    const Step steps[] = {
        {"ab", 1, false, 21, 1},  {"ab", 1, false, 21, 1}, {"ab", 2, false, 22, 2},
        {"abc", 1, false, 31, 3}, {"ab", 1, true, 121, 4}, {"ab", 1, true, 121, 4},
        {"ab", 1, false, 21, 4},  {"ab", 2, true, 122, 5}, {"abc", 1, false, 31, 5},
    };
    for (const Step& step : steps) {
        const int got =
            step.yearInferenceOff
                ? RuleSwitch::withRulesOff({Rule::yearInference},
                                           [&] { return answer(step.text, step.condition); })
                : answer(step.text, step.condition);
        EXPECT_EQ(got, step.expected) << step.text << " " << step.condition;
        EXPECT_EQ(asked, step.askedAfter) << step.text << " " << step.condition;
    }
}

// A question may ask the memo about other texts: the memo grows (and is
// rehashed) while the outer question is being answered.
TEST(TextMemo, AQuestionMayAskTheMemoAgain) {
    TextMemo<int> memo;
    std::function<int(std::string_view)> length = [&](std::string_view text) {
        return memo.answer(text, [&] { return text.empty() ? 0 : 1 + length(text.substr(1)); });
    };
    EXPECT_EQ(length(std::string(500, 'x')), 500);
    EXPECT_EQ(length("xxxx"), 4);
}

// More texts than it keeps: emptied on the way, and every answer still right.
TEST(TextMemo, GivesTheRightAnswerPastItsBound) {
    TextMemo<int, int> memo;
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < 40'000; ++i) {
            const std::string text(static_cast<std::size_t>(i % 97), 'x');
            const std::string key = std::to_string(i) + text;
            ASSERT_EQ(memo.answer(key, i % 3, [&] { return made(key, i % 3); }), made(key, i % 3));
        }
}

} // namespace
} // namespace vx
