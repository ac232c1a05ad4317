#pragma once

// Internal to the PDF platform layer: what a PdfObject holds. Included only by
// the translation units that talk to qpdf.

#include <memory>

// JSON first: clang needs the type complete where qpdf keeps vectors of it.
#include <qpdf/JSON.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include "platform/pdf/PdfObject.h"

namespace vx::pdf {

struct PdfObject::Handle {
    std::shared_ptr<QPDF> document; // keeps the objects alive
    QPDFObjectHandle object;
};

namespace qpdfobjects {
PdfObject wrap(const std::shared_ptr<QPDF>& document, QPDFObjectHandle object);
} // namespace qpdfobjects

} // namespace vx::pdf
