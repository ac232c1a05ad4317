#pragma once

#include <stdexcept>
#include <string>

namespace vx {

// Base of every error the program reports; what() is the text a user reads.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Thrown when work stops because its stop token was set. Not a failure:
// callers pass it up and the top level swallows it without a failure entry.
class Cancelled : public std::exception {
public:
    const char* what() const noexcept override { return "cancelled"; }
};

} // namespace vx
