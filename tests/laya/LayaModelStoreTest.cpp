/*
 * Tests how the model store names its files, reads where they come from, checks them against
 * pinned digests and fetches them. The path under test runs from a JSON setting through
 * LayaModelSource to an address and a checksum, then through download and verification into a
 * cache folder, and last to a LayaManager loaded from that folder. Network cases talk to a
 * LoopbackServer whose replies are set up before the store asks for them, and files go to a
 * ScratchFolder. Many failures are compared by their message text, so rewording a message breaks
 * tests here.
 */
#include "laya/LayaModelStore.h"

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "LayaTestSupport.h"
#include "laya/LayaManager.h"
#include "platform/net/Http.h"

namespace vx {
namespace {

using namespace test;
using LoopbackReply = LoopbackServer::Reply;

// The length is checked before the precision: 300 and "E8" are both wrong, yet the message names
// only the length. Precisions are case-sensitive, so "E8" is refused where "e8" is accepted.
TEST(ModelFiles, NamesAndRequiredFiles) {
    EXPECT_EQ(LayaModelStore::modelFileName(128, "e8"), "laya_multilingual_e8_L128_options32.onnx");
    EXPECT_EQ(LayaModelStore::modelFileName(1024, "fp16"),
              "laya_multilingual_fp16_L1024_options32.onnx");
    EXPECT_EQ(
        layaMessage([] { LayaModelStore::modelFileName(300, "E8"); }),
        "Invalid laya asset: No laya bucket for length 300; available: [128, 256, 512, 1024]");
    EXPECT_EQ(layaMessage([] { LayaModelStore::modelFileName(256, "E8"); }),
              R"(Invalid laya asset: No laya precision E8; available: ["fp16", "e8"])");
    // The lengths run downwards because the result must keep the caller's order after the
    // tokenizer: 256 and then 128, not sorted.
    const std::vector<int> lengths{256, 128};
    EXPECT_EQ(LayaModelStore::requiredFiles(lengths, "e8"),
              (std::vector<std::string>{"tokenizer.json", model256, model128}));
}

// The folder is looked up in a fixed order: XDG_DATA_HOME, then HOME, then the system's temporary
// folder. Each step removes the variable that decided the one before, so the steps cannot change
// places.
TEST(ModelFiles, DefaultCacheFolder) {
    const char* home = std::getenv("HOME");
    // The value is copied into a string because setenv and unsetenv may invalidate the pointer
    // that getenv returned.
    const std::optional<std::string> savedHome =
        home ? std::optional<std::string>(home) : std::nullopt;
    ::setenv("XDG_DATA_HOME", "/data/home", 1);
    EXPECT_EQ(LayaModelStore::defaultModelCacheDirectory(), "/data/home/Vellumark/Models");
    ::unsetenv("XDG_DATA_HOME");
    ::setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(LayaModelStore::defaultModelCacheDirectory(),
              "/home/someone/.local/share/Vellumark/Models");
    ::unsetenv("HOME");
    EXPECT_EQ(LayaModelStore::defaultModelCacheDirectory(),
              fs::temp_directory_path() / "Vellumark/Models");
    // HOME is unset at this point, so if it had no value to begin with there is nothing to
    // restore.
    if (savedHome)
        ::setenv("HOME", savedHome->c_str(), 1);
}

// ---- The source setting -------------------------------------------------------------

const std::string digest(64, 'a');

struct SourceCase {
    std::string_view name;
    // With nullopt the key is left out of the settings, which must be reported differently from a
    // value that is there but malformed.
    std::optional<std::string> setting;
    std::string message; // empty when the setting reads
};

// The digest has to stay defined above this string, since objects at namespace scope in one source
// file are initialised from top to bottom.
const std::string goodSource = R"({"url":"https://models.example/o/r/resolve/","revision":")" +
                               std::string(testRevision) + R"(","checksums":{"tokenizer.json":")" +
                               digest + R"("}})";

