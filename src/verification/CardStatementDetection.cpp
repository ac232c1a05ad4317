#include "verification/CardStatementDetection.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <system_error>

#include "core/Lexicon.h"
#include "core/RuleSwitch.h"
#include "grid/CellText.h"
#include "grid/HeaderKeywords.h"
#include "platform/text/Regex.h"
#include "platform/text/Text.h"
#include "statement/NonAmountNumbers.h"
#include "statement/PrintedTotals.h"
#include "statement/SectionSigns.h"
#include "statement/StatementColumnLayout.h"
#include "statement/TransactionExtraction.h"
#include "verification/FigureMisses.h"
#include "verification/StatementAnalysis.h"

namespace vx::StatementRules {

namespace {

using Kind = StatementAnalysis::SummaryCueKind;

using StatementExtractor::moneyAgrees;

struct Cue {
    std::string_view phrase;
    Kind kind;
};

// The cues of the box in the lexicon's order, the kinds in the order of
// their figures: the earlier of two cues found at one place wins, and a hit
// inside a kept one ("payments" in "payments and credits") is dropped.
const std::vector<Cue>& cues() {
    static const std::vector<Cue> all = [] {
        using Lexicon::Term;
        std::vector<Cue> made;
        for (const auto& [term, kind] : {std::pair{Term::summaryOpening, Kind::opening},
                                         std::pair{Term::summaryClosing, Kind::closing},
                                         std::pair{Term::cardBoxCredit, Kind::credit},
                                         std::pair{Term::cardBoxPurchase, Kind::debitPurchase},
                                         std::pair{Term::cardBoxFee, Kind::debitFee},
                                         std::pair{Term::cardBoxInterest, Kind::debitInterest}})
            for (const auto& phrase : Lexicon::phrases(term))
                made.push_back({phrase.folded, kind});
        return made;
    }();
    return all;
}

// Lines before the anchor may already belong to the box; the box never runs
// longer than this.
constexpr std::size_t linesBeforeAnchor = 5;
constexpr std::size_t linesFromAnchor = 20;
// A summary names a card's activity with at least this many card phrases.
// Reason for the value not recorded.
constexpr int fewestCardPhrases = 2;
// Amounts of more digits than this are not read: a double holds no more
// exactly.
constexpr int mostAmountDigits = 15;

bool contains(std::string_view text, std::string_view phrase) {
    return text.find(phrase) != std::string_view::npos;
}

// The heading of the transaction list under the summary box.
bool isTransactionHeader(std::string_view line) {
    using Lexicon::Term;
    for (const auto& opening : Lexicon::phrases(Term::cardListHeadingOpening))
        if (line.starts_with(opening.folded) && line.substr(opening.folded.size()).starts_with(' '))
            return true;
    for (const auto& date : Lexicon::phrases(Term::cardListHeadingDate)) {
        if (!contains(line, date.folded))
            continue;
        for (const auto& column : Lexicon::phrases(Term::cardListHeadingColumn))
            if (column.value == date.value && contains(line, column.folded))
                return true;
    }
    return false;
}

struct Hit {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::size_t cue = 0; // into the cue table
};

std::vector<Hit> keptHits(std::string_view line) {
    std::vector<Hit> hits;
    for (std::size_t c = 0; c < cues().size(); ++c) {
        const auto phrase = cues()[c].phrase;
        for (auto at = line.find(phrase); at != std::string_view::npos;
             at = line.find(phrase, at + phrase.size()))
            hits.push_back({at, at + phrase.size(), c});
    }
    std::stable_sort(hits.begin(), hits.end(),
                     [](const Hit& a, const Hit& b) { return a.begin < b.begin; });
    std::vector<Hit> kept;
    for (const auto& hit : hits) {
        if (kept.empty() || hit.begin >= kept.back().end)
            kept.push_back(hit);
    }
    return kept;
}

void add(std::optional<double>& sum, double value) {
    sum = sum.value_or(0) + value;
}

// One figure of a card's summary box under its cue.
struct CardBoxFigure {
    Kind kind;
    double value = 0;
    // The figure read without a leading 8 that stands where the currency sign
    // goes, right after a sign ("+80.00").
    std::optional<double> withoutEight;
};

std::optional<double> cardFigureWithoutEight(std::string_view text) {
    const auto sign = text.find_first_not_of(' ');
    if (sign == std::string_view::npos || (text[sign] != '+' && text[sign] != '-'))
        return std::nullopt;
    const std::string_view rest = text.substr(sign + 1);
    if (rest.size() < 2 || rest[0] != '8' || rest[1] < '0' || rest[1] > '9')
        return std::nullopt;
    return firstMoneyAmount(rest.substr(1));
}

// The box's figures: the first opening and closing, every credit, and the
// purchases with the first fee and interest figure (statements repeat those
// two in later lines of the box).
CardSummary cardSummaryOf(const std::vector<CardBoxFigure>& figures) {
    CardSummary summary;
    std::optional<double> fee;
    std::optional<double> interest;
    std::optional<double> purchases;
    for (const auto& figure : figures) {
        const double value = figure.value;
        switch (figure.kind) {
        case Kind::opening:
            if (!summary.opening)
                summary.opening = value;
            break;
        case Kind::closing:
            if (!summary.closing)
                summary.closing = value;
            break;
        case Kind::credit:
            add(summary.credits, value);
            break;
        case Kind::debitPurchase:
            add(purchases, value);
            break;
        case Kind::debitFee:
            if (!fee)
                fee = value;
            break;
        case Kind::debitInterest:
            if (!interest)
                interest = value;
            break;
        }
    }
    for (const auto& part : {purchases, fee, interest}) {
        if (part)
            add(summary.debits, *part);
    }
    for (const auto& part : {fee, interest}) {
        if (part && *part > 0)
            add(summary.charges, *part);
    }
    return summary;
}

// Whether the box adds up as a card's: previous + purchases - payments = new.
bool cardBoxBalances(const CardSummary& summary) {
    return summary.opening && summary.closing && summary.debits && summary.credits &&
           moneyAgrees(*summary.opening + *summary.debits - *summary.credits, *summary.closing);
}

// How the dated lines under section headings print their amounts.
struct SectionSignCounts {
    int creditsMarkedOut = 0; // money in printed with a minus or in parentheses
    int creditsUnsigned = 0;  // money in printed as it is
    int debitsMarkedOut = 0;  // money out printed with a minus or in parentheses
};

// The last space-separated piece of a line that reads as an amount, and
// whether it is printed as money going out of a bank account.
std::optional<bool> lastAmountMarkedOut(std::string_view line) {
    const auto pieces = text::splitWhitespace(line);
    if (pieces.size() < 2)
        return std::nullopt;
    const std::string_view last = pieces.back();
    if (!CellText::isAmountText(last) || !firstMoneyAmount(last))
        return std::nullopt;
    return last.starts_with('-') || last.starts_with("\u2212") ||
           (last.starts_with('(') && last.ends_with(')'));
}

SectionSignCounts sectionSignCounts(const std::vector<std::string>& lines) {
    SectionSignCounts counts;
    std::optional<ColumnRole> section;
    for (const auto& line : lines) {
        const auto pieces = text::splitWhitespace(line);
        if (pieces.empty())
            continue;
        if (!CellText::isDateLikeText(pieces.front())) {
            // A heading without amounts opens a section; one that names no
            // direction ("Payments") leaves the sign open.
            // The amount column's own heading may stand on the heading's line.
            std::string words;
            for (const auto piece : pieces)
                if (HeaderKeywords::roleForHeaderText(piece) != ColumnRole::amount)
                    words += std::string(words.empty() ? "" : " ") + std::string(piece);
            if (SectionTableSigns::isSectionHeading(words))
                section = SectionTableSigns::headingSign(words);
            continue;
        }
        const auto markedOut = lastAmountMarkedOut(line);
        if (!markedOut || !section)
            continue;
        if (*section == ColumnRole::credit)
            ++(*markedOut ? counts.creditsMarkedOut : counts.creditsUnsigned);
        else if (*markedOut)
            ++counts.debitsMarkedOut;
    }
    return counts;
}

// A card statement prints a payment or refund as a minus against what is
// owed; a bank account never prints the money under a heading of credits as
// money going out. Dated lines under credit headings printed with a minus (or
// in parentheses), none of them unsigned, and no line under a debit heading
// printed so, show the card's convention.
bool sectionsShowCardSigns(const std::vector<std::string>& lines) {
    if (!RuleSwitch::isRuleEnabled(Rule::cardSignsBySections))
        return false;
    const auto counts = sectionSignCounts(lines);
    return counts.creditsMarkedOut > 0 && counts.creditsUnsigned == 0 &&
           counts.debitsMarkedOut == 0;
}

} // namespace

std::optional<double> firstMoneyAmount(std::string_view text) {
    static const text::Regex money("[-+\u2212]?\\s?[\u20ac$\u00a3]?\\s?\\d{1,3}(?:[ ,. "
                                   "'\u2019\u00a0\u202f]\\d{3})*(?:[.,]\\d{2})(?!\\d)"
                                   "|(?:[\u20ac$\u00a3]?\\s*0(?:\\.00)?(?!\\d))");
    const auto match = money.firstMatch(text);
    if (!match)
        return std::nullopt;
    if (text.substr(match->range.end).starts_with("%"))
        return std::nullopt;
    // The mark before the last two digits is the decimal one, whichever it
    // is: "1,234.56", "1.234,56", and a scan's "1,234,56" (the point read as
    // a comma) all read 1234.56; the other marks group thousands.
    const std::string_view matched = match->text(text);
    std::string digits;
    for (const char c : matched) {
        if (c >= '0' && c <= '9')
            digits.push_back(c);
    }
    const bool cents = matched.size() >= 3 &&
                       (matched[matched.size() - 3] == '.' || matched[matched.size() - 3] == ',');
    if (digits.empty() || digits.size() > mostAmountDigits)
        return std::nullopt;
    double value = 0;
    const auto* end = digits.data() + digits.size();
    const auto result = std::from_chars(digits.data(), end, value, std::chars_format::fixed);
    if (result.ec != std::errc() || result.ptr != end)
        return std::nullopt;
    return cents ? value / 100 : value;
}

bool tableHasRunningBalance(const ExtractedTable& table) {
    if (StatementExtractor::isAPRTable(table) || StatementExtractor::isPaymentSlipTable(table))
        return false;
    // A table of terms, fees or payment details prints no dated rows: whatever
    // its columns were taken for, it runs no balance.
    if (RuleSwitch::isRuleEnabled(Rule::datedBalanceTables) &&
        StatementExtractor::datedRowCount(table, table.headerRowCount) == 0)
        return false;
    std::vector<ColumnRole> roles;
    if (table.columnRoles) {
        for (const auto& guess : *table.columnRoles)
            roles.push_back(guess.role);
    } else if (const auto layout = StatementExtractor::statementColumnLayout(table)) {
        roles = layout->roles;
    }
    const auto has = [&](ColumnRole role) {
        return std::find(roles.begin(), roles.end(), role) != roles.end();
    };
    return has(ColumnRole::balance) &&
           (has(ColumnRole::debit) || has(ColumnRole::credit) || has(ColumnRole::amount));
}

CardSummary readCardSummary(const std::vector<std::string>& lines) {
    std::size_t anchor = 0;
    while (anchor < lines.size() &&
           !Lexicon::contains(Lexicon::Term::summaryOpening, lines[anchor]))
        ++anchor;
    if (anchor == lines.size())
        return {};
    const std::size_t first = anchor > linesBeforeAnchor ? anchor - linesBeforeAnchor : 0;
    const std::size_t last = std::min(anchor + linesFromAnchor, lines.size());
    std::vector<CardBoxFigure> figures;
    for (std::size_t l = first; l < last; ++l) {
        const std::string line = text::lowercased(lines[l]);
        if (isTransactionHeader(line))
            break;
        const auto hits = keptHits(line);
        for (std::size_t h = 0; h < hits.size(); ++h) {
            const std::size_t until = h + 1 < hits.size() ? hits[h + 1].begin : line.size();
            const std::string_view after =
                std::string_view(line).substr(hits[h].end, until - hits[h].end);
            if (const auto value = firstMoneyAmount(after))
                figures.push_back(
                    {cues()[hits[h].cue].kind, *value, cardFigureWithoutEight(after)});
        }
    }
    CardSummary summary = cardSummaryOf(figures);
    if (cardBoxBalances(summary) || !summary.opening || !summary.closing || !summary.debits ||
        !summary.credits)
        return summary;
    // A scan may read a figure's "$" as an 8 ("+80.00" for "+$0.00"): the one
    // such figure whose other reading makes the box add up is taken so.
    std::optional<CardSummary> repaired;
    for (auto& figure : figures) {
        if (!figure.withoutEight)
            continue;
        std::swap(figure.value, *figure.withoutEight);
        const CardSummary other = cardSummaryOf(figures);
        std::swap(figure.value, *figure.withoutEight);
        if (!cardBoxBalances(other))
            continue;
        if (repaired)
            return summary;
        repaired = other;
    }
    return repaired.value_or(summary);
}

std::string documentFragmentText(const Document& document) {
    std::string text;
    for (std::size_t p = 0; p < document.pages.size(); ++p) {
        if (p > 0)
            text += '\n';
        bool first = true;
        for (const auto& fragment : document.pages[p].fragments) {
            if (!first)
                text += ' ';
            text += fragment.text;
            first = false;
        }
    }
    return text;
}

std::vector<std::string> documentPageLines(const Document& document) {
    std::vector<std::string> lines;
    for (const auto& page : document.pages) {
        auto pageLines = StatementExtractor::pageTextLines(page);
        lines.insert(lines.end(), std::make_move_iterator(pageLines.begin()),
                     std::make_move_iterator(pageLines.end()));
    }
    return lines;
}

bool isCardStatement(const Document& document) {
    if (!RuleSwitch::isRuleEnabled(Rule::cardStatement))
        return false;
    for (const auto& page : document.pages)
        if (std::any_of(page.tables.begin(), page.tables.end(), tableHasRunningBalance))
            return false;

    const auto lines = documentPageLines(document);
    const CardSummary summary = readCardSummary(lines);
    if (!summary.opening || !summary.closing || !summary.debits || !summary.credits)
        return false;
    const double o = *summary.opening;
    const double c = *summary.closing;
    const double d = *summary.debits;
    const double k = *summary.credits;
    if (moneyAgrees(o + d - k, c) && !moneyAgrees(o - d + k, c))
        return true;

    // One space between words and case folded, so that OCR text whose words
    // were read with doubled spaces or in other cases matches the phrases.
    std::string joinedLines;
    for (const auto& line : lines) {
        for (const auto word : text::splitWhitespace(line)) {
            if (!joinedLines.empty())
                joinedLines += ' ';
            joinedLines += word;
        }
    }
    const Lexicon::Text text(joinedLines);
    if (Lexicon::contains(Lexicon::Term::bankSummaryTotal, text))
        return false;
    const auto& cardPhrases = Lexicon::phrases(Lexicon::Term::cardSummaryPhrase);
    const auto phrases =
        std::count_if(cardPhrases.begin(), cardPhrases.end(), [&](const Lexicon::Phrase& phrase) {
            return contains(text.caseFolded(), phrase.folded);
        });
    if (phrases < fewestCardPhrases)
        return false;
    if (sectionsShowCardSigns(lines))
        return true;

    const auto tables = allTables(document);
    const auto card =
        StatementExtractor::extractTransactions(tables, true, {}, std::nullopt, false);
    const auto bank =
        StatementExtractor::extractTransactions(tables, false, {}, std::nullopt, false);
    const auto printed = StatementExtractor::findPrintedTotals(lines);
    const double credits = printed.credits.value_or(k);
    const double debits = printed.debits.value_or(d);
    const auto totalsReproduced = [&](const StatementSummary& reading) {
        const auto misses = totalsMisses(reading.transactions, credits, debits);
        return reproduced(misses.moneyIn) && reproduced(misses.moneyOut);
    };
    if (!(credits > 0 && debits > 0 && !moneyAgrees(credits, debits) && totalsReproduced(card)))
        return false;
    return !totalsReproduced(bank);
}

} // namespace vx::StatementRules
