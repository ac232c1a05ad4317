/*
 * Tests how templates enter a registry, from memory, from JSON text, from one file or from a whole
 * folder, and how they are looked up afterwards. Folder loading passes over what it cannot use,
 * while registering a single item throws, so several bad files go through both paths with opposite
 * expectations. Apart from the test of the shared registry, each test builds its own, so stored
 * templates do not carry over. The last tests build their files under the temporary directory
 * instead of using fixed folders.
 */
#include "templates/TemplateRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

#include "TemplateFixtures.h"
#include "platform/base/RegularFile.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

// Made by folders/make_template_folders.py; tests run in this folder.
const fs::path loadingFolder = "folders/loading";
// The application's own template folder.
const fs::path shippedFolder = "../../src/templates/data";

// Nothing is validated here, so tests can ask for ids and countries that break the rules, such as
// "gb" or an empty id.
StatementTemplate templateOf(std::string id, std::string country = "GB") {
    auto t = fixtures::minimalTemplate();
    t.id = std::move(id);
    t.country = std::move(country);
    return t;
}

std::string textOf(const StatementTemplate& t) {
    return encodeStatementTemplate(t);
}

// Keeps order and duplicates, so a comparison also checks how the registry sorts and how often an
// id came back.
std::vector<std::string> idsOf(const std::vector<StatementTemplate>& templates) {
    std::vector<std::string> ids;
    for (const auto& statementTemplate : templates)
        ids.push_back(statementTemplate.id);
    return ids;
}

// Loading a folder skips a file that does not load without a word, so every
// shipped file is counted here: none may be skipped.
TEST(TemplateRegistry, EveryShippedFileLoads) {
    int files = 0;
    int testFiles = 0;
    for (const auto& entry : fs::recursive_directory_iterator(shippedFolder)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".json")
            continue;
        ++files;
        if (entry.path().parent_path().filename() == "test")
            ++testFiles;
    }
    TemplateRegistry registry;
    const auto shipped = registry.loadTemplateDirectory(shippedFolder, true, false);
    // With 12 files, 2 of them in test folders, exactly 10 must load.
    EXPECT_EQ(static_cast<int>(shipped.size()), files - testFiles);
    for (const auto& statementTemplate : shipped)
        EXPECT_FALSE(statementTemplate.id.starts_with("test_")) << statementTemplate.id;
    TemplateRegistry withTests;
    const auto all = withTests.loadTemplateDirectory(shippedFolder, true, true);
    EXPECT_EQ(static_cast<int>(all.size()), files);
    // The returned list has an entry for each loaded file, but the registry keeps one per id, so
    // two files sharing an id would make this number smaller.
    EXPECT_EQ(static_cast<int>(withTests.allTemplates().size()), files); // ids differ
}

// Test programs run as test processes, so their shared registry holds the test templates.
TEST(TemplateRegistry, SharedRegistryOfATestProgramHoldsTheTestTemplates) {
    const auto ids = idsOf(TemplateRegistry::shared().allTemplates());
    EXPECT_NE(std::find(ids.begin(), ids.end(), "test_generated_statement"), ids.end());
    EXPECT_FALSE(TemplateRegistry::shared().templateWithId("any_bank"));
}

TEST(TemplateRegistry, ListsByIdAndReplacesOnTheSameId) {
    TemplateRegistry registry;
    registry.registerTemplate(templateOf("b_bank"), true);
    // Validation is off because a lowercase country breaks the rules; the entry serves the country
    // lookup below, which ignores case.
    registry.registerTemplate(templateOf("a_bank", "gb"), false);
    registry.registerTemplate(templateOf("c_bank", "DE"), true);
    registry.registerTemplate(templateOf("b_bank", "FR"), true);

    EXPECT_EQ(idsOf(registry.allTemplates()),
              (std::vector<std::string>{"a_bank", "b_bank", "c_bank"}));
    EXPECT_EQ(registry.templateWithId("b_bank")->country, "FR");
    // b_bank began as GB but was replaced by its FR version, so only the entry stored as gb is
    // left to match.
    EXPECT_EQ(idsOf(registry.templatesForCountry("Gb")), std::vector<std::string>{"a_bank"});
    // Ids, unlike countries, are matched with their case.
    EXPECT_FALSE(registry.templateWithId("A_bank"));
    // A test id that is neither registered nor in any test folder.
    EXPECT_FALSE(registry.templateWithId("test_missing"));
    // A test id that is not registered is read from the test folders.
    EXPECT_EQ(registry.templateWithId("test_generated_statement")->bank, "Larkfield Test Bank");

    registry.removeAllTemplates();
    EXPECT_TRUE(registry.allTemplates().empty());
}

