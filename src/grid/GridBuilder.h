#pragma once

// The table source that works from text positions alone: the fragments of one
// page are grouped into text rows, cut into segments at horizontal gaps,
// gathered into table regions, given column intervals, assigned to cells and
// repaired. The builder holds only its options; every operation is a pure
// function of its arguments, safe to run on several threads at once.

#include <optional>
#include <set>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/Document.h"
#include "core/Geometry.h"
#include "core/Table.h"

namespace vx {

struct GridBuilder {
    struct Options {
        // Factor of the median fragment height within which a fragment's
        // vertical centre joins the current text row.
        double rowTolerance = 0.5;
        // Page-width gap below which neighbouring fragments form one segment;
        // columns closer than twice this may merge.
        double cellGap = 0.025;
        // A region needs at least this many text rows, and a table line at
        // least this many segments.
        int minRows = 2;
        int minColumns = 2;
        // Share of grid rows in which a column must hold text to count.
        double minColumnOccupancy = 0.5;
        // Factor of the median text-row height: a larger gap ends a region.
        double maxRowGap = 3.0;
        bool joinWrappedLines = true;
        // Factor of the median gap between grid rows under which a wrapped
        // row may join the row above.
        double continuationGap = 0.6;
        bool useRulings = true;
        bool excludeProseBlocks = true;
        bool splitAtRivers = true;
        // Page-width of the narrowest white-space river that may part columns.
        double minRiverWidth = 0.008;
        bool detectRowSpans = true;
        bool detectColumnSpans = true;
        // A money column also counts when it holds nothing but figures on a
        // third of the lines or more: the amounts of entries whose
        // descriptions wrap (the page-wide grid of a page without regions).
        bool countWrappedEntryMoney = false;

        friend bool operator==(const Options&, const Options&) = default;
    };

    // A horizontal run of fragments of one text row with no gap of cellGap or
    // more between neighbours; fragments left to right.
    struct Segment {
        std::vector<TextFragment> fragments;
        BoundingBox bbox;

        friend bool operator==(const Segment&, const Segment&) = default;
    };

    // A prose candidate: a segment that looks like running text; `alone` when
    // it has its text row to itself.
    struct Line {
        Segment seg;
        bool alone = false;

        friend bool operator==(const Line&, const Line&) = default;
    };

    // The segments of one row group, left to right.
    using TextRow = std::vector<Segment>;

    // Text rows [start, end) of a page that look like table lines.
    struct Region {
        int start = 0;
        int end = 0;

        friend bool operator==(const Region&, const Region&) = default;
    };

    // bestColumn of many boxes against one column list, in logarithmic time
    // when the columns are sorted and disjoint (as columnIntervals and the
    // merging leave them), so that merging many columns stays affordable.
    class ColumnIndex {
    public:
        explicit ColumnIndex(std::vector<ClosedRange> columns);
        int bestColumn(const BoundingBox& box) const;

    private:
        // The leftmost widest column among columns first...last.
        std::size_t widestBetween(std::size_t first, std::size_t last) const;

        std::vector<ClosedRange> columns_;
        bool sortedAndDisjoint_ = false;
        std::vector<std::vector<std::size_t>> widest_; // sparse table of widest columns
    };

    // Rows of cells, each cell the fragments assigned to it.
    using Grid = std::vector<std::vector<std::vector<TextFragment>>>;

    Options options;

    // Entry points.
    std::vector<ExtractedTable> buildTables(const std::vector<TextFragment>& fragments,
                                            int page) const;
    // buildTables, then every table re-cut along the page's rulings when
    // there are any and useRulings is set.
    std::vector<ExtractedTable> buildPageTables(const std::vector<TextFragment>& fragments,
                                                int page,
                                                const std::vector<RulingLine>& rulings) const;
    // The table with the most cells; the earlier one on a tie.
    std::optional<ExtractedTable> buildLargestTable(const std::vector<TextFragment>& fragments,
                                                    int page) const;
    // The tables of the table regions of a page's text rows, top to bottom.
    std::vector<ExtractedTable> tablesOfRows(std::vector<TextRow> rows, int page) const;

