#pragma once

// Many statements print a transaction over several lines and its amounts on
// the last one: the date and the first words of the description stand above,
// the rest of the description and the money below. Read line by line, the
// upper lines look like the wrapped end of the transaction before. This pass
// finds tables printed that way and joins each transaction's lines into the
// row of its amounts, so that every later stage reads one row per transaction.
//
// The layout is told from the table itself, never from its bank: a line that
// opens with a printed date and has no amounts, followed by an undated line
// with the amounts; and, where rows are spaced, text lines that sit closer to
// the amount line below them than to the one above.
//
// A payment-type code printed on a line without amounts, and not on the
// amount line below it, opens a transaction just as a printed date does.

#include "core/Table.h"

namespace vx::StatementRules {

struct AmountLineJoin {
    ExtractedTable table;
    int joinedRows = 0; // lines moved into the amount line below them; 0 when unchanged

    friend bool operator==(const AmountLineJoin&, const AmountLineJoin&) = default;
};

// Joins the text lines above each amount line of a table that prints its
// amounts on the last line of a transaction. Other tables, and tables without
// a statement layout, come back unchanged.
AmountLineJoin joinLinesAboveAmounts(ExtractedTable table);

} // namespace vx::StatementRules
