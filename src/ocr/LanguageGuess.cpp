#include "ocr/LanguageGuess.h"

#include <algorithm>
#include <array>
#include <set>
#include <string_view>

#include "platform/text/Text.h"

namespace vx::LanguageGuess {

namespace {

struct Vocabulary {
    std::string_view code;
    // Words of statements, in the forms an English reading may give them too
    // (accents dropped or kept).
    std::array<std::string_view, 20> words;
};

constexpr std::array<Vocabulary, 5> vocabularies{{
    {"deu", {"kontoauszug",  "buchungstag",  "valuta",       "verwendungszweck",
             "betrag",       "kontostand",   "lastschrift",  "gutschrift",
             "überweisung",  "uberweisung",  "ueberweisung", "zeitraum",
             "kontoinhaber", "dauerauftrag", "umsätze",      "umsatze",
             "haben",        "soll",         "und",          "vom"}},
    {"fra",
     {"relevé",  "releve", "solde",    "libellé",     "libelle",     "opération", "operation",
      "débit",   "crédit", "virement", "prélèvement", "prelevement", "compte",    "période",
      "periode", "du",     "au",       "les",         "des",         "nouveau"}},
    {"spa",
     {"extracto", "fecha",         "concepto", "importe", "saldo",      "movimientos", "cargo",
      "abono",    "transferencia", "cuenta",   "periodo", "recibo",     "operación",   "operacion",
      "del",      "los",           "las",      "titular", "disponible", "valor"}},
    {"por", {"extrato",       "lançamentos", "lancamentos", "descrição", "descricao",
             "histórico",     "historico",   "débito",      "crédito",   "transferência",
             "transferencia", "conta",       "período",     "dos",       "das",
             "pagamento",     "depósito",    "deposito",    "titular",   "valor"}},
    {"vie", {"ngày", "ngay", "giao", "dịch",   "dich",   "tiền", "tien", "khoản", "khoan", "số",
             "dư",   "nội",  "dung", "chuyển", "chuyen", "nhận", "nhan", "tài",   "tai",   "kỳ"}},
}};

// A language is guessed from at least this many of its words on the page,
// at least minimumDistinctWords of them different. Reasons for the values not
// recorded.
constexpr int minimumHits = 3;
constexpr std::size_t minimumDistinctWords = 2;

std::string bareWord(std::string_view word) {
    const std::string_view trimmed =
        text::trim(word, [](char32_t c) { return !text::isLetter(c) && !text::isDecimalDigit(c); });
    return text::lowercased(trimmed);
}

} // namespace

std::optional<std::string> guessedLanguageCode(const std::vector<std::string>& words) {
    std::optional<std::string> best;
    int bestHits = 0;
    bool tie = false;
    for (const auto& vocabulary : vocabularies) {
        int hits = 0;
        std::set<std::string> distinct;
        for (const auto& word : words) {
            const std::string bare = bareWord(word);
            if (std::find(vocabulary.words.begin(), vocabulary.words.end(), bare) ==
                vocabulary.words.end())
                continue;
            ++hits;
            distinct.insert(bare);
        }
        if (hits < minimumHits || distinct.size() < minimumDistinctWords || hits < bestHits)
            continue;
        tie = hits == bestHits;
        bestHits = hits;
        best = std::string(vocabulary.code);
    }
    if (tie)
        return std::nullopt;
    return best;
}

} // namespace vx::LanguageGuess
