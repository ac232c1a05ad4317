#include "statement/BalanceLines.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "core/BrokenWords.h"
#include "core/RuleSwitch.h"
#include "grid/CellText.h"
#include "platform/text/Text.h"
#include "statement/CarryForwardPhrases.h"
#include "statement/StatementRowTests.h"

namespace vx::BalanceLines {
namespace {

// Words are compared without accents; "đ" has none to lose and is read as "d".
constexpr std::array<std::string_view, 6> balanceWords{"balance", "bal",        "solde",
                                                       "saldo",   "kontostand", "kontosaldo"};
constexpr std::array<std::string_view, 22> oldWords{
    "old",     "previous",   "prior",    "opening",   "beginning", "starting",
    "start",   "ancien",     "ancienne", "precedent", "ouverture", "initial",
    "inicial", "anterior",   "apertura", "abertura",  "alt",       "alter",
    "alten",   "vorheriger", "anfangs",  "dau"};
constexpr std::array<std::string_view, 18> newWords{
    "new",     "closing",   "ending", "final", "nouveau", "nouvelle",
    "cloture", "fermeture", "actual", "atual", "cierre",  "encerramento",
    "neu",     "neuer",     "neuen",  "end",   "schluss", "cuoi"};
// Words naming the side or the account of a balance, which may stand between
// the balance word and its date ("solde créditeur au", "saldo disponible al").
constexpr std::array<std::string_view, 27> balanceLabels{
    "crediteur", "debiteur", "creditor", "debitor",    "credor",     "devedor",   "acreedor",
    "deudor",    "credit",   "debit",    "disponible", "disponivel", "comptable", "contable",
    "contabil",  "compte",   "cuenta",   "conta",      "account",    "eur",       "euro",
    "euros",     "gbp",      "usd",      "chf",        "brl",        "inr"};
// Words that lead to the date a balance stands at.
constexpr std::array<std::string_view, 16> dateLinks{"at", "as",  "of",   "on",  "au", "le",
                                                     "am", "per", "vom",  "zum", "al", "a",
                                                     "em", "en",  "ngay", "tai"};
// Words that join a balance word to its qualifier ("solde de fermeture").
constexpr std::array<std::string_view, 7> joiningWords{"de", "du", "d", "do", "da", "des", "del"};

// Words that make a balance the one standing at a point of the table: the
// day's ("saldo do dia", "solde du jour", "saldo del día") or the one carried
// over ("Saldo Vortrag", "solde reporté").
constexpr std::array<std::string_view, 5> standingWords{"dia", "jour", "tag", "vortrag", "reporte"};
// The day's balance as one word: "Tagessaldo".
constexpr std::string_view dayPrefix = "tages";
// Sign marks that may follow a balance's figure ("1.234,56 C", "812,00 CR").
constexpr std::array<std::string_view, 9> signMarks{"cr", "dr", "c", "d",  "h",
                                                    "s",  "+",  "-", "d/c"};

template <std::size_t N>
bool isOneOf(std::string_view word, const std::array<std::string_view, N>& words) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

// The line's words without accents and without the punctuation around them;
// an apostrophe ends the word before it ("d'ouverture" gives "d", "ouverture").
std::vector<std::string> wordsOf(std::string_view lowered) {
    const std::string plain = text::withoutDiacritics(lowered);
    std::vector<std::string> words;
    for (const std::string_view piece : text::splitWhitespace(plain)) {
        for (const std::string_view part :
             text::wordRuns(piece, [](char32_t c) { return c != U'\'' && c != U'’'; })) {
            const std::string_view trimmed = text::trim(part, [](char32_t c) {
                return c == U':' || c == U',' || c == U';' || c == U'(' || c == U')' || c == U'*';
            });
            if (trimmed.empty())
                continue;
            // "đ" has no decomposition to lose its stroke.
            constexpr std::string_view dWithStroke = "đ";
            std::string word;
            for (std::size_t at = 0;;) {
                const std::size_t found = trimmed.find(dWithStroke, at);
                word += trimmed.substr(at, found == std::string_view::npos ? found : found - at);
                if (found == std::string_view::npos)
                    break;
                word += 'd';
                at = found + dWithStroke.size();
            }
            words.push_back(std::move(word));
        }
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

// The number of words of the balance word at `at` ("so du" is two), or 0.
std::size_t balanceWordAt(const std::vector<std::string>& words, std::size_t at) {
    if (at >= words.size())
        return 0;
    if (isOneOf(words[at], balanceWords))
        return 1;
    if (words[at] == "so" && at + 1 < words.size() && words[at + 1] == "du")
        return 2;
    return 0;
}

std::optional<Kind> qualifierKind(std::string_view word) {
    if (isOneOf(word, oldWords))
        return Kind::opening;
    if (isOneOf(word, newWords))
        return Kind::closing;
    return std::nullopt;
}

// "anfangssaldo", "endsaldo", "schlusssaldo".
std::optional<Kind> compoundKind(std::string_view word) {
    for (const std::string_view balance :
         {std::string_view("saldo"), std::string_view("kontostand")})
        if (word.size() > balance.size() && word.ends_with(balance))
            return qualifierKind(word.substr(0, word.size() - balance.size()));
    return std::nullopt;
}

// What follows a balance word that ends at `next`: a qualifier, or labels
// and a link to the date the balance stands at.
std::optional<Kind> kindAfterBalanceWord(const std::vector<std::string>& words, std::size_t next) {
    if (next >= words.size())
        return std::nullopt;
    if (const auto kind = qualifierKind(words[next]))
        return kind;
    if (isOneOf(words[next], joiningWords) && next + 1 < words.size())
        if (const auto kind = qualifierKind(words[next + 1]))
            return kind;
    std::size_t at = next;
    for (int labels = 0; labels < 2 && at < words.size() && isOneOf(words[at], balanceLabels);
         ++labels)
        ++at;
    bool linked = false;
    for (int links = 0; links < 2 && at < words.size() && isOneOf(words[at], dateLinks); ++links) {
        linked = true;
        ++at;
    }
    if (linked && dateWordsAt(words, at) > 0)
        return Kind::dated;
    return std::nullopt;
}

// "B/F" or "C/F" after nothing but the row's date and balance words ("BALANCE
// B/F", "12 Mar b/f 1,200.00"). A description that ends in the letters ("SPORTS
// CLUB B/F") names no balance.
bool opensWithCarryAbbreviation(std::string_view lowered) {
    if (!text::containsAny(lowered, carryAbbreviations))
        return false;
    const auto words = wordsOf(lowered);
    std::size_t at = dateWordsAt(words, 0);
    while (at < words.size() && isOneOf(words[at], balanceWords))
        ++at;
    return at < words.size() && isOneOf(words[at], carryAbbreviations);
}

// "tagessaldo", "saldovortrag": a balance word joined to a standing word.
bool isStandingCompound(std::string_view word) {
    for (const std::string_view balance :
         {std::string_view("saldo"), std::string_view("kontostand")}) {
        if (word.size() <= balance.size())
            continue;
        if (word.ends_with(balance) && word.substr(0, word.size() - balance.size()) == dayPrefix)
            return true;
        if (word.starts_with(balance) && isOneOf(word.substr(balance.size()), standingWords))
            return true;
    }
    return false;
}

bool isFigureWord(std::string_view word) {
    return std::any_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
           isOneOf(word, signMarks);
}

} // namespace

bool isStandingBalanceLine(std::string_view lowered) {
    if (!RuleSwitch::isRuleEnabled(standingRuleName))
        return false;
    const auto words = wordsOf(lowered);
    // The row's date, as few words as read as one before the balance word:
    // the longest reading may take the balance word and its figure in.
    std::size_t at = 0;
    for (std::size_t n = 1; n <= 3 && at == 0; ++n)
        if (readsAsDate(words, 0, n) && n < words.size() &&
            (balanceWordAt(words, n) > 0 || isStandingCompound(words[n])))
            at = n;
    if (at >= words.size())
        return false;
    if (isStandingCompound(words[at])) {
        ++at;
    } else if (const std::size_t balance = balanceWordAt(words, at)) {
        at += balance;
        const std::size_t joined = at < words.size() && isOneOf(words[at], joiningWords) ? 1 : 0;
        if (at + joined < words.size() && isOneOf(words[at + joined], standingWords))
            at += joined + 1;
    } else {
        return false;
    }
    while (at < words.size() && isOneOf(words[at], balanceLabels))
        ++at;
    return std::all_of(words.begin() + static_cast<std::ptrdiff_t>(at), words.end(),
                       [](const std::string& word) { return isFigureWord(word); });
}

std::optional<Kind> balanceLineKind(std::string_view lowered) {
    if (!RuleSwitch::isRuleEnabled(ruleName))
        return std::nullopt;
    const auto words = wordsOf(lowered);
    // Every kind needs a balance word (or a compound of one); most lines have
    // none, and then their leading date need not be read.
    bool balanceWord = false;
    for (std::size_t at = 0; at < words.size() && !balanceWord; ++at)
        balanceWord = balanceWordAt(words, at) > 0 || compoundKind(words[at]).has_value();
    if (!balanceWord)
        return std::nullopt;
    const std::size_t start = dateWordsAt(words, 0);
    if (start >= words.size())
        return std::nullopt;
    if (const auto kind = compoundKind(words[start]))
        return kind;
    if (const std::size_t balance = balanceWordAt(words, start))
        return kindAfterBalanceWord(words, start + balance);
    // "ancien solde", "neuer Kontostand": the qualifier first.
    if (const auto kind = qualifierKind(words[start]); kind && balanceWordAt(words, start + 1))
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
    constexpr std::size_t shortestWord = 5;
    const std::string letters = plainLetters(lowered);
    const auto holds = [&letters](std::string_view word) {
        const std::string plain = plainLetters(word);
        return plain.size() >= shortestWord && letters.find(plain) != std::string::npos;
    };
    return std::any_of(balanceWords.begin(), balanceWords.end(), holds) ||
           std::any_of(carryWords.begin(), carryWords.end(), holds);
}

bool namesBalance(std::string_view lowered) {
    if (!RuleSwitch::isRuleEnabled(carryAbbreviationRuleName))
        return BrokenWords::containsAnyPhrase(lowered, carryForwardPhrases) ||
               balanceLineKind(lowered).has_value();
    const BrokenWords::SearchedText searched(lowered);
    for (const std::string_view phrase : carryForwardPhrases)
        if (!isOneOf(phrase, carryAbbreviations) && BrokenWords::containsPhrase(searched, phrase))
            return true;
    return opensWithCarryAbbreviation(lowered) || balanceLineKind(lowered).has_value();
}

} // namespace vx::BalanceLines
