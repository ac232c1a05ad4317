#pragma once

#include <string>

namespace vx::testing {

// The same document encrypted with AES-256 under the given user password.
std::string encryptedWithUserPassword(const std::string& pdf, const std::string& password);

} // namespace vx::testing
