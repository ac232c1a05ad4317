#include "grid/HeaderKeywords.h"

#include <algorithm>
#include <array>
#include <functional>
#include <unordered_map>

#include "core/BrokenWords.h"
#include "core/RuleSwitch.h"
#include "platform/text/Text.h"

namespace vx::HeaderKeywords {
namespace {

constexpr std::string_view foreignHeadersRule = "foreign-headers";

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

struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept {
        return std::hash<std::string_view>{}(text);
    }
};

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
    std::unordered_map<std::string, std::vector<Entry>, TextHash, std::equal_to<>> byFirstWord;
    std::vector<std::pair<std::size_t, std::string>> containedAnywhere;
};

struct PreparedKeywords {
    PreparedTable table;
    KeywordIndex index;
};

std::vector<std::string> splitAtSpaces(std::string_view keyword) {
    std::vector<std::string> words;
    std::size_t start = 0;
    for (std::size_t space = keyword.find(' '); space != std::string_view::npos;
         space = keyword.find(' ', start)) {
        words.emplace_back(keyword.substr(start, space - start));
        start = space + 1;
    }
    words.emplace_back(keyword.substr(start));
    return words;
}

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
            auto words = splitAtSpaces(keyword);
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
    return RuleSwitch::isRuleEnabled(foreignHeadersRule) ? withForeign : english;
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

const std::vector<std::string>& amountHeaderWords() {
    static const std::vector<std::string> english{"amount", "amt", "amt."};
    static const std::vector<std::string> withForeign{"amount",  "amt",    "amt.",
                                                      "montant", "betrag", "importe"};
    return RuleSwitch::isRuleEnabled(foreignHeadersRule) ? withForeign : english;
}

} // namespace

const KeywordTable& englishHeaderKeywords() {
    static const KeywordTable table{
        {ColumnRole::date,
         {"date", "posted", "posting", "trans date", "txn date", "value dt", "tran date", "dated"}},
        {ColumnRole::balance, {"balance", "bal.", "running total", "ledger"}},
        {ColumnRole::debit,
         {"debit", "debits", "withdrawal", "withdrawals", "paid out", "money out", "payments", "dr",
          "dr.", "out", "outgoing", "outgoings"}},
        {ColumnRole::credit,
         {"credit", "credits", "deposit", "deposits", "paid in", "money in", "receipts", "cr",
          "cr.", "in", "incoming", "incomings"}},
        {ColumnRole::reference,
         {"cheque no", "cheque", "chq", "check no", "check #", "ref", "reference", "instrument",
          "doc no", "transaction id", "tran id", "serial", "sr", "sr.", "no.", "#", "code",
          "voucher"}},
        {ColumnRole::description,
         {"description", "details", "particulars", "narration", "transaction details", "remarks",
          "payee", "merchant", "memo", "transaction", "item", "items", "product", "service",
          "name"}},
        {ColumnRole::amount,
         {"amount", "amt", "value", "total", "subtotal", "vat", "tax", "unit price", "price",
          "rate", "fee", "net", "gross", "sum"}},
        {ColumnRole::other,
         {"qty", "quantity", "unit", "units", "type", "category", "branch", "region", "city",
          "stores", "staff", "day", "open", "close", "%"}},
    };
    return table;
}

const KeywordTable& foreignHeaderKeywords() {
    static const KeywordTable table = [] {
        KeywordTable raw{
            {ColumnRole::date,
             {"datum",           "buchungstag",     "valuta",          "wertstellung",
              "belegdatum",      "date opé",        "date opé.",       "date ope",
              "date ope.",       "date valeur",     "date opération",  "date operation",
              "fecha",           "fechas",          "fecha valor",     "fecha operacion",
              "fecha operación", "data operacao",   "data operação",   "data movimento",
              "data valor",      "data lancamento", "data lançamento", "ngày gd",
              "ngay gd",         "ngày giao dịch",  "ngay giao dich",  "ngày thực hiện",
              "ngay thuc hien",  "ngày hiệu lực",   "ngay hieu luc",   "ngày ct",
              "ngay ct",         "ngày hạch toán",  "ngay hach toan"}},
            {ColumnRole::balance,
             {"saldo", "kontostand", "schlusssaldo", "anfangssaldo", "solde", "nouveau solde",
              "ancien solde", "saldo final", "saldo anterior", "saldo actual", "số dư", "so du",
              "số dư cuối", "so du cuoi", "số dư đầu", "so du dau"}},
            {ColumnRole::debit,
             {"soll",        "belastung",    "abhebung",    "abhebungen",  "auszahlungen",
              "auszahlung",  "lastschrift",  "débit",       "débits",      "retrait",
              "retraits",    "dépenses",     "depenses",    "paiements",   "paiement",
              "cargo",       "cargos",       "adeudo",      "adeudos",     "disposición",
              "disposicion", "reintegro",    "reintegros",  "débito",      "débitos",
              "debito",      "debitos",      "saque",       "saques",      "ghi nợ",
              "ghi no",      "rút tiền",     "rut tien",    "tiền ra",     "tien ra",
              "tiền chi",    "tien chi",     "số tiền rút", "so tien rut", "số tiền chi",
              "so tien chi", "phát sinh nợ", "phat sinh no"}},
            {ColumnRole::credit,
             {"haben",       "gutschrift",  "gutschriften", "einzahlungen", "einzahlung",
              "crédit",      "crédits",     "versement",    "versements",   "dépôt",
              "dépôts",      "depot",       "depots",       "abono",        "abonos",
              "ingreso",     "ingresos",    "crédito",      "créditos",     "credito",
              "creditos",    "depósito",    "depósitos",    "deposito",     "depositos",
              "ghi có",      "ghi co",      "gửi tiền",     "gui tien",     "tiền vào",
              "tien vao",    "tiền thu",    "tien thu",     "số tiền gửi",  "so tien gui",
              "số tiền thu", "so tien thu", "phát sinh có", "phat sinh co"}},
            {ColumnRole::reference,
             {"beleg", "belegnr", "referenz", "référence", "referencia", "referência", "số gd",
              "so gd", "số giao dịch", "so giao dich", "số ct", "so ct", "số chứng từ",
              "so chung tu", "mã gd", "ma gd"}},
            {ColumnRole::description,
             {"verwendungszweck", "buchungstext", "libellé", "libelle", "concepto", "conceptos",
              "descripción", "descripcion", "descrição", "descricao", "diễn giải", "dien giai",
              "nội dung", "noi dung", "nội dung giao dịch", "noi dung giao dich", "chi tiết",
              "chi tiet"}},
            {ColumnRole::amount,
             {"betrag", "montant", "importe", "montante", "số tiền", "so tien"}},
            {ColumnRole::other, {}},
        };
        // The source text may carry decomposed accents; lookups compare NFC.
        for (auto& entry : raw)
            for (auto& keyword : entry.second)
                keyword = text::nfc(keyword);
        return raw;
    }();
    return table;
}

