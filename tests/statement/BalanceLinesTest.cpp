/*
 * Checks how lines of a statement are recognised as balance lines rather than transactions, across
 * several languages. One function gives the kind of balance, another accepts lines holding just a
 * balance and its figures, and two more tell whether a text names a balance at all, strictly or
 * despite garbled letters. They are tested apart because they disagree on purpose: a line can pass
 * one and fail another. Inputs are lower case by the time they reach these functions, and some
 * tests repeat a check with a rule switched off.
 */
#include "statement/BalanceLines.h"

#include <gtest/gtest.h>

#include "core/RuleSwitch.h"
#include "platform/text/Text.h"

namespace vx {
namespace {

using BalanceLines::balanceLineKind;
using Kind = BalanceLines::Kind;

struct LineCase {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits or
    // underscores.
    std::string_view name;
    std::string_view line;
    // Empty when the line must not be taken as an opening, closing or dated balance.
    std::optional<Kind> kind;
};

// A date may come before the balance word, as in "31/01 SOLDE DÉBITEUR AU 31/01/2024", but other
// words may not: "Interest on balance at 31/03/2026" has no kind. "Saldo a favor" fails because no
// date follows the "a", and "Solde 12,00" because nothing says which balance it is.
const LineCase kLineCases[] = {
    {"FrenchCreditBalanceAtDate", "SOLDE CRÉDITEUR AU 29/02/2024 1 234,56", Kind::dated},
    {"FrenchDebitBalanceAtDate", "31/01 SOLDE DÉBITEUR AU 31/01/2024", Kind::dated},
    {"FrenchOld", "ANCIEN SOLDE 1 000,00", Kind::opening},
    {"FrenchNew", "NOUVEAU SOLDE", Kind::closing},
    {"FrenchPrevious", "Solde précédent", Kind::opening},
    {"FrenchOpeningWithApostrophe", "Solde d'ouverture", Kind::opening},
    {"GermanOld", "Alter Kontostand vom 28.02.2026 3.612,70", Kind::opening},
    {"GermanNew", "Neuer Saldo", Kind::closing},
    {"GermanAtDate", "Kontostand am 31.03.2026", Kind::dated},
    {"GermanCompoundOpening", "Anfangssaldo 100,00", Kind::opening},
    {"GermanCompoundClosing", "Endsaldo", Kind::closing},
    {"SpanishPrevious", "Saldo anterior 250,00", Kind::opening},
    {"SpanishFinal", "SALDO FINAL", Kind::closing},
    {"SpanishAtDate", "Saldo al 31/03/2026", Kind::dated},
    {"SpanishOpeningWithJoiningWord", "Saldo de apertura", Kind::opening},
    {"PortugueseAtDate", "Saldo em 31/03/2026", Kind::dated},
    {"PortugueseInitial", "Saldo inicial", Kind::opening},
    {"VietnameseOpening", "Số dư đầu kỳ", Kind::opening},
    {"VietnameseClosing", "SỐ DƯ CUỐI KỲ", Kind::closing},
    {"EnglishAsAt", "Balance as at 31 Mar 2026", Kind::dated},
    {"EnglishStart", "Start balance 1,523.45", Kind::opening},
    {"PortugueseDebtorAtDate", "Saldo devedor em 31/03/2026", Kind::dated},
    {"SwissFrancsAtDate", "Saldo CHF per 31.03.2026", Kind::dated},
    // Transactions that mention a balance.
    {"BalanceNotFirst", "Interest on balance at 31/03/2026", std::nullopt},
    {"BalanceTransfer", "BALANCE TRANSFER 12/03", std::nullopt},
    {"NoDateAfterLink", "Saldo a favor", std::nullopt},
    {"BalanceWordAlone", "Solde 12,00", std::nullopt},
    {"QualifierWithoutBalance", "New car insurance", std::nullopt},
};

class BalanceLineKinds : public ::testing::TestWithParam<LineCase> {};

TEST_P(BalanceLineKinds, AreReadFromBalanceWords) {
    // The rows are written as printed, some in accented capitals such as "SỐ DƯ CUỐI KỲ", so
    // lowercasing must handle more than ASCII for them to match.
    EXPECT_EQ(balanceLineKind(text::lowercased(GetParam().line)), GetParam().kind)
        << GetParam().line;
}

INSTANTIATE_TEST_SUITE_P(BalanceLines, BalanceLineKinds, ::testing::ValuesIn(kLineCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct StandingCase {
    std::string_view line;
    bool standing;
};

// A balance word, or a balance of the day or carried over, with nothing but
// figures, labels and a date beside it.
TEST(BalanceLines, StandingBalanceLinesHoldNothingButABalanceWordAndFigures) {
    // "Saldo anterior" is false here although balanceLineKind calls it an opening balance, while a
    // bare "SALDO 1.234,56" is true here. A figure is not required, as "Solde du jour" shows, but
    // one extra word such as "ZINSEN" is enough to refuse a line.
    const StandingCase cases[] = {
        {"SALDO 1.234,56", true},
        {"01/03/2026 Kontostand 812,00", true},
        {"SOLDE CRÉDITEUR 12,00 C", true},
        {"31.03.2026 Saldo EUR 1.234,56 H", true},
        {"Saldo do dia 915,56", true},
        {"Solde du jour", true},
        {"Saldo del día 1.000,00", true},
        {"Saldovortrag 3.612,70", true},
        {"Tagessaldo 100,00", true},
        {"Saldo a favor 12,00", false},
        {"SALDO ZINSEN 12,00", false},
        {"Saldo anterior 100,00", false},
        {"Interest on balance 3.00", false},
        {"CARD PAYMENT 12.00", false},
    };
    for (const auto& [line, standing] : cases)
        EXPECT_EQ(BalanceLines::isStandingBalanceLine(text::lowercased(line)), standing) << line;
    RuleSwitch::withRulesOff({Rule::standingBalanceLines}, [] {
        EXPECT_FALSE(BalanceLines::isStandingBalanceLine("saldo 1.234,56"));
    });
}

TEST(BalanceLines, NamesCarryPhrasesAlsoWithBrokenWords) {
    EXPECT_TRUE(BalanceLines::namesBalance("balance brought forward"));
    // A stray space inside "opening" must not hide the phrase.
    EXPECT_TRUE(BalanceLines::namesBalance("ope ning balance 308.39"));
    EXPECT_TRUE(BalanceLines::namesBalance("solde créditeur au 29/02/2024"));
    EXPECT_FALSE(BalanceLines::namesBalance("card payment to corner cafe"));
    // This rule governs the kind of a line only; namesBalance still recognises "nouveau solde"
    // without it.
    RuleSwitch::withRulesOff({Rule::balanceLines}, [] {
        EXPECT_EQ(balanceLineKind("solde créditeur au 29/02/2024"), std::nullopt);
        EXPECT_TRUE(BalanceLines::namesBalance("nouveau solde"));
    });
}

// A date or a balance word may stand before the abbreviation, as in "08 dec 20 b/f 1,733.93".
// After a payee, as in "westgate mobile c/f 24.00", it is part of a transaction's text.
TEST(BalanceLines, CarryAbbreviationsNameABalanceOnlyWhereTheyOpenTheLine) {
    for (const std::string_view line :
         {"balance b/f 1,733.93", "08 dec 20 b/f 1,733.93", "bal c/f", "c/f 12.00"})
        EXPECT_TRUE(BalanceLines::namesBalance(line)) << line;
    for (const std::string_view line :
         {"11 dec 20 dd sports & leisure club b/f 9.90", "westgate mobile c/f 24.00"})
        EXPECT_FALSE(BalanceLines::namesBalance(line)) << line;
    // Without the rule the abbreviation counts anywhere in the line, so the same payee line is
    // taken for a balance.
    RuleSwitch::withRulesOff({Rule::carryAbbreviationOpensLine}, [] {
        EXPECT_TRUE(BalanceLines::namesBalance("westgate mobile c/f 24.00"));
    });
}

TEST(BalanceLines, GarbledLinesNameABalanceByTheirPlainLetters) {
    // Spaces and hyphens inside a word are looked past, so "sal-do" reads as "saldo" and "kont
    // ostand" as "kontostand".
    for (const std::string_view line :
         {"u bertrag auf bla 2 1.234,56", "kont ostand am 30.06.", "sal-do 12,00", "bal ance fwd"})
        EXPECT_TRUE(BalanceLines::namesBalanceLoosely(line)) << line;
    // "global" contains the letters "bal", which alone must not be enough for a match.
    for (const std::string_view line : {"global payments ltd", "card payment to corner cafe"})
        EXPECT_FALSE(BalanceLines::namesBalanceLoosely(line)) << line;
}

} // namespace
} // namespace vx
