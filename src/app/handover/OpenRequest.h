#pragma once

// What a later start of the program hands to the one already running on the
// library: the files it was given, as one or more messages over a local socket.
// No Qt: the codec is read by the running program from any local process of
// its user.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

// The message a starting process sends: a first line "vellumark-open 1", a
// line with the number of files, then per file a line with the byte length of
// its absolute path followed by the path's bytes. The answer is "ok\n".
namespace OpenRequest {

inline constexpr std::string_view firstLine = "vellumark-open 1\n";
inline constexpr std::string_view answer = "ok\n";
inline constexpr std::size_t maximumBytes = 1 << 20;
inline constexpr std::size_t maximumFiles = 10'000;
inline constexpr std::size_t maximumPathBytes = 4096;

// A path the receiver takes: absolute, within the length limit, without NUL.
bool sendable(const std::filesystem::path& file);
// The sendable files split into messages within the limits (one message, maybe
// empty, when there are few); the others are left out.
std::vector<std::vector<std::filesystem::path>>
batches(const std::vector<std::filesystem::path>& files);

std::string encode(const std::vector<std::filesystem::path>& files);

struct Decoded {
    enum class Status { incomplete, complete, invalid };
    Status status = Status::incomplete;
    std::vector<std::filesystem::path> files; // when complete
};
// Reads what has arrived so far. A message over the limits, with a path that
// is not absolute or holds a NUL, or with bytes after its end is invalid.
Decoded decode(std::string_view bytes);

} // namespace OpenRequest

} // namespace vx
