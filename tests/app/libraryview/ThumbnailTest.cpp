// Thumbnails: what renderThumbnail draws and refuses, the cache's budget, and
// the requests that render on the shared pool, never on the GUI thread.

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <QCoreApplication>
#include <QThread>

#include "app/libraryview/DocumentListModel.h"
#include "app/libraryview/LibraryViewFixtures.h"
#include "app/libraryview/Thumbnail.h"
#include "ingest/QpdfFixtures.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

// The test framework builds a new fixture for each test, so each test writes into its own scratch
// folder and the file names of one test cannot meet those of another.
class RenderThumbnailTest : public ::testing::Test {
protected:
    // Returns the full path of the new file, ready to hand to renderThumbnail.
    fs::path write(const std::string& name, const std::string& bytes) {
        return modeltest::writeFile(scratch.path() / name, bytes);
    }
    test::ScratchFolder scratch;
};

// Takes x and y as fractions of the picture, so a check holds at whatever size the picture has.
// Both must stay below 1, because 1.0 gives the index one past the last pixel. On a 38 × 76
// picture, (0.75, 0.2) reads pixel (28, 15), since the products 28.5 and 15.2 are cut down.
// Lightness runs from 0 to 255.
bool dark(const QImage& image, double x, double y) {
    const QColor colour =
        image.pixelColor(static_cast<int>(x * image.width()), static_cast<int>(y * image.height()));
    return colour.lightness() < 100;
}

// The box is a limit on both sides, and the page keeps its shape within it. The upper-case
// extension is part of the test: the file must be drawn all the same.
TEST_F(RenderThumbnailTest, DrawsAPdfsFirstPageFittedAndUpright) {
    const fs::path file = write("Statement.PDF", modeltest::statementPdf(3));
    const QImage row = renderThumbnail(file, 60, 76);
    ASSERT_FALSE(row.isNull());
    EXPECT_LE(row.width(), 60);
    EXPECT_LE(row.height(), 76);
    // A portrait page fills the height.
    EXPECT_EQ(row.height(), 76);
    // The same file in a larger box, so the page is fitted to the size asked for and not to one
    // fixed size.
    const QImage tile = renderThumbnail(file, 220, 280);
    EXPECT_EQ(tile.height(), 280);
}

TEST_F(RenderThumbnailTest, TurnsAScanUprightAndShrinksItsLongerSide) {
    // The stored pixels lie on their side and the file's orientation says how to turn them. The
    // turn has to come before the fitting: 400 × 200 fitted unturned into 60 × 76 would be 60 ×
    // 30.
    const fs::path file = write("scan.jpg", viewtest::orientedJpeg(400, 200));
    const QImage image = renderThumbnail(file, 60, 76);
    ASSERT_FALSE(image.isNull());
    // Stored 400 × 200 and turned a quarter: upright 200 × 400, then 38 × 76.
    EXPECT_EQ(image.width(), 38);
    // The height sets the scale: 76 / 400 is 0.19 and 60 / 200 is 0.3, and the smaller one keeps
    // both sides in the box. 200 × 0.19 gives the width of 38.
    EXPECT_EQ(image.height(), 76);
    // The dark top-left quarter of the stored picture is at the top right.
    EXPECT_TRUE(dark(image, 0.75, 0.2));
    // One dark and one light point on the same height tell a turn to the right from a turn to the
    // left, which the size alone cannot do.
    EXPECT_FALSE(dark(image, 0.25, 0.2));
    // A picture smaller than asked stays as it is.
    const QImage small = renderThumbnail(write("small.png", viewtest::plainPng(20, 10)), 220, 280);
    EXPECT_EQ(small.size(), QSize(20, 10));
}

