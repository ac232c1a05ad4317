#pragma once

// One opened PDF: its pages, their boxes and rotation, their text layer, their
// objects and content streams, and rendering. A document belongs to one thread
// at a time; open one per thread that reads pages concurrently.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/pdf/ContentStream.h"
#include "platform/pdf/PageText.h"
#include "platform/pdf/PdfGeometry.h"
#include "platform/pdf/PdfObject.h"
#include "platform/pdf/RgbImage.h"

namespace vx::pdf {

enum class OpenStatus { open, locked, unreadable };

// Larger files are refused unread. The bytes are held in memory while the
// document is open, more than once, and no statement comes near this size.
inline constexpr std::uintmax_t maxFileBytes = 512ull << 20;

class PdfDocument {
public:
    // Never throws: a file that cannot be read (also one that is not a regular
    // file, or is larger than maxFileBytes) gives a document whose status says so.
    static PdfDocument openFile(const std::filesystem::path& path);
    static PdfDocument openBytes(std::string bytes);
    // The same document opened again from its bytes, for another thread. It
    // reads only the bytes, which never change, so another thread may be using
    // this document meanwhile.
    PdfDocument reopened() const;

    ~PdfDocument();
    PdfDocument(PdfDocument&&) noexcept;
    PdfDocument& operator=(PdfDocument&&) noexcept;

    OpenStatus status() const;
    // The pages and the page count come from the same reader of the file.
    int pageCount() const; // 0 unless open
    // Whether the page can be fetched; a page the file lists but whose page
    // object is missing or broken cannot.
    bool hasPage(int page) const;

    // The media box as the page states it (unrotated), and the rotation in
    // degrees as written (not reduced).
    Rect mediaBox(int page) const;
    int rotation(int page) const;

    // The page's text layer; empty for a page without text. The text of the
    // page asked for last is kept: the reference stays valid until the text of
    // another page is asked for.
    const PageText& pageText(int page) const;
    // The page's dictionary; the null object when the object layer cannot read it.
    PdfObject pageDictionary(int page) const;
    // Feeds every operator of the page's content streams, in order, to the
    // handler. Returns false when the streams could not be read to their end.
    bool scanContents(int page, const OperatorHandler& handler) const;
    // The page drawn upright (its rotation applied) at `scale` pixels a point on
    // white, `pixelWidth` × `pixelHeight` pixels; nothing when it cannot be drawn,
    // which includes a page holding an image too large to decode or to draw.
    std::optional<RgbImage> render(int page, double scale, int pixelWidth, int pixelHeight) const;
    // The pixels of `region` of that drawing, only that part of the page drawn:
    // the same pixels as the whole page's drawing holds there.
    std::optional<RgbImage> renderRegion(int page, double scale, const PixelRegion& region) const;
    // How many times a page of this document was drawn whole, and in part.
    int drawnPages() const;
    int drawnRegions() const;
    // Whether a drawing of the page, by this document or by any open document
    // of the same bytes, left out an image too large to draw (by the pixels it
    // declares or the size it is drawn at): that drawing gave no picture.
    bool leftOutImages(int page) const;
    // False for a page past the bounds on what drawing it decodes or how deep
    // its content nests: such a page reads as damaged, with no text and no
    // drawing.
    bool isReadable(int page) const;

private:
    struct Impl;
    explicit PdfDocument(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// A page of a document: the handle the readers take. It borrows the document,
// which must stay where it is while the page is read.
struct PdfPage {
    const PdfDocument* document = nullptr;
    int index = 0;
};

} // namespace vx::pdf
