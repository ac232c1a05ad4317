/*
 * Does the box arithmetic of the document model and stores its smallest parts as JSON. The box
 * functions build on each other: the same-box test starts from intersection over union, which in
 * turn uses the intersection and the clamped areas. Coordinates grow from left to right and from
 * top to bottom, with a box held as its top-left corner and its size. The JSON pairs nest the same
 * way as the types, a fragment holding a provenance and that holding a box.
 */
#include "core/Geometry.h"

#include <algorithm>
#include <cmath>

namespace vx {

namespace {

double positiveOrZero(double side) {
    // NaN also gives 0, because the comparison is then false.
    return side > 0 ? side : 0;
}

} // namespace

double BoundingBox::area() const {
    // Clamping each side first matters when both are negative: -2 by -3 would otherwise count as
    // an area of 6.
    return positiveOrZero(width) * positiveOrZero(height);
}

bool BoundingBox::contains(double px, double py) const {
    // All four edges are inside, so a point on the border between two adjoining boxes belongs to
    // both.
    return x <= px && px <= x + width && y <= py && py <= y + height;
}

BoundingBox BoundingBox::unionOf(const BoundingBox& a, const BoundingBox& b) {
    // An empty box is not skipped: a zero-sized one at the origin still stretches the result to
    // the origin. Spans of 10 to 15 and 12 to 22 give left 10 and width 12.
    const double left = std::min(a.x, b.x);
    const double top = std::min(a.y, b.y);
    return {left, top, std::max(a.maxX(), b.maxX()) - left, std::max(a.maxY(), b.maxY()) - top};
}

std::optional<BoundingBox> BoundingBox::intersection(const BoundingBox& a, const BoundingBox& b) {
    const double left = std::max(a.x, b.x);
    const double right = std::min(a.maxX(), b.maxX());
    const double top = std::max(a.y, b.y);
    const double bottom = std::min(a.maxY(), b.maxY());
    // Strict comparisons mean that boxes which merely touch do not intersect, so a returned box
    // has positive sides.
    if (!(left < right) || !(top < bottom))
        return std::nullopt;
    return BoundingBox{left, top, right - left, bottom - top};
}

double BoundingBox::intersectionOverUnion(const BoundingBox& a, const BoundingBox& b) {
    const auto inter = intersection(a, b);
    if (!inter)
        return 0;
    const double shared = inter->width * inter->height;
    // The shared part lies in both areas and is taken off once. Two 10 by 10 boxes shifted by 2
    // share 80 of 120, about 0.67.
    const double united = a.area() + b.area() - shared;
    return united > 0 ? shared / united : 0;
}

// Asks for enough overlap and then for close centres on both axes. Equal 10 by 10 boxes shifted by
// 2 pass: 0.67 overlap, and centres 2 apart against a limit of 2.5. A box with no area overlaps
// nothing, so it is not even the same as itself.
bool BoundingBox::isSameBox(const BoundingBox& a, const BoundingBox& b) {
    if (!(intersectionOverUnion(a, b) >= 0.65))
        return false;
    const double h = std::min(a.height, b.height);
    // The overlap alone would let through a box nested at one edge of a taller one. With equal
    // widths and tops and heights 10 and 15.2 the overlap is 0.658, but the centres are 2.6 apart
    // and the limit is 2.5.
    if (!(h > 0) || !(std::abs(a.midY() - b.midY()) <= 0.25 * h))
        return false;
    const double w = std::min(a.width, b.width);
    if (!(w > 0) || !(std::abs(a.midX() - b.midX()) <= 0.25 * w))
        return false;
    return true;
}

// Brings the confidence into 0 to 1: -0.3 and NaN become 0, since neither passes the >= 0 test,
// and 1.2 becomes 1.
Provenance::Provenance(int page_, BoundingBox bbox_, TextSource source_, double confidence_)
    : page(page_)
    , bbox(bbox_)
    , source(source_)
    , confidence(std::min(confidence_ >= 0 ? confidence_ : 0.0, 1.0)) {}

void to_json(Json& json, const BoundingBox& box) {
    json = Json::object();
    json::put(json, "x", box.x);
    json::put(json, "y", box.y);
    json::put(json, "width", box.width);
    json::put(json, "height", box.height);
}

void from_json(const Json& json, BoundingBox& box) {
    json::expectObject(json, "a box");
    box.x = json::required<double>(json, "x");
    box.y = json::required<double>(json, "y");
    box.width = json::required<double>(json, "width");
    box.height = json::required<double>(json, "height");
}

void to_json(Json& json, const Provenance& provenance) {
    json = Json::object();
    json::put(json, "page", provenance.page);
    json::put(json, "bbox", provenance.bbox);
    json::put(json, "source", provenance.source);
    json::put(json, "confidence", provenance.confidence);
}

void from_json(const Json& json, Provenance& provenance) {
    json::expectObject(json, "a provenance");
    provenance.page = json::required<int>(json, "page");
    provenance.bbox = json::required<BoundingBox>(json, "bbox");
    provenance.source = json::required<TextSource>(json, "source");
    // Assigned directly, so the value is kept as stored rather than passed through the
    // constructor's limits.
    provenance.confidence = json::required<double>(json, "confidence");
}

void to_json(Json& json, const TextStyle& style) {
    json = Json::object();
    json::put(json, "bold", style.bold);
    json::put(json, "size", style.size);
}

void from_json(const Json& json, TextStyle& style) {
    json::expectObject(json, "a text style");
    style.bold = json::required<bool>(json, "bold");
    style.size = json::required<double>(json, "size");
}

void to_json(Json& json, const TextFragment& fragment) {
    json = Json::object();
    json::put(json, "text", fragment.text);
    json::put(json, "provenance", fragment.provenance);
    json::putOptional(json, "role", fragment.role);
    json::putOptional(json, "style", fragment.style);
    json::putOptional(json, "alternatives", fragment.alternatives);
}

void from_json(const Json& json, TextFragment& fragment) {
    json::expectObject(json, "a text fragment");
    fragment.text = json::required<std::string>(json, "text");
    fragment.provenance = json::required<Provenance>(json, "provenance");
    // Role, style and alternatives may be absent; text and provenance are read as required.
    fragment.role = json::optional<TextRole>(json, "role");
    fragment.style = json::optional<TextStyle>(json, "style");
    fragment.alternatives = json::optional<std::vector<std::string>>(json, "alternatives");
}

void to_json(Json& json, const DiscardedGlyph& glyph) {
    json = Json::object();
    json::put(json, "text", glyph.text);
    json::put(json, "bbox", glyph.bbox);
    json::put(json, "reason", glyph.reason);
    json::put(json, "page", glyph.page);
}

void from_json(const Json& json, DiscardedGlyph& glyph) {
    json::expectObject(json, "a discarded glyph");
    glyph.text = json::required<std::string>(json, "text");
    glyph.bbox = json::required<BoundingBox>(json, "bbox");
    glyph.reason = json::required<std::string>(json, "reason");
    glyph.page = json::required<int>(json, "page");
}

std::string joinedText(const std::vector<TextFragment>& fragments) {
    std::string joined;
    for (const TextFragment& fragment : fragments) {
        // Compares addresses, not texts, so a later fragment that repeats the first one's text
        // still gets its space. An empty fragment adds a space too: "A", "" and "B" join with two
        // spaces. front() is reached only inside the loop, so an empty list is fine and gives an
        // empty string.
        if (&fragment != &fragments.front())
            joined += ' ';
        joined += fragment.text;
    }
    return joined;
}

} // namespace vx
