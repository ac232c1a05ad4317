#pragma once

// The smallest shared values of the document model: page-relative boxes,
// where a piece of text came from, positioned text and dropped glyphs.

#include <optional>
#include <string>
#include <vector>

#include "core/Json.h"

namespace vx {

// A box in fractions of its page: origin at the top-left corner, y growing
// downward. Nothing clamps a box to 0...1.
struct BoundingBox {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double maxX() const { return x + width; }
    double maxY() const { return y + height; }
    double midX() const { return x + width * 0.5; }
    double midY() const { return y + height * 0.5; }
    // A negative or NaN side counts as 0.
    double area() const;
    BoundingBox insetBy(double d) const { return {x + d, y + d, width - 2 * d, height - 2 * d}; }
    // Edges count as inside; any NaN gives false.
    bool contains(double px, double py) const;
    // The same box measured from the other horizontal page edge.
    BoundingBox flippedVertically() const { return {x, 1 - y - height, width, height}; }

    static BoundingBox unionOf(const BoundingBox& a, const BoundingBox& b);
    // Nothing for boxes that only touch along an edge or at a corner.
    static std::optional<BoundingBox> intersection(const BoundingBox& a, const BoundingBox& b);
    static double intersectionOverUnion(const BoundingBox& a, const BoundingBox& b);
    // Whether two boxes mark the same thing on the page.
    static bool isSameBox(const BoundingBox& a, const BoundingBox& b);

    // Exact IEEE comparison: a NaN field makes two boxes unequal.
    friend bool operator==(const BoundingBox&, const BoundingBox&) = default;
};

enum class TextSource { textLayer, ocr, recovered, userEdit, filledDown };

template <> struct EnumTraits<TextSource> {
    static constexpr std::array<EnumEntry<TextSource>, 5> entries{{
        {TextSource::textLayer, "textLayer"},
        {TextSource::ocr, "ocr"},
        {TextSource::recovered, "recovered"},
        {TextSource::userEdit, "userEdit"},
        {TextSource::filledDown, "filledDown"},
    }};
};

struct Provenance {
    int page = 0;
    BoundingBox bbox;
    TextSource source = TextSource::textLayer;
    double confidence = 0;

    Provenance() = default;
    // Stores the confidence clamped to 0...1, NaN as 0. Assigning the field
    // later, or decoding it, keeps the value as given.
    Provenance(int page, BoundingBox bbox, TextSource source, double confidence);

    friend bool operator==(const Provenance&, const Provenance&) = default;
};

enum class TextRole { body, pageHeader, pageFooter, watermark };

template <> struct EnumTraits<TextRole> {
    static constexpr std::array<EnumEntry<TextRole>, 4> entries{{
        {TextRole::body, "body"},
        {TextRole::pageHeader, "pageHeader"},
        {TextRole::pageFooter, "pageFooter"},
        {TextRole::watermark, "watermark"},
    }};
};

struct TextStyle {
    bool bold = false;
    double size = 0; // points

    friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

// One positioned piece of text, usually a word or a run of words on one line.
struct TextFragment {
    std::string text;
    Provenance provenance;
    std::optional<TextRole> role;
    std::optional<TextStyle> style;
    std::optional<std::vector<std::string>> alternatives;

    const BoundingBox& bbox() const { return provenance.bbox; }

    // Alternative readings take no part: fragments that differ only in them are
    // one fragment as far as sets and maps are concerned.
    friend bool operator==(const TextFragment& a, const TextFragment& b) {
        return a.text == b.text && a.provenance == b.provenance && a.role == b.role &&
               a.style == b.style;
    }
};

// The fragments' texts in order, one space between each two.
std::string joinedText(const std::vector<TextFragment>& fragments);

// A glyph the text-layer reader found on the page but left out of its text.
// Reasons: "mode3-prefix", "mode3-suffix", "zero-contrast", "zero-contrast-trim".
struct DiscardedGlyph {
    std::string text;
    BoundingBox bbox;
    std::string reason;
    int page = 0;

    friend bool operator==(const DiscardedGlyph&, const DiscardedGlyph&) = default;
};

void to_json(Json& json, const BoundingBox& box);
void from_json(const Json& json, BoundingBox& box);
void to_json(Json& json, const Provenance& provenance);
void from_json(const Json& json, Provenance& provenance);
void to_json(Json& json, const TextStyle& style);
void from_json(const Json& json, TextStyle& style);
void to_json(Json& json, const TextFragment& fragment);
void from_json(const Json& json, TextFragment& fragment);
void to_json(Json& json, const DiscardedGlyph& glyph);
void from_json(const Json& json, DiscardedGlyph& glyph);

} // namespace vx

template <> struct std::hash<vx::BoundingBox> {
    std::size_t operator()(const vx::BoundingBox& box) const noexcept {
        return vx::Hasher().add(box.x).add(box.y).add(box.width).add(box.height).value();
    }
};

template <> struct std::hash<vx::Provenance> {
    std::size_t operator()(const vx::Provenance& p) const noexcept {
        const auto& b = p.bbox;
        return vx::Hasher()
            .add(p.page)
            .add(b.x)
            .add(b.y)
            .add(b.width)
            .add(b.height)
            .add(p.source)
            .add(p.confidence)
            .value();
    }
};

template <> struct std::hash<vx::TextStyle> {
    std::size_t operator()(const vx::TextStyle& style) const noexcept {
        return vx::Hasher().add(style.bold).add(style.size).value();
    }
};

// Fragments key the grids' look-up maps, so the source and role go in by their
// number rather than by their name.
template <> struct std::hash<vx::TextFragment> {
    std::size_t operator()(const vx::TextFragment& fragment) const noexcept {
        const auto& p = fragment.provenance;
        vx::Hasher hasher;
        hasher.add(fragment.text)
            .add(p.page)
            .add(p.bbox.x)
            .add(p.bbox.y)
            .add(p.bbox.width)
            .add(p.bbox.height)
            .add(static_cast<std::int64_t>(p.source))
            .add(p.confidence);
        if (fragment.role)
            hasher.add(std::uint64_t{1}).add(static_cast<std::int64_t>(*fragment.role));
        else
            hasher.add(std::uint64_t{0});
        if (fragment.style)
            hasher.add(std::uint64_t{1}).add(fragment.style->bold).add(fragment.style->size);
        else
            hasher.add(std::uint64_t{0});
        return hasher.value();
    }
};

template <> struct std::hash<vx::DiscardedGlyph> {
    std::size_t operator()(const vx::DiscardedGlyph& g) const noexcept {
        return vx::Hasher()
            .add(g.text)
            .add(g.bbox.x)
            .add(g.bbox.y)
            .add(g.bbox.width)
            .add(g.bbox.height)
            .add(g.reason)
            .add(g.page)
            .value();
    }
};
