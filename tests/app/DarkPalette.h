#pragma once

// A dark palette as a dark desktop theme gives it, for the contrast tests: the
// machine that runs them has no theme to switch, and the toolkit's own
// palette is the light one.

#include <QPalette>

namespace vx::testing {

inline QPalette darkPalette() {
    QPalette dark;
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        dark.setColor(group, QPalette::Window, QColor(45, 45, 45));
        dark.setColor(group, QPalette::WindowText, QColor(235, 235, 235));
        dark.setColor(group, QPalette::Base, QColor(30, 30, 30));
        dark.setColor(group, QPalette::Text, QColor(235, 235, 235));
        dark.setColor(group, QPalette::PlaceholderText, QColor(235, 235, 235, 128));
    }
    dark.setColor(QPalette::Active, QPalette::Highlight, QColor(10, 132, 255));
    dark.setColor(QPalette::Inactive, QPalette::Highlight, QColor(70, 70, 70));
    return dark;
}

} // namespace vx::testing
