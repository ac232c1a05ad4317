/*
 * Checks how facts such as account number, sort code and holder are read from tables that print a
 * label beside its value. labelField decides which field a text names, isPlausibleFieldValue
 * whether a text can be that field's value, and extractKeyValueMetadata walks tables, rows and
 * cells to pair the two. Its result is merged with metadata already known, and is empty when
 * neither source has anything.
 */
#include "statement/KeyValueMetadata.h"

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TableFixtures.h"
#include "core/DocumentPrinters.h"

namespace vx {

namespace {

using KeyValueMetadata::extractKeyValueMetadata;
using KeyValueMetadata::Field;
using KeyValueMetadata::isPlausibleFieldValue;
using KeyValueMetadata::labelField;
using testing::tableOfTexts;

// One text and the field it should be read as; nullopt means that the text is no label. The name
// becomes part of the test's name.
struct LabelCase {
    std::string_view name;
    std::string text;
    std::optional<Field> expected;
};

// Stands in the same unnamed namespace as LabelCase, where GoogleTest's argument-dependent lookup
// finds it, so a failure shows the text instead of raw bytes.
void PrintTo(const LabelCase& c, std::ostream* out) {
    *out << c.name << " \"" << c.text << "\"";
}

// The near pairs mark the limits. "Account no.1" is still a label while "Account number (GBP)" has
// too much after the label words, and "Periodic" passes because its beginning is enough. "Account
// name" must give the holder and not the account, although it begins with "Account".
const LabelCase kLabelCases[] = {
    {"Exact", "Account number", Field::account},
    {"PaddingTrimmed", " Account No.: - ", Field::account},
    {"ShortSuffix", "Account no.1", Field::account},
    {"LongSuffixIsNoLabel", "Account number (GBP)", std::nullopt},
    {"Iban", "IBAN", Field::account},
    {"CardNumber", "Card Number:", Field::account},
    {"Period", "Statement Period", Field::statementPeriod},
    {"PeriodicStartsWithPeriod", "Periodic", Field::statementPeriod},
    {"Holder", "Account Holder", Field::accountHolder},
    {"Name", "Name", Field::accountHolder},
    {"SortCode", "Sort code", Field::sortCode},
    {"RoutingUpperCase", "ABA", Field::routingNumber},
    {"RoutingNo", "Routing No.", Field::routingNumber},
    {"AccountNameBeforeName", "Account name", Field::accountHolder},
    {"NameOfCustomer", "Name of customer", Field::accountHolder},
    {"TooLong", "Name of the account holder as printed", std::nullopt},
    {"Empty", " : - ", std::nullopt},
    {"NoLabel", "Description", std::nullopt},
};

class LabelFields : public ::testing::TestWithParam<LabelCase> {};

TEST_P(LabelFields, AreNamedByTheirLabels) {
    EXPECT_EQ(labelField(GetParam().text), GetParam().expected);
}

// GoogleTest accepts only letters, digits and underscores in these names and needs them to be
// unique, which a new case has to respect. The string_view is copied because the generator has to
// return a std::string.
INSTANTIATE_TEST_SUITE_P(Labels, LabelFields, ::testing::ValuesIn(kLabelCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PlausibleFieldValues, NeedDigitsOrLettersByField) {
    // The bar depends on the field. Six digits pass as a sort code and three do not; a period
    // needs digits besides the month's name; a holder needs letters and must not itself read as a
    // label.
    EXPECT_TRUE(isPlausibleFieldValue(" 12-34-56 ", Field::sortCode));
    EXPECT_FALSE(isPlausibleFieldValue("12-3", Field::sortCode));
    EXPECT_FALSE(isPlausibleFieldValue("N/A", Field::account));
    EXPECT_TRUE(isPlausibleFieldValue("١٢٣٤", Field::account)); // digits of another script
    EXPECT_TRUE(isPlausibleFieldValue("May 1 - May 31", Field::statementPeriod));
    EXPECT_FALSE(isPlausibleFieldValue("May", Field::statementPeriod));
    EXPECT_TRUE(isPlausibleFieldValue("J SMITH", Field::accountHolder));
    EXPECT_FALSE(isPlausibleFieldValue("12345", Field::accountHolder));
    EXPECT_FALSE(isPlausibleFieldValue("Statement period", Field::accountHolder)); // a label
    EXPECT_FALSE(isPlausibleFieldValue("   ", Field::accountHolder));
    // The same digit 81 and 80 times, so length alone decides: 80 characters is the longest value
    // accepted.
    EXPECT_FALSE(isPlausibleFieldValue(std::string(81, '1'), Field::account));
    EXPECT_TRUE(isPlausibleFieldValue(std::string(80, '1'), Field::account));
}

// The five optional strings share one type, so swapped arguments would compile unnoticed. The
// order is holder, account, sort code, routing number, period. Header and footer lines are set by
// the tests that need them.
DocumentMetadata metadataWith(std::optional<std::string> holder, std::optional<std::string> account,
                              std::optional<std::string> sortCode,
                              std::optional<std::string> routing,
                              std::optional<std::string> period) {
    return makeDocumentMetadata(std::move(holder), std::move(account), std::move(sortCode),
                                std::move(routing), std::move(period), {}, {});
}

TEST(KeyValueMetadataExtraction, ReadsEveryFactFromLabelCells) {
    // The rows cover the ways a value can stand: after an empty cell, in the label's own cell
    // behind a colon, and in the next cell. The second row holds two facts, so reading has to go
    // on after the first is found.
    const auto summary = tableOfTexts({
        {"Account Holder", "", "MS JANE DOE"},
        {"Account number: 12345678", "Sort code", "12-34-56"},
        {"Statement period", "01/03/2024 to 31/03/2024"},
        {"Routing number", "021000021"},
    });
    EXPECT_EQ(extractKeyValueMetadata(std::nullopt, {summary}),
              metadataWith("MS JANE DOE", "12345678", "12-34-56", "021000021",
                           "01/03/2024 to 31/03/2024"));
}

TEST(KeyValueMetadataExtraction, TheFirstNonEmptyCellToTheRightDecides) {
    // "N/A" is not empty, so the search stops there and finds it implausible; the good sort code
    // one cell further is not tried. A cell holding just a space counts as empty and is passed
    // over.
    EXPECT_EQ(
        extractKeyValueMetadata(std::nullopt, {tableOfTexts({{"Sort code", "N/A", "12-34-56"}})}),
        std::nullopt);
    EXPECT_EQ(
        extractKeyValueMetadata(std::nullopt, {tableOfTexts({{"Sort code", " ", "12-34-56"}})}),
        metadataWith(std::nullopt, std::nullopt, "12-34-56", std::nullopt, std::nullopt));
    // "Name" is followed by a label, which is then read as a label in its turn.
    EXPECT_EQ(extractKeyValueMetadata(std::nullopt, {tableOfTexts({{"Name", "Statement period",
                                                                    "1 Jan - 31 Jan 2024"}})}),
              metadataWith(std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                           "1 Jan - 31 Jan 2024"));
}

TEST(KeyValueMetadataExtraction, ALabelWithoutAValueInItsCellLooksToTheRight) {
    // Once the padding is trimmed, the dash after the colon leaves no value in the label's own
    // cell, so the cell to the right is read.
    EXPECT_EQ(
        extractKeyValueMetadata(std::nullopt, {tableOfTexts({{"Account No: -", "87654321"}})}),
        metadataWith(std::nullopt, "87654321", std::nullopt, std::nullopt, std::nullopt));
}

TEST(KeyValueMetadataExtraction, TheFirstCandidateInTableRowAndCellOrderWins) {
    // The first candidate wins field by field, not table by table: the account comes from the
    // first table, while the holder, which that table lacks, still comes from the second.
    const auto first = tableOfTexts({{"Date", "Description"}, {"Account number", "11112222"}});
    const auto second = tableOfTexts({{"Account number: 33334444", "Name: Second Holder"}});
    const auto result = extractKeyValueMetadata(std::nullopt, {first, second});
    ASSERT_TRUE(result);
    EXPECT_EQ(result->account, "11112222");
    EXPECT_EQ(result->accountHolder, "Second Holder");
}

TEST(KeyValueMetadataExtraction, ExistingFactsWinExceptTheHolder) {
    // The known account 11111111 stands against 22222222 in the table, and the missing sort code
    // is filled in. The holder goes the other way: the labelled "John Smith" replaces the known
    // text. The header lines pass through unchanged.
    DocumentMetadata existing = metadataWith("Current Account Statement", "11111111", std::nullopt,
                                             std::nullopt, std::nullopt);
    existing.headerLines = {"Example Bank plc"};
    const auto table = tableOfTexts(
        {{"Account number: 22222222", "Account name", "John Smith"}, {"Sort code: 40-11-22", ""}});
    DocumentMetadata expected =
        metadataWith("John Smith", "11111111", "40-11-22", std::nullopt, std::nullopt);
    expected.headerLines = {"Example Bank plc"};
    EXPECT_EQ(extractKeyValueMetadata(existing, {table}), expected);
}

TEST(KeyValueMetadataExtraction, NothingKnownGivesNoMetadata) {
    EXPECT_EQ(extractKeyValueMetadata(std::nullopt, {}), std::nullopt);
    EXPECT_EQ(extractKeyValueMetadata(std::nullopt, {tableOfTexts({}), tableOfTexts({{}})}),
              std::nullopt);
    // Metadata holding nothing but a footer line comes back as it was, not as nullopt, although
    // the table adds no fact.
    DocumentMetadata lines;
    lines.footerLines = {"Page 1 of 3"};
    EXPECT_EQ(extractKeyValueMetadata(lines, {tableOfTexts({{"Date", "Amount"}})}), lines);
}

} // namespace
} // namespace vx
