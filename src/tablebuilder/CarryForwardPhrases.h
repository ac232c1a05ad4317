#pragma once

// Lines that carry a balance over from one page or period to the next. They
// print a date and an amount like a transaction but are none.

#include <array>
#include <string_view>

namespace vx {

inline constexpr std::array<std::string_view, 10> carryForwardPhrases{"brought forward",
                                                                      "carried forward",
                                                                      "b/f",
                                                                      "c/f",
                                                                      "opening balance",
                                                                      "closing balance",
                                                                      "balance forward",
                                                                      "previous balance",
                                                                      "new balance",
                                                                      "statement balance"};

} // namespace vx
