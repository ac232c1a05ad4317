#include "statement/BalanceLines.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/BrokenWords.h"
#include "core/Lexicon.h"
#include "core/LineWords.h"
#include "core/RuleSwitch.h"
#include "grid/CellText.h"
#include "platform/text/Text.h"
#include "statement/StatementRowKinds.h"

namespace vx::BalanceLines {
namespace {

using Lexicon::Term;

// The line's words without accents ("đ" read as "d", as the lexicon compares
// balance words) and without the punctuation around them; an apostrophe ends
// the word before it ("d'ouverture" gives "d", "ouverture").
std::vector<std::string> wordsOf(std::string_view lowered) {
    const std::string plain = Lexicon::foldedWithoutAccents(lowered);
    std::vector<std::string> words;
    const auto add = [&words](std::string_view part) {
        const std::string_view trimmed = text::trim(part, [](char32_t c) {
            return c == U':' || c == U',' || c == U';' || c == U'(' || c == U')' || c == U'*';
        });
        if (!trimmed.empty())
            words.emplace_back(trimmed);
    };
    for (const std::string_view piece : text::splitWhitespace(plain)) {
        // Most pieces hold no apostrophe, and are one word.
        if (piece.find('\'') == std::string_view::npos &&
            piece.find("’") == std::string_view::npos) {
            add(piece);
            continue;
        }
        for (const std::string_view part :
             text::wordRuns(piece, [](char32_t c) { return c != U'\'' && c != U'’'; }))
            add(part);
    }
    return words;
}

// Whether the `n` words from `at` read as a date. A date has the shape of
// one, or reads as one and ends on a number: a lenient reading must not take
// the words after a date for part of it.
bool readsAsDate(const std::vector<std::string>& words, std::size_t at, std::size_t n) {
    const auto hasDigit = [](std::string_view word) {
        return std::any_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (n == 0 || at + n > words.size())
        return false;
    std::string joined;
    for (std::size_t k = at; k < at + n; ++k)
        joined += (k > at ? " " : "") + words[k];
    if (!hasDigit(joined))
        return false;
    return CellText::isDateLikeText(joined) ||
           (hasDigit(words[at + n - 1]) && StatementExtractor::parsesAsDate(joined));
}

// How many words from `at` read as a date (up to three, the longest), or 0.
std::size_t dateWordsAt(const std::vector<std::string>& words, std::size_t at) {
    std::size_t longest = 0;
    for (std::size_t n = 1; n <= 3; ++n)
        if (readsAsDate(words, at, n))
            longest = n;
    return longest;
}

std::optional<Kind> qualifierKind(std::string_view word) {
    if (Lexicon::isWord(Term::openingQualifier, word))
        return Kind::opening;
    if (Lexicon::isWord(Term::closingQualifier, word))
        return Kind::closing;
    return std::nullopt;
}

// "anfangssaldo", "endsaldo", "schlusssaldo": a qualifier joined to a German
// balance word.
std::optional<Kind> compoundKind(std::string_view word) {
    for (const auto& balance : Lexicon::phrases(Term::balanceWord)) {
        if (balance.language != Lexicon::Language::german)
            continue;
        if (word.size() > balance.folded.size() && word.ends_with(balance.folded))
            return qualifierKind(word.substr(0, word.size() - balance.folded.size()));
    }
    return std::nullopt;
}

// What follows a balance word that ends at `next`: a qualifier, or labels
// and a link to the date the balance stands at.
std::optional<Kind> kindAfterBalanceWord(const std::vector<std::string>& words, std::size_t next) {
    if (next >= words.size())
        return std::nullopt;
    if (const auto kind = qualifierKind(words[next]))
        return kind;
    if (Lexicon::isWord(Term::balanceJoiningWord, words[next]) && next + 1 < words.size())
        if (const auto kind = qualifierKind(words[next + 1]))
            return kind;
    std::size_t at = next;
    for (int labels = 0;
         labels < 2 && at < words.size() && Lexicon::isWord(Term::balanceSide, words[at]); ++labels)
        ++at;
    bool linked = false;
    for (int links = 0;
         links < 2 && at < words.size() && Lexicon::isWord(Term::balanceDateLink, words[at]);
         ++links) {
        linked = true;
        ++at;
    }
    if (linked && dateWordsAt(words, at) > 0)
        return Kind::dated;
    return std::nullopt;
}

bool isCarryMark(std::string_view word) {
    return Lexicon::isWord(Term::broughtForwardMark, word) ||
           Lexicon::isWord(Term::carriedForwardMark, word);
}

// "B/F" or "C/F" after nothing but the row's date and balance words ("BALANCE
// B/F", "12 Mar b/f 1,200.00"). A description that ends in the letters ("SPORTS
// CLUB B/F") names no balance.
bool opensWithCarryAbbreviation(const Lexicon::Text& line) {
    if (!Lexicon::contains(Term::broughtForwardMark, line) &&
        !Lexicon::contains(Term::carriedForwardMark, line))
        return false;
    const auto words = wordsOf(line.caseFolded());
    std::size_t at = dateWordsAt(words, 0);
    while (at < words.size() && Lexicon::isWord(Term::balanceWord, words[at]))
        ++at;
    return at < words.size() && isCarryMark(words[at]);
}

// "tagessaldo", "saldovortrag": a German balance word joined to a standing word,
// before it or after it.
bool isStandingCompound(std::string_view word) {
    for (const auto& balance : Lexicon::phrases(Term::balanceWord)) {
        if (balance.language != Lexicon::Language::german || word.size() <= balance.folded.size())
            continue;
        if (word.ends_with(balance.folded) &&
            Lexicon::isWord(Term::standingBalanceWord,
                            word.substr(0, word.size() - balance.folded.size())))
            return true;
        if (word.starts_with(balance.folded) &&
            Lexicon::isWord(Term::standingBalanceWord, word.substr(balance.folded.size())))
            return true;
    }
    return false;
}

// A figure, or a mark of its side that may follow it ("1.234,56 C", "812,00 CR").
bool isFigureWord(std::string_view word) {
    return std::any_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
           word == "+" || word == "-" || Lexicon::markerSign(word).has_value();
}

} // namespace

bool isStandingBalanceLine(std::string_view lowered) {
    if (!RuleSwitch::isRuleEnabled(Rule::standingBalanceLines))
        return false;
    const auto words = wordsOf(lowered);
    // The row's date, as few words as read as one before the balance word:
    // the longest reading may take the balance word and its figure in.
    std::size_t at = 0;
    for (std::size_t n = 1; n <= 3 && at == 0; ++n)
        if (readsAsDate(words, 0, n) && n < words.size() &&
            (Lexicon::wordsAt(Term::balanceWord, words, n) > 0 || isStandingCompound(words[n])))
            at = n;
    if (at >= words.size())
        return false;
    if (isStandingCompound(words[at])) {
        ++at;
    } else if (const std::size_t balance = Lexicon::wordsAt(Term::balanceWord, words, at)) {
        at += balance;
        const std::size_t joined =
            at < words.size() && Lexicon::isWord(Term::balanceJoiningWord, words[at]) ? 1 : 0;
        if (at + joined < words.size() &&
            Lexicon::isWord(Term::standingBalanceWord, words[at + joined]))
            at += joined + 1;
    } else {
        return false;
    }
    while (at < words.size() && Lexicon::isWord(Term::balanceSide, words[at]))
        ++at;
    return std::all_of(words.begin() + static_cast<std::ptrdiff_t>(at), words.end(),
                       [](const std::string& word) { return isFigureWord(word); });
}

std::optional<Kind> balanceLineKind(std::string_view lowered) {
    if (!RuleSwitch::isRuleEnabled(Rule::balanceLines))
        return std::nullopt;
    const auto words = wordsOf(lowered);
    // Every kind needs a balance word (or a compound of one); most lines have
    // none, and then their leading date need not be read.
    bool balanceWord = false;
    for (std::size_t at = 0; at < words.size() && !balanceWord; ++at)
        balanceWord = Lexicon::wordsAt(Term::balanceWord, words, at) > 0 ||
                      compoundKind(words[at]).has_value();
    if (!balanceWord)
        return std::nullopt;
    const std::size_t start = dateWordsAt(words, 0);
    if (start >= words.size())
        return std::nullopt;
    if (const auto kind = compoundKind(words[start]))
        return kind;
    if (const std::size_t balance = Lexicon::wordsAt(Term::balanceWord, words, start))
        return kindAfterBalanceWord(words, start + balance);
    // "ancien solde", "neuer Kontostand": the qualifier first.
    if (const auto kind = qualifierKind(words[start]);
        kind && Lexicon::wordsAt(Term::balanceWord, words, start + 1))
        return kind;
    return std::nullopt;
}

namespace {

std::string plainLetters(std::string_view text) {
    std::string letters;
    for (const char c : text)
        if (c >= 'a' && c <= 'z')
            letters += c;
    return letters;
}

} // namespace

bool namesBalanceLoosely(std::string_view lowered) {
    // Shorter words are found inside too many others. Reason for the value not
    // recorded.
    constexpr std::size_t shortestWord = 5;
    const std::string letters = plainLetters(lowered);
    const auto holds = [&letters](const Lexicon::Phrase& phrase) {
        const std::string plain = plainLetters(phrase.folded);
        return plain.size() >= shortestWord && letters.find(plain) != std::string::npos;
    };
    const auto& balance = Lexicon::phrases(Term::balanceWord);
    const auto& carry = Lexicon::phrases(Term::carryWord);
    return std::any_of(balance.begin(), balance.end(), holds) ||
           std::any_of(carry.begin(), carry.end(), holds);
}

bool namesBalance(std::string_view lowered) {
    const LineWords words(lowered);
    if (words.printsCarryPhrase())
        return true;
    const Lexicon::Text& line = words.text();
    if (!RuleSwitch::isRuleEnabled(Rule::carryAbbreviationOpensLine)) {
        if (Lexicon::containsBroken(Term::broughtForwardMark, line) ||
            Lexicon::containsBroken(Term::carriedForwardMark, line))
            return true;
    } else if (opensWithCarryAbbreviation(line)) {
        return true;
    }
    return balanceLineKind(lowered).has_value();
}

} // namespace vx::BalanceLines
