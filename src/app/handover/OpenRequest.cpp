/*
 * Turns lists of file paths into length-prefixed messages and reads them back. A sender runs its
 * paths through batches and encodes each batch; encode checks no limit itself and relies on that
 * split. decode keeps nothing between calls and reads from the start each time, so it takes all
 * the bytes gathered so far, again and again while the status is incomplete.
 */
#include "app/handover/OpenRequest.h"

#include <charconv>
#include <system_error>

namespace vx {

namespace fs = std::filesystem;

namespace OpenRequest {

namespace {

using Status = Decoded::Status;

// A decimal number on a line of its own, taken off the front of `rest`.
struct NumberLine {
    Status status = Status::incomplete;
    std::size_t value = 0;
};

constexpr std::size_t maximumDigits = 10;

// `rest` moves on past the line break only when the number is complete.
NumberLine takeNumberLine(std::string_view& rest) {
    const std::size_t end = rest.find('\n');
    const std::string_view digits = rest.substr(0, end);
    // Tested before a missing line break is considered, so a line that can no longer become a
    // number is refused without waiting for its end.
    if (digits.size() > maximumDigits ||
        digits.find_first_not_of("0123456789") != std::string_view::npos)
        return {Status::invalid, 0};
    if (end == std::string_view::npos)
        return {Status::incomplete, 0};
    // One spelling per number: no empty line, no leading zero.
    if (digits.empty() || (digits.size() > 1 && digits.front() == '0'))
        return {Status::invalid, 0};
    std::size_t value = 0;
    if (std::from_chars(digits.data(), digits.data() + digits.size(), value).ec != std::errc())
        return {Status::invalid, 0};
    rest.remove_prefix(end + 1);
    return {Status::complete, value};
}

Decoded invalid() {
    return {Status::invalid, {}};
}

} // namespace

bool sendable(const fs::path& file) {
    const std::string& text = file.native();
    return file.is_absolute() && text.size() <= maximumPathBytes &&
           text.find('\0') == std::string::npos;
}

std::vector<std::vector<fs::path>> batches(const std::vector<fs::path>& files) {
    // The length line before each path, and the first two lines of a message.
    constexpr std::size_t linesPerFile = maximumDigits + 1;
    std::vector<std::vector<fs::path>> result(1);
    // Each number is budgeted at its full ten digits, so the estimate never falls below the
    // encoded size: a 20-byte path counts as 31 and encodes to 23.
    std::size_t bytes = firstLine.size() + maximumDigits + 1;
    for (const fs::path& file : files) {
        if (!sendable(file))
            continue;
        const std::size_t size = file.native().size() + linesPerFile;
        // A sendable path always fits a fresh batch, so no empty one is left behind.
        if (result.back().size() == maximumFiles || bytes + size > maximumBytes) {
            result.emplace_back();
            bytes = firstLine.size() + maximumDigits + 1;
        }
        result.back().push_back(file);
        bytes += size;
    }
    return result;
}

std::string encode(const std::vector<fs::path>& files) {
    std::string message(firstLine);
    message += std::to_string(files.size()) + "\n";
    for (const fs::path& file : files) {
        const std::string& text = file.native();
        message += std::to_string(text.size()) + "\n";
        message += text;
    }
    return message;
}

Decoded decode(std::string_view bytes) {
    if (bytes.size() > maximumBytes)
        return invalid();
    const std::size_t head = std::min(bytes.size(), firstLine.size());
    // Compares as much of the first line as has arrived, so a wrong start is refused at once and a
    // partial right one stays incomplete.
    if (bytes.substr(0, head) != firstLine.substr(0, head))
        return invalid();
    if (bytes.size() < firstLine.size())
        return {};
    std::string_view rest = bytes.substr(firstLine.size());
    const NumberLine count = takeNumberLine(rest);
    if (count.status != Status::complete)
        return {count.status, {}};
    if (count.value > maximumFiles)
        return invalid();
    Decoded decoded;
    for (std::size_t i = 0; i < count.value; ++i) {
        const NumberLine length = takeNumberLine(rest);
        if (length.status != Status::complete)
            return {length.status, {}};
        // The length is checked before its bytes are awaited, so an oversized one does not keep
        // the message incomplete.
        if (length.value == 0 || length.value > maximumPathBytes)
            return invalid();
        if (rest.size() < length.value)
            return {};
        const std::string_view path = rest.substr(0, length.value);
        if (path.front() != '/' || path.find('\0') != std::string_view::npos)
            return invalid();
        decoded.files.emplace_back(std::string(path));
        rest.remove_prefix(length.value);
    }
    if (!rest.empty())
        return invalid();
    decoded.status = Status::complete;
    return decoded;
}

} // namespace OpenRequest

} // namespace vx
