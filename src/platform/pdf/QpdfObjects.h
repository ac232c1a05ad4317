#pragma once

// Internal to the PDF platform layer: the qpdf side of an open document. Only
// the object files define what lies behind these declarations, so that qpdf's
// headers stay in the translation units built for them.

#include <memory>
#include <string>

#include "platform/pdf/ContentStream.h"
#include "platform/pdf/PdfObject.h"

namespace vx::pdf::qpdfobjects {

struct Document;

// Nothing when qpdf cannot read the bytes.
std::shared_ptr<Document> open(std::shared_ptr<const std::string> bytes);
// The object with that number and generation; the null object when there is
// none or qpdf cannot read it.
PdfObject objectWithID(const std::shared_ptr<Document>& document, int number, int generation);
bool scanContents(const PdfObject& page, const OperatorHandler& handler);
// The bytes poppler steps through for the inline images of decoded content:
// each image's declared rows times its declared row length, however little
// data the content holds (it counts them out one by one).
double inlineImageBytes(const std::string& content);

} // namespace vx::pdf::qpdfobjects
