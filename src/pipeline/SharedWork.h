#pragma once

// The work that concurrent readings of one document share: keyed computations
// run once for every reading that asks, the default reading's page tables that
// alternative readings wait for, the turns in which alternative readings re-read
// the empty cells of a page, and the cell crops already re-read. Readings hold
// the object through a shared pointer; every method may be called from any
// thread. The object's one lock is held only for short steps, never across a
// wait, a computation or the resumption of a waiting reading.

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

#include "core/Geometry.h"
#include "core/Table.h"

namespace vx {

class SharedWork {
public:
    // The default reading's tables of one page, before and after its re-reading
    // of empty cells. Both empty: nothing to take.
    struct DefaultTablesInfo {
        std::vector<ExtractedTable> pre;
        std::vector<ExtractedTable> post;

        // The tables at the first index below both list lengths where the pre or
        // the post table holds the same rows as `table`.
        std::optional<std::pair<ExtractedTable, ExtractedTable>>
        pair(const ExtractedTable& table) const;

        friend bool operator==(const DefaultTablesInfo&, const DefaultTablesInfo&) = default;
    };

    // A cell crop one reading re-read, with what it found there.
    struct InspectedCrop {
        BoundingBox box;
        std::vector<TextFragment> fragments;

        friend bool operator==(const InspectedCrop&, const InspectedCrop&) = default;
    };

    struct Counts {
        std::int64_t hits = 0;
        std::int64_t misses = 0;

        friend bool operator==(const Counts&, const Counts&) = default;
    };

    // A value that travels through the keyed table unchanged (prepared pages
    // hold images, which no reading changes once made).
    template <typename T> struct Unchecked { T value; };

    SharedWork();
    // Stops and joins computations still running; their outcomes are dropped.
    ~SharedWork();
    SharedWork(const SharedWork&) = delete;
    SharedWork& operator=(const SharedWork&) = delete;

    // Readings and pages.
    void registerReadings(const std::vector<std::string>& names);
    void registerReading(const std::string& name);
    // The number of registered readings; 1 when none is.
    int readingCount() const;
    // Registers "reading-<i>" for every i from the current count up to count - 1.
    void setReadingCount(int count);
    // The reading finished the page; the page's shared entries go once every
    // registered reading that was not cancelled has finished it.
    void completePage(int page, const std::string& reading);
    void cancelReading(const std::string& reading);
    void evictPage(int page);
    bool hasSharedWork(int page) const;

    // Keyed work: the first request for a key starts `work` on a thread of its
    // own (with the caller's task-local values but not its stop token); every
    // request for the key while it runs waits for that run, and later requests
    // get the stored result. A failure reaches every request waiting at that
    // moment and is not kept. Throws vx::Cancelled when `stop` is set before
    // the result comes; a run nobody waits for any more is stopped.
    template <typename T>
    T value(const std::string& key, std::function<T(std::stop_token)> work, std::stop_token stop) {
        std::shared_ptr<const void> result = erasedValue(
            key, std::type_index(typeid(T)),
            [work = std::move(work)](std::stop_token token) -> std::shared_ptr<const void> {
                return std::make_shared<const T>(work(std::move(token)));
            },
            std::move(stop));
        return *std::static_pointer_cast<const T>(result);
    }

    Counts currentCounts() const;
    Counts currentCropCounts() const;

    // Default tables of the default reading.
    void publishDefaultTables(int page, std::vector<ExtractedTable> pre,
                              std::vector<ExtractedTable> post);
    void publishDefaultPreTables(int page, std::vector<ExtractedTable> pre);
    // The published pair; two empty lists when the page was cancelled or `stop`
    // is set first. Never fails.
    DefaultTablesInfo awaitDefaultTables(int page, std::stop_token stop);
    // The published pre list; empty when the page was cancelled or evicted or
    // `stop` is set first. Never fails.
    std::vector<ExtractedTable> awaitDefaultPreTables(int page, std::stop_token stop);
    std::optional<DefaultTablesInfo> defaultTables(int page) const;
    void cancelDefaultTables(int page);
    void cancelDefaultPreTables(int page);

    // Recovery turns: true when the caller now holds the page's turn, false when
    // `stop` was set first. A holder calls endPageRecovery exactly once.
    bool beginPageRecovery(int page, std::stop_token stop);
    void endPageRecovery(int page);
    void finishPageRecovery(int page);

    // Called each time a reading starts to wait: for a keyed run, for a page's
    // default tables or for its recovery turn; for whoever steers readings
    // through these waits and must know that one has reached its wait.
    void onWaiting(std::function<void()> observer);
    // Called each time a page's shared entries go, with the page: for whoever
    // must know that the last reading to finish the page has let it go.
    void onEvicted(std::function<void(int page)> observer);

    // Re-read cell crops.
    void addRecoveryCrops(int page, const std::vector<InspectedCrop>& crops);
    std::optional<InspectedCrop> recoveryCrop(int page, const BoundingBox& box);

    // The seven key prefixes, in the order eviction tries them.
    static const std::vector<std::string_view>& pageKeyPrefixes();
    // Whether the key is one of page `page`'s: a prefix, the page's decimal
    // text, then the end or a space.
    static bool keyBelongsToPage(std::string_view key, int page);

private:
    struct State;
    struct Workers;

    std::shared_ptr<const void>
    erasedValue(const std::string& key, std::type_index type,
                std::function<std::shared_ptr<const void>(std::stop_token)> work,
                std::stop_token stop);

    // Declared first so that it is destroyed last: the workers are joined
    // before the state they report to goes away.
    std::shared_ptr<State> state_;
    std::unique_ptr<Workers> workers_;
};

// Keys of the shared computations of the page walk. Equal inputs give equal
// keys; the page or image index follows the prefix directly.
namespace SharedWorkKeys {

std::string route(int page);
std::string ocr(int page);
std::string regions(int page);
std::string image(int index);
// A text naming one image object in memory; two live objects never share it.
std::string imageIdentity(const void* image);
std::string ppocr(int page, std::string_view imageIdentity);
std::string rulings(int page, std::string_view imageIdentity, double skew);
std::string recover(int page, std::string_view imageIdentity, double scale, int batch,
                    const std::vector<BoundingBox>& rectangles);

} // namespace SharedWorkKeys

} // namespace vx