// The malformed objects break one rule each: the http address still ends in "/", and the
// upper-case revision still has 40 digits. The NotJson message stops after its colon, which works
// because only the start of a message is compared.
const SourceCase sourceCases[] = {
    {"Reads", goodSource, ""},
    {"NotSet", std::nullopt, "No model source: the setting layaModelSource is not set"},
    {"NotJson", "{", "The setting layaModelSource does not read: "},
    {"NotAnObject", "[]", "The setting layaModelSource does not read: it is not a JSON object"},
    {"PlainHttp",
     R"({"url":"http://models.example/resolve/","revision":")" + std::string(testRevision) +
         R"(","checksums":{}})",
     R"(The setting layaModelSource does not read: "url" must be an https address ending in "/")"},
    {"UpperCaseRevision",
     R"({"url":"https://models.example/resolve/","revision":"0123456789ABCDEF0123456789abcdef01234567","checksums":{}})",
     R"(The setting layaModelSource does not read: "revision" must be 40 lower-case hexadecimal digits)"},
    {"ShortChecksum",
     R"({"url":"https://models.example/resolve/","revision":")" + std::string(testRevision) +
         R"(","checksums":{"tokenizer.json":"abc"}})",
     R"(The setting layaModelSource does not read: the checksum of "tokenizer.json" must be 64 hexadecimal digits)"},
};

// The instantiated suite is called Settings/SourceSetting, so the plain TESTs named SourceSetting
// form a suite of their own and do not use this class.
class SourceSetting : public ::testing::TestWithParam<SourceCase> {};

TEST_P(SourceSetting, ReadsOrSaysWhy) {
    const auto& param = GetParam();
    InMemorySettings settings;
    if (param.setting)
        settings.setString("layaModelSource", *param.setting);
    // The row that must parse ends here. Further down, its empty message would still demand a
    // failure starting with "Invalid laya asset: ".
    if (param.message.empty()) {
        const auto source = LayaModelSource::fromSettings(settings);
        EXPECT_EQ(source.url, "https://models.example/o/r/resolve/");
        EXPECT_EQ(source.checksums.at("tokenizer.json"), digest);
        return;
    }
    const std::string message = layaMessage([&] { LayaModelSource::fromSettings(settings); });
    EXPECT_TRUE(message.starts_with("Invalid laya asset: " + param.message)) << message;
}

// These names become part of the test names, so they must be unique and hold only letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Settings, SourceSetting, ::testing::ValuesIn(sourceCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A value of another kind under the same key must be told apart from a setting that is not there.
TEST(SourceSetting, OfAnotherKindDoesNotRead) {
    InMemorySettings settings;
    settings.setBool("layaModelSource", true);
    EXPECT_EQ(layaMessage([&] { LayaModelSource::fromSettings(settings); }),
              "Invalid laya asset: The setting layaModelSource does not read: it is not text");
}

TEST(SourceSetting, AddressesAndDigests) {
    LayaModelSource source = LayaModelSource::parse(goodSource);
    EXPECT_EQ(source.address("tokenizer.json"), "https://models.example/o/r/resolve/" +
                                                    std::string(testRevision) + "/tokenizer.json");
    // The space and the percent sign are escaped while the slash stays, so a file in a subfolder
    // keeps its path.
    EXPECT_EQ(source.address("a b/c%.onnx"), "https://models.example/o/r/resolve/" +
                                                 std::string(testRevision) + "/a%20b/c%25.onnx");
    // A checksum key matches a path that equals it or ends in it right after a slash. So
    // "deep/x.onnx" covers "more/deep/x.onnx", while "tokenizer.json" does not cover
    // "xtokenizer.json", where the match would begin inside a name.
    source.checksums["deep/x.onnx"] = std::string(64, 'b');
    EXPECT_EQ(source.expectedChecksum("tokenizer.json"), digest);
    EXPECT_EQ(source.expectedChecksum("folder/tokenizer.json"), digest);
    EXPECT_EQ(source.expectedChecksum("more/deep/x.onnx"), std::string(64, 'b'));
    EXPECT_EQ(source.expectedChecksum("xtokenizer.json"), std::nullopt);
    EXPECT_EQ(source.expectedChecksum("other.onnx"), std::nullopt);
}

