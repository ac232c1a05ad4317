#include "grid/HeaderKeywords.h"

#include <gtest/gtest.h>

#include "core/RuleSwitch.h"

namespace vx {
namespace {

using HeaderKeywords::keywordRole;
using HeaderKeywords::roleForHeaderText;

struct HeaderCase {
    std::string_view name;
    std::string text;
    std::optional<ColumnRole> role;
};

const HeaderCase kHeaderCases[] = {
    // English
    {"ValueDateIsDate", "Value Date", ColumnRole::date},
    {"UpdatedContainsDated", "Last updated", ColumnRole::date},
    {"RunningTotalIsBalance", "Running Total", ColumnRole::balance},
    {"ChequeNumber", "Cheque No.", ColumnRole::reference},
    {"Particulars", "Particulars", ColumnRole::description},
    {"Quantity", "Qty", ColumnRole::other},
    {"ShortIn", "In", ColumnRole::credit},
    {"PaidInPhrase", "Paid in by card", ColumnRole::credit},
    {"ShortKeywordInLongHeader", "Sort code in branch", ColumnRole::reference},
    {"ReferenceInLongHeader", "Customer Ref No", ColumnRole::reference},
    {"TransactionAmount", "Transaction Amount", ColumnRole::amount},
    {"AmountDate", "Amount Date", ColumnRole::amount},
    {"WithdrawalsUpperCase", "WITHDRAWALS", ColumnRole::debit},
    // The keyword first in lookup order wins, wherever it stands in the header,
    // and a keyword of several words counts only with its words together.
    {"EarlierKeywordAfterLaterWord", "Balance Date", ColumnRole::date},
    {"EarlierKeywordInsideAWord", "Postings Balance", ColumnRole::date},
    {"PhraseWordsApart", "Paid cash out", std::nullopt},
    {"Empty", "", std::nullopt},
    {"Spaces", "   ", std::nullopt},
    {"Unrelated", "Notes", std::nullopt},
    // One typing error in a longer word
    {"TypoBalance", "Balnce", ColumnRole::balance},
    {"TypoDeposits", "Deposts", ColumnRole::credit},
    {"TypoWithdrawal", "Withdrawl", ColumnRole::debit},
    {"ShortWordNoTypo", "Bal", std::nullopt},
    {"TwoEditsNoTypo", "Ledgre", std::nullopt},
    // German
    {"GermanDate", "Buchungstag", ColumnRole::date},
    {"GermanDescription", "Verwendungszweck", ColumnRole::description},
    {"GermanAmount", "Betrag (EUR)", ColumnRole::amount},
    {"GermanBalance", "Kontostand", ColumnRole::balance},
    {"GermanDebitCreditPair", "Soll/Haben", std::nullopt},
    // French
    {"FrenchDate", "Date opé.", ColumnRole::date},
    {"FrenchDescription", "Libellé", ColumnRole::description},
    {"FrenchDebit", "Débit", ColumnRole::debit},
    {"FrenchCredit", "Crédit", ColumnRole::credit},
    {"FrenchNewBalance", "Nouveau solde", ColumnRole::balance},
    {"FrenchPair", "Débit / Crédit", std::nullopt},
    // Spanish
    {"SpanishDate", "Fecha valor", ColumnRole::date},
    {"SpanishDescription", "Concepto", ColumnRole::description},
    {"SpanishAmount", "Importe", ColumnRole::amount},
    {"SpanishPair", "Cargos / Abonos", std::nullopt},
    // Portuguese
    {"PortugueseDate", "Data Movimento", ColumnRole::date},
    {"PortugueseDescription", "Descrição", ColumnRole::description},
    {"PortugueseDebit", "Débito", ColumnRole::debit},
    {"PortugueseCredit", "Crédito", ColumnRole::credit},
    {"PortugueseBareDate", "Data", ColumnRole::date},
    {"PortugueseHistory", "Histórico", ColumnRole::description},
    {"PortugueseEntries", "Lançamentos", ColumnRole::description},
    {"PortugueseValue", "Valor (R$)", ColumnRole::amount},
    {"PortugueseBalance", "Saldo (R$)", ColumnRole::balance},
    {"PortugueseDocument", "Nº Documento", ColumnRole::reference},
    {"PortugueseValueDate", "Data valor", ColumnRole::date},
    {"SpanishShortValueDate", "F. Valor", ColumnRole::date},
    // Vietnamese
    {"VietnameseDate", "Ngày GD", ColumnRole::date},
    {"VietnameseAmount", "Số tiền", ColumnRole::amount},
    {"VietnameseBalance", "Số dư", ColumnRole::balance},
    {"VietnameseDescription", "Nội dung giao dịch", ColumnRole::description},
    {"VietnameseWithdrawalIsDebit", "Số tiền rút", ColumnRole::debit},
    {"VietnameseUnaccented", "so du cuoi", ColumnRole::balance},
    {"VietnamesePair", "Ghi nợ/Có", std::nullopt},
    // Words that the text layer breaks with spaces read as the whole words.
    {"BrokenPaidOut", "Paid o ut", ColumnRole::debit},
    {"BrokenPaidIn", "Pa id in", ColumnRole::credit},
    {"BrokenDetails", "Pay m e nt t y p e and de t ails", ColumnRole::description},
    {"BrokenBalance", "b alance", ColumnRole::balance},
    {"BrokenGermanDate", "Buchungs tag", ColumnRole::date},
    // Letter-spaced headings, every letter apart.
    {"LetterSpacedDate", "d a t a", ColumnRole::date},
    {"LetterSpacedHistory", "h i s t o r i c o", ColumnRole::description},
    {"LetterSpacedValue", "v a l o r", ColumnRole::amount},
    // A decomposed accent is the same keyword.
    {"DecomposedAccent", "Libelle\u0301", ColumnRole::description},
};

class HeaderRoles : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderRoles, AreNamedByKeywords) {
    EXPECT_EQ(roleForHeaderText(GetParam().text), GetParam().role) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(HeaderKeywords, HeaderRoles, ::testing::ValuesIn(kHeaderCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HeaderKeywords, KeywordRoleBeforeRefinement) {
    EXPECT_EQ(keywordRole("Transaction Amount"), ColumnRole::description);
    EXPECT_EQ(keywordRole("Soll/Haben"), ColumnRole::debit);
    EXPECT_EQ(roleForHeaderText("Soll/Haben"), std::nullopt);
}

TEST(HeaderKeywords, ForeignHeadersFollowTheirRule) {
    RuleSwitch::withRulesOff({Rule::foreignHeaders}, [] {
        EXPECT_EQ(keywordRole("Datum"), std::nullopt);
        EXPECT_EQ(keywordRole("Soll/Haben"), std::nullopt);
        EXPECT_EQ(roleForHeaderText("Soll/Haben"), std::nullopt);
        EXPECT_EQ(roleForHeaderText("Ngày GD"), std::nullopt);
        EXPECT_EQ(roleForHeaderText("Balance"), ColumnRole::balance);
    });
    EXPECT_EQ(keywordRole("Datum"), ColumnRole::date);
}

TEST(HeaderKeywords, BrokenWordsFollowTheirRule) {
    RuleSwitch::withRulesOff({Rule::brokenWords}, [] {
        EXPECT_EQ(roleForHeaderText("Paid o ut"), std::nullopt);
        EXPECT_EQ(HeaderKeywords::headerWords("Paid o ut"),
                  (std::vector<std::string>{"paid", "o", "ut"}));
    });
    EXPECT_EQ(HeaderKeywords::headerWords("Paid o ut"), (std::vector<std::string>{"paid", "out"}));
}

// The same text asked about again, with its rule switched off and on
// between the questions, answers as the rule in force says each time.
TEST(HeaderKeywords, RolesFollowTheRulesInForceAtEachLookUp) {
    const struct {
        Rule rule;
        std::string text;
        ColumnRole role;
    } cases[] = {
        {Rule::foreignHeaders, "Ngày GD", ColumnRole::date},
        {Rule::brokenWords, "Paid o ut", ColumnRole::debit},
    };
    for (const auto& c : cases) {
        for (int round = 0; round < 2; ++round) {
            EXPECT_EQ(roleForHeaderText(c.text), c.role) << c.text;
            RuleSwitch::withRulesOff(
                {c.rule}, [&] { EXPECT_EQ(roleForHeaderText(c.text), std::nullopt) << c.text; });
        }
    }
}

TEST(HeaderKeywords, HeaderWordsKeepDotsHashesAndPercent) {
    EXPECT_EQ(HeaderKeywords::headerWords("Cheque No./Ref#  (%)"),
              (std::vector<std::string>{"cheque", "no.", "ref#", "%"}));
    EXPECT_EQ(HeaderKeywords::headerWords("SỐ DƯ"), (std::vector<std::string>{"số", "dư"}));
}

TEST(HeaderKeywords, OneEditApart) {
    using HeaderKeywords::isOneEditApart;
    EXPECT_FALSE(isOneEditApart("balance", "balance"));
    EXPECT_FALSE(isOneEditApart("ledgre", "ledger"));
    EXPECT_TRUE(isOneEditApart("deposts", "deposits"));
    EXPECT_TRUE(isOneEditApart("deposits", "deposts"));
    EXPECT_TRUE(isOneEditApart("balanse", "balance"));
    EXPECT_TRUE(isOneEditApart("débit", "debit"));
    EXPECT_FALSE(isOneEditApart("bal", "balance"));
}

TEST(HeaderKeywords, CombinedTableHoldsBothLanguagesPerRole) {
    const auto& combined = HeaderKeywords::combinedHeaderKeywords();
    ASSERT_EQ(combined.size(), 8u);
    EXPECT_EQ(combined[0].first, ColumnRole::date);
    EXPECT_EQ(combined[0].second.front(), "date");
    EXPECT_EQ(combined[0].second.size(), 8u + 43u);
    EXPECT_EQ(combined[7].second.size(), 15u);
}

} // namespace
} // namespace vx
