/*
 * Tests how keyword rules name a document's kind, and how a decider and a cascade use that result.
 * A rule reads the question's state and returns an option id or nothing; the decider runs the
 * rules registered under the question's id and accepts the first id the question offers, with a
 * score of 1.0. In the cascade this settles the question before the runtime is called, while an
 * ambiguous text passes on to the runtime and ends as a suggestion for the user.
 */
#include <gtest/gtest.h>

#include "decisions/DecisionTestSupport.h"
#include "decisions/DefaultCascade.h"
#include "decisions/RuleDecider.h"
#include "decisions/StandardQuestions.h"
#include "platform/text/Text.h"

namespace vx {
namespace {

struct KindCase {
    const char* name;
    std::string state;
    // The kind the rule must name, or nullopt when no kind or more than one kind matches.
    std::optional<std::string> kind;
};

// Keywords are found anywhere in the text, even inside a longer token, as "Receipts" shows.
// Several keywords of one kind still name that kind, but keywords of two kinds cancel the answer.
// Case and the composed or decomposed form of accents make no difference, while spacing does: "pay
// slip" with two spaces matches nothing.
const KindCase kKinds[] = {
    {"TaxInvoiceInCapitals", "TAX INVOICE\nInvoice No. 2024-117", "invoice"},
    {"TaxInvoiceIsOneKindDespiteTwoKeywords", "please find the tax invoice attached", "invoice"},
    {"KeywordInsideALongerToken", "GSTIN:29ABCDE1234F1Z5", "invoice"},
    {"PluralReceipts", "Receipts for March", "receipt"},
    {"ReceiptAndInvoiceTogether", "Receipt for INVOICE 12", std::nullopt},
    {"OpeningBalanceAndBalanceSheet", "Opening Balance 100 ... Balance Sheet", std::nullopt},
    {"BankStatement", "Statement of Account  01/03 - 31/03", "bank_statement"},
    {"Payslip", "Monthly PAYSLIP for employee 17", "payslip"},
    {"AnnualReport", "Annual Report 2023", "financial_statement"},
    {"DecomposedVietnameseInCapitals", "SAO KE\xCC\x82 TA\xCC\x80I KHOA\xCC\x89N",
     "bank_statement"},
    {"PrecomposedVietnamese",
     "Phi\xE1\xBA\xBF"
     "u l\xC6\xB0\xC6\xA1ng th\xC3\xA1ng 3",
     "payslip"},
    {"VietnameseInvoice",
     "H\xC3\x93"
     "A \xC4\x90\xC6\xA0N GTGT",
     "invoice"},
    {"NoKeyword", "Dear Sir, thank you for your letter", std::nullopt},
    {"Empty", "", std::nullopt},
    {"SpacingMatters", "pay  slip", std::nullopt},
};

class DocumentKindRule : public ::testing::TestWithParam<KindCase> {};

TEST_P(DocumentKindRule, NamesTheOnlyMatchingKind) {
    EXPECT_EQ(BuiltInRules::docType(StandardQuestions::docTypeQuestion(GetParam().state)),
              GetParam().kind);
}

INSTANTIATE_TEST_SUITE_P(BuiltInRules, DocumentKindRule, ::testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BuiltInRules, KeywordsAreComposedLowerCaseOptionsOfTheKindQuestion) {
    const auto question = StandardQuestions::docTypeQuestion("");
    const auto ids = question.optionIDs();
    int keywordCount = 0;
    for (const auto& [kind, keywords] : BuiltInRules::documentKindKeywords()) {
        // The decider ignores ids that the question does not offer, so a kind missing from the
        // options could never be answered.
        EXPECT_NE(std::find(ids.begin(), ids.end(), kind), ids.end()) << kind;
        for (const auto& keyword : keywords) {
            // Text in capitals or with decomposed accents has to match, so a keyword must already
            // be in the normalized form; otherwise it could not be found in normalized text.
            EXPECT_EQ(keyword, text::lowercased(text::nfc(keyword)));
            ++keywordCount;
        }
    }
    // Both totals are fixed on purpose here, so adding or removing a kind or keyword means
    // updating them as well.
    EXPECT_EQ(BuiltInRules::documentKindKeywords().size(), 5u);
    EXPECT_EQ(keywordCount, 19);
}

TEST(BuiltInRules, RuleReadsOnlyTheState) {
    // Instructions and options that mention other kinds do not count.
    const DecisionQuestion question("doc_type", "invoice or receipt?", {{"receipt", "invoice"}},
                                    "opening balance", "payslip");
    EXPECT_EQ(BuiltInRules::docType(question), "bank_statement");
}

TEST(RuleDecider, AnswersWithCertaintyOnlyForRegisteredQuestionsAndKnownOptions) {
    const RuleDecider decider(BuiltInRules::defaultRules());
    EXPECT_EQ(decider.kind(), DeciderKind::rules);
    const auto invoice = StandardQuestions::docTypeQuestion("TAX INVOICE no. 5");
    // The answer lists just the named option; the other options get no score, not a score of zero.
    EXPECT_EQ(decider.decide(invoice),
              DecisionAnswer("doc_type", {{"invoice", 1.0}}, DeciderKind::rules));

    // The same state under another question id gets no answer.
    EXPECT_FALSE(decider.decide(StandardQuestions::headerRowQuestion("TAX INVOICE")));
    EXPECT_FALSE(RuleDecider({}).decide(invoice));

    // A kind the question does not offer is ignored.
    const DecisionQuestion narrow("doc_type", "?", {{"invoice", ""}}, "salary slip", "other");
    EXPECT_FALSE(decider.decide(narrow));
}

TEST(RuleDecider, TriesRulesInOrderUntilOneNamesAnOption) {
    // Counts calls to the rule placed after the one that succeeds. It stays 0 only if the decider
    // stops at the first usable answer.
    int laterCalls = 0;
    const RuleDecider::Rule silent = [](const DecisionQuestion&) { return std::nullopt; };
    // Names an id that exists in another question but not in the header-row question, so the
    // decider has to move on.
    const RuleDecider::Rule foreign = [](const DecisionQuestion&) { return "payslip"; };
    // Option ids are compared with their case: "ROW1" is not "row1".
    const RuleDecider::Rule wrongCase = [](const DecisionQuestion&) { return "ROW1"; };
    const RuleDecider::Rule picksRow2 = [](const DecisionQuestion&) { return "row2"; };
    const RuleDecider::Rule counted = [&](const DecisionQuestion&) {
        ++laterCalls;
        return "row3";
    };
    const auto question = StandardQuestions::headerRowQuestion("row1: a | b");

    // Maps a question id to its rules, and the order of the list is the order in which they are
    // tried.
    const RuleDecider decider({{"header_row", {silent, foreign, wrongCase, picksRow2, counted}}});
    EXPECT_EQ(decider.decide(question)->bestOptionID(), "row2");
    EXPECT_EQ(laterCalls, 0);

    // When every rule is silent or names an unknown option, the decider gives no answer instead of
    // passing on an unusable one.
    const RuleDecider onlyUnusable({{"header_row", {silent, foreign, wrongCase}}});
    EXPECT_FALSE(onlyUnusable.decide(question));
}

TEST(DefaultCascade, KeywordsSettleTheKindWithoutAskingTheRuntime) {
    // This runtime scores every option 1.0, so no option stands out and its answer cannot settle a
    // question.
    auto runtime = std::make_shared<RecordingRuntime>(
        32, [](std::size_t count) { return std::vector<double>(count, 1.0); });
    const auto cascade = makeDefaultCascade(runtime);
    const auto outcome =
        runCascade(cascade, StandardQuestions::docTypeQuestion("TAX INVOICE\nInvoice No. 1"));
    EXPECT_EQ(outcome.answer(), DecisionAnswer("doc_type", {{"invoice", 1.0}}, DeciderKind::rules));
    EXPECT_EQ(runtime->calls, 0);

    // Two kinds match: the rules keep silent and the runtime's even answer is a suggestion.
    const auto unsure = runCascade(cascade, StandardQuestions::docTypeQuestion("receipt, invoice"));
    EXPECT_EQ(runtime->calls, 1);
    // std::get throws if the outcome holds another alternative, which fails the test.
    const auto& needsUser = std::get<CascadeOutcome::NeedsUser>(unsure.value);
    ASSERT_EQ(needsUser.suggestions.size(), 1u);
    EXPECT_EQ(needsUser.suggestions[0].decidedBy, DeciderKind::laya);
    // One score for each of the eight kinds and one for "none".
    EXPECT_EQ(needsUser.suggestions[0].scores.size(), 9u);

    // As the application builds it, without a runtime, only the rules decide.
    const auto rulesOnly =
        runCascade(makeDefaultCascade(), StandardQuestions::columnRoleQuestion("header: Date"));
    // No rule settles a column-role question here, so it comes back whole for the user with an
    // empty list of suggestions.
    EXPECT_EQ(rulesOnly, (CascadeOutcome{CascadeOutcome::NeedsUser{
                             StandardQuestions::columnRoleQuestion("header: Date"), {}}}));
}

} // namespace
} // namespace vx
