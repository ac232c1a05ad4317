#include "statement/PrintedTotals.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>

#include "core/AmountParser.h"
#include "core/BrokenWords.h"
#include "core/Lexicon.h"
#include "core/RuleSwitch.h"
#include "core/RuleThresholds.h"
#include "platform/concurrency/Tasks.h"
#include "platform/text/Regex.h"
#include "platform/text/Text.h"
#include "statement/BalanceChainRepair.h"

namespace vx {

namespace {

// A printed total's amount is looked for within this many characters after
// its label. Reason for the value not recorded.
constexpr int labelWindowCharacters = 60;

// A box read from a damaged page may carry NaN; it sorts after every number
// instead of breaking the ordering the sort relies on.
double sortKey(double value) {
    return std::isnan(value) ? std::numeric_limits<double>::infinity() : value;
}

// An amount with exactly two decimals, optionally signed, with a currency sign
// and thousands grouped by a point, comma, space (also a no-break one) or
// apostrophe ("1'234.56"). Nothing may stand as a digit right before it: without
// that, "12345.67" would read from its third digit as 345.67. The integer part
// may therefore also be one ungrouped run of four or more digits. Nor may a
// separator and a digit follow it, so that a date such as "31.12.2024" gives no
// amount "31.12".
const text::Regex& amountPattern() {
    static const text::Regex pattern(
        R"([-+−]?\s?[€$£]?\s?(?<!\d)(?:\d{1,3}(?:[ ,. '’\u00A0\u202F]\d{3})*|\d{4,})(?:[.,]\d{2})(?![.,]?\d))");
    return pattern;
}

// A "." before a three-digit group and a "," before the cents: the statement
// writes dots for thousands.
const text::Regex& decimalCommaPattern() {
    static const text::Regex pattern(R"(\d\.\d{3},\d{2}$)");
    return pattern;
}

// The labels of a summary figure, folded as the lexicon compares them, in its order.
std::vector<std::string> labelsOf(Lexicon::Term figure) {
    std::vector<std::string> labels;
    for (const auto& phrase : Lexicon::phrases(figure))
        labels.push_back(phrase.folded);
    return labels;
}

// "Interest on purchases" and "interest charged on purchases" name a charge, not
// the total of purchases.
bool isInterestOnPurchases(std::string_view before) {
    for (const auto& link : Lexicon::phrases(Lexicon::Term::chargeLinkWord))
        if (before.ends_with(link.folded + ' '))
            return true;
    return Lexicon::contains(Lexicon::Term::chargePhrase, before);
}

// A matched amount's text as a magnitude.
std::optional<double> magnitudeOf(std::string_view matched) {
    std::string cleaned;
    for (const char c : matched)
        if (c != '+' && c != ' ')
            cleaned += c;
    const bool dotThousands = decimalCommaPattern().contains(cleaned);
    const auto value = AmountParser::parseAmount(cleaned, dotThousands);
    if (!value)
        return std::nullopt;
    return std::fabs(*value);
}

// The amount in the window after a label, as a magnitude.
std::optional<double> amountAfterLabel(std::string_view window) {
    const auto match = amountPattern().firstMatch(window);
    if (!match)
        return std::nullopt;
    if (window.substr(match->range.end).starts_with('%'))
        return std::nullopt;
    return magnitudeOf(match->text(window));
}

// Every amount in the window after a label, left to right, as magnitudes.
std::vector<double> amountsAfterLabel(std::string_view window) {
    std::vector<double> amounts;
    for (const auto& match : amountPattern().allMatches(window)) {
        if (window.substr(match.range.end).starts_with('%'))
            return {};
        const auto value = magnitudeOf(match.text(window));
        if (!value)
            return {};
        amounts.push_back(*value);
    }
    return amounts;
}

// The text with the spaces dropped that split a digit group after a
// thousands mark ("3,0 03.49", "6,0 0 0.04", "10.0 08,25"): the pieces, one or
// two digits each, make exactly three; the number before them groups by that
// one mark only, and the other mark follows them with two decimals. No piece
// is an amount of its own, so no figure of the text is lost by joining them;
// two amounts side by side ("1,207.32 2,501.49") stay apart, the first one's
// decimal mark not being its grouping mark.
std::string withDigitGroupsJoined(std::string_view text) {
    const auto digit = [&](std::size_t at) {
        return at < text.size() && text[at] >= '0' && text[at] <= '9';
    };
    // Where the broken group after the mark at `mark` ends, when it is one.
    const auto brokenGroupEnd = [&](std::size_t mark) -> std::optional<std::size_t> {
        const char grouping = text[mark];
        if ((grouping != ',' && grouping != '.' && grouping != '\'') || mark == 0 ||
            !digit(mark - 1))
            return std::nullopt;
        std::size_t start = mark;
        while (start > 0 && (digit(start - 1) || text[start - 1] == grouping))
            --start;
        if (start > 0 && (text[start - 1] == ',' || text[start - 1] == '.'))
            return std::nullopt;
        std::size_t at = mark + 1;
        std::size_t pieces = 0;
        std::size_t digits = 0;
        while (digit(at)) {
            const std::size_t first = at;
            while (digit(at))
                ++at;
            if (at - first > 2)
                return std::nullopt;
            ++pieces;
            digits += at - first;
            if (at + 1 < text.size() && text[at] == ' ' && digit(at + 1))
                ++at;
        }
        const bool decimals = at + 3 <= text.size() && (text[at] == '.' || text[at] == ',') &&
                              text[at] != grouping && digit(at + 1) && digit(at + 2) &&
                              !digit(at + 3);
        if (pieces < 2 || digits != 3 || !decimals)
            return std::nullopt;
        return at;
    };
    std::string joined;
    joined.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        joined += text[at];
        if (const auto end = brokenGroupEnd(at)) {
            for (std::size_t piece = at + 1; piece < *end; ++piece)
                if (text[piece] != ' ')
                    joined += text[piece];
            at = *end - 1;
        }
    }
    return joined;
}

// Whether the text names the label of a summary figure other than the
// sought one: a figure printed after it is that label's.
bool namesAnotherFigure(std::string_view text, const std::vector<std::string>& sought) {
    using Lexicon::Term;
    for (const Term term :
         {Term::summaryOpening, Term::summaryClosing, Term::summaryCredits, Term::summaryDebits}) {
        for (const auto& phrase : Lexicon::phrases(term)) {
            if (std::find(sought.begin(), sought.end(), phrase.folded) != sought.end())
                continue;
            if (text.find(phrase.folded) != std::string_view::npos)
                return true;
        }
    }
    return false;
}

// Whether the first amount after a label stands in brackets beside words
// ("(EUR 1.234,56) 1.180,00", "(former currency 2,414.47) 1,234.56") with
// another amount after the brackets: two currencies of one balance, and
// nothing says which is the statement's. An amount alone in its brackets is
// an overdrawn balance, never this.
bool secondCurrencyFirst(std::string_view window, const text::RegexMatch& first) {
    const std::size_t open = window.rfind('(', first.range.begin);
    if (open == std::string_view::npos)
        return false;
    const std::size_t close = window.find(')', first.range.end);
    if (close == std::string_view::npos ||
        window.substr(open, first.range.begin - open).find(')') != std::string_view::npos)
        return false;
    const std::string_view inside = window.substr(open + 1, close - open - 1);
    const bool words = std::any_of(inside.begin(), inside.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || static_cast<unsigned char>(c) >= 0x80;
    });
    return words && amountPattern().firstMatch(window.substr(close)).has_value();
}

