#include "statement/SectionSigns.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <unordered_set>

#include "core/AmountParser.h"
#include "core/RuleSwitch.h"
#include "grid/HeaderKeywords.h"
#include "platform/text/Regex.h"
#include "platform/text/Text.h"
#include "statement/PrintedTotals.h"
#include "statement/StatementRowKinds.h"

namespace vx::SectionTableSigns {

namespace {

constexpr std::string_view sectionSignRule = "section-heading-sign";
// How far above a table its heading may stand, and how far a heading may reach
// into the table's first line.
constexpr double headingReach = 0.055;
constexpr double headingOverlap = 0.003;
constexpr double horizontalMargin = 0.05;
constexpr double sameLineDistance = 0.005;

using WordSet = std::unordered_set<std::string_view>;

// Section words: English, and those of the other languages statements are
// read in, lower case and without their accents ("prelevements" for
// "Prélèvements"), used while the rule "foreign-section-words" is on.
struct SectionWords {
    WordSet english;
    WordSet foreign;
};

constexpr std::string_view foreignSectionWordsRule = "foreign-section-words";

const SectionWords& feeWords() {
    static const SectionWords words{{"fee", "fees", "charge", "charges"},
                                    {"frais", "gebuhr", "gebuhren", "entgelt", "entgelte",
                                     "comision", "comisiones", "tarifa", "tarifas"}};
    return words;
}
const SectionWords& checkWords() {
    static const SectionWords words{{"check", "checks", "cheque", "cheques"},
                                    {"scheck", "schecks"}};
    return words;
}
const SectionWords& returnWords() {
    static const SectionWords words{
        {"returned", "return", "returns"},
        {"impaye", "impayes", "devuelto", "devueltos", "devolvido", "devolvidos"}};
    return words;
}
const SectionWords& debitWords() {
    static const SectionWords words{
        {"withdrawal", "withdrawals", "debit", "debits", "check", "checks", "cheque", "cheques",
         "fee", "fees", "charge", "charges", "deduction", "deductions"},
        {"lastschrift",  "lastschriften", "abbuchung",  "abbuchungen", "belastung",
         "belastungen",  "abhebung",      "abhebungen", "auszahlung",  "auszahlungen",
         "scheck",       "schecks",       "gebuhr",     "gebuhren",    "entgelt",
         "entgelte",     "retrait",       "retraits",   "prelevement", "prelevements",
         "frais",        "cargo",         "cargos",     "retiro",      "retiros",
         "reintegro",    "reintegros",    "adeudo",     "adeudos",     "comision",
         "comisiones",   "debito",        "debitos",    "saque",       "saques",
         "levantamento", "levantamentos", "retirada",   "retiradas",   "tarifa",
         "tarifas"}};
    return words;
}
const SectionWords& creditWords() {
    static const SectionWords words{
        {"deposit", "deposits", "credit", "credits", "addition", "additions", "refund", "refunds"},
        {"gutschrift",    "gutschriften",   "einzahlung", "einzahlungen", "erstattung",
         "erstattungen",  "versement",      "versements", "depot",        "depots",
         "remboursement", "remboursements", "abono",      "abonos",       "ingreso",
         "ingresos",      "deposito",       "depositos",  "credito",      "creditos",
         "devolucion",    "devoluciones",   "reembolso",  "reembolsos"}};
    return words;
}
const SectionWords& reversalWords() {
    static const SectionWords words{{"reversed", "reversal", "reversals", "returned", "return",
                                     "returns", "refunded", "correction", "corrections"},
                                    {"storno", "stornierung", "ruckbuchung", "annulation",
                                     "annulations", "extourne", "anulacion", "anulaciones",
                                     "estorno", "estornos"}};
    return words;
}
// A fee heading with one of these gives money back.
const SectionWords& feeRefundWords() {
    static const SectionWords words{{"refund", "refunds", "reversal", "reversed", "reversals"},
                                    {"erstattung", "remboursement", "reembolso", "devolucion",
                                     "storno", "estorno", "annulation"}};
    return words;
}

// Sections of a card statement whose heading gives no direction of its own.
const SectionWords& sectionWords() {
    static const SectionWords words{
        {"purchase", "purchases", "payment", "payments", "advance", "advances", "transfer",
         "transfers", "interest", "adjustment", "adjustments"},
        {"achats", "paiements", "interets", "compras", "pagos", "intereses", "pagamentos", "juros",
         "zahlungen", "zinsen", "umsatze"}};
    return words;
}

// Two-word section names of Vietnamese statements, without their tones.
constexpr std::array<std::string_view, 5> debitPhrases{"ghi no", "rut tien", "tien ra", "tien chi",
                                                       "phat sinh no"};
constexpr std::array<std::string_view, 5> creditPhrases{"ghi co", "gui tien", "tien vao",
                                                        "tien thu", "phat sinh co"};

bool holdsPhrase(const std::vector<std::string>& words,
                 const std::array<std::string_view, 5>& phrases) {
    if (!RuleSwitch::isRuleEnabled(foreignSectionWordsRule))
        return false;
    std::string joined = " ";
    for (const auto& word : words)
        joined += word + " ";
    return std::any_of(phrases.begin(), phrases.end(), [&joined](std::string_view phrase) {
        return joined.find(" " + std::string(phrase) + " ") != std::string::npos;
    });
}

// A heading or line lower case and without accents, as the word lists hold them.
std::string sectionComparable(std::string_view line) {
    return text::withoutDiacritics(text::lowercased(text::trimWhitespace(line)));
}

// A section heading has at most this many words. Reason for the value not
// recorded.
constexpr std::size_t headingWordLimit = 8;

constexpr std::array<std::string_view, 13> disqualifyingPhrases{
    "summary",          "reconciliation",   "statement period", "account ending", "daily balance",
    "account activity", "activity summary", "credit card",      "recapitulatif",  "resumen",
    "resumo",           "zusammenfassung",  "ubersicht"};

bool holdsAny(const std::unordered_set<std::string>& words, const SectionWords& wanted) {
    const bool foreign = RuleSwitch::isRuleEnabled(foreignSectionWordsRule);
    return std::any_of(words.begin(), words.end(), [&](const std::string& word) {
        return wanted.english.contains(word) || (foreign && wanted.foreign.contains(word));
    });
}

const std::array<text::Regex, 2>& amountPatterns() {
    static const std::array<text::Regex, 2> patterns{
        text::Regex(R"([$£€]\s*[-−]?\d[\d,]*\.\d{2})"),
        text::Regex(R"(\b\d{1,3}(,\d{3})*\.\d{2}\b)"),
    };
    return patterns;
}

bool isAmountTrimCharacter(char32_t c) {
    return c == U'$' || c == U'£' || c == U'€' || c == U'-' || c == U'\u2212' || c == U'+' ||
           c == U'(' || c == U')' || c == U' ' || c == U'\t';
}

bool readsAsAmount(std::string_view piece) {
    return AmountParser::parseAmount(text::trim(piece, isAmountTrimCharacter), false) ||
           AmountParser::parseAmount(piece, false);
}

constexpr double infinity = std::numeric_limits<double>::infinity();

double bottomOf(const BoundingBox& box) {
    return box.maxY();
}

// Where the table's last row ends on the page, for the table after it.
std::optional<double> tableBottom(const ExtractedTable& table) {
    if (table.bbox)
        return bottomOf(*table.bbox);
    if (table.rows.empty())
        return std::nullopt;
    std::optional<double> bottom;
    for (const auto& cell : table.rows.back())
        if (!cell.fragments.empty())
            bottom = std::max(bottom.value_or(-infinity), bottomOf(cell.fragments.front().bbox()));
    return bottom;
}

struct Extent {
    double left = 0;
    double right = 0;
    double top = 0;
};

std::optional<Extent> extentOf(const ExtractedTable& table) {
    if (table.bbox)
        return Extent{table.bbox->x - horizontalMargin, table.bbox->maxX() + horizontalMargin,
                      table.bbox->y};
    if (table.rows.empty())
        return std::nullopt;
    std::optional<double> top;
    for (const auto& cell : table.rows.front())
        if (!cell.fragments.empty())
            top = std::min(top.value_or(infinity), cell.fragments.front().bbox().y);
    if (!top)
        return std::nullopt;
    std::optional<double> left;
    std::optional<double> right;
    for (const auto& row : table.rows)
        for (const auto& cell : row)
            for (const auto& fragment : cell.fragments) {
                left = std::min(left.value_or(infinity), fragment.bbox().x);
                right = std::max(right.value_or(-infinity), fragment.bbox().maxX());
            }
    return Extent{left.value_or(0) - horizontalMargin, right.value_or(1) + horizontalMargin, *top};
}

// A role is given only by a heading that is not a total or an amount line.
std::optional<ColumnRole> signOfHeadingLine(std::string_view line) {
    if (line.empty() || isTotalOrAmountLine(line))
        return std::nullopt;
    return headingSign(line);
}

} // namespace

std::vector<std::string> splitIntoWords(std::string_view value) {
    std::vector<std::string> words;
    std::string current;
    for (const char32_t c : text::toScalars(value)) {
        if (text::isLetterOrDigit(c)) {
            text::appendUtf8(current, c);
        } else if (!current.empty()) {
            words.push_back(std::move(current));
            current.clear();
        }
    }
    if (!current.empty())
        words.push_back(std::move(current));
    return words;
}

bool isTotalOrAmountLine(std::string_view line) {
    const std::string lowered = sectionComparable(line);
    if (lowered.empty())
        return false;
    // The accent-free form for the Latin words, the line itself for the toned
    // Vietnamese ones.
    if (StatementExtractor::opensTotalLine(lowered) ||
        StatementExtractor::isTotalWord(splitIntoWords(lowered)) ||
        StatementExtractor::opensWithVietnameseTotal(text::lowercased(text::trimWhitespace(line))))
        return true;

    std::string_view lastPiece;
    std::size_t start = 0;
    while (start <= line.size()) {
        const std::size_t space = std::min(line.find(' ', start), line.size());
        if (space > start)
            lastPiece = line.substr(start, space - start);
        start = space + 1;
    }
    if (!lastPiece.empty() && readsAsAmount(lastPiece))
        return true;
    return std::any_of(amountPatterns().begin(), amountPatterns().end(),
                       [line](const text::Regex& pattern) { return pattern.contains(line); });
}

std::optional<ColumnRole> headingSign(std::string_view heading) {
    const std::string lowered = sectionComparable(heading);
    if (lowered.empty() || isTotalOrAmountLine(text::trimWhitespace(heading)))
        return std::nullopt;
    for (const auto phrase : disqualifyingPhrases)
        if (lowered.find(phrase) != std::string::npos)
            return std::nullopt;
    const auto wordList = splitIntoWords(lowered);
    const std::unordered_set<std::string> words(wordList.begin(), wordList.end());
    if (words.empty())
        return std::nullopt;

    const bool fee = holdsAny(words, feeWords());
    const bool reversal = holdsAny(words, reversalWords());
    const bool credit = holdsAny(words, creditWords()) || holdsPhrase(wordList, creditPhrases);
    if (holdsAny(words, checkWords()) && holdsAny(words, returnWords()))
        return std::nullopt; // returned cheques come back either way
    if (fee && holdsAny(words, feeRefundWords()))
        return ColumnRole::credit;
    if (holdsAny(words, debitWords()) || holdsPhrase(wordList, debitPhrases)) {
        if (credit)
            return std::nullopt;
        return reversal && !fee ? ColumnRole::credit : ColumnRole::debit;
    }
    if (!credit)
        return std::nullopt;
    return reversal ? ColumnRole::debit : ColumnRole::credit;
}

bool isSectionTable(const ExtractedTable& table) {
    return table.columnRoles &&
           std::any_of(table.columnRoles->begin(), table.columnRoles->end(),
                       [](const ColumnRoleGuess& guess) { return guess.source == headingSource; });
}

bool isSectionHeading(std::string_view line) {
    for (const char32_t c : text::toScalars(line))
        if (text::isNumeric(c))
            return false;
    const std::string lowered = sectionComparable(line);
    const auto wordList = splitIntoWords(lowered);
    if (wordList.empty() || wordList.size() > headingWordLimit || isTotalOrAmountLine(line))
        return false;
    for (const auto phrase : disqualifyingPhrases)
        if (lowered.find(phrase) != std::string::npos)
            return false;
    const std::unordered_set<std::string> words(wordList.begin(), wordList.end());
    return headingSign(line) || holdsAny(words, sectionWords());
}

bool amountColumnIsSigned(const ExtractedTable& table, int column) {
    if (column < 0)
        return false;
    const auto columnIndex = static_cast<std::size_t>(column);
    bool positive = false;
    bool negative = false;
    for (std::size_t rowIndex = static_cast<std::size_t>(std::max(table.headerRowCount, 0));
         rowIndex < table.rows.size(); ++rowIndex) {
        const auto& row = table.rows[rowIndex];
        if (columnIndex >= row.size() || !row[columnIndex].text)
            continue;
        const std::string_view cellText = text::trimWhitespace(*row[columnIndex].text);
        if (cellText.empty() || cellText == "-" || cellText == "\u2013" || cellText == "\u2014")
            continue;
        const std::string upper = text::uppercased(cellText);
        const bool signMark = upper.find_first_of("+-") != std::string::npos ||
                              upper.find("\u2212") != std::string::npos ||
                              upper.find("\u2013") != std::string::npos ||
                              upper.find("\u2014") != std::string::npos;
        const bool parentheses =
            upper.find('(') != std::string::npos && upper.find(')') != std::string::npos;
        if (signMark || parentheses || upper.ends_with("CR") || upper.ends_with("DR"))
            return true;
        for (const auto& word : HeaderKeywords::headerWords(cellText))
            if (word == "cr" || word == "dr")
                return true;
        if (const auto value = AmountParser::parseAmount(cellText, false)) {
            positive = positive || *value > 0;
            negative = negative || *value < 0;
        }
    }
    return positive && negative;
}

std::optional<ColumnRole> sectionSignForTable(const ExtractedTable& table,
                                              const std::vector<TextFragment>& fragments,
                                              std::optional<double> previousBottom) {
    const auto extent = extentOf(table);
    if (!extent)
        return std::nullopt;
    const double bandTop = std::max(extent->top - headingReach, previousBottom.value_or(0));
    const double bandBottom = extent->top + headingOverlap;

    std::unordered_set<TextFragment> own;
    for (const auto& row : table.rows)
        for (const auto& cell : row)
            own.insert(cell.fragments.begin(), cell.fragments.end());
    std::vector<const TextFragment*> candidates;
    for (const auto& fragment : fragments) {
        const auto& box = fragment.bbox();
        if (box.y >= bandTop && box.maxY() <= bandBottom && box.maxX() >= extent->left &&
            box.x <= extent->right && !text::trimWhitespace(fragment.text).empty() &&
            !own.contains(fragment))
            candidates.push_back(&fragment);
    }

    std::optional<std::string> heading;
    const auto lines = StatementExtractor::fragmentLines(
        std::move(candidates), [](const TextFragment& start, const TextFragment& next) {
            return std::fabs(next.bbox().midY() - start.bbox().midY()) <= sameLineDistance;
        });
    for (const auto& line : lines) {
        const std::string_view trimmed = text::trimWhitespace(line);
        if (!trimmed.empty() && !isTotalOrAmountLine(trimmed))
            heading = std::string(trimmed);
    }
    if (heading)
        if (const auto role = headingSign(*heading))
            return role;

    if (table.headerRowCount > 1 && !table.rows.empty()) {
        std::string title;
        for (const auto& cell : table.rows.front()) {
            if (&cell != &table.rows.front().front())
                title += ' ';
            title += cell.text.value_or("");
        }
        return signOfHeadingLine(text::trimWhitespace(title));
    }
    return std::nullopt;
}

namespace {

std::vector<ColumnRole> rolesOf(const std::vector<ColumnRoleGuess>& guesses) {
    std::vector<ColumnRole> roles;
    for (const auto& guess : guesses)
        roles.push_back(guess.role);
    return roles;
}

// A table signed by its heading, as the next table may continue it.
struct SignedSection {
    Extent extent;
    std::vector<ColumnRole> roles; // before the heading's sign
    ColumnRole sign;
};

// A further column group of the section before it: a table whose header
// stands on the same line to the right of that table's, with the same
// columns (checks printed two or three groups to a line under one heading).
std::optional<ColumnRole> signOfGroupBeside(const std::optional<SignedSection>& before,
                                            const ExtractedTable& table,
                                            const std::vector<ColumnRole>& roles) {
    if (!before || !RuleSwitch::isRuleEnabled("check-column-groups"))
        return std::nullopt;
    const auto extent = extentOf(table);
    if (!extent || std::fabs(extent->top - before->extent.top) > sameLineDistance ||
        extent->left + horizontalMargin < before->extent.right - horizontalMargin ||
        roles != before->roles)
        return std::nullopt;
    return before->sign;
}

} // namespace

void applySectionSigns(std::vector<ExtractedTable>& tables,
                       const std::vector<TextFragment>& fragments) {
    if (!RuleSwitch::isRuleEnabled(sectionSignRule))
        return;
    std::optional<double> previousBottom;
    std::optional<SignedSection> signedBefore;
    for (auto& table : tables) {
        std::optional<SignedSection> signedNow;
        if (RuleSwitch::isRuleEnabledForTable(sectionSignRule, table) && table.columnRoles) {
            auto& roles = *table.columnRoles;
            const auto hasRole = [&roles](ColumnRole role) {
                return std::any_of(
                    roles.begin(), roles.end(),
                    [role](const ColumnRoleGuess& guess) { return guess.role == role; });
            };
            const auto amount = std::find_if(roles.begin(), roles.end(), [](const auto& guess) {
                return guess.role == ColumnRole::amount;
            });
            if (!hasRole(ColumnRole::balance) && !hasRole(ColumnRole::debit) &&
                !hasRole(ColumnRole::credit) && amount != roles.end()) {
                const int column = static_cast<int>(amount - roles.begin());
                if (!amountColumnIsSigned(table, column)) {
                    const auto rolesBefore = rolesOf(roles);
                    auto role = sectionSignForTable(table, fragments, previousBottom);
                    if (!role)
                        role = signOfGroupBeside(signedBefore, table, rolesBefore);
                    if (role) {
                        *amount =
                            ColumnRoleGuess{*role, headingConfidence, std::string(headingSource)};
                        if (const auto extent = extentOf(table))
                            signedNow = SignedSection{*extent, rolesBefore, *role};
                    }
                }
            }
        }
        signedBefore = signedNow;
        if (const auto bottom = tableBottom(table))
            previousBottom = std::max(*bottom, previousBottom.value_or(0));
    }
}

} // namespace vx::SectionTableSigns
