#include "statement/SummaryCompletion.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "GridFixture.h"
#include "core/RuleSwitch.h"
#include "statement/TransactionExtraction.h"

namespace vx {
namespace {

using namespace StatementExtractor;
using testing::gridTable;
using testing::paidOutPaidIn;
using R = ColumnRole;
using Grid = std::vector<std::vector<std::string>>;

Grid withClosing(std::optional<std::string> closing) {
    Grid rows{{"Date", "Description", "Paid out", "Paid in", "Balance"},
              {"01/03/2024", "Opening balance", "", "", "100.00"},
              {"02/03/2024", "Shop", "30.00", "", "70.00"},
              {"03/03/2024", "Wages", "", "50.00", "120.00"}};
    if (closing)
        rows.push_back({"04/03/2024", "Closing balance", "", "", *closing});
    return rows;
}

StatementSummary summaryOf(const Grid& rows, const std::vector<R>& roles = paidOutPaidIn) {
    return extractTransactions({gridTable(rows, 1, roles)}, false, {}, std::nullopt, false);
}

TEST(SummaryCompletion, ReconcilesFromOpeningToClosing) {
    EXPECT_EQ(summaryOf(withClosing("120.00")).reconciles, true);
    // A statement whose printed closing balance the amounts do not reach.
    const auto broken = summaryOf(withClosing("119.99"));
    EXPECT_EQ(broken.reconciles, false);
    EXPECT_EQ(broken.closingBalance, 119.99);
    // Without a closing line the last balance closes the statement.
    EXPECT_EQ(summaryOf(withClosing(std::nullopt)).reconciles, true);

    auto noOpening = withClosing("120.00");
    noOpening.erase(noOpening.begin() + 1);
    EXPECT_EQ(summaryOf(noOpening).reconciles, std::nullopt);

    auto lastWithoutBalance = withClosing(std::nullopt);
    lastWithoutBalance.back().back() = "";
    EXPECT_EQ(summaryOf(lastWithoutBalance).reconciles, std::nullopt);
}

// A balance misread by OCR is settled by the one reading of its characters
// that makes the chain hold; with repairs off it stays unconfirmed.
TEST(SummaryCompletion, RepairedReadingsAreConfirmed) {
    const Grid misread{{"Date", "Description", "Paid out", "Paid in", "Balance"},
                       {"01/03/2024", "Opening balance", "", "", "1,000.00"},
                       {"02/03/2024", "Shop", "30.00", "", "970.00"},
                       {"03/03/2024", "Wages", "", "50.00", "1,O20.00"},
                       {"04/03/2024", "Cafe", "20.00", "", "1,000.00"}};
    const auto summary = summaryOf(misread);
    ASSERT_EQ(summary.transactions.size(), 3u);
    ASSERT_EQ(summary.transactions[1].balance, 1020.00);
    ASSERT_EQ(summary.repairs.size(), 1u);
    EXPECT_EQ(summary.repairs[0].index, 1);
    EXPECT_TRUE(summary.repairs[0].isBalance);
    EXPECT_TRUE(summary.unconfirmed.empty());
    EXPECT_EQ(summary.reconciles, true);

    RuleSwitch::withRulesOff({Rule::chainRepair}, [&] {
        const auto off = summaryOf(misread);
        EXPECT_TRUE(off.repairs.empty());
        EXPECT_EQ(off.unconfirmed, std::vector<int>{1});
    });
}

TEST(SummaryCompletion, YearsCompletedFromThePeriod) {
    const Grid yearless{{"Date", "Description", "Amount"},
                        {"30 Dec", "Hotel", "120.00"},
                        {"05 Jan", "Train", "35.00"}};
    const auto table = gridTable(yearless, 1, std::vector{R::date, R::description, R::amount});
    const StatementDate::FoundPeriod period{{{2023, 12, 28}, {2024, 1, 27}},
                                            "28 December 2023 to 27 January 2024"};
    const auto summary = extractTransactions({table}, true, {}, period, false);
    ASSERT_EQ(summary.transactions.size(), 2u);
    const auto& first = summary.transactions[0];
    EXPECT_EQ(first.date, "2023-12-30");
    EXPECT_EQ(first.inferredDate, "2023-12-30");
    EXPECT_EQ(first.printedDate, "30 Dec");
    EXPECT_TRUE(first.dateYearInferred);
    EXPECT_EQ(first.periodSource, period.source);
    EXPECT_EQ(summary.transactions[1].date, "2024-01-05");
    EXPECT_EQ(summary.transactions[1].printedDate, "05 Jan");

    RuleSwitch::withRulesOff({Rule::yearInference}, [&] {
        const auto off = extractTransactions({table}, true, {}, period, false);
        EXPECT_EQ(off.transactions.at(0).date, "30 Dec");
        EXPECT_FALSE(off.transactions.at(0).dateYearInferred);
    });
    // Dates that do not fit the period keep their print.
    const StatementDate::FoundPeriod elsewhere{{{2023, 6, 1}, {2023, 6, 30}}, "June 2023"};
    EXPECT_EQ(extractTransactions({table}, true, {}, elsewhere, false).transactions.at(0).date,
              "30 Dec");
}

// A day-first date a scan read with a comma or space for a point is written
// with its points and its print is kept; month-first statements and dates that
// read already are left as they are.
TEST(SummaryCompletion, ScannedDatesGetTheirPointsBack) {
    const Grid scanned{{"Datum", "Text", "Betrag"},
                       {"04 11 2024", "Miete", "-500,00"},
                       {"15.06, 2024", "Gehalt", "2.000,00"},
                       {"05.11.2024", "Karte", "-20,00"}};
    const auto table = gridTable(scanned, 1, std::vector{R::date, R::description, R::amount});
    const auto read = [&](bool monthFirst) {
        std::vector<std::optional<std::string>> dates;
        for (const auto& transaction :
             extractTransactions({table}, false, {}, std::nullopt, monthFirst).transactions)
            dates.push_back(transaction.date);
        return dates;
    };
    using Dates = std::vector<std::optional<std::string>>;
    EXPECT_EQ(read(false), (Dates{"04.11.2024", "15.06.2024", "05.11.2024"}));
    const auto summary = extractTransactions({table}, false, {}, std::nullopt, false);
    EXPECT_EQ(summary.transactions.at(0).printedDate, "04 11 2024");
    const Dates printed{"04 11 2024", "15.06, 2024", "05.11.2024"};
    EXPECT_EQ(read(true), printed);
    RuleSwitch::withRulesOff({Rule::scannedDatePoints}, [&] { EXPECT_EQ(read(false), printed); });
}

// A date whose marks a recogniser misread (a slash read as a "1", a space put
// beside the slash) is read in the shape of the statement's other dates when
// it then falls between the dates around it. A date that would break the
// order, and any date of a typeset row, stays as printed.
TEST(SummaryCompletion, RecognisedDatesGetTheirMarksBackWhereTheOrderProvesThem) {
    const Grid rows{{"Date", "Description", "Amount"}, {"06/07", "Bakery", "4.20"},
                    {"07107", "Cafe", "3.10"},         {"13/07", "Market", "7.00"},
                    {"21 /07", "Transit", "11.90"},    {"22/07", "Bazaar", "2.71"},
                    {"29107", "Grocer", "6.10"},       {"23/07", "Pantry", "8.50"}};
    const auto read = [&rows](bool recognised) {
        auto table = gridTable(rows, 1, std::vector{R::date, R::description, R::amount});
        for (auto& row : table.rows)
            for (auto& cell : row)
                for (auto& fragment : cell.fragments)
                    fragment.provenance.source =
                        recognised ? TextSource::ocr : TextSource::textLayer;
        std::vector<std::optional<std::string>> dates;
        for (const auto& transaction :
             extractTransactions({table}, false, {}, std::nullopt, false).transactions) {
            dates.push_back(transaction.date);
            EXPECT_EQ(transaction.printedDate, transaction.date);
        }
        return dates;
    };
    using Dates = std::vector<std::optional<std::string>>;
    const Dates asPrinted{"06/07", "07107", "13/07", "21 /07", "22/07", "29107", "23/07"};
    EXPECT_EQ(read(true), (Dates{"06/07", "07/07", "13/07", "21/07", "22/07", "29107", "23/07"}));
    EXPECT_EQ(read(false), asPrinted);
    RuleSwitch::withRulesOff({Rule::ocrDateMarks}, [&] { EXPECT_EQ(read(true), asPrinted); });
}

TEST(SummaryCompletion, TableEntriesOnlyForStatementTables) {
    const auto statement = gridTable(withClosing("120.00"), 1, paidOutPaidIn);
    const auto european = gridTable({{"Date", "Description", "Amount", "Balance"},
                                     {"01.02.2024", "Shop", "1.234,56", "2.000,00"}},
                                    1, std::vector{R::date, R::description, R::amount, R::balance});
    const auto prose = gridTable({{"Dear customer", "Thank you"}, {"We", "Regards"}}, 0);
    const std::vector<ExtractedTable> tables{statement, prose, european};
    const auto entries = statementTableEntries(tables);
    ASSERT_EQ(entries.size(), 2u);
    // Nothing to unstack: the entries read the tables they were made from.
    EXPECT_EQ(&entries[0].table(), &tables[0]);
    EXPECT_EQ(&entries[1].table(), &tables[2]);
    EXPECT_EQ(entries[0].roles, paidOutPaidIn);
    EXPECT_EQ(entries[0].firstDataRow, 1);
    EXPECT_FALSE(entries[0].dotThousands);
    EXPECT_TRUE(entries[1].dotThousands);
}

} // namespace
} // namespace vx
