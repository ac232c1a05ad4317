/*
 * Keeps stored documents as folders on disk and turns records into JSON text and back. Saving
 * encodes the record in full and then writes the file atomically; loading lists the root, reads
 * the record files in parallel through decodeRecordFile and sorts the results. Importing copies
 * the user's original into the same folder through an open descriptor. Writing and removing report
 * failures by exceptions, while loadAll and loadFolders leave out what they cannot read. The store
 * keeps no records in memory: its only state is the two paths.
 */
#include "library/DocumentStore.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

#include "core/JsonSlashes.h"
#include "library/DirectDecoding.h"
#include "platform/base/AtomicFile.h"
#include "platform/base/RegularFile.h"
#include "platform/concurrency/Tasks.h"

namespace vx {

namespace {

// Larger record files are taken for damage rather than read into memory.
constexpr std::uintmax_t kMaxRecordBytes = 256u << 20;
// 64 MiB, or 67,108,864 bytes; the limit is passed to readRegularFile by loadFolders.
constexpr std::uintmax_t kMaxFolderTreeBytes = 64u << 20;

// The error number comes in as an argument, so callers hand over errno before any later call can
// change it. The message shows only the last path component, as in: “document.json” could not be
// written: No space left on device.
[[noreturn]] void throwStoreFileError(const std::filesystem::path& path, std::string_view action,
                                      int error) {
    throw FileError(FileError::Kind::unwritable,
                    "\u201C" + path.filename().string() + "\u201D could not be " +
                        std::string(action) + ": " + std::strerror(error) + ".",
                    error);
}

// A folder that already exists is not an error, so callers need not check first. Missing parents
// are made too, including the library root on the first save.
void createFolders(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
        throwStoreFileError(folder, "created", error.value());
}

// Each thread reads record after record into one buffer: a new buffer per
// record would be fresh memory, paid for in page faults, every time.
std::string& recordBuffer() {
    // The reference is good only on the thread that asked for it, and the next record read on that
    // thread overwrites the content.
    thread_local std::string buffer;
    return buffer;
}

// A thread keeps no more than a usual record's buffer between loads.
void releaseIfLarge(std::string& buffer) {
    // 4 MiB, compared with the capacity and not the size: a buffer that once held 5 MiB counts as
    // large even if its present text is short. Swapping with a temporary frees the memory, which
    // clear() would not do.
    constexpr std::size_t kKeptBufferBytes = 4u << 20;
    if (buffer.capacity() > kKeptBufferBytes)
        std::string().swap(buffer);
}

// The name is joined to the document's folder, and importSource removes whatever is at the result.
// An empty name or "." would mean that folder itself, and ".." the library root with all its
// documents.
bool isUsableName(const std::string& name) {
    return !name.empty() && name != "." && name != "..";
}

// Copies the open source into a new file at `destination`.
void copyInto(const FileDescriptor& source, const std::filesystem::path& sourcePath,
              const std::filesystem::path& destination) {
    // O_EXCL makes the open fail if anything is at the destination, so the caller has to clear the
    // place first.
    FileDescriptor target(
        ::open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666));
    if (target.get() < 0)
        throwStoreFileError(destination, "written", errno);
    // Removes the unfinished copy and then throws in either case. The error is passed by value
    // because unlink may overwrite errno.
    const auto fail = [&](int error, bool reading) {
        ::unlink(destination.c_str());
        if (reading)
            throwUnreadable(sourcePath, error);
        throwStoreFileError(destination, "written", error);
    };
    std::array<char, 1 << 16> buffer{};
    for (;;) {
        const ::ssize_t got = ::read(source.get(), buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR)
                continue;
            fail(errno, true);
        }
        if (got == 0)
            break;
        std::size_t written = 0;
        // write may take fewer bytes than offered. If it takes 40,000 of 65,536, the next round
        // offers the remaining 25,536 from offset 40,000.
        while (written < static_cast<std::size_t>(got)) {
            const ::ssize_t put = ::write(target.get(), buffer.data() + written,
                                          static_cast<std::size_t>(got) - written);
            if (put < 0) {
                if (errno == EINTR)
                    continue;
                fail(errno, false);
            }
            written += static_cast<std::size_t>(put);
        }
    }
    // Closing is checked because some file systems report a failed write only then; an ignored
    // error could leave a damaged copy that looks complete.
    if (!target.close())
        fail(errno, false);
}

} // namespace

// root is declared before foldersURL and so is initialized first; the default path is built from
// the member, as rootFolder has been moved from by then.
DocumentStore::DocumentStore(std::filesystem::path rootFolder,
                             std::optional<std::filesystem::path> folderTreeFile)
    : root(std::move(rootFolder))
    , foldersURL(folderTreeFile ? std::move(*folderTreeFile) : root / "folders.json") {}

std::filesystem::path DocumentStore::folder(const Uuid& id) const {
    return root / id.text();
}

std::filesystem::path DocumentStore::sourceURL(const StoredDocument& record) const {
    return folder(record.id) / record.sourceFileName;
}

