#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/Error.h"
#include "platform/base/Uuid.h"
#include "platform/concurrency/TaskLocal.h"
#include "platform/concurrency/Tasks.h"
#include "platform/concurrency/ThreadRun.h"
#include "platform/text/Regex.h"
#include "platform/text/SpaceTrim.h"
#include "platform/text/Text.h"

namespace vx {
namespace {

TEST(Uuid, TextIsUpperCaseAndParsesBack) {
    const Uuid id = Uuid::random();
    const std::string text = id.text();
    ASSERT_EQ(text.size(), 36u);
    EXPECT_EQ(text[14], '4'); // version 4
    EXPECT_EQ(text.find_first_of("abcdef"), std::string::npos);
    EXPECT_EQ(Uuid::parse(text), id);
    EXPECT_EQ(Uuid::parse("0a1b2c3d-4e5f-4061-8293-a4b5c6d7e8f9")->text(),
              "0A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9");
    for (const char* bad :
         {"", "0A1B2C3D4E5F40618293A4B5C6D7E8F9", "0A1B2C3D-4E5F-4061-8293-A4B5C6D7E8FG",
          "0A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9-", "0A1B2C3-D4E5F-4061-8293-A4B5C6D7E8F9"})
        EXPECT_FALSE(Uuid::parse(bad)) << bad;
    std::unordered_set<Uuid> many;
    for (int i = 0; i < 1000; ++i)
        many.insert(Uuid::random());
    EXPECT_EQ(many.size(), 1000u);
}

TEST(Text, CharactersAreGraphemeClusters) {
    EXPECT_EQ(text::graphemeCount("e\xCC\x81t\xC3\xA9"), 3); // e + combining acute, t, é
    EXPECT_EQ(text::graphemeCount("\r\n"), 1);
    EXPECT_EQ(text::prefixCharacters("e\xCC\x81tx", 1), "e\xCC\x81");
    EXPECT_EQ(text::prefixCharacters("ab", 5), "ab");
    EXPECT_EQ(text::graphemeCount(""), 0);
}

// ASCII texts take a shorter way through case mapping and clusters; the
// answers must stay those of the full rules, also beside non-ASCII texts.
TEST(Text, AsciiTextsFollowTheFullRules) {
    EXPECT_EQ(text::graphemes("a\r\nb\n\r"),
              (std::vector<std::string_view>{"a", "\r\n", "b", "\n", "\r"}));
    EXPECT_EQ(text::graphemeCount("\r\r\n"), 2);
    EXPECT_EQ(text::prefixCharacters("\r\nab", 1), "\r\n");
    EXPECT_EQ(text::lowercased("Opening BALANCE 1,234.56 @Z["), "opening balance 1,234.56 @z[");
    EXPECT_EQ(text::uppercased("cr 12.50 `a{"), "CR 12.50 `A{");
    EXPECT_EQ(text::caseFolded("Total DUE"), "total due");
    EXPECT_TRUE(text::equalsIgnoringCase("Balance", "bALANCE"));
    EXPECT_FALSE(text::equalsIgnoringCase("Balance", "Balances"));
    EXPECT_FALSE(text::equalsIgnoringCase("a@", "A`"));
    EXPECT_TRUE(text::equalsIgnoringCase("k", "\xE2\x84\xAA")); // Kelvin sign
    EXPECT_EQ(text::trimWhitespace("\x1F"
                                   "a \x0B"),
              "\x1F"
              "a");
    EXPECT_EQ(text::trimWhitespace("\xC2\xA0"
                                   "a"),
              "a");
    EXPECT_EQ(text::trimSpacesAndTabs("\ta\n"), "a\n");
    EXPECT_EQ(text::trimSpacesAndTabs("a\xE2\x80\xAF"), "a"); // narrow no-break space
    EXPECT_TRUE(text::equalsIgnoringCase("MASSE", "ma\xC3\x9F"
                                                  "e"));
}

// ASCII bytes are decoded without the full decoder; every scalar and every
// step must stay the full decoder's, forwards and backwards, whatever stands
// around them: every byte value alone, malformed and cut-off sequences.
TEST(Text, DecodingAgreesWithTheFullDecoder) {
    std::vector<std::string> texts = {"Caf\xC3\xA9 12.50",
                                      "a\xFF"
                                      "b",
                                      "\x80"
                                      "a\xE2\x82",
                                      "\xE2\x82\xAC"
                                      "5\xC3",
                                      "\xF0\x9F\x98\x80x\xBF"};
    for (int byte = 0; byte < 256; ++byte) {
        texts.emplace_back(1, static_cast<char>(byte));
        texts.push_back("a" + std::string(1, static_cast<char>(byte)) + "\xC3\xA9");
    }
    for (const std::string& text : texts) {
        for (std::size_t at = 0, full = 0; at < text.size();) {
            EXPECT_EQ(text::detail::decodeAt(text, at), text::detail::decodeMultiByteAt(text, full))
                << text;
            ASSERT_EQ(at, full) << text;
        }
        for (std::size_t end = text.size(), full = end; end > 0;) {
            EXPECT_EQ(text::detail::decodeBefore(text, end),
                      text::detail::decodeMultiByteBefore(text, full))
                << text;
            ASSERT_EQ(end, full) << text;
        }
    }
}

TEST(Text, PropertiesCaseAndNormalisation) {
    EXPECT_TRUE(text::isDecimalDigit(U'\u0661'));     // Arabic-Indic one
    EXPECT_EQ(text::decimalDigitValue(U'\uFF15'), 5); // fullwidth five
    EXPECT_TRUE(text::isWhiteSpace(U'\u00A0'));
    EXPECT_FALSE(text::isSpaceSeparator(U'\t'));
    EXPECT_EQ(text::trimWhitespace("\u00A0 x y\n"), "x y");
    EXPECT_EQ(text::lowercased("\xC3\x89T\xC3\x89"), "\xC3\xA9t\xC3\xA9");
    EXPECT_TRUE(text::equalsIgnoringCase("STRASSE", "stra\xC3\x9F"
                                                    "e"));
    EXPECT_EQ(text::withoutDiacritics("D\xC3\xA9"
                                      "bit"),
              "Debit");
    EXPECT_EQ(text::withoutDiacritics("Opening balance 12/03"), "Opening balance 12/03");
    EXPECT_EQ(text::withoutDiacritics("cafe\xCC\x81 ~"), "cafe ~");
    EXPECT_EQ(text::nfc("e\xCC\x81"), "\xC3\xA9");
    EXPECT_EQ(text::toScalars("a\xFF").back(), U'\uFFFD');
    EXPECT_EQ(text::fromScalars(text::toScalars("\xE2\x82\xAC 5")), "\xE2\x82\xAC 5");
    // Read one by one, the scalars are those of the copy: malformed, truncated
    // and four-byte sequences alike.
    for (const std::string_view sample :
         {std::string_view(""), std::string_view("a\xFF\xE2\x82\xAC b"),
          std::string_view("\xF0\x9F\x92\xB6\xC3"), std::string_view("\xE2\x82")}) {
        const text::ScalarsOf scalars(sample);
        EXPECT_EQ(std::u32string(scalars.begin(), scalars.end()), text::toScalars(sample));
    }
    EXPECT_EQ(text::splitWhitespace("  a\tb  c "), (std::vector<std::string_view>{"a", "b", "c"}));
    // Runs of letters, a malformed byte ending a run; kept inside a run of
    // anything but spaces, as it stands.
    EXPECT_EQ(text::wordRuns("Caf\xC3\xA9-2 x\xFFy", text::isLetter),
              (std::vector<std::string_view>{"Caf\xC3\xA9", "x", "y"}));
    EXPECT_EQ(text::wordRuns("x\xFFy z", [](char32_t c) { return c != U' '; }),
              (std::vector<std::string_view>{"x\xFFy", "z"}));
    EXPECT_TRUE(text::wordRuns("", text::isLetter).empty());
}

TEST(Regex, OffsetsAreUtf8BytesOfTheSearchedText) {
    static const text::Regex amount(R"((\d{1,3}(?:,\d{3})*\.\d{2})\s*(CR)?)");
    const std::string line = "\xE2\x82\xAC Caf\xC3\xA9 1,234.56 CR";
    const auto match = amount.firstMatch(line);
    ASSERT_TRUE(match);
    EXPECT_EQ(match->text(line), "1,234.56 CR");
    EXPECT_EQ(match->group(line, 1), "1,234.56");
    EXPECT_EQ(match->group(line, 2), "CR");
    EXPECT_EQ(amount.allMatches("1.00 2.00 x 3.00").size(), 3u);
    EXPECT_FALSE(amount.firstMatch("none"));
    const auto withoutMarker = amount.firstMatch("1.00");
    ASSERT_TRUE(withoutMarker);
    EXPECT_FALSE(withoutMarker->group("1.00", 2)); // the optional group took no part
    // A character of two UTF-16 units and bytes that are not UTF-8 before the match.
    for (const std::string before : {"\xF0\x9F\x92\xB6\xF0\x9F\x92\xB6 ", "\xFF\xE2\x82 ", ""}) {
        const std::string text = before + "12.34 CR";
        const auto found = amount.firstMatch(text);
        ASSERT_TRUE(found) << text;
        EXPECT_EQ(found->text(text), "12.34 CR");
        EXPECT_EQ(found->group(text, 2), "CR");
    }
    EXPECT_TRUE(text::Regex("x*").matches(""));
}

TEST(Regex, WholeMatchFlagsAndReplace) {
    const text::Regex word("total", text::Regex::caseInsensitive);
    EXPECT_TRUE(word.matches("TOTAL"));
    EXPECT_FALSE(word.matches("subtotal"));
    // Whole matches over text beyond ASCII and over bytes that are not UTF-8.
    EXPECT_TRUE(text::Regex(R"(\d{2}\.\d{2})").matches("\u0661\u0662.\U0001D7CE\U0001D7CF"));
    EXPECT_TRUE(text::Regex("a.b").matches("a\xE2\x82"
                                           "b"));
    EXPECT_FALSE(text::Regex("a.b").matches("a\xE2\x82\x80\x80"
                                            "b"));
    EXPECT_TRUE(word.contains("Subtotal"));
    EXPECT_EQ(text::Regex(R"((\d+)/(\d+))").replaceAll("1/5 and 2/6", "$2-$1"), "5-1 and 6-2");
    EXPECT_THROW(text::Regex("("), std::logic_error);
}

TEST(Regex, OutsidePatternsGiveTheirFaultAndStopBacktracking) {
    const auto broken = text::Regex::compileBounded("(a");
    EXPECT_FALSE(broken.regex);
    EXPECT_EQ(broken.error, "U_REGEX_MISMATCHED_PAREN");
    EXPECT_EQ(text::Regex::compileBounded("[z-a]").error, "U_REGEX_INVALID_RANGE");

    const auto word = text::Regex::compileBounded("total", text::Regex::caseInsensitive);
    ASSERT_TRUE(word.regex);
    EXPECT_TRUE(word.error.empty());
    EXPECT_TRUE(word.regex->matches("TOTAL"));
    EXPECT_EQ(word.regex->allMatches("total Total").size(), 2u);

    // Exponential backtracking reaches the matcher's bound and counts as no match.
    const auto runaway = text::Regex::compileBounded("(a+)+$");
    ASSERT_TRUE(runaway.regex);
    const std::string text = std::string(64, 'a') + "!";
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(runaway.regex->firstMatch(text));
    EXPECT_FALSE(runaway.regex->matches(text));
    EXPECT_TRUE(runaway.regex->allMatches(text).empty());
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::minutes(1));
}

// Matchers are kept between searches of one pattern: each search must see only
// its own text, whatever the pattern searched before and on whatever thread.
TEST(Regex, SearchesAgreeWhateverCameBeforeAndOnAnyThread) {
    static const text::Regex amount(R"((\d{1,3}(?:,\d{3})*\.\d{2})(\s*CR)?)");
    struct Case {
        std::string text;
        std::vector<std::string> amounts; // every match, in order
    };
    // Long and short texts in turn, and text beyond ASCII before the matches.
    const std::vector<Case> cases{
        {"Caf\xC3\xA9 \xF0\x9F\x92\xB6 1,234.56 CR then 7.00 and 12,000.00",
         {"1,234.56 CR", "7.00", "12,000.00"}},
        {"9.99", {"9.99"}},
        {"", {}},
        {"a line with no figures that is longer than the others by some way", {}},
        {"\xE2\x82\xAC 12.34", {"12.34"}},
    };
    const auto agrees = [&](const Case& c) {
        std::vector<std::string> found;
        for (const auto& match : amount.allMatches(c.text))
            found.emplace_back(match.text(c.text));
        const auto first = amount.firstMatch(c.text);
        const bool firstAgrees =
            c.amounts.empty() ? !first : first && first->text(c.text) == c.amounts.front();
        return found == c.amounts && firstAgrees &&
               amount.matches(c.text) == (c.amounts.size() == 1 && c.amounts[0] == c.text);
    };
    for (int round = 0; round < 3; ++round)
        for (const auto& c : cases)
            EXPECT_TRUE(agrees(c)) << c.text;

    // More threads than the pattern keeps idle matchers: threads share the
    // slot they look in first, and at times every slot is taken.
    std::atomic<int> disagreements{0};
    std::vector<std::thread> threads;
    for (int thread = 0; thread < 12; ++thread)
        threads.emplace_back([&, thread] {
            for (int round = 0; round < 300; ++round)
                if (!agrees(cases[static_cast<std::size_t>(round + thread) % cases.size()]))
                    ++disagreements;
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(disagreements, 0);

    // A bounded pattern counts its steps per search, not over all its searches.
    const auto slow = text::Regex::compileBounded("(a|b|ab)*c");
    ASSERT_TRUE(slow.regex);
    const std::string heavy = std::string(20000, 'a') + "c";
    for (int round = 0; round < 50; ++round)
        ASSERT_TRUE(slow.regex->firstMatch(heavy)) << round;
}

TEST(Text, BlankMeansOnlySeparatorsTabsAndLineBreaks) {
    for (const std::string_view blank : {"", " ", "\t\n\r\v\f", "\u00a0\u0085\u2028\u2029\u3000"})
        EXPECT_TRUE(text::isBlank(blank)) << blank;
    for (const std::string_view value : {"a", " .", "\u200b"})
        EXPECT_FALSE(text::isBlank(value)) << value;
    EXPECT_EQ(text::trimSpacesAndLineBreaks("\u2029 a b\r\n"), "a b");
}

TEST(Concurrency, TaskLocalBindingsNestAndReachChildren) {
    static const TaskLocal<int> depth(0);
    EXPECT_EQ(depth.get(), 0);
    {
        const auto outer = depth.bind(1);
        {
            const auto inner = depth.bind(2);
            std::vector<int> seen(16, 0);
            parallelFor(0, 16, [&](int i) {
                // A child's own binding does not leak to its siblings.
                const auto local = depth.bind(depth.get() * 10 + i % 2);
                seen[i] = depth.get();
            });
            for (int i = 0; i < 16; ++i)
                EXPECT_EQ(seen[i], 20 + i % 2);
            EXPECT_EQ(depth.get(), 2);
        }
        EXPECT_EQ(depth.get(), 1);
    }
    EXPECT_EQ(depth.get(), 0);
}

TEST(Concurrency, ErrorsReachTheCaller) {
    EXPECT_THROW(parallelFor(0, 100,
                             [](int i) {
                                 if (i == 37)
                                     throw std::runtime_error("x");
                             }),
                 std::runtime_error);
    // Of several failures the lowest index's comes back, as in a plain loop,
    // even when a later index failed first.
    std::atomic<int> failures = 0;
    try {
        parallelFor(0, 64, [&](int i) {
            if (i < 5)
                return;
            for (int spin = 0; i == 5 && spin < 100000 && failures == 0; ++spin)
                std::this_thread::yield();
            ++failures;
            throw std::runtime_error(std::to_string(i));
        });
        ADD_FAILURE() << "no failure came back";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "5");
    }
    TaskGroup group;
    group.run([] { throw Cancelled(); });
    group.run([] {});
    EXPECT_THROW(group.wait(), Cancelled);
}

// How many calls of the isolated loop below the current thread is inside.
thread_local int isolatedCallsEntered = 0;

// A call that waits for work it started (a page waiting for its own lines)
// never has its thread start another call of the loop meanwhile, which could
// wait for what the first call holds; the loop's calls and errors are as in
// parallelFor.
TEST(Concurrency, AnIsolatedLoopNeverStartsACallInsideAnother) {
    std::atomic<int> nested = 0;
    std::vector<int> done(48, 0);
    parallelForIsolated(0, 48, [&](int i) {
        if (isolatedCallsEntered > 0)
            ++nested;
        ++isolatedCallsEntered;
        // Inner calls that take a while, so that the thread of the call waits
        // for those the pool's other threads took up: the wait in which it
        // could start another call of the loop. The pause is the calls'
        // length, not a wait for an event.
        parallelFor(0, 32,
                    [](int) { std::this_thread::sleep_for(std::chrono::microseconds(300)); });
        --isolatedCallsEntered;
        done[static_cast<std::size_t>(i)] = 1;
    });
    EXPECT_EQ(nested, 0);
    EXPECT_EQ(std::count(done.begin(), done.end(), 1), 48);
    EXPECT_THROW(parallelForIsolated(0, 8,
                                     [](int i) {
                                         if (i == 3)
                                             throw Cancelled();
                                     }),
                 Cancelled);
}

// Returns once `token` is stopped.
void waitForStop(const std::stop_token& token) {
    std::mutex mutex;
    std::condition_variable_any stopped;
    std::unique_lock lock(mutex);
    stopped.wait(lock, token, [] { return false; });
}

TEST(Concurrency, SpawnedThreadStopsWithItsCallersToken) {
    std::stop_source caller;
    const StopTokenScope scope(caller.get_token());
    std::atomic<bool> started = false;
    std::atomic<bool> sawStop = false;
    std::jthread worker = spawnThread([&](std::stop_token token) {
        started = true;
        started.notify_all();
        waitForStop(token);
        sawStop = TaskContext::currentStopToken().stop_requested();
        throwIfCancelled(); // ends the thread quietly
    });
    started.wait(false);
    caller.request_stop();
    worker.join();
    EXPECT_TRUE(sawStop);
    EXPECT_THROW(throwIfCancelled(), Cancelled);
}

TEST(Concurrency, AThreadRunStopsOnRequestAndItsThreadIsKeptForTheNextOne) {
    std::atomic<bool> started = false;
    std::thread::id first;
    std::thread::id second;
    ThreadRun run = startThreadRun([&](std::stop_token token) {
        first = std::this_thread::get_id();
        started = true;
        started.notify_all();
        waitForStop(token);
        throwIfCancelled(); // ends the run quietly
    });
    started.wait(false);
    EXPECT_FALSE(run.finished());
    EXPECT_FALSE(run.runsOnThisThread());
    run.requestStop();
    run.join();
    EXPECT_TRUE(run.finished());

    ThreadRun next = startThreadRun([&](std::stop_token) { second = std::this_thread::get_id(); });
    next.join();
    EXPECT_NE(first, std::this_thread::get_id());
    EXPECT_EQ(second, first);
}

} // namespace
} // namespace vx
