#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stop_token>

#include "statementpdf/StatementPdf.h"
#include "support/ChildProcess.h"
#include "vx-extract/Driver.h"

namespace vx::extractdriver {
namespace {

namespace fs = std::filesystem;

// Each test writes below its own folder of the build tree.
fs::path freshFolder(std::string_view name) {
    const fs::path folder = fs::path(VX_TEST_OUTPUT_DIR) / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Stands in for the pipeline: a file whose name starts with "broken" fails as
// the pipeline fails, naming the file; every other file gives a document named
// after it, with one page report.
DriverSeams fakeSeams(std::vector<std::string>* extracted = nullptr) {
    DriverSeams seams;
    seams.extract = [extracted](const fs::path& file, const ExtractionControl&) {
        if (extracted)
            extracted->push_back(file.string());
        if (file.filename().string().starts_with("broken"))
            throw Error(file.filename().string() + " could not be opened");
        ExtractionResult result;
        result.document.sourceName = file.filename().string();
        result.pages.push_back(PageReport{.page = 0, .route = "text layer"});
        return result;
    };
    seams.transactions = [](const Document& document, TransactionExportFormat format) {
        return TransactionsOutput{bytesOf("date,description,amount,balance,page,flags\n" +
                                          document.sourceName + "," + std::string(toRaw(format)) +
                                          "\n"),
                                  "checkRows",
                                  {"2 rows need a look", "opening balance not printed"}};
    };
    return seams;
}

struct DriverRun {
    int status = 0;
    std::string out;
    std::string err;
};

DriverRun runDriver(const DriverArguments& arguments, const DriverSeams& seams) {
    std::ostringstream out;
    std::ostringstream err;
    const int status = run(arguments, seams, out, err);
    return {status, out.str(), err.str()};
}

TEST(DriverNames, FollowTheInputFile) {
    EXPECT_EQ(resultFileName("in/March.statement.pdf"), "March.statement.pdf.result.json");
    EXPECT_EQ(documentFileName("in/March.statement.pdf", ExportFormat::markdown),
              "March.statement.md");
    EXPECT_EQ(documentFileName("scan", ExportFormat::xlsx), "scan.xlsx");
    EXPECT_EQ(transactionsFileName("in/March.pdf", TransactionExportFormat::json),
              "March.transactions.json");
    // A 240-byte input name: its transactions file keeps the whole name.
    const std::string stem(236, 's');
    EXPECT_EQ(transactionsFileName(stem + ".pdf", TransactionExportFormat::csv),
              stem + ".transactions.csv");
    // A 250-byte one's result file would not fit: the front is cut, the ending kept.
    const std::string longer(246, 's');
    const std::string result = resultFileName(longer + ".pdf");
    EXPECT_EQ(result.size(), 255u);
    EXPECT_TRUE(result.starts_with(longer.substr(0, 200))) << result;
    EXPECT_TRUE(result.ends_with(".result.json")) << result;
}

TEST(Driver, AnOutputNameCutToTheLimitIsWrittenAndSaidSo) {
    const fs::path folder = freshFolder("longnames");
    const std::string stem(250, 'l');
    const DriverRun outcome =
        runDriver({.out = folder, .files = {"in/" + stem + ".pdf"}}, fakeSeams());
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    const std::string written = resultFileName(stem + ".pdf");
    EXPECT_TRUE(fs::exists(folder / written));
    EXPECT_NE(outcome.err.find(stem +
                               ".pdf.result.json is longer than a file name may be; "
                               "written as " +
                               written),
              std::string::npos)
        << outcome.err;
}

// Stands in for a long document read page by page: reports each page and
// stops, as the pipeline does, at the first page after the run is stopped.
DriverSeams pagedSeams(std::stop_source* stopAtSecondPage, std::vector<std::string>* extracted) {
    DriverSeams seams = fakeSeams(extracted);
    auto whole = seams.extract;
    seams.extract = [whole, stopAtSecondPage](const fs::path& file,
                                              const ExtractionControl& control) {
        for (int page = 1; page <= 3; ++page) {
            if (control.stop.stop_requested())
                throw Cancelled();
            if (control.progress)
                control.progress(page, 3);
            if (page == 2 && stopAtSecondPage)
                stopAtSecondPage->request_stop();
        }
        return whole(file, control);
    };
    return seams;
}

TEST(Driver, AStoppedRunEndsWithinTheFileAndWritesNothingMore) {
    const fs::path folder = freshFolder("stopped");
    std::stop_source stop;
    std::vector<std::string> extracted;
    std::ostringstream out;
    std::ostringstream err;
    const int status = run({.out = folder, .files = {"a.pdf", "b.pdf"}},
                           pagedSeams(&stop, &extracted), out, err, {stop.get_token(), false});
    EXPECT_EQ(status, cancelledStatus);
    EXPECT_TRUE(extracted.empty());
    EXPECT_TRUE(fs::is_empty(folder));
    EXPECT_NE(err.str().find("vx-extract: stopped\n"), std::string::npos) << err.str();
}

TEST(Driver, ProgressIsWrittenOverOneLineAndWipedWhenTheFileIsDone) {
    const fs::path folder = freshFolder("progress");
    std::ostringstream out;
    std::ostringstream err;
    const int status = run({.out = folder, .files = {"a.pdf"}}, pagedSeams(nullptr, nullptr), out,
                           err, {{}, true});
    EXPECT_EQ(status, 0);
    const std::string line = "a.pdf: page 3 of 3";
    EXPECT_EQ(err.str(), "\ra.pdf: page 1 of 3\ra.pdf: page 2 of 3\r" + line + "\r" +
                             std::string(line.size(), ' ') + "\r");
}

TEST(Driver, ResultModeWritesDocumentReportsAndQuestions) {
    const fs::path folder = freshFolder("result");
    const DriverRun outcome = runDriver({.out = folder, .files = {"in/a.pdf"}}, fakeSeams());
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out, "");
    const Json json = json::parse(contents(folder / "a.pdf.result.json"));
    ASSERT_TRUE(json.is_object());
    EXPECT_EQ(json.at("document").at("sourceName"), "a.pdf");
    EXPECT_EQ(json.at("pageReports").at(0).at("route"), "text layer");
    EXPECT_TRUE(json.at("pendingQuestions").is_array());
    EXPECT_FALSE(json.contains("leftOutRows"));
}

TEST(Driver, ResultModeListsTheRowsTheStatementLeavesOut) {
    const fs::path folder = freshFolder("result-left-out");
    DriverSeams seams = fakeSeams();
    seams.leftOutRows = [](const Document&) {
        StatementAnalysis::ExportedTransaction row;
        row.date = "2026-03-15";
        row.description = "SOFA 5/10";
        row.amount = -100;
        row.flags = {"leftOut"};
        return std::vector{row};
    };
    const DriverRun outcome = runDriver({.out = folder, .files = {"in/a.pdf"}}, seams);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    const Json json = json::parse(contents(folder / "a.pdf.result.json"));
    ASSERT_TRUE(json.contains("leftOutRows"));
    EXPECT_EQ(json.at("leftOutRows").at(0).at("description"), "SOFA 5/10");
    EXPECT_EQ(json.at("leftOutRows").at(0).at("flags").at(0), "leftOut");
}

TEST(Driver, AFailingFileIsReportedAndTheRunGoesOn) {
    const fs::path folder = freshFolder("failing");
    std::vector<std::string> extracted;
    const DriverRun outcome = runDriver({.mode = DriverMode::document,
                                         .documentFormat = ExportFormat::csv,
                                         .out = folder,
                                         .files = {"broken.pdf", "b.pdf"}},
                                        fakeSeams(&extracted));
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(extracted, (std::vector<std::string>{"broken.pdf", "b.pdf"}));
    EXPECT_NE(outcome.err.find("vx-extract: broken.pdf could not be opened"), std::string::npos)
        << outcome.err;
    EXPECT_FALSE(fs::exists(folder / "broken.csv"));
    EXPECT_TRUE(fs::exists(folder / "b.csv"));
}

TEST(Driver, SameNamedInputsDoNotOverwriteEachOther) {
    const fs::path folder = freshFolder("collision");
    const DriverRun outcome =
        runDriver({.out = folder, .files = {"one/a.pdf", "two/a.pdf"}}, fakeSeams());
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.err.find("already written"), std::string::npos) << outcome.err;
    EXPECT_TRUE(fs::exists(folder / "a.pdf.result.json"));
}

TEST(Driver, TransactionsOfOneFileGoToStandardOutputAndTheVerdictToStandardError) {
    const DriverRun outcome =
        runDriver({.mode = DriverMode::transactions, .files = {"in/a.pdf"}}, fakeSeams());
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, "date,description,amount,balance,page,flags\na.pdf,csv\n");
    EXPECT_EQ(outcome.err,
              "verdict: checkRows\n  2 rows need a look\n  opening balance not printed\n");
}