TEST(TemplateRegistry, LoadsOnlyTemplateFilesThatReadAndValidate) {
    const struct {
        bool includeTestTemplates;
        std::vector<std::string> ids;
    } cases[] = {
        {false, {"a_bank", "b_bank", "dup_bank", "dup_bank", "z_bank"}},
        {true,
         {"a_bank", "b_bank", "dup_bank", "dup_bank", "test_direct", "z_bank", "test_nested"}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.includeTestTemplates ? "with test templates" : "without");
        TemplateRegistry registry;
        const auto loaded =
            registry.loadTemplateDirectory(loadingFolder, true, testCase.includeTestTemplates);
        // The list follows the paths of the files and not their ids, which is why test_nested
        // comes after z_bank, and it names dup_bank once for each of its files.
        EXPECT_EQ(idsOf(loaded), testCase.ids);
        // Of two files with one id, the later in path order stays.
        EXPECT_EQ(registry.templateWithId("dup_bank")->country, "IT");
        // The two dup_bank files share one entry: 5 loaded ids leave 4 templates, 7 leave 6.
        EXPECT_EQ(registry.allTemplates().size(), testCase.ids.size() - 1);
    }
    // Without validation the file that reads but breaks a rule loads too.
    TemplateRegistry unchecked;
    const auto loaded = idsOf(unchecked.loadTemplateDirectory(loadingFolder, false, false));
    EXPECT_NE(std::find(loaded.begin(), loaded.end(), "Invalid_Bank"), loaded.end());
}

TEST(TemplateRegistry, FolderLoadingNeverFails) {
    TemplateRegistry registry;
    EXPECT_TRUE(registry.loadTemplateDirectory("folders/missing", true, true).empty());
    EXPECT_TRUE(registry.loadTemplateDirectory(loadingFolder / "b.json", true, true).empty());
    EXPECT_TRUE(registry.allTemplates().empty());
}

TEST(TemplateRegistry, RegisteringWhatFolderLoadingSkipsFailsAndStoresNothing) {
    TemplateRegistry registry;
    try {
        // A string_view is taken as the template text itself, a path as the file to read. The byte
        // 0xff occurs nowhere in valid UTF-8, and this is reported as invalid data, not as a
        // decoding error.
        registry.registerTemplateJSON(std::string_view("{\"id\": \"x\xff\", \"country\": \"GB\"}"),
                                      true);
        ADD_FAILURE() << "invalid UTF-8 was taken";
    } catch (const TemplateRegistryError& error) {
        EXPECT_EQ(error, TemplateRegistryError::invalidData());
        EXPECT_STREQ(error.what(), "Invalid UTF-8 data provided for template.");
    }
    // In turn: no text, an array instead of an object, a missing country, an id of the wrong type,
    // and text that breaks off.
    for (const std::string_view text :
         {"", "[]", "{\"id\": \"a\"}", "{\"id\": 3, \"country\": \"GB\"}", "{\"id\": \"a\","}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(registry.registerTemplateJSON(text, true), TemplateDecodingError);
    }
    EXPECT_THROW(registry.registerTemplateJSON(loadingFolder / "unknown-key.json", true),
                 TemplateDecodingError);
    try {
        registry.registerTemplateJSON(loadingFolder / "invalid.json", true);
        ADD_FAILURE() << "an invalid template was taken";
    } catch (const TemplateValidationError& error) {
        EXPECT_EQ(error.code(), TemplateValidationError::Code::invalidIdentifier);
    }
    EXPECT_THROW(registry.registerTemplate(templateOf("bad", "gb"), true), TemplateValidationError);
    EXPECT_THROW(registry.registerTemplateJSON(loadingFolder / "absent.json", true), FileError);
    // One registry took all the failed calls above, so a template stored before its error was
    // thrown would show up here.
    EXPECT_TRUE(registry.allTemplates().empty());

    // The same texts register when validation is not asked for.
    EXPECT_EQ(registry.registerTemplateJSON(loadingFolder / "invalid.json", false).id,
              "Invalid_Bank");
    const auto stored = registry.registerTemplateJSON(loadingFolder / "a.JSON", true);
    EXPECT_EQ(stored.id, "a_bank");
    EXPECT_EQ(stored.bank, "Example Bank");
    EXPECT_EQ(registry.templateWithId("a_bank"), stored);
    EXPECT_EQ(TemplateRegistryError::templateNotFound("a_bank").what(),
              std::string("Template with id 'a_bank' was not found."));
}

