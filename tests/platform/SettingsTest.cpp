/*
 * Pins down how the in-memory settings store answers reads by the kind of value held, how writes
 * and removals change a key, and that several threads can use one store together. Each test builds
 * its own store, so nothing carries over between them. A read of another kind is expected to give
 * an empty optional, with integer to double as the one conversion these tests accept.
 */
#include "platform/settings/Settings.h"

#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace vx {
namespace {

// What each typed read gives for a value of each kind.
TEST(InMemorySettings, TypedReadsGiveNothingForAnotherKind) {
    InMemorySettings settings;
    settings.setString("text", "true");
    settings.setBool("flag", true);
    settings.setInteger("count", 3);
    settings.setDouble("ratio", 0.25);

    // The text "true" is not parsed: it stays a string, and the boolean read gives nothing.
    EXPECT_EQ(settings.stringValue("text"), "true");
    EXPECT_EQ(settings.boolValue("text"), std::nullopt);
    EXPECT_EQ(settings.integerValue("text"), std::nullopt);
    EXPECT_EQ(settings.doubleValue("text"), std::nullopt);

    EXPECT_EQ(settings.boolValue("flag"), true);
    EXPECT_EQ(settings.stringValue("flag"), std::nullopt);
    EXPECT_EQ(settings.integerValue("flag"), std::nullopt);
    EXPECT_EQ(settings.doubleValue("flag"), std::nullopt);

    EXPECT_EQ(settings.integerValue("count"), 3);
    // An integer widens, 3 to 3.0, but 0.25 below is not cut down to an integer.
    EXPECT_EQ(settings.doubleValue("count"), 3.0);
    EXPECT_EQ(settings.boolValue("count"), std::nullopt);
    EXPECT_EQ(settings.stringValue("count"), std::nullopt);

    EXPECT_EQ(settings.doubleValue("ratio"), 0.25);
    EXPECT_EQ(settings.integerValue("ratio"), std::nullopt);

    EXPECT_FALSE(settings.hasValue("missing"));
    EXPECT_EQ(settings.stringValue("missing"), std::nullopt);
    EXPECT_EQ(settings.boolValue("missing"), std::nullopt);
}

TEST(InMemorySettings, WritesReplaceAndRemoveClears) {
    InMemorySettings settings({{"key", std::string("first")}});
    EXPECT_TRUE(settings.hasValue("key"));
    settings.setInteger("key", 7);
    EXPECT_EQ(settings.stringValue("key"), std::nullopt);
    EXPECT_EQ(settings.integerValue("key"), 7);
    settings.remove("key");
    EXPECT_FALSE(settings.hasValue("key"));
    // Removing a key that is already gone must change nothing.
    settings.remove("key");
    EXPECT_FALSE(settings.hasValue("key"));
}

TEST(InMemorySettings, ThreadsReadAndWriteAtOnce) {
    InMemorySettings settings;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&settings, t] {
            // One key per thread, so no other thread can alter the value between a write and its
            // read back.
            const std::string key = "key" + std::to_string(t);
            for (int i = 0; i < 1000; ++i) {
                settings.setInteger(key, i);
                EXPECT_EQ(settings.integerValue(key), i);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    // Read after the joins, so the last write, i = 999, is what remains.
    EXPECT_EQ(settings.integerValue("key3"), 999);
}

} // namespace
} // namespace vx
