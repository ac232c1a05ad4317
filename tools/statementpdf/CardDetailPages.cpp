/*
 * Writes a card statement as a PDF: a first page of dues and account figures, then pages of detail
 * with payments and credits, new charges by card member, fees and interest. DetailWriter draws on
 * the last page at a cursor that moves down, and starts a new page when the next lines would not
 * fit. Entries hold money from the holder's side, charges below zero and payments above, and the
 * detail prints them with the sign turned. The pages are laid out twice, because their running
 * lines print a page count known only after the first pass.
 */
#include "statementpdf/CardDetailPages.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "ingest/PdfWriter.h"
#include "statementpdf/PdfText.h"
#include "statementpdf/StatementPdf.h"

namespace vx::StatementPdf::detail {

namespace {

constexpr double fontSize = 9;
// The unit of line() and room(). From firstLine down to lowestLine there are 644 points, which is
// 56 of these steps.
constexpr double pitch = 11.5;
constexpr double firstLine = 716;
constexpr double lowestLine = 72;
// Below lowestLine, so the note on continuation has its place even when the detail fills the page.
constexpr double continuedLine = 56;

// Left edges of the detail's columns, and the right edge of its amounts.
constexpr double dateX = 50;
constexpr double headingX = 58;
constexpr double memberHeadingX = 79;
constexpr double descriptionX = 101; // of a new charge; the card member's name elsewhere
constexpr double sectionDescriptionX = 231;
constexpr double locationX = 299;
constexpr double stateX = 404;
constexpr double amountRight = 555;

// "$1,234.56", "-$10.00".
std::string dollars(std::int64_t cents) {
    // The magnitude is formatted alone, so that the minus stands before the dollar sign. Zero gets
    // no minus, even where a caller negates it.
    return (cents < 0 ? "-$" : "$") + numberText(std::llabs(cents), NumberStyle::english);
}

// An empty section marks a new charge, which is why sumOf() with "" adds up the charges.
bool isCharge(const Entry& entry) {
    return entry.section.empty();
}

// Keeps the entries' own sign, so callers negate the result for print. Without a member it covers
// the whole section.
std::int64_t sumOf(const LaidOutStatement& statement, std::string_view section,
                   std::optional<std::size_t> member = std::nullopt) {
    std::int64_t sum = 0;
    for (const auto& entry : statement.entries)
        if (entry.section == section && (!member || entry.member == *member))
            sum += entry.amountCents;
    return sum;
}

// Counts money in from any named section, payments included. A caller that wants credits alone
// must take the payments off. A charge with an amount above zero is not counted.
std::int64_t creditsOf(const LaidOutStatement& statement, std::size_t member) {
    std::int64_t sum = 0;
    for (const auto& entry : statement.entries)
        if (!isCharge(entry) && entry.amountCents > 0 && entry.member == member)
            sum += entry.amountCents;
    return sum;
}

// The pages as they are written, top to bottom; `pages` is the count the
// running lines print (0 while counting).
class DetailWriter {
public:
    // entryPages_ gets one pair per entry at once, so an entry's index finds its pages whatever
    // order the sections are written in.
    DetailWriter(const LaidOutStatement& statement, int pages)
        : statement_(statement)
        , pageCount_(pages)
        , entryPages_(statement.entries.size()) {}

    // The pages (from 1) of each entry's first and last line, once written.
    const std::vector<std::pair<int, int>>& entryPages() const { return entryPages_; }

    // Call once per writer: the pages are moved out at the end, while the entry positions stay
    // behind for entryPages().
    std::vector<PageContent> write() {
        writeFirstPage();
        newPage();
        writeSummary("Payments and Credits", true);
        line(2);
        text("Detail", headingX, Face::bold, 10);
        text("*Indicates posting date", headingX + 60, Face::regular, 8);
        line();
        writeSection("Payments");
        writeSection("Credits");
        // A wider gap under the detail of payments and credits than under a
        // summary, as such statements print it.
        line(2);
        writeSummary("New Charges", false);
        line();
        text("Detail", headingX, Face::bold, 10);
        line();
        writeCharges();
        line();
        writeSection("Fees");
        writeTotal("Total Fees for this Period", -sumOf(statement_, "Fees"));
        line();
        writeInterest();
        return std::move(pages_);
    }

private:
    // Needs a statement whose layout has a cardDetail.
    const CardDetail& detail() const { return *statement_.layout.cardDetail; }

