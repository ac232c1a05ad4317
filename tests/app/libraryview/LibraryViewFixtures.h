#pragma once

// What the library views' tests share: a scratch library with generated
// documents (statement PDFs, a JPEG scan with an EXIF orientation), nested
// folders, a favourite, a trashed document and one needing review, opened in a
// real LibraryModel; and drag events made by hand.

#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUndoStack>
#include <QWidget>

#include "app/model/ModelFixtures.h"
#include "library/LibraryFixtures.h"

namespace vx::viewtest {

using modeltest::drainEvents;
using modeltest::ModelHarness;
using modeltest::waitUntil;
namespace fs = std::filesystem;

// A JPEG of width × height pixels whose EXIF orientation (6: turned a quarter
// clockwise) makes it upright at height × width.
std::string orientedJpeg(int width, int height);
// A small PNG of width × height pixels.
std::string plainPng(int width, int height);

struct Library {
    ModelHarness harness;
    LibraryFolder bank;     // top level, holds Cards
    LibraryFolder cards;    // below Bank
    LibraryFolder loans;    // top level, empty
    StoredDocument march;   // a PDF in Bank, a favourite
    StoredDocument april;   // a PDF in Cards
    StoredDocument scan;    // a JPEG scan, no folder
    StoredDocument review;  // needs review, no folder
    StoredDocument trashed; // in the trash
    std::unique_ptr<LibraryModel> model;
    QUndoStack undo;

    // With `folders` false the library has no folder.
    explicit Library(bool folders = true);
    // Stores the record with its stored copy written from the bytes.
    StoredDocument store(StoredDocument record, const std::string& bytes);
};

// A drag of the data moved over the widget at the point, then dropped there.
bool dragMove(QWidget* target, const QMimeData& data, QPoint at);
bool drop(QWidget* target, const QMimeData& data, QPoint at);
void dragLeave(QWidget* target);

} // namespace vx::viewtest