// The window of at most labelWindowCharacters after the first label found
// with an amount after it: lines in order and, within a line, labels in order.
// With Rule::figureDigitGroups, a digit group the text broke with a space is
// read whole (withDigitGroupsJoined). With Rule::figureOwnLabel, an amount that another figure's
// label stands before, or a balance printed in two currencies with the other one first, is no
// figure of the label.
std::optional<std::string> labelledWindow(const std::vector<std::string>& labels,
                                          const std::vector<std::string>& lines) {
    if (labels.empty())
        return std::nullopt;
    const bool anyCase = RuleSwitch::isRuleEnabled(Rule::summaryLabelsAnyCase);
    const bool interestApart = RuleSwitch::isRuleEnabled(Rule::interestOnPurchasesApart);
    const bool ownLabel = RuleSwitch::isRuleEnabled(Rule::figureOwnLabel);
    const bool digitGroups = RuleSwitch::isRuleEnabled(Rule::figureDigitGroups);
    // With the rule off, a template label keeps its capitals and so can only
    // match a line that has none there.
    std::vector<BrokenWords::SoughtPhrase> wantedLabels;
    wantedLabels.reserve(labels.size());
    for (const auto& label : labels)
        wantedLabels.emplace_back(anyCase ? text::lowercased(label) : label);
    for (const auto& line : lines) {
        const std::string lowered = text::lowercased(line);
        const BrokenWords::SearchedText searched(lowered);
        for (const auto& wanted : wantedLabels) {
            if (wanted.text().empty())
                continue;
            const auto found = BrokenWords::findPhrase(searched, wanted);
            if (!found)
                continue;
            if (interestApart &&
                Lexicon::isWord(Lexicon::Term::chargedFigureLabel, wanted.text()) &&
                isInterestOnPurchases(std::string_view(lowered).substr(0, found->begin)))
                continue;
            std::string_view window = text::prefixCharacters(
                std::string_view(lowered).substr(found->end), labelWindowCharacters);
            std::string groupsJoined;
            if (digitGroups) {
                groupsJoined = withDigitGroupsJoined(window);
                window = groupsJoined;
            }
            if (!amountAfterLabel(window))
                continue;
            if (ownLabel) {
                const auto first = amountPattern().firstMatch(window);
                if (namesAnotherFigure(window.substr(0, first->range.begin), labels) ||
                    secondCurrencyFirst(window, *first))
                    continue;
            }
            return std::string(window);
        }
    }
    return std::nullopt;
}

