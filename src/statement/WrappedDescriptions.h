#pragma once

// Descriptions that a fixed-width printer wrapped inside their words. Some
// statements print a long reference over several lines of the description
// column and cut it wherever a line is full ("...AXI62CB38778408016E" over
// "9BD0975D4A3513C8/09/05/2026"), or after a hyphen inside it: the pieces are
// one word and join without a space. Everywhere else a line break reads as a
// space, as it does in a description wrapped at its spaces.
//
// A column cuts its words when a line that fills it to its edge ends inside a
// run of text wider than the column itself: no wrap at spaces could have kept
// that run on one line, so the printer cut it. In such a column the line
// under a line continues its word where the break falls inside a run wider
// than the column again, the line above reaching the edge within a
// character's width (the widest a character of its face can be), or where
// the break falls at a hyphen inside a word ("27-" over "JUN-26", "--3187"
// at the edge over "-NEFT"), as such printers also break after hyphens. A
// line that fills the column before a word it could have moved down whole
// was wrapped at a space. The edge is measured from the
// page: on each page, the column's left plus the extent of its widest line
// on any page, so that a page whose lines all end short has none at the edge.
//
// Read while Rule::cutWordWraps is on.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/Table.h"

namespace vx::WrappedDescriptions {

// One printed line of a cell: its text and where it stands on its page.
struct PrintedLine {
    std::string text;
    int page = 0;
    double left = 0;
    double right = 0;
    double characterWidth = 0; // the average advance of its characters
    double firstWordWidth = 0;
    double lastWordWidth = 0;
};

// The fragments of one cell as printed lines, top to bottom, each read left to
// right. A fragment whose box is not finite belongs to no line.
std::vector<PrintedLine> printedLines(const std::vector<TextFragment>& fragments);

// The lines' texts joined with one space each.
std::string joinedWithSpaces(const std::vector<PrintedLine>& lines);

// How one column of a table wraps its text.
class ColumnWraps {
public:
    // The column's lines in the rows from `firstRow` on. A row's first line
    // follows the last line of the row above when the row holds text in this
    // column alone, as a wrapped description's continuation line does.
    ColumnWraps(const ExtractedTable& table, int column, int firstRow);

    // Whether some line of the column was cut inside a word (false while the
    // rule is off).
    bool cutsWords() const { return cutsWords_; }
    // Whether the line below continues the word the line above ends in.
    bool continuesWord(const PrintedLine& above, const PrintedLine& below) const;
    // The lines joined: with a space, or none where a line continues a word.
    std::string joined(const std::vector<PrintedLine>& lines) const;

private:
    bool reachesEdge(const PrintedLine& line) const;
    bool cutInsideWideRun(const PrintedLine& above, const PrintedLine& below) const;

    std::map<int, double> lefts_; // the column's left on each page
    double width_ = 0;            // the widest line's extent from the column's left
    bool cutsWords_ = false;
};

} // namespace vx::WrappedDescriptions
