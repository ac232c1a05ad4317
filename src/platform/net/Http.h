#pragma once

// HTTP requests over TLS: a HEAD probe and a GET into a file. Addresses and every
// redirect must be https, with the peer's certificate verified; plain http is
// accepted only for a loopback host, where a test serves the files.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/base/Error.h"

namespace vx::net {

// A request that could not be made or finished: a refused address, no connection, a
// time-out, a transfer cut short, a file that could not be written. The message
// names the address and the reason.
class NetError : public Error {
public:
    using Error::Error;
};

// The last response of a request, after any redirects.
struct Response {
    int status = 0;
    // The header fields in the order received.
    std::vector<std::pair<std::string, std::string>> headers;
    // The declared body length; -1 when the response does not give one.
    std::int64_t contentLength = -1;

    // The first field of this name, compared without regard to case.
    std::optional<std::string> header(std::string_view name) const;
};

// Bytes of the body received so far; written by the transfer, read by anyone.
// Every change is notified, so a reader may wait for one (received.wait).
struct TransferProgress {
    std::atomic<std::int64_t> received{0};
};

inline constexpr int maximumRedirects = 10;
inline constexpr std::chrono::seconds probeTimeout{60};
// A transfer that receives nothing for this long fails, as does a connection
// that takes this long to open.
inline constexpr std::chrono::seconds idleTimeout{60};

// True when the text is an address this module would request.
bool isAcceptedAddress(std::string_view url);

// A HEAD request with `probeTimeout` for the whole exchange. Throws NetError.
Response head(const std::string& url);

// A GET whose body is written to `file` (created or emptied, never followed through
// a symbolic link) and flushed to disk before the call returns. A response of any
// status is returned with its body in the file. A body longer than `maximumBytes`
// fails. Throws NetError, and vx::Cancelled promptly once `stop` is set; the file is
// left for the caller to remove after a failure.
Response get(const std::string& url, const std::filesystem::path& file, TransferProgress& progress,
             std::stop_token stop, std::int64_t maximumBytes);

} // namespace vx::net