// Failure is reported as a null image, for damaged content as well as for paths that hold no file,
// so a caller has one thing to test for.
TEST_F(RenderThumbnailTest, GivesNothingForFilesItCannotDraw) {
    const std::string pdf = modeltest::statementPdf(2);
    // Starts from a valid small picture, so that the header stays well formed apart from the size
    // written into it below.
    std::string huge = viewtest::plainPng(16, 16);
    // IHDR width and height of 100 000 pixels each.
    for (std::size_t at : {16u, 20u}) {
        // A PNG has 8 signature bytes, then 4 for the chunk length and 4 for its type, so the
        // width starts at byte 16 and the height at byte 20. Both are big-endian: 00 01 86 A0 is
        // 65 536 + 34 464 = 100 000.
        huge[at] = 0;
        huge[at + 1] = 0x01;
        huge[at + 2] = static_cast<char>(0x86);
        huge[at + 3] = static_cast<char>(0xA0);
    }
    // Each case pairs a file name with the bytes to write. The extensions matter as well as the
    // bytes, since they cover both PDFs and pictures.
    const std::pair<const char*, std::string> cases[] = {
        {"no-pages.pdf",
         "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n2 0 obj<</Type/Pages"
         "/Kids[]/Count 0>>endobj\ntrailer<</Root 1 0 R>>\n%%EOF\n"},
        {"locked.pdf", vx::testing::encryptedWithUserPassword(pdf, "secret")},
        {"truncated.pdf", pdf.substr(0, pdf.size() / 3)},
        {"truncated.jpg", viewtest::orientedJpeg(300, 200).substr(0, 300)},
        {"huge.png", huge},
        {"empty.jpg", ""},
    };
    // The name is printed with a failure, as the loop would otherwise not say which case broke.
    for (const auto& [name, bytes] : cases)
        EXPECT_TRUE(renderThumbnail(write(name, bytes), 220, 280).isNull()) << name;
    EXPECT_TRUE(renderThumbnail(scratch.path() / "missing.pdf", 60, 76).isNull());
    EXPECT_TRUE(renderThumbnail(scratch.path(), 60, 76).isNull()); // a folder
}

