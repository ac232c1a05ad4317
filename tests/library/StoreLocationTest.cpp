/*
 * Checks how the root folder of the document store is chosen and vetted, with an override from a
 * launch argument, the VX_LIBRARY_DIR variable or the VXLibraryPath setting, and without one. An
 * OverrideScene supplies a private home, temporary folder, settings and environment; the table of
 * cases fills these in, and DocumentStore::openDefault then either returns a store or throws. The
 * later tests cover a setting of the wrong type, the default data folder, symbolic links, a plain
 * file in the way and the list of temporary roots. A refusal is a DocumentStoreError, and where
 * its text is checked it quotes the override untrimmed.
 */
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/DocumentStore.h"
#include "platform/ScratchFolder.h"
#include "platform/settings/Settings.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

// A temporary folder T and a home H (with the application's data folder) of
// the test's own; "{T}" and "{H}" in texts stand for them.
class OverrideScene {
public:
    OverrideScene()
        : temporary_(scratch_.path() / "tmp")
        , home_(scratch_.path() / "home") {
        fs::create_directories(temporary_);
        // The data folder has to be on disk because a later test points a symbolic link at it and
        // expects the refusal to come from resolving that link.
        fs::create_directories(home_ / ".local" / "share" / "vellumark");
        environment_.temporaryDirectory = temporary_;
        environment_.variables["HOME"] = home_.string();
        environment_.settings = &settings_;
    }

    std::string expand(std::string text) const {
        for (const auto& [mark, path] : {std::pair{"{T}", temporary_}, std::pair{"{H}", home_}}) {
            // The search starts again from the front after each replacement, so it ends only
            // because the inserted path does not contain the mark itself. The 3 is the length of
            // both marks.
            for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark))
                text.replace(at, 3, path.string());
        }
        return text;
    }

    StoreEnvironment& environment() { return environment_; }
    InMemorySettings& settings() { return settings_; }
    const fs::path& temporary() const { return temporary_; }
    const fs::path& home() const { return home_; }

private:
    // The order of these members matters: both paths are built from scratch_, so it must be
    // constructed before them. The environment keeps the address of settings_, so a scene has to
    // stay where it was built.
    test::ScratchFolder scratch_;
    fs::path temporary_;
    fs::path home_;
    InMemorySettings settings_;
    StoreEnvironment environment_;
};

// One row of the table. An optional without a value leaves that source unset, which is not the
// same as an empty text: an empty variable still counts as the chosen source and is refused.
struct OverrideCase {
    const char* name;
    std::vector<std::string> arguments;
    std::optional<std::string> variable; // VX_LIBRARY_DIR
    std::optional<std::string> setting;  // VXLibraryPath as text
    std::optional<std::string> root;     // the accepted root, or nothing for a refusal
    std::string refusedText;             // the text a refusal quotes
};

class StoreOverride : public ::testing::TestWithParam<OverrideCase> {};

TEST_P(StoreOverride, PicksTheFirstSourceAndChecksIt) {
    OverrideScene scene;
    const OverrideCase& c = GetParam();
    for (const auto& argument : c.arguments)
        scene.environment().arguments.push_back(scene.expand(argument));
    if (c.variable)
        scene.environment().variables["VX_LIBRARY_DIR"] = scene.expand(*c.variable);
    if (c.setting)
        scene.settings().setString("VXLibraryPath", scene.expand(*c.setting));
    // An accepted override is created as a folder at once and holds folders.json inside it,
    // whereas without an override that file lies beside the library folder.
    if (c.root) {
        const DocumentStore store = DocumentStore::openDefault(scene.environment());
        const fs::path expected = scene.expand(*c.root);
        // Paths compare element by element and not by what they reach on disk, so a dot component
        // or trailing slash left in the root would fail here.
        EXPECT_EQ(store.root, expected);
        EXPECT_EQ(store.foldersURL, expected / "folders.json");
        EXPECT_TRUE(fs::is_directory(expected));
        return;
    }
    try {
        DocumentStore::openDefault(scene.environment());
        // Reached only when nothing was thrown. An exception of another type passes the handler
        // below and fails the test by itself.
        ADD_FAILURE() << "accepted";
    } catch (const DocumentStoreError& error) {
        EXPECT_EQ(error.which(), DocumentStoreError::Case::invalidOverridePath);
        EXPECT_EQ(error.overrideText(), scene.expand(c.refusedText));
        EXPECT_EQ(std::string(error.what()),
                  "Invalid document store override path: " + scene.expand(c.refusedText));
    }
}

