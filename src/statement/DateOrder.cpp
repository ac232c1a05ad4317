/*
 * Settles whether numeric dates such as 03/04 read month first or day first. An override wins;
 * otherwise the dates printed in the document are heard in stages, and only when they settle
 * nothing does the answer come from the preference, bank identifiers, currency signs and the
 * locale. Throughout, an optional<bool> of true means month first, false day first, and nullopt
 * leaves the question to the next stage. With the dateOrderFallback rule off, only a vote of the
 * date-shaped tokens is held, and day first is the default.
 */
#include "statement/DateOrder.h"

#include <algorithm>
#include <charconv>
#include <unordered_map>
#include <unordered_set>

#include "core/Lexicon.h"
#include "core/RuleSwitch.h"
#include "core/StatementDate.h"
#include "grid/CellText.h"
#include "platform/text/LocaleDateFormat.h"
#include "platform/text/Regex.h"
#include "platform/text/Text.h"
#include "statement/KeyValueMetadata.h"
#include "statement/StatementColumnLayout.h"

namespace vx {

std::string_view label(DateOrderPreference preference) {
    switch (preference) {
    case DateOrderPreference::automatic:
        return "Auto";
    case DateOrderPreference::monthFirst:
        return "MM/DD (US)";
    case DateOrderPreference::dayFirst:
        return "DD/MM (UK)";
    }
    return "Auto";
}

namespace {

// Base-10 integer with an optional sign, the whole text.
std::optional<long long> readInteger(std::string_view text) {
    // from_chars takes a minus sign but not a plus. Digits followed by anything else, such as
    // "12a", and numbers too large for long long give nullopt.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

bool isDayNumber(std::string_view text) {
    const auto value = readInteger(text);
    return value && *value >= 1 && *value <= 31;
}

std::vector<std::string_view> splitAt(std::string_view text, std::string_view separators) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    // Running one step past the end flushes the last piece. Adjacent separators make no empty
    // pieces: "03//04/" gives "03" and "04". The pieces are views into `text`, which must outlive
    // them.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || separators.find(text[i]) != std::string_view::npos) {
            if (i > start)
                pieces.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return pieces;
}

// Tallies of one stage; it decides only when one side is unopposed.
struct Votes {
    int monthFirst = 0;
    int dayFirst = 0;

