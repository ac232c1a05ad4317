#pragma once

// The first-page pictures of stored documents: rendered from the stored copy
// of the source file on the shared thread pool, never on the GUI thread, at 2
// pixels a point, and kept in one process-wide cache keyed by the document and
// the height at which it is shown.

#include <atomic>
#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>

#include "platform/base/Uuid.h"

namespace vx {

class TaskGroup;

// The picture of the file fitted in pixelWidth × pixelHeight: a ".pdf" in any
// letter case is the first page drawn upright on white; any other file is
// read as a scan, upright, its longer side at most the larger of the two. A
// null image when no picture can be made.
QImage renderThumbnail(const std::filesystem::path& file, int pixelWidth, int pixelHeight);

// Used on the GUI thread only. Least recently used pictures leave once the
// pictures held take more than the byte budget; nothing else removes them.
class ThumbnailCache {
public:
    static constexpr qint64 defaultBudget = 256ll << 20;

    explicit ThumbnailCache(qint64 budget = defaultBudget);
    // The cache of the process.
    static ThumbnailCache& shared();
    // The document's upper-case id, "-", and the height in points without its fraction.
    static QString key(const Uuid& id, double height);

    // The picture, now the most recently used; nothing on a miss.
    std::optional<QImage> find(const QString& key);
    bool contains(const QString& key) const { return index_.contains(key); }
    void insert(const QString& key, const QImage& image);
    int count() const { return static_cast<int>(index_.size()); }
    qint64 bytes() const { return bytes_; }
    void clear();

private:
    using Entry = std::pair<QString, QImage>;
    std::list<Entry> entries_; // most recently used first
    QHash<QString, std::list<Entry>::iterator> index_;
    qint64 bytes_ = 0;
    qint64 budget_;
};

// The renders one view asked for. A key is asked for at most once while its
// render is pending. A cancelled request that has not started is skipped; one
// that is rendering finishes and its picture is dropped, uncached.
class ThumbnailRequests : public QObject {
    Q_OBJECT

public:
    using Renderer = std::function<QImage(const std::filesystem::path&, int, int)>;
    struct Counts {
        int started = 0;
        int skipped = 0;
        int dropped = 0;
        int cached = 0;
    };

    explicit ThumbnailRequests(ThumbnailCache& cache, QObject* parent = nullptr);
    // Cancels every request and waits for the renders running.
    ~ThumbnailRequests() override;

    // Queues a render unless the key is cached or pending; true when queued.
    bool request(const QString& key, const std::filesystem::path& file, int pixelWidth,
                 int pixelHeight);
    bool pending(const QString& key) const { return pending_.contains(key); }
    int pendingCount() const { return static_cast<int>(pending_.size()); }
    // Cancels the pending requests whose keys are not kept.
    void cancelExcept(const QSet<QString>& keep);
    void cancelAll() { cancelExcept({}); }
    Counts counts() const;
    // The function that draws (renderThumbnail unless set); it runs on the pool.
    void setRenderer(Renderer renderer) { renderer_ = std::move(renderer); }
    ThumbnailCache& cache() const { return cache_; }

signals:
    // A picture came back and is in the cache.
    void ready(const QString& key);

private:
    struct State {
        std::atomic<bool> cancelled{false};
    };
    struct SharedCounts {
        std::atomic<int> started{0};
        std::atomic<int> skipped{0};
        std::atomic<int> dropped{0};
        std::atomic<int> cached{0};
    };
    void finish(const QString& key, const std::shared_ptr<State>& state, const QImage& image);

    ThumbnailCache& cache_;
    Renderer renderer_;
    QHash<QString, std::shared_ptr<State>> pending_;
    std::shared_ptr<SharedCounts> counts_ = std::make_shared<SharedCounts>();
    std::unique_ptr<TaskGroup> group_;
};

} // namespace vx
