#pragma once

// The words and phrases the reading recognises, per language, and the one way
// every module asks about them. The words themselves are data (LexiconWords.cpp):
// one row per meaning and language, its phrases in the order they are tried.
//
// Case is folded one way on both sides: the table's phrases and the asked text
// are lower-cased and put in normal form C. A meaning whose words are compared
// without their accents ("prelevement" for "Prélèvement") also drops the accents
// of both sides, and reads "đ" as "d"; a meaning whose accents tell words apart
// (Vietnamese "tổng cộng", a total, and "tổng công ty", a corporation) keeps them.
//
// A meaning is the list one question of the reading asks about; two lists that
// answer different questions stay two meanings even where their words overlap
// (the heading of a column is not the label of a printed total).

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/BrokenWords.h"

namespace vx::Lexicon {

enum class Language : std::uint8_t {
    english,
    french,
    german,
    spanish,
    portuguese,
    italian,
    dutch,
    vietnamese,
    chinese,
};

// A set of languages.
class Languages {
public:
    static constexpr Languages all() { return Languages(0xFFFF); }
    static constexpr Languages only(Language language) { return Languages(bit(language)); }
    static constexpr Languages allBut(Language language) {
        return Languages(static_cast<std::uint16_t>(0xFFFF & ~bit(language)));
    }
    constexpr bool has(Language language) const { return (bits_ & bit(language)) != 0; }

private:
    constexpr explicit Languages(std::uint16_t bits)
        : bits_(bits) {}
    static constexpr std::uint16_t bit(Language language) {
        return static_cast<std::uint16_t>(1U << static_cast<unsigned>(language));
    }
    std::uint16_t bits_;
};

// What a word or phrase means to the reading: each is one list.
enum class Term : std::uint8_t {
    // Lines that sum the rows above them and are no transaction.
    totalOpening, // a line opening with one is a total ("Total fees", "Tổng tiền vào")
    totalWord,    // a line holding one as a word is a total ("Card totals", "Summe Soll")

    // Lines that carry a balance and are no transaction. Together with the
    // statement balance they are the carry phrases.
    openingBalance,     // the balance before the first transaction
    broughtForwardMark, // its short form ("B/F")
    closingBalance,     // the balance after the last transaction
    carriedForward,     // a balance carried on to the next page
    carriedForwardMark, // its short form ("C/F")
    statementBalance,
    carryWord, // a word of those phrases saying that a line carries a balance on

    // A line that opens with a balance word names a balance when the word is
    // qualified old or new, or followed by the date it stands at.
    balanceWord,        // "balance", "solde", "số dư"
    openingQualifier,   // "previous", "ancien", "anfangs"
    closingQualifier,   // "new", "nouveau", "schluss"
    balanceSide,        // "créditeur", "disponible": between a balance word and its date
    balanceDateLink,    // "as at", "au", "am": leads to the date
    balanceJoiningWord, // "de", "du": between a balance word and its qualifier
    // A balance standing at a point of the table: the day's ("saldo do dia",
    // "Tagessaldo") or the one carried over ("Saldovortrag", "solde reporté").
    standingBalanceWord,

    // Labels of the figures a statement's summary prints.
    summaryOpening,
    summaryClosing,
    summaryCredits,
    summaryDebits,

    // Cues of the figures in a card statement's summary box (opening and
    // closing are the summary labels).
    cardBoxCredit,
    cardBoxPurchase,
    cardBoxFee,
    cardBoxInterest,
    bankSummaryTotal, // a summary box holding one is a bank's, not a card's
    // Words above a table that make it a summary: one of the first, or all of
    // the second ("Closing balance", "Deposits ... Withdrawals").
    summaryLeadWord,
    summaryLeadSides,
    cardSummaryPhrase,   // phrases of a card statement's summary page
    cardStatementPhrase, // phrases of a card statement's account terms
    amountDue,           // the label of the balance a card statement asks to be paid
    minimumPayment,      // a line with one names the minimum, never the balance
    // The heading of a card statement's list of transactions under its summary
    // box: a line opening with a word of the first ("Trans", "Date"), or
    // holding a phrase of the second and a word of the third of the same value
    // ("Trans date ... Amount", "Post date ... Description").
    cardListHeadingOpening,
    cardListHeadingDate,
    cardListHeadingColumn,
    // A summary label that a charge names too ("Interest on purchases",
    // "interest charged on purchases"): the label after one of the charge's
    // words names no total (a word ending the text before it, or a phrase in it).
    chargedFigureLabel,
    chargeLinkWord,
    chargePhrase,
    // Headings of a card's interest rate table ("Annual percentage rate",
    // "Interest rate"); the first over dated rows, the second over any.
    rateTableHeading,
    aprHeading,

