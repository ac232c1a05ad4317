/*
 * Answers questions about printed words from a phrase table that is prepared once, at the first
 * question, and only read after that. Preparation splits each row at its bars, folds the phrases
 * as their meaning asks and indexes them by first word. The asked text is folded to match, so that
 * comparing is plain byte work. Questions about characters walk the phrases in table order, mostly
 * through firstMatching, while questions about words start from the index. In both kinds a
 * matching phrase marked as excluding cancels the answer; containsAll and alternation treat that
 * mark in their own way.
 */
#include "core/Lexicon.h"

#include <algorithm>
#include <array>
#include <functional>
#include <unordered_map>
#include <unordered_set>

#include "core/LexiconWords.h"
#include "platform/text/Text.h"

namespace vx::Lexicon {
namespace {

// Sizes the table by the last meaning of the enum, so languageHint has to stay last: a meaning
// added after it would index past the array.
constexpr std::size_t termCount = static_cast<std::size_t>(Term::languageHint) + 1;

// A meaning's phrases, and its one-word phrases by their word for the word
// look-ups (the first in table order of each word).
struct PreparedTerm {
    std::vector<Phrase> phrases;
    // Holds positions in `phrases`, which stay right while that vector grows. Longer phrases are
    // entered too, under their first word, so a look-up has to check the word count itself. The
    // transparent comparison lets a string_view be sought without building a string.
    std::unordered_map<std::string, std::vector<std::size_t>, text::Hash, std::equal_to<>>
        byFirstWord;
};

// Rows of one meaning, such as those of its several languages, are appended to the same list, so
// the order of the rows is the order in which phrases are tried.
std::array<PreparedTerm, termCount> prepare() {
    std::array<PreparedTerm, termCount> prepared;
    for (const Row& row : rows()) {
        auto& term = prepared[static_cast<std::size_t>(row.term)];
        const Folding folding = foldingOf(row.term);
        std::size_t start = 0;
        // The bound is inclusive so that the last phrase, which no bar follows, is read as well.
        // For "cr|dr" the bar is at 2 and start becomes 3; then bar is 5, the size, and start
        // becomes 6, which ends the loop. An empty row still yields one empty phrase.
        while (start <= row.phrases.size()) {
            const std::size_t bar = std::min(row.phrases.find('|', start), row.phrases.size());
            const std::string_view printed = row.phrases.substr(start, bar - start);
            start = bar + 1;
            std::string foldedPhrase = folded(printed, folding);
            // Has to be built before the next statement moves the folded text away. The printed
            // form remains a view into the row, so the row's characters must outlive the table.
            BrokenWords::SoughtPhrase sought(foldedPhrase);
            Phrase phrase{printed,      std::move(foldedPhrase), {}, row.language, row.value,
                          row.excludes, std::move(sought)};
            phrase.words = wordsOf(phrase.folded);
            // The size before the push is the position the phrase is about to take, so each index
            // list ascends in table order. wordsOf gives at least one word, so front() has an
            // element even for an empty phrase.
            term.byFirstWord[phrase.words.front()].push_back(term.phrases.size());
            term.phrases.push_back(std::move(phrase));
        }
    }
    return prepared;
}

const PreparedTerm& prepared(Term term) {
    // Initialised by the first call, and once only even when threads arrive together. Nothing
    // changes the array afterwards, so references and Phrase pointers handed out from it stay
    // valid.
    static const std::array<PreparedTerm, termCount> terms = prepare();
    return terms[static_cast<std::size_t>(term)];
}

// Lower-case ASCII without capitals is its own folding, either way.
bool isFoldedAscii(std::string_view text) {
    // The cast matters where char is signed: a byte of a longer UTF-8 character would be negative
    // there and pass as ASCII. Digits, punctuation and empty text count as folded.
    return std::all_of(text.begin(), text.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x80 && !(c >= 'A' && c <= 'Z');
    });
}

// Whether the phrase stands at `at` of the text, a space of the phrase
// standing for a run of white space of the text.
bool standsAt(std::string_view text, std::size_t at, std::string_view phrase) {
    // Succeeds once the phrase is used up, whatever follows in the text, so "total" stands at the
    // start of "totals".
    for (std::size_t p = 0; p < phrase.size(); ++p) {
        if (phrase[p] != ' ') {
            if (at >= text.size() || text[at] != phrase[p])
                return false;
            ++at;
            continue;
        }
        std::size_t end = at;
        while (end < text.size()) {
            // Decoding moves `next` past one character; `end` follows only when that was white
            // space, so the first other character is left for the phrase's next byte.
            std::size_t next = end;
            if (!text::isWhiteSpace(text::detail::decodeAt(text, next)))
                break;
            end = next;
        }
        // A space of the phrase needs at least one white space character: "b f" does not stand in
        // "bf".
        if (end == at)
            return false;
        at = end;
    }
    return true;
}

std::size_t afterLeadingWhiteSpace(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t next = at;
        if (!text::isWhiteSpace(text::detail::decodeAt(text, next)))
            break;
        at = next;
    }
    return at;
}

