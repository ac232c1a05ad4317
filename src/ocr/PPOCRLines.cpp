/*
 * Cuts recognised text lines into word fragments and combines such readings with fragments from
 * elsewhere. ppocrLinesToFragments estimates a box for each word from its line's geometry;
 * uncoveredPPOCRLines picks out lines that no existing fragment lies in; attachPPOCRAlternatives
 * records differing readings of numbers beside the existing text. The functions share no state,
 * but all compare boxes directly, so lines and fragments must use the same page coordinates.
 */
#include "ocr/PPOCRLines.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/text/Text.h"

namespace vx {

namespace {

// One numeric character is enough: "A4" passes, "Total" does not.
bool hasNumber(std::string_view textValue) {
    for (const char32_t c : text::ScalarsOf(textValue)) {
        if (text::isNumeric(c))
            return true;
    }
    return false;
}

// A line's ends are inset by at most this share of its width. Reason for the
// value not recorded.
constexpr double largestInsetShare = 0.4;
// A line no fragment covers is added when read with at least this confidence
// and holding at least fewestUncoveredLetters letters or digits. Reasons for
// the values not recorded.
constexpr double fewestUncoveredConfidence = 0.7;
constexpr int fewestUncoveredLetters = 2;

} // namespace

void to_json(Json& json, const PPOCRLine& line) {
    json = Json::object();
    json::put(json, "text", line.text);
    json::put(json, "confidence", line.confidence);
    json::put(json, "box", line.box);
    json::putOptional(json, "charX", line.charX);
    json::putOptional(json, "slope", line.slope);
    json::putOptional(json, "textHeight", line.textHeight);
}

// The length of charX is not compared with the text here; ppocrLinesToFragments does that before
// using it.
void from_json(const Json& json, PPOCRLine& line) {
    json::expectObject(json, "a PP-OCR line");
    line.text = json::required<std::string>(json, "text");
    line.confidence = json::required<double>(json, "confidence");
    line.box = json::required<BoundingBox>(json, "box");
    line.charX = json::optional<std::vector<double>>(json, "charX");
    line.slope = json::optional<double>(json, "slope");
    line.textHeight = json::optional<double>(json, "textHeight");
}

// Words are runs between single-space graphemes, so repeated, leading and trailing spaces yield no
// empty fragments. Horizontal positions come from charX when it is usable, otherwise from each
// word's share of the line's characters.
std::vector<TextFragment> ppocrLinesToFragments(const std::vector<PPOCRLine>& lines, int page,
                                                double aspectRatio, double insetRatio) {
    std::vector<TextFragment> fragments;
    for (const auto& line : lines) {
        const double x = line.box.x;
        const double y = line.box.y;
        const double w = line.box.width;
        const double h = line.box.height;
        const auto characters = text::graphemes(line.text);
        const int count = static_cast<int>(characters.size());
        const auto isSpace = [&](int i) { return characters[static_cast<std::size_t>(i)] == " "; };
        // Dividing by the aspect ratio turns a height into the units of a width. With h 0.02,
        // insetRatio 0.5 and aspect ratio 0.8 the inset is 0.0125. The cap at 0.4 of the width
        // keeps the two ends from crossing on short lines.
        const double inset =
            std::min(largestInsetShare * w, insetRatio * h / std::max(aspectRatio, 1e-6));
        const double left = x + inset;
        const double right = std::max(left, x + w - inset);
        std::optional<double> pitch;
        // Positions are indexed by grapheme, so a list of another length would place words
        // wrongly; such a line falls back to proportional placement.
        if (line.charX && static_cast<int>(line.charX->size()) == count) {
            std::vector<double> steps;
            for (int i = 1; i < count; ++i) {
                // Steps into or out of a space would mix word gaps into the character pitch.
                if (isSpace(i) || isSpace(i - 1))
                    continue;
                const double step = (*line.charX)[static_cast<std::size_t>(i)] -
                                    (*line.charX)[static_cast<std::size_t>(i - 1)];
                if (step > 0)
                    steps.push_back(step);
            }
            if (!steps.empty()) {
                std::sort(steps.begin(), steps.end());
                // The median resists a stray wide gap: of 0.010, 0.011, 0.012 and 0.030 it takes
                // 0.012. With no usable step, as in a line of single-letter words, pitch stays
                // empty.
                pitch = steps[steps.size() / 2];
            }
        }
        int start = 0;
        while (start < count) {
            if (isSpace(start)) {
                ++start;
                continue;
            }
            int end = start;
            while (end < count && !isSpace(end))
                ++end;
            double wordLeft = 0;
            double wordRight = 0;
            if (pitch) {
                // Positions are treated as character centres, hence half a pitch outwards: centres
                // 0.30 and 0.32 with pitch 0.02 span 0.29 to 0.33. Both edges stay within the line
                // box, whose width must not be negative.
                wordLeft = std::clamp((*line.charX)[static_cast<std::size_t>(start)] - *pitch / 2,
                                      x, x + w);
                wordRight = std::max(
                    wordLeft,
                    std::min((*line.charX)[static_cast<std::size_t>(end - 1)] + *pitch / 2, x + w));
            } else {
                // Spaces count as characters too. For "AB CD" between 0.1 and 0.6, AB gets 0.1 to
                // 0.3 and CD 0.4 to 0.6.
                const double denominator = std::max(count, 1);
                wordLeft = left + (right - left) * start / denominator;
                wordRight = left + (right - left) * end / denominator;
            }
            double top = y;
            double height = h;
            // The box around a sloping line is taller than its text, so the word takes the text
            // height and its centre follows the slope from the box centre. With that centre at
            // (0.5, 0.43), slope 0.05 and text height 0.02, a word centred at 0.7 has its middle
            // at 0.44 and top at 0.43.
            if (line.slope && line.textHeight) {
                height = std::min(h, *line.textHeight);
                top = (y + h / 2) + *line.slope * ((wordLeft + wordRight) / 2 - (x + w / 2)) -
                      height / 2;
            }
            std::string word;
            for (int i = start; i < end; ++i)
                word += characters[static_cast<std::size_t>(i)];
            TextFragment fragment;
            fragment.text = std::move(word);
            // Each word inherits the confidence of its whole line.
            fragment.provenance =
                Provenance(page, BoundingBox{wordLeft, top, wordRight - wordLeft, height},
                           TextSource::ocr, line.confidence);
            fragments.push_back(std::move(fragment));
            start = end;
        }
    }
    return fragments;
}

std::vector<PPOCRLine> uncoveredPPOCRLines(const std::vector<PPOCRLine>& lines,
                                           const std::vector<TextFragment>& fragments) {
    std::vector<PPOCRLine> result;
    for (const auto& line : lines) {
        // Written as a negation so that a NaN confidence is rejected as well.
        if (!(line.confidence >= fewestUncoveredConfidence))
            continue;
        int lettersOrNumbers = 0;
        for (const char32_t c : text::ScalarsOf(line.text)) {
            if (text::isLetter(c) || text::isNumeric(c))
                ++lettersOrNumbers;
        }
        if (lettersOrNumbers < fewestUncoveredLetters)
            continue;
        // One fragment centred inside the line is enough to cover it, even if the line's other
        // words have no fragment.
        const bool covered =
            std::any_of(fragments.begin(), fragments.end(), [&](const TextFragment& fragment) {
                const auto& b = fragment.bbox();
                return line.box.contains(b.x + b.width / 2, b.y + b.height / 2);
            });
        if (!covered)
            result.push_back(line);
    }
    return result;
}

// Only adds a second reading; the fragment's own text stays. A fragment "1,284" under a word
// "1,234" gets "1,234" as its alternative.
std::vector<TextFragment> attachPPOCRAlternatives(std::vector<TextFragment> fragments,
                                                  const std::vector<TextFragment>& words) {
    // Points into `words`, which must stay unchanged while the pointers are in use.
    std::vector<const TextFragment*> candidates;
    for (const auto& word : words) {
        if (hasNumber(word.text))
            candidates.push_back(&word);
    }
    for (auto& fragment : fragments) {
        if (!hasNumber(fragment.text))
            continue;
        const auto& b = fragment.bbox();
        const double centerX = b.x + b.width / 2;
        const double centerY = b.y + b.height / 2;
        const TextFragment* chosen = nullptr;
        double bestDistance = std::numeric_limits<double>::infinity();
        for (const auto* candidate : candidates) {
            const auto& c = candidate->bbox();
            if (!c.contains(centerX, centerY))
                continue;
            // The candidate's middle may lie at most one fragment height from the fragment's own.
            // For y 0.50 and height 0.02 that allows 0.49 to 0.53, so a tall box from 0.48 to
            // 0.60, with its middle at 0.54, is rejected although it contains the centre.
            const double candidateMidY = c.y + c.height / 2;
            if (candidateMidY < b.y - b.height / 2 || candidateMidY > b.y + b.height + b.height / 2)
                continue;
            const double distance = std::abs(c.x + c.width / 2 - centerX);
            // On equal distances the earlier word wins.
            if (distance < bestDistance) {
                bestDistance = distance;
                chosen = candidate;
            }
        }
        // Replaces any alternatives already there; an identical reading leaves them as they were.
        if (chosen != nullptr && chosen->text != fragment.text)
            fragment.alternatives = std::vector<std::string>{chosen->text};
    }
    return fragments;
}

} // namespace vx
