#include "statement/AccountBoundaries.h"

#include "statement/StatementRowKinds.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "core/Lexicon.h"
#include "core/RuleSwitch.h"
#include "platform/text/Regex.h"
#include "platform/text/Text.h"
#include "statement/PrintedTotals.h"

namespace vx::AccountBoundaries {
namespace {

// How far above a table a label may stand, and how far it may reach into it.
constexpr double stripHeight = 0.12;
constexpr double topOverlap = 0.002;

// A number of more than this many digits beside an account word is taken for
// the account's number. Reason for the value not recorded.
constexpr int mostDigitsOfNoAccount = 5;

// The page's header band: where a statement prints its account block and
// each page its running lines.
constexpr double headerBandBottom = 0.2;

// The account number the text names beside an account word; empty for none.
std::string accountNamedIn(std::string_view text) {
    static const text::Regex accountNumber(R"([0-9][0-9\- ]{4,}[0-9])");
    const std::string lowered = text::lowercased(text);
    if (!Lexicon::contains(Lexicon::Term::accountWord, lowered))
        return {};
    std::string account;
    for (const auto& match : accountNumber.allMatches(lowered)) {
        std::string digits = StatementExtractor::digitsOnly(match.text(lowered));
        if (text::graphemeCount(digits) > mostDigitsOfNoAccount)
            account = std::move(digits);
    }
    return account;
}

// The account the first line of the page's header band that names one names;
// empty for none.
std::string accountInHeader(const Page& page) {
    for (const auto& line : StatementExtractor::placedPageTextLines(page)) {
        if (line.y >= headerBandBottom)
            break;
        if (std::string account = accountNamedIn(line.text); !account.empty())
            return account;
    }
    return {};
}

} // namespace

std::string textOver(const Page& page, const ExtractedTable& table) {
    std::string strip;
    if (!table.bbox)
        return strip;
    const double top = table.bbox->y;
    for (const TextFragment& fragment : page.fragments) {
        if (fragment.role == TextRole::watermark)
            continue;
        // A fragment reaching a little into the table still labels it.
        const BoundingBox& box = fragment.bbox();
        if (box.y + box.height > top + topOverlap || box.y < top - stripHeight)
            continue;
        if (!strip.empty())
            strip.push_back(' ');
        strip.append(fragment.text);
    }
    return strip;
}

std::unordered_set<Uuid> accountStartTables(const Document& document) {
    // A file of several statements names each one's account in the header
    // of its pages: the page's first table starts the account its header
    // names, when no label over the table names one.
    const bool pageHeaders = RuleSwitch::isRuleEnabled(Rule::statementsInOneFile);
    std::unordered_set<Uuid> starts;
    std::unordered_set<std::string> seen;
    const auto start = [&](const ExtractedTable& table, std::string account) {
        if (account.empty() || seen.contains(account))
            return;
        if (!seen.empty())
            starts.insert(table.id);
        seen.insert(std::move(account));
    };
    for (const Page& page : document.pages) {
        std::string headerAccount;
        if (pageHeaders)
            headerAccount = accountInHeader(page);
        const ExtractedTable* first = nullptr;
        for (const ExtractedTable& table : page.tables)
            if (table.headerRowCount >= 1 && table.bbox &&
                (!first || table.bbox->y < first->bbox->y))
                first = &table;
        for (const ExtractedTable& table : page.tables) {
            if (table.headerRowCount < 1 || !table.bbox)
                continue;
            const std::string strip = textOver(page, table);
            std::string account = accountNamedIn(strip);
            if (account.empty() && &table == first)
                account = headerAccount;
            start(table, std::move(account));
        }
        if (!headerAccount.empty())
            seen.insert(std::move(headerAccount));
    }
    return starts;
}

} // namespace vx::AccountBoundaries
