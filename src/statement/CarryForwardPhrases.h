#pragma once

// Lines that carry a balance over from one page or period to the next. They
// print a date and an amount like a transaction but are none.

#include <array>
#include <cstddef>
#include <string_view>

namespace vx {

// A line that closes the statement, and one that only carries its balance on.
inline constexpr std::array<std::string_view, 2> finalClosingPhrases{"closing balance",
                                                                     "new balance"};
inline constexpr std::array<std::string_view, 2> carriedForwardPhrases{"carried forward", "c/f"};

// Opening, closing and page-carry lines of the other languages we read.
inline constexpr std::array<std::string_view, 8> foreignOpeningPhrases{
    "alter kontostand", "vorheriger kontostand", "übertrag von blatt", "übertrag von seite",
    "solde précédent",  "ancien solde",          "solde d'ouverture",  "beginsaldo"};
inline constexpr std::array<std::string_view, 4> foreignFinalClosingPhrases{
    "neuer kontostand", "nouveau solde", "solde de fermeture", "eindsaldo"};
inline constexpr std::array<std::string_view, 2> foreignCarriedForwardPhrases{"übertrag auf blatt",
                                                                              "übertrag auf seite"};

// The words of those phrases that say a line carries a balance on.
inline constexpr std::array<std::string_view, 2> carryWords{"übertrag", "forward"};
// Their short forms, brought and carried forward.
inline constexpr std::array<std::string_view, 2> carryAbbreviations{"b/f", "c/f"};

template <std::size_t... N>
constexpr std::array<std::string_view, (N + ...)>
joinedPhrases(const std::array<std::string_view, N>&... lists) {
    std::array<std::string_view, (N + ...)> all{};
    std::size_t next = 0;
    (([&] {
         for (const std::string_view phrase : lists)
             all[next++] = phrase;
     }()),
     ...);
    return all;
}

inline constexpr auto carryForwardPhrases = joinedPhrases(
    std::array<std::string_view, 10>{"brought forward", "carried forward", "b/f", "c/f",
                                     "opening balance", "closing balance", "balance forward",
                                     "previous balance", "new balance", "statement balance"},
    foreignOpeningPhrases, foreignFinalClosingPhrases, foreignCarriedForwardPhrases);

} // namespace vx
