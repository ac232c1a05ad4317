#pragma once

// The PP-OCR words of a page held against the document recogniser's words at
// the same places. Where the recogniser reads characters the PP-OCR reader
// has no class for (the umlauts and accents of its character list's gaps),
// or the same word with the accents and umlauts the PP-OCR reader tends to
// drop, its word is taken; where they differ only at letters the recogniser
// reads with a mark, its word is taken and the PP-OCR word kept as the
// alternative; where the recogniser's word, near the PP-OCR one, makes a
// date with the words beside it and the PP-OCR word makes none ("16 ul 24"),
// its word is taken and the PP-OCR word kept as the alternative; where the
// two otherwise disagree, the PP-OCR word keeps
// its text and carries the recogniser's as its one alternative, so that the
// balance chain can settle a money cell and a row whose text stays in doubt
// is flagged rather than guessed.

#include <string>
#include <unordered_set>
#include <vector>

#include "core/Document.h"

namespace vx::ReadingAgreement {

// The recogniser's word that stands on a PP-OCR word: its vertical centre
// inside the word's box and the two overlapping by at least 0.6 of the wider
// one; the one overlapping most, or none.
const TextFragment* counterpart(const TextFragment& word, const std::vector<TextFragment>& others);

// Whether two readings of one word differ in more than case and the
// punctuation at their ends.
bool disagree(std::string_view a, std::string_view b);

// `words` (PP-OCR), each with the recogniser's reading applied as above.
// `readable` holds every character the PP-OCR reader can emit.
std::vector<TextFragment> reconcile(std::vector<TextFragment> words,
                                    const std::vector<TextFragment>& recognised,
                                    const std::unordered_set<std::string>& readable);

} // namespace vx::ReadingAgreement