    // Section headings that give an unsigned amount column its direction.
    sectionFee,
    sectionCheck,
    sectionReturn,
    sectionDebit,
    sectionCredit,
    sectionReversal,
    sectionFeeRefund,  // a fee heading with one gives money back
    sectionName,       // sections of a card statement that give no direction of their own
    notSectionHeading, // a heading holding one is a summary, not a section

    // Column headings. The value of a header keyword is the role it names.
    headerKeyword,
    headerAmountWord, // an amount word turns a date or description heading into amount
    headerDebitSide,  // a heading naming both sides of one pair (the value) heads a
    headerCreditSide, // two-sided money column ("Soll/Haben")
    // Of two date columns, the heading of the transaction's own date (its
    // purchase, its operation) and of the day the bank posted, booked or
    // valued it; compared as characters inside the heading ("Trans. date").
    ownDateHeading,
    bankDateHeading,

    // Debit and credit markers printed beside an amount or in a column of their own.
    debitMarker,
    creditMarker,
    indicatorHeading, // a heading naming a column of markers
    // A marker that ends a printed amount, glued to it or not ("12.00CR",
    // "5.00 Dr"); the value is the sign it gives.
    amountEndMarker,
    // The mark of an overdrawn amount printed after it ("1,200.00 OD"); the
    // value is the sign it gives.
    overdrawnMarker,

    // Month names and their abbreviations; the value is the month's number.
    month,
    // A word a date column's heading holds ("Date", "Posting date").
    dateHeadingWord,
    // The letters after a day's number ("15th").
    dayOrdinalSuffix,
    // A word joining the parts of a date written out ("15 de enero de 2024").
    dateJoiningWord,

    // Page furniture: boilerplate lines and the labels of the account's numbers.
    furniturePhrase,
    furnitureAccountLabel,
    // A page number's words ("Page 2 of 5").
    pageWord,
    pageOfWord,

    // Payment slips and the numbers on them.
    paymentSlipWord,
    identifierLabel,
    accountWord, // a line above a table naming an account

    // Labels of key-value metadata.
    accountNumberLabel,
    periodLabel,
    statementDateLabel, // the statement's own date, where no period is printed
    // The label of the statement's period as a template reads it ("Billing
    // period"), and the words that make a period no statement's ("grace
    // period").
    periodHeading,
    notStatementPeriod,
    // The words that open and close a period printed as two dates without a
    // label ("vom ... bis ...", "du ... au ...").
    periodRangeFrom,
    periodRangeTo,
    accountHolderLabel,
    sortCodeLabel,
    routingNumberLabel,

    // Instalment plans: a table heading one of each lists instalments.
    instalmentWord,
    remainingWord,
    // A heading over a list that is no transaction of the statement: the
    // instalments and invoices still to come, a worked example, rewards.
    listApartHeading,

    // Words naming the kind of a document.
    invoiceTitle,
    financialStatementTitle,
    bankStatementTitle,
    payslipTitle,
    receiptTitle,

    // Words the recogniser is told to expect, as printed (case kept).
    recognitionWord,
    // Words of statements that show the language a page is written in.
    languageHint,
};

// How a meaning compares its words.
enum class Folding : std::uint8_t {
    caseOnly,    // lower case, normal form C
    accentBlind, // also without accents, "đ" read as "d"
};

Folding foldingOf(Term term);

// A phrase as the table holds it and as it is compared.
struct Phrase {
    std::string_view printed;
    std::string folded;
    std::vector<std::string> words; // folded, split at its spaces
    Language language = Language::english;
    int value = 0;
    // A phrase that looks like the meaning's and is not: where it matches,
    // the meaning does not ("tổng công ty" opens no total line).
    bool excludes = false;
    // The folded phrase as looked for in text with broken words.
    BrokenWords::SoughtPhrase sought;
};

// The phrases of a meaning in the order they are tried, those that exclude among them.
const std::vector<Phrase>& phrases(Term term);

// Lower case in normal form C.
std::string folded(std::string_view text);
// Also without accents, "đ" read as "d".
std::string foldedWithoutAccents(std::string_view text);
std::string folded(std::string_view text, Folding folding);

// A text folded once for several look-ups. It refers to no outside text.
class Text {
public:
    explicit Text(std::string_view text);
    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;

