#pragma once

// The geometry of the row-alignment check: the vertical band a transaction's
// amounts occupy, page slopes that straighten skewed scans, a table's typical
// text height, and the tests whether a date or description sits in its own
// row's band rather than a neighbour's.
//
// Page slopes are all 0 while Rule::verifierSkew is off.

#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/Json.h"
#include "core/Table.h"
#include "platform/base/Uuid.h"
#include "statement/StatementTransaction.h"
#include "verification/StatementVerification.h"

namespace vx::StatementVerifier {

// Vertical drift of text per unit of horizontal distance, by page; a page
// without an entry has slope 0.
using PageSlopes = std::unordered_map<int, double>;
using TypicalHeights = std::unordered_map<Uuid, double>;
using BandsByTransaction = std::unordered_map<int, Band>;
using BandsByTablePage = std::unordered_map<TablePage, std::vector<std::pair<int, Band>>>;

std::optional<ExtractedTable> firstTableOnPage(const std::vector<ExtractedTable>& tables, int page);
std::vector<ExtractedTable> tablesOnPage(const std::vector<ExtractedTable>& tables, int page);
std::vector<TextFragment> joinedFragments(const std::vector<Cell>& cells);
std::vector<double> fragmentHeights(const std::vector<std::vector<Cell>>& rows);

// Slopes of the pages read by OCR or recovery, from the tables' skew angles or
// else the estimated skew of the page's words; slopes steeper than 0.08 are
// not trusted and give none.
PageSlopes pageSlopes(const std::vector<ExtractedTable>& tables);

// The median fragment height of the table's cells; 0.01 without fragments.
double typicalTextHeight(const ExtractedTable& table);
TypicalHeights typicalTextHeights(const std::vector<ExtractedTable>& tables);

// Positions corrected for the slope of the fragment's own page, about the
// page's horizontal centre.
double deskewedTop(const TextFragment& fragment, const PageSlopes& slopes);
double deskewedBottom(const TextFragment& fragment, const PageSlopes& slopes);
double deskewedCentre(const TextFragment& fragment, const PageSlopes& slopes);
std::vector<double> deskewedTops(const std::vector<TextFragment>& fragments,
                                 const PageSlopes& slopes);
std::vector<double> deskewedBottoms(const std::vector<TextFragment>& fragments,
                                    const PageSlopes& slopes);

// max(lo - v, v - hi, 0).
double distanceFromBand(double value, const Band& band);

// The band on the first fragment's page; fragments on other pages are ignored.
std::optional<Band> rowBand(const std::vector<TextFragment>& fragments, const PageSlopes& slopes);

struct RowBands {
    BandsByTransaction byTransaction;
    BandsByTablePage byTablePage;
};

// The column roles each table is read with; a table without an entry has no
// money columns.
using RolesByTable = std::unordered_map<Uuid, std::vector<ColumnRole>>;

// The tables a pass reads, by id, borrowed from their owner.
using TablesById = std::unordered_map<Uuid, const ExtractedTable*>;

// Each transaction's band: its row's money cells, or the row's other
// fragments without carried-down dates when the money cells are empty. Of two
// tables with one id the first is used.
RowBands transactionRowBands(const std::vector<StatementTransaction>& transactions,
                             const std::vector<ExtractedTable>& tables, const RolesByTable& roles,
                             const PageSlopes& slopes);
RowBands transactionRowBands(const std::vector<StatementTransaction>& transactions,
                             const TablesById& tables, const RolesByTable& roles,
                             const PageSlopes& slopes);

// Whether the fragments (not empty) end within half a typical height of
// transaction i's band and start below the previous same-table row's band.
bool fitsRowBand(const BandsByTransaction& bands, int index,
                 const std::vector<TextFragment>& fragments, const PageSlopes& slopes,
                 const TypicalHeights& heights, const Uuid& table,
                 const std::vector<StatementTransaction>& transactions);

// Every deskewed centre within [lower, upper]; true for no fragments.
bool centresWithin(const std::vector<TextFragment>& fragments, const PageSlopes& slopes,
                   double lower, double upper);

// False when the fragments' mean centre lies outside transaction i's band and
// more than factor x the typical height farther from it than from another
// row's band of the same table and page.
bool isAlignedWithOwnRow(int index, const std::vector<TextFragment>& fragments,
                         const BandsByTransaction& bands, const TypicalHeights& heights,
                         const std::vector<StatementTransaction>& transactions,
                         const PageSlopes& slopes, const BandsByTablePage& bandsByTablePage,
                         double factor);

} // namespace vx::StatementVerifier
