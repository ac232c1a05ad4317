#pragma once

// How work on other threads reaches the library model: as a queued call on the
// application's thread that runs only while the model still exists.

#include <utility>

#include <QCoreApplication>
#include <QPointer>

#include "app/model/LibraryModel.h"

namespace vx {

// Callable from any thread. Calls posted from one thread run in the order posted.
template <typename Work> void postToModel(const QPointer<LibraryModel>& model, Work work) {
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr)
        return;
    QMetaObject::invokeMethod(
        application,
        [model, work = std::move(work)]() mutable {
            if (LibraryModel* target = model.data())
                work(*target);
        },
        Qt::QueuedConnection);
}

} // namespace vx
