/*
 * Gives a table's unsigned money column a direction, debit or credit, from the wording of a
 * heading near it. applySectionSigns walks the tables in order: signableColumn picks the column,
 * amountColumnIsSigned drops it if its cells already show signs, and sectionSignForTable collects
 * the text lines above the table and has headingSign read the nearest. Where that finds nothing,
 * signOfGroupBeside may carry over the sign of the table just before. The walk hands two things on
 * from table to table, the lowest bottom so far and the last signed section, so results depend on
 * the order of the tables.
 */
#include "statement/SectionSigns.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <unordered_set>

#include "core/AmountParser.h"
#include "core/Document.h"
#include "core/Lexicon.h"
#include "core/LineWords.h"
#include "core/RuleSwitch.h"
#include "grid/HeaderKeywords.h"
#include "platform/text/Regex.h"
#include "platform/text/Text.h"
#include "statement/PrintedTotals.h"

namespace vx::SectionTableSigns {

namespace {

// How far above a table its heading may stand, and how far a heading may reach
// into the table's first line.
constexpr double headingReach = 0.055;
constexpr double headingOverlap = 0.003;
// Widens a table on both sides in extentOf, so that a heading set slightly outside its columns
// still counts as above it. signOfGroupBeside takes the margin off again.
constexpr double horizontalMargin = 0.05;
// Used for two comparisons: the middles of text fragments that form one line, and the tops of two
// tables that stand side by side.
constexpr double sameLineDistance = 0.005;

using Lexicon::Term;

// A heading or line lower case and without accents, as the lexicon compares section words.
std::string sectionComparable(std::string_view line) {
    return Lexicon::foldedWithoutAccents(text::trimWhitespace(line));
}

// A section heading has at most this many words. Reason for the value not
// recorded.
constexpr std::size_t headingWordLimit = 8;

// The first pattern needs a currency sign and takes digits with or without commas; the second
// needs none but wants proper groups of three. In the middle of a line "$1234.56" and "1,234.56"
// are therefore found, while a bare "1234.56" is not, because no word boundary lies within its
// digits.
const std::array<text::Regex, 2>& amountPatterns() {
    static const std::array<text::Regex, 2> patterns{
        text::Regex(R"([$£€]\s*[-−]?\d[\d,]*\.\d{2})"),
        text::Regex(R"(\b\d{1,3}(,\d{3})*\.\d{2}\b)"),
    };
    return patterns;
}

// Minus signs and parentheses are stripped along with currency signs, so a figure parsed after
// this trim has lost its direction. leaderHeading keeps only the magnitude for that reason.
bool isAmountTrimCharacter(char32_t c) {
    return c == U'$' || c == U'£' || c == U'€' || c == U'-' || c == U'\u2212' || c == U'+' ||
           c == U'(' || c == U')' || c == U' ' || c == U'\t';
}

// What is tested is whether a value came back, not the value itself, so a figure of zero still
// reads as an amount.
bool readsAsAmount(std::string_view piece) {
    return AmountParser::parseAmount(text::trim(piece, isAmountTrimCharacter), false) ||
           AmountParser::parseAmount(piece, false);
}

// The starting value for running minimums and maximums: the first box compared always replaces it.
constexpr double infinity = std::numeric_limits<double>::infinity();

// Vertical positions grow down the page, so the largest y of a box is its lower edge and box.y its
// upper one.
double bottomOf(const BoundingBox& box) {
    return box.maxY();
}

// Where the table's last row ends on the page, for the table after it.
std::optional<double> tableBottom(const ExtractedTable& table) {
    if (table.bbox)
        return bottomOf(*table.bbox);
    if (table.rows.empty())
        return std::nullopt;
    // Without a box for the table, the first fragment of each cell in the last row decides. If
    // none of those cells has a fragment the result is empty, and applySectionSigns keeps the
    // bottom it had.
    std::optional<double> bottom;
    for (const auto& cell : table.rows.back())
        if (!cell.fragments.empty())
            bottom = std::max(bottom.value_or(-infinity), bottomOf(cell.fragments.front().bbox()));
    return bottom;
}

// The left and right edges already include horizontalMargin; the top is the bare edge of the
// table.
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
    // The top comes from the first row alone, and without a fragment there the table has no
    // extent. The sides come from the fragments of all rows, since a body row may be wider than
    // the first.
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

// A run of dots this long joins a heading's words to its figure.
constexpr std::size_t leaderDots = 3;

// The column a section heading may sign: the amount column of a table with no
// balance, debit or credit column; or, while Rule::loneMoneyColumn is on, the
// one money column of a table of dates and descriptions that only its content
// called a balance (a section's unsigned amounts may happen to rise row by row).
std::optional<std::size_t> signableColumn(const ExtractedTable& table) {
    if (!table.columnRoles)
        return std::nullopt;
    const auto& roles = *table.columnRoles;
    const auto count = [&roles](auto&& matches) {
        return std::count_if(roles.begin(), roles.end(),
                             [&](const ColumnRoleGuess& guess) { return matches(guess.role); });
    };
    const auto is = [](ColumnRole role) { return [role](ColumnRole r) { return r == role; }; };
    // One debit or credit column is enough to stop here, because the table then states its
    // directions itself.
    if (count(is(ColumnRole::debit)) > 0 || count(is(ColumnRole::credit)) > 0)
        return std::nullopt;
    const auto amount = std::find_if(roles.begin(), roles.end(), [](const auto& guess) {
        return guess.role == ColumnRole::amount;
    });
    // With several amount columns the first is taken. A balance column beside it rules the table
    // out.
    if (amount != roles.end())
        return count(is(ColumnRole::balance)) > 0
                   ? std::nullopt
                   : std::optional(static_cast<std::size_t>(amount - roles.begin()));
    if (!RuleSwitch::isRuleEnabledForTable(Rule::loneMoneyColumn, table) ||
        count(is(ColumnRole::date)) == 0 || count(is(ColumnRole::description)) == 0 ||
        count([](ColumnRole role) { return isMoneyRole(role); }) != 1)
        return std::nullopt;
    const auto balance = std::find_if(roles.begin(), roles.end(), [](const auto& guess) {
        return guess.role == ColumnRole::balance;
    });
    // A balance named by anything other than the cell contents stays a balance. Roles of date,
    // description and balance give column 2 only when the source of that last role is "content".
    if (balance == roles.end() || balance->source != "content")
        return std::nullopt;
    return static_cast<std::size_t>(balance - roles.begin());
}

// The sum of the magnitudes in the column a heading may sign, nothing when
// the table has none or a body cell there reads as no amount.
std::optional<double> amountColumnSum(const ExtractedTable& table) {
    const auto signable = signableColumn(table);
    if (!signable)
        return std::nullopt;
    const std::size_t column = *signable;
    double sum = 0;
    // A negative header count is raised to 0 before the cast, which would otherwise turn it into a
    // huge index and skip every row.
    for (std::size_t r = static_cast<std::size_t>(std::max(table.headerRowCount, 0));
         r < table.rows.size(); ++r) {
        const auto& row = table.rows[r];
        if (column >= row.size() || !row[column].text ||
            text::trimWhitespace(*row[column].text).empty())
            continue;
        const auto value = AmountParser::parseAmount(*row[column].text, false);
        // One unreadable cell voids the whole sum, so a partial sum can't match a subtotal by
        // chance. Blank cells and short rows are merely skipped, and a column of blanks sums to 0.
        if (!value)
            return std::nullopt;
        sum += std::fabs(*value);
    }
    return sum;
}

} // namespace

std::optional<LeaderHeading> leaderHeading(std::string_view line) {
    // In "Deposits ........ 1,234.56" the dots start at 9 and the scan over dots and spaces ends
    // at 18, which leaves "Deposits" and "1,234.56". Anything with a space inside the figure is
    // refused, so two figures after the dots give nothing.
    const std::size_t start = line.find(std::string(leaderDots, '.'));
    if (start == std::string_view::npos)
        return std::nullopt;
    std::size_t end = start;
    while (end < line.size() && (line[end] == '.' || line[end] == ' '))
        ++end;
    const std::string_view words = text::trimWhitespace(line.substr(0, start));
    const std::string_view figure = text::trimWhitespace(line.substr(end));
    if (words.empty() || figure.empty() || figure.find(' ') != std::string_view::npos ||
        !readsAsAmount(figure))
        return std::nullopt;
    // These are the same two attempts as in readsAsAmount, which has just succeeded, so one of
    // them yields a value and the dereference below holds.
    auto value = AmountParser::parseAmount(text::trim(figure, isAmountTrimCharacter), false);
    if (!value)
        value = AmountParser::parseAmount(figure, false);
    return LeaderHeading{std::string(words), std::fabs(*value)};
}

bool isColumnHeadingLine(std::string_view line) {
    for (const char32_t c : text::ScalarsOf(line))
        if (text::isNumeric(c))
            return false;
    // A line that gives a direction must stay available as a heading, or sectionSignForTable would
    // drop the very line that signs the table.
    if (headingSign(line))
        return false;
    const LineWords words(sectionComparable(line));
    bool date = false;
    std::vector<ColumnRole> others;
    for (const auto& word : words.letterRuns()) {
        const auto role = HeaderKeywords::keywordRole(word);
        if (!role)
            continue;
        if (*role == ColumnRole::date)
            date = true;
        else if (std::find(others.begin(), others.end(), *role) == others.end())
            others.push_back(*role);
    }
    // Only roles other than date count as the second column, so a line with two date headings and
    // nothing else does not pass.
    return date && !others.empty();
}

bool isTotalOrAmountLine(std::string_view line) {
    const std::string lowered = sectionComparable(line);
    if (lowered.empty())
        return false;
    if (LineWords(line).isTotal())
        return true;

    // Finds the last piece between spaces. Empty pieces are passed over, so trailing spaces do not
    // hide it, and capping the search at the line's length lets the final piece end the loop. Only
    // this piece gets the lenient readsAsAmount test; amounts elsewhere must fit the stricter
    // patterns.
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
    if (lowered.empty() || isTotalOrAmountLine(text::trimWhitespace(heading)) ||
        Lexicon::contains(Term::notSectionHeading, lowered))
        return std::nullopt;
    const LineWords line(lowered);
    const auto& words = line.letterRuns();
    if (words.empty())
        return std::nullopt;
    const auto holds = [&words](Term term) { return Lexicon::holdsWords(term, words); };

    // A fee word gives no direction by itself: it only changes how the debit, reversal and refund
    // words below are read.
    const bool fee = holds(Term::sectionFee);
    const bool reversal = holds(Term::sectionReversal);
    const bool credit = holds(Term::sectionCredit);
    if (holds(Term::sectionCheck) && holds(Term::sectionReturn))
        return std::nullopt; // returned cheques come back either way
    // This must come before the debit test, which would make a refunded fee a debit if the heading
    // also holds a debit word.
    if (fee && holds(Term::sectionFeeRefund))
        return ColumnRole::credit;
    if (holds(Term::sectionDebit)) {
        if (credit)
            return std::nullopt;
        // A reversal turns a debit heading into credit, except where a fee is named: a fee charged
        // for a reversed item is still a charge.
        return reversal && !fee ? ColumnRole::credit : ColumnRole::debit;
    }
    if (!credit)
        return std::nullopt;
    // Reached only without a debit word. A reversal of credits takes money back out, hence debit.
    return reversal ? ColumnRole::debit : ColumnRole::credit;
}

// Looks for the source text that applySectionSigns writes, so the answer for a table can change
// once that has run.
bool isSectionTable(const ExtractedTable& table) {
    return table.columnRoles &&
           std::any_of(table.columnRoles->begin(), table.columnRoles->end(),
                       [](const ColumnRoleGuess& guess) { return guess.source == headingSource; });
}

// Stricter than headingSign, which sets no limit on digits or words: a line refused here may still
// sign a table through sectionSignForTable.
bool isSectionHeading(std::string_view line) {
    for (const char32_t c : text::ScalarsOf(line))
        if (text::isNumeric(c))
            return false;
    const std::string lowered = sectionComparable(line);
    const LineWords heading(lowered);
    const auto& words = heading.letterRuns();
    if (words.empty() || words.size() > headingWordLimit || isTotalOrAmountLine(line) ||
        Lexicon::contains(Term::notSectionHeading, lowered))
        return false;
    return headingSign(line) || Lexicon::holdsWords(Term::sectionName, words);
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
        // A lone dash stands for an empty cell. It has to be skipped before the search for sign
        // marks, which would take it for a minus and call the whole column signed.
        if (cellText.empty() || cellText == "-" || cellText == "\u2013" || cellText == "\u2014")
            continue;
        // The longer dashes take several bytes in UTF-8 and are searched as whole strings. Put
        // into find_first_of they would match byte by byte, and the euro sign shares its first
        // byte with them.
        const bool signMark = cellText.find_first_of("+-") != std::string_view::npos ||
                              cellText.find("\u2212") != std::string_view::npos ||
                              cellText.find("\u2013") != std::string_view::npos ||
                              cellText.find("\u2014") != std::string_view::npos;
        const bool parentheses = cellText.find('(') != std::string_view::npos &&
                                 cellText.find(')') != std::string_view::npos;
        if (signMark || parentheses || LineWords::amountMarker(cellText))
            return true;
        for (const auto& word : HeaderKeywords::headerWords(cellText))
            if (LineWords(word).endMarkerSign())
                return true;
        if (const auto value = AmountParser::parseAmount(cellText, false)) {
            positive = positive || *value > 0;
            negative = negative || *value < 0;
        }
    }
    // Values of one sign throughout count as unsigned, and zeros count for neither side.
    return positive && negative;
}