std::string DocumentStore::importSource(const std::filesystem::path& source, const Uuid& id,
                                        const std::optional<std::string>& originalName) const {
    const std::filesystem::path documentFolder = folder(id);
    createFolders(documentFolder);
    // Only the last component counts: "scans/may.pdf" gives "may.pdf". A name such as "scans/"
    // gives an empty component, and the source's own name is used instead.
    std::string name = std::filesystem::path(originalName.value_or(source.filename().string()))
                           .filename()
                           .string();
    if (!isUsableName(name))
        name = source.filename().string();
    if (!isUsableName(name))
        throw FileError(FileError::Kind::notRegularFile,
                        "\u201C" + source.string() + "\u201D is not a regular file.");

    // The source is checked and opened before the old copy goes: a folder, a
    // device or a pipe is refused without touching the document's folder.
    std::error_code error;
    const std::filesystem::path resolved = std::filesystem::canonical(source, error);
    if (error)
        throw FileError(FileError::Kind::missing,
                        "\u201C" + source.filename().string() + "\u201D does not exist.",
                        error.value());
    // The descriptor stays open until the copy is done. Even when the source is the very file
    // about to be replaced, its content remains readable after the name is removed.
    const FileDescriptor opened = openRegularFile(resolved);

    const std::filesystem::path destination = documentFolder / name;
    // symlink_status looks at the link itself, so a link with a missing target is found and
    // removed too; otherwise the exclusive open in copyInto would fail on it.
    if (std::filesystem::exists(std::filesystem::symlink_status(destination, error))) {
        std::filesystem::remove_all(destination, error);
        if (error)
            throwStoreFileError(destination, "replaced", error.value());
    }
    copyInto(opened, resolved, destination);
    return name;
}

void DocumentStore::save(const StoredDocument& record) const {
    const std::filesystem::path documentFolder = folder(record.id);
    createFolders(documentFolder);
    // Encoded before the file is touched, so a record that cannot be encoded leaves the earlier
    // record file in place.
    const std::string text = encodeEnvelope(record);
    writeFileAtomically(documentFolder / recordFileName, text);
}

std::vector<StoredDocument> DocumentStore::loadAll() const {
    std::vector<std::filesystem::path> entries;
    std::error_code error;
    for (std::filesystem::directory_iterator it(root, error), end; !error && it != end;
         it.increment(error))
        entries.push_back(it->path());
    // A root that is missing or cannot be opened gives an empty library. If listing fails partway,
    // the entries found so far are still loaded.
    if (error && entries.empty())
        return {};

    // One slot per entry: the parallel tasks write to different elements and need no lock, and the
    // listing order survives whichever task ends first.
    std::vector<std::optional<StoredDocument>> slots(entries.size());
    parallelFor(0, static_cast<int>(entries.size()), [&](int i) {
        const auto index = static_cast<std::size_t>(i);
        std::string& text = recordBuffer();
        try {
            // Only a regular file is read: a pipe or a link to a device in a
            // record's place is skipped without waiting on it.
            readRegularFile(entries[index] / recordFileName, kMaxRecordBytes, text);
            slots[index] = std::move(decodeRecordFile(text).item);
        } catch (const std::exception&) {
            // Unreadable, damaged, foreign or newer records stay on disk untouched.
        }
        // Placed after the handler so that it also runs when the record could not be read or
        // decoded.
        releaseIfLarge(text);
    });

    std::vector<StoredDocument> records;
    records.reserve(slots.size());
    for (auto& slot : slots)
        if (slot)
            records.push_back(std::move(*slot));
    std::stable_sort(records.begin(), records.end(),
                     [](const auto& a, const auto& b) { return a.importedAt > b.importedAt; });
    return records;
}

void DocumentStore::remove(const Uuid& id) const {
    const std::filesystem::path documentFolder = folder(id);
    std::error_code error;
    const auto status = std::filesystem::symlink_status(documentFolder, error);
    if (!std::filesystem::exists(status))
        return;
    // remove_all does not follow a link: a link in the folder's place goes, its target stays.
    std::filesystem::remove_all(documentFolder, error);
    if (error)
        throwStoreFileError(documentFolder, "removed", error.value());
}

FolderTree DocumentStore::loadFolders() const {
    try {
        return decodeFolderTree(readRegularFile(foldersURL, kMaxFolderTreeBytes));
    } catch (const std::exception&) {
        return {};
    }
}

void DocumentStore::saveFolders(const FolderTree& tree) const {
    // The folder-tree file may lie outside the root, so its own parent is created here.
    createFolders(foldersURL.parent_path());
    const std::string text = encodeFolderTree(tree);
    writeFileAtomically(foldersURL, text);
}

// Writes the current version whatever version the record was loaded from, giving
// {"version":1,"item":{...}}.
std::string encodeEnvelope(const StoredDocument& record) {
    Json envelope = Json::object();
    json::put(envelope, "version", DocumentStore::currentVersion);
    json::put(envelope, "item", record);
    return json::dumpEscapingSlashes(envelope);
}

DocumentStore::Envelope decodeEnvelope(std::string_view text) {
    const Json envelope = json::parse(text);
    json::expectObject(envelope, "a record file");
    DocumentStore::Envelope decoded;
    decoded.version = json::required<std::int64_t>(envelope, "version");
    // Checked before the item is decoded, so a newer file is reported as such and not by the first
    // field whose form has changed.
    if (decoded.version > DocumentStore::currentVersion)
        throw DecodingError("version", "written by a newer version of the program");
    decoded.item = json::required<StoredDocument>(envelope, "item");
    return decoded;
}

std::string encodeFolderTree(const FolderTree& tree) {
    return json::dumpEscapingSlashes(Json(tree));
}

FolderTree decodeFolderTree(std::string_view text) {
    const Json value = json::parse(text);
    try {
        return value.get<FolderTree>();
    } catch (const DecodingError&) {
        // Passed on as it is, keeping the path and message it was thrown with; the handler below
        // turns the JSON library's own errors into the same type, so callers have one type to
        // catch.
        throw;
    } catch (const Json::exception& error) {
        throw DecodingError("", error.what());
    }
}

} // namespace vx
