/*
 * Builds the pictures, the stored library and the drag events that the view tests work on. The
 * Library constructor saves the folders, then writes each document's file and record into the
 * harness's store, and makes the model last, once everything is on disk. Both picture formats
 * start from the same marked bitmap, encoded in memory. Drags go straight to the widget in the
 * order enter, move, drop.
 */
#include "app/libraryview/LibraryViewFixtures.h"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <QCoreApplication>

namespace vx::viewtest {

namespace {

std::string encoded(const char* extension, const cv::Mat& pixels) {
    std::vector<std::uint8_t> bytes;
    cv::imencode(extension, pixels, bytes);
    return std::string(bytes.begin(), bytes.end());
}

// A picture whose top-left quarter is dark, so that its orientation shows.
cv::Mat marked(int width, int height) {
    // cv::Mat takes rows before columns, hence height first, while cv::Rect takes x, y, width,
    // height. For 80 × 40 the dark part is 40 × 20.
    cv::Mat pixels(height, width, CV_8UC3, cv::Scalar(240, 240, 240));
    pixels(cv::Rect(0, 0, width / 2, height / 2)).setTo(cv::Scalar(20, 20, 20));
    return pixels;
}

} // namespace

std::string orientedJpeg(int width, int height) {
    const std::string jpeg = encoded(".jpg", marked(width, height));
    // APP1 "Exif": a big-endian TIFF header and one IFD entry, Orientation = 6.
    const std::string tiff("MM\0*\0\0\0\x08"                    // header, IFD at 8
                           "\0\x01"                             // one entry
                           "\x01\x12\0\x03\0\0\0\x01\0\x06\0\0" // 0x0112 SHORT 1 = 6
                           "\0\0\0\0",                          // no next IFD
                           26);
    // The explicit sizes keep the zero bytes, at which a plain C string would end. The TIFF part
    // is 8 + 2 + 12 + 4 = 26 bytes, the payload 32.
    const std::string payload = std::string("Exif\0\0", 6) + tiff;
    // A JPEG segment's length counts its own two bytes but not the marker: 32 + 2 = 34, written
    // high byte first as 00 22.
    const auto length = static_cast<std::uint16_t>(payload.size() + 2);
    std::string app1("\xFF\xE1", 2);
    app1.push_back(static_cast<char>(length >> 8));
    app1.push_back(static_cast<char>(length & 0xff));
    app1 += payload;
    // The segment goes right behind the two-byte start-of-image marker, which has to stay first.
    return jpeg.substr(0, 2) + app1 + jpeg.substr(2);
}

std::string plainPng(int width, int height) {
    return encoded(".png", marked(width, height));
}

Library::Library(bool folders) {
    if (folders) {
        FolderTree tree;
        bank = tree.create("Bank", std::nullopt);
        cards = tree.create("Cards", bank.id);
        loans = tree.create("Loans", std::nullopt);
        harness.store.saveFolders(tree);
    }
    const std::string pdf = modeltest::statementPdf(3);
    StoredDocument record = libraryfixtures::recordNamed("March.pdf", 1000);
    if (folders)
        record.folderID = bank.id;
    record.favorite = true;
    march = store(record, pdf);
    // A fresh record, so that March's favourite mark does not carry over.
    record = libraryfixtures::recordNamed("April.pdf", 2000);
    if (folders)
        record.folderID = cards.id;
    april = store(record, pdf);
    scan = store(libraryfixtures::recordNamed("Scan.jpg", 3000), orientedJpeg(80, 40));
    record = libraryfixtures::recordNamed("Review.pdf", 4000);
    record.pendingQuestions = 1;
    review = store(record, pdf);
    record = libraryfixtures::recordNamed("Old.pdf", 500);
    record.trashedAt = Date{600};
    trashed = store(record, pdf);
    model = harness.makeModel();
    if (folders)
        model->setExpandedFolders({bank.id});
    model->setSelection({});
}

// The returned record is a snapshot: later changes in the model do not reach the Library's fields,
// so tests look documents up again by id.
StoredDocument Library::store(StoredDocument record, const std::string& bytes) {
    modeltest::writeFile(harness.store.root / record.id.text() / record.sourceFileName, bytes);
    harness.store.save(record);
    return record;
}

namespace {

bool sendDrag(QWidget* target, QEvent::Type type, const QMimeData& data, QPoint at) {
    if (type == QEvent::Drop) {
        QDropEvent event(QPointF(at), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(target, &event);
        return event.isAccepted();
    }
    if (type == QEvent::DragEnter) {
        QDragEnterEvent event(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(target, &event);
        return event.isAccepted();
    }
    QDragMoveEvent event(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                         Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
    return event.isAccepted();
}

} // namespace

bool dragMove(QWidget* target, const QMimeData& data, QPoint at) {
    sendDrag(target, QEvent::DragEnter, data, at);
    return sendDrag(target, QEvent::DragMove, data, at);
}

// The drop is sent even if the move was refused, and only the drop's own answer is returned.
bool drop(QWidget* target, const QMimeData& data, QPoint at) {
    dragMove(target, data, at);
    return sendDrag(target, QEvent::Drop, data, at);
}

void dragLeave(QWidget* target) {
    QDragLeaveEvent event;
    QCoreApplication::sendEvent(target, &event);
}

} // namespace vx::viewtest
