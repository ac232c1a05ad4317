#pragma once

// The per-file loop of vx-extract, over seams that stand for the pipeline and
// the statement analysis, so that naming, output placement and error handling
// can be checked without reading real documents.

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "core/Json.h"
#include "export/Bytes.h"
#include "pipeline/ExtractionResult.h"
#include "vx-extract/DriverArguments.h"

namespace vx::extractdriver {

// A statement's transactions in one export format, with the verification's
// verdict and its reasons.
struct TransactionsOutput {
    Bytes data;
    std::string verdict;
    std::vector<std::string> reasons;
};

struct DriverSeams {
    // The extraction entry for one file; throws the pipeline's errors.
    std::function<ExtractionResult(const std::filesystem::path& file)> extract;
    // The statement analysis of an extracted document and its transactions export.
    std::function<TransactionsOutput(const Document& document, TransactionExportFormat format)>
        transactions;
};

// "statement.pdf.result.json": the whole file name is kept, so results of
// "March.pdf" and "March.png" do not overwrite each other.
std::string resultFileName(const std::filesystem::path& file);
// "<stem>.<extension>" of the document export.
std::string documentFileName(const std::filesystem::path& file, ExportFormat format);
// "<stem>.transactions.<extension>".
std::string transactionsFileName(const std::filesystem::path& file, TransactionExportFormat format);

// The JSON written in result mode: the document, one report per page read and
// the questions left for the user.
Json resultJson(const ExtractionResult& result);

// Runs the arguments over every file; returns the exit status (1 when any file
// failed). Transactions CSV goes to `out` when it is the only output; every
// message goes to `err`.
int run(const DriverArguments& arguments, const DriverSeams& seams, std::ostream& out,
        std::ostream& err);

} // namespace vx::extractdriver