// ---- Verification ------------------------------------------------------------------------

TEST(Verification, DigestsArePinned) {
    ScratchFolder folder;
    const fs::path file = folder.path() / "tokenizer.json";
    writeBytes(file, "abc");
    const std::string actual = sha256Hex(std::string_view("abc"));
    LayaModelSource source = LayaModelSource::parse(goodSource);
    // A pin in upper case must still match, so the comparison has to ignore the case of the
    // hexadecimal digits.
    std::string upper = actual;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    source.checksums["tokenizer.json"] = upper;
    EXPECT_NO_THROW(LayaModelStore::verifyPinnedChecksum(source, file, "tokenizer.json"));
    // The pin is looked up by the name passed in, not by the path on disk: the same file fails as
    // "other.json" because that name has no pin.
    EXPECT_EQ(
        layaMessage([&] { LayaModelStore::verifyPinnedChecksum(source, file, "other.json"); }),
        "Invalid laya asset: No pinned checksum for other.json; refusing unverified asset");
    // This digest is well formed but is not that of "abc", so the failure is a mismatch and not a
    // missing pin.
    source.checksums["tokenizer.json"] = digest;
    EXPECT_EQ(
        layaMessage([&] { LayaModelStore::verifyPinnedChecksum(source, file, "tokenizer.json"); }),
        "Invalid laya asset: Checksum mismatch for tokenizer.json: expected " + digest + ", got " +
            actual);
}

// ---- Probes and downloads ---------------------------------------------------------------

TEST(Probe, SizeFromHeaders) {
    LoopbackServer server;
    LoopbackReply sized;
    sized.body = std::string(40, 'x');
    server.setReply("/sized", sized);
    LoopbackReply linked = sized;
    // A linked size wins over the length of the reply, and a leading plus sign is allowed: this
    // gives 77 although the body has 40 bytes.
    linked.headers = {{"X-Linked-Size", "+77"}};
    server.setReply("/linked", linked);
    LoopbackReply notANumber = sized;
    // The whole header value has to be a number; "77 bytes" is ignored and the probe falls back to
    // the 40 bytes of the body.
    notANumber.headers = {{"X-Linked-Size", "77 bytes"}};
    server.setReply("/not-a-number", notANumber);
    LoopbackReply unsized = sized;
    unsized.omitLength = true;
    server.setReply("/unsized", unsized);

    EXPECT_EQ(LayaModelStore::probeRemoteSize(server.origin() + "/sized"), 40);
    EXPECT_EQ(LayaModelStore::probeRemoteSize(server.origin() + "/linked"), 77);
    EXPECT_EQ(LayaModelStore::probeRemoteSize(server.origin() + "/not-a-number"), 40);
    // A probe does not throw when it finds no size. A reply without a length, a path with no reply
    // and a stopped server all give 0, so callers must read 0 as unknown.
    EXPECT_EQ(LayaModelStore::probeRemoteSize(server.origin() + "/unsized"), 0);
    EXPECT_EQ(LayaModelStore::probeRemoteSize(server.origin() + "/missing"), 0);
    const std::string origin = server.origin();
    server.stop();
    EXPECT_EQ(LayaModelStore::probeRemoteSize(origin + "/sized"), 0);
}

struct DownloadCase {
    std::string_view name;
    LoopbackReply reply;
    std::string message; // empty for success; a prefix for a platform error
    // True when the exception must not be a LayaError, as for a transfer that breaks off.
    bool platformError = false;
};

// The test pins the digest of this text, so only a reply with exactly these 21 bytes can pass
// verification.
const std::string fileBody = "the tokenizer's bytes";

// The default type is a binary one because an HTML content type is enough to make a download fail.
LoopbackReply reply(std::string body, std::string type = "application/octet-stream") {
    LoopbackReply result;
    result.body = std::move(body);
    result.contentType = std::move(type);
    return result;
}

