#pragma once

// An in-memory ZIP archive of stored (uncompressed) entries, enough to
// package the parts of a workbook. No compression, encryption, data
// descriptors, extra fields, comments or ZIP64.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "export/Bytes.h"
#include "platform/base/Error.h"

namespace vx {

// An archive would pass one of the format's 32-bit or 16-bit limits. Raised
// before anything is appended, so the writer stays as it was.
class ZipLimitError : public Error {
public:
    using Error::Error;
};

class ZipWriter {
public:
    struct Entry {
        Bytes name; // UTF-8
        Bytes data;
        std::uint32_t crc = 0;
        std::uint32_t offset = 0; // of the local header

        friend bool operator==(const Entry&, const Entry&) = default;
    };

    void addEntry(std::string_view name, std::span<const std::uint8_t> data);
    void addTextEntry(std::string_view name, std::string_view text);
    // The complete archive. The writer is left unchanged: more entries may be
    // added and a later call covers them too.
    Bytes finishArchive() const;

    const std::vector<Entry>& entries() const { return entries_; }

    static std::uint32_t crc32(std::span<const std::uint8_t> data);

private:
    std::vector<Entry> entries_;
    Bytes buffer_;
    // The central directory's size once finished, kept so that limits are
    // checked without walking the entries.
    std::uint64_t directorySize_ = 0;
};

} // namespace vx
