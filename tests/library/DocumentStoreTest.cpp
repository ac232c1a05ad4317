/*
 * Tests DocumentStore against real folders: where a record, its copied source and the folder tree
 * are placed, in which order records load, and what is skipped or refused. Each test works in its
 * own scratch folder and often writes files by hand, to put the store before contents it would not
 * write itself. Reads that might block or crash run in a child process with a time limit. Checks
 * on exact folder contents also show that no temporary file stays behind.
 */
#include "library/DocumentStore.h"

#include <chrono>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "library/LibraryFixtures.h"
#include "platform/ScratchFolder.h"
#include "platform/base/FileError.h"
#include "support/ChildProcess.h"
#include "support/FileSystemEntries.h"

namespace vx {
namespace {

using namespace libraryfixtures;
namespace fs = std::filesystem;

// Returns a set because directory iteration has no fixed order. Hidden names are included, so a
// temporary file left behind would show up in a comparison.
std::set<std::string> entryNamesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// Creates the parent folders and replaces the contents of an existing file. Bytes are written
// unchanged.
void writeTextFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A missing file reads as empty text, the same as an empty one, so comparisons should be with text
// that is not empty.
std::string readTextFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::vector<std::string> sourceNamesOf(const std::vector<StoredDocument>& records) {
    std::vector<std::string> names;
    for (const auto& record : records)
        names.push_back(record.sourceFileName);
    return names;
}

TEST(DocumentStoreFiles, AMissingRootIsAnEmptyLibraryAndTheFirstSaveCreatesIt) {
    test::ScratchFolder scratch;
    // None of the three folders exists yet. Loading must cope with that, and saving must create
    // the whole chain.
    const DocumentStore store(scratch.path() / "a" / "b" / "Library");
    EXPECT_TRUE(store.loadAll().empty());
    const StoredDocument record = recordNamed("one.pdf");
    store.save(record);
    EXPECT_EQ(store.loadAll(), std::vector<StoredDocument>{record});
}

TEST(DocumentStoreFiles, AStoredDocumentIsItsRecordAndItsCopyAndNothingElse) {
    test::ScratchFolder scratch;
    const DocumentStore store(scratch.path() / "Library");
    writeTextFile(scratch.path() / "incoming" / "March 2024.pdf", "%PDF-1.4 body");
    StoredDocument record = recordNamed("March 2024.pdf");
    // The store decides the name of the copy and returns it. The record has to carry that name,
    // because sourceURL builds the path of the copy from the record.
    record.sourceFileName =
        store.importSource(scratch.path() / "incoming" / "March 2024.pdf", record.id, std::nullopt);
    store.save(record);
    store.save(record); // saving twice leaves one record file

    const fs::path folder = scratch.path() / "Library" / record.id.text();
    EXPECT_EQ(store.folder(record.id), folder);
    EXPECT_EQ(store.sourceURL(record), folder / "March 2024.pdf");
    EXPECT_EQ(entryNamesIn(folder), (std::set<std::string>{"document.json", "March 2024.pdf"}));
    EXPECT_EQ(readTextFile(folder / "March 2024.pdf"), "%PDF-1.4 body");
    const std::string text = readTextFile(folder / "document.json");
    // rfind with position 0 tests just the start of the text. It fixes the compact form and the
    // key order: version, then item, with the id first inside it.
    EXPECT_EQ(text.rfind(R"({"version":1,"item":{"id":")" + record.id.text(), 0), 0u);
    EXPECT_EQ(decodeEnvelope(text).item, record);
}

TEST(DocumentStoreFiles, AFailedEncodeLeavesThePreviousRecord) {
    test::ScratchFolder scratch;
    const DocumentStore store(scratch.path());
    StoredDocument record = recordNamed("a.pdf");
    store.save(record);
    const std::string before = readTextFile(store.folder(record.id) / "document.json");
    // JSON has no notation for NaN, so encoding fails. The old file must be untouched and no
    // temporary file may remain, which means a failed encode must not have begun to replace
    // anything.
    record.seconds = std::numeric_limits<double>::quiet_NaN();
    EXPECT_THROW(store.save(record), EncodingError);
    EXPECT_EQ(readTextFile(store.folder(record.id) / "document.json"), before);
    EXPECT_EQ(entryNamesIn(store.folder(record.id)), std::set<std::string>{"document.json"});
}

TEST(DocumentStoreFiles, LoadsNewestImportFirstAndEqualDatesInListingOrder) {
    test::ScratchFolder scratch;
    const DocumentStore store(scratch.path());
    // Saved in the order 10, 12, 11 hours, which is neither ascending nor descending, so the
    // expected order can come just from sorting by date.
    for (const auto& [name, hour] :
         std::vector<std::pair<std::string, double>>{{"ten", 10}, {"noon", 12}, {"eleven", 11}})
        store.save(recordNamed(name, hour * 3600));
    EXPECT_EQ(sourceNamesOf(store.loadAll()), (std::vector<std::string>{"noon", "eleven", "ten"}));

    test::ScratchFolder tied;
    const DocumentStore tiedStore(tied.path());
    for (const char* name : {"p", "q", "r", "s"})
        tiedStore.save(recordNamed(name, 5000));
    // With four equal dates the sort has nothing to go by and must keep the listing order. That
    // order is up to the file system and need not be the order of saving, so it is read from the
    // disk.
    std::vector<std::string> listing;
    for (const auto& entry : fs::directory_iterator(tied.path()))
        listing.push_back(
            decodeEnvelope(readTextFile(entry.path() / "document.json")).item.sourceFileName);
    EXPECT_EQ(sourceNamesOf(tiedStore.loadAll()), listing);
}

TEST(DocumentStoreFiles, SkipsForeignNewerAndIncompleteRecords) {
    test::ScratchFolder scratch;
    const DocumentStore store(scratch.path());
    const std::string item = json::dump(Json(recordNamed("kept0", 1)));
    // The folder names here, such as v0, are not document ids. Records load all the same, so
    // loading goes by the contents of document.json.
    const auto place = [&](const std::string& folder, const std::string& text) {
        writeTextFile(scratch.path() / folder / "document.json", text);
    };
    // The second argument of recordNamed is the date that loading sorts by. The two kept records
    // have dates 1 and 2 and so come out as kept1, kept0. The skipped ones are newer and would
    // stand at the front if they were let in.
    place("v0", R"({"version":0,"item":)" + item + "}");
    place("v1", R"({"version":1,"item":)" + json::dump(Json(recordNamed("kept1", 2))) + "}");
    place("v2", R"({"version":2,"item":)" + json::dump(Json(recordNamed("newer", 3))) + "}");
    place("noVersion", R"({"item":)" + json::dump(Json(recordNamed("bare", 4))) + "}");
    Json incomplete = recordNamed("incomplete", 5);
    incomplete.erase("pageReports");
    place("incomplete", R"({"version":1,"item":)" + json::dump(incomplete) + "}");
    EXPECT_EQ(sourceNamesOf(store.loadAll()), (std::vector<std::string>{"kept1", "kept0"}));
}

TEST(DocumentStoreFiles, HostileEntriesAreSkippedPromptly) {
    test::ScratchFolder scratch;
    const fs::path root = scratch.path();
    const DocumentStore store(root);
    const StoredDocument real = recordNamed("real.pdf");
    store.save(real);
    writeTextFile(root / "folders.json", "{}");
    writeTextFile(root / ".hidden", "x");
    fs::create_directories(root / "empty");
    writeTextFile(root / "damaged" / "document.json", R"({"version":1,"item":{"id":)");
    // Well-formed brackets 100,000 deep, which could exhaust the stack of a parser that recurses
    // without a limit.
    writeTextFile(root / "deep" / "document.json",
                  std::string(100000, '[') + std::string(100000, ']'));
    fs::create_directories(root / "fifo");
    // Opening a FIFO for reading normally blocks until a writer appears, and /dev/zero below never
    // reaches an end. Both must be recognised as something other than a regular file before
    // reading.
    testing::makeFifo(root / "fifo" / "document.json");
    fs::create_directories(root / "zero");
    testing::makeLinkToDevZero(root / "zero" / "document.json");
    fs::create_directories(root / "folderRecord" / "document.json");
    // A complete, valid record under a temporary name. It must be ignored because of its name,
    // since its contents would load.
    writeTextFile(root / "leftover" / ".document.json.123.0.tmp", encodeEnvelope(recordNamed("x")));

    // Runs in a child so that a hang or a crash costs one answer and not the whole test program.
    // The answer is "ok" or the number of records loaded, which shows in the failure message.
    const auto answer = testing::answerInChild(
        [&] {
            const auto records = store.loadAll();
            return records.size() == 1 && records[0] == real ? std::string("ok")
                                                             : std::to_string(records.size());
        },
        std::chrono::seconds(20));
    EXPECT_EQ(answer, "ok");
}

TEST(DocumentStoreFiles, HostileFolderTreeFilesLoadAsTheEmptyTree) {
    test::ScratchFolder scratch;
    const auto loadsEmpty = [&](const fs::path& file) {
        // The second argument places the tree file outside the library root, so one scratch folder
        // can hold all the variants.
        const DocumentStore store(scratch.path() / "root", file);
        const auto answer = testing::answerInChild(
            [&] { return store.loadFolders().folders.empty() ? "empty" : "folders"; },
            std::chrono::seconds(20));
        return answer == std::string("empty");
    };
    testing::makeFifo(scratch.path() / "fifo.json");
    testing::makeLinkToDevZero(scratch.path() / "zero.json");
    // The 5,000 brackets are never closed, so this file is malformed as well as deep.
    writeTextFile(scratch.path() / "deep.json", "{\"folders\":" + std::string(5000, '[') + "}");
    writeTextFile(scratch.path() / "damaged.json", R"({"folders":[{"id":)");
    EXPECT_TRUE(loadsEmpty(scratch.path() / "fifo.json"));
    EXPECT_TRUE(loadsEmpty(scratch.path() / "zero.json"));
    EXPECT_TRUE(loadsEmpty(scratch.path() / "deep.json"));
    EXPECT_TRUE(loadsEmpty(scratch.path() / "damaged.json"));
    EXPECT_TRUE(loadsEmpty(scratch.path() / "missing.json"));
}

// One incomplete folder empties the whole tree. The entry with just an id and a name loads as
// nothing; with parentID and order added, the same entry loads. A null parentID means a top-level
// folder.
TEST(DocumentStoreFiles, FolderTreeFileIsAllOrNothing) {
    test::ScratchFolder scratch;
    const DocumentStore store(scratch.path());
    const std::string id = Uuid::random().text();
    const auto loaded = [&](const std::string& text) {
        writeTextFile(store.foldersURL, text);
        return store.loadFolders();
    };
    EXPECT_TRUE(loaded("{}").folders.empty());
    EXPECT_TRUE(loaded(R"({"folders":[{"id":")" + id + R"(","name":"A"}]})").folders.empty());
    const auto topLevel =
        loaded(R"({"folders":[{"id":")" + id + R"(","name":"A\/B","parentID":null,"order":2}]})");
    ASSERT_EQ(topLevel.folders.size(), 1u);
    EXPECT_EQ(topLevel.folders[0].name, "A/B");
    EXPECT_EQ(topLevel.folders[0].parentID, std::nullopt);
}

TEST(DocumentStoreFiles, FolderTreesSaveAndLoadEqualWithSlashesEscaped) {
    test::ScratchFolder scratch;
    const DocumentStore store(scratch.path() / "Library",
                              scratch.path() / "Vellumark" / "folders.json");
    FolderTree tree;
    // `top` is a copy, so its id stays valid however the tree stores the folders created after it.
    const auto top = tree.create("Taxes/2024", std::nullopt);
    tree.create("Receipts", top.id);
    tree.create("Banks", std::nullopt);
    store.saveFolders(tree);
    EXPECT_EQ(store.loadFolders(), tree);
    const std::string text = readTextFile(scratch.path() / "Vellumark" / "folders.json");
    // The file must contain the slash as \/ and be a single line, which a round trip alone would
    // not reveal, since / and \/ decode to the same text.
    EXPECT_NE(text.find(R"("Taxes\/2024")"), std::string::npos);
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_EQ(entryNamesIn(scratch.path() / "Vellumark"), std::set<std::string>{"folders.json"});
}

// `preferred` is the name asked for, with no value meaning that none was given, and `stored` is
// the name the copy must end up with.
struct ImportNameCase {
    const char* name;
    std::optional<std::string> preferred;
    std::string stored;
};

class DocumentStoreImportNames : public ::testing::TestWithParam<ImportNameCase> {};

TEST_P(DocumentStoreImportNames, KeepOnlyTheLastComponent) {
    test::ScratchFolder scratch;
    const DocumentStore store(scratch.path() / "Library");
    writeTextFile(scratch.path() / "in" / "source.pdf", "bytes");
    const Uuid id = Uuid::random();
    // The returned name and the file on disk are checked separately, because callers use the name
    // to find the copy.
    EXPECT_EQ(store.importSource(scratch.path() / "in" / "source.pdf", id, GetParam().preferred),
              GetParam().stored);
    EXPECT_EQ(readTextFile(store.folder(id) / GetParam().stored), "bytes");
}

// Just the last component of a preferred name counts, so "a/b/../Statement.pdf" becomes
// "Statement.pdf". When that component is empty, "." or "..", the source's own name is used.
// Otherwise ".." would point out of the document's folder and "a/b/" would name no file.
const ImportNameCase kImportNames[] = {
    {"none", std::nullopt, "source.pdf"},
    {"preferred", "Statement.pdf", "Statement.pdf"},
    {"folderParts", "a/b/../Statement.pdf", "Statement.pdf"},
    {"empty", "", "source.pdf"},
    {"dot", ".", "source.pdf"},
    {"dotDot", "..", "source.pdf"},
    {"trailingSlash", "a/b/", "source.pdf"},
};
INSTANTIATE_TEST_SUITE_P(Names, DocumentStoreImportNames, ::testing::ValuesIn(kImportNames),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DocumentStoreFiles, ImportReplacesAnOldCopyAndCopiesALinksTarget) {
    test::ScratchFolder scratch;
    const DocumentStore store(scratch.path() / "Library");
    const Uuid id = Uuid::random();
    writeTextFile(scratch.path() / "in" / "real.pdf", "new bytes");
    fs::create_symlink(scratch.path() / "in" / "real.pdf", scratch.path() / "in" / "link.pdf");
    // The old copy is longer than the new contents, so overwriting it without truncation would
    // leave a tail of old bytes.
    writeTextFile(store.folder(id) / "copy.pdf", "old bytes that are longer");
    EXPECT_EQ(store.importSource(scratch.path() / "in" / "link.pdf", id, "copy.pdf"), "copy.pdf");
    // The copy must hold the bytes of the link's target. A copied link would break as soon as the
    // original moved.
    EXPECT_FALSE(fs::is_symlink(store.folder(id) / "copy.pdf"));
    EXPECT_EQ(readTextFile(store.folder(id) / "copy.pdf"), "new bytes");
}

TEST(DocumentStoreFiles, ImportRefusesWhatIsNotARegularFile) {
    test::ScratchFolder scratch;
    const DocumentStore store(scratch.path() / "Library");
    testing::makeFifo(scratch.path() / "pipe.pdf");
    fs::create_directories(scratch.path() / "folder.pdf");
    const Uuid id = Uuid::random();
    for (const char* name : {"pipe.pdf", "folder.pdf", "missing.pdf"}) {
        // A plain copy could block for good on the FIFO, hence the child and its limit. Just
        // FileError counts as a refusal, so another exception does not yield the expected answer.
        const auto answer = testing::answerInChild(
            [&]() -> std::string {
                try {
                    store.importSource(scratch.path() / name, id, std::nullopt);
                    return "copied";
                } catch (const FileError&) {
                    return "refused";
                }
            },
            std::chrono::seconds(20));
        EXPECT_EQ(answer, "refused") << name;
    }
}

TEST(DocumentStoreFiles, RemoveTakesTheFolderAndOnlyUnlinksALink) {
    test::ScratchFolder scratch;
    const DocumentStore store(scratch.path() / "Library");
    const StoredDocument record = recordNamed("a.pdf");
    store.save(record);
    store.remove(record.id);
    EXPECT_FALSE(fs::exists(store.folder(record.id)));
    EXPECT_NO_THROW(store.remove(record.id)); // already gone

    const Uuid linked = Uuid::random();
    writeTextFile(scratch.path() / "elsewhere" / "keep.txt", "keep");
    // The link takes the place of a document's folder. Creating it needs the Library folder, which
    // the save above made and remove left in place.
    fs::create_directory_symlink(scratch.path() / "elsewhere", store.folder(linked));
    store.remove(linked);
    // symlink_status looks at the link itself. A plain exists would follow it and report a
    // dangling link as gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(store.folder(linked))));
    // Removal must not go through the link and delete what it points to.
    EXPECT_EQ(readTextFile(scratch.path() / "elsewhere" / "keep.txt"), "keep");
}

} // namespace
} // namespace vx
