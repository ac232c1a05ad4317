#pragma once

// The model's files: their names, the cache they live in, their pinned digests,
// and fetching one file whole into place. A file reaches its final path only after
// its digest has been checked, through a rename in its own folder, so a file in
// the cache is always either the earlier complete file or the new verified one.

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "laya/LayaModelSource.h"

namespace vx::LayaModelStore {

// Sequence-length buckets and weight precisions for which model files exist.
inline constexpr std::array<int, 4> lengths{128, 256, 512, 1024};
inline constexpr std::array<std::string_view, 2> precisions{"fp16", "e8"};
inline constexpr int optionSlots = 32;
inline constexpr std::string_view tokenizerFileName = "tokenizer.json";
// The model folder inside the cache folder.
inline constexpr std::string_view modelFolderName = "laya-onnx";
// A fetched file larger than this fails; the published files are far smaller.
inline constexpr std::int64_t maximumFileBytes = 4LL * 1024 * 1024 * 1024;
// A running transfer reports its received bytes at once, then this often.
inline constexpr std::chrono::milliseconds progressInterval{250};

// "laya_multilingual_<precision>_L<length>_options32.onnx". Throws
// LayaError::InvalidAsset for a length or precision without files; the length is
// tested first.
std::string modelFileName(int length, std::string_view precision);

// "tokenizer.json", then each length's model file, in the order given.
std::vector<std::string> requiredFiles(std::span<const int> lengths, std::string_view precision);

// "$XDG_DATA_HOME/Vellumark/Models" ("~/.local/share" when the variable is not set),
// else the temporary folder with "Vellumark/Models".
std::filesystem::path defaultModelCacheDirectory();

// True when the file exists with at least one byte; nothing else is checked.
bool hasContent(const std::filesystem::path& file);

// Throws LayaError::InvalidAsset when the source pins no digest for the path or
// the file's digest differs from it (compared without regard to case);
// FileError when the file cannot be read; vx::Cancelled once `stop` is set.
void verifyPinnedChecksum(const LayaModelSource& source, const std::filesystem::path& file,
                          std::string_view relativePath, std::stop_token stop = {});

// The size of a remote file from a HEAD request: its "X-Linked-Size" header when
// that is a number, else its declared length; 0 when it cannot be learned.
std::int64_t probeRemoteSize(const std::string& url) noexcept;

// Told the bytes received so far: at once on the calling thread, then from a thread
// of its own.
using ProgressReport = std::function<void(std::int64_t received)>;

// Fetches one file whole into a temporary file in the destination's folder,
// checks the response, the size and the digest, and moves it into place. With a
// report, a poller tells it the received bytes at once and then every
// `progressInterval` until the transfer ends; it has stopped when this returns.
// Returns the file's size. Throws LayaError::InvalidAsset for a bad response or
// file, net::NetError for a failed transfer, vx::Cancelled once `stop` is set; after
// a failure no temporary file is left and nothing at the destination has changed.
std::int64_t downloadFile(const LayaModelSource& source, std::string_view relativePath,
                          const std::filesystem::path& destination, const ProgressReport& report,
                          std::stop_token stop);

// Renames a fetched file onto its destination in one step, through a
// "<name>.<UUID>.partial" staging name beside it. Throws std::system_error.
void moveIntoPlace(const std::filesystem::path& fetched, const std::filesystem::path& destination);

// Told a file's relative path with 0 before it is fetched and with its size after.
using FileProgress = std::function<void(const std::string& relativePath, std::int64_t bytes)>;

// Makes every file of the configuration present and verified: files present are
// verified, missing ones fetched. Returns the model folder. The first failure
// ends the call; files already in place stay.
std::filesystem::path ensureModelFiles(const LayaModelSource& source, std::span<const int> lengths,
                                       std::string_view precision,
                                       const std::optional<std::filesystem::path>& cacheDirectory,
                                       const FileProgress& progress, std::stop_token stop);

} // namespace vx::LayaModelStore