// NotFound and HtmlPage carry the right bytes, so only the status or the content type can fail
// them. The lambdas are called on the spot to set fields that reply() has no parameter for.
const DownloadCase downloadCases[] = {
    {"Fetched", reply(fileBody), ""},
    {"NotFound",
     [] {
         auto r = reply(fileBody);
         r.status = 404;
         return r;
     }(),
     "Invalid laya asset: Download of tokenizer.json failed (404)"},
    {"HtmlPage", reply(fileBody, "text/html; charset=utf-8"),
     "Invalid laya asset: Download of tokenizer.json returned an HTML page instead of the file"},
    {"EmptyBody",
     [] {
         auto r = reply("");
         r.omitLength = true;
         return r;
     }(),
     "Invalid laya asset: Download of tokenizer.json is empty"},
    {"CutShort",
     [] {
         // The cut comes after 5 of 21 bytes. It must surface as a failed transfer, not as a
         // checksum mismatch on a short file.
         auto r = reply(fileBody);
         r.cutAfter = 5;
         return r;
     }(),
     "Could not fetch ", true},
    {"OtherBytes", reply("other bytes"),
     "Invalid laya asset: Checksum mismatch for tokenizer.json: expected "},
};

class Download : public ::testing::TestWithParam<DownloadCase> {};

// A file already stands at the destination. It may be replaced only once the new bytes have passed
// the checks, and must be unchanged after a failure.
TEST_P(Download, MovesOnlyAVerifiedFileIntoPlace) {
    const auto& param = GetParam();
    LoopbackServer server;
    server.setReply(std::string(repositoryPath) + std::string(testRevision) + "/tokenizer.json",
                    param.reply);
    LayaModelSource source;
    source.url = server.origin() + std::string(repositoryPath);
    source.revision = testRevision;
    source.checksums["tokenizer.json"] = sha256Hex(std::string_view(fileBody));
    ScratchFolder folder;
    const fs::path destination = folder.path() / "laya-onnx" / "tokenizer.json";
    writeBytes(destination, "the earlier file");
    // Reports can arrive from the poller while this thread reads the count, so the counter is
    // atomic.
    std::atomic<int> reports = 0;
    const auto report = [&reports](std::int64_t) { ++reports; };

    if (param.message.empty()) {
        EXPECT_EQ(LayaModelStore::downloadFile(source, "tokenizer.json", destination, report, {}),
                  static_cast<std::int64_t>(fileBody.size()));
        EXPECT_EQ(readBytes(destination), fileBody);
    } else {
        // The exception is caught here by its base class because the test needs its type as well
        // as its text.
        try {
            LayaModelStore::downloadFile(source, "tokenizer.json", destination, report, {});
            FAIL() << "no failure";
        } catch (const std::exception& error) {
            EXPECT_TRUE(std::string(error.what()).starts_with(param.message)) << error.what();
            // A null cast means that the exception is not a LayaError.
            EXPECT_EQ(dynamic_cast<const LayaError*>(&error) == nullptr, param.platformError);
        }
        EXPECT_EQ(readBytes(destination), "the earlier file");
    }
    // The poller reported at once and stopped with the transfer. The wait is
    // the check: a poller left running would report again within two of its
    // intervals, and no event can show that something does not happen.
    const int seen = reports.load();
    EXPECT_GE(seen, 1);
    std::this_thread::sleep_for(LayaModelStore::progressInterval * 2);
    EXPECT_EQ(reports.load(), seen);
    // The list is exact, so a leftover temporary file fails the test after a success and after a
    // failure alike.
    EXPECT_EQ(filesUnder(folder.path()), std::vector<std::string>{"laya-onnx/tokenizer.json"});
}

