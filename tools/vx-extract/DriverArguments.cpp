/*
 * Turns the command line into DriverArguments or throws UsageError with the reason. parseArguments
 * looks for a help request, then collects options and file names in one pass, and only then checks
 * combinations and resolves the format. The format stays plain text until that last step because
 * its meaning depends on --transactions, which may come after it.
 */
#include "vx-extract/DriverArguments.h"

#include <string>

namespace vx::extractdriver {

// The file names, the exit statuses and the "verdict:" line described here are produced in
// Driver.cpp, so a change there needs one here too.
const std::string_view usageText =
    R"(usage: vx-extract [--result | --transactions | --format F] [--out DIR] FILE...
  --result (default)   write DIR/<file name>.result.json: document, page reports, pending questions
  --transactions       the statement's transactions as CSV ("date,description,amount,balance,page,flags");
                       on standard output for one FILE without --out, else DIR/<stem>.transactions.csv
  --transactions --format F   F = csv | xlsx | json: DIR/<stem>.transactions.<ext>
  --format F           F = csv | xlsx | json | md | txt: the document's export, DIR/<stem>.<ext>
  DIR defaults to the current folder. The verdict goes to standard error as "verdict: <case>",
  then its reasons. A file that fails prints its error on standard error and the run goes on;
  the exit status is 1 when any file failed. An interrupt stops the run at the next page
  (exit status 130); a second one ends it at once.
)";

namespace {

std::optional<ExportFormat> documentFormatNamed(std::string_view name) {
    // The menus call it "markdown"; on the command line it goes by its extension.
    if (name == "md")
        return ExportFormat::markdown;
    // Refused ahead of the general lookup, so that "md" is the only spelling accepted for this
    // format.
    if (name == "markdown")
        return std::nullopt;
    return fromRaw<ExportFormat>(name);
}

// The options as typed, before they are checked against each other. result selects no mode; it is
// kept so that contradictory options can be refused.
struct Options {
    bool result = false;
    bool transactions = false;
    std::optional<std::string> format;
    std::optional<std::string> out;
};

// A repeated option is an error even when both values are the same, and the "=" form with nothing
// after it, as in "--out=", counts as a missing value.
void setOnce(std::optional<std::string>& slot, std::string_view option, std::string_view value) {
    if (slot)
        throw UsageError(std::string(option) + " is given twice");
    if (value.empty())
        throw UsageError(std::string(option) + " needs a value");
    slot = std::string(value);
}

} // namespace

DriverArguments parseArguments(std::span<const std::string_view> arguments) {
    DriverArguments parsed;
    // Help is looked for first so that it works beside arguments that would otherwise be refused:
    // "--bogus -h" still asks for help. After "--" the same text is a file name.
    for (const std::string_view argument : arguments) {
        if (argument == "--")
            break;
        if (argument == "-h" || argument == "--help") {
            parsed.help = true;
            return parsed;
        }
    }
    Options options;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        // A lone "-" counts as a file name, as does everything after "--". An empty argument also
        // lands here, since it does not start with a dash, and is refused.
        if (optionsEnded || !argument.starts_with("-") || argument == "-") {
            if (argument.empty())
                throw UsageError("an empty file name was given");
            parsed.files.emplace_back(std::string(argument));
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "--result") {
            options.result = true;
        } else if (argument == "--transactions") {
            options.transactions = true;
        } else if (argument == "--format" || argument == "--out") {
            if (i + 1 == arguments.size())
                throw UsageError(std::string(argument) +
                                 (argument == "--out" ? " needs a folder" : " needs a format"));
            // ++i consumes the value, so the loop does not see it as an argument of its own. It
            // may therefore start with a dash: "--out -x" names the folder "-x".
            setOnce(argument == "--out" ? options.out : options.format, argument, arguments[++i]);
        } else if (argument.starts_with("--format=") || argument.starts_with("--out=")) {
            // Splits at the first equals sign, so the value may contain more of them: "--out=a=b"
            // gives the folder "a=b".
            const std::size_t equals = argument.find('=');
            const std::string_view option = argument.substr(0, equals);
            setOnce(option == "--out" ? options.out : options.format, option,
                    argument.substr(equals + 1));
        } else {
            throw UsageError("unknown option " + std::string(argument));
        }
    }

    // Checked after the whole pass, so the order in which the options were typed does not matter.
    if (options.result && options.transactions)
        throw UsageError("--result and --transactions cannot be combined");
    if (options.result && options.format)
        throw UsageError("--result writes JSON results; it takes no --format");
    if (options.transactions) {
        parsed.mode = DriverMode::transactions;
        // Without --format, transactionFormat keeps its default.
        if (options.format) {
            const auto format = fromRaw<TransactionExportFormat>(*options.format);
            if (!format)
                throw UsageError("unknown transactions format \"" + *options.format +
                                 "\" (csv, xlsx or json)");
            parsed.transactionFormat = *format;
        }
    } else if (options.format) {
        parsed.mode = DriverMode::document;
        // The run dereferences this format in document mode, so an unknown name must throw here
        // and not be passed on empty.
        parsed.documentFormat = documentFormatNamed(*options.format);
        if (!parsed.documentFormat)
            throw UsageError("unknown format \"" + *options.format +
                             "\" (csv, xlsx, json, md or txt)");
    }
    if (options.out)
        parsed.out = std::filesystem::path(*options.out);
    // Tested last, so a mistake in the options is reported before a missing file. A normal return
    // without help therefore has at least one file.
    if (parsed.files.empty())
        throw UsageError("no FILE given");
    return parsed;
}

} // namespace vx::extractdriver
