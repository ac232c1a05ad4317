#pragma once

// The summary figures a statement prints apart from its transaction table: the
// opening and closing balances and the totals of money in and money out. They
// are read from the text lines of the pages, so that the transactions taken from
// the tables can be checked against them.
//
// With Rule::summaryLabelsAnyCase labels are compared lower-cased, and with
// Rule::interestOnPurchasesApart "purchases" is not read where it stands in an
// interest line.
// A closing balance line with the totals of money out and in before its
// balance, which the opening balance proves, gives all three
// (Rule::closingRowTotals).

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/Document.h"
#include "core/Json.h"

namespace vx {

// Every figure is the magnitude of the printed amount; a figure not found is absent.
struct PrintedTotals {
    std::optional<double> opening;
    std::optional<double> closing;
    std::optional<double> credits;
    std::optional<double> debits;

    friend bool operator==(const PrintedTotals&, const PrintedTotals&) = default;
};

void to_json(Json& json, const PrintedTotals& totals);
void from_json(const Json& json, PrintedTotals& totals);

namespace StatementExtractor {

// Decides whether a fragment belongs to the line that `lineStart` began.
using SameLineTest = std::function<bool(const TextFragment& lineStart, const TextFragment& next)>;

// The fragments' texts as lines from top to bottom: taken in order of vertical
// centre, each fragment joins the line before when the test accepts it against
// that line's first fragment; each line reads left to right, its texts joined
// by single spaces.
std::vector<std::string> fragmentLines(std::vector<const TextFragment*> fragments,
                                       const SameLineTest& sameLine);

// A text line with the vertical centre of its first fragment.
struct PlacedLine {
    double y = 0;
    std::string text;
};

// As fragmentLines, each line with where it stands.
std::vector<PlacedLine> placedFragmentLines(std::vector<const TextFragment*> fragments,
                                            const SameLineTest& sameLine);

// As pageTextLines, each line with where it stands.
std::vector<PlacedLine> placedPageTextLines(const Page& page);

// As placedPageTextLines, and after each row of figures printed side by side
// under their labels, a line of each label with its figure ("Opening Balance
// 17,706.01"), so that the labels find the figures below them as they find
// those beside them (Rule::figuresUnderLabels).
std::vector<PlacedLine> placedFigureLines(const Page& page);

// The page's text lines from top to bottom, watermarks left out. Fragments whose
// vertical centres lie within half the smaller height of the line's first
// fragment share its line; each line reads left to right.
std::vector<std::string> pageTextLines(const Page& page);

// The magnitude of the first amount (two decimals, optionally grouped) printed
// within 60 characters after one of the labels. Lines are searched in order and,
// within a line, labels in order; only the first occurrence of a label in a line
// counts. Rates ("2.50%") are not amounts. An empty label list finds nothing.
std::optional<double> findLabelledAmount(const std::vector<std::string>& labels,
                                         const std::vector<std::string>& lines);

// The four figures under the fixed English, French, Dutch and German labels.
PrintedTotals findPrintedTotals(const std::vector<std::string>& lines);

} // namespace StatementExtractor

} // namespace vx
