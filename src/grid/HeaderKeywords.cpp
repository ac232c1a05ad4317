#include "grid/HeaderKeywords.h"

#include <algorithm>
#include <functional>
#include <set>
#include <unordered_map>

#include "core/BrokenWords.h"
#include "core/Lexicon.h"
#include "core/RuleSwitch.h"
#include "core/TextMemo.h"
#include "platform/text/Text.h"

namespace vx::HeaderKeywords {
namespace {

// The reasons for the values below are not recorded.

// A keyword of at most this many characters is short: it names its column
// only as a whole word, in a text of fewer than shortKeywordTextWords words
// (a reference keyword in any text).
constexpr int longestShortKeyword = 3;
constexpr int shortKeywordTextWords = 3;
// A keyword of at least this many characters names its column found anywhere
// in an English text.
constexpr int shortestContainedKeyword = 5;
// Mistyped keywords are looked for in texts of at most this many words.
constexpr int mostMistypedTextWords = 2;

// A keyword with the character count the lookup rules depend on, and the
// forms the lookups compare, made once: header texts are looked up for every
// run of words on every line of a page.
struct Keyword {
    std::string text;
    int length = 0;
    bool hasSpace = false;
    std::string firstCharacter;
};

using PreparedTable = std::vector<std::pair<ColumnRole, std::vector<Keyword>>>;

// The keywords of one table numbered in lookup order, reached through their
// first word: a header's words name a keyword when the keyword's words follow
// one another among them. Long keywords that may also stand inside other
// words are listed apart, in lookup order.
struct KeywordIndex {
    struct Entry {
        std::size_t order = 0;
        std::vector<std::string> words; // the keyword split at its spaces
        bool isShort = false;           // three characters or fewer: a word of its own
    };
    std::vector<ColumnRole> roles; // by order
    std::unordered_map<std::string, std::vector<Entry>, text::Hash, std::equal_to<>> byFirstWord;
    std::vector<std::pair<std::size_t, std::string>> containedAnywhere;
};

struct PreparedKeywords {
    PreparedTable table;
    KeywordIndex index;
};

PreparedKeywords prepare(const KeywordTable& table) {
    PreparedKeywords prepared;
    for (const auto& [role, keywords] : table) {
        auto& entry = prepared.table.emplace_back(role, std::vector<Keyword>{}).second;
        for (const auto& keyword : keywords) {
            const Keyword& made = entry.emplace_back(Keyword{
                keyword, text::graphemeCount(keyword), keyword.find(' ') != std::string::npos,
                std::string(text::prefixCharacters(keyword, 1))});
            auto& index = prepared.index;
            const std::size_t order = index.roles.size();
            index.roles.push_back(role);
            const bool isShort = made.length <= longestShortKeyword;
            // A short keyword counts only as one whole word, so one with a space never counts.
            if (isShort && made.hasSpace)
                continue;
            auto words = Lexicon::wordsOf(keyword);
            auto& sameStart = index.byFirstWord[words.front()];
            sameStart.push_back({order, std::move(words), isShort});
            if (made.length >= shortestContainedKeyword)
                index.containedAnywhere.emplace_back(order, keyword);
        }
    }
    return prepared;
}

const PreparedKeywords& preparedEnglish() {
    static const PreparedKeywords prepared = prepare(englishHeaderKeywords());
    return prepared;
}

const PreparedKeywords& preparedForeign() {
    static const PreparedKeywords prepared = prepare(foreignHeaderKeywords());
    return prepared;
}

bool isWordCharacter(char32_t c) {
    return text::isLetter(c) || text::isNumeric(c) || c == U'.' || c == U'#' || c == U'%';
}

std::string normalisedLowercase(std::string_view value) {
    return text::nfc(text::lowercased(value));
}

// Words already lower-cased and normalised.
std::vector<std::string> wordsOf(std::string_view lowered) {
    const auto runs = text::wordRuns(lowered, isWordCharacter);
    return {runs.begin(), runs.end()};
}

// The words of the keywords in use, which words broken by spaces are
// rejoined into.
std::unordered_set<std::string> vocabularyOf(const std::vector<const KeywordTable*>& tables) {
    std::unordered_set<std::string> vocabulary;
    for (const KeywordTable* table : tables)
        for (const auto& [role, keywords] : *table)
            for (const auto& keyword : keywords)
                for (auto& word : wordsOf(keyword))
                    vocabulary.insert(std::move(word));
    return vocabulary;
}

const std::unordered_set<std::string>& keywordVocabulary() {
    static const auto english = vocabularyOf({&englishHeaderKeywords()});
    static const auto withForeign =
        vocabularyOf({&englishHeaderKeywords(), &foreignHeaderKeywords()});
    return RuleSwitch::isRuleEnabled(Rule::foreignHeaders) ? withForeign : english;
}

// Header words, with words that the text layer broke by spaces joined again.
std::vector<std::string> keywordWordsOf(std::string_view lowered) {
    return BrokenWords::rejoinedWords(wordsOf(lowered), keywordVocabulary());
}

bool contains(std::string_view haystack, std::string_view needle) {
    return haystack.find(needle) != std::string_view::npos;
}

enum class Containment { wholeWordsOnly, anywhereForLongKeywords };

// The role of the first keyword in lookup order that the header names: its
// words among the header's words (a short keyword only in a header of one or
// two words, or for references), or with `anywhereForLongKeywords` a keyword
// of five characters or more anywhere in the text.
std::optional<ColumnRole> lookUp(const KeywordIndex& index, std::string_view lowered,
                                 const std::vector<std::string>& words, Containment containment) {
    std::size_t best = index.roles.size();
    for (std::size_t at = 0; at < words.size(); ++at) {
        const auto found = index.byFirstWord.find(words[at]);
        if (found == index.byFirstWord.end())
            continue;
        for (const auto& entry : found->second) {
            if (entry.order >= best)
                break;
            const bool named =
                entry.isShort ? words.size() < shortKeywordTextWords ||
                                    index.roles[entry.order] == ColumnRole::reference
                              : entry.words.size() <= words.size() - at &&
                                    std::equal(entry.words.begin() + 1, entry.words.end(),
                                               words.begin() + static_cast<std::ptrdiff_t>(at) + 1);
            if (named)
                best = entry.order;
        }
    }
    if (containment == Containment::anywhereForLongKeywords) {
        for (const auto& [order, keyword] : index.containedAnywhere) {
            if (order >= best)
                break;
            if (contains(lowered, keyword)) {
                best = order;
                break;
            }
        }
    }
    if (best == index.roles.size())
        return std::nullopt;
    return index.roles[best];
}

std::optional<ColumnRole> typoRole(const std::vector<std::string>& words) {
    // Only words of six characters or more can be a long keyword mistyped.
    std::vector<std::pair<const std::string*, std::string>> longWords;
    for (const auto& word : words)
        if (text::graphemeCount(word) >= shortestMistypedWord)
            longWords.emplace_back(&word, std::string(text::prefixCharacters(word, 1)));
    if (longWords.empty())
        return std::nullopt;
    for (const auto& [role, keywords] : preparedEnglish().table) {
        if (role == ColumnRole::other)
            continue;
        for (const auto& keyword : keywords) {
            if (keyword.length < shortestMistypedWord || keyword.hasSpace)
                continue;
            for (const auto& [word, first] : longWords)
                if (first == keyword.firstCharacter && isOneEditApart(*word, keyword.text))
                    return role;
        }
    }
    return std::nullopt;
}

// The languages whose keywords the lookups consult.
Lexicon::Languages keywordLanguages() {
    return RuleSwitch::isRuleEnabled(Rule::foreignHeaders)
               ? Lexicon::Languages::all()
               : Lexicon::Languages::only(Lexicon::Language::english);
}

// A phrase of one header word is looked for among the words, any other in the text.
bool names(const Lexicon::Phrase& phrase, const std::unordered_set<std::string>& words,
           std::string_view lowered) {
    if (phrase.folded.find_first_of(" /") == std::string::npos)
        return words.contains(phrase.folded);
    return contains(lowered, phrase.folded);
}

} // namespace

namespace {

// The header keywords of the languages asked, by role in the lexicon's order.
KeywordTable keywordTable(Lexicon::Languages languages) {
    KeywordTable table;
    for (const auto& phrase : Lexicon::phrases(Lexicon::Term::headerKeyword)) {
        if (!languages.has(phrase.language))
            continue;
        const auto role = static_cast<ColumnRole>(phrase.value);
        auto entry = std::find_if(table.begin(), table.end(),
                                  [role](const auto& known) { return known.first == role; });
        if (entry == table.end())
            entry = table.insert(table.end(), {role, {}});
        entry->second.push_back(phrase.folded);
    }
    return table;
}

} // namespace

const KeywordTable& englishHeaderKeywords() {
    static const KeywordTable table =
        keywordTable(Lexicon::Languages::only(Lexicon::Language::english));
    return table;
}

const KeywordTable& foreignHeaderKeywords() {
    static const KeywordTable table =
        keywordTable(Lexicon::Languages::allBut(Lexicon::Language::english));
    return table;
}

const KeywordTable& combinedHeaderKeywords() {
    static const KeywordTable table = keywordTable(Lexicon::Languages::all());
    return table;
}

std::vector<std::string> headerWords(std::string_view value) {
    return keywordWordsOf(normalisedLowercase(value));
}

namespace {

// The role of a header text lower-cased, normalised and trimmed (not empty),
// whose words are `printed`, and `words` once rejoined.
std::optional<ColumnRole> keywordRoleOfWords(std::string lowered,
                                             const std::vector<std::string>& printed,
                                             const std::vector<std::string>& words) {
    // Rejoined words stand for the text in the containment test too.
    if (words.size() != printed.size())
        lowered = text::joined(words, " ");
    if (auto role =
            lookUp(preparedEnglish().index, lowered, words, Containment::anywhereForLongKeywords))
        return role;
    if (RuleSwitch::isRuleEnabled(Rule::foreignHeaders)) {
        if (auto role =
                lookUp(preparedForeign().index, lowered, words, Containment::wholeWordsOnly))
            return role;
    }
    if (words.size() <= mostMistypedTextWords)
        return typoRole(words);
    return std::nullopt;
}

} // namespace

std::optional<ColumnRole> keywordRole(std::string_view value) {
    std::string lowered(text::trimWhitespace(normalisedLowercase(value)));
    if (lowered.empty())
        return std::nullopt;
    const auto printed = wordsOf(lowered);
    const auto words = BrokenWords::rejoinedWords(printed, keywordVocabulary());
    return keywordRoleOfWords(std::move(lowered), printed, words);
}

namespace {

std::optional<ColumnRole> roleOfHeaderText(std::string_view value) {
    // Lower-cased and split once for both the pair test and the keyword role:
    // white space around the text makes no word.
    const std::string lowered = normalisedLowercase(value);
    const auto printed = wordsOf(lowered);
    const auto words = BrokenWords::rejoinedWords(printed, keywordVocabulary());
    const std::unordered_set<std::string> wordSet(words.begin(), words.end());
    if (isDebitCreditPairHeader(wordSet, value))
        return std::nullopt;
    const std::string_view trimmed = text::trimWhitespace(lowered);
    const auto role =
        trimmed.empty() ? std::nullopt : keywordRoleOfWords(std::string(trimmed), printed, words);
    if (role != ColumnRole::date && role != ColumnRole::description &&
        role != ColumnRole::reference)
        return role;
    const auto languages = keywordLanguages();
    for (const auto& amountWord : Lexicon::phrases(Lexicon::Term::headerAmountWord))
        if (languages.has(amountWord.language) && names(amountWord, wordSet, lowered))
            return ColumnRole::amount;
    return role;
}

} // namespace

std::optional<ColumnRole> roleForHeaderText(std::string_view value) {
    // The table finders ask about the same lines of a page many times over
    // (every region, every candidate grid).
    thread_local TextMemo<std::optional<ColumnRole>> memo;
    return memo.answer(value, [value] { return roleOfHeaderText(value); });
}

bool namesDebitAndCredit(const std::unordered_set<std::string>& words, std::string_view value,
                         Lexicon::Languages languages) {
    const std::string lowered = normalisedLowercase(value);
    const auto namedPairs = [&](Lexicon::Term side) {
        std::set<int> pairs;
        for (const auto& phrase : Lexicon::phrases(side))
            if (languages.has(phrase.language) && names(phrase, words, lowered))
                pairs.insert(phrase.value);
        return pairs;
    };
    // Most texts name no debit side, and then no pair whatever they name.
    const auto debit = namedPairs(Lexicon::Term::headerDebitSide);
    if (debit.empty())
        return false;
    const auto credit = namedPairs(Lexicon::Term::headerCreditSide);
    return std::any_of(debit.begin(), debit.end(),
                       [&credit](int pair) { return credit.contains(pair); });
}

bool isDebitCreditPairHeader(const std::unordered_set<std::string>& words, std::string_view value) {
    return RuleSwitch::isRuleEnabled(Rule::foreignHeaders) &&
           namesDebitAndCredit(words, value,
                               Lexicon::Languages::allBut(Lexicon::Language::english));
}

bool isOneEditApart(std::string_view a, std::string_view b) {
    auto left = text::graphemes(a);
    auto right = text::graphemes(b);
    if (left.size() == right.size()) {
        std::size_t differences = 0;
        for (std::size_t i = 0; i < left.size(); ++i)
            if (left[i] != right[i])
                ++differences;
        return differences == 1;
    }
    if (left.size() > right.size())
        std::swap(left, right);
    if (right.size() - left.size() != 1)
        return false;
    std::size_t at = 0;
    while (at < left.size() && left[at] == right[at])
        ++at;
    right.erase(right.begin() + static_cast<std::ptrdiff_t>(at));
    return left == right;
}

} // namespace vx::HeaderKeywords
