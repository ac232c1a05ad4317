#include "grid/RotatedText.h"

#include <algorithm>

#include "core/RuleSwitch.h"
#include "grid/CellText.h"
#include "platform/text/Text.h"

namespace vx::RotatedText {
namespace {

// Heights are multiples of the median height m of the fragments of more than
// one character. The reasons for the values are not recorded.

// The fewest fragments of more than one character needed to detect anything.
constexpr std::size_t fewestWords = 8;
// A seed word, or a fragment grown onto one, is taller than this.
constexpr double tallFactor = 1.8;
// A stacked capital (one or two capital letters) is taller than this, and
// counts only when more than mostLoneCapitals of them are found.
constexpr double stackedCapitalFactor = 2.5;
constexpr int mostStackedCharacters = 2;
constexpr int mostLoneCapitals = 2;
// A seed word has at least seedCharacters characters and a width per
// character below narrowRatio of its height, or below narrowRatioVeryTall
// when it is also taller than veryTallFactor.
constexpr double veryTallFactor = 4;
constexpr int seedCharacters = 3;
constexpr double narrowRatio = 0.18;
constexpr double narrowRatioVeryTall = 0.22;
// A fragment grows onto a member when they overlap or touch within this share
// of the smaller height across and of the smaller width along.
constexpr double neighbourShare = 0.5;
// Word-like text: shorter than this, or with at least wordLetters letters.
constexpr int shortWordCharacters = 3;
constexpr int wordLetters = 2;

bool isStackedCapitalText(std::string_view value) {
    std::string compact;
    for (std::size_t offset = 0; offset < value.size();) {
        const char32_t c = text::detail::decodeAt(value, offset);
        if (!text::isWhiteSpace(c))
            text::appendUtf8(compact, c);
    }
    const auto characters = text::graphemes(compact);
    if (characters.empty() || characters.size() > mostStackedCharacters)
        return false;
    for (const auto character : characters) {
        const std::u32string scalars = text::toScalars(character);
        if (!std::all_of(scalars.begin(), scalars.end(),
                         [](char32_t c) { return text::isUppercase(c); }))
            return false;
    }
    return true;
}

bool touchesAcross(const BoundingBox& member, const BoundingBox& box) {
    const double horizontal = std::min(member.maxX(), box.maxX()) - std::max(member.x, box.x);
    const double vertical = std::min(member.maxY(), box.maxY()) - std::max(member.y, box.y);
    const bool offset = member.midY() < box.y || member.midY() > box.maxY() ||
                        box.midY() < member.y || box.midY() > member.maxY();
    return horizontal >= -neighbourShare * std::min(member.height, box.height) && vertical >= 0 &&
           horizontal < neighbourShare * std::min(member.width, box.width) && offset;
}

} // namespace

bool isWordLikeText(std::string_view value) {
    if (CellText::isDateLikeText(value) || CellText::isAmountText(value) ||
        CellText::isTimeText(value))
        return false;
    int digits = 0;
    int letters = 0;
    for (std::size_t offset = 0; offset < value.size();) {
        const char32_t c = text::detail::decodeAt(value, offset);
        if (text::isNumeric(c))
            ++digits;
        else if (text::isLetter(c))
            ++letters;
    }
    if (digits > 0 && digits >= letters)
        return false;
    return text::graphemeCount(value) < shortWordCharacters || letters >= wordLetters;
}

std::set<std::size_t> rotatedFragmentIndices(const std::vector<TextFragment>& fragments) {
    std::vector<int> lengths;
    std::vector<double> heights;
    for (const auto& fragment : fragments) {
        lengths.push_back(text::graphemeCount(fragment.text));
        if (lengths.back() > 1)
            heights.push_back(fragment.bbox().height);
    }
    if (heights.size() < fewestWords)
        return {};
    std::stable_sort(heights.begin(), heights.end());
    const double median = heights[heights.size() / 2];

    std::set<std::size_t> rotated;
    for (std::size_t i = 0; i < fragments.size(); ++i) {
        const BoundingBox& box = fragments[i].bbox();
        if (lengths[i] < seedCharacters || !(box.height > tallFactor * median) ||
            !(box.height > 0) || !isWordLikeText(fragments[i].text))
            continue;
        const double ratio = box.width / box.height / lengths[i];
        if (ratio < narrowRatio ||
            (ratio < narrowRatioVeryTall && box.height > veryTallFactor * median))
            rotated.insert(i);
    }
    std::vector<std::size_t> capitals;
    for (std::size_t i = 0; i < fragments.size(); ++i)
        if (fragments[i].bbox().height > stackedCapitalFactor * median &&
            isStackedCapitalText(fragments[i].text))
            capitals.push_back(i);
    if (capitals.size() > mostLoneCapitals)
        rotated.insert(capitals.begin(), capitals.end());
    // A stamp set across the page whose letters stand in the text layer one by
    // one, each far taller than the body text: letters of either case count.
    if (RuleSwitch::isRuleEnabled(Rule::loneStampLetters)) {
        std::vector<std::size_t> letters;
        for (std::size_t i = 0; i < fragments.size(); ++i) {
            const std::u32string scalars = text::toScalars(fragments[i].text);
            if (lengths[i] == 1 && scalars.size() == 1 && text::isLetter(scalars.front()) &&
                fragments[i].bbox().height > veryTallFactor * median)
                letters.push_back(i);
        }
        if (letters.size() > mostLoneCapitals)
            rotated.insert(letters.begin(), letters.end());
    }

    // Growth: tall words that touch a marked word across its line join it.
    // Touching is symmetric and the set only grows, so the words that join
    // are those reachable from the seeds, found once each from a work list.
    std::vector<std::size_t> eligible;
    for (std::size_t i = 0; i < fragments.size(); ++i)
        if (!rotated.contains(i) && fragments[i].bbox().height > tallFactor * median &&
            isWordLikeText(fragments[i].text))
            eligible.push_back(i);
    std::vector<std::size_t> work(rotated.begin(), rotated.end());
    while (!work.empty() && !eligible.empty()) {
        const BoundingBox member = fragments[work.back()].bbox();
        work.pop_back();
        std::erase_if(eligible, [&](std::size_t i) {
            if (!touchesAcross(member, fragments[i].bbox()))
                return false;
            rotated.insert(i);
            work.push_back(i);
            return true;
        });
    }
    return rotated;
}

std::vector<TextFragment> removeRotatedFragments(std::vector<TextFragment> fragments,
                                                 double aspectRatio) {
    std::vector<TextFragment> measured = fragments;
    for (auto& fragment : measured) {
        fragment.provenance.bbox.x *= aspectRatio;
        fragment.provenance.bbox.width *= aspectRatio;
    }
    for (const std::size_t index : rotatedFragmentIndices(measured))
        fragments[index].role = TextRole::watermark;
    return fragments;
}

} // namespace vx::RotatedText
