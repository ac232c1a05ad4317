#pragma once

// A PDF page together with a share in its document. Work handed to another
// thread (the computations readings share) holds one, so that the document
// outlives that work even when the reading that opened it ends first.

#include <memory>

#include "platform/pdf/PdfDocument.h"

namespace vx {

struct OwnedPdfPage {
    std::shared_ptr<const pdf::PdfDocument> document;
    int index = 0;

    // A borrowed handle, valid while this value lives.
    pdf::PdfPage page() const { return {document.get(), index}; }

    // The quarter turns of the page's rotation: the rotation modulo 360 in
    // whole quarter turns, rounded down; 0 for a missing document.
    int rotationQuarterTurns() const {
        if (!document)
            return 0;
        int degrees = document->rotation(index) % 360;
        if (degrees < 0)
            degrees += 360;
        return degrees / 90;
    }
};

} // namespace vx