const KeywordTable& combinedHeaderKeywords() {
    static const KeywordTable table = [] {
        KeywordTable combined = englishHeaderKeywords();
        for (auto& [role, keywords] : combined) {
            for (const auto& [foreignRole, foreign] : foreignHeaderKeywords())
                if (foreignRole == role)
                    keywords.insert(keywords.end(), foreign.begin(), foreign.end());
        }
        return combined;
    }();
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
    if (RuleSwitch::isRuleEnabled(foreignHeadersRule)) {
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
    for (const auto& amountWord : amountHeaderWords())
        if (wordSet.contains(amountWord))
            return ColumnRole::amount;
    if (RuleSwitch::isRuleEnabled(foreignHeadersRule)) {
        if (contains(lowered, "số tiền") || contains(lowered, "so tien"))
            return ColumnRole::amount;
    }
    return role;
}

// Roles already found, per thread: the table finders ask about the same
// lines of a page many times over (every region, every candidate grid).
// The answer depends on the text and on the two rules the lookup consults,
// so each combination of those rules keeps answers of its own.
class RoleMemo {
public:
    std::optional<ColumnRole> roleFor(std::string_view text) {
        const std::size_t rules = (RuleSwitch::isRuleEnabled(foreignHeadersRule) ? 1U : 0U) |
                                  (RuleSwitch::isRuleEnabled(BrokenWords::ruleName) ? 2U : 0U);
        auto& known = known_[rules];
        if (const auto found = known.find(text); found != known.end())
            return found->second;
        // Kept small: a long document's lines need not all stay.
        if (known.size() >= maxKept)
            known.clear();
        const auto role = roleOfHeaderText(text);
        known.emplace(std::string(text), role);
        return role;
    }

private:
    // A bound on memory: the texts kept before the memo is emptied.
    static constexpr std::size_t maxKept = 1 << 14;
    std::array<
        std::unordered_map<std::string, std::optional<ColumnRole>, TextHash, std::equal_to<>>, 4>
        known_;
};

} // namespace

std::optional<ColumnRole> roleForHeaderText(std::string_view value) {
    thread_local RoleMemo memo;
    return memo.roleFor(value);
}

bool isDebitCreditPairHeader(const std::unordered_set<std::string>& words, std::string_view value) {
    if (!RuleSwitch::isRuleEnabled(foreignHeadersRule))
        return false;
    const auto has = [&](std::initializer_list<std::string_view> any) {
        return std::any_of(any.begin(), any.end(), [&](std::string_view word) {
            return words.contains(std::string(word));
        });
    };
    const std::string lowered = normalisedLowercase(value);
    const auto says = [&](std::initializer_list<std::string_view> any) {
        return std::any_of(any.begin(), any.end(),
                           [&](std::string_view phrase) { return contains(lowered, phrase); });
    };
    return (has({"soll"}) && has({"haben"})) || (has({"débit"}) && has({"crédit", "credit"})) ||
           (has({"crédit"}) && has({"débit", "debit"})) ||
           (has({"cargo", "cargos"}) && has({"abono", "abonos"})) ||
           (has({"débito", "debito"}) && has({"crédito", "credito"})) ||
           (says({"ghi nợ", "ghi no"}) &&
            says({"ghi có", "ghi co", "/có", "/ có", "/co", "/ co"})) ||
           (says({"tiền ra", "tien ra", "tiền chi", "tien chi"}) &&
            says({"tiền vào", "tien vao", "tiền thu", "tien thu"}));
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
