#pragma once

// A question the program asks before a command goes on: its texts, shown
// unchanged, and how its two buttons behave. The library model words its
// questions; the application shows them all in one alert.

#include <string>

namespace vx {

struct Question {
    std::string messageText;
    std::string informativeText;
    std::string confirmButton;
    std::string cancelButton;
    bool destructive = false;   // the confirm button destroys something
    bool cancelDefault = false; // Return and Escape both choose cancel

    friend bool operator==(const Question&, const Question&) = default;
};

} // namespace vx