    const std::string& as(Folding folding) const;
    const std::string& caseFolded() const { return cased_; }

    // The case-folded text searched for phrases with spaces inside their words.
    const BrokenWords::SearchedText& searched() const;

private:
    std::string cased_;
    mutable std::optional<std::string> plain_;
    mutable std::optional<BrokenWords::SearchedText> searched_;
};

// Whether the text opens with one of the phrases: after any white space, the
// phrase's characters, a space of the phrase standing for any run of white
// space ("total" opens "Totals", "cộng phát" opens "Cộng  phát sinh").
bool opens(Term term, const Text& text, Languages languages = Languages::all());
bool opens(Term term, std::string_view text, Languages languages = Languages::all());

// Whether one of the phrases stands anywhere in the text, as characters.
bool contains(Term term, const Text& text, Languages languages = Languages::all());
bool contains(Term term, std::string_view text, Languages languages = Languages::all());

// The same, also where the text broke the phrase's words with spaces ("ope
// ning balance"); see BrokenWords. Compared case-folded.
bool containsBroken(Term term, const Text& text, Languages languages = Languages::all());
bool containsBroken(Term term, std::string_view text, Languages languages = Languages::all());

// The words of a phrase as the lexicon splits it: at each of its spaces.
std::vector<std::string> wordsOf(std::string_view phrase);

// The text with the words that a text layer broke with spaces joined again
// where their letters spell a word of any phrase of the table ("Pay m e nt t y
// p e" reads "Payment type"), keeping the letters as printed; the runs are
// BrokenWords::brokenRuns of the text's words, split at each space and folded.
// Only pieces that open in lower case continue a word ("Ms T" stays apart).
std::string withBrokenWordsJoined(std::string_view text);

// Whether every one of the phrases stands somewhere in the text, as characters.
bool containsAll(Term term, const Text& text, Languages languages = Languages::all());

// The phrases as alternatives of a regular expression ("jan|feb|mar"), in
// table order, each space of a phrase standing for a run of white space and
// the expression's marks escaped; those `keep` keeps only.
std::string alternation(Term term, Languages languages = Languages::all(),
                        bool (*keep)(const Phrase&) = nullptr);

// The first phrase in table order that stands anywhere in the text.
const Phrase* firstContained(Term term, const Text& text, Languages languages = Languages::all());

// Where the earliest of the phrases starts in the text, by bytes of the text folded.
std::optional<std::size_t> earliest(Term term, const Text& text,
                                    Languages languages = Languages::all());

// Whether the words hold one of the phrases: its words one after another.
// Each word is folded here; the caller splits the text its own way.
bool holdsWords(Term term, const std::vector<std::string>& words,
                Languages languages = Languages::all());
bool holdsWords(Term term, const std::vector<std::string_view>& words,
                Languages languages = Languages::all());

// The first phrase in table order that ends the text, as characters ("cr"
// ends "12.00CR").
const Phrase* ending(Term term, std::string_view text, Languages languages = Languages::all());

// How many of the words from `at` on one of the phrases spans ("số dư" two),
// the longest; 0 when none starts there.
std::size_t wordsAt(Term term, const std::vector<std::string>& words, std::size_t at,
                    Languages languages = Languages::all());

// Whether the one word is one of the phrases; the phrase, when it is.
const Phrase* word(Term term, std::string_view word, Languages languages = Languages::all());
inline bool isWord(Term term, std::string_view text, Languages languages = Languages::all()) {
    return word(term, text, languages) != nullptr;
}

// The sign a debit or credit marker gives an amount: -1 for a debit ("Dr",
// "S" for Soll), +1 for a credit ("CR", "H" for Haben).
std::optional<int> markerSign(std::string_view marker, Languages languages = Languages::all());

// The number of the month a name or abbreviation names ("mär", "Sept"), 1 to 12.
std::optional<int> monthNumber(std::string_view name);

} // namespace vx::Lexicon
