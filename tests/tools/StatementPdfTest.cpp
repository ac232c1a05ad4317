#include <gtest/gtest.h>

#include "ingest/PDFTextLayerExtractor.h"
#include "platform/pdf/PdfDocument.h"
#include "statementpdf/PdfText.h"
#include "statementpdf/StatementLayouts.h"
#include "statementpdf/StatementPdf.h"

namespace vx::StatementPdf {
namespace {

struct MoneyCase {
    std::int64_t cents;
    std::string_view text;
};

TEST(StatementPdfMoney, IsGroupedWithTwoDecimals) {
    const MoneyCase cases[] = {{0, "0.00"},
                               {5, "0.05"},
                               {-5, "-0.05"},
                               {100'000, "1,000.00"},
                               {-123'456'789, "-1,234,567.89"},
                               {99'999, "999.99"}};
    for (const auto& [cents, text] : cases)
        EXPECT_EQ(formatMoney(cents), text) << cents;
}

TEST(StatementPdf, BalancesRunFromTheOpeningBalance) {
    Statement statement;
    statement.openingCents = 1'000;
    statement.transactions = {{"01 Jan 2026", "Pay in", 250}, {"02 Jan 2026", "Pay out", -1'500}};
    EXPECT_EQ(runningBalances(statement), (std::vector<std::int64_t>{1'250, -250}));
    EXPECT_EQ(closingCents(statement), -250);
    statement.transactions.clear();
    EXPECT_EQ(closingCents(statement), 1'000);
}

TEST(StatementPdf, RefusesWhatItCannotSet) {
    Statement statement = generatedStatement(3);
    statement.transactions[1].description = "Caf\xC3\xA9";
    EXPECT_THROW(write(statement), InvalidStatement);
    statement = generatedStatement(3);
    statement.rowsPerPage = maxRowsPerPage + 1;
    EXPECT_THROW(write(statement), InvalidStatement);
    statement.rowsPerPage = 0;
    EXPECT_THROW(write(statement), InvalidStatement);
}

TEST(StatementPdf, GeneratedStatementsAreDeterministic) {
    EXPECT_EQ(generatedStatement(40).transactions, generatedStatement(40).transactions);
    EXPECT_EQ(write(sampleStatement()), write(sampleStatement()));
}

// Reads the text layer of every page back.
std::vector<std::vector<TextFragment>> readBack(const Statement& statement) {
    const auto document = pdf::PdfDocument::openBytes(write(statement));
    std::vector<std::vector<TextFragment>> pages;
    for (int page = 0; page < document.pageCount(); ++page)
        pages.push_back(PDFTextLayerExtractor::extractTextLayer({&document, page}, page).fragments);
    return pages;
}

const TextFragment* fragmentWithText(const std::vector<TextFragment>& fragments,
                                     std::string_view text) {
    for (const auto& fragment : fragments)
        if (fragment.text == text)
            return &fragment;
    return nullptr;
}

TEST(StatementPdf, ContinuesTheTableUnderARepeatedHeaderWithRightAlignedMoney) {
    Statement statement = sampleStatement();
    statement.prosePage = {"Interest rates may change. We will tell you two months ahead."};
    const auto pages = readBack(statement);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pageCount(statement), 3);
    const auto balances = runningBalances(statement);
    const double balanceEdge = 562.0 / 612;
    for (std::size_t page = 0; page < 2; ++page) {
        ASSERT_NE(fragmentWithText(pages[page], "Balance"), nullptr) << page;
        EXPECT_NEAR(fragmentWithText(pages[page], "Balance")->bbox().maxX(), balanceEdge, 0.002);
        ASSERT_NE(fragmentWithText(pages[page], "Page"), nullptr);
    }
    for (std::size_t row = 0; row < balances.size(); ++row) {
        const std::size_t page = row / static_cast<std::size_t>(statement.rowsPerPage);
        const TextFragment* balance = fragmentWithText(pages[page], formatMoney(balances[row]));
        ASSERT_NE(balance, nullptr) << row;
        EXPECT_EQ(balance->provenance.page, static_cast<int>(page));
        EXPECT_NEAR(balance->bbox().maxX(), balanceEdge, 0.002) << row;
    }
    EXPECT_EQ(fragmentWithText(pages[2], "Balance"), nullptr);
    EXPECT_NE(fragmentWithText(pages[2], "Interest"), nullptr);
}

} // namespace
} // namespace vx::StatementPdf

namespace vx::StatementPdf {
namespace {

struct AmountTextCase {
    std::int64_t cents;
    AmountStyle style;
    NumberStyle numbers;
    std::string_view text;
};

TEST(StatementLayouts, AmountsAreSignedAsEachLayoutSignsThem) {
    const AmountTextCase cases[] = {
        {-123'456, AmountStyle::paidOutPaidIn, NumberStyle::english, "1,234.56"},
        {-123'456, AmountStyle::signedMinus, NumberStyle::english, "-1,234.56"},
        {41'216, AmountStyle::creditMarker, NumberStyle::english, "412.16 CR"},
        {41'216, AmountStyle::parenthesisedCredits, NumberStyle::english, "(412.16)"},
        {-1'250, AmountStyle::parenthesisedCredits, NumberStyle::english, "12.50"},
        {-123'456, AmountStyle::trailingSign, NumberStyle::german, "1.234,56-"},
        {123'456, AmountStyle::trailingSign, NumberStyle::german, "1.234,56+"},
        {-1'250, AmountStyle::softHyphen, NumberStyle::german, "12,50\u00AD"},
        {-10'095, AmountStyle::letterSign, NumberStyle::german, "100,95 S"},
        {361'270, AmountStyle::letterSign, NumberStyle::german, "3.612,70 H"},
        {-10'095, AmountStyle::pointedMarkers, NumberStyle::english, "100.95 Dr."},
        {361'270, AmountStyle::pointedMarkers, NumberStyle::english, "3,612.70 Cr."},
        {-1'234'560, AmountStyle::signedMinus, NumberStyle::spaced, "-12 345,60"},
        {1'234'560, AmountStyle::paidOutPaidIn, NumberStyle::narrowSpaced, "12\u202F345,60"},
        {1'234'560, AmountStyle::paidOutPaidIn, NumberStyle::noBreakSpaced, "12\u00A0345,60"},
        {1'234'560, AmountStyle::creditMarker, NumberStyle::apostrophe, "12'345.60 CR"},
        {1'234'560, AmountStyle::paidOutPaidIn, NumberStyle::rightQuote, "12\u2019345.60"},
        {-1'234'567'800, AmountStyle::signedMinus, NumberStyle::indian, "-1,23,45,678.00"},
        {12'345, AmountStyle::paidOutPaidIn, NumberStyle::indian, "123.45"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(amountText(c.cents, c.style, c.numbers), c.text) << c.cents;
}

// Words wrap at spaces and after hyphens; a word wider than the column is
// cut where the line is full, on a line of its own.
TEST(StatementLayouts, CutsOnlyTheWordsWiderThanALine) {
    // "M" is 7.5 points wide at 9 points, so a 40-point line holds five.
    const auto lines = detail::wrappedCuttingLongWords("AB MMMMMMMMMMMMMM CDE-FGH IJ", 40, 9);
    EXPECT_EQ(lines, (std::vector<std::string>{"AB", "MMMMM", "MMMMM", "MMMM", "CDE-", "FGH IJ"}));
}

LaidOutStatement smallLayout() {
    LaidOutStatement statement;
    statement.openingCents = 10'000;
    statement.entries = {{"02 Mar", "", "", "Tea", {}, -250, ""},
                         {"02 Mar", "", "", "Bread", {}, -150, ""},
                         {"03 Mar", "", "", "Refund", {}, 500, ""}};
    return statement;
}

TEST(StatementLayouts, BalancesAtTheEndOfADayOnly) {
    LaidOutStatement statement = smallLayout();
    EXPECT_EQ(runningBalances(statement), (std::vector<std::int64_t>{9'750, 9'600, 10'100}));
    statement.layout.balanceAtDayEnd = true;
    EXPECT_FALSE(printsBalance(statement, 0));
    EXPECT_TRUE(printsBalance(statement, 1));
    EXPECT_TRUE(printsBalance(statement, 2));
    statement.balanceOwed = true;
    EXPECT_EQ(closingCents(statement), 9'900);
}

TEST(StatementLayouts, SoftHyphensAndLetterSpacedHeadingsReachThePage) {
    LaidOutStatement statement = smallLayout();
    statement.layout.amounts = AmountStyle::softHyphen;
    statement.layout.amountHeadings = {"Amount"};
    statement.layout.letterSpacedHeadings = true;
    const std::string file = write(statement);
    // The soft hyphen is set as its own code, which the text layer reader
    // takes for the minus sign it stands for.
    EXPECT_NE(file.find("(2.50\xAD)"), std::string::npos);
    const auto document = pdf::PdfDocument::openBytes(file);
    const auto fragments = PDFTextLayerExtractor::extractTextLayer({&document, 0}, 0).fragments;
    std::vector<std::string> texts;
    for (const auto& fragment : fragments)
        texts.push_back(fragment.text);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "2.50-"), texts.end());
    // "Description" comes apart after its fourth and fifth letters.
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Desc"), texts.end());
}

TEST(StatementLayouts, RefusesColumnsThatDoNotFitAndUnprintableText) {
    LaidOutStatement statement = smallLayout();
    statement.layout.descriptionWidth = 400;
    EXPECT_THROW(write(statement), InvalidStatement);
    // A letter the embedded fonts lack, and bytes that are not UTF-8.
    for (const char* description : {"Caf\xC3\xA9 \xE6\x97\xA5", "Caf\xFF", "Caf\xC3"}) {
        statement = smallLayout();
        statement.entries[0].description = description;
        EXPECT_THROW(write(statement), InvalidStatement) << description;
    }
    statement = smallLayout();
    statement.layout.amountHeadings = {"Amount"};
    EXPECT_THROW(write(statement), InvalidStatement);
}

// Text beyond ASCII is set in the embedded fonts, added to the file only when
// a page uses them, and reads back letter for letter from the text layer.
TEST(StatementLayouts, SetsLettersBeyondAsciiInTheEmbeddedFonts) {
    LaidOutStatement statement = smallLayout();
    EXPECT_EQ(write(statement).find("/FontFile2"), std::string::npos);
    statement.layout.openingLabel = "S\u1ED1 d\u01B0 \u0111\u1EA7u k\u1EF3";
    statement.layout.dateHeading = "Ng\u00E0y";
    statement.entries[1].description = "Cr\u00E8me br\u00FBl\u00E9e";
    const std::string file = write(statement);
    EXPECT_NE(file.find("/FontFile2"), std::string::npos);
    const auto document = pdf::PdfDocument::openBytes(file);
    std::string text;
    for (const auto& fragment :
         PDFTextLayerExtractor::extractTextLayer({&document, 0}, 0).fragments)
        text += fragment.text + " ";
    for (const auto& words :
         {statement.layout.openingLabel, statement.layout.dateHeading,
          statement.entries[1].description, std::string("Tea"), std::string("97.50")})
        EXPECT_NE(text.find(words), std::string::npos) << words << " in " << text;
}

} // namespace
} // namespace vx::StatementPdf