// A closing balance row that prints the totals of money out and money in
// before the balance ("Closing Balance 1,207.32 2,501.49 2,817.62"): the
// three figures are the two totals and the closing balance when, and only
// when, the opening balance with the totals gives the third. Reads the
// closing balance and the totals the labels did not give.
void readClosingRowWithTotals(PrintedTotals& totals, const std::vector<std::string>& lines) {
    if (!totals.opening || !RuleSwitch::isRuleEnabled(Rule::closingRowTotals))
        return;
    const auto window = labelledWindow(labelsOf(Lexicon::Term::summaryClosing), lines);
    if (!window)
        return;
    const std::vector<double> amounts = amountsAfterLabel(*window);
    if (amounts.size() != 3)
        return;
    const double opening = *totals.opening;
    std::optional<std::pair<double, double>> outAndIn;
    if (StatementExtractor::moneyAgrees(opening - amounts[0] + amounts[1], amounts[2]))
        outAndIn = std::pair{amounts[0], amounts[1]};
    else if (StatementExtractor::moneyAgrees(opening + amounts[0] - amounts[1], amounts[2]))
        outAndIn = std::pair{amounts[1], amounts[0]};
    if (!outAndIn)
        return;
    totals.closing = amounts[2];
    if (!totals.debits)
        totals.debits = outAndIn->first;
    if (!totals.credits)
        totals.credits = outAndIn->second;
}

using FragmentLine = std::vector<const TextFragment*>;

// The fragments as lines from top to bottom, each line's fragments left to
// right: taken in order of vertical centre, each fragment joins the line
// before when the test accepts it against that line's first fragment.
std::vector<FragmentLine> fragmentLineGroups(std::vector<const TextFragment*> fragments,
                                             const StatementExtractor::SameLineTest& sameLine) {
    std::stable_sort(fragments.begin(), fragments.end(),
                     [](const TextFragment* a, const TextFragment* b) {
                         return sortKey(a->bbox().midY()) < sortKey(b->bbox().midY());
                     });
    std::vector<FragmentLine> lines;
    for (const TextFragment* fragment : fragments) {
        if (!lines.empty() && sameLine(*lines.back().front(), *fragment))
            lines.back().push_back(fragment);
        else
            lines.push_back({fragment});
    }
    for (auto& line : lines)
        std::stable_sort(line.begin(), line.end(),
                         [](const TextFragment* a, const TextFragment* b) {
                             return sortKey(a->bbox().x) < sortKey(b->bbox().x);
                         });
    return lines;
}

