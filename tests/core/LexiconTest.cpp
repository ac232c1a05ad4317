/*
 * Checks the table of phrases and the look-ups that search it. The first tests walk through the
 * phrases of each meaning and hold them to rules of spelling and uniqueness. The parameterised
 * tests then check how text is folded and how each kind of look-up matches it. The last ones cover
 * the choice of language, the order in which phrases are tried and the number attached to a
 * phrase, whose sense depends on the meaning it was found under.
 */
#include "core/Lexicon.h"

#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "core/Table.h"

namespace vx::Lexicon {
namespace {

// Every phrase is one a look-up can find: not empty, no run of spaces, no
// space at either end, and written as it is compared once case is folded, so
// the table reads as the text it matches.
TEST(Lexicon, PhrasesAreWrittenFolded) {
    // Goes through the meanings by number, which relies on Term counting up from 0 without gaps
    // and ending at languageHint. A meaning added after that one would not be visited unless this
    // bound moves, here and in the next test.
    for (int t = 0; t <= static_cast<int>(Term::languageHint); ++t) {
        const auto term = static_cast<Term>(t);
        for (const Phrase& phrase : phrases(term)) {
            SCOPED_TRACE(std::string(phrase.printed));
            EXPECT_FALSE(phrase.printed.empty());
            EXPECT_EQ(phrase.printed.find("  "), std::string_view::npos);
            EXPECT_NE(phrase.printed.front(), ' ');
            EXPECT_NE(phrase.printed.back(), ' ');
            // Recognition words are exempt from folding and may keep their capitals, but the
            // spacing rules above still hold for them.
            if (term != Term::recognitionWord) {
                EXPECT_EQ(folded(phrase.printed), phrase.printed);
            }
        }
    }
}

// A phrase stands once in a language of a meaning: a second copy would be a
// second place to edit.
TEST(Lexicon, NoMeaningHoldsAPhraseTwiceInALanguage) {
    for (int t = 0; t <= static_cast<int>(Term::languageHint); ++t) {
        const auto term = static_cast<Term>(t);
        // The value and the language are part of the key, so the same words may stand again under
        // another language or with another value.
        std::set<std::tuple<std::string, int, Language>> seen;
        for (const Phrase& phrase : phrases(term))
            EXPECT_TRUE(
                seen.emplace(std::string(phrase.printed), phrase.value, phrase.language).second)
                << phrase.printed << " in meaning " << t;
    }
}

struct FoldCase {
    std::string_view name;
    std::string_view text;
    // The text in lower case with its accents kept. The other form drops the accents as well, so
    // one text has two keys to compare by.
    std::string_view caseOnly;
    std::string_view accentBlind;
};

// A letter followed by a combining accent must fold to the same form as the single accented
// letter. The D with stroke needs its own row: Unicode does not split it into D and a mark, so
// removing marks alone would leave it as it is.
const FoldCase kFoldCases[] = {
    {"Ascii", "Opening BALANCE", "opening balance", "opening balance"},
    {"Accents", "Prélèvements", "prélèvements", "prelevements"},
    {"Decomposed", "Pre\u0301le\u0300vements", "prélèvements", "prelevements"},
    {"VietnameseTones", "Tổng Cộng", "tổng cộng", "tong cong"},
    {"DWithStroke", "ĐẦU", "đầu", "dau"},
    {"German", "ÜBERTRAG", "übertrag", "ubertrag"},
};

class Folding : public ::testing::TestWithParam<FoldCase> {};

TEST_P(Folding, GivesOneFormEitherWay) {
    const auto& c = GetParam();
    EXPECT_EQ(folded(c.text), c.caseOnly);
    EXPECT_EQ(foldedWithoutAccents(c.text), c.accentBlind);
    const Text text(c.text);
    // The qualifier is needed, because plain Folding names the test fixture here. The Text object
    // must give the same two forms as the free functions above.
    EXPECT_EQ(text.as(Lexicon::Folding::caseOnly), c.caseOnly);
    EXPECT_EQ(text.as(Lexicon::Folding::accentBlind), c.accentBlind);
}

INSTANTIATE_TEST_SUITE_P(Lexicon, Folding, ::testing::ValuesIn(kFoldCases),
                         [](const auto& info) { return std::string(info.param.name); });

// One value for each look-up function under test. A new value needs its own case in the switch of
// the test below; otherwise found keeps its starting value of false.
enum class Kind { opens, contains, containsBroken, holdsWords, ends };

struct MatchCase {
    std::string_view name;
    Kind kind;
    Term term;
    std::string_view text;
    bool found;
};

// Whether accents count depends on the meaning: "Ubertrag" is not found as a carried-forward
// phrase, while "Prelevements" is found as a debit section. The kind matters as much: "Totals for
// March" opens with a total, but "totalled" does not hold the word. Rows that expect no match
// guard against a look-up that is too generous.
const MatchCase kMatchCases[] = {
    // Line start: the phrase's characters after any white space, a prefix of a word too.
    {"OpensWithTotal", Kind::opens, Term::totalOpening, "Totals for March", true},
    {"OpensAfterWhiteSpace", Kind::opens, Term::totalOpening, "  Sub-total 4.00", true},
    {"TotalNotAtStart", Kind::opens, Term::totalOpening, "card total", false},
    {"SpacesInsidePhrase", Kind::opens, Term::totalOpening, "Cộng   phát sinh", true},
    {"VietnameseTotal", Kind::opens, Term::totalOpening, "TỔNG TIỀN VÀO", true},
    // A phrase that excludes: the tones tell a total from a corporation.
    {"VietnameseTotalOfAllEntries", Kind::opens, Term::totalOpening, "Tổng cộng 7.274,04", true},
    {"VietnameseCorporation", Kind::opens, Term::totalOpening, "Tổng công ty điện lực", false},
    {"VietnameseTotalNeedsItsTones", Kind::opens, Term::totalOpening, "tong cong", false},
    {"VietnameseTotalDecomposed", Kind::opens, Term::totalOpening, "to\u0302\u0309ng ghi nợ", true},
    {"VietnameseTotalOfTheMonth", Kind::opens, Term::totalOpening, "cộng phát sinh trong kỳ", true},
    {"VietnameseTotalMidLine", Kind::opens, Term::totalOpening, "chuyển khoản tổng tiền", false},
    {"VietnameseRepublic", Kind::opens, Term::totalOpening, "cộng hòa", false},
    {"EmptyLine", Kind::opens, Term::totalOpening, "", false},
    // Anywhere, as characters.
    {"ClosingAnywhere", Kind::contains, Term::closingBalance, "Page 2 New Balance 4.00", true},
    {"FrenchClosing", Kind::contains, Term::closingBalance, "NOUVEAU SOLDE AU 29/02", true},
    {"GermanCarry", Kind::contains, Term::carriedForward, "Übertrag auf Blatt 2", true},
    {"AccentsKeptForCarry", Kind::contains, Term::carriedForward, "Ubertrag auf Blatt 2", false},
    {"AccentBlindHeading", Kind::contains, Term::notSectionHeading, "Récapitulatif", true},
    {"NoPhraseAnywhere", Kind::contains, Term::closingBalance, "coffee shop", false},
    // Anywhere, also with spaces breaking the phrase's words.
    {"BrokenOpening", Kind::containsBroken, Term::openingBalance, "Ope ning Balance 308.39", true},
    {"UnbrokenOpeningIsFoundToo", Kind::containsBroken, Term::openingBalance,
     "balance brought forward", true},
    {"BrokenInsideAWordIsNot", Kind::containsBroken, Term::openingBalance, "reope ning balance",
     false},
    // Whole words, one after another.
    {"TotalWord", Kind::holdsWords, Term::totalWord, "card totals", true},
    {"GermanTotalWord", Kind::holdsWords, Term::totalWord, "Summe Gutschriften", true},
    {"TotalInsideAWord", Kind::holdsWords, Term::totalWord, "totalled", false},
    {"SectionWordWithoutAccents", Kind::holdsWords, Term::sectionDebit, "Prelevements SEPA", true},
    {"SectionWordWithAccents", Kind::holdsWords, Term::sectionDebit, "Prélèvements SEPA", true},
    {"VietnameseSectionPhrase", Kind::holdsWords, Term::sectionDebit, "Phát sinh nợ", true},
    {"PhraseWordsApart", Kind::holdsWords, Term::sectionDebit, "phat no sinh", false},
    {"SpanishCredit", Kind::holdsWords, Term::sectionCredit, "Devoluciones", true},
    {"PortugueseReturn", Kind::holdsWords, Term::sectionReturn, "cheques devolvidos", true},
    // At the end, as characters: glued to the amount or not, in either case.
    {"MarkerGluedToAmount", Kind::ends, Term::amountEndMarker, "1,204.00CR", true},
    {"MarkerAfterSpace", Kind::ends, Term::amountEndMarker, "5.00 Dr", true},
    {"MarkerInsideText", Kind::ends, Term::amountEndMarker, "CR 5.00", false},
    {"TooShortForMarker", Kind::ends, Term::amountEndMarker, "r", false},
};

// Splits at spaces only, and a run of spaces gives no empty words. Case and accents are left as
// they are, so the look-up itself has to fold words such as "Summe".
std::vector<std::string> wordsOf(std::string_view text) {
    std::vector<std::string> words;
    std::string current;
    for (const char c : text) {
        if (c == ' ') {
            if (!current.empty())
                words.push_back(std::move(current));
            // A string that was moved from holds an unspecified value, so it must be cleared
            // before more letters are added.
            current.clear();
        } else {
            current += c;
        }
    }
    // The last word has no space after it to push it out.
    if (!current.empty())
        words.push_back(std::move(current));
    return words;
}

class Matching : public ::testing::TestWithParam<MatchCase> {};

TEST_P(Matching, FindsPhrasesByItsKind) {
    const auto& c = GetParam();
    bool found = false;
    switch (c.kind) {
    case Kind::opens:
        found = opens(c.term, c.text);
        break;
    case Kind::contains:
        found = contains(c.term, c.text);
        break;
    case Kind::containsBroken:
        found = containsBroken(c.term, c.text);
        break;
    case Kind::holdsWords:
        // This look-up compares whole words in sequence, so it takes a list and not the line. That
        // is why "phat no sinh" fails although it has all the words of the phrase.
        found = holdsWords(c.term, wordsOf(c.text));
        break;
    case Kind::ends:
        // Returns the phrase itself, or null for none; only its presence counts here, and its
        // value is tested further down.
        found = ending(c.term, c.text) != nullptr;
        break;
    }
    EXPECT_EQ(found, c.found);
}

INSTANTIATE_TEST_SUITE_P(Lexicon, Matching, ::testing::ValuesIn(kMatchCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Lexicon, LanguagesChooseTheRowsAsked) {
    const auto englishOnly = Languages::only(Language::english);
    // With no language argument the German "summe" is found. Limited to English it is not, while
    // "total" still is, so the limit removes rows without disabling the look-up.
    EXPECT_TRUE(holdsWords(Term::totalWord, std::vector<std::string>{"summe"}));
    EXPECT_FALSE(holdsWords(Term::totalWord, std::vector<std::string>{"summe"}, englishOnly));
    EXPECT_TRUE(holdsWords(Term::totalWord, std::vector<std::string>{"total"}, englishOnly));
    EXPECT_FALSE(isWord(Term::headerKeyword, "datum", englishOnly));
    EXPECT_TRUE(isWord(Term::headerKeyword, "Datum", Languages::allBut(Language::english)));
}

TEST(Lexicon, FirstAndEarliestFollowTheirOrders) {
    // In table order, whatever the order on the line: "total deposits" is
    // tried before "payments".
    const Text line("Payments 10.00 Total deposits 20.00");
    const Phrase* first = firstContained(Term::cardBoxCredit, line);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->printed, "total deposits");
    // Here the position in the text decides: "new balance" starts at offset 2, ahead of "closing
    // balance" at 15. No match gives an empty result, which stays distinct from a match at offset
    // 0.
    EXPECT_EQ(earliest(Term::closingBalance, Text("x new balance, closing balance")),
              std::size_t{2});
    EXPECT_EQ(earliest(Term::closingBalance, Text("nothing here")), std::nullopt);
}

TEST(Lexicon, ValuesNameWhatAPhraseStandsFor) {
    // Short and full names from several languages share one number, in either case: "MÄRZ" and
    // "mrt" both give 3. An ordinary word or an empty text gives no number.
    const std::tuple<std::string_view, std::optional<int>> months[] = {
        {"January", 1},    {"févr", 2}, {"MÄRZ", 3}, {"mrt", 3},  {"aprile", 4},
        {"Mei", 5},        {"giu", 6},  {"juil", 7}, {"août", 8}, {"sett", 9},
        {"outubro", 10},   {"nov", 11}, {"déc", 12}, {"dez", 12}, {"day", std::nullopt},
        {"", std::nullopt}};
    for (const auto& [name, number] : months)
        EXPECT_EQ(monthNumber(name), number) << name;

    // For header keywords the phrase's number is a ColumnRole, so the cast makes sense only for
    // that meaning. The numbers in the table and the order of the enumeration must change
    // together.
    const auto roleOf = [](std::string_view text) -> std::optional<ColumnRole> {
        if (const Phrase* found = word(Term::headerKeyword, text))
            return static_cast<ColumnRole>(found->value);
        return std::nullopt;
    };
    EXPECT_EQ(roleOf("Buchungstag"), ColumnRole::date);
    EXPECT_EQ(roleOf("Libellé"), ColumnRole::description);
    EXPECT_EQ(roleOf("Importe"), ColumnRole::amount);
    EXPECT_EQ(roleOf("ledger"), ColumnRole::balance);
    EXPECT_EQ(roleOf("saques"), ColumnRole::debit);
    EXPECT_EQ(roleOf("ngày gd"), std::nullopt); // a phrase is no single word

    // Under this meaning the same field holds a sign: -1 for DR and 1 for CR, in either case. An
    // amount without a marker gives nothing, which must not be read as a plus.
    const auto signOf = [](std::string_view amount) -> std::optional<int> {
        if (const Phrase* found = ending(Term::amountEndMarker, amount))
            return found->value;
        return std::nullopt;
    };
    EXPECT_EQ(signOf("12.00DR"), -1);
    EXPECT_EQ(signOf("12.00cr"), 1);
    EXPECT_EQ(signOf("12.00"), std::nullopt);
}

} // namespace
} // namespace vx::Lexicon
