#pragma once

// A file may print several statements one after another: the months of one
// account exported together, or the statements of several accounts. Each
// prints its own figures (opening and closing balance, totals, period), and
// they speak of its own rows only. A statement begins at a page whose header
// prints a period later than the one before it, and where a table under the
// number of another account starts: at the top of its page when it is the
// page's first table, else just above the label over it.
//
// With Rule::statementsInOneFile off, a document prints one statement.

#include <compare>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/Document.h"
#include "core/StatementDate.h"
#include "platform/base/Uuid.h"

namespace vx::PrintedStatements {

// A point of the document: a page (its index) and a height on it.
struct Place {
    int page = 0;
    double y = 0;

    friend bool operator==(const Place&, const Place&) = default;
    friend std::partial_ordering operator<=>(const Place&, const Place&) = default;
};

struct PrintedStatement {
    Place begins;
    std::optional<StatementDate::FoundPeriod> period; // the first its pages print
    std::vector<std::string> lines; // the page text lines within it, top to bottom
};

// Whether a statement's lines print figures of its own: an opening and a
// closing balance. A card member's charges or a page of one month's
// statement print totals at most.
using PrintsFigures = std::function<bool(const std::vector<std::string>& lines)>;

// The statements the document prints, in order; the whole document as one
// when it prints one. A statement whose lines print no figures of their own
// (a later month's page of the same statement, a card member's charges)
// joins the one before it.
std::vector<PrintedStatement> printedStatements(const Document& document, bool monthFirst,
                                                const std::unordered_set<Uuid>& accountStartTables,
                                                const PrintsFigures& printsFigures);

// Whether a heading over the table, in the band above it or among its header
// rows, names it as a list apart from the statement's transactions
// (instalments to come, a worked example).
bool listedApart(const Page& page, const ExtractedTable& table);

// Where a table begins: its first page and its top.
Place placeOf(const ExtractedTable& table);

// The position of the statement a place lies in.
std::size_t statementAt(const std::vector<PrintedStatement>& statements, const Place& place);

// From the first statement's first day to the last one's last day, when every
// statement prints a period, each later than the one before.
std::optional<StatementDate::FoundPeriod>
spannedPeriod(const std::vector<PrintedStatement>& statements);

} // namespace vx::PrintedStatements