    // Checks the index an entry carries, so a wrong one ends in InvalidStatement and not in a read
    // past the list.
    const CardMember& member(const Entry& entry) const {
        if (entry.member >= detail().members.size())
            throw InvalidStatement("an entry names a card member the statement does not have");
        return detail().members[entry.member];
    }

    // The page is added before its running lines are written, so the size of the list is already
    // its number, counted from 1.
    void newPage() {
        pages_.emplace_back(Letters::unicode);
        writeRunningLines(pages_.back(), statement_.bankName, statement_.accountNumber,
                          statement_.footerText, static_cast<int>(pages_.size()), pageCount_);
        y_ = firstLine;
    }

    // Draws at the cursor without moving it. Several calls thus fill the columns of one line, and
    // line() must follow before the next.
    void text(std::string_view value, double x, Face face = Face::regular, double size = fontSize) {
        pages_.back().text(value, x, y_, face, size);
    }
    void right(std::string_view value, double edge = amountRight, Face face = Face::regular) {
        pages_.back().rightAligned(value, edge, y_, face, fontSize);
    }
    // Takes fractions for wider or tighter gaps: 1.2 lines are 13.8 points. The cursor falls
    // because heights are measured from the page's foot.
    void line(double lines = 1) { y_ -= pitch * lines; }

    // Room for `lines` more lines of the detail, else the page ends here and
    // the detail continues on the next one under its amount heading.
    void room(int lines) {
        // With the cursor at 100, two lines end at 77 and fit, while three would end at 65.5,
        // under the limit of 72, and turn the page.
        if (y_ - pitch * lines >= lowestLine)
            return;
        const double at = y_;
        y_ = continuedLine;
        right("Continued on next page");
        y_ = at;
        newPage();
        text("Detail Continued", headingX, Face::bold, 10);
        line(1.5);
        right("Amount", amountRight, Face::bold);
        line(1.2);
        // The continued heading takes 2.7 lines, which leaves room for 53. A larger request would
        // not fit the next page either, so it throws.
        if (y_ - pitch * lines < lowestLine)
            throw InvalidStatement("an entry does not fit a page");
    }

    // Room for an entry of `lines` lines: all of them, or only its first
    // where the page may end inside an entry.
    void roomForEntry(int lines) { room(detail().rowsSplitAtPageBreaks ? 1 : lines); }

    void writeSecondLine(const Entry& entry, double x) {
        if (entry.secondLine.empty())
            return;
        // Does nothing when roomForEntry() has already reserved both lines. Where rows may split,
        // this is the call that can carry the second line over to a new page.
        room(1);
        text(entry.secondLine, x);
        line();
    }

    void writeFirstPage() {
        newPage();
        const auto& card = detail();
        // Charges and fees are negated here, as the figures below print them with a plus sign in
        // front.
        const auto charges = -sumOf(statement_, "");
        const auto fees = -sumOf(statement_, "Fees");
        std::int64_t credits = 0;
        for (std::size_t m = 0; m < card.members.size(); ++m)
            credits += creditsOf(statement_, m);
        const std::int64_t closing = closingCents(statement_);
        text("Card statement", dateX, Face::bold, 14);
        line(1.8);
        text(statement_.accountHolder, dateX, Face::regular, 10);
        line(1.2);
        text("Closing Date " + card.closingDate, dateX, Face::regular, 10);
        line(1.2);
        text("Account Ending " + statement_.accountNumber, dateX, Face::regular, 10);
        line(2.5);
        const double top = y_;
        const std::vector<std::pair<std::string, std::string>> dues{
            {"New Balance", dollars(closing)},
            {"Minimum Payment Due", "$35.00"},
            {"Payment Due Date", card.paymentDueDate}};
        for (const auto& [label, value] : dues) {
            text(label, dateX);
            right(value, 290);
            line(1.6);
        }
        // Back to the height of the first due, so that the account summary stands beside the dues
        // and not under them.
        y_ = top;
        text("Account Summary", 330, Face::bold, 10);
        line(1.4);
        // summaryOffCents changes the printed previous balance alone; the other figures here do
        // not take it in.
        const std::vector<std::pair<std::string, std::string>> figures{
            {"Previous Balance", dollars(statement_.openingCents + card.summaryOffCents)},
            {"Payments/Credits", dollars(-credits)},
            {"New Charges", "+" + dollars(charges)},
            {"Fees", "+" + dollars(fees)},
            {"Interest Charged", "+$0.00"},
            {"New Balance", dollars(closing)},
            {"Credit Limit", dollars(card.creditLimitCents)},
            {"Available Credit", dollars(card.creditLimitCents - closing)}};
        for (const auto& [label, value] : figures) {
            text(label, 330);
            right(value, 562);
            // The wider gap sets the credit limit figures apart from the sum above them.
            line(label == "New Balance" ? 2 : 1.2);
        }
    }