// Tries each word as the start of a phrase. All words are folded beforehand, since one word may be
// compared both as a start and as a later word of a phrase begun earlier.
template <typename Words> bool holdsWordsOf(Term term, const Words& words, Languages languages) {
    const auto& index = prepared(term);
    const Folding folding = foldingOf(term);
    std::vector<std::string> foldedWords;
    foldedWords.reserve(words.size());
    for (const auto& word : words)
        foldedWords.push_back(isFoldedAscii(word) ? std::string(word) : folded(word, folding));
    bool held = false;
    for (std::size_t at = 0; at < foldedWords.size(); ++at) {
        const auto found = index.byFirstWord.find(foldedWords[at]);
        if (found == index.byFirstWord.end())
            continue;
        for (const std::size_t p : found->second) {
            const Phrase& phrase = index.phrases[p];
            // The length test has to come before std::equal, which does not check the end of its
            // second range. With three words and `at` 2, one word is left and a two-word phrase is
            // skipped. The index has already matched the first word, so comparing starts at the
            // second.
            if (!languages.has(phrase.language) || phrase.words.size() > foldedWords.size() - at ||
                !std::equal(phrase.words.begin() + 1, phrase.words.end(),
                            foldedWords.begin() + static_cast<std::ptrdiff_t>(at) + 1))
                continue;
            if (phrase.excludes)
                return false;
            // A match does not end the search, because an excluding phrase further on still turns
            // the answer to false.
            held = true;
        }
    }
    return held;
}

} // namespace

// Neighbouring spaces give an empty word between them, and empty text gives one empty word.
// Joining the words with single spaces therefore restores the text exactly, which
// withBrokenWordsJoined relies on.
std::vector<std::string> wordsOf(std::string_view phrase) {
    std::vector<std::string> words;
    std::size_t start = 0;
    for (std::size_t space = phrase.find(' '); space != std::string_view::npos;
         space = phrase.find(' ', start)) {
        words.emplace_back(phrase.substr(start, space - start));
        start = space + 1;
    }
    words.emplace_back(phrase.substr(start));
    return words;
}

