#pragma once

// Internal to the PDF platform layer: the qpdf side of an open document.

#include <memory>
#include <string>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include "platform/pdf/ContentStream.h"
#include "platform/pdf/PdfObject.h"

namespace vx::pdf {

struct PdfObject::Handle {
    std::shared_ptr<QPDF> document; // keeps the objects alive
    QPDFObjectHandle object;
};

namespace qpdfobjects {

// Nothing when qpdf cannot read the bytes.
std::shared_ptr<QPDF> open(const std::string& bytes);
PdfObject wrap(const std::shared_ptr<QPDF>& document, QPDFObjectHandle object);
bool scanContents(const std::shared_ptr<QPDF>& document, QPDFObjectHandle page,
                  const OperatorHandler& handler);

} // namespace qpdfobjects
} // namespace vx::pdf
