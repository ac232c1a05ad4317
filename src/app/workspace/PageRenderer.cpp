/*
 * Feeds one rendering thread from a mutex-guarded waiting list: request adds at the back, run
 * takes from the back, draws without the lock and delivers.
 */
#include "app/workspace/PageRenderer.h"

#include <algorithm>

#include "platform/concurrency/Tasks.h"

namespace vx {

PageRenderer::PageRenderer(const PageDocument& document, Deliver deliver)
    : document_(document.reopened())
    , deliver_(std::move(deliver)) {
    thread_ = spawnThread([this](std::stop_token stop) { run(stop); });
}

PageRenderer::~PageRenderer() {
    thread_.request_stop();
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void PageRenderer::request(int page, double scale) {
    {
        std::lock_guard lock(mutex_);
        const std::pair<int, double> wanted(page, scale);
        // Only waiting entries are compared, by exact scale; a page already being drawn has left
        // the list and can be queued again.
        if (std::find(waiting_.begin(), waiting_.end(), wanted) != waiting_.end())
            return;
        waiting_.push_back(wanted);
    }
    wake_.notify_one();
}

void PageRenderer::clear() {
    std::lock_guard lock(mutex_);
    waiting_.clear();
}

void PageRenderer::run(std::stop_token stop) {
    while (!stop.stop_requested()) {
        std::pair<int, double> next;
        {
            std::unique_lock lock(mutex_);
            // The wait also wakes on the stop token, and returns false only when stopped with
            // nothing waiting.
            if (!wake_.wait(lock, stop, [this] { return !waiting_.empty(); }))
                return;
            next = waiting_.back();
            waiting_.pop_back();
        }
        QImage image = document_->render(next.first, next.second);
        if (!stop.stop_requested())
            deliver_(next.first, next.second, std::move(image));
    }
}

} // namespace vx
