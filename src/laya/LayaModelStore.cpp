/*
 * Names the model's files, finds their cache folder and fills it with files whose digests match
 * the source. ensureModelFiles walks the required names, verifying a file that has content and
 * passing the others to downloadFile. That function writes to a temporary file, checks it, and
 * lets moveIntoPlace rename it onto the destination, so nothing unchecked gets the final name.
 * Failures travel as exceptions, and each step that made a temporary file removes it before
 * rethrowing. The stop token is handed down to both the transfer and the hashing.
 */
#include "laya/LayaModelStore.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <system_error>

#include "decisions/LayaError.h"
#include "laya/SignedDecimal.h"
#include "platform/base/Uuid.h"
#include "platform/concurrency/Tasks.h"
#include "platform/crypto/Sha256.h"
#include "platform/net/Http.h"

namespace vx::LayaModelStore {

namespace {

namespace fs = std::filesystem;

[[noreturn]] void invalid(std::string text) {
    throw LayaError(LayaError::InvalidAsset{std::move(text)});
}

std::string lowerCased(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Ignores errors because it runs during failure handling, where a second exception would replace
// the one being reported. Removing a file that does not exist is no error.
void removeQuietly(const fs::path& file) {
    std::error_code ignored;
    fs::remove(file, ignored);
}

// Calls the report at once, on this thread, and then every interval from a thread of
// its own until stopped.
std::jthread startPoller(const ProgressReport& report, const net::TransferProgress& progress) {
    report(progress.received.load());
    // The thread holds references to the report and the progress, so both must outlive it. The
    // first report is made before the thread exists, so two reports never overlap.
    return spawnThread([&report, &progress](std::stop_token stop) {
        std::mutex mutex;
        std::condition_variable_any wake;
        std::unique_lock lock(mutex);
        while (true) {
            // The predicate is always false, so the wait ends only after the interval or on a stop
            // request. A stop wakes it at once, so joining does not cost a full interval. The
            // mutex is local and guards no data; the wait merely needs a lock.
            wake.wait_for(lock, stop, progressInterval, [] { return false; });
            if (stop.stop_requested())
                return;
            report(progress.received.load());
        }
    });
}

} // namespace

std::string modelFileName(int length, std::string_view precision) {
    if (std::find(lengths.begin(), lengths.end(), length) == lengths.end())
        invalid("No laya bucket for length " + std::to_string(length) +
                "; available: [128, 256, 512, 1024]");
    if (std::find(precisions.begin(), precisions.end(), precision) == precisions.end())
        invalid("No laya precision " + std::string(precision) + "; available: [\"fp16\", \"e8\"]");
    // Length 128 with precision "e8" gives "laya_multilingual_e8_L128_options32.onnx".
    return "laya_multilingual_" + std::string(precision) + "_L" + std::to_string(length) +
           "_options" + std::to_string(optionSlots) + ".onnx";
}

// A length or precision without files throws from modelFileName, so ensureModelFiles fails before
// touching any file. Repeated lengths give repeated names.
std::vector<std::string> requiredFiles(std::span<const int> lengths_, std::string_view precision) {
    std::vector<std::string> files{std::string(tokenizerFileName)};
    for (const int length : lengths_)
        files.push_back(modelFileName(length, precision));
    return files;
}

fs::path defaultModelCacheDirectory() {
    const fs::path inside = fs::path("Vellumark") / "Models";
    // An empty or relative value counts as not set, and the search goes on to HOME.
    if (const char* dataHome = std::getenv("XDG_DATA_HOME");
        dataHome && *dataHome && fs::path(dataHome).is_absolute())
        return fs::path(dataHome) / inside;
    if (const char* home = std::getenv("HOME"); home && *home)
        return fs::path(home) / ".local" / "share" / inside;
    std::error_code error;
    const fs::path temporary = fs::temp_directory_path(error);
    return (error ? fs::path("/tmp") : temporary) / inside;
}

bool hasContent(const fs::path& file) {
    std::error_code error;
    const auto size = fs::file_size(file, error);
    // The error must be tested too: on failure file_size returns the largest unsigned value, which
    // would pass as content.
    return !error && size >= 1;
}

void verifyPinnedChecksum(const LayaModelSource& source, const fs::path& file,
                          std::string_view relativePath, std::stop_token stop) {
    const auto expected = source.expectedChecksum(relativePath);
    // A file without a pinned digest is a failure, not a pass, and is refused before any hashing.
    if (!expected)
        invalid("No pinned checksum for " + std::string(relativePath) +
                "; refusing unverified asset");
    const std::string actual = sha256Hex(file, std::move(stop));
    if (lowerCased(*expected) != lowerCased(actual))
        invalid("Checksum mismatch for " + std::string(relativePath) + ": expected " + *expected +
                ", got " + actual);
}

std::int64_t probeRemoteSize(const std::string& url) noexcept {
    try {
        const net::Response response = net::head(url);
        if (response.status < 200 || response.status > 299)
            return 0;
        if (const auto linked = response.header("X-Linked-Size"); linked && !linked->empty()) {
            if (const auto size = signedDecimal(*linked))
                return *size;
        }
        // A negative length becomes 0, the same answer as for a failed request.
        return std::max<std::int64_t>(response.contentLength, 0);
    } catch (...) {
        return 0;
    }
}

std::int64_t downloadFile(const LayaModelSource& source, std::string_view relativePath,
                          const fs::path& destination, const ProgressReport& report,
                          std::stop_token stop) {
    const std::string path(relativePath);
    fs::create_directories(destination.parent_path());
    // The random UUID keeps two downloads of the same file from writing to one temporary file.
    // Being in the destination's folder lets the later renames stay within one directory.
    const fs::path temporary =
        destination.parent_path() /
        ("." + destination.filename().string() + "." + Uuid::random().text() + ".download");
    try {
        net::TransferProgress progress;
        net::Response response;
        {
            // Leaving this block, normally or by an exception, stops and joins the poller while
            // progress and report still exist. Declaring it outside would let reports continue
            // during the checks below.
            std::jthread poller;
            if (report)
                poller = startPoller(report, progress);
            response = net::get(source.address(path), temporary, progress, stop, maximumFileBytes);
        }
        if (response.status < 200 || response.status > 299)
            invalid("Download of " + path + " failed (" + std::to_string(response.status) + ")");
        // A server may answer with a success status and a web page; this gives a clearer error
        // than a digest mismatch.
        if (const auto type = response.header("Content-Type");
            type && type->find("text/html") != std::string::npos)
            invalid("Download of " + path + " returned an HTML page instead of the file");
        std::error_code error;
        const auto fileSize = fs::file_size(temporary, error);
        const std::int64_t size = error ? 0 : static_cast<std::int64_t>(fileSize);
        // A declared length below 1 counts as unknown and is not compared. With 1000 declared and
        // 900 on disk the download fails here, before hashing.
        if (response.contentLength >= 1 && response.contentLength != size)
            invalid("Download of " + path + " is " + std::to_string(size) + " bytes, expected " +
                    std::to_string(response.contentLength));
        if (size < 1)
            invalid("Download of " + path + " is empty");
        verifyPinnedChecksum(source, temporary, path, stop);
        moveIntoPlace(temporary, destination);
        return size;
    } catch (...) {
        // Once moveIntoPlace has renamed the file to its staging name, this finds nothing to
        // remove; moveIntoPlace cleans up the staging file itself.
        removeQuietly(temporary);
        throw;
    }
}

void moveIntoPlace(const fs::path& fetched, const fs::path& destination) {
    const fs::path staging = destination.parent_path() / (destination.filename().string() + "." +
                                                          Uuid::random().text() + ".partial");
    try {
        fs::rename(fetched, staging);
    } catch (...) {
        removeQuietly(staging);
        throw;
    }
    // On POSIX, rename replaces an existing destination atomically, so a reader sees either the
    // old file or the new one.
    if (std::rename(staging.c_str(), destination.c_str()) != 0) {
        // Saved first, because the removal below may overwrite errno.
        const int error = errno;
        removeQuietly(staging);
        throw std::system_error(error, std::generic_category(),
                                "Could not move " + destination.filename().string() +
                                    " into place");
    }
}

fs::path ensureModelFiles(const LayaModelSource& source, std::span<const int> lengths_,
                          std::string_view precision, const std::optional<fs::path>& cacheDirectory,
                          const FileProgress& progress, std::stop_token stop) {
    const fs::path folder =
        cacheDirectory.value_or(defaultModelCacheDirectory()) / std::string(modelFolderName);
    for (const auto& path : requiredFiles(lengths_, precision)) {
        const fs::path file = folder / path;
        // A present file with a wrong digest ends the whole call; it is neither deleted nor
        // fetched again. Only an absent or empty file is downloaded.
        if (hasContent(file)) {
            verifyPinnedChecksum(source, file, path, stop);
            continue;
        }
        fs::create_directories(file.parent_path());
        if (!net::isAcceptedAddress(source.address(path)))
            invalid("Bad download URL for " + path);
        if (progress)
            progress(path, 0);
        // The empty report means no poller thread is started, so progress hears only 0 before the
        // transfer and the size after it.
        const std::int64_t size = downloadFile(source, path, file, {}, stop);
        if (progress)
            progress(path, size);
    }
    return folder;
}

} // namespace vx::LayaModelStore
