/*
 * Picks out the tables whose title or header rows speak of something other than the statement's
 * own transactions. asideListTables tries the text just above a table first and its header rows
 * second, and namesAsideList looks in either for one of the fixed phrases. Titles and phrases are
 * cut into words by the same wordsOf, so accents and punctuation make no difference between them.
 */
#include "statement/AsideLists.h"

#include <algorithm>
#include <array>
#include <string>

#include "core/RuleSwitch.h"
#include "platform/text/Text.h"
#include "statement/TableTitles.h"

namespace vx::AsideLists {
namespace {

// How far above a table its title may stand: a line or two, not the account
// block above the first table.
constexpr double titleReach = 0.05;

// Without accents, as whole words.
constexpr std::array<std::string_view, 38> asidePhrases{
    // Instalments still to be billed.
    "next invoice", "next invoices", "future instalments", "future installments",
    "upcoming instalments", "upcoming installments", "instalments to come", "proxima fatura",
    "proximas faturas", "parcelas futuras", "parcelas a vencer", "lancamentos futuros",
    "proximos lancamentos", "prochaines echeances", "echeances a venir", "echeances futures",
    "kunftige raten", "nachste raten", "proximas cuotas", "cuotas futuras",
    // Worked examples and illustrations.
    "example", "examples", "illustration", "illustrative", "beispiel", "berechnungsbeispiel",
    "rechenbeispiel", "exemple", "exemples", "exemplo", "exemplos", "ejemplo", "ejemplos",
    // Reward points.
    "reward points", "rewards summary", "bonus points", "bonuspunkte", "programa de pontos"};

// Words are runs of letters, so digits and punctuation part them: "example:" gives "example".
// Letter case is left as it comes, so callers pass lower-cased text.
std::vector<std::string> wordsOf(std::string_view lowered) {
    const std::string plain = text::withoutDiacritics(lowered);
    std::vector<std::string> words;
    for (const auto word : text::wordRuns(plain, text::isLetter))
        words.emplace_back(word);
    return words;
}

// The phrase must stand as consecutive whole words: "for example" holds "example", while
// "examples" alone does not. An empty phrase is refused, as std::search would find it in any title
// that has words.
bool holdsPhrase(const std::vector<std::string>& words, std::string_view phrase) {
    const std::vector<std::string> wanted = wordsOf(phrase);
    if (wanted.empty() || wanted.size() > words.size())
        return false;
    return std::search(words.begin(), words.end(), wanted.begin(), wanted.end()) != words.end();
}

// The space before each cell keeps its first word apart from the last word of the cell before, and
// lets a phrase run across two cells.
std::string headerText(const ExtractedTable& table) {
    std::string header;
    for (int r = 0; r < std::min(table.headerRowCount, table.rowCount()); ++r)
        for (const Cell& cell : table.rows[static_cast<std::size_t>(r)])
            if (cell.text)
                header += " " + *cell.text;
    return text::lowercased(header);
}

} // namespace

bool namesAsideList(std::string_view lowered) {
    const auto words = wordsOf(lowered);
    return std::any_of(asidePhrases.begin(), asidePhrases.end(),
                       [&](std::string_view phrase) { return holdsPhrase(words, phrase); });
}

std::vector<Uuid> asideListTables(const Document& document) {
    std::vector<Uuid> tables;
    if (!RuleSwitch::isRuleEnabled(ruleName))
        return tables;
    for (const Page& page : document.pages)
        for (const ExtractedTable& table : page.tables)
            if (namesAsideList(TableTitles::textAbove(page, table, titleReach, true)) ||
                namesAsideList(headerText(table)))
                tables.push_back(table.id);
    return tables;
}

} // namespace vx::AsideLists
