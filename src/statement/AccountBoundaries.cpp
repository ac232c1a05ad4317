#include "statement/AccountBoundaries.h"

#include "statement/StatementRowKinds.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "core/Lexicon.h"
#include "platform/text/Regex.h"
#include "platform/text/Text.h"

namespace vx::AccountBoundaries {
namespace {

// How far above a table a label may stand, and how far it may reach into it.
constexpr double stripHeight = 0.12;
constexpr double topOverlap = 0.002;

// A number of more than this many digits beside an account word is taken for
// the account's number. Reason for the value not recorded.
constexpr int mostDigitsOfNoAccount = 5;

} // namespace

std::unordered_set<Uuid> accountStartTables(const Document& document) {
    static const text::Regex accountNumber(R"([0-9][0-9\- ]{4,}[0-9])");
    std::unordered_set<Uuid> starts;
    std::unordered_set<std::string> seen;
    for (const Page& page : document.pages) {
        for (const ExtractedTable& table : page.tables) {
            if (table.headerRowCount < 1 || !table.bbox)
                continue;
            const double top = table.bbox->y;
            std::string strip;
            for (const TextFragment& fragment : page.fragments) {
                if (fragment.role == TextRole::watermark)
                    continue;
                const BoundingBox& box = fragment.bbox();
                if (box.y + box.height > top + topOverlap || box.y < top - stripHeight)
                    continue;
                if (!strip.empty())
                    strip.push_back(' ');
                strip.append(fragment.text);
            }
            strip = text::lowercased(strip);
            if (!Lexicon::contains(Lexicon::Term::accountWord, strip))
                continue;
            std::string account;
            for (const auto& match : accountNumber.allMatches(strip)) {
                std::string digits = StatementExtractor::digitsOnly(match.text(strip));
                if (text::graphemeCount(digits) > mostDigitsOfNoAccount)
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
