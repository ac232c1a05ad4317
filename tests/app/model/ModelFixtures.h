#pragma once

// What the library model's tests share: a scratch library with its settings
// and model provider, fake confirmation and reveal callbacks, generated
// statement files, and waiting on the event loop.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

#include "app/model/LibraryModel.h"
#include "library/LibraryFixtures.h"
#include "platform/ScratchFolder.h"
#include "platform/settings/Settings.h"
#include "statementpdf/StatementPdf.h"

namespace vx::modeltest {

namespace fs = std::filesystem;
using libraryfixtures::recordNamed;

// Runs the event loop until the condition holds, looking again each time the
// loop has run what was posted to it and is about to sleep: the work a test
// waits for reports to this thread, and that report wakes the loop. False when
// the guard, far longer than any such wait, ran out first.
inline bool waitUntil(const std::function<bool()>& condition,
                      std::chrono::seconds limit = std::chrono::seconds(120)) {
    if (condition())
        return true;
    QEventLoop loop;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                     &loop, [&] {
                         if (condition())
                             loop.quit();
                     });
    guard.start(limit);
    loop.exec();
    return condition();
}

// No import, extraction or re-extraction is queued or running.
inline bool modelIdle(const LibraryModel& model) {
    return model.jobs().empty() && !model.worker() && model.reextractTasksByItem().empty() &&
           model.extractionsInFlight() == 0;
}

// Runs the calls already posted to this thread, and those they post in turn,
// until a pass of the loop runs nothing but the call posted behind them to end
// the pass: what the test did has been answered on this thread. A generous
// number of passes guards against a loop that never comes to rest.
inline void drainEvents() {
    struct Deliveries : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent*) override {
            ++count;
            return false;
        }
    } deliveries;
    QCoreApplication::instance()->installEventFilter(&deliveries);
    for (int pass = 0;; ++pass) {
        if (pass == 10000) {
            ADD_FAILURE() << "the event loop did not come to rest";
            break;
        }
        QEventLoop loop;
        deliveries.count = 0;
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        loop.exec();
        // Only the call that ended the pass was delivered.
        if (deliveries.count <= 1)
            break;
    }
    QCoreApplication::instance()->removeEventFilter(&deliveries);
}

inline std::string statementPdf(int transactions, int rowsPerPage = 25) {
    return StatementPdf::write(StatementPdf::generatedStatement(transactions, rowsPerPage));
}

inline fs::path writeFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// The staging folders in the temporary folder.
inline std::vector<fs::path> stagingFolders() {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(fs::temp_directory_path())) {
        if (entry.path().filename().string().starts_with(LibraryModel::stagingPrefix))
            found.push_back(entry.path());
    }
    return found;
}

// The document folders in the library, readable or not.
inline int documentFolderCount(const DocumentStore& store) {
    int count = 0;
    if (fs::exists(store.root)) {
        for (const auto& entry : fs::directory_iterator(store.root))
            count += entry.is_directory() ? 1 : 0;
    }
    return count;
}

// A library in a scratch folder. Extractions read one reading without the
// PP-OCR fill unless a test sets otherwise.
class ModelHarness {
public:
    ModelHarness()
        : store(scratch.path() / "Library", scratch.path() / "folders.json")
        , provider({128}, "e8", providerSettings, scratch.path() / "model-cache") {
        settings.setBool("scoredCandidates", false);
        settings.setBool("ppocrFill", false);
    }

    // Without the store, the model opens the library of the process, which a
    // refused override path makes fail: the model then runs without a store.
    std::unique_ptr<LibraryModel> makeModel(bool withStore = true) {
        if (!withStore)
            settings.setString("VXLibraryPath", "not/an/absolute/path");
        auto model = std::make_unique<LibraryModel>(
            withStore ? std::optional<DocumentStore>(store) : std::nullopt, settings, provider,
            [this](const Question& question) {
                questions.push_back(question);
                return confirmAnswer;
            },
            [this](const fs::path& file) { revealed.push_back(file); });
        settings.remove("VXLibraryPath");
        return model;
    }

    fs::path path(const std::string& name) const { return scratch.path() / name; }

    test::ScratchFolder scratch;
    DocumentStore store;
    InMemorySettings settings;
    InMemorySettings providerSettings;
    LayaModelProvider provider;
    bool confirmAnswer = true;
    std::vector<Question> questions;
    std::vector<fs::path> revealed;
};

} // namespace vx::modeltest