TEST(TemplateRegistry, ConstructionStopsAtTheFirstInvalidTemplate) {
    const std::vector<StatementTemplate> valid{templateOf("b_bank"), templateOf("a_bank"),
                                               templateOf("b_bank", "FR")};
    const TemplateRegistry registry(valid, true);
    EXPECT_EQ(idsOf(registry.allTemplates()), (std::vector<std::string>{"a_bank", "b_bank"}));
    EXPECT_EQ(registry.templateWithId("b_bank")->country, "FR");

    auto invalid = valid;
    // The list becomes b_bank, c_bank, a_bank, b_bank and an empty id, with faults at index 1 and
    // at the end. The expected invalidCountry shows that the earlier one ended the construction.
    invalid.insert(invalid.begin() + 1, templateOf("c_bank", "gbr"));
    invalid.push_back(templateOf("", "GB"));
    try {
        const TemplateRegistry refused(invalid, true);
        ADD_FAILURE() << "built";
    } catch (const TemplateValidationError& error) {
        EXPECT_EQ(error.code(), TemplateValidationError::Code::invalidCountry);
    }
    // Five templates with two b_bank entries leave four; without validation the empty id is a key
    // like the others.
    EXPECT_EQ(TemplateRegistry(invalid, false).allTemplates().size(), 4u);
}

// A folder of files that are not templates or cannot be read, made afresh for each run.
class HostileFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep tests that run at the same time out of each other's
        // folders.
        folder_ = fs::temp_directory_path() /
                  ("vx-template-folder-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        // A folder with the ending of a template file: it must not be read as one, yet the file
        // inside it must be found.
        fs::create_directories(folder_ / "x.json");
        write("good.json", textOf(templateOf("good_bank")));
        write("x.json/inside.json", textOf(templateOf("inside_folder_bank")));
        // A link back to the folder that holds it; a walk that followed such links would go round
        // in it.
        fs::create_directory_symlink(".", folder_ / "loop");
        fs::create_symlink("self.json", folder_ / "self.json");
        write("unreadable.json", textOf(templateOf("unreadable_bank")));
        fs::permissions(folder_ / "unreadable.json", fs::perms::none);
        auto big = textOf(templateOf("big_bank"));
        // Spaces after the value are valid JSON, so with 5 MiB of them size is the only reason to
        // refuse the file.
        big.append(5 * 1024 * 1024, ' ');
        write("big.json", big);
        // The byte 0xc3 opens a two-byte sequence, but a quote follows instead of the second byte.
        write("utf8.json", "{\"id\": \"caf\xc3\", \"bank\": \"x\"}");
        // Opening a pipe for reading normally waits for a writer, and none comes, so a plain open
        // would hang the test.
        ASSERT_EQ(::mkfifo((folder_ / "fifo.json").c_str(), 0600), 0);
    }
    void TearDown() override { fs::remove_all(folder_); }

    void write(const fs::path& name, const std::string& bytes) {
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete before the next step. Its parent folder must already exist.
        std::ofstream(folder_ / name, std::ios::binary) << bytes;
    }

    fs::path folder_;
};

TEST_F(HostileFolder, SkipsWhatIsNotARegularReadableTemplate) {
    TemplateRegistry registry;
    auto ids = idsOf(registry.loadTemplateDirectory(folder_, true, false));
    // In path order, unreadable.json falls between good.json and x.json, hence the insert position
    // below.
    std::vector<std::string> expected{"good_bank", "inside_folder_bank"};
    // Permissions do not stop the superuser, who reads the file as any other.
    if (::geteuid() == 0)
        expected.insert(expected.begin() + 1, "unreadable_bank");
    EXPECT_EQ(ids, expected);
}

TEST_F(HostileFolder, RegisteringSuchAFileFails) {
    TemplateRegistry registry;
    // unreadable.json is not in this list, since the superuser could register it.
    for (const char* name : {"x.json", "fifo.json", "big.json", "self.json", "missing.json"}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(registry.registerTemplateJSON(folder_ / name, true), FileError);
    }
    // This file can be read; its bytes are what is refused, hence the other error type.
    EXPECT_THROW(registry.registerTemplateJSON(folder_ / "utf8.json", true), TemplateRegistryError);
    EXPECT_TRUE(registry.allTemplates().empty());
}

} // namespace
} // namespace vx
