/*
 * Draws a fixed list of transactions on one page in the layout a template describes and returns
 * the PDF bytes. The template places things as fractions of the page measured from its top left,
 * while the page is drawn in points from its foot, so write() turns vertical positions over as it
 * goes. It draws the anchors first, then the summary if the template has a box for it, then the
 * headings and rows. The summary totals and the running balance come from the same entries, so
 * they agree.
 */
#include "TemplateStatement.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "ingest/PdfWriter.h"
#include "platform/base/Error.h"
#include "statementpdf/PdfText.h"

namespace vx::TemplateStatement {

namespace {

using StatementPdf::detail::Face;
using StatementPdf::detail::PageContent;
using StatementPdf::detail::textWidthOf;

// Type size and distance between row baselines, both in points.
constexpr double tableSize = 9;
constexpr double rowStep = 14;

struct Entry {
    int day;
    const char* description;
    std::int64_t cents; // money out negative
};

// Money in adds up to 242412 cents and money out to 110115. The sign picks the debit or credit
// column, and a zero amount would leave both blank. The rows are printed in this order, so the
// days should rise.
constexpr std::array<Entry, 8> entries{{
    {2, "Card payment Corner Grocer", -2345},
    {4, "Salary Arden Logistics", 241000},
    {7, "Direct debit Northfield Energy", -8650},
    {11, "Transfer to savings", -20000},
    {15, "Card payment Rail Tickets", -4120},
    {18, "Refund Online Books", 1299},
    {22, "Standing order Rent", -75000},
    {27, "Interest paid", 113},
}};
constexpr std::int64_t openingCents = 152040;
constexpr int year = 2026;
constexpr int month = 3;

// Reads the format as runs of one repeated character. The run's length picks the form:
// "dd/MM/yyyy" gives "02/03/2026" for day 2, and "d MMM yy" gives "2 Mar 26". Characters other
// than d, M and y are copied as they stand.
std::string dateText(const std::string& format, int day) {
    static const std::array<const char*, 12> months{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::string out;
    // Room for a four-digit year and the closing null.
    char buffer[8];
    for (std::size_t i = 0; i < format.size();) {
        std::size_t run = 1;
        while (i + run < format.size() && format[i + run] == format[i])
            ++run;
        const char c = format[i];
        if (c == 'd') {
            std::snprintf(buffer, sizeof buffer, run >= 2 ? "%02d" : "%d", day);
            out += buffer;
        } else if (c == 'M' && run >= 3) {
            out += months[month - 1];
        } else if (c == 'M') {
            std::snprintf(buffer, sizeof buffer, run >= 2 ? "%02d" : "%d", month);
            out += buffer;
        } else if (c == 'y') {
            std::snprintf(buffer, sizeof buffer, "%d", run >= 4 ? year : year % 100);
            out += buffer;
        } else {
            out.append(run, c);
        }
        i += run;
    }
    return out;
}

// Writes cents with the template's separators: -2345 gives "-23.45" and 241000 gives "2,410.00"
// with a comma and a point. The sign is set apart first, so that division and remainder work on a
// positive number.
std::string moneyText(std::int64_t cents, const TemplateNumberConfig& numbers) {
    const auto magnitude = std::llabs(cents);
    std::string whole = std::to_string(magnitude / 100);
    // Works from the right, so an insertion does not shift the places still to come: "1234567"
    // becomes "1234,567", then "1,234,567".
    for (int at = static_cast<int>(whole.size()) - 3; at > 0; at -= 3)
        whole.insert(static_cast<std::size_t>(at), numbers.groupingSeparator);
    char fraction[4];
    std::snprintf(fraction, sizeof fraction, "%02lld", static_cast<long long>(magnitude % 100));
    return (cents < 0 ? "-" : "") + whole + numbers.decimalSeparator + fraction;
}

} // namespace

std::string write(const StatementTemplate& statementTemplate) {
    const auto& matching = statementTemplate.matching;
    // Without a page size the page is letter, and so is a size other than "a4".
    const auto size = matching.pageGeometry && matching.pageGeometry->pageSize
                          ? *matching.pageGeometry->pageSize
                          : std::string("letter");
    const double width = size == "a4" ? 595 : 612;
    const double height = size == "a4" ? 842 : 792;
    const auto& furniture = statementTemplate.furniture;
    if (!furniture.headerTop)
        throw Error("the template gives no header line");

    PageContent page;
    // Anchors: set bold, as wide as their box, resting on its foot.
    for (const auto& anchor : matching.anchors) {
        // A pattern has no text of its own to print, and only one page is written.
        if (anchor.isRegex || anchor.pageIndex != 0)
            throw Error("the template's anchors are not plain texts of the first page");
        // Text width grows in proportion to type size, so the box's width divided by the width at
        // one point gives the size that fills it. A box 122.4 points wide and a text 6.12 wide at
        // one point give size 20.
        const double points = anchor.bbox.width() * width / textWidthOf(anchor.text, Face::bold, 1);
        // The baseline is raised by about the depth of the descenders, so that these, not the
        // baseline, touch the box's foot.
        const double baseline = height - anchor.bbox.maxY * height + 0.21 * points;
        page.text(anchor.text, anchor.bbox.minX * width, baseline, Face::bold, points);
    }

    std::int64_t credits = 0, debits = 0, balance = openingCents;
    for (const auto& entry : entries)
        (entry.cents < 0 ? debits : credits) += std::llabs(entry.cents);
    // 152040 + 242412 - 110115 = 284337, which is also the balance the last row prints.
    const std::int64_t closing = openingCents + credits - debits;
    if (statementTemplate.summary && statementTemplate.summary->bbox) {
        const auto& summary = *statementTemplate.summary;
        const auto& box = summary.bbox;
        std::vector<std::pair<std::string, std::int64_t>> lines;
        // The first label of a list is used. Opening and closing lines have a default wording, but
        // a total without a label is left out.
        lines.emplace_back(summary.openingBalanceLabels.empty() ? "Opening balance"
                                                                : summary.openingBalanceLabels[0],
                           openingCents);
        if (!summary.creditTotalLabels.empty())
            lines.emplace_back(summary.creditTotalLabels[0], credits);
        if (!summary.debitTotalLabels.empty())
            lines.emplace_back(summary.debitTotalLabels[0], debits);
        lines.emplace_back(summary.closingBalanceLabels.empty() ? "Closing balance"
                                                                : summary.closingBalanceLabels[0],
                           closing);
        double y = height - box->minY * height - tableSize - 2;
        for (const auto& [label, cents] : lines) {
            page.text(label, box->minX * width + 4, y, Face::regular, tableSize);
            page.rightAligned(moneyText(cents, statementTemplate.numberConfig),
                              box->minX * width + 0.4 * box->width() * width, y, Face::regular,
                              tableSize);
            y -= tableSize + 3;
        }
    }

    // The header line, centred on the template's line, then one row per entry.
    const auto place = [&](const TemplateColumn& column, const std::string& text, double y,
                           Face face) {
        // Text is set a little inside the column's edge, on the side it is aligned to.
        const bool right = column.alignment == ColumnAlignment::right;
        if (right)
            page.rightAligned(text, column.xEnd() * width - 3, y, face, tableSize);
        else
            page.text(text, column.xStart() * width + 2, y, face, tableSize);
    };
    // The baseline goes 2.7 points below the template's line, which brings the middle of the
    // letters near it.
    double y = height - *furniture.headerTop * height - tableSize * 0.3;
    for (const auto& column : statementTemplate.columns)
        place(column, column.name, y, Face::bold);
    const auto& numbers = statementTemplate.numberConfig;
    // Turns the sign in a single amount column only: the salary then prints as "-2,410.00". Debit
    // and credit columns print no sign.
    const bool creditNegative = numbers.signConvention == NumberSignConvention::creditNegative;
    for (const auto& entry : entries) {
        y -= rowStep;
        // Added before the columns are drawn, so the balance is the one after the entry: the first
        // row shows 149695 cents.
        balance += entry.cents;
        for (const auto& column : statementTemplate.columns) {
            std::string text;
            switch (column.role) {
            case ColumnRole::date:
                text = dateText(statementTemplate.dateConfig.format, entry.day);
                break;
            case ColumnRole::description:
                text = entry.description;
                break;
            case ColumnRole::debit:
                text = entry.cents < 0 ? moneyText(-entry.cents, numbers) : "";
                break;
            case ColumnRole::credit:
                text = entry.cents > 0 ? moneyText(entry.cents, numbers) : "";
                break;
            case ColumnRole::amount:
                text = moneyText(creditNegative ? -entry.cents : entry.cents, numbers);
                break;
            case ColumnRole::balance:
                text = moneyText(balance, numbers);
                break;
            // A column of another role keeps its heading but has empty cells.
            default:
                break;
            }
            if (!text.empty())
                place(column, text, y, Face::regular);
        }
    }

    testing::PdfWriter writer;
    const auto frame = StatementPdf::detail::addPageFrame(writer);
    writer.addPage(page.stream(), frame.resources,
                   "[0 0 " + StatementPdf::detail::number(width) + " " +
                       StatementPdf::detail::number(height) + "]");
    return writer.build();
}

} // namespace vx::TemplateStatement
