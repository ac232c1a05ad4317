#include "ocr/ReadingAgreement.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "core/StatementDate.h"
#include "platform/text/Text.h"

namespace vx::ReadingAgreement {

namespace {

// The word case-folded, without the punctuation and symbols at its ends.
std::string core(std::string_view word) {
    const auto trimmed = text::trim(word, [](char32_t c) { return !text::isLetterOrDigit(c); });
    return text::caseFolded(trimmed);
}

// The recogniser's word when it differs from the PP-OCR word only where it
// holds characters the PP-OCR reader cannot emit; none otherwise.
std::optional<std::string> unreadableBy(const std::string& own, const std::string& other,
                                        const std::unordered_set<std::string>& readable) {
    const std::string ownNfc = text::nfc(own);
    const auto ownCharacters = text::graphemes(ownNfc);
    const std::string otherNfc = text::nfc(other);
    const auto otherCharacters = text::graphemes(otherNfc);
    if (ownCharacters.size() != otherCharacters.size())
        return std::nullopt;
    bool differs = false;
    for (std::size_t i = 0; i < ownCharacters.size(); ++i) {
        if (ownCharacters[i] == otherCharacters[i])
            continue;
        if (readable.contains(std::string(otherCharacters[i])))
            return std::nullopt;
        differs = true;
    }
    if (!differs)
        return std::nullopt;
    return otherNfc;
}

// The recogniser's word when it is the PP-OCR word with accents or umlauts
// the PP-OCR reading lacks: the reader, trained mostly on other scripts,
// drops such marks far more often than the recogniser invents them.
std::optional<std::string> withMarks(const std::string& own, const std::string& other) {
    const std::string bare = text::withoutDiacritics(other);
    if (bare == other || text::withoutDiacritics(own) != own || bare != own)
        return std::nullopt;
    return text::nfc(other);
}

// Whether `own` differs from `other` only where `other` holds a marked letter
// and `own` a plain one: the PP-OCR reader, short of such letters, reads a
// marked capital as some other plain letter ("Oberweisung" for "Überweisung").
bool differsOnlyAtMarks(const std::string& own, const std::string& other) {
    const std::string otherNfc = text::nfc(other);
    const auto ownCharacters = text::graphemes(own);
    const auto otherCharacters = text::graphemes(otherNfc);
    if (ownCharacters.size() != otherCharacters.size() || text::withoutDiacritics(own) != own)
        return false;
    bool differs = false;
    for (std::size_t i = 0; i < ownCharacters.size(); ++i) {
        const std::string_view mine = ownCharacters[i];
        const std::string_view theirs = otherCharacters[i];
        if (mine == theirs)
            continue;
        const auto isLetter = [](std::string_view character) {
            const std::u32string scalars = text::toScalars(character);
            return !scalars.empty() && text::isLetter(scalars.front());
        };
        if (!isLetter(mine) || !isLetter(theirs) || text::withoutDiacritics(theirs) == theirs)
            return false;
        differs = true;
    }
    return differs;
}

// The number of characters to insert, delete or replace to turn one word
// into the other, letter case aside.
std::size_t characterEdits(std::string_view a, std::string_view b) {
    const std::string aFolded = text::caseFolded(a);
    const std::string bFolded = text::caseFolded(b);
    const auto from = text::graphemes(aFolded);
    const auto to = text::graphemes(bFolded);
    std::vector<std::size_t> row(to.size() + 1);
    for (std::size_t j = 0; j <= to.size(); ++j)
        row[j] = j;
    for (std::size_t i = 1; i <= from.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= to.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min(
                {above + 1, row[j - 1] + 1, diagonal + (from[i - 1] == to[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[to.size()];
}

// Two readings are near when they differ by one character, or by one in this
// many. Reason for the value not recorded.
constexpr int charactersPerEdit = 3;

// Whether two readings of one word are near enough to be the same printed
// word: one character differs, or at most one in three.
bool nearReadings(std::string_view a, std::string_view b) {
    const auto longer = static_cast<std::size_t>(std::max(
        text::graphemeCount(text::caseFolded(a)), text::graphemeCount(text::caseFolded(b))));
    return characterEdits(a, b) <= std::max<std::size_t>(1, longer / charactersPerEdit);
}

// A word stands beside another on its line within this many character widths;
// boxes cut from one line's character steps may overlap by up to
// touchingOverlap of a character. Reasons for the values not recorded.
constexpr int besideCharacters = 2;
constexpr double touchingOverlap = 0.5;

// The words printed beside words[index] on its line, nearest first, up to
// two on the side `step` (-1 left, +1 right) points to: each one's vertical
// centre within the word's box and its gap to the word before it under two
// character widths, as between the day, month and year of a date.
std::vector<std::size_t> besideOnTheLine(const std::vector<TextFragment>& words, std::size_t index,
                                         int step) {
    // A date spans at most the word and two more on either side.
    constexpr int farthest = 2;
    std::vector<std::size_t> found;
    const auto characterWidth = [](const TextFragment& word) {
        return word.bbox().width / std::max(text::graphemeCount(word.text), 1);
    };
    const BoundingBox line = words[index].bbox();
    std::size_t from = index;
    while (static_cast<int>(found.size()) < farthest) {
        const BoundingBox& b = words[from].bbox();
        std::optional<std::size_t> nearest;
        double nearestGap = 0;
        for (std::size_t i = 0; i < words.size(); ++i) {
            const BoundingBox& c = words[i].bbox();
            const double centreY = c.y + c.height / 2;
            if (i == from || centreY < line.y || centreY > line.y + line.height)
                continue;
            const double gap = step < 0 ? b.x - (c.x + c.width) : c.x - (b.x + b.width);
            const double reach =
                besideCharacters * std::max(characterWidth(words[from]), characterWidth(words[i]));
            // Boxes cut from one line's character steps may touch or overlap a little.
            if (gap < -touchingOverlap * characterWidth(words[i]) || gap > reach)
                continue;
            if (!nearest || gap < nearestGap) {
                nearest = i;
                nearestGap = gap;
            }
        }
        if (!nearest || std::find(found.begin(), found.end(), *nearest) != found.end() ||
            *nearest == index)
            break;
        found.push_back(*nearest);
        from = *nearest;
    }
    return found;
}

bool isADate(const std::string& cell) {
    return StatementDate::parseStatementDate(cell, false, std::nullopt) ||
           StatementDate::parseStatementDate(cell, true, std::nullopt);
}

// A day is printed with at most this many digits.
constexpr int longestDay = 2;

// A day glued to its month inside a description ("02JUL", "2Jul"): one or two
// digits directly followed by a month name.
bool isGluedDayAndMonth(const std::string& word) {
    const auto digits = static_cast<std::size_t>(
        std::find_if(word.begin(), word.end(),
                     [](unsigned char c) { return std::isdigit(c) == 0; }) -
        word.begin());
    if (digits == 0 || digits > longestDay || digits == word.size())
        return false;
    const auto first = static_cast<unsigned char>(word[digits]);
    return (std::isalpha(first) != 0 || first >= 0x80) &&
           isADate(word.substr(0, digits) + " " + word.substr(digits));
}

// The words printed beside one word on its line (`besideOnTheLine` both ways).
struct Neighbours {
    std::vector<std::size_t> left;
    std::vector<std::size_t> right;
};

// Whether `reading`, standing for the word between `beside`, reads as a date
// alone or with the words beside it: a span of at most three words holding it.
bool makesADate(const Neighbours& beside, const std::vector<std::string>& texts,
                const std::string& reading) {
    if (isGluedDayAndMonth(reading))
        return true;
    const auto& left = beside.left;
    const auto& right = beside.right;
    // A date is printed as at most three words (day, month, year).
    constexpr std::size_t longestDate = 3;
    for (std::size_t before = 0; before <= left.size(); ++before) {
        for (std::size_t after = 0; after <= right.size() && before + 1 + after <= longestDate;
             ++after) {
            std::vector<std::string> span;
            for (std::size_t k = before; k > 0; --k)
                span.push_back(texts[left[k - 1]]);
            span.push_back(reading);
            for (std::size_t k = 0; k < after; ++k)
                span.push_back(texts[right[k]]);
            if (isADate(text::joined(span, " ")))
                return true;
        }
    }
    return false;
}

// Two readings' boxes hold the same word when they overlap by at least this
// share of the wider. Reason for the value not recorded.
constexpr double sameWordOverlap = 0.6;

} // namespace

const TextFragment* counterpart(const TextFragment& word, const std::vector<TextFragment>& others) {
    const auto& b = word.bbox();
    const TextFragment* best = nullptr;
    double bestOverlap = 0;
    for (const auto& other : others) {
        const auto& c = other.bbox();
        const double centreY = c.y + c.height / 2;
        if (centreY < b.y || centreY > b.y + b.height)
            continue;
        const double overlap = std::min(b.x + b.width, c.x + c.width) - std::max(b.x, c.x);
        const double wider = std::max(b.width, c.width);
        if (!(wider > 0) || overlap < sameWordOverlap * wider)
            continue;
        if (overlap > bestOverlap) {
            bestOverlap = overlap;
            best = &other;
        }
    }
    return best;
}

bool disagree(std::string_view a, std::string_view b) {
    return core(a) != core(b);
}

std::vector<TextFragment> reconcile(std::vector<TextFragment> words,
                                    const std::vector<TextFragment>& recognised,
                                    const std::unordered_set<std::string>& readable) {
    // The PP-OCR readings as they came, for the words beside a word.
    std::vector<std::string> texts;
    texts.reserve(words.size());
    for (const auto& word : words)
        texts.push_back(word.text);
    for (std::size_t index = 0; index < words.size(); ++index) {
        TextFragment& word = words[index];
        const TextFragment* other = counterpart(word, recognised);
        if (!other || other->text == word.text)
            continue;
        auto taken = unreadableBy(word.text, other->text, readable);
        if (!taken)
            taken = withMarks(word.text, other->text);
        if (taken) {
            word.text = std::move(*taken);
            continue;
        }
        // A letter of the word stays in doubt: the recogniser's reading is
        // the likelier one, and the PP-OCR reading stays as the alternative.
        if (differsOnlyAtMarks(word.text, other->text)) {
            word.alternatives = std::vector<std::string>{word.text};
            word.text = text::nfc(other->text);
            continue;
        }
        if (!disagree(word.text, other->text))
            continue;
        // A date whose month or digit one reader garbled ("16 ul 24"): the
        // reading that makes the cell a date is taken, the other kept.
        const std::string theirs = text::nfc(other->text);
        const auto takesTheirs = [&] {
            if (!nearReadings(word.text, theirs))
                return false;
            const Neighbours beside{besideOnTheLine(words, index, -1),
                                    besideOnTheLine(words, index, +1)};
            return makesADate(beside, texts, theirs) && !makesADate(beside, texts, word.text);
        };
        if (takesTheirs()) {
            word.alternatives = std::vector<std::string>{word.text};
            word.text = theirs;
            continue;
        }
        word.alternatives = std::vector<std::string>{other->text};
    }
    return words;
}

} // namespace vx::ReadingAgreement
