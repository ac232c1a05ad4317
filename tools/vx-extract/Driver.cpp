#include "vx-extract/Driver.h"

#include <set>

#include "export/ExportFlows.h"

namespace vx::extractdriver {

namespace {

std::string stemOf(const std::filesystem::path& file) {
    return ExportFlows::removingPathExtension(file.filename().string());
}

std::filesystem::path outputFolder(const DriverArguments& arguments) {
    return arguments.out.value_or(std::filesystem::path("."));
}

bool transactionsToStandardOutput(const DriverArguments& arguments) {
    return arguments.mode == DriverMode::transactions && !arguments.out &&
           arguments.files.size() == 1 &&
           arguments.transactionFormat == TransactionExportFormat::csv;
}

std::string outputName(const DriverArguments& arguments, const std::filesystem::path& file) {
    switch (arguments.mode) {
    case DriverMode::result:
        return resultFileName(file);
    case DriverMode::document:
        return documentFileName(file, *arguments.documentFormat);
    case DriverMode::transactions:
        return transactionsFileName(file, arguments.transactionFormat);
    }
    return resultFileName(file);
}

void writeVerdict(const TransactionsOutput& output, std::ostream& err) {
    err << "verdict: " << output.verdict << "\n";
    for (const auto& reason : output.reasons)
        err << "  " << reason << "\n";
}

// Reads one file and writes what the arguments ask for. Throws on failure.
void runFile(const DriverArguments& arguments, const DriverSeams& seams,
             const std::filesystem::path& file, const std::filesystem::path& target,
             std::ostream& out, std::ostream& err) {
    const ExtractionResult result = seams.extract(file);
    switch (arguments.mode) {
    case DriverMode::result:
        ExportFlows::writeAtomically(target, bytesOf(json::dump(resultJson(result), 2) + "\n"));
        return;
    case DriverMode::document:
        ExportFlows::writeAtomically(
            target, ExportFlows::exportDocumentsData({result.document}, *arguments.documentFormat));
        return;
    case DriverMode::transactions: {
        const TransactionsOutput output =
            seams.transactions(result.document, arguments.transactionFormat);
        if (transactionsToStandardOutput(arguments)) {
            out.write(reinterpret_cast<const char*>(output.data.data()),
                      static_cast<std::streamsize>(output.data.size()));
            out.flush();
        } else {
            ExportFlows::writeAtomically(target, output.data);
        }
        writeVerdict(output, err);
        return;
    }
    }
}

} // namespace

std::string resultFileName(const std::filesystem::path& file) {
    return file.filename().string() + ".result.json";
}

std::string documentFileName(const std::filesystem::path& file, ExportFormat format) {
    return stemOf(file) + "." + std::string(fileExtension(format));
}

std::string transactionsFileName(const std::filesystem::path& file,
                                 TransactionExportFormat format) {
    return stemOf(file) + ".transactions." + std::string(fileExtension(format));
}

Json resultJson(const ExtractionResult& result) {
    Json json = Json::object();
    json::put(json, "document", result.document);
    json::put(json, "pageReports", result.pages);
    json::put(json, "pendingQuestions", result.pendingQuestions);
    return json;
}

int run(const DriverArguments& arguments, const DriverSeams& seams, std::ostream& out,
        std::ostream& err) {
    const std::filesystem::path folder = outputFolder(arguments);
    const bool toStandardOutput = transactionsToStandardOutput(arguments);
    if (!toStandardOutput) {
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (error) {
            err << "vx-extract: the folder " << folder.string()
                << " could not be created: " << error.message() << "\n";
            return 1;
        }
    }

    bool failed = false;
    std::set<std::filesystem::path> written;
    for (const auto& file : arguments.files) {
        const std::filesystem::path target = folder / outputName(arguments, file);
        if (arguments.files.size() > 1)
            err << file.string() << "\n";
        try {
            // Two inputs with one name in different folders would otherwise
            // silently replace the first one's output.
            if (!toStandardOutput && !written.insert(target.lexically_normal()).second)
                throw UsageError(target.string() + " was already written for an earlier FILE");
            runFile(arguments, seams, file, target, out, err);
        } catch (const Error& error) {
            err << "vx-extract: " << error.what() << "\n";
            failed = true;
        } catch (const std::exception& error) {
            err << "vx-extract: " << file.filename().string() << ": " << error.what() << "\n";
            failed = true;
        }
    }
    return failed ? 1 : 0;
}

} // namespace vx::extractdriver
