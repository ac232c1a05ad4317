/*
 * Checks that transactions and chain repair records survive a trip through JSON and compare by
 * value, and that memo tables compute a result once and stay within a limit. The transaction tests
 * mostly start from one filled fixture and alter a copy, so changing a fixture value shifts the
 * expectations of several tests. The last test fills a process-wide memo from many threads, and
 * its entries stay there after the test ends.
 */
#include "statement/StatementTransaction.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include <gtest/gtest.h>

#include "platform/concurrency/Tasks.h"

namespace vx {
namespace {

const Uuid kTable = *Uuid::parse("0F1E2D3C-4B5A-4968-8776-A5B4C3D2E1F0");

// Leaves credit unset, which is why the JSON key list has debit followed directly by balance.
// Designated initialisers have to follow the declaration order of the fields.
StatementTransaction fullTransaction() {
    return makeStatementTransaction({
        .date = "2024-01-05",
        .printedDate = "05 Jan",
        .inferredDate = "2024-01-05",
        .description = "CARD PAYMENT TESCO",
        .amount = -1234.56,
        .debit = 1234.56,
        .balance = 98765.43,
        .table = kTable,
        .row = 7,
        .page = 2,
        .dateFilledDown = true,
        .dateYearInferred = true,
        .periodSource = "Statement period 28/12/2023 - 27/01/2024",
    });
}

TEST(StatementTransactionJson, WritesEveryFieldInOrderAndReadsItBack) {
    const StatementTransaction transaction = fullTransaction();
    const Json json = transaction;
    std::vector<std::string> keys;
    for (const auto& item : json.items())
        keys.push_back(item.key());
    // The vectors compare position by position, so this also depends on Json keeping its keys in
    // the order they were inserted.
    EXPECT_EQ(keys,
              (std::vector<std::string>{"date", "printedDate", "inferredDate", "description",
                                        "amount", "debit", "balance", "table", "row", "page",
                                        "dateFilledDown", "dateYearInferred", "periodSource"}));
    EXPECT_EQ(json["table"], "0F1E2D3C-4B5A-4968-8776-A5B4C3D2E1F0");
    EXPECT_EQ(json::decode<StatementTransaction>(json::encode(transaction)), transaction);
}

TEST(StatementTransactionJson, AmountsKeepEveryCent) {
    // The comparison below is exact, with no tolerance, so the encoder must write enough digits to
    // restore the same double. The product 1e-2 * 12345678901 may land on a neighbour of the
    // double nearest to 123456789.01, and rounding to cents on output would then lose it.
    for (const double amount :
         {-1234.56, 0.01, -0.1, 0.3, 1e-2 * 12345678901, 99999999.99, 1234567890123.45}) {
        StatementTransaction transaction = fullTransaction();
        transaction.amount = amount;
        transaction.balance = -amount;
        const std::string text = json::encode(transaction);
        const auto back = json::decode<StatementTransaction>(text);
        EXPECT_EQ(back.amount, amount) << text;
        EXPECT_EQ(back.balance, -amount) << text;
    }
    StatementTransaction transaction = fullTransaction();
    transaction.amount = 1234.56;
    // The trailing comma pins the end of the number: a longer form such as 1234.5599999999999
    // would not match.
    EXPECT_NE(json::encode(transaction).find("\"amount\":1234.56,"), std::string::npos);
}

TEST(StatementTransactionJson, OptionalFieldsMayBeMissing) {
    // A whole-number amount is accepted, the unknown key extra is ignored, and the absent flags
    // equal those of a transaction built without them.
    const auto minimal = json::decode<StatementTransaction>(
        R"({"description":"","amount":-5,"table":"0F1E2D3C-4B5A-4968-8776-A5B4C3D2E1F0","row":3,"extra":[1]})");
    EXPECT_EQ(minimal, makeStatementTransaction(
                           {.description = "", .amount = -5, .table = kTable, .row = 3}));
    // There is no date here to take a print from, so printedDate stays empty.
    EXPECT_FALSE(minimal.printedDate.has_value());

    const auto dated = json::decode<StatementTransaction>(
        R"({"date":"05 Jan","printedDate":null,"description":"x","amount":1,"table":"0F1E2D3C-4B5A-4968-8776-A5B4C3D2E1F0","row":0})");
    // With printedDate null, the decoder falls back to the text of date. In the next input both
    // are given and differ, and the explicit print is kept.
    EXPECT_EQ(dated.printedDate, "05 Jan");
    const auto printed = json::decode<StatementTransaction>(
        R"({"date":"2024-01-05","printedDate":"05 Jan","description":"x","amount":1,"table":"0F1E2D3C-4B5A-4968-8776-A5B4C3D2E1F0","row":0})");
    EXPECT_EQ(printed.printedDate, "05 Jan");

    StatementTransaction unbalanced = fullTransaction();
    unbalanced.balance.reset();
    unbalanced.dateFilledDown = false;
    unbalanced.dateYearInferred = false;
    const Json json = unbalanced;
    // An empty optional loses its key altogether, while a false flag is still written out.
    EXPECT_FALSE(json.contains("balance"));
    EXPECT_EQ(json["dateFilledDown"], false);
    EXPECT_EQ(json["dateYearInferred"], false);
}

TEST(StatementTransactionJson, RejectsWhatCannotBeATransaction) {
    const std::string table = R"("table":"0F1E2D3C-4B5A-4968-8776-A5B4C3D2E1F0")";
    // Each object breaks one requirement and is otherwise complete, so a failure points at one
    // check; the last text is an array instead of an object. The numbers 1e400 and -1e999 lie
    // beyond the range of a double, about 1.8e308, and must be refused instead of turning into
    // infinity. An exception of an unrelated type would fail the test too.
    for (const std::string& text : {
             std::string(R"({"amount":1,)") + table + R"(,"row":0})",
             std::string(R"({"description":"x",)") + table + R"(,"row":0})",
             std::string(R"({"description":"x","amount":1,"row":0})"),
             std::string(R"({"description":"x","amount":1,)") + table + "}",
             std::string(R"({"description":"x","amount":null,)") + table + R"(,"row":0})",
             std::string(R"({"description":"x","amount":"1.00",)") + table + R"(,"row":0})",
             std::string(R"({"description":"x","amount":1e400,)") + table + R"(,"row":0})",
             std::string(R"({"description":"x","amount":1,"balance":-1e999,)") + table +
                 R"(,"row":0})",
             std::string(R"({"description":"x","amount":1,"table":"not-a-uuid","row":0})"),
             std::string(R"({"description":"x","amount":1,)") + table + R"(,"row":1.5})",
             std::string(R"({"description":"x","amount":1,)") + table +
                 R"(,"row":0,"dateFilledDown":"yes"})",
             std::string(R"([])"),
         }) {
        EXPECT_THROW(json::decode<StatementTransaction>(text), DecodingError) << text;
    }
}

TEST(StatementTransaction, EveryFieldTakesPartInEqualityAndHash) {
    const StatementTransaction base = fullTransaction();
    // Every entry alters one field of a fresh copy of the fixture. Setting credit to 0.0 has to
    // count as a change, because an empty optional and a stored zero are different values. A field
    // added to the transaction needs its own entry here, since nothing detects a missing one.
    const std::vector<std::function<void(StatementTransaction&)>> changes{
        [](auto& t) { t.date = "2024-01-06"; },
        [](auto& t) { t.printedDate.reset(); },
        [](auto& t) { t.inferredDate.reset(); },
        [](auto& t) { t.description += " "; },
        [](auto& t) { t.amount = -1234.57; },
        [](auto& t) { t.debit.reset(); },
        [](auto& t) { t.credit = 0.0; },
        [](auto& t) { t.balance = 98765.44; },
        [](auto& t) { t.table = Uuid(); },
        [](auto& t) { t.row = 8; },
        [](auto& t) { t.page.reset(); },
        [](auto& t) { t.dateFilledDown = false; },
        [](auto& t) { t.dateYearInferred = false; },
        [](auto& t) { t.periodSource.reset(); },
    };
    std::unordered_set<StatementTransaction> all{base};
    for (const auto& change : changes) {
        StatementTransaction changed = base;
        change(changed);
        EXPECT_NE(changed, base);
        all.insert(changed);
    }
    // The 14 changes plus the base give 15 entries only if the changed copies also differ from
    // each other. A set keeps unequal values apart even when their hashes collide, so this count
    // tests equality; the lines below test that equal values hash alike.
    EXPECT_EQ(all.size(), changes.size() + 1);
    const StatementTransaction copy = base;
    EXPECT_EQ(std::hash<StatementTransaction>{}(copy), std::hash<StatementTransaction>{}(base));
    EXPECT_TRUE(all.contains(copy));
}

TEST(ChainRecords, RoundTripAndRequireEveryKey) {
    const ChainRepair repair{3, 4, "1,Z34.56", 1234.56, true};
    const DigitSuggestion suggestion{kTable, 5, 6, "1,284.56", "1,234.56"};
    EXPECT_EQ(json::decode<ChainRepair>(json::encode(repair)), repair);
    EXPECT_EQ(json::decode<DigitSuggestion>(json::encode(suggestion)), suggestion);
    EXPECT_EQ(json::encode(repair),
              R"({"index":3,"column":4,"printed":"1,Z34.56","repaired":1234.56,"isBalance":true})");

    // The object is rebuilt on each pass, so exactly one key is absent at a time. Unlike a
    // transaction, these records have no optional keys.
    for (const std::string key : {"index", "column", "printed", "repaired", "isBalance"}) {
        Json json = repair;
        json.erase(key);
        EXPECT_THROW(json::decode<ChainRepair>(json.dump()), DecodingError) << key;
    }
    for (const std::string key : {"table", "row", "column", "printed", "suggested"}) {
        Json json = suggestion;
        json.erase(key);
        EXPECT_THROW(json::decode<DigitSuggestion>(json.dump()), DecodingError) << key;
    }

    // Each later entry differs from the first in a single field, so a field left out of the
    // comparison would merge two entries and bring the size below six.
    std::unordered_set<ChainRepair> repairs{repair,
                                            {3, 4, "1,Z34.56", 1234.56, false},
                                            {3, 4, "1,Z34.56", 1234.57, true},
                                            {3, 4, "", 1234.56, true},
                                            {3, 0, "1,Z34.56", 1234.56, true},
                                            {0, 4, "1,Z34.56", 1234.56, true}};
    EXPECT_EQ(repairs.size(), 6u);
    std::unordered_set<DigitSuggestion> suggestions{suggestion,
                                                    {Uuid(), 5, 6, "1,284.56", "1,234.56"},
                                                    {kTable, 0, 6, "1,284.56", "1,234.56"},
                                                    {kTable, 5, 0, "1,284.56", "1,234.56"},
                                                    {kTable, 5, 6, "", "1,234.56"},
                                                    {kTable, 5, 6, "1,284.56", ""}};
    EXPECT_EQ(suggestions.size(), 6u);
}

TEST(RepairKey, AllFourFieldsTellKeysApart) {
    using StatementExtractor::RepairKey;
    // The sixth key repeats the first, so six entries leave five. The others vary the text or one
    // flag, and ignoring any of the four fields would lower the count.
    const std::unordered_set<RepairKey> keys{
        {"1,234:56", false, false, false}, {"1,234:56", true, false, false},
        {"1,234:56", false, true, false},  {"1,234:56", false, false, true},
        {"1,234.56", false, false, false}, {"1,234:56", false, false, false}};
    EXPECT_EQ(keys.size(), 5u);
}

TEST(Memo, ComputesOnceAndEmptiesWhenFull) {
    Memo<std::string, int> memo;
    memo.limit = 3;
    int computed = 0;
    const auto length = [&](const std::string& key) {
        ++computed;
        return static_cast<int>(key.size());
    };
    EXPECT_EQ(memoized(memo, std::string("ab"), length), 2);
    EXPECT_EQ(memoized(memo, std::string("ab"), length), 2);
    EXPECT_EQ(computed, 1);
    memoized(memo, std::string("abc"), length);
    memoized(memo, std::string("abcd"), length);
    EXPECT_EQ(memo.table.size(), 3u);
    // A fourth key empties the table completely before it is stored.
    EXPECT_EQ(memoized(memo, std::string("abcde"), length), 5);
    // Only abcde is left, so ab was dropped along with the rest and has to be computed again. The
    // five computations are ab, abc, abcd, abcde and ab once more.
    EXPECT_EQ(memo.table.size(), 1u);
    EXPECT_EQ(memoized(memo, std::string("ab"), length), 2);
    EXPECT_EQ(computed, 5);
}

TEST(Memo, ProcessWideMemosStartEmptyWithTheirLimitAndServeManyThreads) {
    auto& readings = StatementExtractor::amountReadingsMemo();
    EXPECT_EQ(&readings, &StatementExtractor::amountReadingsMemo());
    EXPECT_EQ(readings.limit, 200000u);
    EXPECT_EQ(StatementExtractor::digitAlternativesMemo().limit, 200000u);

    std::atomic<int> computed{0};
    std::vector<std::vector<double>> results(256);
    parallelFor(0, 256, [&](int i) {
        // Since 8 is even, i and i % 8 have the same parity, so 256 tasks share just eight
        // distinct keys. For i = 13 the key is "5" with the last flag false, and the result is
        // {5.0, 0.0}.
        const StatementExtractor::RepairKey key{std::to_string(i % 8), false, false, i % 2 == 0};
        // The vector has its full size before the tasks start and each task writes only its own
        // slot, so no lock is needed here.
        results[static_cast<std::size_t>(i)] =
            memoized(readings, key, [&](const StatementExtractor::RepairKey& k) {
                ++computed;
                return std::vector<double>{std::stod(k.text), k.colonDecimal ? 1.0 : 0.0};
            });
    });
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(results[static_cast<std::size_t>(i)],
                  (std::vector<double>{static_cast<double>(i % 8), i % 2 == 0 ? 1.0 : 0.0}));
    // Reading the table directly requires holding the memo's own lock.
    std::scoped_lock guard(readings.lock);
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(readings.table.contains({std::to_string(i), false, false, i % 2 == 0}));
    // This is a lower bound because two threads may both miss a key and compute it before either
    // stores it. It also relies on the eight keys not being in the shared memo beforehand.
    EXPECT_GE(computed.load(), 8);
}

} // namespace
} // namespace vx