std::string withBrokenWordsJoined(std::string_view text) {
    // Every word of every phrase, folded as its meaning folds it.
    static const std::unordered_set<std::string> vocabulary = [] {
        std::unordered_set<std::string> words;
        for (std::size_t term = 0; term < termCount; ++term)
            for (const Phrase& phrase : prepared(static_cast<Term>(term)).phrases)
                words.insert(phrase.words.begin(), phrase.words.end());
        // An empty phrase, or a doubled space inside one, would put the empty string here, and it
        // must not count as a word that pieces can spell.
        words.erase(std::string());
        return words;
    }();
    if (text.find(' ') == std::string_view::npos)
        return std::string(text);
    const std::vector<std::string> printed = wordsOf(text);
    // A piece continues the word before it only where it opens in lower case
    // ("Pay m e nt", "S ortco de"): a capital opens a word of its own, as the
    // initial of "Ms T Castellano" does. The runs are looked for among the
    // pieces from one such opening to the next.
    const auto continues = [](const std::string& piece) {
        std::size_t offset = 0;
        return !piece.empty() && text::isLowercase(text::detail::decodeAt(piece, offset));
    };
    std::vector<BrokenWords::Run> runs;
    for (std::size_t first = 0; first < printed.size();) {
        // The first piece of a group is taken whatever its case. "Pay m e nt Ms T" gives the
        // groups "Pay m e nt", "Ms" and "T"; an empty piece from a doubled space also starts a new
        // group.
        std::size_t end = first + 1;
        while (end < printed.size() && continues(printed[end]))
            ++end;
        std::vector<std::string> lookedUp;
        for (std::size_t i = first; i < end; ++i)
            lookedUp.push_back(folded(printed[i]));
        // Runs are counted from the start of their group, so `first` shifts them to positions in
        // the whole text: a run from 0 to 2 in a group starting at 3 becomes 3 to 5.
        for (const BrokenWords::Run& run : BrokenWords::brokenRuns(lookedUp, vocabulary))
            runs.push_back({first + run.first, first + run.last});
        first = end;
    }
    if (runs.empty())
        return std::string(text);
    std::string joined;
    joined.reserve(text.size());
    auto run = runs.begin();
    for (std::size_t i = 0; i < printed.size(); ++i) {
        // Drops the space only between pieces inside the current run, whose `last` is inclusive.
        // For "Pay m e nt type" with the run 0 to 3, pieces 1 to 3 are glued on, the run is then
        // passed, and piece 4 gets its space: "Payment type". This single pass needs the runs in
        // ascending order.
        if (i > 0 && (run == runs.end() || i <= run->first || i > run->last))
            joined += ' ';
        joined += printed[i];
        if (run != runs.end() && i == run->last)
            ++run;
    }
    return joined;
}

const std::vector<Phrase>& phrases(Term term) {
    return prepared(term).phrases;
}

std::string folded(std::string_view value) {
    return text::nfc(text::lowercased(value));
}

std::string foldedWithoutAccents(std::string_view value) {
    // Lower-casing comes first, so a capital "Đ" has already become the one form sought below.
    const std::string plain = text::withoutDiacritics(text::lowercased(value));
    // "đ" has no decomposition to lose its stroke.
    constexpr std::string_view dWithStroke = "đ";
    if (plain.find(dWithStroke) == std::string::npos)
        return plain;
    std::string read;
    read.reserve(plain.size());
    // Copies the stretch before each "đ", writes "d" and steps over both of its bytes. "đi đau"
    // finds it at bytes 0 and 4, then copies the rest, giving "di dau".
    for (std::size_t at = 0;;) {
        const std::size_t found = plain.find(dWithStroke, at);
        read.append(plain, at, found == std::string::npos ? std::string::npos : found - at);
        if (found == std::string::npos)
            return read;
        read += 'd';
        at = found + dWithStroke.size();
    }
}

std::string folded(std::string_view value, Folding folding) {
    return folding == Folding::accentBlind ? foldedWithoutAccents(value) : folded(value);
}

Text::Text(std::string_view value)
    : cased_(isFoldedAscii(value) ? std::string(value) : folded(value)) {}

const std::string& Text::as(Folding folding) const {
    if (folding == Folding::caseOnly)
        return cased_;
    // Made at the first request and kept, so a Text asked only with accents never pays for it.
    // This const method writes to the object without a lock, as searched() does, so threads must
    // not share a Text unguarded.
    if (!plain_)
        plain_ = foldedWithoutAccents(cased_);
    return *plain_;
}

const BrokenWords::SearchedText& Text::searched() const {
    if (!searched_)
        searched_.emplace(cased_);
    return *searched_;
}

namespace {

// The first phrase of the meaning in table order that `matches`, unless a
// phrase that excludes matches too.
template <typename Matches>
const Phrase* firstMatching(Term term, Languages languages, Matches matches) {
    const Phrase* first = nullptr;
    for (const Phrase& phrase : phrases(term)) {
        // Once a phrase has matched, only excluding ones are still tested, which spares the
        // costlier `matches` call. The language filter comes first and holds for excluding phrases
        // too.
        if (!languages.has(phrase.language) || (first && !phrase.excludes) || !matches(phrase))
            continue;
        if (phrase.excludes)
            return nullptr;
        first = &phrase;
    }
    return first;
}

} // namespace

