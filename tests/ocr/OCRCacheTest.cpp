/*
 * Exercises the on-disk cache that keeps computed values as files under a root folder, keyed by
 * engine name, tags and image pixels. The cache's root and its hit and miss counts are shared by
 * the whole process, so the fixture resets them around each of its tests and gives each test its
 * own temporary folder. Nothing is stored until setRoot is called; after that cachedValue either
 * reads an entry or runs the given function and writes its result. The last tests check that
 * recognition and orientation go through this cache and which settings enter the tags.
 */
#include "ocr/OCRCache.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "ocr/DocumentRecognizer.h"
#include "ocr/OrientationDetector.h"
#include "ocr/PageRenderer.h"

namespace vx {
namespace {

class OCRCacheFolder : public ::testing::Test {
protected:
    void SetUp() override {
        OCRCache::reset();
        // The process id and the test name keep test processes running at the same time out of
        // each other's folders.
        root_ = std::filesystem::temp_directory_path() /
                ("vx-ocr-cache-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids are reused, so a folder left by an interrupted run could otherwise supply
        // entries and turn an expected miss into a hit.
        std::filesystem::remove_all(root_);
    }
    void TearDown() override {
        // Resetting comes before the deletion so that the cache no longer points at a folder that
        // is gone.
        OCRCache::reset();
        std::filesystem::remove_all(root_);
    }
    std::filesystem::path root_;
};

// A file that cannot be opened gives an empty string, so a comparison with the expected text fails
// instead of throwing.
std::string readText(const std::filesystem::path& path) {
    std::ifstream stream(path);
    std::ostringstream buffer;
    buffer << stream.rdbuf();
    return buffer.str();
}

Image grey(int width, int height, int value) {
    return Image(cv::Mat(height, width, CV_8UC1, cv::Scalar(value)));
}

TEST_F(OCRCacheFolder, OffByDefaultComputesEverythingAndTouchesNothing) {
    const Image image = grey(10, 10, 255);
    EXPECT_FALSE(OCRCache::isEnabled());
    EXPECT_FALSE(OCRCache::cacheEntryURL("document", image, {}).has_value());
    int computed = 0;
    // With no root set the function runs on both rounds, returning 1 and then 2, and neither run
    // is counted as a miss.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(OCRCache::cachedValue<int>("orientation", image, {}, [&] { return ++computed; }),
                  i + 1);
    EXPECT_EQ(OCRCache::stats(), (OCRCache::Stats{0, 0}));
    EXPECT_FALSE(std::filesystem::exists(root_));
}

TEST_F(OCRCacheFolder, MissThenHitStoresUnderEngineAndDigestPrefix) {
    OCRCache::setRoot(root_);
    EXPECT_TRUE(OCRCache::isEnabled());
    const Image image = grey(12, 8, 200);
    int computed = 0;
    // The second number tells which run produced the value: a second run would give {1.5, 2}, so
    // equal results show that the stored one came back.
    const auto compute = [&] { return std::vector<double>{1.5, static_cast<double>(++computed)}; };
    const auto first =
        OCRCache::cachedValue<std::vector<double>>("rectify-test", image, {"v1"}, compute);
    const auto second =
        OCRCache::cachedValue<std::vector<double>>("rectify-test", image, {"v1"}, compute);
    EXPECT_EQ(first, second);
    EXPECT_EQ(computed, 1);
    // The counts are hits first, then misses.
    EXPECT_EQ(OCRCache::stats(), (OCRCache::Stats{1, 1}));
    const auto url = OCRCache::cacheEntryURL("rectify-test", image, {"v1"});
    ASSERT_TRUE(url.has_value());
    EXPECT_TRUE(std::filesystem::exists(*url));
    // An entry lies at root / engine / first two characters of its name / name, and the name
    // without its extension has 64 characters.
    const std::string name = url->stem().string();
    EXPECT_EQ(name.size(), 64u);
    EXPECT_EQ(url->parent_path().filename().string(), name.substr(0, 2));
    EXPECT_EQ(url->parent_path().parent_path(), root_ / "rectify-test");
    // A lone "*" makes Git ignore everything in the cache folder.
    EXPECT_EQ(readText(root_ / ".gitignore"), "*\n");
}

TEST_F(OCRCacheFolder, EntryNamesFollowEngineTagsAndPixels) {
    OCRCache::setRoot(root_);
    const Image image = grey(12, 8, 200);
    // Dereferencing the result needs a root to be set, since cacheEntryURL is empty while the
    // cache is off.
    const auto url = [&](const char* engine, std::vector<std::string> tags, const Image& of) {
        return *OCRCache::cacheEntryURL(engine, of, tags);
    };
    const auto base = url("a", {"x", "y"}, image);
    EXPECT_NE(base, url("a", {"y", "x"}, image));
    EXPECT_NE(base, url("a", {"x"}, image));
    EXPECT_NE(base, url("b", {"x", "y"}, image));
    EXPECT_NE(base, url("a", {"x", "y"}, grey(12, 8, 201)));
    EXPECT_EQ(base, url("a", {"x", "y"}, grey(12, 8, 200)))
        << "equal pixels, different image objects";
    // Both images hold 96 equal pixels, so only their dimensions can tell them apart.
    EXPECT_NE(*OCRCache::imageDigest(grey(12, 8, 200)), *OCRCache::imageDigest(grey(8, 12, 200)));
}

TEST_F(OCRCacheFolder, DamagedOrForeignEntriesAreMissesAndReplaced) {
    OCRCache::setRoot(root_);
    const Image image = grey(5, 5, 0);
    const auto url = *OCRCache::cacheEntryURL("orientation", image, {"m"});
    std::filesystem::create_directories(url.parent_path());
    // This is valid JSON of the wrong type, while the next damage is JSON cut off in the middle.
    // Each temporary stream closes at the end of its statement, so the text is on disk before the
    // cache reads it.
    std::ofstream(url) << R"({"not":"an integer"})";
    EXPECT_EQ(OCRCache::cachedValue<int>("orientation", image, {"m"}, [] { return 3; }), 3);
    std::ofstream(url, std::ios::trunc) << "[1, 2";
    EXPECT_EQ(OCRCache::cachedValue<int>("orientation", image, {"m"}, [] { return 2; }), 2);
    // The recomputed 2 replaced the damaged entry, so this call is a hit and its own function,
    // which would give 1, does not run.
    EXPECT_EQ(OCRCache::cachedValue<int>("orientation", image, {"m"}, [] { return 1; }), 2);
    EXPECT_EQ(OCRCache::stats(), (OCRCache::Stats{1, 2}));
}

TEST_F(OCRCacheFolder, ExistingGitignoreStaysAndResetKeepsFiles) {
    std::filesystem::create_directories(root_);
    std::ofstream(root_ / ".gitignore") << "mine\n";
    OCRCache::setRoot(root_);
    const Image image = grey(5, 5, 0);
    (void)OCRCache::cachedValue<int>("orientation", image, {}, [] { return 1; });
    // Resetting switches the cache off and clears the counts, but leaves the folder as it is.
    OCRCache::reset();
    EXPECT_FALSE(OCRCache::isEnabled());
    EXPECT_EQ(OCRCache::stats(), (OCRCache::Stats{0, 0}));
    EXPECT_EQ(readText(root_ / ".gitignore"), "mine\n");
    EXPECT_TRUE(std::filesystem::exists(root_ / "orientation"));
}

TEST_F(OCRCacheFolder, ThrowingComputeStoresNothing) {
    OCRCache::setRoot(root_);
    const Image image = grey(5, 5, 9);
    EXPECT_THROW(OCRCache::cachedValue<int>("x", image, {}, []() -> int { throw Error("no"); }),
                 Error);
    // The failed run counts as a miss, yet leaves no entry that a later call could take for a
    // result.
    EXPECT_FALSE(std::filesystem::exists(*OCRCache::cacheEntryURL("x", image, {})));
    EXPECT_EQ(OCRCache::stats(), (OCRCache::Stats{0, 1}));
}

TEST_F(OCRCacheFolder, DocumentRecognitionFromTheCacheGetsNewTableIdentifiers) {
    const Image page = testing::statementPage();
    const VisionDocumentRecognizer recognizer;
    // Read before the root is set, this result is a reference that does not enter the counts.
    const OCRPageResult uncached = recognizer.recognizeDocument(page, 0);
    OCRCache::setRoot(root_);
    const OCRPageResult first = recognizer.recognizeDocument(page, 0);
    const OCRPageResult second = recognizer.recognizeDocument(page, 0);
    EXPECT_EQ(OCRCache::stats(), (OCRCache::Stats{1, 1}));
    EXPECT_EQ(first.fragments, second.fragments);
    EXPECT_EQ(first.fragments, uncached.fragments);
    ASSERT_EQ(first.tables.size(), 1u);
    // The second result comes from the cache, yet its table must not share an identifier with the
    // first; only the rows are the same.
    EXPECT_NE(first.tables[0].id, second.tables[0].id);
    EXPECT_TRUE(sameRows(first.tables[0], second.tables[0]));
    // Orientation uses the same cache, so these two calls add one miss and one hit.
    EXPECT_EQ(OrientationDetector::detectOrientation(page, 1.6), 0);
    EXPECT_EQ(OrientationDetector::detectOrientation(page, 1.6), 0);
    EXPECT_EQ(OCRCache::stats(), (OCRCache::Stats{2, 2}));
}

TEST(OCRCacheTags, NumbersKeepADecimalPoint) {
    EXPECT_EQ(OCRCache::decimalTag(4.0), "4.0");
    EXPECT_EQ(OCRCache::decimalTag(1.6), "1.6");
    // A float widened to double would print as 0.004000000189..., so the tag must keep the float's
    // own short form.
    EXPECT_EQ(OCRCache::decimalTag(0.004f), "0.004");
    // The region is dropped from "en-GB", and quotes inside a word are escaped so that the list
    // stays unambiguous.
    EXPECT_EQ(
        VisionDocumentRecognizer({"en-GB", "de"}, false, {"Sort \"code\""}, 0.004f).cacheTags(7),
        (std::vector<std::string>{"page 7", R"(langs ["en", "de"])", "correction false",
                                  R"(words ["Sort \"code\""])", "minHeight 0.004"}));
    EXPECT_EQ(VisionDocumentRecognizer().cacheTags(0)[1], "langs []");
    EXPECT_EQ(VisionDocumentRecognizer().cacheTags(0)[4], "minHeight default");
    // Automatic languages: the page's own language is read again alone, a reading that
    // entries of earlier versions do not hold.
    EXPECT_EQ(VisionDocumentRecognizer().cacheTags(0).back(), "reread detected-only");
    // With languages given there is no reread tag, which leaves five.
    EXPECT_EQ(VisionDocumentRecognizer({"de"}, true, {}, std::nullopt).cacheTags(0).size(), 5u);
}

} // namespace
} // namespace vx
