/*
 * Takes the input files one after another, has each extracted and written out, and turns the
 * outcome into an exit status. run settles the destination first, then claims an output path for
 * each file before runFile extracts and writes it. An exception from one file is reported and the
 * loop goes on, except for Cancelled, which ends it. A stop outranks a failure in the status
 * returned.
 */
#include "vx-extract/Driver.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <set>
#include <utility>

#include "export/ExportFlows.h"
#include "platform/base/FileNames.h"

namespace vx::extractdriver {

namespace {

std::string stemOf(const std::filesystem::path& file) {
    return ExportFlows::removingPathExtension(file.filename().string());
}

std::filesystem::path outputFolder(const DriverArguments& arguments) {
    return arguments.out.value_or(std::filesystem::path("."));
}

// run and runFile both ask this, and their answers must agree: when it is true, run creates no
// folder and checks no name clash, and runFile leaves the target untouched. One file as xlsx
// without a folder still goes to a file in the current one.
bool transactionsToStandardOutput(const DriverArguments& arguments) {
    return arguments.mode == DriverMode::transactions && !arguments.out &&
           arguments.files.size() == 1 &&
           arguments.transactionFormat == TransactionExportFormat::csv;
}

// An output's name before it is fitted to the file system's limit: the part
// taken from the input file and the ending this program adds.
struct OutputName {
    // Only this part may be shortened when the name is too long; the suffix is kept whole.
    std::string base;
    std::string suffix;

    std::string full() const { return base + suffix; }
    std::string fitted() const { return FileNames::fittedName(base, suffix); }
};

OutputName resultName(const std::filesystem::path& file) {
    return {file.filename().string(), ".result.json"};
}

// The input's extension is dropped, so March.pdf and March.png both lead to March.csv; run refuses
// the second of them.
OutputName documentName(const std::filesystem::path& file, ExportFormat format) {
    return {stemOf(file), "." + std::string(fileExtension(format))};
}

OutputName transactionsName(const std::filesystem::path& file, TransactionExportFormat format) {
    return {stemOf(file), ".transactions." + std::string(fileExtension(format))};
}

// Document mode needs documentFormat to be set, since it is dereferenced here and again in
// runFile. parseArguments returns that mode only with a format.
OutputName outputName(const DriverArguments& arguments, const std::filesystem::path& file) {
    switch (arguments.mode) {
    case DriverMode::result:
        return resultName(file);
    case DriverMode::document:
        return documentName(file, *arguments.documentFormat);
    case DriverMode::transactions:
        return transactionsName(file, arguments.transactionFormat);
    }
    return resultName(file);
}

// "<file>: page i of n", each report written over the last on one line of
// `err`; the line is wiped when the file is done, whichever way it ends.
class ProgressLine {
public:
    ProgressLine(std::ostream& err, std::string fileName)
        : err_(err)
        , fileName_(std::move(fileName)) {}
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;
    // Overwrites the widest line shown with spaces and returns to the first column, so the next
    // message starts on an empty line. Without any report nothing is written.
    ~ProgressLine() {
        const std::scoped_lock guard(mutex_);
        if (shown_ > 0)
            err_ << '\r' << std::string(shown_, ' ') << '\r' << std::flush;
    }

    void report(int done, int total) {
        const std::string line =
            fileName_ + ": page " + std::to_string(done) + " of " + std::to_string(total);
        const std::scoped_lock guard(mutex_);
        err_ << '\r' << line;
        // Padding removes the tail of a longer earlier line: after "a.pdf: page 10 of 12", the 19
        // characters of "a.pdf: page 9 of 12" get one space. shown_ keeps the widest length, not
        // the latest.
        if (line.size() < shown_)
            err_ << std::string(shown_ - line.size(), ' ');
        err_ << std::flush;
        shown_ = std::max(shown_, line.size());
    }

private:
    std::ostream& err_;
    std::string fileName_;
    std::mutex mutex_;
    std::size_t shown_ = 0;
};

void writeVerdict(const TransactionsOutput& output, std::ostream& err) {
    err << "verdict: " << output.verdict << "\n";
    for (const auto& reason : output.reasons)
        err << "  " << reason << "\n";
}

// Reads one file and writes what the arguments ask for. Throws on failure.
void runFile(const DriverArguments& arguments, const DriverSeams& seams,
             const std::filesystem::path& file, const std::filesystem::path& target,
             const RunControl& control, std::ostream& out, std::ostream& err) {
    // progress starts empty and is set only when progress is shown, so an extraction must test it
    // before calling it.
    ExtractionControl extraction{control.stop, nullptr};
    ExtractionResult result;
    {
        // The block ends the progress line before anything else goes to err. If the extraction
        // throws, unwinding wipes the line before run prints the error. The callback refers to
        // this local, so it must not be called once the extraction has returned.
        std::optional<ProgressLine> progress;
        if (control.showProgress) {
            progress.emplace(err, file.filename().string());
            extraction.progress = [&progress](int done, int total) {
                progress->report(done, total);
            };
        }
        result = seams.extract(file, extraction);
    }
    switch (arguments.mode) {
    case DriverMode::result:
        // Without a leftOutRows seam an empty list is passed, and resultJson then omits the key.
        ExportFlows::writeAtomically(
            target,
            bytesOf(
                json::dump(
                    resultJson(result, seams.leftOutRows
                                           ? seams.leftOutRows(result.document)
                                           : std::vector<StatementAnalysis::ExportedTransaction>{}),
                    2) +
                "\n"));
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
            // The data is flushed before the verdict goes to err, which keeps the two in order
            // where both reach the same terminal.
            out.flush();
        } else {
            ExportFlows::writeAtomically(target, output.data);
        }
        // Reached only after the data was written; a failed write throws first, so no verdict
        // appears for output that does not exist.
        writeVerdict(output, err);
        return;
    }
    }
}

} // namespace

