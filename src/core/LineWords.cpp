/*
 * Answers what the words of one line say by handing its folded text, or the runs of letters in it,
 * to the lexicon and reading the sign, month or yes-or-no off the result. The instance methods
 * share the text folded at construction and one list of letter runs, split at the first question
 * that needs it. The static amount methods keep no state: they take the amount's own text and go
 * through one helper, endingMarker, differing in the terms they pass, whether a point may follow,
 * and how the marker must be printed.
 */
#include "core/LineWords.h"

#include <algorithm>

#include "platform/text/Text.h"

namespace vx {

using Lexicon::Term;

LineWords::LineWords(std::string_view text)
    : text_(text) {}

// The first call splits and stores; later calls return the same vector, which lives as long as the
// object. A text without letters stores an empty vector, so it is not split again.
const std::vector<std::string>& LineWords::letterRuns() const {
    if (!letterRuns_) {
        letterRuns_.emplace();
        for (const std::string_view run : text::wordRuns(folded(), text::isLetter))
            letterRuns_->emplace_back(run);
    }
    return *letterRuns_;
}

bool LineWords::holdsWordOf(Term term) const {
    const auto& words = letterRuns();
    return std::any_of(words.begin(), words.end(),
                       [term](const std::string& word) { return Lexicon::isWord(term, word); });
}

// Asks with the whole text, not the letter runs, which would tear an opening such as "Sub-total"
// into two words.
bool LineWords::opensAsTotal() const {
    return Lexicon::opens(Term::totalOpening, text_);
}

bool LineWords::firstWordIsTotal() const {
    const auto& words = letterRuns();
    // A line of figures alone has no letter runs, so the empty check must come before front().
    return !words.empty() && Lexicon::isWord(Term::totalWord, words.front());
}

bool LineWords::holdsTotalWord() const {
    return Lexicon::holdsWords(Term::totalWord, letterRuns());
}

LineWords::BalancePhrases LineWords::balancePhrases() const {
    const auto holds = [this](Term term) { return Lexicon::containsBroken(term, text_); };
    // The mark of a balance brought forward counts as an opening, that of one carried forward as
    // carriedForward. The three flags are asked separately, so one line can set several.
    return {.opening = holds(Term::openingBalance) || holds(Term::broughtForwardMark),
            .closing = holds(Term::closingBalance),
            .carriedForward = holds(Term::carriedForward) || holds(Term::carriedForwardMark)};
}

LineWords::BalancePhrases LineWords::balancePhrasesAsPrinted() const {
    const auto holds = [this](Term term) { return Lexicon::contains(term, text_); };
    return {.opening = holds(Term::openingBalance),
            .closing = holds(Term::closingBalance),
            .carriedForward = holds(Term::carriedForward)};
}

bool LineWords::printsCarryPhrase() const {
    // The statement's balance is asked here but not in balancePhrases(), so a line can pass here
    // while any() is false there.
    for (const Term carry :
         {Term::openingBalance, Term::closingBalance, Term::carriedForward, Term::statementBalance})
        if (Lexicon::containsBroken(carry, text_))
            return true;
    return false;
}

std::optional<int> LineWords::markerSign(Lexicon::Languages languages) const {
    return Lexicon::markerSign(folded(), languages);
}

std::optional<int> LineWords::endMarkerSign() const {
    // A view into the folded text: dropping the point below shortens the view and leaves the text
    // as it was.
    std::string_view marker = folded();
    // "Dr." as "Dr": the point of the abbreviation.
    if (marker.ends_with('.'))
        marker.remove_suffix(1);
    if (const auto* found = Lexicon::word(Term::amountEndMarker, marker))
        return found->value;
    return std::nullopt;
}

namespace {

// Plain ASCII ranges, independent of the locale: a byte of an accented UTF-8 letter is neither a
// capital nor small.
bool isCapital(char c) {
    return c >= 'A' && c <= 'Z';
}

bool isSmall(char c) {
    return c >= 'a' && c <= 'z';
}

// Whether `tail` spells the folded ASCII `word`, capitals lowered.
bool spellsIgnoringCase(std::string_view tail, std::string_view word) {
    // Sizes are compared first because std::equal reads as many bytes of `word` as `tail` has.
    // Only `tail` is lowered, so `word` must come folded: "CR" matches "cr", but nothing matches
    // "CR" given as the word.
    return tail.size() == word.size() &&
           std::equal(tail.begin(), tail.end(), word.begin(), [](char a, char b) {
               return (isCapital(a) ? static_cast<char>(a - 'A' + 'a') : a) == b;
           });
}

// The first marker of `terms` that ends `amount`, followed by its point where
// `point` allows one, and printed as `printedAs` accepts.
template <typename Accept>
std::optional<LineWords::AmountMarker> endingMarker(std::string_view amount,
                                                    std::initializer_list<Term> terms, bool point,
                                                    Accept printedAs) {
    const auto english = Lexicon::Languages::only(Lexicon::Language::english);
    // The order of terms, then of phrases within a term, decides between markers that both fit. A
    // phrase that printedAs turns down does not end the search; the next one is tried.
    for (const Term term : terms) {
        for (const Lexicon::Phrase& phrase : Lexicon::phrases(term)) {
            if (phrase.excludes || !english.has(phrase.language))
                continue;
            std::string_view body = amount;
            if (point && body.ends_with('.'))
                body.remove_suffix(1);
            // Keeps the unsigned subtraction below from wrapping round when the amount is shorter
            // than the phrase.
            if (body.size() < phrase.folded.size())
                continue;
            // For "12.00 DR." the point is dropped, leaving 8 bytes; "dr" takes 2, so `at` is 6
            // and the text before is "12.00 " with its space. The offset holds for the whole
            // amount too, since only its end was cut.
            const std::size_t at = body.size() - phrase.folded.size();
            const std::string_view tail = body.substr(at);
            if (spellsIgnoringCase(tail, phrase.folded) && printedAs(tail, body.substr(0, at)))
                return LineWords::AmountMarker{phrase.value, at};
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<LineWords::AmountMarker> LineWords::amountMarker(std::string_view amount) {
    return endingMarker(amount, {Term::amountEndMarker}, true,
                        [](std::string_view, std::string_view) { return true; });
}

std::optional<LineWords::AmountMarker> LineWords::cellAmountMarker(std::string_view amount) {
    return endingMarker(amount, {Term::amountEndMarker}, true,
                        [](std::string_view marker, std::string_view before) {
                            // Capitals pass whatever stands before them. An empty marker would
                            // pass here as well, so front() below has a letter to read.
                            if (std::all_of(marker.begin(), marker.end(), isCapital))
                                return true;
                            // "12.00 Dr" passes, since "12.00 " ends with a space; "12.00Dr" fails
                            // on the missing space and "12.00 dr" on its small first letter.
                            return isCapital(marker.front()) &&
                                   std::all_of(marker.begin() + 1, marker.end(), isSmall) &&
                                   before.ends_with(' ');
                        });
}

std::optional<LineWords::AmountMarker> LineWords::templateAmountMarker(std::string_view amount) {
    // The overdrawn mark is tried before the end markers, so it wins where both would fit.
    return endingMarker(amount, {Term::overdrawnMarker, Term::amountEndMarker}, true,
                        [](std::string_view, std::string_view) { return true; });
}

std::optional<LineWords::AmountMarker> LineWords::spacedOverdrawnMarker(std::string_view amount) {
    // With `point` false the final point stays in the text: "12.00 OD." is compared by its last
    // two bytes, "D.", and does not match "od".
    return endingMarker(
        amount, {Term::overdrawnMarker}, false,
        [](std::string_view, std::string_view before) { return before.ends_with(' '); });
}

const std::string& LineWords::amountMarkerAlternatives() {
    // Built on the first call and kept for the rest of the program, so the returned reference
    // stays valid.
    static const std::string alternatives = Lexicon::alternation(
        Term::amountEndMarker, Lexicon::Languages::only(Lexicon::Language::english));
    return alternatives;
}

std::optional<int> LineWords::monthNumber() const {
    return Lexicon::monthNumber(folded());
}

std::optional<int> LineWords::englishMonthAbbreviation(std::string_view threeLetters) {
    // Refuses longer names before the lexicon is asked: "sept" or "january" gives nothing here,
    // though monthNumber() may know them.
    if (threeLetters.size() != 3)
        return std::nullopt;
    const auto* found = Lexicon::word(Term::month, threeLetters,
                                      Lexicon::Languages::only(Lexicon::Language::english));
    if (!found)
        return std::nullopt;
    return found->value;
}

const std::string& LineWords::englishMonthAbbreviations() {
    static const std::string abbreviations = Lexicon::alternation(
        Term::month, Lexicon::Languages::only(Lexicon::Language::english),
        [](const Lexicon::Phrase& phrase) { return phrase.folded.size() == 3; });
    return abbreviations;
}

} // namespace vx