INSTANTIATE_TEST_SUITE_P(Replies, Download, ::testing::ValuesIn(downloadCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Download, MoveIntoPlaceReplacesTheFileInOneStep) {
    ScratchFolder folder;
    writeBytes(folder.path() / "fetched", "new");
    writeBytes(folder.path() / "model.onnx", "old");
    LayaModelStore::moveIntoPlace(folder.path() / "fetched", folder.path() / "model.onnx");
    EXPECT_EQ(readBytes(folder.path() / "model.onnx"), "new");
    // The fetched file must be gone, since this is a move and not a copy.
    EXPECT_EQ(filesUnder(folder.path()), std::vector<std::string>{"model.onnx"});
    EXPECT_THROW(
        LayaModelStore::moveIntoPlace(folder.path() / "gone", folder.path() / "model.onnx"),
        std::exception);
    // The failed move must not have removed the target first.
    EXPECT_EQ(filesUnder(folder.path()), std::vector<std::string>{"model.onnx"});
}

TEST(EnsureModelFiles, FetchesWhatIsMissingAndVerifiesWhatIsThere) {
    ServedModel served({"tokenizer.json", model128});
    const auto source = LayaModelSource::fromSettings(served.settings());
    ScratchFolder cache;
    std::vector<std::pair<std::string, std::int64_t>> progress;
    const auto record = [&progress](const std::string& path, std::int64_t bytes) {
        progress.emplace_back(path, bytes);
    };
    const std::vector<int> lengths{128};
    const fs::path folder =
        LayaModelStore::ensureModelFiles(source, lengths, "e8", cache.path(), record, {});
    EXPECT_EQ(folder, cache.path() / "laya-onnx");
    EXPECT_EQ(filesUnder(folder), (std::vector<std::string>{model128, "tokenizer.json"}));
    const auto tokenizerSize = static_cast<std::int64_t>(fs::file_size(folder / "tokenizer.json"));
    const auto modelSize = static_cast<std::int64_t>(fs::file_size(folder / model128));
    // Each file is reported with 0 at its start and with its full size at its end, and the
    // tokenizer is finished before the model begins.
    EXPECT_EQ(progress,
              (std::vector<std::pair<std::string, std::int64_t>>{{"tokenizer.json", 0},
                                                                 {"tokenizer.json", tokenizerSize},
                                                                 {model128, 0},
                                                                 {model128, modelSize}}));
    // The comparison allows two GET requests and nothing else, so a size probe added to this path
    // would fail here.
    EXPECT_EQ(served.server.requests(),
              (std::vector<LoopbackServer::Request>{{"GET", served.path("tokenizer.json")},
                                                    {"GET", served.path(model128)}}));

    // Present files are verified, not fetched; a changed one fails and stays.
    served.server.clearRequests();
    // Requests and progress are both cleared, so the checks below see only the next two calls: one
    // with matching files and one with a changed model.
    progress.clear();
    EXPECT_EQ(LayaModelStore::ensureModelFiles(source, lengths, "e8", cache.path(), record, {}),
              folder);
    writeBytes(folder / model128, "changed");
    EXPECT_TRUE(layaMessage([&] {
                    LayaModelStore::ensureModelFiles(source, lengths, "e8", cache.path(), record,
                                                     {});
                }).starts_with("Invalid laya asset: Checksum mismatch for " + model128));
    EXPECT_EQ(readBytes(folder / model128), "changed");
    EXPECT_TRUE(served.server.requests().empty());
    EXPECT_TRUE(progress.empty());

    // A bad length fails before anything is touched.
    const std::vector<int> unknown{300};
    // There is no bucket for 300, so the list of required files cannot be made.
    EXPECT_THROW(LayaModelStore::ensureModelFiles(source, unknown, "e8", cache.path(), record, {}),
                 LayaError);
}

// The cache starts without files, so loading has to fetch them first. The manager must then offer
// just the length that was asked for.
TEST(EnsureModelFiles, LoadsAManagerFromTheCache) {
    ServedModel served({"tokenizer.json", model128});
    ScratchFolder cache;
    const auto manager = LayaManager::loadFromCache(
        LayaModelSource::fromSettings(served.settings()), cache.path(), {{128}, {}, "e8"}, {}, {});
    EXPECT_EQ(manager->lengths(), std::vector<int>{128});
}

} // namespace
} // namespace vx