    // Two-up sheets, one step behind Rule::sideBySideTables (SideBySideTables.cpp):
    // pages printed two-up: two tables side by side under one line of column
    // headings that names the same columns twice, among them a date, a
    // description and a money column, or under two header lines of such
    // columns at different heights with a gap between the halves that no line
    // crosses. Each half is a table read top to bottom, the left half before
    // the right; read across the page their rows would interleave. The step
    // finds the sheet and yields its halves; what it takes to find them and
    // read them belongs to it:
    // - a segment that opens with a date or an amount names no column, though
    //   its words may ("14 Feb 2024 DIRECT DEBIT"): beside a header line, an
    //   entry of the other half would widen the headings across the gutter;
    // - a header line of one half torn between two text rows that overlap in
    //   height (a sheet turned a little, the other half's lines between): the
    //   headings of the two rows read as one line head that half's table;
    // - the halves are statement pages printed at half size: their dates stand
    //   glued to the descriptions, so lines that continue a wrapped description
    //   share the first column with the lines that open entries. A money column
    //   filled on a third of the lines or more (the amounts on an entry's last
    //   line) counts as filled in a half, and the gap that parts segments
    //   shrinks with the half's share of the sheet's width;
    // - tables read region by region from a recognised sheet are put in order
    //   half by half (tablesHalfByHalf).
    // Rule::checkColumnGroups: a table of checks printed in two or more
    // column groups side by side
    // (check number, date, amount, and again): each group is read as a table
    // of its own, left before right, as two-up pages are; a line under them
    // that starts with a total word ends the groups.
    // Rule::wrappedEntryOccupancy (read in RegionTable.cpp): a table whose
    // entries wrap their descriptions over further lines: its
    // columns count as filled when they are on enough of the lines that open
    // entries, not of all its lines.

    // The page's fragments in the parts to be read one after another: the
    // lines above a side-by-side band, its left half, its right half, the
    // lines below (and so on for further bands). Nothing when the page has no
    // such band, or with Rule::sideBySideTables off. The band runs from the
    // (upper) header line down to the first line that crosses the gutter
    // between the halves.
    static std::vector<std::vector<TextFragment>> sideBySideParts(const std::vector<TextRow>& rows);
    // Whether the fragments hold such a band: a table that spans it joins
    // lines of two tables into one row.
    static bool holdsSideBySideTables(const std::vector<TextFragment>& fragments,
                                      const Options& options);
    // Tables of a sheet of two pages side by side, read in bands across it (a
    // band where both halves hold lines, then one where only the longer half
    // does), in reading order: every table of the left half before any of the
    // right, each half's in the order given. The halves part at a line that no
    // table crosses; a table without a box, or no such line, leaves the order
    // as it is.
    static std::vector<ExtractedTable> tablesHalfByHalf(std::vector<ExtractedTable> tables);
    // The tables of the page's placeable fragments `kept` (grouped in `rows`)
    // read part by part when the page holds a side-by-side band; nothing when
    // it holds none.
    std::optional<std::vector<ExtractedTable>> twoUpTables(const std::vector<TextFragment>& kept,
                                                           const std::vector<TextRow>& rows,
                                                           int page) const;

    // Whether a fragment has text and a measurable box; others are left out.
    static bool isPlaceable(const TextFragment& fragment);

    // Shared measures.
    // The middle value, or the mean of the two middle values; nothing when empty.
    static std::optional<double> medianOf(std::vector<double> values);
    // The value at index n / 2 of the sorted values; 0 when empty.
    static double upperMedian(std::vector<double> values);
    // Reading order: visual lines top to bottom, each left to right.
    static std::vector<TextFragment> orderCellFragments(std::vector<TextFragment> fragments);