TEST(Driver, MissingLineReaderModelsAreSaidOnceTheRunNeededThem) {
    DriverSeams seams = fakeSeams();
    const DriverRun found =
        runDriver({.mode = DriverMode::transactions, .files = {"in/a.pdf"}}, seams);
    EXPECT_EQ(found.err.find("PP-OCR"), std::string::npos) << found.err;
    seams.lineReaderMissing = [] { return true; };
    const DriverRun missing =
        runDriver({.mode = DriverMode::transactions, .files = {"in/a.pdf"}}, seams);
    EXPECT_EQ(missing.status, 0);
    EXPECT_NE(missing.err.find("the PP-OCR models were not found"), std::string::npos)
        << missing.err;
    EXPECT_NE(missing.err.find("VX_PPOCR_MODELS"), std::string::npos) << missing.err;
}

struct PlacementCase {
    std::string_view name;
    TransactionExportFormat format;
    std::vector<fs::path> files;
    std::vector<std::string> written;
};

const PlacementCase placementCases[] = {
    {"CsvOfSeveralFiles",
     TransactionExportFormat::csv,
     {"a.pdf", "b.pdf"},
     {"a.transactions.csv", "b.transactions.csv"}},
    {"Workbook", TransactionExportFormat::xlsx, {"a.pdf"}, {"a.transactions.xlsx"}},
    {"Json", TransactionExportFormat::json, {"a.pdf"}, {"a.transactions.json"}},
};

