/*
 * Loads the given PDF into qpdf and writes it back to memory encrypted, with every permission
 * granted, returning the bytes.
 */
#include "EncryptedPdf.h"

#include <memory>

#include <qpdf/Buffer.hh>
#include <qpdf/JSON.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

namespace vx::testing {

std::string encryptedWithUserPassword(const std::string& pdf, const std::string& password) {
    QPDF document;
    // qpdf reads from these bytes without copying them, so pdf must outlive document.
    document.processMemoryFile("plain", pdf.data(), pdf.size());
    QPDFWriter writer(document);
    writer.setOutputMemory();
    writer.setR6EncryptionParameters(password.c_str(), "owner", true, true, true, true, true, true,
                                     qpdf_r3p_full, true);
    writer.write();
    // The buffer exists only once write has finished.
    auto buffer = writer.getBufferSharedPointer();
    return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
}

} // namespace vx::testing
