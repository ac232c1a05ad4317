/*
 * Runs lists of words as read from statement pages through the language guess and compares the
 * whole result, including the cases where no language may be named.
 */
#include "ocr/LanguageGuess.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx {
namespace {

struct GuessCase {
    std::string_view name;
    std::vector<std::string> words;
    // Empty when the words must not settle on a language, as for the English, repeated, tied and
    // empty lists. The English list holds "Valuta", also found in the German one, to show that a
    // single such word does not decide.
    std::optional<std::string> code;
};

const GuessCase kGuessCases[] = {
    {"GermanStatementReadInEnglish",
     {"Kontoauszug", "Nr.", "5/2024", "Buchungstag", "Valuta", "Verwendungszweck", "Betrag",
      "(EUR)", "Lastschrift", "HUK-Coburg"},
     "deu"},
    {"FrenchStatement",
     {"Relevé", "de", "compte", "Date", "Libellé", "Débit", "Crédit", "Solde"},
     "fra"},
    {"SpanishStatement", {"Extracto", "Fecha", "Concepto", "Importe", "Saldo"}, "spa"},
    {"PortugueseStatement", {"Extrato", "Data", "Descrição", "Débito", "Crédito", "conta"}, "por"},
    {"VietnameseStatement", {"Ngày", "giao", "dịch", "Số", "tiền", "Nội", "dung"}, "vie"},
    {"EnglishStatement",
     {"Statement", "Date", "Description", "Paid", "out", "Paid", "in", "Balance", "Valuta"},
     std::nullopt},
    // One language word seen three times is not enough; neither is a tie.
    {"OneWordRepeated", {"Saldo", "Saldo", "Saldo"}, std::nullopt},
    {"TwoLanguagesAsStrongly",
     {"Solde", "Virement", "Débit", "Fecha", "Importe", "Concepto"},
     std::nullopt},
    {"Nothing", {}, std::nullopt},
};

class LanguageGuesses : public ::testing::TestWithParam<GuessCase> {};

TEST_P(LanguageGuesses, TellTheLanguageOfAStatementsWords) {
    EXPECT_EQ(LanguageGuess::guessedLanguageCode(GetParam().words), GetParam().code);
}

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Pages, LanguageGuesses, ::testing::ValuesIn(kGuessCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vx