    // Text rows, segments and regions.
    static std::vector<std::vector<TextFragment>>
    groupRows(const std::vector<TextFragment>& fragments, const Options& options);
    static TextRow segmentsOfRow(const std::vector<TextFragment>& group, const Options& options);
    static std::vector<TextRow> textRows(const std::vector<TextFragment>& fragments,
                                         const Options& options);
    // Three segments or more, each naming what its column holds ("Date",
    // "Description", "Paid out", "Balance").
    static bool isColumnHeaderLine(const TextRow& row);
    static std::vector<Region> tableRegions(const std::vector<TextRow>& rows,
                                            const Options& options);
    static double lineTop(const TextRow& row);
    static double lineBottom(const TextRow& row);
    // The tallest segment of the row.
    static double rowHeight(const TextRow& row);

    // Prose paragraphs: the fragments of the page's text rows that belong to one.
    static std::unordered_set<TextFragment> proseFragmentSet(const std::vector<TextRow>& rows);
    // The fragments that are not part of a prose paragraph, in input order.
    static std::vector<TextFragment>
    removeProseFragments(const std::vector<TextFragment>& fragments, const Options& options);

    // White-space rivers within one region.
    static std::vector<TextRow> splitAtRivers(std::vector<TextRow> rows, const Options& options);
    static bool riverIsColumnGap(const std::vector<TextRow>& rows, double lo, double hi);
    static bool mostlyAligned(std::vector<double> values);

    // A box of labelled figures beside the table (SideSummaryBlock.cpp,
    // Rule::summaryBesideTable): the region's rows parted into what lies left
    // and right of a gap no segment crosses, when the segments on one side of
    // it (the right side tried first) hold a label and its figure on two rows
    // or more, on a run of rows without a break that are fewer than half, and
    // the table goes on beyond them. The rows are moved into the parts when
    // they part, left as they are otherwise.
    static std::optional<std::pair<std::vector<TextRow>, std::vector<TextRow>>>
    splitSideSummary(std::vector<TextRow>& rows);

    // Columns, cells and the table of one region.
    static std::vector<ClosedRange> columnIntervals(const std::vector<TextRow>& rows);
    static std::vector<ClosedRange> mergeIntervals(std::vector<ClosedRange> intervals);
    static ClosedRange rowBand(const TextRow& row);
    static int bestColumn(const BoundingBox& box, const std::vector<ClosedRange>& columns);
    static std::optional<ExtractedTable> buildRegionTable(std::vector<TextRow> rows, int page,
                                                          const Options& options);

    // Header lines of a region.
    // How many leading rows (0 to 3) are header lines: the first of the first
    // three rows made at least half of figures ends them (year headings are
    // not figures); when none is, longer regions get 3 and shorter ones 0.
    static int headerLineCount(const std::vector<TextRow>& rows);
    // A header segment whose words fall over columns no other segment of its
    // row uses, split per column when the words stand well apart or each
    // names a column role of its own; nothing otherwise.
    static std::optional<std::vector<std::pair<int, std::vector<TextFragment>>>>
    splitHeaderSegment(const Segment& segment, const TextRow& row,
                       const std::vector<ClosedRange>& columns);
    // The first and last of two or more columns a header segment is centred
    // over, when no other segment of its row stands over them.
    static std::optional<std::pair<int, int>>
    spannedColumns(const TextRow& row, const std::vector<ClosedRange>& columns,
                   const BoundingBox& box);

    // Grid repairs; rows before dataStart are header rows. They move
    // fragments between cells and never change a fragment.
    // Two figures in one cell with the cell to its right empty: the second
    // moves right when it starts where that column's figures start.
    static void splitTrailingMerged(Grid& grid, int dataStart);
    // Rows without figures set close under text cells join the row above.
    static void joinWrappedRows(Grid& grid, std::vector<ClosedRange>& bands,
                                std::vector<CellSpan>& spans, int dataStart,
                                const Options& options);
    // First-column labels centred beside blocks of rows move to each block's
    // first row and become row spans, when the blocks cover every data row.
    static void attachRowSpanLabels(Grid& grid, std::vector<ClosedRange>& bands,
                                    std::vector<CellSpan>& spans, int dataStart);
    static bool firstCellHasNoNumber(int row, const Grid& grid);
};

} // namespace vx
