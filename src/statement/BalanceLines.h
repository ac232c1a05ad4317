#pragma once

// Lines that print a balance rather than a transaction. Besides the fixed
// phrases of balances brought or carried forward, a line that opens with a
// balance word names a balance when the word is marked old or new ("ANCIEN
// SOLDE", "Saldo anterior", "Neuer Kontostand", "Số dư cuối kỳ") or is
// followed by the date it stands at ("SOLDE CRÉDITEUR AU 29/02/2024", "Saldo
// al 31.03.2026", "Kontostand am 31.03.2026", "Balance as at 31 Mar 2026").
// A leading date of the row does not count as the line's opening.
//
// The short forms "B/F" and "C/F" name a balance only where they open the line
// after its date and balance words: a description may end in the same letters.
//
// A line that prints nothing but a balance word and figures ("SALDO 1.234,56",
// "01/03/2026 Kontostand 812,00"), or a balance of the day or carried over
// ("Saldo do dia", "Solde du jour", "Saldovortrag", "Tagessaldo"), stands for
// the balance at its place in the table (Rule::standingBalanceLines). Its
// words alone do not say which balance, nor always that it is one ("Solde
// 12,00" may settle a bill): the figures around it do (TransactionExtraction.h).

#include <optional>
#include <string_view>

namespace vx::BalanceLines {

enum class Kind {
    opening, // the balance before the first transaction
    closing, // the balance after the last one
    dated,   // a balance at a date: the opening before any transaction, else the closing
};

// What balance a lower-cased line prints by the words above (not the fixed
// carry phrases); nothing for a line that is no such balance, or while the
// rule is off.
std::optional<Kind> balanceLineKind(std::string_view lowered);

// Whether a lower-cased line prints a balance word and nothing but figures,
// labels and its date, or a balance of the day or carried over; false while
// the rule is off.
bool isStandingBalanceLine(std::string_view lowered);

// Whether a lower-cased line names a balance: a fixed carry phrase (also with
// its words broken by spaces) or the words above.
bool namesBalance(std::string_view lowered);

// Whether a lower-cased line whose letters a blurred scan garbled ("U bertrag
// auf Bla 2", "Kont ostand") still holds a balance word or a carry word: only
// its plain letters a to z are searched, spaces, marks and accented letters
// left out. Words too short to stand alone once the spaces are gone ("bal",
// inside "global") are not searched.
bool namesBalanceLoosely(std::string_view lowered);

} // namespace vx::BalanceLines