// The first rows settle which source wins, the later ones which paths pass. The chosen source is
// final: the argument /tmp is refused although the variable holds the acceptable {T}/b. An
// accepted path is trimmed and its dots resolved, so {T}/./x/../y// becomes {T}/y. {H} lies beside
// {T} and not below it, so the tilde row relies on the scratch folder itself lying below a
// temporary root such as /tmp.
const OverrideCase kStoreOverrides[] = {
    {"argumentBeforeEnvironment",
     {"vellumark", "-VXLibraryPath", "{T}/a"},
     "{T}/b",
     "{T}/c",
     "{T}/a",
     ""},
    {"environmentBeforeSetting", {"vellumark"}, "{T}/b", "{T}/c", "{T}/b", ""},
    {"setting", {}, std::nullopt, "{T}/c", "{T}/c", ""},
    {"onlyTheFirstArgumentCounts",
     {"-VXLibraryPath", "{T}/a", "-VXLibraryPath", "/"},
     std::nullopt,
     std::nullopt,
     "{T}/a",
     ""},
    {"refusedArgumentIsFinal",
     {"-VXLibraryPath", "/tmp"},
     "{T}/b",
     std::nullopt,
     std::nullopt,
     "/tmp"},
    {"argumentThatIsAnOption",
     {"-VXLibraryPath", "-NSDocumentRevisionsDebugMode"},
     "{T}/b",
     std::nullopt,
     std::nullopt,
     "-NSDocumentRevisionsDebugMode"},
    {"argumentMissing", {"-VXLibraryPath"}, "{T}/b", std::nullopt, std::nullopt, ""},
    {"emptyEnvironmentIsFinal", {}, "", "{T}/c", std::nullopt, ""},
    {"temporaryFolderItself", {}, "/tmp/", std::nullopt, std::nullopt, "/tmp/"},
    {"endsInDotDot",
     {},
     "/tmp/vx-library-a/..",
     std::nullopt,
     std::nullopt,
     "/tmp/vx-library-a/.."},
    {"belowTemporaryIsCreated", {}, "{T}/new/library", std::nullopt, "{T}/new/library", ""},
    {"spacesTrimmed", {}, "  {T}/spaced \n", std::nullopt, "{T}/spaced", ""},
    {"spacesQuoted", {}, "  relative/path ", std::nullopt, std::nullopt, "  relative/path "},
    {"dotsResolved", {}, "{T}/./x/../y//", std::nullopt, "{T}/y", ""},
    {"root", {}, "/", std::nullopt, std::nullopt, "/"},
    {"upperCaseTemporary", {}, "/TMP/vx-library", std::nullopt, std::nullopt, "/TMP/vx-library"},
    {"tildeWithHomeInTemporary", {}, "~/docs", std::nullopt, "{H}/docs", ""},
    {"applicationFolder",
     {},
     "{H}/.local/share/vellumark/x",
     std::nullopt,
     std::nullopt,
     "{H}/.local/share/vellumark/x"},
    {"applicationFolderInOtherCase",
     {},
     "{H}/.local/share/VELLUMARK",
     std::nullopt,
     std::nullopt,
     "{H}/.local/share/VELLUMARK"},
    {"enclosesApplicationFolder", {}, "{H}/.local", std::nullopt, std::nullopt, "{H}/.local"},
    {"leadingHyphen", {}, " -x", std::nullopt, std::nullopt, " -x"},
};
// GoogleTest takes only letters, digits and underscores in these names and wants them unique,
// which binds the name column of the table.
INSTANTIATE_TEST_SUITE_P(Cases, StoreOverride, ::testing::ValuesIn(kStoreOverrides),
                         [](const auto& info) { return std::string(info.param.name); });

// A setting of the wrong type is not treated as missing: the default library is not opened, and
// the refusal quotes an empty text.
TEST(StoreOverrideSources, ASettingThatIsNotTextIsRefusedAsEmpty) {
    OverrideScene scene;
    scene.settings().setBool("VXLibraryPath", true);
    try {
        DocumentStore::openDefault(scene.environment());
        ADD_FAILURE() << "accepted";
    } catch (const DocumentStoreError& error) {
        EXPECT_EQ(error.overrideText(), "");
    }
}

