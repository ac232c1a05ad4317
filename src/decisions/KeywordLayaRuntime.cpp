/*
 * Scores options by word overlap with the context instead of running a model. Both the context and
 * the option texts go through the same splitting and lower-casing, so the comparison ignores case
 * and punctuation.
 */
#include "decisions/KeywordLayaRuntime.h"

#include <unordered_set>

#include "platform/text/Text.h"
#include "platform/text/UnicodeProperties.h"

namespace vx {

namespace {

bool isWordCharacter(std::string_view grapheme) {
    std::size_t offset = 0;
    const char32_t first = text::detail::decodeAt(grapheme, offset);
    return text::isAlphabetic(first) || text::hasNumericType(first);
}

} // namespace

std::vector<std::string> KeywordLayaRuntime::words(std::string_view text) {
    const std::string lowered = text::lowercased(text);
    std::vector<std::string> result;
    std::string current;
    for (const auto grapheme : text::graphemes(lowered)) {
        if (isWordCharacter(grapheme)) {
            // Letters and digits both extend a word, so "Row2: total" gives "row2" and "total".
            current += grapheme;
        } else if (!current.empty()) {
            result.push_back(std::move(current));
            current.clear();
        }
    }
    // Text that ends inside a word has no separator to close it.
    if (!current.empty())
        result.push_back(std::move(current));
    return result;
}

std::vector<double> KeywordLayaRuntime::scoreOptions(std::string_view state, std::string_view,
                                                     const std::vector<std::string>& options,
                                                     std::stop_token) {
    const auto contextWords = words(state);
    const std::unordered_set<std::string> context(contextWords.begin(), contextWords.end());
    std::vector<double> scores;
    scores.reserve(options.size());
    double sum = 0;
    for (const auto& option : options) {
        // The base share keeps the sum above zero when no word matches. With two matches against
        // none, the scores 2.1 and 0.1 become about 0.955 and 0.045.
        double score = 0.1;
        for (const auto& word : words(option)) {
            if (context.contains(word))
                score += 1;
        }
        scores.push_back(score);
        sum += score;
    }
    for (auto& score : scores)
        score /= sum;
    return scores;
}

} // namespace vx