std::string joinedTexts(const FragmentLine& line) {
    std::string joined;
    for (const TextFragment* fragment : line) {
        if (!joined.empty())
            joined += ' ';
        joined += fragment->text;
    }
    return joined;
}

bool sameTextLine(const TextFragment& start, const TextFragment& next) {
    const double distance = std::fabs(next.bbox().midY() - start.bbox().midY());
    return distance < std::min(next.bbox().height, start.bbox().height) / 2;
}

std::vector<const TextFragment*> pageFragments(const Page& page) {
    std::vector<const TextFragment*> fragments;
    for (const auto& fragment : page.fragments)
        if (fragment.role != TextRole::watermark)
            fragments.push_back(&fragment);
    return fragments;
}

bool isWholeAmount(std::string_view text) {
    const auto match = amountPattern().firstMatch(text);
    return match && match->range.begin == 0 && match->range.end == text.size();
}

bool holdsAmount(const FragmentLine& line) {
    return std::any_of(line.begin(), line.end(), [](const TextFragment* fragment) {
        return amountPattern().firstMatch(fragment->text).has_value();
    });
}

using threshold::figuresUnderLabels::labelReachInLineHeights;
using threshold::figuresUnderLabels::mostLabelLines;

// The lines of a box of figures printed side by side under their labels
// ("Opening Balance | Payments/Credits | ... " over "1,234.56 | 200.00 | ..."),
// each label with its figure: "Opening Balance 1,234.56". A row of two or more
// figures and nothing else has the words of the lines just above it for
// labels; a word belongs to the figure whose column it stands in, the column
// reaching half-way to the next figure on either side. The labels end at a
// line holding an amount and at a line with a word reaching into two columns
// (a title over the whole box).
std::vector<StatementExtractor::PlacedLine>
labelledFigureLines(const std::vector<FragmentLine>& lines, std::size_t row) {
    const FragmentLine& figures = lines[row];
    if (figures.size() < 2 ||
        !std::all_of(figures.begin(), figures.end(),
                     [](const TextFragment* f) { return isWholeAmount(f->text); }))
        return {};
    struct Column {
        double left = 0;
        double right = 0;
    };
    std::vector<Column> columns;
    for (std::size_t k = 0; k < figures.size(); ++k) {
        const double centre = figures[k]->bbox().midX();
        const double before =
            k > 0 ? centre - figures[k - 1]->bbox().midX() : figures[k + 1]->bbox().midX() - centre;
        const double after = k + 1 < figures.size() ? figures[k + 1]->bbox().midX() - centre
                                                    : centre - figures[k - 1]->bbox().midX();
        const double half = std::min(before, after) / 2;
        columns.push_back({centre - half, centre + half});
    }
    // The column a word stands in, nothing for a word beside the box, and
    // the count of columns it reaches into.
    const auto placed = [&](const TextFragment& word) {
        std::optional<std::size_t> inside;
        int reached = 0;
        for (std::size_t k = 0; k < columns.size(); ++k) {
            if (word.bbox().x >= columns[k].left && word.bbox().maxX() <= columns[k].right)
                inside = k;
            if (word.bbox().x < columns[k].right && word.bbox().maxX() > columns[k].left)
                ++reached;
        }
        return std::pair{inside, reached};
    };
    const double top = figures.front()->bbox().y;
    const double reach = labelReachInLineHeights * figures.front()->bbox().height;
    std::size_t taken = 0;
    for (std::size_t above = row; above-- > 0 && taken < mostLabelLines;) {
        const FragmentLine& line = lines[above];
        const bool title = std::any_of(line.begin(), line.end(), [&](const TextFragment* word) {
            return placed(*word).second > 1;
        });
        if (title || holdsAmount(line) || line.front()->bbox().midY() < top - reach)
            break;
        ++taken;
    }
    std::vector<std::string> labels(figures.size());
    for (std::size_t l = row - taken; l < row; ++l)
        for (const TextFragment* word : lines[l]) {
            const auto column = placed(*word).first;
            if (!column)
                continue;
            std::string& label = labels[*column];
            if (!label.empty() && !label.ends_with('/'))
                label += ' ';
            label += word->text;
        }
    std::vector<StatementExtractor::PlacedLine> made;
    for (std::size_t k = 0; k < figures.size(); ++k)
        if (!labels[k].empty())
            made.push_back({figures[k]->bbox().midY(), labels[k] + ' ' + figures[k]->text});
    return made;
}

} // namespace

