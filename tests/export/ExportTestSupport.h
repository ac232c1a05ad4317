/*
 * Builds tables and documents in memory for the export tests, and takes a finished ZIP archive
 * apart so that a test can look up its entries by name. StoredZip does all its reading in the
 * constructor: it goes from the end record to the central directory, and from each central record
 * to the local header and the data behind it. Any mismatch throws there, so an object that exists
 * holds only entries whose two headers agree.
 */
#pragma once

// Small builders of tables and documents, and a reader of the stored ZIP
// archives the workbook writer makes, for the export tests.

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/Document.h"
#include "core/Table.h"
#include "export/Bytes.h"

namespace vx::testing {

// Pages are zero-based. The default box serves tests that do not look at positions.
inline TextFragment fragment(std::string text, int page, double confidence,
                             TextSource source = TextSource::textLayer,
                             BoundingBox box = {0.1, 0.2, 0.3, 0.04}) {
    TextFragment result;
    result.text = std::move(text);
    result.provenance = Provenance(page, box, source, confidence);
    return result;
}

// A cell per string; std::nullopt is a cell without text.
using TextRows = std::vector<std::vector<std::optional<std::string>>>;

// Rows may differ in length, as nothing pads them. The cells get text but no fragments, so they
// carry no provenance, and the id is new on each call.
inline ExtractedTable textTable(const TextRows& rows, int headerRowCount = 0,
                                std::vector<int> pages = {0}) {
    ExtractedTable table;
    table.id = Uuid::random();
    table.pages = std::move(pages);
    table.headerRowCount = headerRowCount;
    for (const auto& row : rows) {
        std::vector<Cell> cells;
        for (const auto& text : row)
            cells.push_back(Cell{text, {}});
        table.rows.push_back(std::move(cells));
    }
    return table;
}

inline Document documentWithPages(std::string sourceName,
                                  std::vector<std::vector<ExtractedTable>> tablesPerPage) {
    Document document;
    document.id = Uuid::random();
    document.sourceName = std::move(sourceName);
    for (std::size_t i = 0; i < tablesPerPage.size(); ++i) {
        Page page;
        // The position in the outer vector becomes the page index. The pages listed inside each
        // table stay as given, so a caller who needs both to agree has to match them.
        page.index = static_cast<int>(i);
        page.tables = std::move(tablesPerPage[i]);
        document.pages.push_back(std::move(page));
    }
    return document;
}

inline std::string textOf(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// One entry as the central directory describes it, checked against its local header.
struct StoredEntry {
    std::string name;
    std::string data;
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint16_t time = 0;
    std::uint16_t date = 0;
    // The value both headers state; it is not computed again from the data.
    std::uint32_t crc = 0;
    std::uint32_t offset = 0;
};

class StoredZip {
public:
    explicit StoredZip(const Bytes& archive)
        : bytes_(archive) {
        // Keeps the unsigned subtraction below from wrapping round on short input.
        if (bytes_.size() < 22)
            throw std::runtime_error("too short for an end record");
        // The end record is 22 bytes long when it has no comment, and it is looked for at this one
        // place only.
        const std::size_t end = bytes_.size() - 22;
        if (read32(end) != 0x06054B50)
            throw std::runtime_error("no end record at the end");
        const std::uint16_t count = read16(end + 10);
        // The entries on this disk and the entries in total are the same number in an archive of
        // one part.
        if (read16(end + 8) != count)
            throw std::runtime_error("disk and total counts differ");
        const std::uint32_t size = read32(end + 12);
        std::size_t at = read32(end + 16);
        // The directory has to touch the end record: one of 60 bytes at offset 100 needs the end
        // record at 160.
        if (at + size != end)
            throw std::runtime_error("central directory does not end at the end record");
        for (std::uint16_t i = 0; i < count; ++i) {
            if (read32(at) != 0x02014B50)
                throw std::runtime_error("bad central record signature");
            StoredEntry entry;
            entry.flags = read16(at + 8);
            entry.method = read16(at + 10);
            entry.time = read16(at + 12);
            entry.date = read16(at + 14);
            entry.crc = read32(at + 16);
            const std::uint32_t length = read32(at + 20);
            // Compressed and plain size are equal when data is stored as it is.
            if (read32(at + 24) != length)
                throw std::runtime_error("stored sizes differ");
            const std::uint16_t nameLength = read16(at + 28);
            if (read16(at + 30) != 0 || read16(at + 32) != 0)
                throw std::runtime_error("extra field or comment present");
            entry.offset = read32(at + 42);
            entry.name = slice(at + 46, nameLength);
            // 46 fixed bytes and the name are the whole record, since extra field and comment were
            // found empty above. A name of 15 bytes moves on by 61.
            at += 46 + nameLength;

            const std::size_t local = entry.offset;
            if (read32(local) != 0x04034B50 || read16(local + 6) != entry.flags ||
                read16(local + 8) != entry.method || read16(local + 10) != entry.time ||
                read16(local + 12) != entry.date || read32(local + 14) != entry.crc ||
                read32(local + 18) != length || read32(local + 22) != length ||
                read16(local + 26) != nameLength || read16(local + 28) != 0 ||
                slice(local + 30, nameLength) != entry.name)
                throw std::runtime_error("local header differs from central record");
            entry.data = slice(local + 30 + nameLength, length);
            entries_.push_back(std::move(entry));
        }
        // The sum of the records read must match the size the end record gave.
        if (at != end)
            throw std::runtime_error("central directory size is wrong");
    }

    const std::vector<StoredEntry>& entries() const { return entries_; }
    std::vector<std::string> names() const {
        std::vector<std::string> result;
        for (const auto& entry : entries_)
            result.push_back(entry.name);
        return result;
    }
    // Throws for an unknown name, so that a missing entry cannot pass for an empty one.
    std::string data(const std::string& name) const {
        for (const auto& entry : entries_) {
            if (entry.name == name)
                return entry.data;
        }
        throw std::runtime_error("no entry " + name);
    }

private:
    // Little-endian, so the bytes 50 4B give 0x4B50. The result has 32 bits so that read32 can
    // shift it up by 16 without loss, and at() throws std::out_of_range past the end.
    std::uint32_t read16(std::size_t at) const {
        return static_cast<std::uint32_t>(bytes_.at(at)) |
               static_cast<std::uint32_t>(bytes_.at(at + 1)) << 8;
    }
    std::uint32_t read32(std::size_t at) const { return read16(at) | read16(at + 2) << 16; }
    std::string slice(std::size_t at, std::size_t length) const {
        // Checked first, because forming an iterator past the end is undefined.
        if (at + length > bytes_.size())
            throw std::runtime_error("slice past the end");
        return std::string(bytes_.begin() + static_cast<std::ptrdiff_t>(at),
                           bytes_.begin() + static_cast<std::ptrdiff_t>(at + length));
    }

    Bytes bytes_;
    std::vector<StoredEntry> entries_;
};

} // namespace vx::testing
