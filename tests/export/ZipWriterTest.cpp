/*
 * Checks the ZIP writer from three sides: fixed bytes and numbers, reading the archive back with
 * StoredZip, and running the system's unzip tools on a real file. Entries are added to a
 * ZipWriter, finishArchive returns the bytes, and the same names and data must come out again. The
 * 16-bit limits of the format are tested on both sides of the edge. The last test needs a POSIX
 * shell with unzip and zipinfo, and skips itself when they are absent.
 */
#include "export/ZipWriter.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "ExportTestSupport.h"

namespace vx {
namespace {

using testing::StoredZip;

Bytes bytes(std::string_view text) {
    return bytesOf(text);
}

TEST(ZipWriter, Crc32MatchesTheCheckValue) {
    EXPECT_EQ(ZipWriter::crc32(bytes("123456789")), 0xCBF43926u);
    // CRC-32 starts from all ones and inverts at the end, so with no input the two cancel and
    // leave 0.
    EXPECT_EQ(ZipWriter::crc32(Bytes{}), 0u);
    EXPECT_EQ(ZipWriter::crc32(bytes("The quick brown fox jumps over the lazy dog")), 0x414FA339u);
}

TEST(ZipWriter, EmptyArchiveIsTheBareEndRecord) {
    // The signature PK 05 06 is followed by 18 zero bytes, since counts, sizes, offset and comment
    // length are all zero: 22 bytes in total.
    const Bytes expected{0x50, 0x4B, 0x05, 0x06, 0, 0, 0, 0, 0, 0, 0,
                         0,    0,    0,    0,    0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(ZipWriter().finishArchive(), expected);
}

TEST(ZipWriter, EntriesAreStoredInOrderWithFixedHeaders) {
    ZipWriter zip;
    zip.addTextEntry("[Content_Types].xml", "abcd");
    zip.addEntry("empty", Bytes{});
    zip.addTextEntry("same", "1");
    zip.addTextEntry("same", "22");
    ASSERT_EQ(zip.entries().size(), 4u);
    EXPECT_EQ(zip.entries()[0].offset, 0u);
    EXPECT_EQ(zip.entries()[1].offset, 53u); // 30 + 19 + 4
    // An entry without data still takes its 30-byte header and the 5 bytes of its name, so "same"
    // starts at 53 + 35 = 88.
    EXPECT_EQ(zip.entries()[2].offset, 53u + 30 + 5);
    EXPECT_EQ(zip.entries()[1].crc, 0u);

    const Bytes archive = zip.finishArchive();
    const StoredZip stored(archive);
    ASSERT_EQ(stored.entries().size(), 4u);
    const std::vector<std::string> names{"[Content_Types].xml", "empty", "same", "same"};
    const std::vector<std::string> data{"abcd", "", "1", "22"};
    for (std::size_t i = 0; i < 4; ++i) {
        const auto& entry = stored.entries()[i];
        EXPECT_EQ(entry.name, names[i]);
        EXPECT_EQ(entry.data, data[i]);
        // Bit 11 marks the name as UTF-8. Method 0 means the data is stored uncompressed, which is
        // why it can be compared directly.
        EXPECT_EQ(entry.flags, 0x0800);
        EXPECT_EQ(entry.method, 0);
        EXPECT_EQ(entry.time, 0);
        // A ZIP date packs years since 1980, month and day: 0, 1 and 1 give 1 * 32 + 1 = 0x21, the
        // earliest valid date. With a constant stamp, equal input gives equal bytes.
        EXPECT_EQ(entry.date, 0x0021);
        EXPECT_EQ(entry.crc, ZipWriter::crc32(bytes(data[i])));
    }
    // Finishing leaves the writer as it was, so a second call gives the same
    // bytes and later entries are still added.
    EXPECT_EQ(zip.finishArchive(), archive);
    zip.addTextEntry("later", "x");
    EXPECT_EQ(StoredZip(zip.finishArchive()).entries().size(), 5u);
}

TEST(ZipWriter, NameLengthCountsUtf8Bytes) {
    ZipWriter zip;
    const std::string name = "M\u00E4rz \u20AC.txt"; // 10 characters, 13 bytes
    zip.addTextEntry(name, "x");
    EXPECT_EQ(zip.entries()[0].name.size(), 13u);
    const Bytes archive = zip.finishArchive();
    // The first local header starts at byte 0 and holds the name length at bytes 26 and 27, low
    // byte first, so 13 fits in byte 26.
    EXPECT_EQ(archive[26], 13);
    EXPECT_EQ(StoredZip(archive).entries()[0].name, name);
}

TEST(ZipWriter, RefusesWhatTheFormatCannotHoldBeforeWritingAnything) {
    ZipWriter zip;
    zip.addTextEntry("first", "1");
    const Bytes before = zip.finishArchive();
    // The name length is a 16-bit field, so 65535 bytes is the longest name. The refused entry
    // must leave no trace, which the next line checks by comparing whole archives.
    EXPECT_THROW(zip.addTextEntry(std::string(65536, 'n'), "x"), ZipLimitError);
    EXPECT_EQ(zip.finishArchive(), before);
    EXPECT_NO_THROW(zip.addTextEntry(std::string(65535, 'n'), "x"));

    ZipWriter many;
    for (int i = 0; i < 65535; ++i)
        many.addEntry("e", Bytes{});
    // The end record counts entries in 16 bits as well, so entry 65536 is refused and the 65535
    // before it remain readable.
    EXPECT_THROW(many.addEntry("e", Bytes{}), ZipLimitError);
    EXPECT_EQ(StoredZip(many.finishArchive()).entries().size(), 65535u);
}

// The system's own archive tools must accept what we write, names included.
int run(const std::string& command, std::string& output) {
    output.clear();
    // Standard error joins the output, so a tool's complaint shows up in the failure message.
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return -1;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
        output += buffer;
    // This is the wait status of the shell, not a plain exit code; the callers compare it with 0,
    // which means a normal exit with success.
    return ::pclose(pipe);
}

TEST(ZipWriter, ArchiveToolsAcceptTheArchive) {
    std::string output;
    if (run("command -v unzip && command -v zipinfo", output) != 0)
        GTEST_SKIP() << "unzip is not installed";
    ZipWriter zip;
    zip.addTextEntry("plain.txt", "plain");
    zip.addTextEntry("\u00DCbersicht/M\u00E4rz \u20AC.xml", "<a/>");
    zip.addTextEntry("\u65E5\u672C\u8A9E.csv", "a,b\r\n");
    zip.addEntry("empty", Bytes{});
    const auto path = std::filesystem::path(::testing::TempDir()) / "zip-writer-tools.zip";
    const Bytes archive = zip.finishArchive();
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before unzip opens it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(archive.data()),
               static_cast<std::streamsize>(archive.size()));

    const std::string quoted = "'" + path.string() + "'";
    // The UTF-8 locale lets the tools print the non-ASCII names as they are, which the search for
    // the names below depends on.
    EXPECT_EQ(run("LC_ALL=C.UTF-8 unzip -t " + quoted, output), 0) << output;
    EXPECT_NE(output.find("No errors detected"), std::string::npos) << output;
    EXPECT_EQ(run("LC_ALL=C.UTF-8 zipinfo " + quoted, output), 0) << output;
    for (const char* name :
         {"plain.txt", "\u00DCbersicht/M\u00E4rz \u20AC.xml", "\u65E5\u672C\u8A9E.csv", "empty"})
        EXPECT_NE(output.find(name), std::string::npos) << name << "\n" << output;
    EXPECT_NE(output.find("4 files"), std::string::npos) << output;
    // The entries must carry Unix permissions 0644, so that extracted files are readable.
    EXPECT_NE(output.find("-rw-r--r--"), std::string::npos) << output;
    std::filesystem::remove(path);
}

} // namespace
} // namespace vx
