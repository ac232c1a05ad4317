#include "verification/UnusedTransactionLines.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>
#include <optional>
#include <string>

#include "columns/ContinuationRegrid.h"
#include "core/StatementDate.h"
#include "platform/text/Regex.h"
#include "platform/text/Text.h"
#include "statement/CarryForwardPhrases.h"
#include "statement/StatementColumnLayout.h"
#include "verification/TextLineGroups.h"

namespace vx::UnusedTransactionLines {

namespace {

using Group = std::vector<TextFragment>;

// A used table's own fragment reappears among the page's fragments with
// (nearly) the same centre.
bool withinUsedBox(const TextFragment& fragment, const std::vector<BoundingBox>& used) {
    constexpr double sameCentre = 0.002;
    const BoundingBox& box = fragment.bbox();
    const double x = box.x + box.width / 2;
    const double y = box.y + box.height / 2;
    return std::any_of(used.begin(), used.end(), [&](const BoundingBox& other) {
        return std::abs(other.x + other.width / 2 - x) < sameCentre &&
               std::abs(other.y + other.height / 2 - y) < sameCentre;
    });
}

bool isMoneyText(std::string_view text) {
    static const text::Regex money(
        R"(^[-−+(]?(\p{Sc}|rs\.?)?[-−+]?\d{1,3}(([,. ]?\d{2,3})*[.,]\d{2}|([,. ]\d{3})+)\)?(-|cr|dr)?$)",
        text::Regex::caseInsensitive);
    return money.matches(text);
}

bool isSummaryLine(const Group& line) {
    std::string joined;
    for (const TextFragment& fragment : line) {
        if (!joined.empty())
            joined += ' ';
        joined += fragment.text;
    }
    const std::string lineText = text::lowercased(joined);
    if (std::any_of(
            carryForwardPhrases.begin(), carryForwardPhrases.end(),
            [&](std::string_view phrase) { return lineText.find(phrase) != std::string::npos; }))
        return true;
    return std::any_of(line.begin(), line.end(), [](const TextFragment& fragment) {
        return text::lowercased(fragment.text).starts_with("total");
    });
}

bool startsInDateColumn(const Group& group, const std::vector<ClosedRange>& dateRanges) {
    constexpr double leftSlack = 0.01;
    const double x = group.front().bbox().x;
    return std::any_of(dateRanges.begin(), dateRanges.end(), [x](const ClosedRange& range) {
        return x >= range.lower - leftSlack && x <= range.upper;
    });
}

bool countsAsTransaction(const Group& line, const std::vector<ClosedRange>& dateRanges) {
    if (isSummaryLine(line))
        return false;
    const std::vector<Group> groups = splitIntoWordGroups(line);
    const int count = static_cast<int>(groups.size());
    for (int first = 0; first < count; ++first) {
        if (!startsInDateColumn(groups[static_cast<std::size_t>(first)], dateRanges))
            continue;
        std::optional<int> dateEnd;
        for (int last = first; last < std::min(first + 3, count); ++last) {
            if (textJoinsToDate(groups, first, last)) {
                dateEnd = last;
                break;
            }
        }
        if (!dateEnd)
            continue;
        for (int index = 0; index < count; ++index) {
            if (index >= first && index <= *dateEnd)
                continue;
            const Group& group = groups[static_cast<std::size_t>(index)];
            if (std::any_of(group.begin(), group.end(), [](const TextFragment& fragment) {
                    return isMoneyText(fragment.text);
                }))
                return true;
        }
        return false;
    }
    return false;
}

} // namespace

bool textJoinsToDate(const std::vector<std::vector<TextFragment>>& groups, int first, int last) {
    if (first < 0 || last < first || static_cast<std::size_t>(last) >= groups.size())
        return false;
    std::string joined;
    for (int index = first; index <= last; ++index) {
        for (const TextFragment& fragment : groups[static_cast<std::size_t>(index)]) {
            if (!joined.empty())
                joined += ' ';
            joined += fragment.text;
        }
    }
    return StatementDate::parseStatementDate(joined, false, std::nullopt).has_value() ||
           StatementDate::parseStatementDate(joined, true, std::nullopt).has_value();
}

int findUnusedTransactionLines(const Document& document, const std::unordered_set<Uuid>& used) {
    std::map<int, std::vector<BoundingBox>> usedBoxes;
    std::vector<ClosedRange> dateRanges;
    for (const ExtractedTable& table : allTables(document)) {
        if (!used.contains(table.id))
            continue;
        for (const auto& row : table.rows)
            for (const Cell& cell : row)
                for (const TextFragment& fragment : cell.fragments)
                    usedBoxes[fragment.provenance.page].push_back(fragment.bbox());
        const auto layout = StatementExtractor::statementColumnLayout(table);
        if (!layout)
            continue;
        const auto date = std::find(layout->roles.begin(), layout->roles.end(), ColumnRole::date);
        if (date == layout->roles.end())
            continue;
        const auto column = static_cast<std::size_t>(date - layout->roles.begin());
        const auto extents = ContinuationRegrid::columnTextExtents(table, layout->headerRowCount);
        if (column < extents.size() && extents[column])
            dateRanges.push_back(*extents[column]);
    }
    if (dateRanges.empty())
        return 0;

    static const std::vector<BoundingBox> noBoxes;
    int counted = 0;
    for (const Page& page : document.pages) {
        const auto boxes = usedBoxes.find(page.index);
        const std::vector<BoundingBox>& pageBoxes =
            boxes == usedBoxes.end() ? noBoxes : boxes->second;
        std::vector<TextFragment> free;
        for (const TextFragment& fragment : page.fragments) {
            if (!fragment.role && fragment.provenance.source == TextSource::textLayer &&
                !withinUsedBox(fragment, pageBoxes))
                free.push_back(fragment);
        }
        for (const auto& line : groupIntoLines(std::move(free))) {
            if (countsAsTransaction(line, dateRanges))
                ++counted;
        }
    }
    return counted;
}

} // namespace vx::UnusedTransactionLines
