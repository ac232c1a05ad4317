#pragma once

// Draws pages on a thread of its own, with its own copy of the document (a
// PDF document belongs to one thread). The newest request is drawn first; a
// request already waiting is not queued twice. Results are handed to
// `deliver` on the rendering thread.

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include <QImage>

#include "app/workspace/PageDocument.h"

namespace vx {

class PageRenderer {
public:
    using Deliver = std::function<void(int page, double scale, QImage image)>;

    PageRenderer(const PageDocument& document, Deliver deliver);
    // Waits for the page being drawn, drops the rest.
    ~PageRenderer();
    PageRenderer(const PageRenderer&) = delete;
    PageRenderer& operator=(const PageRenderer&) = delete;

    void request(int page, double scale);
    // Drops every waiting request.
    void clear();

private:
    void run(std::stop_token stop);

    std::shared_ptr<PageDocument> document_;
    Deliver deliver_;
    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::deque<std::pair<int, double>> waiting_;
    std::jthread thread_;
};

} // namespace vx
