#include "ocr/ReadingAgreement.h"

#include <algorithm>
#include <optional>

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
        if (!(wider > 0) || overlap < 0.6 * wider)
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
    for (auto& word : words) {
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
        if (disagree(word.text, other->text))
            word.alternatives = std::vector<std::string>{other->text};
    }
    return words;
}

} // namespace vx::ReadingAgreement
