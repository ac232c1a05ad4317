#pragma once

// The per-file loop of vx-extract, over seams that stand for the pipeline and
// the statement analysis, so that naming, output placement and error handling
// can be checked without reading real documents.

#include <filesystem>
#include <functional>
#include <ostream>
#include <stop_token>
#include <string>
#include <vector>

#include "core/Json.h"
#include "export/Bytes.h"
#include "pipeline/ExtractionResult.h"
#include "verification/StatementAnalysis.h"
#include "vx-extract/DriverArguments.h"

namespace vx::extractdriver {

// A statement's transactions in one export format, with the verification's
// verdict and its reasons.
struct TransactionsOutput {
    Bytes data;
    std::string verdict;
    std::vector<std::string> reasons;
};

// What a run hands each extraction: the run's stop token, checked between
// pages, and where to report the pages read.
struct ExtractionControl {
    std::stop_token stop;
    std::function<void(int done, int total)> progress;
};

struct DriverSeams {
    // The extraction entry for one file; throws the pipeline's errors, and
    // Cancelled once the control's stop token is set.
    std::function<ExtractionResult(const std::filesystem::path& file,
                                   const ExtractionControl& control)>
        extract;
    // The statement analysis of an extracted document and its transactions export.
    std::function<TransactionsOutput(const Document& document, TransactionExportFormat format)>
        transactions;
    // True once a scanned page wanted the PP-OCR line reader and its models were not found.
    std::function<bool()> lineReaderMissing;
    // The rows the statement analysis leaves out of an extracted document's
    // transactions, each with its flag; none when not set.
    std::function<std::vector<StatementAnalysis::ExportedTransaction>(const Document& document)>
        leftOutRows;
};

// The names of the outputs. Each fits the file system's limit on a name: a
// longer one keeps its ending whole and has its front cut and marked (see
// FileNames::fittedName).
// "statement.pdf.result.json": the whole file name is kept, so results of
// "March.pdf" and "March.png" do not overwrite each other.
std::string resultFileName(const std::filesystem::path& file);
// "<stem>.<extension>" of the document export.
std::string documentFileName(const std::filesystem::path& file, ExportFormat format);
// "<stem>.transactions.<extension>".
std::string transactionsFileName(const std::filesystem::path& file, TransactionExportFormat format);

// The JSON written in result mode: the document, one report per page read,
// the questions left for the user and, when there are any, the rows the
// statement analysis leaves out ("leftOutRows").
Json resultJson(const ExtractionResult& result,
                const std::vector<StatementAnalysis::ExportedTransaction>& leftOutRows = {});

struct RunControl {
    // Set to stop the run: the file being read stops at its next page and no
    // further file is read.
    std::stop_token stop;
    // Write "<file>: page i of n" over one line of `err` while a file is read
    // (for a terminal).
    bool showProgress = false;
};

// The exit status of a run that was stopped.
inline constexpr int cancelledStatus = 130;

// Runs the arguments over every file; returns the exit status (1 when any file
// failed, cancelledStatus when the run was stopped). Transactions CSV goes to
// `out` when it is the only output; every message goes to `err`.
int run(const DriverArguments& arguments, const DriverSeams& seams, std::ostream& out,
        std::ostream& err, const RunControl& control = {});

} // namespace vx::extractdriver
