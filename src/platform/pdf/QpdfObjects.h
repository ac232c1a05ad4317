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
std::shared_ptr<Document> open(const std::string& bytes);
// The page's dictionary; the null object when there is no such page.
PdfObject page(const std::shared_ptr<Document>& document, int index);
bool scanContents(const PdfObject& page, const OperatorHandler& handler);
// Whether the streams that drawing the page decodes (its contents, and what
// its resources and annotation appearances reach: forms, patterns, fonts,
// colour profiles, functions), images apart, decode to at most `limit` bytes
// in all. False also for a page whose object graph is too large to walk.
bool pageStreamsWithin(const std::shared_ptr<Document>& document, int index, std::size_t limit);

} // namespace vx::pdf::qpdfobjects
