#include "statement/AccountBoundaries.h"

#include "statement/StatementRowTests.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/Regex.h"
#include "platform/text/Text.h"
#include "statement/TableTitles.h"

namespace vx::AccountBoundaries {
namespace {

// How far above a table a label may stand.
constexpr double stripHeight = 0.12;

bool namesAnAccount(std::string_view lowered) {
    static constexpr std::array<std::string_view, 11> words{"account",  "a/c",   "acct",   "compte",
                                                            "rekening", "konto", "cuenta", "conta",
                                                            "戶口",     "账户",  "帳戶"};
    return std::any_of(words.begin(), words.end(), [lowered](std::string_view word) {
        return lowered.find(word) != std::string_view::npos;
    });
}

} // namespace

std::unordered_set<Uuid> accountStartTables(const Document& document) {
    static const text::Regex accountNumber(R"([0-9][0-9\- ]{4,}[0-9])");
    std::unordered_set<Uuid> starts;
    std::unordered_set<std::string> seen;
    for (const Page& page : document.pages) {
        for (const ExtractedTable& table : page.tables) {
            if (table.headerRowCount < 1 || !table.bbox)
                continue;
            const std::string strip = TableTitles::textAbove(page, table, stripHeight);
            if (!namesAnAccount(strip))
                continue;
            std::string account;
            for (const auto& match : accountNumber.allMatches(strip)) {
                std::string digits = StatementExtractor::digitsOnly(match.text(strip));
                if (text::graphemeCount(digits) > 5)
                    account = std::move(digits);
            }
            if (account.empty() || seen.contains(account))
                continue;
            if (!seen.empty())
                starts.insert(table.id);
            seen.insert(std::move(account));
        }
    }
    return starts;
}

} // namespace vx::AccountBoundaries