class TransactionFiles : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(TransactionFiles, AreWrittenIntoTheFolder) {
    const auto& param = GetParam();
    const fs::path folder = freshFolder(std::string("transactions") + std::string(param.name));
    const DriverRun outcome = runDriver({.mode = DriverMode::transactions,
                                         .transactionFormat = param.format,
                                         .out = folder,
                                         .files = param.files},
                                        fakeSeams());
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out, "");
    std::vector<std::string> written;
    for (const auto& entry : fs::directory_iterator(folder))
        written.push_back(entry.path().filename().string());
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, param.written);
    // Each file's verdict is told apart by the file name above it.
    if (param.files.size() > 1) {
        EXPECT_NE(outcome.err.find("b.pdf\nverdict: checkRows"), std::string::npos) << outcome.err;
    }
}

INSTANTIATE_TEST_SUITE_P(Driver, TransactionFiles, ::testing::ValuesIn(placementCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Driver, AnOutputFolderThatCannotBeMadeFailsTheRun) {
    const fs::path folder = freshFolder("blocked");
    std::ofstream(folder / "file") << "x";
    const DriverRun outcome =
        runDriver({.out = folder / "file" / "sub", .files = {"a.pdf"}}, fakeSeams());
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.err.find("could not be created"), std::string::npos) << outcome.err;
}

// The program itself, with VX_RULES_OFF naming no rule (misspelt, in
// capitals, with a line break kept): the name switches nothing off and is not
// reported, so the run reads the statement exactly as without the variable.
TEST(DriverProgram, ANameNoRuleHasSwitchesNothingOffAndIsNotReported) {
    using namespace std::chrono_literals;
    const fs::path file = freshFolder("rules-off") / "statement.pdf";
    std::ofstream(file, std::ios::binary)
        << StatementPdf::write(StatementPdf::generatedStatement(6));
    // Run inside the build tree, where the program finds its templates.
    const std::string buildTree = fs::path(VX_EXTRACT_PROGRAM).parent_path().string();
    const auto extract = [&](std::vector<std::string> environment) {
        return testing::runProgram(VX_EXTRACT_PROGRAM, {"--transactions", file.string()},
                                   environment, 5min, buildTree);
    };
    const auto plain = extract({});
    ASSERT_EQ(plain.exitCode, 0) << plain.output;
    ASSERT_NE(plain.output.find("verdict:"), std::string::npos) << plain.output;
    for (const std::string rules :
         {"chian-repair", "Year-Inference, no-such-rule", "totals-line\n"}) {
        const auto run = extract({"VX_RULES_OFF=" + rules});
        EXPECT_EQ(run.exitCode, 0) << rules;
        EXPECT_EQ(run.output, plain.output) << rules;
    }
}

} // namespace
} // namespace vx::extractdriver