bool opens(Term term, const Text& text, Languages languages) {
    const std::string& value = text.as(foldingOf(term));
    const std::size_t start = afterLeadingWhiteSpace(value);
    return firstMatching(term, languages, [&](const Phrase& phrase) {
               return standsAt(value, start, phrase.folded);
           }) != nullptr;
}

bool opens(Term term, std::string_view value, Languages languages) {
    return opens(term, Text(value), languages);
}

bool contains(Term term, const Text& text, Languages languages) {
    return firstContained(term, text, languages) != nullptr;
}

bool contains(Term term, std::string_view value, Languages languages) {
    return contains(term, Text(value), languages);
}

bool containsBroken(Term term, const Text& text, Languages languages) {
    const std::string& value = text.as(foldingOf(term));
    return firstMatching(term, languages, [&](const Phrase& phrase) {
               // The plain search reads the text in the meaning's own folding, while the
               // broken-word search reads it with accents kept. The searched form is built only if
               // some phrase fails the plain search.
               return value.find(phrase.folded) != std::string::npos ||
                      BrokenWords::containsPhrase(text.searched(), phrase.sought);
           }) != nullptr;
}

bool containsBroken(Term term, std::string_view value, Languages languages) {
    return containsBroken(term, Text(value), languages);
}

bool containsAll(Term term, const Text& text, Languages languages) {
    const std::string& value = text.as(foldingOf(term));
    // Without this flag, a meaning that has no phrase in the given languages would count as fully
    // present. The excluding mark is not consulted here: such a phrase is required like the
    // others.
    bool any = false;
    for (const Phrase& phrase : phrases(term)) {
        if (!languages.has(phrase.language))
            continue;
        if (value.find(phrase.folded) == std::string::npos)
            return false;
        any = true;
    }
    return any;
}

std::string alternation(Term term, Languages languages, bool (*keep)(const Phrase&)) {
    constexpr std::string_view marks = R"(\^$.|?*+()[]{})";
    std::string pattern;
    for (const Phrase& phrase : phrases(term)) {
        // Excluding phrases are left out, since an alternative can only add matches and not cancel
        // one. If nothing is kept the pattern is empty, which a caller has to expect before
        // building it into an expression.
        if (!languages.has(phrase.language) || phrase.excludes || (keep && !keep(phrase)))
            continue;
        if (!pattern.empty())
            pattern += '|';
        // Working byte by byte leaves UTF-8 intact, because the space and the escaped marks are
        // ASCII and never occur inside a longer character. A phrase "no. 1" becomes "no\.\s+1".
        for (const char c : phrase.folded) {
            if (c == ' ') {
                pattern += R"(\s+)";
                continue;
            }
            if (marks.find(c) != std::string_view::npos)
                pattern += '\\';
            pattern += c;
        }
    }
    return pattern;
}

const Phrase* firstContained(Term term, const Text& text, Languages languages) {
    const std::string& value = text.as(foldingOf(term));
    return firstMatching(term, languages, [&](const Phrase& phrase) {
        return value.find(phrase.folded) != std::string::npos;
    });
}

std::optional<std::size_t> earliest(Term term, const Text& text, Languages languages) {
    const std::string& value = text.as(foldingOf(term));
    std::optional<std::size_t> first;
    for (const Phrase& phrase : phrases(term)) {
        if (!languages.has(phrase.language))
            continue;
        const std::size_t at = value.find(phrase.folded);
        if (at == std::string::npos)
            continue;
        // An excluding phrase cancels the answer wherever it stands, even after an earlier hit.
        if (phrase.excludes)
            return std::nullopt;
        // value_or makes the first hit its own minimum; hits at 12 and then 5 give 5.
        first = std::min(at, first.value_or(at));
    }
    return first;
}

bool holdsWords(Term term, const std::vector<std::string>& words, Languages languages) {
    return holdsWordsOf(term, words, languages);
}

