// A library of 500 documents (statement PDFs and JPEG scans) in the document
// list, scrolled from top to bottom on the offscreen platform while the
// thumbnails are made on the shared pool. Prints:
//   - the list model's data() for a row whose picture is pending (median and
//     99th percentile, milliseconds);
//   - the GUI thread's longest stall during the scroll (milliseconds);
//   - the time from the last scroll step until every visible row has its picture;
//   - renders started, skipped (cancelled before they started) and dropped
//     (cancelled while rendering).
// Usage: app_thumbnail_scroll_bench [documents] [scroll step in pixels]

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QScrollBar>
#include <QTimer>

#include "app/libraryview/DocumentListColumn.h"
#include "app/libraryview/DocumentListModel.h"
#include "app/libraryview/Thumbnail.h"
#include "app/model/LibraryModel.h"
#include "library/LibraryFixtures.h"
#include "statementpdf/StatementPdf.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Fills a temporary library with generated documents, scrolls its list from top to bottom in fixed
// steps and prints how the thumbnails kept up. During the scroll it times data() for visible rows
// whose picture is not in the shared cache, while a fast timer on the same thread records the
// longest gap between its ticks. After the last step it keeps running events until the visible
// rows have their pictures or a time limit passes. Everything runs in main, which must pump the
// event loop itself, since exec() is not called.
double milliseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

// Works on its own sorted copy and rounds the position down. Five values at 0.99 give position
// 3.96, so index 3 and not the largest. No values give 0.
double percentile(std::vector<double> values, double fraction) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1));
    return values[index];
}

