/*
 * Makes document pictures on a task group and keeps them within a byte budget. A request that is
 * neither cached nor pending becomes a render; its image is posted back to the GUI thread, where
 * finish puts it in the cache and emits ready. The pending table and the render share one State,
 * whose flag is how a cancellation reaches a render already queued or running.
 */
#include "app/libraryview/Thumbnail.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "platform/concurrency/Tasks.h"
#include "platform/image/ImageLoader.h"
#include "platform/pdf/PdfDocument.h"

namespace vx {

namespace {

QImage pdfThumbnail(const std::filesystem::path& file, int pixelWidth, int pixelHeight) {
    const pdf::PdfDocument document = pdf::PdfDocument::openFile(file);
    if (document.status() != pdf::OpenStatus::open || document.pageCount() < 1)
        return {};
    const auto box = document.mediaBox(0);
    // Adding 360 lifts negative rotations: -90 becomes 270, and 270 % 180 is 90, so width and
    // height are swapped.
    const bool sideways = ((document.rotation(0) % 360) + 360) % 180 == 90;
    const double width = std::abs(sideways ? box.height : box.width);
    const double height = std::abs(sideways ? box.width : box.height);
    // Written as a negated test so that a NaN size is turned away too, before the divisions below.
    if (!(width > 0) || !(height > 0))
        return {};
    // The smaller ratio fits both sides: a 600 × 800 page in 300 × 300 takes 0.375 and becomes 225
    // × 300.
    const double scale = std::min(pixelWidth / width, pixelHeight / height);
    const int w = std::clamp(static_cast<int>(std::lround(width * scale)), 1, pixelWidth);
    const int h = std::clamp(static_cast<int>(std::lround(height * scale)), 1, pixelHeight);
    const auto page = document.render(0, scale, w, h);
    if (!page)
        return {};
    // The QImage only borrows the page's pixels, which go when this function returns; copy() gives
    // it its own.
    return QImage(page->pixels.data(), page->width, page->height, page->stride(),
                  QImage::Format_RGB888)
        .copy();
}

QImage scanThumbnail(const std::filesystem::path& file, int maxSide) {
    Image image;
    try {
        image = ImageLoader::loadThumbnail(file, maxSide);
    } catch (const ImageError&) {
        return {};
    }
    if (image.isEmpty())
        return {};
    cv::Mat rgb;
    cv::cvtColor(image.bgr(), rgb, cv::COLOR_BGR2RGB);
    return QImage(rgb.data, rgb.cols, rgb.rows, static_cast<qsizetype>(rgb.step),
                  QImage::Format_RGB888)
        .copy();
}

} // namespace

QImage renderThumbnail(const std::filesystem::path& file, int pixelWidth, int pixelHeight) {
    if (pixelWidth < 1 || pixelHeight < 1)
        return {};
    std::string extension = file.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    try {
        if (extension == ".pdf")
            return pdfThumbnail(file, pixelWidth, pixelHeight);
        return scanThumbnail(file, std::max(pixelWidth, pixelHeight));
    } catch (const std::exception&) {
        return {};
    }
}

// ---- ThumbnailCache ----

ThumbnailCache::ThumbnailCache(qint64 budget)
    : budget_(budget) {}

ThumbnailCache& ThumbnailCache::shared() {
    static ThumbnailCache cache;
    return cache;
}

QString ThumbnailCache::key(const Uuid& id, double height) {
    // The cast cuts the fraction, so heights of 120.2 and 120.9 share one picture.
    return QString::fromStdString(id.text()) + QLatin1Char('-') +
           QString::number(static_cast<long long>(height));
}

std::optional<QImage> ThumbnailCache::find(const QString& key) {
    const auto found = index_.find(key);
    if (found == index_.end())
        return std::nullopt;
    // Splicing moves the node without invalidating its iterator, so the index still points to it.
    entries_.splice(entries_.begin(), entries_, found.value());
    return found.value()->second;
}

void ThumbnailCache::insert(const QString& key, const QImage& image) {
    // A picture already under this key goes first with its bytes; otherwise bytes_ would count it
    // for good and its list entry would have no index.
    if (const auto found = index_.find(key); found != index_.end()) {
        bytes_ -= found.value()->second.sizeInBytes();
        entries_.erase(found.value());
        index_.erase(found);
    }
    entries_.emplace_front(key, image);
    index_.insert(key, entries_.begin());
    bytes_ += image.sizeInBytes();
    // The newest picture stays, even alone over the budget.
    while (bytes_ > budget_ && entries_.size() > 1) {
        // The back is the least recently used. Its size and key are read before it is popped. With
        // a budget of 100, adding 50 to 60 makes 110, so the older picture leaves and 50 remains.
        bytes_ -= entries_.back().second.sizeInBytes();
        index_.remove(entries_.back().first);
        entries_.pop_back();
    }
}

void ThumbnailCache::clear() {
    entries_.clear();
    index_.clear();
    bytes_ = 0;
}

// ---- ThumbnailRequests ----

ThumbnailRequests::ThumbnailRequests(ThumbnailCache& cache, QObject* parent)
    : QObject(parent)
    , cache_(cache)
    , renderer_(renderThumbnail)
    , group_(std::make_unique<TaskGroup>()) {}

ThumbnailRequests::~ThumbnailRequests() {
    // Cancelling first lets queued renders skip their work; waiting then keeps `this` valid for
    // those that still post to it.
    cancelAll();
    try {
        group_->wait();
    } catch (...) {
        // A render's failure has nowhere to go any more.
    }
    group_.reset();
}

bool ThumbnailRequests::request(const QString& key, const std::filesystem::path& file,
                                int pixelWidth, int pixelHeight) {
    if (pending_.contains(key) || cache_.contains(key))
        return false;
    auto state = std::make_shared<State>();
    pending_.insert(key, state);
    // The renderer is copied into the task, so a later setRenderer affects only later requests.
    group_->run([this, key, file, pixelWidth, pixelHeight, state, counts = counts_,
                 renderer = renderer_] {
        if (state->cancelled) {
            ++counts->skipped;
            return;
        }
        ++counts->started;
        QImage image;
        try {
            image = renderer(file, pixelWidth, pixelHeight);
        } catch (...) {
            // A failed render is still posted as a null image, since finish must take the key out
            // of pending_ before it can be asked for again.
            image = QImage();
        }
        // Back on the GUI thread; the object outlives every render (its
        // destructor waits for them).
        QMetaObject::invokeMethod(
            this, [this, key, state, image] { finish(key, state, image); }, Qt::QueuedConnection);
    });
    return true;
}

void ThumbnailRequests::finish(const QString& key, const std::shared_ptr<State>& state,
                               const QImage& image) {
    // After a cancellation the same key may have been requested anew with another State; comparing
    // them keeps the older render from removing the newer entry.
    if (const auto found = pending_.find(key); found != pending_.end() && found.value() == state)
        pending_.erase(found);
    if (state->cancelled) {
        ++counts_->dropped;
        return;
    }
    if (image.isNull())
        return;
    cache_.insert(key, image);
    ++counts_->cached;
    emit ready(key);
}

void ThumbnailRequests::cancelExcept(const QSet<QString>& keep) {
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (keep.contains(it.key())) {
            ++it;
            continue;
        }
        it.value()->cancelled = true;
        // Erased at once, so the key can be requested again even while its cancelled render is
        // still running.
        it = pending_.erase(it);
    }
}

ThumbnailRequests::Counts ThumbnailRequests::counts() const {
    return {counts_->started.load(), counts_->skipped.load(), counts_->dropped.load(),
            counts_->cached.load()};
}

} // namespace vx