bool holdsWords(Term term, const std::vector<std::string_view>& words, Languages languages) {
    return holdsWordsOf(term, words, languages);
}

std::size_t wordsAt(Term term, const std::vector<std::string>& words, std::size_t at,
                    Languages languages) {
    // Also keeps the subtraction below from wrapping round, as sizes are unsigned.
    if (at >= words.size())
        return 0;
    const auto& index = prepared(term);
    const auto folding = foldingOf(term);
    const auto fold = [folding](std::string_view word) {
        return isFoldedAscii(word) ? std::string(word) : folded(word, folding);
    };
    const auto found = index.byFirstWord.find(fold(words[at]));
    if (found == index.byFirstWord.end())
        return 0;
    std::size_t longest = 0;
    for (const std::size_t p : found->second) {
        const Phrase& phrase = index.phrases[p];
        if (!languages.has(phrase.language) || phrase.words.size() > words.size() - at)
            continue;
        bool same = true;
        // Later words are folded only when a phrase gets this far, and the loop stops at the first
        // difference.
        for (std::size_t w = 1; w < phrase.words.size() && same; ++w)
            same = fold(words[at + w]) == phrase.words[w];
        if (!same)
            continue;
        if (phrase.excludes)
            return 0;
        // All candidates are read, since table order says nothing about length: with "số" and "số
        // dư" both matching, the answer is 2.
        longest = std::max(longest, phrase.words.size());
    }
    return longest;
}

const Phrase* word(Term term, std::string_view value, Languages languages) {
    const auto& index = prepared(term);
    const auto find = [&](std::string_view key) -> const Phrase* {
        const auto found = index.byFirstWord.find(key);
        if (found == index.byFirstWord.end())
            return nullptr;
        const Phrase* first = nullptr;
        for (const std::size_t p : found->second) {
            const Phrase& phrase = index.phrases[p];
            // The index also lists longer phrases under their first word; without this test "số"
            // alone would be taken for "số dư". A value holding a space finds nothing, since no
            // key has one.
            if (phrase.words.size() != 1 || !languages.has(phrase.language))
                continue;
            if (phrase.excludes)
                return nullptr;
            if (!first)
                first = &phrase;
        }
        return first;
    };
    // Text that is already folded is looked up as it stands, without a new string.
    if (isFoldedAscii(value))
        return find(value);
    return find(folded(value, foldingOf(term)));
}

const Phrase* ending(Term term, std::string_view value, Languages languages) {
    std::optional<std::string> foldedValue;
    return firstMatching(term, languages, [&](const Phrase& phrase) {
        const std::string_view wanted = phrase.folded;
        if (!isFoldedAscii(wanted)) {
            // Folded at most once per call, and only when a phrase with characters beyond ASCII is
            // reached.
            if (!foldedValue)
                foldedValue = folded(value, foldingOf(term));
            return foldedValue->ends_with(wanted);
        }
        // An ASCII phrase is compared with the text's last bytes, capitals
        // lowered, without folding the whole text (amounts are asked one by one).
        if (value.size() < wanted.size())
            return false;
        // The size test above keeps this subtraction from wrapping, which would make substr throw.
        // For "12.00CR" and "cr" the tail is "CR", which equals the phrase once its capitals are
        // lowered.
        const std::string_view tail = value.substr(value.size() - wanted.size());
        return std::equal(tail.begin(), tail.end(), wanted.begin(), [](char a, char b) {
            return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
        });
    });
}

std::optional<int> markerSign(std::string_view marker, Languages languages) {
    // Debit is asked first, so a marker found in both lists for these languages gives -1. Passing
    // the statement's languages narrows which letters count.
    if (isWord(Term::debitMarker, marker, languages))
        return -1;
    if (isWord(Term::creditMarker, marker, languages))
        return 1;
    return std::nullopt;
}

std::optional<int> monthNumber(std::string_view name) {
    // All languages are searched together, so a name shared by several takes its number from the
    // first in table order.
    if (const Phrase* found = word(Term::month, name))
        return found->value;
    return std::nullopt;
}

} // namespace vx::Lexicon