// The public name functions share their helpers with run, so the names they return match the files
// it writes.
std::string resultFileName(const std::filesystem::path& file) {
    return resultName(file).fitted();
}

std::string documentFileName(const std::filesystem::path& file, ExportFormat format) {
    return documentName(file, format).fitted();
}

std::string transactionsFileName(const std::filesystem::path& file,
                                 TransactionExportFormat format) {
    return transactionsName(file, format).fitted();
}

Json resultJson(const ExtractionResult& result,
                const std::vector<StatementAnalysis::ExportedTransaction>& leftOutRows) {
    Json json = Json::object();
    json::put(json, "document", result.document);
    json::put(json, "pageReports", result.pages);
    json::put(json, "pendingQuestions", result.pendingQuestions);
    if (!leftOutRows.empty())
        json::put(json, "leftOutRows", leftOutRows);
    return json;
}

int run(const DriverArguments& arguments, const DriverSeams& seams, std::ostream& out,
        std::ostream& err, const RunControl& control) {
    const std::filesystem::path folder = outputFolder(arguments);
    const bool toStandardOutput = transactionsToStandardOutput(arguments);
    // The folder is made once, before any file is read, so an unusable one costs no extraction. A
    // folder that already exists is no error.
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
    bool cancelled = false;
    // Paths claimed so far, normalised so that different spellings of one path compare equal. A
    // path is claimed before its file is read, so for a/March.pdf and b/March.pdf the second is
    // refused without being extracted.
    std::set<std::filesystem::path> written;
    for (const auto& file : arguments.files) {
        if (control.stop.stop_requested())
            break;
        const OutputName name = outputName(arguments, file);
        const std::string fitted = name.fitted();
        const std::filesystem::path target = folder / fitted;
        if (arguments.files.size() > 1)
            err << file.string() << "\n";
        try {
            // Two inputs with one name in different folders would otherwise
            // silently replace the first one's output.
            if (!toStandardOutput && !written.insert(target.lexically_normal()).second)
                throw UsageError(target.string() + " was already written for an earlier FILE");
            runFile(arguments, seams, file, target, control, out, err);
            // Comes after runFile so that a shortened name is announced only for a file that was
            // written.
            if (!toStandardOutput && fitted != name.full())
                err << "vx-extract: " << name.full()
                    << " is longer than a file name may be; written as " << fitted << "\n";
        } catch (const Cancelled&) {
            // This handler stands first so that a stop is not counted as a failure of the file,
            // and it leaves the loop where the others go on.
            cancelled = true;
            break;
        } catch (const Error& error) {
            err << "vx-extract: " << error.what() << "\n";
            failed = true;
        } catch (const std::exception& error) {
            // The text of a general exception need not say which file it concerns, so the name is
            // put in front.
            err << "vx-extract: " << file.filename().string() << ": " << error.what() << "\n";
            failed = true;
        }
    }
    // Scanned pages read without the line reader come out much worse, so the user is told why.
    if (seams.lineReaderMissing && seams.lineReaderMissing())
        err << "vx-extract: the PP-OCR models were not found, so scanned pages were read by the "
               "recogniser alone and may be read worse; set VX_PPOCR_MODELS to their folder\n";
    // The token is tested again because a stop noticed between files leaves the loop without
    // setting cancelled. A stop that arrives while the last file is finishing counts as well.
    if (cancelled || control.stop.stop_requested()) {
        err << "vx-extract: stopped\n";
        return cancelledStatus;
    }
    return failed ? 1 : 0;
}

} // namespace vx::extractdriver
