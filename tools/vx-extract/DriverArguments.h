#pragma once

// The command line of vx-extract: what to write for each file, where, and in
// which format. Parsing is separate from running so that every mistake a user
// can make on the command line gets its own clear message.

#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "export/ExportFormat.h"
#include "platform/base/Error.h"

namespace vx::extractdriver {

// A command line that cannot be run; what() says what is wrong with it.
class UsageError : public Error {
public:
    using Error::Error;
};

enum class DriverMode {
    result,       // the extraction result as JSON
    transactions, // the statement's transactions
    document,     // the document's export
};

struct DriverArguments {
    DriverMode mode = DriverMode::result;
    // Set in document mode.
    std::optional<ExportFormat> documentFormat;
    // Set in transactions mode.
    TransactionExportFormat transactionFormat = TransactionExportFormat::csv;
    // Absent when --out was not given: files go to the current folder.
    std::optional<std::filesystem::path> out;
    std::vector<std::filesystem::path> files;
    bool help = false;

    friend bool operator==(const DriverArguments&, const DriverArguments&) = default;
};

extern const std::string_view usageText;

// The arguments after the program name. Throws UsageError. With -h or --help
// nothing else is checked.
DriverArguments parseArguments(std::span<const std::string_view> arguments);

} // namespace vx::extractdriver
