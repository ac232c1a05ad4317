#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "vx-extract/DriverArguments.h"

namespace vx::extractdriver {
namespace {

DriverArguments parse(const std::vector<std::string_view>& arguments) {
    return parseArguments(arguments);
}

struct GoodCase {
    std::string_view name;
    std::vector<std::string_view> arguments;
    DriverArguments expected;
};

const GoodCase goodCases[] = {
    {"ResultByDefault", {"a.pdf", "b.png"}, {.files = {"a.pdf", "b.png"}}},
    {"ExplicitResultWithOut",
     {"--result", "--out", "OUT", "a.pdf"},
     {.out = "OUT", .files = {"a.pdf"}}},
    {"OptionsAfterFiles", {"a.pdf", "--out=OUT"}, {.out = "OUT", .files = {"a.pdf"}}},
    {"TransactionsDefaultToCsv",
     {"--transactions", "a.pdf"},
     {.mode = DriverMode::transactions, .files = {"a.pdf"}}},
    {"TransactionsWorkbook",
     {"--format", "xlsx", "--transactions", "a.pdf"},
     {.mode = DriverMode::transactions,
      .transactionFormat = TransactionExportFormat::xlsx,
      .files = {"a.pdf"}}},
    {"DocumentMarkdownByExtension",
     {"--format=md", "a.pdf"},
     {.mode = DriverMode::document, .documentFormat = ExportFormat::markdown, .files = {"a.pdf"}}},
    {"DocumentText",
     {"--format", "txt", "a.pdf"},
     {.mode = DriverMode::document, .documentFormat = ExportFormat::txt, .files = {"a.pdf"}}},
    {"DashDashEndsOptions", {"--", "--odd name.pdf"}, {.files = {"--odd name.pdf"}}},
    {"HelpWinsOverMistakes", {"--bogus", "--help"}, {.help = true}},
};

class GoodCommandLines : public ::testing::TestWithParam<GoodCase> {};

TEST_P(GoodCommandLines, Parse) {
    EXPECT_EQ(parse(GetParam().arguments), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Driver, GoodCommandLines, ::testing::ValuesIn(goodCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct BadCase {
    std::string_view name;
    std::vector<std::string_view> arguments;
    std::string_view message; // part of the error's text
};

const BadCase badCases[] = {
    {"NoFile", {"--out", "OUT"}, "no FILE given"},
    {"NothingAtAll", {}, "no FILE given"},
    {"OutWithoutFolder", {"a.pdf", "--out"}, "--out needs a folder"},
    {"FormatWithoutValue", {"a.pdf", "--format"}, "--format needs a format"},
    {"EmptyOutValue", {"--out=", "a.pdf"}, "--out needs a value"},
    {"OutTwice", {"--out", "A", "--out", "B", "a.pdf"}, "--out is given twice"},
    {"UnknownOption", {"--verbose", "a.pdf"}, "unknown option --verbose"},
    {"ResultAndTransactions", {"--result", "--transactions", "a.pdf"}, "cannot be combined"},
    {"ResultWithFormat", {"--result", "--format", "csv", "a.pdf"}, "takes no --format"},
    {"UnknownDocumentFormat", {"--format", "pdf", "a.pdf"}, "unknown format \"pdf\""},
    // The menus' raw name is not a command-line format: one spelling only.
    {"MarkdownSpelledOut", {"--format", "markdown", "a.pdf"}, "unknown format"},
    {"TransactionsCannotBeMarkdown",
     {"--transactions", "--format", "md", "a.pdf"},
     "unknown transactions format \"md\""},
    {"EmptyFileName", {""}, "empty file name"},
};

class BadCommandLines : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadCommandLines, AreRefusedWithTheirReason) {
    try {
        parse(GetParam().arguments);
        FAIL() << "accepted";
    } catch (const UsageError& error) {
        EXPECT_NE(std::string(error.what()).find(GetParam().message), std::string::npos)
            << error.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Driver, BadCommandLines, ::testing::ValuesIn(badCases),
                         [](const auto& info) { return std::string(info.param.name); });

// `man vx-extract` names the options `vx-extract --help` names, and besides
// them only --help itself.
TEST(DriverUsage, TheManualPageNamesTheOptionsOfTheUsage) {
    const auto optionsIn = [](const std::string& text, const std::regex& option) {
        std::set<std::string> found;
        for (auto match = std::sregex_iterator(text.begin(), text.end(), option);
             match != std::sregex_iterator(); ++match)
            found.insert("--" + (*match)[1].str());
        return found;
    };
    std::ifstream file(VX_EXTRACT_MANUAL_PAGE);
    ASSERT_TRUE(file) << VX_EXTRACT_MANUAL_PAGE;
    std::stringstream page;
    page << file.rdbuf();
    std::set<std::string> inUsage = optionsIn(std::string(usageText), std::regex("--([a-z]+)"));
    ASSERT_FALSE(inUsage.empty());
    inUsage.insert("--help");
    EXPECT_EQ(optionsIn(page.str(), std::regex(R"(\\-\\-([a-z]+))")), inUsage);
}

} // namespace
} // namespace vx::extractdriver
