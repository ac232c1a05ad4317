#pragma once

// Fixtures that need qpdf's writer: encrypted documents and deflated streams.

#include <string>

namespace vx::testing {

// The same document encrypted with AES-256 under the given user password.
std::string encryptedWithUserPassword(const std::string& pdf, const std::string& password);
// The bytes compressed for a /FlateDecode stream.
std::string deflated(const std::string& data);

} // namespace vx::testing
