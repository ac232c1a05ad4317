#pragma once

// The text layer of one page as the platform reads it: the page's text in
// UTF-16 code units, each unit tied to the character it belongs to (or to none
// for the spaces and line breaks the reader puts between words and lines), and
// every character with its box in page space, font, fill colour and whether it
// is drawn at all.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/pdf/PdfGeometry.h"

namespace vx::pdf {

struct TextChar {
    Rect bounds; // page space, unrotated page
    std::string fontName;
    double fontSize = 0;                    // points on the page
    bool boldTrait = false;                 // the font descriptor's bold flag
    std::optional<double> red, green, blue; // fill colour in sRGB; absent when unknown
    double alpha = 1;
    int line = 0; // lines are numbered in reading order
    // Drawn in a text render mode that neither fills nor strokes (3, or 7 that
    // only clips): present in the text, absent from the page's picture.
    bool invisible = false;
};

// One attributed unit of a selection: its font and colour, or nothing for a
// unit that belongs to no character. The font name lives in the page text.
struct TextAttributes {
    std::string_view fontName;
    double fontSize = 0;
    bool boldTrait = false;
    std::optional<double> red, green, blue;
    double alpha = 1;
};

struct PageText;

// The characters of a range of the page text.
struct TextSelection {
    const PageText* page = nullptr;
    int location = 0;
    int length = 0;

    Rect bounds() const; // union of the characters' boxes
    std::u16string string() const;
    // One entry per UTF-16 unit of the range.
    std::vector<std::optional<TextAttributes>> attributes() const;
    // One selection per text line the selection touches, in reading order.
    std::vector<TextSelection> byLine() const;
};

struct PageText {
    // A character as the page text keeps it: a page has a few fonts and
    // thousands of characters, so each font name is kept once, in `fonts`.
    struct StoredChar {
        Rect bounds;
        double fontSize = 0;
        double red = 0, green = 0, blue = 0; // each present when its bit is in `hasColour`
        double alpha = 1;
        int line = 0;
        int font = 0; // index into fonts
        std::uint8_t hasColour = 0;
        bool boldTrait = false;
        bool invisible = false;
    };

    std::u16string text;
    std::vector<int> unitChar; // per unit: index into chars, or -1
    std::vector<StoredChar> chars;
    std::vector<std::string> fonts;
    std::unordered_map<std::string, int> fontIndex; // by name, into fonts
    // Every glyph the page draws, and those drawn invisibly, counted before
    // the reader leaves out a glyph drawn again over itself: a word printed
    // and drawn again invisibly counts both ways, whichever copy the text keeps.
    std::int64_t drawnGlyphs = 0;
    std::int64_t invisibleGlyphs = 0;

    int numberOfCharacters() const { return static_cast<int>(text.size()); }
    // Nothing when the range leaves the text or holds no character.
    std::optional<TextSelection> selection(int location, int length) const;
    // Null (nothing) when the unit belongs to no character.
    std::optional<Rect> characterBounds(int index) const;

    // Appends text with its characters; used by the readers and by tests.
    void appendCharacter(std::u32string_view scalars, const TextChar& character);
    void appendSeparator(char16_t unit);
};

} // namespace vx::pdf
