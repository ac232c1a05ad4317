#pragma once

// The values a printed money cell could have been meant to say: its plain
// reading first, then readings under known misreadings (letters for digits, a
// colon for the decimal point, a parenthesis for a "1", stray separators), the
// alternatives OCR kept, and, for recognised text, every reading one digit
// away. Chain repair chooses among these and nothing else, so a repaired value
// is always a reading of the characters on the page.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Geometry.h"
#include "core/Table.h"

namespace vx::StatementExtractor {

// Texts longer than this (in bytes) get no one-digit variants: the amount
// reader takes no amount of more than 32 characters, so their variants cannot
// read, and a long text would cost work growing with the square of its length.
inline constexpr std::size_t variantTextLimit = 100;

// Values within 0.005 of one another are listed once; the plain reading, when
// the text has one, comes first.
std::vector<double> amountReadings(std::string_view text, bool dotThousands, bool oneDigit);

// amountReadings through the process-wide memo.
std::vector<double> cachedAmountReadings(std::string_view text, bool dotThousands, bool oneDigit);

// The readings of a cell (or of `overrideText` in its place), with, for
// recognised text, the alternatives OCR kept for its fragments. Empty when
// neither text is present.
std::vector<double> cellCandidateReadings(const std::optional<std::string>& cellText,
                                          const std::optional<std::string>& overrideText,
                                          const std::vector<TextFragment>& fragments,
                                          bool dotThousands, bool oneDigit);

// For each digit from the left: the text with that digit replaced by each other
// digit in ascending order, then the text without it.
std::vector<std::string> oneDigitVariants(std::string_view text);

// Whether the cell at `column` (or, when it is empty, the cell to its left,
// where a value may have been pushed) was read by OCR.
bool cellTextIsRecognised(const std::vector<Cell>& cells, int column);

} // namespace vx::StatementExtractor
