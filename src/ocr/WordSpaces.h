#pragma once

// The spaces a recogniser left out between the words of a line, put back from
// what the readers saw: the recogniser's steps of each character with the
// blank paper between neighbouring characters, and the word boxes of another
// reading of the same line. A space is only ever added, and never inside an
// amount or a date. And the spaces a recogniser put inside an amount or a
// date, taken out again where its words show them narrower than a space.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/Document.h"
#include "ocr/PPOCRLines.h"

namespace vx::WordSpaces {

// The indices of the characters (grapheme clusters) of `characters` that start
// a new word by the recogniser's evidence. `steps` holds the recogniser step
// of each character; `blanks` the width of the blank columns between each
// character and the next, in fractions of the text's height (one fewer than
// there are characters). A gap is a space when its blank is wide and the two
// characters stand at least the line's usual pitch apart; two digits, or a
// pair with a one-stroke glyph (I, |, !), need more of both, since the digit
// one and such strokes leave wide blanks beside them.
std::vector<std::size_t> breaksFromSteps(std::span<const std::string_view> characters,
                                         std::span<const double> steps,
                                         std::span<const double> blanks);

// The indices of the characters of `line` that start a new word by the words
// another reading found on the same line: where two of its words stand apart
// and the line's characters fall on either side of the gap. Needs the line's
// character positions; none without them.
std::vector<std::size_t> breaksFromWords(const PPOCRLine& line,
                                         const std::vector<TextFragment>& words);

// The line with a space before each character of `breaks` that has none on
// either side, unless the break would split an amount or a date that reads
// as one token; the character positions get the midpoint of the gap for each
// space added.
PPOCRLine withSpaces(PPOCRLine line, std::vector<std::size_t> breaks);

// The lines with their spaces put back from the words of another reading of
// the same page (page fractions, as the lines' boxes).
std::vector<PPOCRLine> restoreFromWords(std::vector<PPOCRLine> lines,
                                        const std::vector<TextFragment>& words);

// Recognised words (boxes in page fractions, `heightToWidth` the page's height
// over its width) with each amount or date that a recogniser broke at one of
// its marks ("702" ".10", "21" "/07", "S$22" ",800") made one word again: two
// words of a line with a blank narrower than a space between them (a quarter of
// their boxes' height), the break at a point, comma, slash or apostrophe, and
// their joined text an amount or a date that reads as one token across the
// break (as withSpaces keeps one). The joined word keeps the first
// one's source and style. Every other word stays as it is, and all of them
// while Rule::ocrBrokenFigures is off.
std::vector<TextFragment> joinBrokenFigures(std::vector<TextFragment> words, double heightToWidth);

// The blank between neighbouring characters of a recognised line crop, for
// `breaksFromSteps`: `pixels` holds four bytes per pixel (red, green, blue,
// ignored), `width` x `height`; `centres` the crop column of each character.
// Each value is the widest run of ink-free columns between two centres
// divided by the height of the line's ink; all 0 when the crop holds no ink.
std::vector<double> blankWidths(std::span<const std::uint8_t> pixels, int width, int height,
                                std::span<const double> centres);

} // namespace vx::WordSpaces
