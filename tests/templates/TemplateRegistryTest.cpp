#include "templates/TemplateRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vx {
namespace {

// Made by folders/make_template_folders.py; tests run in this folder.
const std::filesystem::path loadingFolder = "folders/loading";
// The application's own template folder, empty until templates are shipped.
const std::filesystem::path shippedFolder = "../../src/templates/data";

StatementTemplate templateOf(std::string id, std::string country = "GB") {
    return decodeStatementTemplate(R"({"id": ")" + id + R"(", "country": ")" + country + R"("})");
}

std::vector<std::string> idsOf(const std::vector<StatementTemplate>& templates) {
    std::vector<std::string> ids;
    for (const auto& statementTemplate : templates)
        ids.push_back(statementTemplate.id);
    return ids;
}

TEST(TemplateRegistry, OverTheShippedFolderIsEmpty) {
    TemplateRegistry registry;
    EXPECT_TRUE(registry.loadTemplateDirectory(shippedFolder, true, true).empty());
    EXPECT_TRUE(registry.allTemplates().empty());
    EXPECT_TRUE(TemplateRegistry::shared().allTemplates().empty());
    EXPECT_FALSE(TemplateRegistry::shared().templateWithId("any_bank"));
}

TEST(TemplateRegistry, ListsByIdAndReplacesOnTheSameId) {
    TemplateRegistry registry;
    registry.registerTemplate(templateOf("b_bank"), true);
    registry.registerTemplate(templateOf("a_bank", "gb"), true);
    registry.registerTemplate(templateOf("c_bank", "DE"), true);
    registry.registerTemplate(templateOf("b_bank", "FR"), true);

    EXPECT_EQ(idsOf(registry.allTemplates()),
              (std::vector<std::string>{"a_bank", "b_bank", "c_bank"}));
    EXPECT_EQ(registry.templateWithId("b_bank")->country, "FR");
    EXPECT_EQ(idsOf(registry.templatesForCountry("Gb")), std::vector<std::string>{"a_bank"});
    EXPECT_FALSE(registry.templateWithId("A_bank"));
    // A test id that is neither registered nor in any test folder.
    EXPECT_FALSE(registry.templateWithId("test_missing"));

    registry.removeAllTemplates();
    EXPECT_TRUE(registry.allTemplates().empty());
}

TEST(TemplateRegistry, LoadsOnlyTemplateFilesOfTheFolder) {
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
        EXPECT_EQ(idsOf(loaded), testCase.ids);
        // Of two files with one id, the later in path order stays.
        EXPECT_EQ(registry.templateWithId("dup_bank")->country, "IT");
        EXPECT_EQ(registry.allTemplates().size(), testCase.ids.size() - 1);
    }
}

TEST(TemplateRegistry, FolderLoadingNeverFails) {
    TemplateRegistry registry;
    EXPECT_TRUE(registry.loadTemplateDirectory("folders/missing", true, true).empty());
    EXPECT_TRUE(registry.loadTemplateDirectory(loadingFolder / "b.json", true, true).empty());
    EXPECT_TRUE(registry.allTemplates().empty());
}

TEST(TemplateRegistry, RegisteringBadJSONFailsAndStoresNothing) {
    TemplateRegistry registry;
    try {
        registry.registerTemplateJSON(std::string_view("{\"id\": \"x\xff\", \"country\": \"GB\"}"),
                                      true);
        ADD_FAILURE() << "invalid UTF-8 was taken";
    } catch (const TemplateRegistryError& error) {
        EXPECT_EQ(error, TemplateRegistryError::invalidData());
        EXPECT_STREQ(error.what(), "Invalid UTF-8 data provided for template.");
    }
    for (const std::string_view text :
         {"", "[]", "{\"id\": \"a\"}", "{\"id\": 3, \"country\": \"GB\"}", "{\"id\": \"a\","}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(registry.registerTemplateJSON(text, true), DecodingError);
    }
    EXPECT_THROW(registry.registerTemplateJSON(loadingFolder / "absent.json", true), Error);
    EXPECT_TRUE(registry.allTemplates().empty());

    const auto stored = registry.registerTemplateJSON(loadingFolder / "a.JSON", true);
    EXPECT_EQ(stored.id, "a_bank");
    EXPECT_EQ(stored.json.at("bank"), "Example Bank");
    EXPECT_EQ(registry.templateWithId("a_bank"), stored);
    EXPECT_EQ(TemplateRegistryError::templateNotFound("a_bank").what(),
              std::string("Template with id 'a_bank' was not found."));
}

} // namespace
} // namespace vx
