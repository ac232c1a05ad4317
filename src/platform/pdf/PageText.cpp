/*
 * Stores a page's text as UTF-16 together with the box, font and colour of its characters, and
 * answers questions about ranges of it. The vector unitChar ties the two together: for every unit
 * of text it holds an index into chars, or -1 for a separator. The append methods must grow text
 * and unitChar in step, because selections index both by the same unit positions.
 */
#include "platform/pdf/PageText.h"

#include <set>
#include <utility>

namespace vx::pdf {

// Separators have no box and are skipped; a range made up of them alone gives an empty Rect{}.
Rect TextSelection::bounds() const {
    std::optional<Rect> out;
    int previous = -1;
    for (int unit = location; unit < location + length; ++unit) {
        const int index = page->unitChar[static_cast<std::size_t>(unit)];
        // Neighbouring units can share one character, as a surrogate pair does, and its box needs
        // adding just once.
        if (index < 0 || index == previous)
            continue;
        previous = index;
        const Rect& box = page->chars[static_cast<std::size_t>(index)].bounds;
        out = out ? Rect::unionOf(*out, box) : box.standardized();
    }
    return out.value_or(Rect{});
}

std::u16string TextSelection::string() const {
    return page->text.substr(static_cast<std::size_t>(location), static_cast<std::size_t>(length));
}

// Gives one entry per UTF-16 unit, so positions match those in string(); separators get nullopt.
std::vector<std::optional<TextAttributes>> TextSelection::attributes() const {
    std::vector<std::optional<TextAttributes>> out;
    out.reserve(static_cast<std::size_t>(length));
    for (int unit = location; unit < location + length; ++unit) {
        const int index = page->unitChar[static_cast<std::size_t>(unit)];
        if (index < 0) {
            out.emplace_back();
            continue;
        }
        const PageText::StoredChar& c = page->chars[static_cast<std::size_t>(index)];
        // Bits 0, 1 and 2 stand for red, green and blue, as set in appendCharacter. A clear bit
        // means the channel was not known, which differs from a value of zero.
        const auto channel = [&c](int bit, double value) {
            return (c.hasColour & (1 << bit)) != 0 ? std::optional<double>(value) : std::nullopt;
        };
        out.push_back(TextAttributes{page->fonts[static_cast<std::size_t>(c.font)], c.fontSize,
                                     c.boldTrait, channel(0, c.red), channel(1, c.green),
                                     channel(2, c.blue), c.alpha});
    }
    return out;
}

// Splits the range wherever the line number changes. If "ab cd\nef" has separators for its space
// and newline, the pieces are (0, 5) and (6, 2).
std::vector<TextSelection> TextSelection::byLine() const {
    std::vector<TextSelection> out;
    int currentLine = -1;
    for (int unit = location; unit < location + length; ++unit) {
        const int index = page->unitChar[static_cast<std::size_t>(unit)];
        if (index < 0)
            continue;
        const int line = page->chars[static_cast<std::size_t>(index)].line;
        if (out.empty() || line != currentLine) {
            out.push_back(TextSelection{page, unit, 1});
            currentLine = line;
        } else {
            // Measuring from the start of the piece takes in separators between two characters of
            // a line, while those at its end stay out.
            out.back().length = unit - out.back().location + 1;
        }
    }
    return out;
}

// Refuses ranges that are empty, out of bounds or made of separators alone. Subtracting location
// avoids the overflow that location + length could cause. The result points at this PageText and
// must not outlive it.
std::optional<TextSelection> PageText::selection(int location, int length) const {
    if (location < 0 || length <= 0 || location > numberOfCharacters() ||
        length > numberOfCharacters() - location)
        return std::nullopt;
    for (int unit = location; unit < location + length; ++unit)
        if (unitChar[static_cast<std::size_t>(unit)] >= 0)
            return TextSelection{this, location, length};
    return std::nullopt;
}

// The index counts UTF-16 units, so both halves of a surrogate pair give the same box.
std::optional<Rect> PageText::characterBounds(int index) const {
    if (index < 0 || index >= numberOfCharacters())
        return std::nullopt;
    const int c = unitChar[static_cast<std::size_t>(index)];
    if (c < 0)
        return std::nullopt;
    return chars[static_cast<std::size_t>(c)].bounds;
}

// Stores one character and the scalars it stands for. There may be several, as with a ligature,
// and their units all map to the same entry in chars.
void PageText::appendCharacter(std::u32string_view scalars, const TextChar& character) {
    const int index = static_cast<int>(chars.size());
    // Characters mostly come in runs of one font: the last one's is tried first.
    int font = chars.empty() ? -1 : chars.back().font;
    if (font < 0 || fonts[static_cast<std::size_t>(font)] != character.fontName) {
        // The index offered is the position the name takes if it is new, so fontIndex and fonts
        // stay in agreement.
        const auto [entry, added] =
            fontIndex.try_emplace(character.fontName, static_cast<int>(fonts.size()));
        if (added)
            fonts.push_back(character.fontName);
        font = entry->second;
    }
    StoredChar& stored = chars.emplace_back();
    stored.bounds = character.bounds;
    stored.fontSize = character.fontSize;
    stored.font = font;
    int bit = 0;
    for (const auto& [from, to] :
         {std::pair{&character.red, &stored.red}, std::pair{&character.green, &stored.green},
          std::pair{&character.blue, &stored.blue}}) {
        // An absent channel leaves its bit clear; red and blue without green set bits 1 and 4,
        // making 5.
        if (*from) {
            *to = **from;
            stored.hasColour = static_cast<std::uint8_t>(stored.hasColour | (1 << bit));
        }
        ++bit;
    }
    stored.alpha = character.alpha;
    stored.line = character.line;
    stored.boldTrait = character.boldTrait;
    stored.invisible = character.invisible;
    for (char32_t scalar : scalars) {
        // Lone surrogates and values past the Unicode range cannot be encoded, so U+FFFD takes
        // their place.
        if (scalar > 0x10FFFF || (scalar >= 0xD800 && scalar <= 0xDFFF))
            scalar = 0xFFFD;
        if (scalar >= 0x10000) {
            // For U+1F600, v is 0xF600, which gives the pair 0xD83D and 0xDE00. The index is
            // pushed twice to match the two units.
            const char32_t v = scalar - 0x10000;
            text.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
            text.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
            unitChar.push_back(index);
            unitChar.push_back(index);
        } else {
            text.push_back(static_cast<char16_t>(scalar));
            unitChar.push_back(index);
        }
    }
}

// Adds a unit that belongs to no character; the -1 is what the selection methods test for.
void PageText::appendSeparator(char16_t unit) {
    text.push_back(unit);
    unitChar.push_back(-1);
}

} // namespace vx::pdf