std::optional<ColumnRole> sectionSignForTable(const ExtractedTable& table,
                                              const std::vector<TextFragment>& fragments,
                                              std::optional<double> previousBottom) {
    const auto extent = extentOf(table);
    if (!extent)
        return std::nullopt;
    // With a table top of 0.40 and no table before it, the band runs from 0.345 to 0.403. A
    // previous bottom of 0.36 moves its start to 0.36, so text belonging to the earlier table is
    // not read as this one's heading.
    const double bandTop = std::max(extent->top - headingReach, previousBottom.value_or(0));
    const double bandBottom = extent->top + headingOverlap;

    // The band reaches slightly into the table's first line, so the table's own fragments must be
    // kept out of the candidates.
    std::unordered_set<TextFragment> own;
    for (const auto& row : table.rows)
        for (const auto& cell : row)
            own.insert(cell.fragments.begin(), cell.fragments.end());
    std::vector<const TextFragment*> candidates;
    for (const auto& fragment : fragments) {
        // A fragment must lie wholly within the band vertically but need only touch the table's
        // width, so a heading longer than the table is wide still counts.
        const auto& box = fragment.bbox();
        if (box.y >= bandTop && box.maxY() <= bandBottom && box.maxX() >= extent->left &&
            box.x <= extent->right && !text::trimWhitespace(fragment.text).empty() &&
            !own.contains(fragment))
            candidates.push_back(&fragment);
    }

    // The heading lines from the top of the band down: totals and amount lines
    // are left out, except a heading joined by dot leaders to its subtotal.
    struct HeadingLine {
        std::string text;
        std::optional<double> subtotal;
    };
    std::vector<HeadingLine> headings;
    const bool subtotals = RuleSwitch::isRuleEnabledForTable(Rule::sectionHeadingSubtotal, table);
    const auto lines = StatementExtractor::fragmentLines(
        std::move(candidates), [](const TextFragment& start, const TextFragment& next) {
            return std::fabs(next.bbox().midY() - start.bbox().midY()) <= sameLineDistance;
        });
    for (const auto& line : lines) {
        const std::string_view trimmed = text::trimWhitespace(line);
        if (trimmed.empty())
            continue;
        // While Rule::sectionHeadingSubtotal is off, a heading with dot leaders is dropped like
        // any other amount line.
        if (!isTotalOrAmountLine(trimmed))
            headings.push_back({std::string(trimmed), std::nullopt});
        else if (const auto leader = leaderHeading(trimmed); subtotals && leader)
            headings.push_back({leader->words, leader->subtotal});
    }
    // The table's own line of column headings stands between it and its heading.
    if (headings.size() > 1 && isColumnHeadingLine(headings.back().text) &&
        RuleSwitch::isRuleEnabledForTable(Rule::sectionHeadingOverColumnHeadings, table))
        headings.pop_back();
    // Only the nearest line is asked. If it gives no direction, lines further up are not tried,
    // and the title row below is the last resort.
    if (!headings.empty())
        if (const auto role = headingSign(headings.back().text)) {
            const auto& subtotal = headings.back().subtotal;
            if (!subtotal)
                return role;
            // A subtotal the amounts do not add up to proves no sign.
            const auto sum = amountColumnSum(table);
            // A heading "Deposits" with subtotal 150.00 holds over amounts of 100.00 and 50.00. If
            // the sum is missing or misses by more than Money::tolerance, the result is nothing at
            // once, without a look at the title row.
            if (sum && std::fabs(*sum - *subtotal) <= Money::tolerance)
                return role;
            return std::nullopt;
        }

    // With a single header row the first row is taken to be the column headings, so a title is
    // looked for only where another header row follows.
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

// Drops source and confidence, so two tables compare equal when their columns merely have the same
// roles in the same order.
std::vector<ColumnRole> rolesOf(const std::vector<ColumnRoleGuess>& guesses) {
    std::vector<ColumnRole> roles;
    for (const auto& guess : guesses)
        roles.push_back(guess.role);
    return roles;
}

// A table signed by its heading, as the next table may continue it.
struct SignedSection {
    Extent extent;
    // Kept from before the change because the next group is compared before it is signed itself:
    // its column is still an amount while this table's has already become debit or credit.
    std::vector<ColumnRole> roles; // before the heading's sign
    ColumnRole sign;
};

// A further column group of the section before it: a table whose header
// stands on the same line to the right of that table's, with the same
// columns (checks printed two or three groups to a line under one heading).
std::optional<ColumnRole> signOfGroupBeside(const std::optional<SignedSection>& before,
                                            const ExtractedTable& table,
                                            const std::vector<ColumnRole>& roles) {
    if (!before || !RuleSwitch::isRuleEnabled(Rule::checkColumnGroups))
        return std::nullopt;
    const auto extent = extentOf(table);
    // Both margins are taken off before the sides are compared. A table ending at 0.45 is stored
    // with right 0.50, and a neighbour starting at 0.50 has left 0.45; unadjusted they would seem
    // to overlap.
    if (!extent || std::fabs(extent->top - before->extent.top) > sameLineDistance ||
        extent->left + horizontalMargin < before->extent.right - horizontalMargin ||
        roles != before->roles)
        return std::nullopt;
    return before->sign;
}

} // namespace