// Creates the missing folders first, as opening a stream does not. The unnamed stream closes the
// file before the function returns.
void writeFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Draws 40 dark bars on a light page, their widths varying with the index so that scans differ.
// Widths run from 600 to 899, so a bar ends by x = 979 of 1000, and the last one ends at y = 1280
// of 1400. A bar outside the page would make OpenCV throw.
std::string scanJpeg(int index) {
    cv::Mat pixels(1400, 1000, CV_8UC3, cv::Scalar(245, 245, 245));
    for (int line = 0; line < 40; ++line)
        pixels(cv::Rect(80, 100 + line * 30, 600 + (index * 37 + line * 53) % 300, 10))
            .setTo(cv::Scalar(40, 40, 40));
    std::vector<std::uint8_t> bytes;
    cv::imencode(".jpg", pixels, bytes);
    return std::string(bytes.begin(), bytes.end());
}

} // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Both arguments are raised to at least 1. A step of 0 would keep the scroll loop below from
    // ever reaching the end.
    const int documents = argc > 1 ? std::max(1, std::atoi(argv[1])) : 500;
    const int step = argc > 2 ? std::max(1, std::atoi(argv[2])) : 120;
    const fs::path root =
        fs::temp_directory_path() / ("vx-thumbnail-bench-" + std::to_string(::getpid()));
    // Process ids are reused, so a folder of this name may be left from an earlier run.
    fs::remove_all(root);
    ::setenv("HOME", (root / "home").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    // Qt picks its platform here, so the variables above have to be set first. A platform already
    // named in the environment is kept, while the home, configuration and data folders are
    // replaced by ones under the run's own root.
    QApplication application(argc, argv);

    using namespace vx;
    DocumentStore store(root / "Library", root / "folders.json");
    // All statements share these bytes; only their names and records differ.
    const std::string pdf = StatementPdf::write(StatementPdf::generatedStatement(20));
    for (int i = 0; i < documents; ++i) {
        // Every third document is a scan: 2, 5, 8 and so on. Of 500 documents, 166 are scans and
        // 334 are PDFs.
        const bool scan = i % 3 == 2;
        const std::string name =
            (scan ? "Scan " : "Statement ") + std::to_string(i) + (scan ? ".jpg" : ".pdf");
        StoredDocument record = libraryfixtures::recordNamed(name, 1000.0 + i);
        // The path is built from the record's own id and file name, so the record has to be made
        // first.
        writeFile(store.root / record.id.text() / record.sourceFileName, scan ? scanJpeg(i) : pdf);
        store.save(record);
    }
    InMemorySettings settings;
    InMemorySettings providerSettings;
    LayaModelProvider provider({128}, "e8", providerSettings, root / "model-cache");
    LibraryModel library(
        store, settings, provider, [](const Question&) { return false; }, [](const fs::path&) {});
    library.setSelection({});
    DocumentListColumn column(library, [] { return nullptr; }, {});
    column.resize(400, 900);
    column.show();
    QApplication::processEvents();
    QListView* list = column.listView();
    DocumentListModel& model = *column.listModel();

    // data() of rows whose picture is not there yet.
    std::vector<double> dataTimes;
    // The GUI thread's stalls: the gaps between ticks of a 1 ms timer.
    double longestStall = 0;
    QElapsedTimer ticks;
    ticks.start();
    QTimer stallProbe;
    stallProbe.setInterval(1);
    // A tick can only come when the thread returns to its event loop, so a handler that runs for
    // 30 ms shows up as a gap of about 30 ms.
    QObject::connect(&stallProbe, &QTimer::timeout, [&] {
        longestStall = std::max(longestStall, static_cast<double>(ticks.nsecsElapsed()) / 1e6);
        ticks.restart();
    });
    stallProbe.start();

    QScrollBar* bar = list->verticalScrollBar();
    // Runs events until the time has passed. The time is a minimum, as a handler already running
    // is not interrupted.
    const auto runFor = [](std::chrono::milliseconds time) {
        const auto until = Clock::now() + time;
        while (Clock::now() < until)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
    };
    // Finds the rows by testing each row's rectangle against the viewport, so the result holds
    // only until the next scroll or layout.
    const auto visibleRows = [&] {
        std::vector<int> rows;
        const QRect area = list->viewport()->rect();
        for (int row = 0; row < model.count(); ++row)
            if (list->visualRect(model.index(row)).intersects(area))
                rows.push_back(row);
        return rows;
    };
    const auto start = Clock::now();
    // The exit test comes after the step's work, so the bottom is visited too. With a maximum of
    // 1000 and a step of 120, the values go 0, 120, up to 960, and then 1080, which is clamped to
    // 1000 and ends the loop.
    for (int value = 0;; value += step) {
        bar->setValue(std::min(value, bar->maximum()));
        for (int row : visibleRows()) {
            // A row with its picture already cached would mix a different case into the times.
            if (ThumbnailCache::shared().contains(model.thumbnailKey(row)))
                continue;
            const auto before = Clock::now();
            (void)model.data(model.index(row), Qt::DecorationRole);
            dataTimes.push_back(milliseconds(Clock::now() - before));
        }
        // Gives each step about one frame at 60 Hz, in which events are handled and the stall
        // timer can tick.
        runFor(std::chrono::milliseconds(16));
        if (value >= bar->maximum())
            break;
    }
    const auto lastStep = Clock::now();
    // Copied now because the timer goes on ticking, and raising the maximum, during the wait
    // below.
    const double stallDuringScroll = longestStall;
    bool complete = false;
    while (!complete && Clock::now() - lastStep < std::chrono::seconds(60)) {
        runFor(std::chrono::milliseconds(2));
        // Assumed true for each pass and cleared by any visible row without a picture. The pass
        // repeats about every 2 ms, which limits how finely the settling time is measured.
        complete = true;
        for (int row : visibleRows())
            complete = complete && ThumbnailCache::shared().contains(model.thumbnailKey(row));
    }
    const double settle = milliseconds(Clock::now() - lastStep);
    const auto counts = model.thumbnails().counts();
    std::printf("documents %d, scroll step %d px, scroll %.0f ms\n", documents, step,
                milliseconds(lastStep - start));
    std::printf("data() with picture pending: median %.4f ms, p99 %.4f ms (%zu calls)\n",
                percentile(dataTimes, 0.5), percentile(dataTimes, 0.99), dataTimes.size());
    std::printf("GUI thread longest stall while scrolling: %.1f ms\n", stallDuringScroll);
    std::printf("last scroll step to every visible picture: %.0f ms%s\n", settle,
                complete ? "" : " (not complete)");
    std::printf("renders started %d, skipped %d, dropped %d, cached %d\n", counts.started,
                counts.skipped, counts.dropped, counts.cached);
    column.close();
    fs::remove_all(root);
    // A wait that ran into the 60-second limit makes the program fail, so a script can tell it
    // from a full run.
    return complete ? 0 : 1;
}
