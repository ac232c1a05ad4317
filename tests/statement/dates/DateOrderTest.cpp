/*
 * Checks how a document's numeric dates are found to be month first or day first. Results are true
 * for month first, false for day first and empty where nothing decides. Printed dates are asked
 * first, because a number above 12 cannot be a month. After them come the user's preference, bank
 * identifiers, currency signs and at last the locale. The tests build one-page documents from a
 * table and loose words, and many set a later step against an earlier one to show which of them
 * wins.
 */
#include "statement/DateOrder.h"

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/RuleSwitch.h"
#include "grid/FragmentBuilder.h"
#include "platform/settings/Settings.h"
#include "statement/TableFixtures.h"

namespace vx {
namespace {

using DateOrder::inferDateOrder;
using DateOrder::printedDateOrder;
using StatementVerifier::dateOrderVote;
using testing::rolesOf;
using testing::tableOfTexts;

using StoredTexts = std::map<std::string, InMemorySettings::Value, std::less<>>;
using MapDefaults = InMemorySettings;

// A locale whose month-day format is day first, so that a test reaching the
// locale step sees it.
constexpr std::string_view kDayFirstLocale = "en_GB";
// Month first, for cases whose expected answer is day first, so that a wrong fall through to the
// locale shows.
constexpr std::string_view kMonthFirstLocale = "en_US";

// Rows without an amount of their own get 10.00, which has no currency sign and so cannot
// influence the order. The roles are set by hand, since the date column and the money columns are
// looked up through them.
ExtractedTable transactions(const std::vector<std::string>& dates,
                            const std::vector<std::string>& amounts = {}) {
    std::vector<std::vector<std::string>> texts{{"Date", "Description", "Amount"}};
    for (std::size_t i = 0; i < dates.size(); ++i)
        texts.push_back({dates[i], "Payment", i < amounts.size() ? amounts[i] : "10.00"});
    ExtractedTable table = tableOfTexts(texts);
    table.columnRoles = rolesOf({ColumnRole::date, ColumnRole::description, ColumnRole::amount});
    return table;
}

// Everything goes on a single page: the tables, and any loose fragments that stand outside them.
Document documentOf(std::vector<ExtractedTable> tables, std::vector<TextFragment> fragments = {}) {
    Document document;
    Page page;
    page.fragments = std::move(fragments);
    page.tables = std::move(tables);
    document.pages.push_back(std::move(page));
    return document;
}

// Asks only the printed dates, with the tables taken from the document itself; no preference,
// identifier or locale plays a part.
std::optional<bool> printed(const Document& document) {
    return printedDateOrder(document, allTables(document));
}

// One document and the order its printed dates prove. An empty expected value means that they
// leave it open.
struct PrintedCase {
    std::string_view name;
    std::vector<std::string> dates;       // the date column
    std::vector<std::string> headerWords; // one line in the page's header zone
    std::optional<bool> expected;
};

void PrintTo(const PrintedCase& c, std::ostream* out) {
    *out << c.name;
}

// In 13/07 the 13 must be a day, which makes it day first, while 03/04 fits both ways and gives no
// vote. One vote each way cancels out. In the header, words nearby matter too: 13-05-2024 after
// "Sort code" is passed over, but the same digits with slashes still vote, and a currency sign
// before or a percent sign after rules a date out.
const PrintedCase kPrintedCases[] = {
    // Stage 1: numeric dates in the date column, one vote suffices.
    {"DayAbove12IsDayFirst", {"03/04", "05/06", "13/07"}, {}, false},
    {"DayAbove12InSecondPlaceIsMonthFirst", {"03/04", "07/13"}, {}, true},
    {"ContradictingDatesLeaveItOpen", {"13/07", "07/13"}, {}, std::nullopt},
    // Stage 2: month names in the date column.
    {"DayMonthName", {"12 Jan 2024", "03 Feb 2024"}, {}, false},
    {"MonthNameDay", {"Jan 12, 2024"}, {}, true},
    {"GluedDayMonth", {"12jan", "15jan"}, {}, false},
    // Stage 4: numeric dates in the page header.
    {"HeaderDate", {"03/04"}, {"Statement", "date", "13/05/2024"}, false},
    {"HeaderDotsMonthFirst", {}, {"Statement", "period", "01.13.2024"}, true},
    {"SortCodeDashesDoNotVote", {}, {"Sort", "code", "13-05-2024"}, std::nullopt},
    {"SortCodeSlashesVote", {}, {"Sort", "code", "13/05/2024"}, false},
    {"DashWithTwoDigitYearNeverVotes", {}, {"Issued", "13-05-24"}, std::nullopt},
    {"CurrencyBeforeIsNoDate", {}, {"Limit", "$13/05/2024"}, std::nullopt},
    {"PercentAfterIsNoDate", {}, {"Rate", "13/05/2024%"}, std::nullopt},
    // Stage 5: spelled dates in the page header.
    {"SpelledHeaderDayFirst", {}, {"Issued", "on", "14", "March", "2024"}, false},
    {"SpelledHeaderMonthFirst", {}, {"Issued", "March", "14,", "2024"}, true},
};

class PrintedDates : public ::testing::TestWithParam<PrintedCase> {};

TEST_P(PrintedDates, ProveTheOrderOrLeaveItOpen) {
    const auto& c = GetParam();
    std::vector<ExtractedTable> tables;
    // Cases without dates get no table at all, so the header words are the only evidence.
    if (!c.dates.empty())
        tables.push_back(transactions(c.dates));
    std::vector<TextFragment> header;
    // The words stand side by side on one line near the top of the page, each 0.05 wide with a gap
    // of 0.01. A date spelled in several words has to be put together from separate fragments.
    double x = 0.05;
    for (const auto& headerWord : c.headerWords) {
        header.push_back(testing::word(headerWord, x, 0.05, 0.05));
        x += 0.06;
    }
    EXPECT_EQ(printed(documentOf(std::move(tables), std::move(header))), c.expected);
}

INSTANTIATE_TEST_SUITE_P(DateOrder, PrintedDates, ::testing::ValuesIn(kPrintedCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PrintedDates, GluedDayMonthCountsOnlyWhileItsRuleIsOn) {
    const Document document = documentOf({transactions({"12jan", "15jan"})});
    // The same dates prove day first in the GluedDayMonth case above; with the rule off they are
    // not read as dates at all.
    RuleSwitch::withRulesOff({Rule::gluedDayMonth},
                             [&] { EXPECT_EQ(printed(document), std::nullopt); });
}

TEST(PrintedDates, ShortDecimalsOutsideMoneyColumnsAreNoDates) {
    // Without date-column roles only date-shaped tokens vote, and they need two.
    ExtractedTable table =
        tableOfTexts({{"Ref", "Note"}, {"14/07", "x"}, {"12.50", "y"}, {"13.07", "z"}});
    table.columnRoles = rolesOf({ColumnRole::reference, ColumnRole::description});
    // 12.50 and 13.07 look like prices. If 13.07 counted as a date, it would be the second vote
    // and settle the order.
    EXPECT_EQ(DateOrder::dateShapedTokens({table}), std::vector<std::string>({"14/07"}));
    EXPECT_EQ(printed(documentOf({table})), std::nullopt) << "one vote is not enough";
    // With 14/07 and 18/07 there are two votes for day first, which is enough.
    table.rows[2][0].text = "18/07";
    EXPECT_EQ(printed(documentOf({table})), false);
}

TEST(DateOrderVote, NeedsUnopposedVotesAndSkipsMoneyAndDashedShortYears) {
    // The second argument is the number of votes needed. Texts that cannot vote neither help nor
    // oppose.
    EXPECT_EQ(dateOrderVote({}, 1), std::nullopt);
    EXPECT_EQ(dateOrderVote({"13/05 Card payment"}, 1), false);
    EXPECT_EQ(dateOrderVote({"13/05"}, 2), std::nullopt);
    EXPECT_EQ(dateOrderVote({"05/13", "06/14"}, 2), true);
    // One vote for each order leaves the question open, even though a single vote is asked for.
    EXPECT_EQ(dateOrderVote({"05/13", "14/06"}, 1), std::nullopt);
    // With dashes and a two-digit year the text could as well be a sort code, so it has no vote; a
    // four-digit year removes the doubt.
    EXPECT_EQ(dateOrderVote({"13-05-24"}, 1), std::nullopt);
    EXPECT_EQ(dateOrderVote({"13-05-2024"}, 1), false);
    // An amount of money in the text takes the vote away from the whole text, including the date
    // before it.
    EXPECT_EQ(dateOrderVote({"13/05 $12.00"}, 1), std::nullopt);
    // The digits of a longer number are not taken apart to find 13/05 in it.
    EXPECT_EQ(dateOrderVote({"113/05"}, 1), std::nullopt);
    // 32 is neither a month nor a day, so 13 in first place proves nothing.
    EXPECT_EQ(dateOrderVote({"13/32"}, 1), std::nullopt);
}

TEST(DayTokens, ReadOrdinalsAndTrimmedFullStops) {
    // A day is a number from 1 to 31, with a full stop or an ordinal ending allowed after it. An
    // ending without a number is no day, and neither is zero.
    EXPECT_TRUE(DateOrder::isDayToken("5"));
    EXPECT_TRUE(DateOrder::isDayToken("05."));
    EXPECT_TRUE(DateOrder::isDayToken("21st"));
    EXPECT_FALSE(DateOrder::isDayToken("32"));
    EXPECT_FALSE(DateOrder::isDayToken("st"));
    EXPECT_FALSE(DateOrder::isDayToken("0th"));
}

TEST(DateOrderPreferences, HaveRawValuesLabelsAndAStoredFallbackKey) {
    const auto cases = allCases<DateOrderPreference>();
    EXPECT_EQ(std::vector<DateOrderPreference>(cases.begin(), cases.end()),
              std::vector<DateOrderPreference>({DateOrderPreference::automatic,
                                                DateOrderPreference::monthFirst,
                                                DateOrderPreference::dayFirst}));
    EXPECT_EQ(toRaw(DateOrderPreference::automatic), "auto");
    EXPECT_EQ(fromRaw<DateOrderPreference>("dayFirst"), DateOrderPreference::dayFirst);
    // Raw values are matched with their exact case.
    EXPECT_EQ(fromRaw<DateOrderPreference>("DayFirst"), std::nullopt);
    EXPECT_EQ(label(DateOrderPreference::monthFirst), "MM/DD (US)");
    EXPECT_EQ(label(DateOrderPreference::dayFirst), "DD/MM (UK)");
    EXPECT_EQ(label(DateOrderPreference::automatic), "Auto");
    // Decoding from JSON is strict and throws on an unknown value, whereas the same word found in
    // the settings below only falls back to automatic.
    EXPECT_THROW((void)json::decode<DateOrderPreference>(R"("sideways")"), DecodingError);

    using DateOrder::storedPreference;
    EXPECT_EQ(storedPreference(MapDefaults()), DateOrderPreference::automatic);
    EXPECT_EQ(storedPreference(MapDefaults(StoredTexts{{"DateOrderPreference", "monthFirst"}})),
              DateOrderPreference::monthFirst);
    // The key with the small first letter wins when both are stored; the other one is read only in
    // its absence.
    EXPECT_EQ(storedPreference(MapDefaults(StoredTexts{{"dateOrderPreference", "dayFirst"},
                                                       {"DateOrderPreference", "monthFirst"}})),
              DateOrderPreference::dayFirst);
    EXPECT_EQ(storedPreference(MapDefaults(StoredTexts{{"dateOrderPreference", "sideways"}})),
              DateOrderPreference::automatic);
}

// Places a line of text at mid-page by default, well below the header zone, so that its words
// serve as body text and not as header dates.
std::vector<TextFragment> bodyLine(const std::string& line, double y = 0.5) {
    return testing::FragmentBuilder().at(0.05, y, line).fragments();
}

TEST(InferredDateOrder, PreferenceComesBeforeIdentifiersButAfterPrintedDates) {
    // 03/04 fits both orders, so the printed dates decide nothing and the routing number, a sign
    // of a US bank, is the next evidence after the preference.
    const Document routing =
        documentOf({transactions({"03/04"})}, bodyLine("Routing number: 123456789"));
    const MapDefaults none;
    // Month first although the locale is day first: the routing number decides before the locale
    // is asked.
    EXPECT_TRUE(inferDateOrder(routing, DateOrderPreference::automatic, none, kDayFirstLocale));
    EXPECT_FALSE(inferDateOrder(routing, DateOrderPreference::dayFirst, none, kMonthFirstLocale));
    // Without a preference passed in, the stored one is used, and it too comes before the routing
    // number.
    EXPECT_FALSE(inferDateOrder(routing, std::nullopt,
                                MapDefaults(StoredTexts{{"dateOrderPreference", "dayFirst"}}),
                                kMonthFirstLocale));

    // A printed date proves the order whatever the preference.
    const Document proven = documentOf({transactions({"13/04"})});
    const auto settled = DateOrder::settleDateOrder(proven, allTables(proven), std::nullopt,
                                                    DateOrderPreference::monthFirst, none);
    // The second field carries the order that the printed dates proved. It is set here because
    // 13/04 settled the matter against the preference.
    EXPECT_EQ(settled, (DateOrder::SettledDateOrder{false, false}));
    // An order given by the caller is taken as it is, even against 13/04, and then nothing is
    // reported as proven by the dates.
    EXPECT_EQ(DateOrder::settleDateOrder(proven, allTables(proven), true, std::nullopt, none),
              (DateOrder::SettledDateOrder{true, std::nullopt}));
    const auto open = DateOrder::settleDateOrder(routing, allTables(routing), std::nullopt,
                                                 DateOrderPreference::dayFirst, none);
    // Day first comes from the preference here, so the second field stays empty.
    EXPECT_EQ(open, (DateOrder::SettledDateOrder{false, std::nullopt}));
}

TEST(InferredDateOrder, WithTheFallbackOffIsDayFirstWhateverThePreference) {
    const Document routing = documentOf({}, bodyLine("Routing number: 123456789"));
    // Both the routing number and the preference point to month first, so day first can only be
    // the fixed answer that applies while the rule is off.
    RuleSwitch::withRulesOff({Rule::dateOrderFallback}, [&] {
        EXPECT_EQ(DateOrder::settleDateOrder(routing, {}, std::nullopt,
                                             DateOrderPreference::monthFirst, MapDefaults()),
                  (DateOrder::SettledDateOrder{false, std::nullopt}));
    });
}

// One document without telling dates, and the order expected from its other evidence. True means
// month first.
struct InferCase {
    std::string_view name;
    std::optional<DocumentMetadata> metadata;
    std::vector<std::string> bodyLines;
    std::vector<std::string> amounts; // the amount column of one transaction table
    std::string_view locale;
    bool expected;
};

void PrintTo(const InferCase& c, std::ostream* out) {
    *out << c.name;
}

// Leaves a field absent where nothing is passed, so a case can name one identifier, or both.
DocumentMetadata withIdentifiers(std::optional<std::string> routing,
                                 std::optional<std::string> sortCode) {
    DocumentMetadata metadata;
    metadata.routingNumber = std::move(routing);
    metadata.sortCode = std::move(sortCode);
    return metadata;
}

// Where identifiers or currency signs settle a case, the locale mostly points the other way, so
// the answer cannot come from it. A routing number and a sort code together cancel out, and the
// pound sign decides. Eight digits are one too few for a routing number, which leaves the locale.
// In the majority case two pound signs outvote one dollar sign.
const InferCase kInferCases[] = {
    // Bank identifiers in the metadata, the label cells and the page text.
    {"MetadataRouting", withIdentifiers("021000021", std::nullopt), {}, {}, kDayFirstLocale, true},
    {"EmptyRoutingFieldCounts", withIdentifiers("", std::nullopt), {}, {}, kDayFirstLocale, true},
    {"MetadataSortCode",
     withIdentifiers(std::nullopt, "12-34-56"),
     {},
     {},
     kMonthFirstLocale,
     false},
    {"BothSkipToCurrency",
     withIdentifiers("021000021", "12-34-56"),
     {"Fee £5"},
     {},
     kMonthFirstLocale,
     false},
    {"RoutingInText", std::nullopt, {"ABA: 021000021"}, {}, kDayFirstLocale, true},
    {"SortCodeInText", std::nullopt, {"Sort code 12-34-56"}, {}, kMonthFirstLocale, false},
    {"EightDigitsAreNoRoutingNumber",
     std::nullopt,
     {"Routing number: 12345678"},
     {},
     kDayFirstLocale,
     false},
    // Currency signs: money columns first, then every fragment.
    {"PoundsInMoneyColumn", std::nullopt, {}, {"£10.00", "£4.00"}, kMonthFirstLocale, false},
    {"DollarsInMoneyColumn", std::nullopt, {}, {"$10.00"}, kDayFirstLocale, true},
    {"ForeignDollarsInMoneyColumnCount", std::nullopt, {}, {"A$10.00"}, kDayFirstLocale, true},
    {"ForeignDollarsInBodyTextDoNot",
     std::nullopt,
     {"Paid A$10.00 and NZ$4"},
     {},
     kMonthFirstLocale,
     true},
    {"DollarAtStartOfBodyText", std::nullopt, {"$4 fee"}, {}, kDayFirstLocale, true},
    {"MajorityOfSigns", std::nullopt, {"$4 fee £3 £2"}, {}, kMonthFirstLocale, false},
    // The locale.
    {"LocaleMonthFirst", std::nullopt, {}, {}, kMonthFirstLocale, true},
    {"LocaleDayFirst", std::nullopt, {}, {}, kDayFirstLocale, false},
};

class InferredOrders : public ::testing::TestWithParam<InferCase> {};

TEST_P(InferredOrders, FollowIdentifiersThenCurrencyThenLocale) {
    const auto& c = GetParam();
    std::vector<TextFragment> fragments;
    double y = 0.4;
    // Lines are set 0.05 apart from 0.4 downwards, so that the words of different lines do not run
    // together.
    for (const auto& line : c.bodyLines) {
        const auto words = bodyLine(line, y);
        fragments.insert(fragments.end(), words.begin(), words.end());
        y += 0.05;
    }
    std::vector<ExtractedTable> tables;
    if (!c.amounts.empty()) {
        // One row for each amount, all dated 03/04, which fits both orders and leaves the decision
        // to the later steps.
        ExtractedTable table =
            transactions(std::vector<std::string>(c.amounts.size(), "03/04"), c.amounts);
        // Money cells carry their fragments, placed in the body of the page.
        for (std::size_t r = 1; r < table.rows.size(); ++r)
            table.rows[r][2] = cellFromFragments(
                {testing::word(c.amounts[r - 1], 0.7, 0.5 + 0.02 * static_cast<double>(r), 0.1)});
        tables.push_back(std::move(table));
    }
    Document document = documentOf(std::move(tables), std::move(fragments));
    document.metadata = c.metadata;
    // No preference is passed and the settings are empty, so the preference is automatic and does
    // not get in the way of the evidence under test.
    EXPECT_EQ(inferDateOrder(document, std::nullopt, MapDefaults(), c.locale), c.expected);
}

INSTANTIATE_TEST_SUITE_P(DateOrder, InferredOrders, ::testing::ValuesIn(kInferCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Expects the order in which each locale writes month and day as numbers: 3/14 in the US, 14/03 in
// Britain and 14.3. in Germany.
TEST(LocaleOrder, ReadsTheMonthDayFormat) {
    EXPECT_EQ(DateOrder::localeMonthFirst("en_US"), true);
    EXPECT_EQ(DateOrder::localeMonthFirst("en_GB"), false);
    EXPECT_EQ(DateOrder::localeMonthFirst("de_DE"), false);
}

} // namespace
} // namespace vx