    // Only a pair with exactly one number above 12 shows its order: 25 and 3 vote day first, 3 and
    // 25 month first. 4 and 3 could be either and 25 and 14 neither, so they add no vote.
    void add(int first, int second) {
        if (first >= 13 && second <= 12)
            ++dayFirst;
        else if (second >= 13 && first <= 12)
            ++monthFirst;
    }
    // One opposing vote is enough to leave the stage undecided, however many stand against it: 9
    // to 1 gives nullopt. So does a count below the minimum.
    std::optional<bool> unanimous(int minimum = 1) const {
        if (monthFirst >= minimum && dayFirst == 0)
            return true;
        if (dayFirst >= minimum && monthFirst == 0)
            return false;
        return std::nullopt;
    }
};

bool isMonthName(std::string_view text) {
    return StatementDate::monthNumberFromName(text).has_value();
}

std::optional<std::vector<ColumnRole>> ownRoles(const ExtractedTable& table) {
    if (!table.columnRoles)
        return std::nullopt;
    std::vector<ColumnRole> roles;
    for (const auto& guess : *table.columnRoles)
        roles.push_back(guess.role);
    return roles;
}

std::optional<std::vector<ColumnRole>> rolesOrLayout(const ExtractedTable& table) {
    if (auto roles = ownRoles(table))
        return roles;
    if (auto layout = StatementExtractor::statementColumnLayout(table))
        return layout->roles;
    return std::nullopt;
}

// Without roles the set is empty, which callers take in opposite ways: currencyOrder then counts
// nothing in the table's cells at first, while dateShapedTokens reads every column.
std::unordered_set<std::size_t> moneyColumns(const std::optional<std::vector<ColumnRole>>& roles) {
    std::unordered_set<std::size_t> columns;
    if (roles)
        for (std::size_t c = 0; c < roles->size(); ++c)
            if (isMoneyRole((*roles)[c]))
                columns.insert(c);
    return columns;
}

std::size_t bodyStart(const ExtractedTable& table) {
    return static_cast<std::size_t>(std::max(0, table.headerRowCount));
}

// The top of a page, down to this fraction of its height, holds the
// statement's own header texts (its date, its period). Reason for the value
// not recorded.
constexpr double headerZoneBottom = 0.2;

bool inHeaderZone(const TextFragment& fragment) {
    return fragment.role == TextRole::pageHeader || fragment.bbox().y < headerZoneBottom;
}

// The header texts whose numeric and spelled dates vote in the later stages.
std::vector<std::string> headerTexts(const Document& document,
                                     const std::vector<ExtractedTable>& tables) {
    std::vector<std::string> texts;
    if (document.metadata) {
        if (document.metadata->statementPeriod)
            texts.push_back(*document.metadata->statementPeriod);
        texts.insert(texts.end(), document.metadata->headerLines.begin(),
                     document.metadata->headerLines.end());
    }
    // Table cells that reach into the header zone are left out here, so that transaction dates do
    // not vote as header dates.
    std::unordered_set<TextFragment> inCells;
    for (const auto& table : tables)
        for (const auto& row : table.rows)
            for (const auto& cell : row)
                inCells.insert(cell.fragments.begin(), cell.fragments.end());
    // Each page's header fragments are joined into one text, so a date split over fragments ("12",
    // "Jul 2024") can still match as a whole.
    for (const auto& page : document.pages) {
        std::string joined;
        bool any = false;
        for (const auto& fragment : page.fragments) {
            if (inCells.contains(fragment) || !inHeaderZone(fragment))
                continue;
            if (any)
                joined += ' ';
            joined += fragment.text;
            any = true;
        }
        if (any)
            texts.push_back(std::move(joined));
    }
    return texts;
}

// The character before byte `begin` and the one at byte `end`, or 0.
char32_t characterBefore(std::string_view text, std::size_t begin) {
    if (begin == 0)
        return 0;
    return text::detail::decodeBefore(text, begin);
}

char32_t characterAt(std::string_view text, std::size_t offset) {
    if (offset >= text.size())
        return 0;
    return text::detail::decodeAt(text, offset);
}

std::optional<bool> numericHeaderDateOrder(const std::vector<std::string>& texts) {
    static const text::Regex numericDate(R"(\b(\d{1,2})([/.\-])(\d{1,2})\2(\d{2,4})\b)");
    static const text::Regex sortCode(R"(sort\s*code)", text::Regex::caseInsensitive);
    static constexpr std::u32string_view moneyMarks = U"$£€¥%";
    Votes votes;
    for (const std::string& text : texts) {
        const bool mentionsSortCode = sortCode.contains(text);
        for (const auto& match : numericDate.allMatches(text)) {
            // A currency sign or % just before the match, or a % just after it, marks it as a
            // figure, not a date.
            const char32_t before = characterBefore(text, match.range.begin);
            if ((before != 0 && moneyMarks.find(before) != std::u32string_view::npos) ||
                characterAt(text, match.range.end) == U'%')
                continue;
            const auto first = readInteger(*match.group(text, 1));
            const auto second = readInteger(*match.group(text, 3));
            if (!first || !second || *first < 1 || *first > 31 || *second < 1 || *second > 31)
                continue;
            const std::string_view separator = *match.group(text, 2);
            const std::string_view year = *match.group(text, 4);
            // Two-digit groups joined by hyphens, as in 12-03-24, have the shape of a UK sort code
            // and do not vote, whether or not the text mentions one.
            if (separator == "-" && year.size() == 2)
                continue;
            if (year.size() == 4) {
                const auto yearValue = readInteger(year);
                if (!yearValue || *yearValue < StatementDate::earliestYear ||
                    *yearValue > StatementDate::latestYear)
                    continue;
            }
            if (mentionsSortCode && separator == "-")
                continue;
            votes.add(static_cast<int>(*first), static_cast<int>(*second));
        }
    }
    return votes.unanimous();
}

bool isDollarPrefixLetter(char32_t c) {
    static constexpr std::u32string_view letters = U"acszk";
    // Only the last letter of a prefix is seen: the z of NZ, the k of HK, the s of US. Lowercasing
    // can turn one character into several, which the size check rejects.
    const std::string lower = text::lowercased(text::fromScalars(std::u32string(1, c)));
    const std::u32string scalars = text::toScalars(lower);
    return scalars.size() == 1 && letters.find(scalars.front()) != std::u32string_view::npos;
}

// Bank identifiers: true for a routing number alone, false for a sort code
// alone; nothing for neither; `both` set when both are present.
std::optional<bool> identifierOrder(bool routing, bool sortCode, bool& both) {
    // `both` lets the caller tell contradictory identifiers from absent ones, since the result is
    // nullopt for either.
    both = routing && sortCode;
    if (routing && !sortCode)
        return true;
    if (sortCode && !routing)
        return false;
    return std::nullopt;
}

std::optional<bool> currencyOrder(const Document& document) {
    const std::vector<ExtractedTable> tables = allTables(document);
    // Shared by both counts below: fragments with equal provenance, such as one met both on its
    // page and in a cell, count once.
    std::unordered_set<Provenance> counted;
    int dollars = 0;
    int pounds = 0;
    auto countPlain = [&](const TextFragment& fragment) {
        if (!counted.insert(fragment.provenance).second)
            return;
        for (const char32_t c : text::ScalarsOf(fragment.text)) {
            dollars += c == U'$' ? 1 : 0;
            pounds += c == U'£' ? 1 : 0;
        }
    };
    // First come the body cells of money columns and the header zones. Here every $ counts, also
    // one in "A$".
    for (const auto& table : tables) {
        const auto money = moneyColumns(rolesOrLayout(table));
        for (std::size_t r = bodyStart(table); r < table.rows.size(); ++r)
            for (std::size_t c = 0; c < table.rows[r].size(); ++c)
                if (money.contains(c))
                    for (const auto& fragment : table.rows[r][c].fragments)
                        countPlain(fragment);
    }
    for (const auto& page : document.pages)
        for (const auto& fragment : page.fragments)
            if (inHeaderZone(fragment))
                countPlain(fragment);
    // More dollars mean month first. On a tie, 0 to 0 included, the second count goes on from the
    // equal totals, so only signs in fragments not yet counted can tip it.
    if (dollars != pounds)
        return dollars > pounds;

    // A "$" after A, C, S, NZ, HK or US names another dollar.
    auto countForeignAware = [&](const TextFragment& fragment) {
        if (!counted.insert(fragment.provenance).second)
            return;
        const std::u32string scalars = text::toScalars(fragment.text);
        for (std::size_t i = 0; i < scalars.size(); ++i) {
            if (scalars[i] == U'£')
                ++pounds;
            else if (scalars[i] == U'$' && (i == 0 || !isDollarPrefixLetter(scalars[i - 1])))
                ++dollars;
        }
    };
    for (const auto& page : document.pages)
        for (const auto& fragment : page.fragments)
            countForeignAware(fragment);
    for (const auto& table : tables)
        for (const auto& row : table.rows)
            for (const auto& cell : row)
                for (const auto& fragment : cell.fragments)
                    countForeignAware(fragment);
    if (dollars != pounds)
        return dollars > pounds;
    return std::nullopt;
}

std::string allPageText(const Document& document) {
    std::string joined;
    bool any = false;
    for (const auto& page : document.pages)
        for (const auto& fragment : page.fragments) {
            if (any)
                joined += ' ';
            joined += fragment.text;
            any = true;
        }
    return joined;
}

} // namespace

namespace StatementVerifier {

std::optional<bool> dateOrderVote(const std::vector<std::string>& texts, int minimumVotes) {
    Votes votes;
    for (const std::string& text : texts) {
        // A currency or percent sign marks the text as a figure: "12.25 €" would otherwise vote
        // month first.
        if (text::containsAny(text, {"%", "$", "£", "€", "¥"}))
            continue;
        // Only the first word is read. "25/03/2024 Card" votes day first, "03/04/2024" casts no
        // vote, and "2024-07-02" is dropped because its first piece is longer than two digits.
        const auto words = splitAt(text, " ");
        if (words.empty())
            continue;
        const auto pieces = splitAt(words.front(), "/.-");
        if (pieces.size() < 2 || pieces[0].size() > 2)
            continue;
        if (!isDayNumber(pieces[0]) || !isDayNumber(pieces[1]))
            continue;
        // The same sort-code shape as in the header stage: 20-03-15 does not vote, while
        // 20-03-2015 does.
        if (pieces.size() == 3 && pieces[2].size() == 2 && text.find('-') != std::string::npos)
            continue;
        votes.add(static_cast<int>(*readInteger(pieces[0])),
                  static_cast<int>(*readInteger(pieces[1])));
    }
    return votes.unanimous(minimumVotes);
}

} // namespace StatementVerifier

namespace DateOrder {

DateOrderPreference storedPreference(const Settings& defaults) {
    // The lower-case key takes precedence when both are stored. A stored value that names no
    // preference counts as automatic.
    auto stored = defaults.stringValue("dateOrderPreference");
    if (!stored)
        stored = defaults.stringValue("DateOrderPreference");
    if (!stored)
        return DateOrderPreference::automatic;
    return fromRaw<DateOrderPreference>(*stored).value_or(DateOrderPreference::automatic);
}

std::vector<std::string> dateColumnTexts(const std::vector<ExtractedTable>& tables) {
    std::vector<std::string> texts;
    for (const auto& table : tables) {
        const auto roles = rolesOrLayout(table);
        if (!roles)
            continue;
        const auto grid = table.textGrid();
        for (std::size_t r = bodyStart(table); r < grid.size(); ++r)
            for (std::size_t c = 0; c < grid[r].size() && c < roles->size(); ++c) {
                if ((*roles)[c] != ColumnRole::date)
                    continue;
                const std::string_view trimmed = text::trimWhitespace(grid[r][c]);
                if (!trimmed.empty())
                    texts.emplace_back(trimmed);
            }
    }
    return texts;
}

std::vector<std::string> dateShapedTokens(const std::vector<ExtractedTable>& tables) {
    std::vector<std::string> tokens;
    for (const auto& table : tables) {
        // Only the table's own roles are used here, not a worked-out layout. Money columns are
        // left out because an amount such as 12.25 splits like a day and a month and could vote
        // month first.
        const auto money = moneyColumns(ownRoles(table));
        for (const auto& row : table.textGrid())
            for (std::size_t c = 0; c < row.size(); ++c) {
                if (money.contains(c))
                    continue;
                const auto words = splitAt(row[c], " ");
                if (words.empty())
                    continue;
                const std::string_view token = text::trimWhitespace(words.front());
                if (CellText::isDateLikeText(token))
                    tokens.emplace_back(token);
            }
    }
    return tokens;
}

bool isDayToken(std::string_view text) {
    // Accepts "3", "3." and a number with an ordinal ending, such as "21st" where "st" is a known
    // suffix. A suffix without a number is no day.
    const std::string_view trimmed = text::trim(text, [](char32_t c) { return c == U'.'; });
    if (isDayNumber(trimmed))
        return true;
    const auto* suffix = Lexicon::ending(Lexicon::Term::dayOrdinalSuffix, trimmed);
    if (!suffix)
        return false;
    const std::string_view rest = trimmed.substr(0, trimmed.size() - suffix->folded.size());
    return !rest.empty() && isDayNumber(rest);
}

// The month is named, so which of the first two tokens is the day decides directly: "3 jul" votes
// day first, "jul 3" month first, and no number above 12 is needed.
std::optional<bool> monthNameTokenOrder(const std::vector<std::string>& texts) {
    const bool glued = RuleSwitch::isRuleEnabled(Rule::gluedDayMonth);
    Votes votes;
    for (const std::string& text : texts) {
        const std::string lower = text::lowercased(text::trimWhitespace(text));
        std::vector<std::string> tokens;
        for (const auto piece : splitAt(lower, " -/,."))
            tokens.emplace_back(piece);
        // Splits a glued first token: "12jul 2024" becomes 12, jul, 2024. decodeAt moves `offset`
        // past the character it reads, so `at` keeps where that character began.
        if (glued && !tokens.empty()) {
            const std::string& first = tokens.front();
            std::size_t offset = 0;
            std::size_t letterAt = std::string::npos;
            bool digitsBefore = true;
            while (offset < first.size()) {
                const std::size_t at = offset;
                const char32_t c = text::detail::decodeAt(first, offset);
                if (text::isLetter(c)) {
                    letterAt = at;
                    break;
                }
                digitsBefore = digitsBefore && text::isNumeric(c);
            }
            if (letterAt != std::string::npos && letterAt > 0 && digitsBefore) {
                const std::string letters = first.substr(letterAt);
                // Exactly three letters are asked for: "12june" stays whole, and so does
                // "12jul2024", whose rest is "jul2024".
                if (text::graphemeCount(letters) == 3 && isMonthName(letters)) {
                    // `first` refers to the token erased next, so its parts are copied out
                    // beforehand.
                    const std::string digits = first.substr(0, letterAt);
                    tokens.erase(tokens.begin());
                    tokens.insert(tokens.begin(), {digits, letters});
                }
            }
        }
        // Only tokens 0 and 1 are compared below, so a joining word between day and month has to
        // go first.
        std::erase_if(tokens, [](const std::string& token) {
            return Lexicon::isWord(Lexicon::Term::dateJoiningWord, token);
        });
        if (tokens.size() < 2)
            continue;
        if (isDayToken(tokens[0]) && isMonthName(tokens[1]))
            ++votes.dayFirst;
        else if (isMonthName(tokens[0]) && isDayToken(tokens[1]))
            ++votes.monthFirst;
    }
    return votes.unanimous();
}

std::optional<bool> spelledDateOrder(const std::vector<std::string>& texts) {
    // Unlike the token stage, this finds dates anywhere in a text but asks for a year. The letters
    // may be any word, so isMonthName decides: "1 July 2024 to 31 July 2024" gives two day-first
    // votes.
    static const text::Regex dayFirst(R"(\b(\d{1,2})[ \-]([A-Za-zéû]{3,9})\.?[ \-,]+(\d{2,4})\b)");
    static const text::Regex monthFirst(
        R"(\b([A-Za-zéû]{3,9})\.?[ \-](\d{1,2}),?[ \-]+(\d{2,4})\b)");
    Votes votes;
    for (const std::string& text : texts) {
        for (const auto& match : dayFirst.allMatches(text))
            if (isDayNumber(*match.group(text, 1)) && isMonthName(*match.group(text, 2)))
                ++votes.dayFirst;
        for (const auto& match : monthFirst.allMatches(text))
            if (isMonthName(*match.group(text, 1)) && isDayNumber(*match.group(text, 2)))
                ++votes.monthFirst;
    }
    return votes.unanimous();
}

std::optional<bool> printedDateOrder(const Document& document,
                                     const std::vector<ExtractedTable>& tables) {
    // The stages run from the strongest evidence to the weakest, and the first that decides wins.
    // In a date column a single unopposed vote is enough.
    const std::vector<std::string> dateTexts = dateColumnTexts(tables);
    if (auto order = StatementVerifier::dateOrderVote(dateTexts, 1))
        return order;
    if (auto order = monthNameTokenOrder(dateTexts))
        return order;
    // Dates outside the date columns are weaker evidence: two unanimous votes.
    if (auto order = StatementVerifier::dateOrderVote(dateShapedTokens(tables), 2))
        return order;
    const std::vector<std::string> headers = headerTexts(document, tables);
    if (auto order = numericHeaderDateOrder(headers))
        return order;
    if (auto order = spelledDateOrder(headers))
        return order;
    // The period is searched under both readings. When just one of them finds a period, as can
    // happen when a number above 12 fits only one, that reading wins; both or neither decide
    // nothing.
    const bool dayFirstPeriod = StatementDate::findStatementPeriod(document, false).has_value();
    const bool monthFirstPeriod = StatementDate::findStatementPeriod(document, true).has_value();
    if (monthFirstPeriod != dayFirstPeriod)
        return monthFirstPeriod;
    return std::nullopt;
}

std::optional<bool> localeMonthFirst(std::string_view localeName) {
    const auto pattern = text::localeDatePattern("Md", localeName);
    if (!pattern)
        return std::nullopt;
    // The order of the letters in the pattern tells: "M/d" has month at 0 and day at 2, so true;
    // "dd/MM" has them at 3 and 0, so false.
    const std::size_t month = pattern->find('M');
    const std::size_t day = pattern->find('d');
    if (month == std::string::npos || day == std::string::npos)
        return std::nullopt;
    return month < day;
}

bool inferDateOrder(const Document& document, std::optional<DateOrderPreference> preference,
                    const Settings& defaults, std::optional<std::string_view> localeName) {
    // The stored preference counts only in place of a missing argument: passing automatic
    // overrides a stored choice. monthFirst and dayFirst end the matter here.
    switch (preference.value_or(storedPreference(defaults))) {
    case DateOrderPreference::monthFirst:
        return true;
    case DateOrderPreference::dayFirst:
        return false;
    case DateOrderPreference::automatic:
        break;
    }

    bool both = false;
    // Three sources are tried in turn: known metadata, key-value pairs taken from the pages, and
    // plain page text. The first source with any identifier ends the search; if it holds both
    // kinds, the result is nullopt and currency decides next, without asking the remaining
    // sources.
    auto identifiers = [&]() -> std::optional<bool> {
        if (document.metadata) {
            const auto order = identifierOrder(document.metadata->routingNumber.has_value(),
                                               document.metadata->sortCode.has_value(), both);
            if (order || both)
                return order;
        }
        if (const auto found = KeyValueMetadata::extractKeyValueMetadataOfPages(document.metadata,
                                                                                document.pages)) {
            const auto order = identifierOrder(found->routingNumber.has_value(),
                                               found->sortCode.has_value(), both);
            if (order || both)
                return order;
        }
        static const text::Regex routing(R"(\brouting(?:\s+number)?[:\s]+\d{9}\b)",
                                         text::Regex::caseInsensitive);
        static const text::Regex aba(R"(\baba[:\s]+\d{9}\b)", text::Regex::caseInsensitive);
        static const text::Regex sortCode(R"(\bsort\s*code[:\s]+\d{2}-\d{2}-\d{2}\b)",
                                          text::Regex::caseInsensitive);
        const std::string pageText = allPageText(document);
        const bool routingFound = routing.contains(pageText) || aba.contains(pageText);
        bool ignored = false;
        return identifierOrder(routingFound, sortCode.contains(pageText), ignored);
    };
    if (const auto order = identifiers())
        return *order;
    if (const auto order = currencyOrder(document))
        return *order;
    // The last resort; a locale without a usable pattern gives day first.
    const std::string current = localeName ? std::string(*localeName) : text::currentLocaleName();
    return localeMonthFirst(current).value_or(false);
}

SettledDateOrder settleDateOrder(const Document& document,
                                 const std::vector<ExtractedTable>& tables,
                                 std::optional<bool> monthFirstOverride,
                                 std::optional<DateOrderPreference> preference,
                                 const Settings& defaults,
                                 std::optional<std::string_view> localeName) {
    // The second value carries only an order that the document's printed dates showed; it stays
    // nullopt for an override or an inferred order.
    if (monthFirstOverride)
        return {*monthFirstOverride, std::nullopt};
    if (RuleSwitch::isRuleEnabled(Rule::dateOrderFallback)) {
        if (const auto printed = printedDateOrder(document, tables))
            return {*printed, printed};
        return {inferDateOrder(document, preference, defaults, localeName), std::nullopt};
    }
    // With the rule off, neither preference, identifiers, currency nor locale is asked; without
    // two unanimous votes the order is day first.
    if (const auto voted = StatementVerifier::dateOrderVote(dateShapedTokens(tables), 2))
        return {*voted, voted};
    return {false, std::nullopt};
}

} // namespace DateOrder
} // namespace vx