    // A group's summary: each card member's subtotal, then the group's total.
    void writeSummary(std::string_view title, bool credits) {
        text(title, headingX, Face::bold, 10);
        line(1.4);
        text("Summary", headingX, Face::bold, 10);
        line(1.2);
        right("Total", amountRight, Face::bold);
        line(1.2);
        std::int64_t total = 0;
        // Payments get one line for all members, so the total starts from them and the member rows
        // below leave them out. With one member, a payment of 10000 cents and a credit of 2500
        // print as "-$100.00" and "-$25.00", and the total as "-$125.00".
        if (credits) {
            const auto payments = sumOf(statement_, "Payments");
            text("Payments", dateX);
            right(dollars(-payments));
            line(1.2);
            // Has no amount of its own: it heads the member rows, which are indented by 8 points
            // under it.
            text("Credits", dateX);
            line(1.2);
            total += payments;
        }
        for (std::size_t m = 0; m < detail().members.size(); ++m) {
            const auto& holder = detail().members[m];
            // creditsOf() includes payments, which are already in the total, so they are taken off
            // here to avoid counting them twice.
            const auto sum = credits ? creditsOf(statement_, m) - sumOf(statement_, "Payments", m)
                                     : sumOf(statement_, "", m);
            text(holder.name + " " + holder.cardEnding, credits ? dateX + 8 : dateX);
            right(dollars(-sum));
            line(1.2);
            total += sum;
        }
        writeTotal(credits ? "Total Payments and Credits" : "Total New Charges", -total);
    }

    // Expects the amount with the sign it is to be printed with, unlike the sums that sumOf()
    // returns.
    void writeTotal(std::string_view label, std::int64_t cents) {
        text(label, dateX);
        right(dollars(cents));
        line(1.4);
    }

    // The entries of a section with the card member's name in a column of
    // their own, under a heading line that names the section and the amount.
    void writeSection(std::string_view section) {
        // The heading waits for the first matching entry, so a section without entries prints
        // nothing.
        bool headed = false;
        for (std::size_t index = 0; index < statement_.entries.size(); ++index) {
            const Entry& entry = statement_.entries[index];
            if (entry.section != section)
                continue;
            const int lines = entry.secondLine.empty() ? 1 : 2;
            if (!headed) {
                // Asks for the heading and the whole first entry together. The heading of payments
                // or credits takes 1.2 of the two extra lines, so it is not left alone at the foot
                // of a page.
                room(lines + 2);
                text(section, section == "Fees" ? headingX : dateX, Face::bold,
                     section == "Fees" ? 10 : fontSize);
                if (section == "Fees")
                    line(2.2);
                right("Amount", amountRight, Face::bold);
                line(1.2);
                headed = true;
            }
            roomForEntry(lines);
            // Noted only after roomForEntry(), which may have started a new page.
            entryPages_[index].first = static_cast<int>(pages_.size());
            // The star refers to the note on posting dates beside the "Detail" heading.
            text(entry.date + (entry.amountCents > 0 && section == "Payments" ? "*" : ""), dateX);
            text(member(entry).name, descriptionX);
            text(entry.description, sectionDescriptionX);
            right(dollars(-entry.amountCents));
            line();
            writeSecondLine(entry, sectionDescriptionX);
            // Differs from the first page when the second line was carried over.
            entryPages_[index].second = static_cast<int>(pages_.size());
        }
    }