void applySectionSigns(std::vector<ExtractedTable>& tables,
                       const std::vector<TextFragment>& fragments) {
    if (!RuleSwitch::isRuleEnabled(Rule::sectionHeadingSign))
        return;
    std::optional<double> previousBottom;
    std::optional<SignedSection> signedBefore;
    for (auto& table : tables) {
        // Starts empty for each table, so any table left unsigned ends the chain. A group signed
        // through its neighbour is stored in turn, which lets a third group continue from the
        // second.
        std::optional<SignedSection> signedNow;
        const auto signable = signableColumn(table);
        if (RuleSwitch::isRuleEnabledForTable(Rule::sectionHeadingSign, table) && signable) {
            auto& roles = *table.columnRoles;
            if (!amountColumnIsSigned(table, static_cast<int>(*signable))) {
                // Copied before the assignment below, since roles refers to the table's own list.
                const auto rolesBefore = rolesOf(roles);
                auto role = sectionSignForTable(table, fragments, previousBottom);
                // Comes second, so a heading of the table's own wins over its neighbour's sign.
                if (!role)
                    role = signOfGroupBeside(signedBefore, table, rolesBefore);
                if (role) {
                    // The table now has a debit or credit column, so signableColumn finds nothing
                    // in it on a later run and the sign stays as set.
                    roles[*signable] =
                        ColumnRoleGuess{*role, headingConfidence, std::string(headingSource)};
                    if (const auto extent = extentOf(table))
                        signedNow = SignedSection{*extent, rolesBefore, *role};
                }
            }
        }
        signedBefore = signedNow;
        // The maximum keeps a shorter table on the right from raising the limit: bottoms of 0.60
        // and then 0.50 leave it at 0.60. It also means that a group beside a table with top 0.40
        // and bottom 0.60 gets a band from 0.60 to 0.403, which no text fits, so it depends on
        // signOfGroupBeside or a title row.
        if (const auto bottom = tableBottom(table))
            previousBottom = std::max(*bottom, previousBottom.value_or(0));
    }
}

} // namespace vx::SectionTableSigns
