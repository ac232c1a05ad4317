#pragma once

// Internal to the PDF platform layer: what a PdfObject holds. Included only by
// the translation units that talk to qpdf.

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>

// JSON first: clang needs the type complete where qpdf keeps vectors of it.
#include <qpdf/JSON.hh>
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include "platform/pdf/PdfObject.h"

namespace vx::pdf {

struct PdfObject::Handle {
    std::shared_ptr<QPDF> document; // keeps the objects alive
    QPDFObjectHandle object;
};

// Collects decoded bytes and gives up (throws std::length_error) once they
// would pass the limit, keeping what came before.
class LimitedBuffer : public Pipeline {
public:
    explicit LimitedBuffer(std::size_t limit)
        : Pipeline("limited buffer", nullptr)
        , limit_(limit) {}
    void write(unsigned char const* data, size_t length) override {
        const std::size_t room = limit_ - std::min(limit_, bytes.size());
        if (length > room) {
            bytes.append(reinterpret_cast<const char*>(data), room);
            throw std::length_error("stream too large");
        }
        bytes.append(reinterpret_cast<const char*>(data), length);
    }
    void finish() override {}
    std::string bytes;

private:
    std::size_t limit_;
};

namespace qpdfobjects {

struct Document {
    std::shared_ptr<QPDF> qpdf;
};

PdfObject wrap(const std::shared_ptr<QPDF>& document, QPDFObjectHandle object);

} // namespace qpdfobjects

} // namespace vx::pdf