    // The new charges, under each card member's name and card number.
    void writeCharges() {
        // Empty at the start, so the first charge gets a heading too. Only neighbours are
        // compared: charges of members A, B, A print three headings, so entries should come
        // grouped by member.
        std::optional<std::size_t> current;
        for (std::size_t index = 0; index < statement_.entries.size(); ++index) {
            const Entry& entry = statement_.entries[index];
            if (!isCharge(entry))
                continue;
            const int lines = entry.secondLine.empty() ? 1 : 2;
            if (entry.member != current) {
                // The gap and heading take up to 3.6 lines, so the four extra lines keep them on
                // one page with the first charge.
                room(lines + 4);
                if (current)
                    line(0.3);
                const auto& holder = member(entry);
                text(holder.name, memberHeadingX);
                line(0.9);
                text("Card Ending " + holder.cardEnding, memberHeadingX);
                line(1.2);
                right("Amount", amountRight, Face::bold);
                line(1.2);
                current = entry.member;
            }
            roomForEntry(lines);
            entryPages_[index].first = static_cast<int>(pages_.size());
            text(entry.date, dateX);
            text(entry.description, descriptionX);
            // Up to two locations are printed, each in its own column; further ones are left out.
            if (!entry.locations.empty())
                text(entry.locations.front(), locationX);
            if (entry.locations.size() > 1)
                text(entry.locations[1], stateX);
            right(dollars(-entry.amountCents));
            line();
            writeSecondLine(entry, descriptionX);
            entryPages_[index].second = static_cast<int>(pages_.size());
        }
    }

    // The interest charged (none) and the table of its rates: dated rows of
    // rates and balances that are no transactions.
    void writeInterest() {
        room(12);
        text("Interest Charged", headingX, Face::bold, 10);
        line(2.2);
        right("Amount", amountRight, Face::bold);
        line(1.4);
        // Agrees with the "+$0.00" of interest printed on the first page.
        writeTotal("Total Interest Charged for this Period", 0);
        line();
        text("Interest Charge Calculation", headingX, Face::bold, 10);
        line(1.4);
        // The column headings are stacked over three lines. At 340, for example, they read
        // "Annual", "Percentage", "Rate" downwards, so the left edges must stay equal.
        text("Transactions Dated", 250);
        text("Annual", 340);
        text("Balance", 420);
        text("Interest", 505);
        line(0.9);
        text("Percentage", 340);
        text("Subject to", 420);
        text("Charge", 505);
        line(0.9);
        text("From", 250);
        text("To", 300);
        text("Rate", 340);
        text("Interest Rate", 420);
        line(1.4);
        // These rows look like dated entries but come from none, so they leave no trace in
        // entryPages_.
        for (const auto& [kind, rate] : std::vector<std::pair<std::string, std::string>>{
                 {"Purchases", "19.49% (v)"}, {"Cash Advances", "29.49% (v)"}}) {
            text(kind, dateX);
            text("01/26/2016", 250);
            text(rate, 340);
            right("$0.00", 470);
            right("$0.00");
            line(1.2);
        }
        text("Total", dateX);
        right("$0.00");
    }

    // Held by reference, so the statement must outlive the writer.
    const LaidOutStatement& statement_;
    int pageCount_;
    std::vector<PageContent> pages_;
    // Pages by entry index. A pair stays at 0, 0 until its entry is written, and for good if the
    // entry's section is not one that write() prints.
    std::vector<std::pair<int, int>> entryPages_;
    // Baseline of the next text, in points above the page's foot.
    double y_ = firstLine;
};

} // namespace

// Each pass needs a writer of its own, since a writer gives its pages away. The page count goes
// only into the running lines and does not move the cursor, so both passes break pages at the same
// places.
std::string writeCardDetail(const LaidOutStatement& statement) {
    const auto counted = DetailWriter(statement, 0).write();
    const auto pages = DetailWriter(statement, static_cast<int>(counted.size())).write();
    testing::PdfWriter writer;
    const auto frame = addPageFrame(writer, Letters::unicode);
    for (const auto& page : pages)
        writer.addPage(page.stream(), frame.resources, frame.mediaBox);
    return writer.build();
}

// Lays the statement out only to learn where entries fall and drops the pages. The count of 0 does
// no harm, as it does not affect the layout.
std::vector<std::pair<int, int>> cardDetailEntryPages(const LaidOutStatement& statement) {
    DetailWriter writer(statement, 0);
    writer.write();
    return writer.entryPages();
}

} // namespace vx::StatementPdf::detail