TEST(StoreOverrideSources, WithoutAnOverrideTheLibraryIsInTheDataFolder) {
    OverrideScene scene;
    const fs::path data = scene.temporary() / "data";
    scene.environment().variables["XDG_DATA_HOME"] = data.string();
    const DocumentStore store = DocumentStore::openDefault(scene.environment());
    EXPECT_EQ(store.root, data / "Vellumark" / "Library");
    EXPECT_EQ(store.foldersURL, data / "Vellumark" / "folders.json");
    EXPECT_TRUE(fs::is_directory(data));
    // Opening creates the data folder but nothing below it when the default location is used.
    EXPECT_FALSE(fs::exists(data / "Vellumark"));

    // With the variable gone, the data folder is derived from HOME instead.
    scene.environment().variables.erase("XDG_DATA_HOME");
    EXPECT_EQ(DocumentStore::openDefault(scene.environment()).root,
              scene.home() / ".local" / "share" / "Vellumark" / "Library");
}

// The link's own path does not mention the application's folder, so the refusal shows that the
// link is followed before the path is judged.
TEST(StoreOverrideLinks, ALinkToTheApplicationFolderIsRefused) {
    OverrideScene scene;
    fs::create_symlink(scene.home() / ".local" / "share" / "vellumark", scene.temporary() / "link");
    EXPECT_THROW(StoreLocation::validateOverridePath((scene.temporary() / "link").string(),
                                                     scene.environment()),
                 DocumentStoreError);
}

// A chain of `count` links ending at a folder; returns the first link.
fs::path linkChain(const fs::path& folder, int count) {
    fs::create_directories(folder / "target");
    fs::path next = folder / "target";
    // Builds the chain from its end, since each link needs its successor's path. With a count of
    // 3, link3 points to the target, link2 to link3 and link1 to link2; a count of 0 would return
    // the target itself.
    for (int i = count; i >= 1; --i) {
        const fs::path link = folder / ("link" + std::to_string(i));
        fs::create_symlink(next, link);
        next = link;
    }
    return next;
}

TEST(StoreOverrideLinks, FortyLinksResolveAndFortyOneAreRefused) {
    OverrideScene scene;
    const fs::path forty = linkChain(scene.temporary() / "forty", 40);
    EXPECT_EQ(StoreLocation::normalizeOverridePath(forty.string(), scene.environment()),
              scene.temporary() / "forty" / "target");
    const fs::path fortyOne = linkChain(scene.temporary() / "fortyOne", 41);
    EXPECT_THROW(StoreLocation::normalizeOverridePath(fortyOne.string(), scene.environment()),
                 DocumentStoreError);

    // Links met in different components count together.
    const fs::path outer = linkChain(scene.temporary() / "split", 21);
    // Only the name link1 is kept, so the path tested is split/link1/link1. Its first component
    // takes 21 links and its second 20, which makes 41 although neither chain alone exceeds 40.
    const fs::path inner = linkChain(scene.temporary() / "split" / "target", 20).filename();
    EXPECT_THROW(
        StoreLocation::normalizeOverridePath((outer / inner).string(), scene.environment()),
        DocumentStoreError);
}

TEST(StoreOverrideLinks, APlainFileIsRefusedAndLeftAlone) {
    OverrideScene scene;
    const fs::path file = scene.temporary() / "library";
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before the path is checked.
    std::ofstream(file) << "keep";
    EXPECT_THROW(StoreLocation::validateOverridePath(file.string(), scene.environment()),
                 DocumentStoreError);
    std::ifstream in(file);
    std::string kept;
    std::getline(in, kept);
    EXPECT_EQ(kept, "keep");
}

// TMPDIR names a link to {T}, so the roots must contain the link as written as well as the folder
// it leads to.
TEST(StoreOverrideLinks, TemporaryRootsHoldTheResolvedAndPlainForms) {
    OverrideScene scene;
    fs::create_symlink(scene.temporary(), scene.temporary().parent_path() / "tmplink");
    scene.environment().variables["TMPDIR"] =
        (scene.temporary().parent_path() / "tmplink").string();
    const auto roots = StoreLocation::allowedTemporaryRoots(scene.environment());
    const auto has = [&](const fs::path& path) {
        return std::find(roots.begin(), roots.end(), path) != roots.end();
    };
    EXPECT_TRUE(has(scene.temporary()));
    EXPECT_TRUE(has("/tmp"));
    EXPECT_TRUE(has(scene.temporary().parent_path() / "tmplink"));
    // A set drops duplicates, so equal sizes mean no root is listed twice, although {T} is both
    // the temporary directory and the target of TMPDIR.
    EXPECT_EQ(std::set<fs::path>(roots.begin(), roots.end()).size(), roots.size());
    EXPECT_FALSE(StoreLocation::isInsideAllowedRoot("/", scene.environment()));
    // The file system root counts as inside the data folder because it encloses it; {H}/.local is
    // refused in the table for the same reason.
    EXPECT_TRUE(StoreLocation::isInsideAppDataFolder("/", scene.environment()));
}

} // namespace
} // namespace vx
