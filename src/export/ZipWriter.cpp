#include "export/ZipWriter.h"

#include <limits>

namespace vx {

namespace {

constexpr std::uint16_t versionNeeded = 20;
// Made on Unix (high byte 3), format 2.0, with the attributes of a regular
// file readable by all: the common unzip builds translate the names of
// entries made on MS-DOS from its code page even when the UTF-8 flag is set,
// which garbles every non-ASCII name.
constexpr std::uint16_t versionMadeBy = 0x0314;
constexpr std::uint32_t externalAttributes = 0100644u << 16;
constexpr std::uint16_t utf8NameFlag = 0x0800;
constexpr std::uint16_t storedMethod = 0;
// A fixed time stamp (00:00 on 1 January 1980) so that the same content
// always gives the same archive.
constexpr std::uint16_t dosTime = 0;
constexpr std::uint16_t dosDate = 0x0021;
constexpr std::size_t localHeaderSize = 30;
constexpr std::size_t centralHeaderSize = 46;
constexpr std::size_t endRecordSize = 22;
constexpr std::uint64_t max32 = std::numeric_limits<std::uint32_t>::max();
constexpr std::uint64_t max16 = std::numeric_limits<std::uint16_t>::max();

void put16(Bytes& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put32(Bytes& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>((value >> shift) & 0xFF));
}

void putBytes(Bytes& out, const Bytes& bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// The fields a local header and a central record share, from "version needed" on.
void putCommonFields(Bytes& out, const ZipWriter::Entry& entry) {
    put16(out, versionNeeded);
    put16(out, utf8NameFlag);
    put16(out, storedMethod);
    put16(out, dosTime);
    put16(out, dosDate);
    put32(out, entry.crc);
    put32(out, static_cast<std::uint32_t>(entry.data.size())); // compressed
    put32(out, static_cast<std::uint32_t>(entry.data.size())); // uncompressed
    put16(out, static_cast<std::uint16_t>(entry.name.size()));
    put16(out, 0); // extra field length
}

} // namespace

void ZipWriter::addEntry(std::string_view name, std::span<const std::uint8_t> data) {
    // Every limit is checked against the finished archive before anything is
    // appended, so finishing can never overflow a field.
    if (name.size() > max16)
        throw ZipLimitError("The archive entry name is longer than 65,535 bytes.");
    if (entries_.size() + 1 > max16)
        throw ZipLimitError("The archive would hold more than 65,535 entries.");
    if (data.size() > max32)
        throw ZipLimitError("An archive entry is larger than 4 GiB.");
    const std::uint64_t offset = buffer_.size();
    const std::uint64_t entryEnd = offset + localHeaderSize + name.size() + data.size();
    const std::uint64_t directoryEnd = entryEnd + directorySize_ + centralHeaderSize + name.size();
    if (directoryEnd > max32)
        throw ZipLimitError("The archive would be larger than 4 GiB.");

    Entry entry;
    entry.name.assign(name.begin(), name.end());
    entry.data.assign(data.begin(), data.end());
    entry.crc = crc32(entry.data);
    entry.offset = static_cast<std::uint32_t>(offset);

    put32(buffer_, 0x04034B50);
    putCommonFields(buffer_, entry);
    putBytes(buffer_, entry.name);
    putBytes(buffer_, entry.data);
    entries_.push_back(std::move(entry));
    directorySize_ += centralHeaderSize + name.size();
}

void ZipWriter::addTextEntry(std::string_view name, std::string_view text) {
    addEntry(name, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

Bytes ZipWriter::finishArchive() const {
    Bytes archive;
    archive.reserve(static_cast<std::size_t>(buffer_.size() + directorySize_ + endRecordSize));
    archive.insert(archive.end(), buffer_.begin(), buffer_.end());
    const auto directoryStart = static_cast<std::uint32_t>(archive.size());
    for (const auto& entry : entries_) {
        put32(archive, 0x02014B50);
        put16(archive, versionMadeBy);
        putCommonFields(archive, entry);
        put16(archive, 0); // file comment length
        put16(archive, 0); // disk number start
        put16(archive, 0); // internal attributes
        put32(archive, externalAttributes);
        put32(archive, entry.offset);
        putBytes(archive, entry.name);
    }
    const auto count = static_cast<std::uint16_t>(entries_.size());
    put32(archive, 0x06054B50);
    put16(archive, 0); // this disk
    put16(archive, 0); // disk of the central directory
    put16(archive, count);
    put16(archive, count);
    put32(archive, static_cast<std::uint32_t>(directorySize_));
    put32(archive, directoryStart);
    put16(archive, 0); // comment length
    return archive;
}

std::uint32_t ZipWriter::crc32(std::span<const std::uint8_t> data) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const std::uint8_t byte : data) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1u) != 0 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
}

} // namespace vx
