#pragma once

// A statement's transaction table usually runs over several pages, and each
// page's table is built on its own. At every page break these rules say whether
// the first table of a page continues the last table of the page before, and
// join the two.

#include <variant>

#include "core/Table.h"

namespace vx {

struct ContinuationVerdict {
    // The next table continues the previous one. dropRepeatedHeader: it starts
    // with the previous table's header rows printed again, which the merge leaves out.
    struct Continuation {
        bool dropRepeatedHeader = false;
        friend bool operator==(const Continuation&, const Continuation&) = default;
    };
    // The next table is a table of its own.
    struct NewTable {
        friend bool operator==(const NewTable&, const NewTable&) = default;
    };
    // The rules cannot tell; the caller decides by other means.
    struct Undecided {
        friend bool operator==(const Undecided&, const Undecided&) = default;
    };

    std::variant<Continuation, NewTable, Undecided> value;

    static ContinuationVerdict continuation(bool dropRepeatedHeader) {
        return {Continuation{dropRepeatedHeader}};
    }
    static ContinuationVerdict newTable() { return {NewTable{}}; }
    static ContinuationVerdict undecided() { return {Undecided{}}; }

    friend bool operator==(const ContinuationVerdict&, const ContinuationVerdict&) = default;
};

namespace CrossPageRules {

// Whether `next`, the first table of a page, continues `previous`, the last
// table of the page before. startsNearTop: `next` begins in the top quarter of
// its page. Tables on pages that do not follow each other, and section tables
// (a column role read from a section heading), are tables of their own; a
// different column count, or a table starting lower down, leaves it undecided.
ContinuationVerdict continuationVerdict(const ExtractedTable& previous, const ExtractedTable& next,
                                        bool startsNearTop);

// `previous` with the rows of `next` appended, and the header rows `next`
// repeats left out when dropRepeatedHeader is true (at least one row). The id,
// box and header-row count are those of `previous`; pages are both tables'
// pages in order. Geometry, spans, column roles, header confidence and switched-
// off rules are left for the caller to set. A caller that no longer needs
// the tables moves them in, so that a table continued over many pages is not
// copied again at every page, nor the rows of each page added to it.
ExtractedTable mergeContinuation(ExtractedTable previous, ExtractedTable next,
                                 bool dropRepeatedHeader);

} // namespace CrossPageRules

} // namespace vx
