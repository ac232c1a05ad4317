#pragma once

// Installed fonts found by their exact PostScript name, for measuring glyphs of
// PDF fonts that carry no widths. The standard PDF font names (Helvetica,
// Times, Courier, Arial and their styles) resolve to the metric-compatible
// Liberation fonts.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vx::pdf {

class SystemFont {
public:
    // The installed font whose PostScript name is exactly `postScriptName` (after
    // the standard-name mapping); nothing when there is none. Loaded fonts are
    // kept for the life of the process.
    static std::shared_ptr<const SystemFont> find(std::string_view postScriptName);

    // The horizontal advance of the character's glyph in thousandths of the em;
    // nothing when the font has no glyph for it.
    virtual std::optional<double> advance(char16_t character) const = 0;
    virtual ~SystemFont() = default;
};

} // namespace vx::pdf
