// The settings file store keeps every value as text: each typed read gives the
// same answer before and after the file is written and read back.

#include <functional>

#include <gtest/gtest.h>

#include "app/common/QSettingsStore.h"
#include "platform/ScratchFolder.h"

namespace vx {
namespace {

// One write and the answers that the four typed reads must give afterwards. An empty optional
// states that the type must read as nothing, so each case fixes the refusals as well as the
// values.
struct TypingCase {
    const char* name;
    std::function<void(Settings&)> write; // under the key "value"
    std::optional<std::string> text;
    std::optional<bool> boolean;
    std::optional<std::int64_t> integer;
    std::optional<double> number;
};

// A read goes by the text alone: "7" written as a string reads as an integer too, and "true" as a
// boolean. LargeInteger is 2^53 + 1, which no double can hold. Its integer read must keep
// 9007199254740993 while its double read gives 9007199254740992, so an integer read that went
// through double would fail here.
const TypingCase typingCases[] = {
    {"Text", [](Settings& s) { s.setString("value", "Grid"); }, "Grid", {}, {}, {}},
    {"Boolean", [](Settings& s) { s.setBool("value", false); }, "false", false, {}, {}},
    {"BooleanText", [](Settings& s) { s.setString("value", "true"); }, "true", true, {}, {}},
    {"OtherCaseIsNoBoolean", [](Settings& s) { s.setString("value", "True"); }, "True", {}, {}, {}},
    {"Integer", [](Settings& s) { s.setInteger("value", -42); }, "-42", {}, -42, -42.0},
    {"LargeInteger",
     [](Settings& s) { s.setInteger("value", 9007199254740993); },
     "9007199254740993",
     {},
     9007199254740993,
     9007199254740992.0},
    {"Fraction", [](Settings& s) { s.setDouble("value", 0.1); }, "0.1", {}, {}, 0.1},
    {"NumberText", [](Settings& s) { s.setString("value", "7"); }, "7", {}, 7, 7.0},
    {"SpacesAreNoNumber", [](Settings& s) { s.setString("value", " 7"); }, " 7", {}, {}, {}},
    {"PlusIsNoNumber", [](Settings& s) { s.setString("value", "+7"); }, "+7", {}, {}, {}},
    {"EmptyText", [](Settings& s) { s.setString("value", ""); }, "", {}, {}, {}},
};

class SettingsTyping : public ::testing::TestWithParam<TypingCase> {};

// The key must count as present for the empty text too: "" is a stored value and differs from
// nullopt.
void expectReads(const Settings& settings, const TypingCase& expected) {
    EXPECT_TRUE(settings.hasValue("value"));
    EXPECT_EQ(settings.stringValue("value"), expected.text);
    EXPECT_EQ(settings.boolValue("value"), expected.boolean);
    EXPECT_EQ(settings.integerValue("value"), expected.integer);
    EXPECT_EQ(settings.doubleValue("value"), expected.number);
}

TEST_P(SettingsTyping, ReadTheSameBeforeAndAfterTheFile) {
    test::ScratchFolder folder;
    const QString file = QString::fromStdString((folder.path() / "settings.ini").string());
    {
        // The block ends this store before the file is opened again, so the second round of reads
        // goes through a new object.
        QSettingsStore store(file);
        GetParam().write(store);
        expectReads(store, GetParam());
        store.sync();
    }
    const QSettingsStore reread(file);
    expectReads(reread, GetParam());
}

// GoogleTest builds the test names from these, so each name must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Store, SettingsTyping, ::testing::ValuesIn(typingCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SettingsStore, AMissingKeyReadsAsNothingAndRemovingForgets) {
    test::ScratchFolder folder;
    QSettingsStore store(QString::fromStdString((folder.path() / "settings.ini").string()));
    EXPECT_FALSE(store.hasValue("LibrarySort"));
    EXPECT_EQ(store.stringValue("LibrarySort"), std::nullopt);
    store.setString("LibrarySort", "Pages");
    // Writing the key again with another type replaces the first value, so the text read gives
    // "true" and no longer "Pages".
    store.setBool("LibrarySort", true);
    EXPECT_EQ(store.stringValue("LibrarySort"), "true");
    store.remove("LibrarySort");
    // Removing a key that is already gone must do no harm.
    store.remove("LibrarySort");
    EXPECT_FALSE(store.hasValue("LibrarySort"));
    EXPECT_EQ(store.boolValue("LibrarySort"), std::nullopt);
}

} // namespace
} // namespace vx