void to_json(Json& json, const PrintedTotals& totals) {
    json = Json::object();
    json::putOptional(json, "opening", totals.opening);
    json::putOptional(json, "closing", totals.closing);
    json::putOptional(json, "credits", totals.credits);
    json::putOptional(json, "debits", totals.debits);
}

void from_json(const Json& json, PrintedTotals& totals) {
    json::expectObject(json, "printed totals");
    totals.opening = json::optional<double>(json, "opening");
    totals.closing = json::optional<double>(json, "closing");
    totals.credits = json::optional<double>(json, "credits");
    totals.debits = json::optional<double>(json, "debits");
}

namespace StatementExtractor {

std::vector<std::string> fragmentLines(std::vector<const TextFragment*> fragments,
                                       const SameLineTest& sameLine) {
    std::vector<std::string> texts;
    for (auto& line : placedFragmentLines(std::move(fragments), sameLine))
        texts.push_back(std::move(line.text));
    return texts;
}

std::vector<PlacedLine> placedFragmentLines(std::vector<const TextFragment*> fragments,
                                            const SameLineTest& sameLine) {
    std::vector<PlacedLine> texts;
    for (const auto& line : fragmentLineGroups(std::move(fragments), sameLine))
        texts.push_back({line.front()->bbox().midY(), joinedTexts(line)});
    return texts;
}

std::vector<std::string> pageTextLines(const Page& page) {
    std::vector<std::string> texts;
    for (auto& line : placedPageTextLines(page))
        texts.push_back(std::move(line.text));
    return texts;
}

std::vector<PlacedLine> placedPageTextLines(const Page& page) {
    return placedFragmentLines(pageFragments(page), sameTextLine);
}

std::vector<PlacedLine> placedFigureLines(const Page& page) {
    const auto lines = fragmentLineGroups(pageFragments(page), sameTextLine);
    const bool underLabels = RuleSwitch::isRuleEnabled(Rule::figuresUnderLabels);
    std::vector<PlacedLine> placed;
    for (std::size_t l = 0; l < lines.size(); ++l) {
        placed.push_back({lines[l].front()->bbox().midY(), joinedTexts(lines[l])});
        if (!underLabels)
            continue;
        auto labelled = labelledFigureLines(lines, l);
        placed.insert(placed.end(), std::make_move_iterator(labelled.begin()),
                      std::make_move_iterator(labelled.end()));
    }
    return placed;
}

std::optional<double> findLabelledAmount(const std::vector<std::string>& labels,
                                         const std::vector<std::string>& lines) {
    const auto window = labelledWindow(labels, lines);
    if (!window)
        return std::nullopt;
    return amountAfterLabel(*window);
}

PrintedTotals findPrintedTotals(const std::vector<std::string>& lines) {
    // The four figures are looked for apart, each through the whole text when
    // its labels are missing: they are looked for at once.
    using Lexicon::Term;
    static const std::array<std::vector<std::string>, 4> labels{
        labelsOf(Term::summaryOpening), labelsOf(Term::summaryClosing),
        labelsOf(Term::summaryCredits), labelsOf(Term::summaryDebits)};
    std::array<std::optional<double>, 4> found;
    parallelFor(0, static_cast<int>(labels.size()), [&](int k) {
        const auto i = static_cast<std::size_t>(k);
        found[i] = findLabelledAmount(labels[i], lines);
    });
    PrintedTotals totals{
        .opening = found[0], .closing = found[1], .credits = found[2], .debits = found[3]};
    readClosingRowWithTotals(totals, lines);
    return totals;
}

} // namespace StatementExtractor

} // namespace vx