// A height with a fraction is cut and not rounded, so 38.9 and 38 share one entry.
TEST(ThumbnailCacheTest, KeysByIdAndWholeHeightAndDropsTheLeastRecentlyUsedOverItsBudget) {
    const Uuid id = *Uuid::parse("0A1B2C3D-0000-4000-8000-00000000ABCD");
    EXPECT_EQ(ThumbnailCache::key(id, 38.9),
              QStringLiteral("0A1B2C3D-0000-4000-8000-00000000ABCD-38"));
    // Three bytes a pixel make rows of 300 bytes, a multiple of four, so the rows need no padding
    // and the total is exact.
    QImage picture(100, 100, QImage::Format_RGB888); // 30 000 bytes
    picture.fill(Qt::white);
    // Room for two pictures (60 000 bytes) but not for three (90 000), so the third insert has to
    // push one out.
    ThumbnailCache cache(70'000);
    cache.insert("a", picture);
    cache.insert("b", picture);
    // Without this lookup a would be the oldest entry, and the insert of c would drop it instead
    // of b.
    EXPECT_TRUE(cache.find("a")); // a is now the most recent
    cache.insert("c", picture);
    EXPECT_TRUE(cache.contains("a"));
    EXPECT_FALSE(cache.contains("b"));
    EXPECT_TRUE(cache.contains("c"));
    EXPECT_LE(cache.bytes(), 70'000);
}

// A renderer that records its thread and waits while held.
struct HeldRenderer {
    // Guards held and threads. The two counters are atomic instead, so a test can read them while
    // renders are waiting.
    std::mutex mutex;
    std::condition_variable released;
    bool held = false;
    std::atomic<int> calls{0};
    // Renders that have been entered and not yet let go. A held render keeps this above zero,
    // which is how a test knows that one is under way.
    std::atomic<int> running{0};
    std::vector<std::thread::id> threads;

    // The returned function keeps a pointer to this object, so the object has to outlive the
    // renders that use it.
    ThumbnailRequests::Renderer renderer() {
        return [this](const fs::path&, int width, int height) {
            // Counted before the lock is taken, so a render shows up in both counters even while
            // it is held.
            ++calls;
            ++running;
            // Wakes the test's event loop to look at the count again.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [] {}, Qt::QueuedConnection);
            std::unique_lock lock(mutex);
            threads.push_back(std::this_thread::get_id());
            // The condition is checked before sleeping and after each wake-up. A renderer that is
            // not held goes straight through, and a stray wake-up does not end the wait.
            released.wait(lock, [this] { return !held; });
            --running;
            // The picture has exactly the size asked for, so a test can read the requested size
            // back from the cache.
            QImage image(width, height, QImage::Format_RGB888);
            image.fill(Qt::gray);
            return image;
        };
    }
    // Call this before making requests, as it does not stop a render that is already past the
    // wait.
    void hold() {
        std::lock_guard lock(mutex);
        held = true;
    }
    void release() {
        {
            std::lock_guard lock(mutex);
            held = false;
        }
        // Several workers may be waiting, so all are woken. The lock is given back first, so they
        // need not wait for it again.
        released.notify_all();
    }
};

TEST(ThumbnailRequestsTest, RendersOffTheGuiThreadOncePerKey) {
    ThumbnailCache cache;
    ThumbnailRequests requests(cache);
    HeldRenderer renderer;
    requests.setRenderer(renderer.renderer());
    // Keeps the first render unfinished, so the second request below really meets a pending key
    // and not a cached one.
    renderer.hold();
    QStringList ready;
    QObject::connect(&requests, &ThumbnailRequests::ready,
                     [&](const QString& key) { ready << key; });
    EXPECT_TRUE(requests.request("k-38", "a.pdf", 60, 76));
    EXPECT_FALSE(requests.request("k-38", "a.pdf", 60, 76)); // pending
    renderer.release();
    // The wait runs the event loop, through which the result of the other thread reaches this one.
    ASSERT_TRUE(viewtest::waitUntil([&] { return !ready.isEmpty(); }));
    EXPECT_EQ(ready, QStringList{"k-38"});
    EXPECT_FALSE(requests.request("k-38", "a.pdf", 60, 76)); // cached
    EXPECT_EQ(renderer.calls, 1);
    // The render has returned by now, so the list can be read without the mutex.
    ASSERT_EQ(renderer.threads.size(), 1u);
    EXPECT_NE(renderer.threads.front(), std::this_thread::get_id());
    EXPECT_EQ(cache.find("k-38")->size(), QSize(60, 76));
}

TEST(ThumbnailRequestsTest, ARenderCancelledWhileRunningIsDroppedAndMadeAgainWhenAskedAgain) {
    ThumbnailCache cache;
    ThumbnailRequests requests(cache);
    HeldRenderer renderer;
    requests.setRenderer(renderer.renderer());
    renderer.hold();
    ASSERT_TRUE(requests.request("k-140", "a.pdf", 220, 280));
    // The render must have begun before it is cancelled. Otherwise it could be skipped in the
    // queue, which is the case the next test covers.
    ASSERT_TRUE(viewtest::waitUntil([&] { return renderer.running == 1; }));
    requests.cancelAll(); // the row left the visible rows
    EXPECT_FALSE(requests.pending("k-140"));
    renderer.release();
    // The finished picture is counted as dropped, which shows that the result came back and was
    // thrown away.
    ASSERT_TRUE(viewtest::waitUntil([&] { return requests.counts().dropped == 1; }));
    EXPECT_FALSE(cache.contains("k-140"));
    // Back in sight: rendered again.
    EXPECT_TRUE(requests.request("k-140", "a.pdf", 220, 280));
    ASSERT_TRUE(viewtest::waitUntil([&] { return cache.contains("k-140"); }));
    // Two calls: the dropped picture was not kept for the second request.
    EXPECT_EQ(renderer.calls, 2);
}

TEST(ThumbnailRequestsTest, ARequestCancelledBeforeItStartsIsSkipped) {
    ThumbnailCache cache;
    ThumbnailRequests requests(cache);
    HeldRenderer renderer;
    requests.setRenderer(renderer.renderer());
    // The count is meant to exceed the pool's threads, so that some requests are still queued when
    // they are cancelled. On a machine with 8 hardware threads it is 10.
    renderer.hold();
    // Enough held renders to take every worker of the pool, then one more.
    const int workers = static_cast<int>(std::thread::hardware_concurrency()) + 2;
    for (int i = 0; i < workers; ++i)
        requests.request(QStringLiteral("busy-%1").arg(i), "a.pdf", 2, 2);
    // Waits for one render and not for a fixed number, because how many start at once depends on
    // the pool.
    ASSERT_TRUE(viewtest::waitUntil([&] { return renderer.running >= 1; }));
    viewtest::drainEvents();
    requests.cancelAll();
    renderer.release();
    // Every request must end as either dropped or skipped. If 8 of 10 had started, that is 8
    // dropped and 2 skipped.
    ASSERT_TRUE(viewtest::waitUntil([&] {
        const auto counts = requests.counts();
        return counts.dropped + counts.skipped == workers;
    }));
    const auto counts = requests.counts();
    // A skipped request must not reach the renderer, so its own call count has to agree with the
    // counts kept by the requests.
    EXPECT_EQ(counts.started, renderer.calls.load());
    EXPECT_EQ(counts.skipped, workers - renderer.calls.load());
    EXPECT_EQ(counts.cached, 0);
    EXPECT_EQ(cache.count(), 0);
}

TEST(ThumbnailListModelTest, ListThenGridMakesTwoEntriesForOneDocument) {
    viewtest::Library library;
    // The shared cache outlives a single test, so it is emptied here and again at the end. A
    // leftover picture would turn the expected misses into hits.
    ThumbnailCache::shared().clear();
    DocumentListModel rows(*library.model, QSize(30, 38), true);
    DocumentListModel tiles(*library.model, QSize(110, 140), false);
    const auto docs = library.model->filteredItems();
    rows.refresh(docs);
    tiles.refresh(docs);
    const int rowIndex = rows.rowOf(library.march.id);
    const int tileIndex = tiles.rowOf(library.march.id);
    // A miss answers at once with no picture and queues the render.
    EXPECT_FALSE(rows.data(rows.index(rowIndex), Qt::DecorationRole).isValid());
    EXPECT_FALSE(tiles.data(tiles.index(tileIndex), Qt::DecorationRole).isValid());
    // The keys use the heights of the two models, 38 and 140, so one document has two entries that
    // do not replace each other.
    const QString rowKey = ThumbnailCache::key(library.march.id, 38);
    const QString tileKey = ThumbnailCache::key(library.march.id, 140);
    ASSERT_TRUE(viewtest::waitUntil([&] {
        return ThumbnailCache::shared().contains(rowKey) &&
               ThumbnailCache::shared().contains(tileKey);
    }));
    // The pictures are twice as high as the models' sizes: 76 is 2 × 38 and 280 is 2 × 140. The
    // key keeps the undoubled height.
    EXPECT_EQ(ThumbnailCache::shared().find(rowKey)->height(), 76);
    EXPECT_EQ(ThumbnailCache::shared().find(tileKey)->height(), 280);
    // Back in the list: the cached picture, no new render.
    EXPECT_TRUE(rows.data(rows.index(rowIndex), Qt::DecorationRole).isValid());
    // Still the one render from the first miss.
    EXPECT_EQ(rows.thumbnails().counts().started, 1);
    // A missing stored file: the placeholder stays and nothing is cached.
    fs::remove(*library.model->storedFileURL(library.scan));
    const int scanRow = rows.rowOf(library.scan.id);
    // The answer is not needed here. The call is made because asking for the picture is what
    // queues its render.
    rows.data(rows.index(scanRow), Qt::DecorationRole);
    // A failed render must leave the pending list too, otherwise this wait would run out.
    ASSERT_TRUE(viewtest::waitUntil([&] { return rows.thumbnails().pendingCount() == 0; }));
    EXPECT_FALSE(ThumbnailCache::shared().contains(ThumbnailCache::key(library.scan.id, 38)));
    ThumbnailCache::shared().clear();
}

} // namespace
} // namespace vx
