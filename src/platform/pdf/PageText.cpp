#include "platform/pdf/PageText.h"

#include <set>
#include <utility>

namespace vx::pdf {

Rect TextSelection::bounds() const {
    std::optional<Rect> out;
    int previous = -1;
    for (int unit = location; unit < location + length; ++unit) {
        const int index = page->unitChar[static_cast<std::size_t>(unit)];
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

std::vector<std::optional<TextAttributes>> TextSelection::attributes() const {
    std::vector<std::optional<TextAttributes>> out;
    out.reserve(static_cast<std::size_t>(length));
    for (int unit = location; unit < location + length; ++unit) {
        const int index = page->unitChar[static_cast<std::size_t>(unit)];
        if (index < 0) {
            out.emplace_back();
            continue;
        }
        const TextChar& c = page->chars[static_cast<std::size_t>(index)];
        out.push_back(
            TextAttributes{c.fontName, c.fontSize, c.boldTrait, c.red, c.green, c.blue, c.alpha});
    }
    return out;
}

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
            out.back().length = unit - out.back().location + 1;
        }
    }
    return out;
}

std::optional<TextSelection> PageText::selection(int location, int length) const {
    if (location < 0 || length <= 0 || location > numberOfCharacters() ||
        length > numberOfCharacters() - location)
        return std::nullopt;
    for (int unit = location; unit < location + length; ++unit)
        if (unitChar[static_cast<std::size_t>(unit)] >= 0)
            return TextSelection{this, location, length};
    return std::nullopt;
}

std::optional<Rect> PageText::characterBounds(int index) const {
    if (index < 0 || index >= numberOfCharacters())
        return std::nullopt;
    const int c = unitChar[static_cast<std::size_t>(index)];
    if (c < 0)
        return std::nullopt;
    return chars[static_cast<std::size_t>(c)].bounds;
}

void PageText::appendCharacter(std::u32string_view scalars, TextChar character) {
    const int index = static_cast<int>(chars.size());
    chars.push_back(std::move(character));
    for (char32_t scalar : scalars) {
        if (scalar > 0x10FFFF || (scalar >= 0xD800 && scalar <= 0xDFFF))
            scalar = 0xFFFD;
        if (scalar >= 0x10000) {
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

void PageText::appendSeparator(char16_t unit) {
    text.push_back(unit);
    unitChar.push_back(-1);
}

} // namespace vx::pdf
