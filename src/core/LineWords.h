#pragma once

// The words of one line or cell of a statement, folded and split once, and
// the questions the reading asks of them: whether the line totals the rows
// above it, which balance phrase it prints, what sign a debit or credit marker
// gives, which month a word names. Every stage asks these here, so that two
// stages cannot answer one line two ways; where a stage asks a narrower
// question than another, the narrower one is a named variant below, not a
// copy of its own.
//
// The words themselves are the lexicon's (Lexicon.h).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Lexicon.h"

namespace vx {

class LineWords {
public:
    explicit LineWords(std::string_view text);
    LineWords(const LineWords&) = delete;
    LineWords& operator=(const LineWords&) = delete;

    // The text lower-cased in normal form C, as the lexicon compares it.
    const Lexicon::Text& text() const { return text_; }
    const std::string& folded() const { return text_.caseFolded(); }
    // The runs of letters of the folded text: "Card totals:" gives card, totals.
    const std::vector<std::string>& letterRuns() const;

    // Whether one of its words is a one-word phrase of the meaning.
    bool holdsWordOf(Lexicon::Term term) const;

    // --- A line that sums the rows above it and is no transaction.

    // The line is a total: it opens with a total ("Totals", "Sub-total paid
    // out", "Tổng cộng") or holds a total word ("Card totals", "Summe Soll").
    bool isTotal() const { return opensAsTotal() || holdsTotalWord(); }
    // Narrower: it opens with a total. Asked of a row's first cell or of one
    // fragment of a line, where words further on may be a payee's.
    bool opensAsTotal() const;
    // Narrower still: its first word is a total word ("Summe Gutschriften").
    bool firstWordIsTotal() const;
    // One of its words is a total word.
    bool holdsTotalWord() const;

    // --- The fixed phrases of a balance brought, carried or closed
    // ("Opening balance", "B/F", "Carried forward", "New balance").

    struct BalancePhrases {
        bool opening = false;        // the opening balance or its mark ("B/F")
        bool closing = false;        // the closing balance
        bool carriedForward = false; // a balance carried on, or its mark ("C/F")
        bool any() const { return opening || closing || carriedForward; }
    };
    // The phrases the line prints, also with their words broken by spaces
    // ("ope ning balance").
    BalancePhrases balancePhrases() const;
    // The phrases printed whole, marks left out: where a stage reads the marks
    // only as words of their own.
    BalancePhrases balancePhrasesAsPrinted() const;
    // Whether the line prints one of the phrases of a carried balance,
    // the statement's balance among them, words broken or not; marks left out.
    bool printsCarryPhrase() const;

    // --- Debit and credit markers ("Dr", "CR", "Cr.", "D", "S", "Credit").

    // The sign the whole text gives as a marker of its own: -1 for a debit, +1
    // for a credit. English markers only unless told.
    std::optional<int> markerSign(
        Lexicon::Languages languages = Lexicon::Languages::only(Lexicon::Language::english)) const;
    // Narrower: only the markers printed after an amount ("DR", "Cr.").
    std::optional<int> endMarkerSign() const;

    // The marker that ends a printed amount, asked of the amount's own text:
    // the sign it gives and the bytes of the amount before it.
    struct AmountMarker {
        int sign = 0;
        std::size_t at = 0;
        friend bool operator==(const AmountMarker&, const AmountMarker&) = default;
    };
    // The marker in any case, glued or after a space, with the point of its
    // abbreviation or without ("12.00CR", "5.00 Dr.").
    static std::optional<AmountMarker> amountMarker(std::string_view amount);
    // Narrower, a cell's question: the end marker as the grid sees it printed,
    // in capitals glued or after a space ("12.00CR", "12.00 DR."), or with
    // only its first letter a capital after a space ("12.00 Dr"). In small
    // letters it is a word of the cell, not a marker.
    static std::optional<AmountMarker> cellAmountMarker(std::string_view amount);
    // Wider, the template reading's question: the overdrawn mark too ("12.00 od.").
    static std::optional<AmountMarker> templateAmountMarker(std::string_view amount);
    // The amount reader's question for the overdrawn mark, which it reads only
    // after a space and without a point ("12.00 OD"): glued to the figures or
    // with a point, the letters are left to its other readings.
    static std::optional<AmountMarker> spacedOverdrawnMarker(std::string_view amount);
    // The end markers as alternatives of a regular expression ("dr|cr"), for a
    // stage that matches an amount with its marker glued to it.
    static const std::string& amountMarkerAlternatives();

    // --- Months.

    // The month the whole text names ("mär", "Sept"), 1 to 12.
    std::optional<int> monthNumber() const;
    // Narrower: the month a three-letter English abbreviation names ("Jan").
    static std::optional<int> englishMonthAbbreviation(std::string_view threeLetters);
    // Those abbreviations as alternatives of a regular expression ("jan|feb|...").
    static const std::string& englishMonthAbbreviations();

private:
    Lexicon::Text text_;
    mutable std::optional<std::vector<std::string>> letterRuns_;
};

} // namespace vx
