#include "columns/OrphanLines.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

#include "columns/ContinuationRegrid.h"
#include "core/Lexicon.h"
#include "core/LineWords.h"
#include "core/RuleSwitch.h"
#include "core/StatementDate.h"
#include "grid/CellText.h"
#include "grid/Deskew.h"
#include "platform/text/Text.h"

namespace vx::OrphanLines {

namespace {

// Words stand on one line when their centres lie within this (page heights);
// an orphan line joins a table when at least fitShare of its groups fit the
// table's columns. Reasons for the values not recorded.
constexpr double lineReach = 0.004;
constexpr double fitShare = 0.8;

using FragmentSet = std::unordered_set<TextFragment>;

std::optional<int> firstDateColumn(const ExtractedTable& table) {
    if (!table.columnRoles)
        return std::nullopt;
    for (std::size_t i = 0; i < table.columnRoles->size(); ++i)
        if ((*table.columnRoles)[i].role == ColumnRole::date)
            return static_cast<int>(i);
    return std::nullopt;
}

std::optional<Layout> layoutOf(const ExtractedTable* candidate, int skipRows,
                               const std::optional<ExtractedTable>& fallback) {
    if (!candidate)
        return std::nullopt;
    const auto dateColumn = firstDateColumn(*candidate);
    if (!dateColumn)
        return std::nullopt;
    auto extents = ContinuationRegrid::columnTextExtents(*candidate, skipRows);
    const auto missing = [](const auto& list) {
        return std::any_of(list.begin(), list.end(), [](const auto& e) { return !e.has_value(); });
    };
    if (missing(extents) && fallback && fallback->columnCount() == candidate->columnCount())
        extents = ContinuationRegrid::columnTextExtents(*fallback, 0);
    if (missing(extents))
        return std::nullopt;
    Layout layout{candidate->columnRoles, *dateColumn, {}};
    for (const auto& extent : extents)
        layout.extents.push_back(*extent);
    return layout;
}

// The least y of all fragments of the row's cells.
std::optional<double> rowTop(const std::vector<Cell>& row) {
    std::optional<double> top;
    for (const auto& cell : row)
        for (const auto& fragment : cell.fragments)
            top = std::min(top.value_or(fragment.bbox().y), fragment.bbox().y);
    return top;
}

bool rowLiesOnPage(const std::vector<Cell>& row, int page) {
    return std::any_of(row.begin(), row.end(), [&](const Cell& cell) {
        return !cell.fragments.empty() && cell.fragments.front().provenance.page == page;
    });
}

struct Line {
    std::vector<TextFragment> pageFragments;
    std::vector<std::vector<TextFragment>> groups;
    TextFragment dateFragment;
    int page = 0;
    double top = 0;
};

// Whether the line reads like a transaction: a date, two amounts and no total.
std::optional<Line> transactionLine(const std::vector<TextFragment>& fragments,
                                    const DeskewMap& deskewMap) {
    Line line;
    line.pageFragments = pageFragmentsOf(fragments, deskewMap);
    if (line.pageFragments.empty())
        return std::nullopt;
    for (const auto& group : ContinuationRegrid::wordGroups(fragments))
        line.groups.push_back(pageFragmentsOf(group, deskewMap));
    const auto dateGroup =
        std::find_if(line.groups.begin(), line.groups.end(), [](const auto& group) {
            return StatementDate::parseStatementDate(group.front().text, false, std::nullopt)
                .has_value();
        });
    if (dateGroup == line.groups.end())
        return std::nullopt;
    line.dateFragment = dateGroup->front();
    const auto amounts =
        std::count_if(line.groups.begin(), line.groups.end(), [](const auto& group) {
            return CellText::isAmountText(ContinuationRegrid::joinedTexts(group));
        });
    if (amounts < 2)
        return std::nullopt;
    if (std::any_of(line.pageFragments.begin(), line.pageFragments.end(),
                    [](const auto& fragment) { return LineWords(fragment.text).opensAsTotal(); }))
        return std::nullopt;
    line.page = line.pageFragments.front().provenance.page;
    line.top = line.pageFragments.front().bbox().y;
    for (const auto& fragment : line.pageFragments)
        line.top = std::min(line.top, fragment.bbox().y);
    return line;
}

std::size_t insertionIndex(const ExtractedTable& table, const Line& line) {
    const auto first =
        static_cast<std::size_t>(std::clamp(table.headerRowCount, 0, table.rowCount()));
    std::optional<std::size_t> last;
    for (std::size_t r = first; r < table.rows.size(); ++r) {
        if (!rowLiesOnPage(table.rows[r], line.page))
            continue;
        if (rowTop(table.rows[r]).value_or(0) > line.top)
            return r;
        last = r;
    }
    return last ? *last + 1 : table.rows.size();
}

// Tries one layout; on success the line is in its table and true comes back.
bool attachThrough(const Layout& layout, const Line& line, std::vector<ExtractedTable>& tables) {
    std::vector<std::vector<TextFragment>> buckets(layout.extents.size());
    std::size_t placed = 0;
    for (const auto& group : line.groups) {
        const auto span = ContinuationRegrid::groupSpan(group);
        const auto [column, inside] =
            ContinuationRegrid::placeInExtents((span.lower + span.upper) / 2, layout.extents);
        placed += inside ? 1 : 0;
        auto& bucket = buckets[column];
        bucket.insert(bucket.end(), group.begin(), group.end());
    }
    if (static_cast<double>(placed) < fitShare * static_cast<double>(line.groups.size()))
        return false;
    const auto& dateBucket = buckets[static_cast<std::size_t>(layout.dateColumn)];
    if (std::find(dateBucket.begin(), dateBucket.end(), line.dateFragment) == dateBucket.end())
        return false;

    ExtractedTable* target = nullptr;
    double nearest = std::numeric_limits<double>::infinity();
    for (auto& table : tables) {
        if (!tableMatchesLayout(table, layout))
            continue;
        const double distance = verticalDistanceToTable(table, line.page, line.top);
        if (!target || distance < nearest) {
            target = &table;
            nearest = distance;
        }
    }
    if (!target)
        return false;

    std::vector<Cell> row;
    for (auto& bucket : buckets)
        row.push_back(ContinuationRegrid::cellInReadingOrder(std::move(bucket)));
    const auto at = insertionIndex(*target, line);
    target->rows.insert(target->rows.begin() + static_cast<std::ptrdiff_t>(at), std::move(row));
    target->spans.reset();
    target->geometry.reset();
    return true;
}

// The greatest y + height of the row's fragments on `page`.
std::optional<double> rowBottomOn(const std::vector<Cell>& row, int page) {
    std::optional<double> bottom;
    for (const auto& cell : row)
        for (const auto& fragment : cell.fragments)
            if (fragment.provenance.page == page)
                bottom = std::max(bottom.value_or(fragment.bbox().maxY()), fragment.bbox().maxY());
    return bottom;
}

// The room of a table's description column: from the left edge of its text
// to the left edge of the next column's text.
std::optional<ClosedRange> descriptionRoom(const ExtractedTable& table, std::size_t column) {
    const auto extents = ContinuationRegrid::columnTextExtents(table, table.headerRowCount);
    if (column >= extents.size() || !extents[column])
        return std::nullopt;
    for (std::size_t next = column + 1; next < extents.size(); ++next)
        if (extents[next])
            return ClosedRange{extents[column]->lower, extents[next]->lower};
    return ClosedRange{extents[column]->lower, std::numeric_limits<double>::infinity()};
}

// Whether the table's entries open with their dated line: its first row under
// the headings holds a date in its date column, so that a line of description
// alone continues the entry above it.
bool entriesOpenDated(const ExtractedTable& table) {
    const auto column = firstDateColumn(table);
    const auto first = static_cast<std::size_t>(std::max(table.headerRowCount, 0));
    if (!column || first >= table.rows.size())
        return false;
    const auto& cells = table.rows[first];
    const auto k = static_cast<std::size_t>(*column);
    return k < cells.size() && cells[k].text && CellText::isDateLikeText(*cells[k].text);
}

// Where a line at `top` to `bottom` on `page` that opens the page above the
// first row a table continued from an earlier page has there goes: before that
// row, after the last row of the page before, as the end of a row the page
// break split (its dated first line at the foot of one page, the rest of its
// description at the top of the next, under the headings printed again).
std::optional<std::size_t> splitRowEnd(const ExtractedTable& table, int page, double top,
                                       double bottom, double lineHeight) {
    if (!RuleSwitch::isRuleEnabled(Rule::rowSplitByPageBreak) || !entriesOpenDated(table))
        return std::nullopt;
    const auto first =
        static_cast<std::size_t>(std::clamp(table.headerRowCount, 0, table.rowCount()));
    for (std::size_t r = first; r < table.rows.size(); ++r) {
        if (!rowLiesOnPage(table.rows[r], page))
            continue;
        const auto rowTopOnPage = rowTop(table.rows[r]);
        if (r == first || rowLiesOnPage(table.rows[r - 1], page) || !rowTopOnPage ||
            top >= *rowTopOnPage || bottom < *rowTopOnPage - lineHeight)
            return std::nullopt;
        return r;
    }
    return std::nullopt;
}

// A line of a wrapped description that the grid left out: no date, every word
// group in the room of one of a table's description columns, and its top within one
// line height under the bottom of a row of that table, or (splitRowEnd) just
// above the first row of a page the table runs on to. The line then becomes a
// row of its own under that row, holding only the description, for the
// transaction rules to join to the row above. The tables are those with a row
// on the line's page, continued from an earlier page or not.
bool attachContinuation(const std::vector<TextFragment>& fragments, const DeskewMap& deskewMap,
                        const std::vector<ExtractedTable*>& tables) {
    if (fragments.empty())
        return false;
    const auto groups = ContinuationRegrid::wordGroups(fragments);
    if (std::any_of(groups.begin(), groups.end(), [](const auto& group) {
            return StatementDate::parseStatementDate(group.front().text, false, std::nullopt)
                .has_value();
        }))
        return false;
    const auto words = pageFragmentsOf(fragments, deskewMap);
    const int page = words.front().provenance.page;
    double top = words.front().bbox().y;
    double bottom = words.front().bbox().maxY();
    double lineHeight = 0;
    for (const auto& word : words) {
        top = std::min(top, word.bbox().y);
        bottom = std::max(bottom, word.bbox().maxY());
        lineHeight = std::max(lineHeight, word.bbox().height);
    }
    const auto insert = [&](ExtractedTable& table, std::size_t at, std::size_t description) {
        std::vector<Cell> row(static_cast<std::size_t>(table.columnCount()), emptyCell());
        row[description] = ContinuationRegrid::cellInReadingOrder(words);
        table.rows.insert(table.rows.begin() + static_cast<std::ptrdiff_t>(at), std::move(row));
        table.spans.reset();
        table.geometry.reset();
    };
    for (ExtractedTable* candidate : tables) {
        ExtractedTable& table = *candidate;
        // The description column (of one or more) in whose room the line stands.
        std::optional<std::size_t> description;
        for (std::size_t column = 0; table.columnRoles && column < table.columnRoles->size();
             ++column) {
            if ((*table.columnRoles)[column].role != ColumnRole::description)
                continue;
            const auto room = descriptionRoom(table, column);
            if (room && std::none_of(groups.begin(), groups.end(), [&](const auto& group) {
                    const auto span = ContinuationRegrid::groupSpan(group);
                    return span.lower < room->lower - lineHeight || span.upper >= room->upper;
                })) {
                description = column;
                break;
            }
        }
        if (!description)
            continue;
        const auto first =
            static_cast<std::size_t>(std::clamp(table.headerRowCount, 0, table.rowCount()));
        for (std::size_t r = first; r < table.rows.size(); ++r) {
            const auto rowBottom = rowBottomOn(table.rows[r], page);
            if (!rowBottom || top < *rowBottom - lineHeight / 2 || top > *rowBottom + lineHeight)
                continue;
            const auto next = r + 1;
            if (next < table.rows.size()) {
                const auto nextTop = rowTop(table.rows[next]);
                if (rowLiesOnPage(table.rows[next], page) && nextTop && *nextTop <= top)
                    continue;
            }
            insert(table, next, *description);
            return true;
        }
        if (const auto at = splitRowEnd(table, page, top, bottom, lineHeight)) {
            insert(table, *at, *description);
            return true;
        }
    }
    return false;
}

} // namespace

std::vector<std::vector<TextFragment>> linesOfFragments(std::vector<TextFragment> fragments) {
    // A fragment without a finite position lies on no line (and would break the sorts).
    std::erase_if(fragments, [](const TextFragment& fragment) {
        return !std::isfinite(fragment.bbox().midY()) || !std::isfinite(fragment.bbox().x);
    });
    std::stable_sort(fragments.begin(), fragments.end(), [](const auto& a, const auto& b) {
        return a.bbox().midY() < b.bbox().midY();
    });
    std::vector<std::vector<TextFragment>> lines;
    for (auto& fragment : fragments) {
        if (lines.empty() ||
            !(std::abs(fragment.bbox().midY() - lines.back().front().bbox().midY()) <= lineReach))
            lines.emplace_back();
        lines.back().push_back(std::move(fragment));
    }
    for (auto& line : lines)
        std::stable_sort(line.begin(), line.end(),
                         [](const auto& a, const auto& b) { return a.bbox().x < b.bbox().x; });
    return lines;
}

std::vector<TextFragment> pageFragmentsOf(const std::vector<TextFragment>& fragments,
                                          const DeskewMap& deskewMap) {
    std::vector<TextFragment> out;
    out.reserve(fragments.size());
    for (const auto& fragment : fragments) {
        const auto found = deskewMap.find(fragment);
        out.push_back(found == deskewMap.end() ? fragment : found->second);
    }
    return out;
}

bool tableMatchesLayout(const ExtractedTable& table, const Layout& layout) {
    if (static_cast<std::size_t>(table.columnCount()) != layout.extents.size())
        return false;
    const auto& a = table.columnRoles;
    const auto& b = layout.columnRoles;
    if (!a || !b)
        return !a && !b;
    return std::equal(a->begin(), a->end(), b->begin(), b->end(),
                      [](const auto& x, const auto& y) { return x.role == y.role; });
}

double verticalDistanceToTable(const ExtractedTable& table, int page, double y) {
    std::optional<double> lo;
    std::optional<double> hi;
    for (const auto& row : table.rows) {
        if (!rowLiesOnPage(row, page))
            continue;
        const auto top = rowTop(row);
        if (!top)
            continue;
        lo = std::min(lo.value_or(*top), *top);
        hi = std::max(hi.value_or(*top), *top);
    }
    if (!lo)
        return std::numeric_limits<double>::infinity();
    if (y < *lo)
        return *lo - y;
    if (y > *hi)
        return y - *hi;
    return 0;
}

int attachOrphanLines(std::vector<std::vector<ExtractedTable>>& pageTables,
                      const std::vector<std::vector<TextFragment>>& pageFragments,
                      const std::optional<ExtractedTable>& fallback,
                      const std::vector<std::optional<PageSkew>>& pageSkews) {
    // A line can only join a table of its own page, so pages without tables
    // are passed over, and only the fragments of the pages looked at need to
    // be known as used.
    const std::size_t pagesLookedAt = std::min(pageTables.size(), pageFragments.size());
    std::unordered_set<int> fragmentPages;
    for (std::size_t p = 0; p < pagesLookedAt; ++p)
        if (!pageTables[p].empty())
            for (const auto& fragment : pageFragments[p])
                fragmentPages.insert(fragment.provenance.page);
    FragmentSet used;
    for (const auto& tables : pageTables)
        for (const auto& table : tables)
            for (const auto& row : table.rows)
                for (const auto& cell : row)
                    for (const auto& fragment : cell.fragments)
                        if (fragmentPages.contains(fragment.provenance.page))
                            used.insert(fragment);

    int count = 0;
    // The fallback's layout stays the same on every page, and the widest
    // table's changes only when another table takes its place: each is
    // measured once, not on every page.
    const auto fallbackLayout = layoutOf(fallback ? &*fallback : nullptr, 0, fallback);
    std::optional<int> widestColumns;
    std::optional<Layout> widestLayout;
    for (std::size_t p = 0; p < pagesLookedAt; ++p) {
        auto& tables = pageTables[p];
        if (tables.empty())
            continue;
        const ExtractedTable* widened = nullptr;
        for (const auto& table : tables)
            if (ContinuationRegrid::hasStatementLayout(table) &&
                (!widestColumns || *widestColumns <= table.columnCount())) {
                widestColumns = table.columnCount();
                widened = &table;
            }
        if (widened)
            widestLayout = layoutOf(widened, widened->headerRowCount, fallback);

        std::vector<const Layout*> layouts;
        if (fallbackLayout)
            layouts.push_back(&*fallbackLayout);
        if (widestLayout)
            layouts.push_back(&*widestLayout);

        std::vector<TextFragment> orphans;
        for (const auto& fragment : pageFragments[p])
            if (!fragment.role &&
                (fragment.provenance.source == TextSource::textLayer ||
                 fragment.provenance.source == TextSource::ocr) &&
                !used.contains(fragment))
                orphans.push_back(fragment);
        if (orphans.empty())
            continue;

        DeskewMap deskewMap;
        std::vector<TextFragment> worked = orphans;
        if (p < pageSkews.size() && pageSkews[p]) {
            worked = Deskew::rotateFragments(orphans, pageSkews[p]->skewRadians,
                                             pageSkews[p]->aspectRatio);
            for (std::size_t i = 0; i < worked.size() && i < orphans.size(); ++i)
                deskewMap.emplace(worked[i], orphans[i]);
        }

        // A table continued from an earlier page takes the lines of this
        // page as the page's own tables do.
        const int page = orphans.front().provenance.page;
        std::vector<ExtractedTable*> tablesOnPage;
        for (std::size_t q = 0; q <= p; ++q)
            for (auto& table : pageTables[q])
                if (q == p ||
                    std::any_of(table.rows.begin(), table.rows.end(),
                                [&](const auto& row) { return rowLiesOnPage(row, page); }))
                    tablesOnPage.push_back(&table);

        for (const auto& fragments : linesOfFragments(std::move(worked))) {
            const auto line =
                layouts.empty() ? std::nullopt : transactionLine(fragments, deskewMap);
            if (!line) {
                if (attachContinuation(fragments, deskewMap, tablesOnPage)) {
                    ++count;
                    const auto onPage = pageFragmentsOf(fragments, deskewMap);
                    used.insert(onPage.begin(), onPage.end());
                }
                continue;
            }
            for (const Layout* layout : layouts) {
                if (!attachThrough(*layout, *line, tables))
                    continue;
                ++count;
                used.insert(line->pageFragments.begin(), line->pageFragments.end());
                break;
            }
        }
    }
    return count;
}

} // namespace vx::OrphanLines
