/*
 * Separates a date at the start of a text from the words after it, judges whether a column's cells
 * do this often enough, and finds the first date among loose texts. splitLeadingDate rules out
 * hopeless texts cheaply, then tries the broad or the narrow patterns in order until one leaves a
 * date that parses and a remainder that is not its year. descriptionCarriesDates runs that split
 * over the rows that hold money and compares the share of dated ones with a threshold.
 * findDateInTexts goes its own way, word by word. The compiled patterns are built on first use and
 * kept.
 */
#include "statement/LeadingDates.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <set>

#include "core/AmountParser.h"
#include "core/Lexicon.h"
#include "core/RuleSwitch.h"
#include "core/StatementDate.h"
#include "platform/text/Regex.h"
#include "platform/text/Text.h"
#include "statement/StatementRowKinds.h"

namespace vx::StatementExtractor {
namespace {

// What may stand between a date and the rest of a description.
constexpr std::array<std::u32string_view, 8> separators{U"\u00B7", U"-",      U":", U",",
                                                        U"|",      U"\u2022", U"*", U"~"};

bool isSeparator(char32_t c) {
    return std::any_of(separators.begin(), separators.end(),
                       [c](std::u32string_view s) { return s.front() == c; });
}

const std::vector<text::Regex>& broadPatterns() {
    static const std::vector<text::Regex> patterns = [] {
        // A date must stop at white space, a separator or the end of the text. A hyphen counts
        // only when no digit follows, so "01/02/2024-5" is not cut after the year.
        const std::string end = R"((?=\s|[·:,|•*~]|-(?!\d)|$))";
        std::vector<text::Regex> list;
        // Order matters: the forms with a year come before the one without, so "12 Jan 2024 Shop"
        // gives up its whole date before "12 Jan" alone is tried.
        for (
            const char* body : {
                R"(^\d{1,2}\.?[ ./-]+(?:de\s+|del\s+)?[A-Za-zÀ-ÿ]{3,12}\.?[ .,/\-]+(?:de\s+|del\s+)?\d{2,4})",
                R"(^\d{1,2}[ ./-][A-Za-zÀ-ÿ]{3,5}\.?[ ./-]?\d{2,4})",
                R"(^\d{1,2}[/.-]\d{1,2}[/.-]\d{2,4})",
                R"(^\d{4}-\d{2}-\d{2})",
                R"(^\d{1,2}\.?[ \-]+(?:de\s+)?[A-Za-zÀ-ÿ]{3,12}\.?)",
                R"(^[A-Za-zÀ-ÿ]{3,12}\.?[ ./-]+\d{1,2}(?:st|nd|rd|th)?[,\s]+(?:de\s+|del\s+)?\d{2,4})",
                R"(^\d{1,2}[A-Za-zÀ-ÿ]{3,5}[ ./-]?\d{2,4})",
            })
            list.emplace_back(std::string(body) + end);
        return list;
    }();
    return patterns;
}

// Each narrow form needs white space right after the date, so "12/03/2024: Shop" splits only in
// the broad mode.
const std::vector<text::Regex>& narrowPatterns() {
    static const std::vector<text::Regex> patterns = [] {
        std::vector<text::Regex> list;
        for (const char* pattern : {
                 R"(^\d{1,2}[ ./-][A-Za-zÀ-ÿ]{3,5}\.?[ ./-]?\d{2,4}(?=\s))",
                 R"(^\d{1,2}[/.-]\d{1,2}[/.-]\d{2,4}(?=\s))",
                 R"(^\d{4}-\d{2}-\d{2}(?=\s))",
                 R"(^\d{1,2} [A-Za-zÀ-ÿ]{3,5}\.?(?=\s))",
                 R"(^\d{1,2}[A-Za-zÀ-ÿ]{3,5}[ ./-]?\d{2,4}(?=\s))",
             })
            list.emplace_back(pattern);
        return list;
    }();
    return patterns;
}

// Leading separators dropped, but not the minus sign of an amount.
std::string_view withoutLeadingSeparators(std::string_view rest) {
    // Several separators in a row are dropped, with the white space between them: "- : Shop"
    // becomes "Shop".
    while (!rest.empty()) {
        std::size_t offset = 0;
        const char32_t c = text::detail::decodeAt(rest, offset);
        if (!isSeparator(c))
            break;
        // "-5.00" keeps its sign because a digit follows directly, while "- 5.00" loses the
        // hyphen.
        if (c == U'-' && offset < rest.size() && rest[offset] >= '0' && rest[offset] <= '9')
            break;
        rest = text::trimWhitespace(rest.substr(offset));
    }
    return rest;
}

bool isInteger(std::string_view word) {
    if (!word.empty() && (word.front() == '+' || word.front() == '-'))
        word.remove_prefix(1);
    return !word.empty() &&
           std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Whether a two- or four-character integer word is a year between 1900 and 2100.
bool isYearWord(std::string_view word, bool twoDigitsAreTwoThousands) {
    if (!isInteger(word) || (word.size() != 2 && word.size() != 4))
        return false;
    // The word is at most four characters and known to be an integer, so the conversion cannot
    // fail. "24" becomes 2024 in either mode. "0024" differs: judged by its length it stays 24 and
    // is no year, judged by its value it becomes 2024.
    int value = std::stoi(std::string(word));
    if (twoDigitsAreTwoThousands ? word.size() == 2 : value < 100)
        value += 2000;
    return value >= StatementDate::earliestYear && value <= StatementDate::latestYear;
}

// `piece` must not be empty, or the search would find it at the same place without end; the
// caller's pieces end in a space.
std::string removedAll(std::string value, std::string_view piece) {
    for (std::size_t at = value.find(piece); at != std::string::npos; at = value.find(piece, at))
        value.erase(at, piece.size());
    return value;
}

std::optional<SplitDate> splitBroad(std::string_view value) {
    for (const text::Regex& pattern : broadPatterns()) {
        const auto match = pattern.firstMatch(value);
        if (!match)
            continue;
        const std::string date(text::trimWhitespace(match->text(value)));
        const std::string_view rest =
            withoutLeadingSeparators(text::trimWhitespace(value.substr(match->range.end)));
        // An empty remainder means the text is nothing but a date, which is no split; a later
        // pattern may still match a shorter part.
        if (rest.empty() || !parsesAsDate(date))
            continue;
        // This copy serves the year test only, so that a year behind a Spanish joining word is
        // seen; the returned remainder keeps its words.
        std::string unspanished(rest);
        for (const auto& joining : Lexicon::phrases(Lexicon::Term::dateJoiningWord))
            if (joining.language == Lexicon::Language::spanish)
                unspanished = removedAll(std::move(unspanished), joining.folded + ' ');
        const std::string_view trimmed = text::trimWhitespace(unspanished);
        const std::string_view firstWord = trimmed.substr(0, trimmed.find(' '));
        const std::string_view word =
            text::trim(firstWord, [](char32_t c) { return c == U'.' || isSeparator(c); });
        // Guards against a date cut off before its year. For "12 Jan 2024" the full forms leave
        // nothing over, the form without a year leaves "2024", and that is refused, so the text
        // stays whole.
        if (isYearWord(word, true))
            continue;
        return SplitDate{date, std::string(rest)};
    }
    return std::nullopt;
}

std::optional<SplitDate> splitNarrow(std::string_view value) {
    for (const text::Regex& pattern : narrowPatterns()) {
        const auto match = pattern.firstMatch(value);
        if (!match)
            continue;
        const std::string date(match->text(value));
        const std::string_view rest = text::trimWhitespace(value.substr(match->range.end));
        if (rest.empty() || !parsesAsDate(date))
            continue;
        // Here the whole remainder must be a year to be refused, not just its first word: "5 Jan
        // 2024" leaves "2024" and is not split.
        if (isYearWord(rest, false))
            continue;
        return SplitDate{date, std::string(rest)};
    }
    return std::nullopt;
}

// Only the space character divides words, and runs of spaces give no empty words.
std::vector<std::string> wordsOf(std::string_view value) {
    std::vector<std::string> words;
    std::size_t start = 0;
    while (start <= value.size()) {
        const std::size_t end = std::min(value.find(' ', start), value.size());
        if (end > start)
            words.emplace_back(value.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

bool readsDayFirst(const std::string& value) {
    return StatementDate::parseStatementDate(value, false, std::nullopt).has_value();
}

// False when no pattern can split the text, judged without them for an ASCII
// text (any other goes to the patterns): every pattern opens with a digit, a
// broad one also with a letter; a narrow date is at least five characters
// long and is followed by white space and more text.
bool mayOpenWithDate(std::string_view value, bool broad) {
    if (!text::isAscii(value))
        return true;
    if (value.empty())
        return false;
    const char first = value.front();
    const bool letter = (first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z');
    if (!(first >= '0' && first <= '9') && !(broad && letter))
        return false;
    if (broad)
        return true;
    // The shortest narrow date ("1 Jan", "01/02").
    constexpr std::size_t shortestNarrowDate = 5;
    // The date fills at least positions 0 to 4, so the first white space that can end it is at 5,
    // as in "1 Jan Shop". Looking past the first one found is enough: if only white space follows
    // it, no later one has text behind it either.
    for (std::size_t i = shortestNarrowDate; i < value.size(); ++i) {
        if (!text::isAsciiWhiteSpace(value[i]))
            continue;
        // The rest after this space holds more than white space.
        return std::any_of(value.begin() + static_cast<std::ptrdiff_t>(i), value.end(),
                           [](char c) { return !text::isAsciiWhiteSpace(c); });
    }
    return false;
}

} // namespace

std::optional<SplitDate> splitLeadingDate(std::string_view value, bool broad) {
    if (!mayOpenWithDate(value, broad))
        return std::nullopt;
    return broad ? splitBroad(value) : splitNarrow(value);
}

bool descriptionCarriesDates(const ExtractedTable& table, int headerRows, int column) {
    static const text::Regex twoDecimalEnd(R"(\d[.,]\d{2}$)");
    // A negative header count is taken as zero and one beyond the table as its row count, so
    // `start` is a valid place to begin the body.
    const int start = std::min(table.rowCount(), std::max(headerRows, 0));
    if (table.rowCount() - start < fewestDateCandidates)
        return false;
    std::vector<std::string> all;
    for (const auto& row : table.rows)
        for (const Cell& cell : row)
            if (cell.text)
                all.push_back(*cell.text);
    // The number style is judged from the texts of the whole table, header rows included, before
    // any row is tested for money.
    const bool dotThousands = AmountParser::usesDotThousands(all);

    std::set<int> moneyLooking;
    for (int c = 0; c < table.columnCount(); ++c)
        if (looksLikeMoneyColumn(c, table, start))
            moneyLooking.insert(c);

    std::vector<int> candidates;
    for (int r = start; r < table.rowCount(); ++r)
        if (rowHasMoneyAmount(r, table, {}, dotThousands, moneyLooking))
            candidates.push_back(r);
    // With too few money rows to judge by, every body row becomes a candidate instead.
    if (candidates.size() < fewestDateCandidates) {
        candidates.clear();
        for (int r = start; r < table.rowCount(); ++r)
            candidates.push_back(r);
    }
    if (candidates.size() < fewestDateCandidates)
        return false;
    const bool broad = RuleSwitch::isRuleEnabledForTable(Rule::embeddedDateSplit, table);
    // A row whose cell is missing or has no text counts as undated but stays in the total, so gaps
    // lower the share.
    const auto dated = std::count_if(candidates.begin(), candidates.end(), [&](int r) {
        const auto& cells = table.rows[static_cast<std::size_t>(r)];
        if (column < 0 || static_cast<std::size_t>(column) >= cells.size())
            return false;
        const auto& cellText = cells[static_cast<std::size_t>(column)].text;
        return cellText && splitLeadingDate(*cellText, broad).has_value();
    });
    return static_cast<double>(dated) >= datedRowShare * static_cast<double>(candidates.size());
}

// The earliest date wins, by text and then by word; it is returned as printed, with single spaces
// between its words.
std::optional<std::string> findDateInTexts(const std::vector<std::string>& texts) {
    static const text::Regex dateCell(
        R"(^(\d{1,2}[./-]\d{1,2}([./-]\d{2,4})?|\d{4}-\d{2}-\d{2}|\d{1,2}[ \-]?[A-Za-z]{3}[ \-/]\d{2,4})$)");
    for (const std::string& value : texts) {
        const std::vector<std::string> words = wordsOf(value);
        for (std::size_t j = 0; j < words.size(); ++j) {
            const std::string& word = words[j];
            const bool allDigits =
                std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
            if (j + 1 < words.size() && allDigits &&
                StatementDate::monthNumberFromName(words[j + 1])) {
                // Three words are tried before two so that a year is not lost: "12 Jan 2024" is
                // returned whole, and "12 Jan" is the fallback when the third word does not
                // complete a date.
                if (j + 2 < words.size()) {
                    const std::string three = word + " " + words[j + 1] + " " + words[j + 2];
                    if (readsDayFirst(three))
                        return three;
                }
                const std::string two = word + " " + words[j + 1];
                if (readsDayFirst(two))
                    return two;
            }
            // Every form of the pattern opens with a digit, of any script.
            const bool opensWithDigit =
                !word.empty() && (static_cast<unsigned char>(word.front()) >= 0x80u ||
                                  (word.front() >= '0' && word.front() <= '9'));
            // The pattern must fit the entire word and the word must also parse, so digits that
            // merely have the shape of a date are passed over.
            if (opensWithDigit && dateCell.matches(word) && parsesAsDate(word))
                return word;
        }
    }
    return std::nullopt;
}

} // namespace vx::StatementExtractor
