#include "ocr/WordSpaces.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>

#include "core/RuleSwitch.h"
#include "ocr/InkDetector.h"
#include "platform/text/Regex.h"
#include "platform/text/Text.h"

namespace vx::WordSpaces {

namespace {

// A gap this wide (in text heights) between two characters is a space...
constexpr double spaceBlank = 0.33;
// ...and between two digits only this wide, one step further apart than usual.
constexpr double digitSpaceBlank = 0.45;
// A blank narrower than this share of two words' boxes (about a fifth of an
// em; the space of a proportional face is a quarter em or more) parts no words.
constexpr double figureBreakBlank = 0.25;
// A row of a line's crop holds ink when at least one column in this many is
// inked: specks and the edges of neighbouring lines stay out. Reason for the
// value not recorded.
constexpr int columnsPerInkedColumn = 100;

bool isSpace(std::string_view character) {
    const auto scalars = text::toScalars(character);
    return !scalars.empty() && std::all_of(scalars.begin(), scalars.end(), text::isWhiteSpace);
}

bool isLetterOrDigit(std::string_view character) {
    const auto scalars = text::toScalars(character);
    return !scalars.empty() && text::isLetterOrDigit(scalars.front());
}

bool isDigit(std::string_view character) {
    const auto scalars = text::toScalars(character);
    return !scalars.empty() && text::isDecimalDigit(scalars.front());
}

// Letters and signs drawn as one thin stroke (and the recogniser's usual
// reading of a misread digit one): the paper beside them is wide.
bool isThinStroke(std::string_view character) {
    return character == "I" || character == "|" || character == "!";
}

// Amounts ("1,234.56", "(412.16)", "1.234,56-", "$885.98") and numeric dates
// ("12/15", "02-07-2024", "07.11.", "2024-01-02") that read as one token. A
// day and month with their points come first, with the year when one
// follows: read as an amount, "01.01" of "01.01.2024" would leave a space
// free before the year's point. (The hour of "03.04.16:30" is no year.)
const text::Regex& tokenPattern() {
    static const text::Regex pattern(
        "\\d{1,2}[/.\\-]\\d{1,2}[/.\\-](?:\\d{4}(?!\\d)|\\d{2}(?![\\d:]))?"
        "|[-+(\\x{2212}]?[$\\x{a3}\\x{20ac}]?(?:\\d{1,3}(?:[,.'\\x{2019}]\\d{3})+(?:[.,]\\d{1,2})?"
        "|\\d+[.,]\\d{2})\\)?-?"
        "|\\d{1,4}[/.\\-]\\d{1,2}(?:[/.\\-]\\d{2,4})?\\.?");
    return pattern;
}

struct Span {
    std::size_t begin = 0; // first character
    std::size_t end = 0;   // one past the last
};

// The amounts and dates of `text` as character ranges.
std::vector<Span> protectedSpans(std::string_view textValue,
                                 const std::vector<std::string_view>& characters) {
    std::vector<std::size_t> offsets;
    offsets.reserve(characters.size() + 1);
    for (const auto character : characters)
        offsets.push_back(static_cast<std::size_t>(character.data() - textValue.data()));
    offsets.push_back(textValue.size());
    const auto characterAt = [&](std::size_t byte) {
        return static_cast<std::size_t>(std::lower_bound(offsets.begin(), offsets.end(), byte) -
                                        offsets.begin());
    };
    std::vector<Span> spans;
    for (const auto& match : tokenPattern().allMatches(textValue))
        spans.push_back({characterAt(match.range.begin), characterAt(match.range.end)});
    return spans;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

bool isAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

// The marks inside a figure at which a recogniser may break it.
bool isFigureMark(char c) {
    return c == '.' || c == ',' || c == '/' || c == '\'';
}

// Whether two words meet at a figure's mark: a digit and then the mark with a
// digit after it, or a digit and the mark and then a digit.
bool meetAtMark(std::string_view left, std::string_view right) {
    if (left.empty() || right.empty())
        return false;
    if (isAsciiDigit(left.back()))
        return right.size() >= 2 && isFigureMark(right[0]) && isAsciiDigit(right[1]);
    return left.size() >= 2 && isFigureMark(left.back()) && isAsciiDigit(left[left.size() - 2]) &&
           isAsciiDigit(right.front());
}

// Whether an amount or a date of `joined` reads across its byte `at`.
bool figureAcross(std::string_view joined, std::size_t at) {
    const auto matches = tokenPattern().allMatches(joined);
    return std::any_of(matches.begin(), matches.end(), [at](const auto& match) {
        return match.range.begin < at && at < match.range.end;
    });
}

// Whether `right` stands on the line of `left`, to its right: their heights
// alike and their middles within a quarter of the smaller one.
bool followsOnLine(const BoundingBox& left, const BoundingBox& right) {
    const double height = std::min(left.height, right.height);
    return height > 0 && std::max(left.height, right.height) <= 1.5 * height &&
           std::fabs(left.midY() - right.midY()) <= 0.25 * height && right.x > left.x;
}

BoundingBox unionOf(const BoundingBox& a, const BoundingBox& b) {
    const double x = std::min(a.x, b.x);
    const double y = std::min(a.y, b.y);
    return {x, y, std::max(a.x + a.width, b.x + b.width) - x,
            std::max(a.y + a.height, b.y + b.height) - y};
}

} // namespace

std::vector<std::size_t> breaksFromSteps(std::span<const std::string_view> characters,
                                         std::span<const double> steps,
                                         std::span<const double> blanks) {
    const std::size_t count = characters.size();
    if (count < 2 || steps.size() != count || blanks.size() + 1 != count)
        return {};
    std::vector<double> pitches;
    for (std::size_t i = 1; i < count; ++i) {
        if (isLetterOrDigit(characters[i - 1]) && isLetterOrDigit(characters[i]) &&
            steps[i] > steps[i - 1])
            pitches.push_back(steps[i] - steps[i - 1]);
    }
    if (pitches.empty())
        return {};
    const double pitch = median(std::move(pitches));
    std::vector<std::size_t> breaks;
    for (std::size_t i = 1; i < count; ++i) {
        if (isSpace(characters[i - 1]) || isSpace(characters[i]))
            continue;
        const double distance = steps[i] - steps[i - 1];
        const double blank = blanks[i - 1];
        const bool strict = (isDigit(characters[i - 1]) && isDigit(characters[i])) ||
                            isThinStroke(characters[i - 1]) || isThinStroke(characters[i]);
        if (strict ? blank >= digitSpaceBlank && distance >= pitch + 1
                   : blank >= spaceBlank && distance >= pitch)
            breaks.push_back(i);
    }
    return breaks;
}

std::vector<std::size_t> breaksFromWords(const PPOCRLine& line,
                                         const std::vector<TextFragment>& words) {
    const auto characters = text::graphemes(line.text);
    if (!line.charX || line.charX->size() != characters.size() || characters.size() < 2)
        return {};
    const auto& box = line.box;
    std::vector<BoundingBox> onLine;
    for (const auto& word : words) {
        const auto& b = word.bbox();
        const double centreY = b.y + b.height / 2;
        const double centreX = b.x + b.width / 2;
        if (centreY >= box.y && centreY <= box.y + box.height && centreX >= box.x &&
            centreX <= box.x + box.width)
            onLine.push_back(b);
    }
    std::sort(onLine.begin(), onLine.end(),
              [](const BoundingBox& a, const BoundingBox& b) { return a.x < b.x; });
    const auto& x = *line.charX;
    std::vector<std::size_t> breaks;
    for (std::size_t k = 1; k < onLine.size(); ++k) {
        const double gapLeft = onLine[k - 1].x + onLine[k - 1].width;
        const double gapRight = onLine[k].x;
        if (!(gapRight > gapLeft))
            continue;
        // The character boundary inside the gap: the last character left of
        // the gap's right edge must also stand left of its middle, and the
        // next one right of it.
        const double middle = (gapLeft + gapRight) / 2;
        const auto next =
            static_cast<std::size_t>(std::upper_bound(x.begin(), x.end(), middle) - x.begin());
        if (next == 0 || next >= x.size())
            continue;
        if (x[next - 1] <= gapRight && x[next] >= gapLeft)
            breaks.push_back(next);
    }
    return breaks;
}

PPOCRLine withSpaces(PPOCRLine line, std::vector<std::size_t> breaks) {
    const auto characters = text::graphemes(line.text);
    std::sort(breaks.begin(), breaks.end());
    breaks.erase(std::unique(breaks.begin(), breaks.end()), breaks.end());
    const auto spans = protectedSpans(line.text, characters);
    const bool positions = line.charX && line.charX->size() == characters.size();
    std::string textValue;
    std::vector<double> charX;
    std::size_t nextBreak = 0;
    for (std::size_t i = 0; i < characters.size(); ++i) {
        while (nextBreak < breaks.size() && breaks[nextBreak] < i)
            ++nextBreak;
        const bool wanted = nextBreak < breaks.size() && breaks[nextBreak] == i && i > 0;
        const bool free = wanted && !isSpace(characters[i]) && !isSpace(characters[i - 1]) &&
                          std::none_of(spans.begin(), spans.end(), [&](const Span& span) {
                              return span.begin < i && i < span.end;
                          });
        if (free) {
            textValue += ' ';
            if (positions)
                charX.push_back(((*line.charX)[i - 1] + (*line.charX)[i]) / 2);
        }
        textValue += characters[i];
        if (positions)
            charX.push_back((*line.charX)[i]);
    }
    line.text = std::move(textValue);
    if (positions)
        line.charX = std::move(charX);
    return line;
}

std::vector<PPOCRLine> restoreFromWords(std::vector<PPOCRLine> lines,
                                        const std::vector<TextFragment>& words) {
    if (!RuleSwitch::isRuleEnabled(Rule::ocrWordSpaces))
        return lines;
    for (auto& line : lines) {
        auto breaks = breaksFromWords(line, words);
        if (!breaks.empty())
            line = withSpaces(std::move(line), std::move(breaks));
    }
    return lines;
}

std::vector<TextFragment> joinBrokenFigures(std::vector<TextFragment> words, double heightToWidth) {
    if (!(heightToWidth > 0) || !std::isfinite(heightToWidth) || words.size() < 2 ||
        !RuleSwitch::isRuleEnabled(Rule::ocrBrokenFigures))
        return words;
    std::vector<bool> absorbed(words.size(), false);
    for (std::size_t i = 0; i < words.size(); ++i) {
        while (!absorbed[i] && !words[i].text.empty() &&
               (isAsciiDigit(words[i].text.back()) || isFigureMark(words[i].text.back()))) {
            const BoundingBox& left = words[i].bbox();
            std::optional<std::size_t> next;
            for (std::size_t j = 0; j < words.size(); ++j) {
                if (j != i && !absorbed[j] && followsOnLine(left, words[j].bbox()) &&
                    (!next || words[j].bbox().x < words[*next].bbox().x))
                    next = j;
            }
            if (!next)
                break;
            TextFragment& right = words[*next];
            // Both in widths of the page.
            const double gap = right.bbox().x - (left.x + left.width);
            const double height = std::min(left.height, right.bbox().height) * heightToWidth;
            const std::string joined = words[i].text + right.text;
            if (gap >= figureBreakBlank * height || gap < -0.1 * height ||
                !meetAtMark(words[i].text, right.text) ||
                !figureAcross(joined, words[i].text.size()))
                break;
            words[i].text = joined;
            words[i].provenance.bbox = unionOf(left, right.bbox());
            words[i].provenance.confidence =
                std::min(words[i].provenance.confidence, right.provenance.confidence);
            words[i].alternatives.reset();
            absorbed[*next] = true;
        }
    }
    std::vector<TextFragment> kept;
    kept.reserve(words.size());
    for (std::size_t i = 0; i < words.size(); ++i)
        if (!absorbed[i])
            kept.push_back(std::move(words[i]));
    return kept;
}

std::vector<double> blankWidths(std::span<const std::uint8_t> pixels, int width, int height,
                                std::span<const double> centres) {
    std::vector<double> blanks(centres.empty() ? 0 : centres.size() - 1, 0.0);
    if (width < 1 || height < 1 || blanks.empty() ||
        pixels.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
        return blanks;
    const auto w = static_cast<std::size_t>(width);
    const auto h = static_cast<std::size_t>(height);
    std::vector<std::uint8_t> grey(w * h);
    std::array<int, 256> histogram{};
    for (std::size_t i = 0; i < w * h; ++i) {
        const int value = (pixels[4 * i] + pixels[4 * i + 1] + pixels[4 * i + 2]) / 3;
        grey[i] = static_cast<std::uint8_t>(value);
        ++histogram[static_cast<std::size_t>(value)];
    }
    // The paper: the 90th percentile of the grey values; ink is darker than
    // 0.65 of it.
    const std::size_t rank = (w * h - 1) * 9 / 10;
    std::size_t seen = 0;
    int paper = 255;
    for (int value = 0; value < 256; ++value) {
        seen += static_cast<std::size_t>(histogram[static_cast<std::size_t>(value)]);
        if (seen > rank) {
            paper = value;
            break;
        }
    }
    const double threshold = InkDetector::inkShareOfPaper * paper;
    // Rows that hold ink in at least one column in a hundred (specks and the
    // edges of neighbouring lines stay out), and the ink of each column
    // within them.
    std::vector<std::size_t> rowInk(h, 0);
    for (std::size_t row = 0; row < h; ++row)
        for (std::size_t column = 0; column < w; ++column)
            rowInk[row] += grey[row * w + column] < threshold ? 1u : 0u;
    std::size_t top = h;
    std::size_t bottom = 0;
    for (std::size_t row = 0; row < h; ++row) {
        if (rowInk[row] * columnsPerInkedColumn >= w && rowInk[row] > 0) {
            top = std::min(top, row);
            bottom = row;
        }
    }
    if (top > bottom)
        return blanks;
    const double inkHeight = static_cast<double>(bottom - top + 1);
    std::vector<bool> inked(w, false);
    for (std::size_t column = 0; column < w; ++column)
        for (std::size_t row = top; row <= bottom && !inked[column]; ++row)
            inked[column] = grey[row * w + column] < threshold;
    for (std::size_t i = 0; i + 1 < centres.size(); ++i) {
        const double from = std::clamp(std::floor(centres[i]), 0.0, static_cast<double>(w - 1));
        const double to = std::clamp(std::floor(centres[i + 1]), 0.0, static_cast<double>(w - 1));
        std::size_t run = 0;
        std::size_t widest = 0;
        for (auto column = static_cast<std::size_t>(from); column <= static_cast<std::size_t>(to);
             ++column) {
            run = inked[column] ? 0 : run + 1;
            widest = std::max(widest, run);
        }
        blanks[i] = static_cast<double>(widest) / inkHeight;
    }
    return blanks;
}

} // namespace vx::WordSpaces
