// Every poppler call of the program is in this file.
#include "platform/pdf/PdfDocument.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include <fontconfig/fontconfig.h>

#include <ErrorCodes.h>
#include <GfxFont.h>
#include <GfxState.h>
#include <GlobalParams.h>
#include <PDFDoc.h>
#include <Page.h>
#include <SplashOutputDev.h>
#include <Stream.h>
#include <TextOutputDev.h>
#include <splash/SplashBitmap.h>
#include <splash/SplashFont.h>

#include "platform/base/RegularFile.h"
#include "platform/pdf/QpdfObjects.h"

namespace vx::pdf {

namespace {

// Drawing one page may not take longer than this, whatever the page holds.
constexpr auto maxPageTime = std::chrono::seconds(20);
// Bitmaps beyond this many pixels are not drawn.
constexpr double maxRenderPixels = 400.0 * 1000 * 1000;
// A page whose drawing decodes more than this (its content, forms, fonts and
// other streams, and the data its inline images declare) is neither read nor
// drawn by poppler. Statement pages decode to a few hundred kilobytes; poppler
// decodes some ten megabytes a second, and parses content a byte at a time.
constexpr std::size_t maxDrawnBytes = std::size_t{16} << 20;
// Images declaring more pixels than this are not decoded: a few bytes of a
// file can declare an image of 100000 x 100000 pixels, and drawing one takes
// about a second per hundred million. A page scanned at 1200 dpi stays below.
constexpr double maxImagePixels = 200.0 * 1000 * 1000;
// A page whose content nests saved graphics states (q) or marked content (BMC,
// BDC) deeper than this, counted over the page's content and the forms it
// draws, is neither read nor drawn by poppler: it copies the whole state at
// every level and looks through every open level at every operator, so a page
// nested a hundred thousand levels deep costs it seconds and gigabytes. Real
// pages nest a few dozen levels; the scans of our own stop saving states at
// 256 levels and read on.
constexpr int maxContentNesting = 2048;

bool isContentSpace(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

bool isContentDelimiter(char c) {
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' ||
           c == '}' || c == '/' || c == '%';
}

// The deepest nesting of saved graphics states and of marked content in one
// content stream, whichever is deeper. Strings, comments and inline image data
// are stepped over; an unmatched closing operator is ignored.
int deepestNesting(std::string_view content) {
    int states = 0, marked = 0, deepest = 0;
    std::size_t i = 0;
    const std::size_t n = content.size();
    while (i < n) {
        const char c = content[i];
        if (isContentSpace(c)) {
            ++i;
        } else if (c == '%') {
            while (i < n && content[i] != '\n' && content[i] != '\r')
                ++i;
        } else if (c == '(') {
            int open = 0;
            for (; i < n; ++i) {
                if (content[i] == '\\')
                    ++i;
                else if (content[i] == '(')
                    ++open;
                else if (content[i] == ')' && --open == 0)
                    break;
            }
            ++i;
        } else if (c == '<' && i + 1 < n && content[i + 1] == '<') {
            i += 2;
        } else if (c == '<') {
            const auto end = content.find('>', i);
            i = end == std::string_view::npos ? n : end + 1;
        } else if (isContentDelimiter(c)) {
            ++i;
            // A name runs to the next space or delimiter.
            if (c == '/')
                while (i < n && !isContentSpace(content[i]) && !isContentDelimiter(content[i]))
                    ++i;
        } else {
            const std::size_t start = i;
            while (i < n && !isContentSpace(content[i]) && !isContentDelimiter(content[i]))
                ++i;
            const std::string_view word = content.substr(start, i - start);
            if (word == "q")
                deepest = std::max(deepest, ++states);
            else if (word == "Q")
                states = std::max(0, states - 1);
            else if (word == "BMC" || word == "BDC")
                deepest = std::max(deepest, ++marked);
            else if (word == "EMC")
                marked = std::max(0, marked - 1);
            else if (word == "ID") {
                // Image data runs to an "EI" standing alone.
                for (++i; i + 2 <= n; ++i)
                    if (content.compare(i, 2, "EI") == 0 && isContentSpace(content[i - 1]) &&
                        (i + 2 == n || isContentSpace(content[i + 2]) ||
                         isContentDelimiter(content[i + 2])))
                        break;
                i = std::min(n, i + 2);
            }
        }
    }
    return deepest;
}

bool withinImageCap(int width, int height) {
    return width > 0 && height > 0 && static_cast<double>(width) * height <= maxImagePixels;
}

// Whether poppler may draw an image at the place the state's transformation
// puts it. It scales the whole image to that size before it clips, so an
// image of a few pixels set a thousand times larger than the page asks for
// more memory than it can count: poppler then complains on the standard error
// and leaves the image out. The image's unit square in device pixels, as the
// box around it or as its sides, whichever is larger, stays within the
// largest drawing.
bool withinDrawnImageCap(const GfxState* state) {
    const double* m = state->getCTM();
    const double box =
        (std::abs(m[0]) + std::abs(m[2]) + 1) * (std::abs(m[1]) + std::abs(m[3]) + 1);
    const double sides = (std::hypot(m[0], m[1]) + 1) * (std::hypot(m[2], m[3]) + 1);
    const double pixels = std::max(box, sides);
    return std::isfinite(pixels) && pixels <= maxRenderPixels;
}

// Moves past an inline image's data as poppler's own devices do, but stops at
// the end of the content instead of counting out every byte the image declares.
void skipInlineImage(Stream* stream, int width, int height, int bitsPerPixel) {
    if (!stream)
        return;
    stream->reset();
    const double bytes = std::ceil(std::max(width, 0) * (bitsPerPixel / 8.0)) * std::max(height, 0);
    for (double read = 0; read < bytes && stream->getChar() != EOF; ++read) {
    }
    stream->close();
}

int bitsPerPixel(GfxImageColorMap* colours) {
    return colours ? colours->getNumPixelComps() * colours->getBits() : 8;
}

// The page renderer, with images beyond the cap left out of the drawing and
// noted as left out.
class BoundedSplashDevice : public SplashOutputDev {
public:
    using SplashOutputDev::SplashOutputDev;

    bool leftOutImages() const { return leftOut_; }
    // Whether the drawing is a slice of the page: the glyphs that fall wholly
    // outside it are then not drawn. The drawing would load each one's outline
    // only to find it outside, at every slice, since glyphs outside are never
    // kept for the next drawing.
    void setSlicing(bool slicing) { slicing_ = slicing; }
    void startPage(int pageNumber, GfxState* state, XRef* document) override {
        leftOut_ = false;
        SplashOutputDev::startPage(pageNumber, state, document);
    }
    void drawChar(GfxState* state, double x, double y, double dx, double dy, double originX,
                  double originY, CharCode code, int nBytes, const Unicode* u, int uLen) override {
        if (slicing_ && state->getRender() == 0 && state->getFont() &&
            outsideDrawing(*state, x - originX, y - originY))
            return;
        SplashOutputDev::drawChar(state, x, y, dx, dy, originX, originY, code, nBytes, u, uLen);
    }

    void drawImageMask(GfxState* state, Object* ref, Stream* stream, int width, int height,
                       bool invert, bool interpolate, bool inlineImage) override {
        if (withinImageCap(width, height) && withinDrawnImageCap(state))
            SplashOutputDev::drawImageMask(state, ref, stream, width, height, invert, interpolate,
                                           inlineImage);
        else
            leaveOut(inlineImage ? stream : nullptr, width, height, 1);
    }
    void setSoftMaskFromImageMask(GfxState* state, Object* ref, Stream* stream, int width,
                                  int height, bool invert, bool inlineImage,
                                  double* baseMatrix) override {
        // The mask is still set, as one pixel in the corner, so that the unset
        // that follows finds the state it expects; the drawing is not used.
        if (withinImageCap(width, height) && withinDrawnImageCap(state)) {
            SplashOutputDev::setSoftMaskFromImageMask(state, ref, stream, width, height, invert,
                                                      inlineImage, baseMatrix);
            return;
        }
        leftOut_ = true;
        const std::array<double, 6> ctm{state->getCTM()[0], state->getCTM()[1], state->getCTM()[2],
                                        state->getCTM()[3], state->getCTM()[4], state->getCTM()[5]};
        state->setCTM(1, 0, 0, 1, 0, 0);
        SplashOutputDev::setSoftMaskFromImageMask(state, ref, stream, 1, 1, invert, inlineImage,
                                                  baseMatrix);
        state->setCTM(ctm[0], ctm[1], ctm[2], ctm[3], ctm[4], ctm[5]);
    }
    void drawImage(GfxState* state, Object* ref, Stream* stream, int width, int height,
                   GfxImageColorMap* colours, bool interpolate, const int* maskColours,
                   bool inlineImage) override {
        if (withinImageCap(width, height) && withinDrawnImageCap(state))
            SplashOutputDev::drawImage(state, ref, stream, width, height, colours, interpolate,
                                       maskColours, inlineImage);
        else
            leaveOut(inlineImage ? stream : nullptr, width, height, bitsPerPixel(colours));
    }
    void drawMaskedImage(GfxState* state, Object* ref, Stream* stream, int width, int height,
                         GfxImageColorMap* colours, bool interpolate, Stream* mask, int maskWidth,
                         int maskHeight, bool maskInvert, bool maskInterpolate) override {
        if (withinImageCap(width, height) && withinImageCap(maskWidth, maskHeight) &&
            withinDrawnImageCap(state))
            SplashOutputDev::drawMaskedImage(state, ref, stream, width, height, colours,
                                             interpolate, mask, maskWidth, maskHeight, maskInvert,
                                             maskInterpolate);
        else
            leftOut_ = true;
    }
    void drawSoftMaskedImage(GfxState* state, Object* ref, Stream* stream, int width, int height,
                             GfxImageColorMap* colours, bool interpolate, Stream* mask,
                             int maskWidth, int maskHeight, GfxImageColorMap* maskColours,
                             bool maskInterpolate) override {
        if (withinImageCap(width, height) && withinImageCap(maskWidth, maskHeight) &&
            withinDrawnImageCap(state))
            SplashOutputDev::drawSoftMaskedImage(state, ref, stream, width, height, colours,
                                                 interpolate, mask, maskWidth, maskHeight,
                                                 maskColours, maskInterpolate);
        else
            leftOut_ = true;
    }

private:
    // Whether a glyph set at (x, y) in user space lies wholly outside the
    // drawing. A font's glyphs are taken to reach from their origin, on every
    // side, twice as far as the farthest side of the box the font declares,
    // and at least twice its size: a glyph reaching past its declared box is
    // still drawn, and the font need not be loaded to tell.
    bool outsideDrawing(const GfxState& state, double x, double y) {
        double farthest = 1;
        for (const double side : std::span<const double, 4>(state.getFont()->getFontBBox(), 4))
            if (std::isfinite(side))
                farthest = std::max(farthest, std::abs(side));
        double m11 = 0;
        double m12 = 0;
        double m21 = 0;
        double m22 = 0;
        state.getFontTransMat(&m11, &m12, &m21, &m22);
        const double reach =
            2 * farthest * std::max(std::hypot(m11, m12), std::hypot(m21, m22)) + 2;
        double px = 0;
        double py = 0;
        state.transform(x, y, &px, &py);
        return std::isfinite(reach) && std::isfinite(px) && std::isfinite(py) &&
               (px + reach < 0 || py + reach < 0 || px - reach > getBitmapWidth() ||
                py - reach > getBitmapHeight());
    }
    void leaveOut(Stream* inlineData, int width, int height, int bitsPerPixel) {
        leftOut_ = true;
        if (inlineData)
            skipInlineImage(inlineData, width, height, bitsPerPixel);
    }

    bool leftOut_ = false;
    bool slicing_ = false;
};

void ignorePopplerMessage(ErrorCategory, Goffset, const char*) {}

void initialisePoppler() {
    static std::once_flag once;
    std::call_once(once, [] {
        setErrorCallback(ignorePopplerMessage);
        if (!globalParams)
            globalParams = std::make_unique<GlobalParams>();
        // Poppler finds fonts through fontconfig, whose configuration (its files
        // and font caches) loads itself on the first font poppler looks for, when
        // a page is drawn; a text layer is read without it. Both are released at
        // exit so that leak checkers see every allocation returned.
        std::atexit([] {
            globalParams.reset();
            FcFini();
        });
    });
}

struct Deadline {
    std::chrono::steady_clock::time_point end = std::chrono::steady_clock::now() + maxPageTime;
    static bool expired(void* data) {
        return std::chrono::steady_clock::now() > static_cast<Deadline*>(data)->end;
    }
};

int normalizedRotation(int degrees) {
    const int r = degrees % 360;
    return r < 0 ? r + 360 : r;
}

std::string withoutSubsetTag(std::string name) {
    if (name.size() > 7 && name[6] == '+')
        name.erase(0, 7);
    return name;
}

// The text device with each drawn character's fill colour and opacity, keyed by
// the character's position in the content stream as the text page counts it.
class ColourTextDevice : public TextOutputDev {
public:
    ColourTextDevice()
        : TextOutputDev(nullptr, nullptr, false, 0, false, false) {}

    // Kept for every glyph of a page, so kept small: the colour stays in the
    // library's own components until a character takes it.
    struct Drawn {
        int position = 0;
        int units = 1;
        GfxRGB rgb{};
        bool coloured = false;
        bool invisible = false;
        double alpha = 1;

        std::optional<double> component(GfxColorComp value) const {
            return coloured ? std::optional<double>(colToDbl(value)) : std::nullopt;
        }
    };
    std::vector<Drawn> drawn;
    std::int64_t drawnGlyphs = 0;
    std::int64_t invisibleGlyphs = 0;

    void startPage(int pageNum, GfxState* state, XRef* xref) override {
        drawn.clear();
        drawnGlyphs = 0;
        invisibleGlyphs = 0;
        position_ = 0;
        TextOutputDev::startPage(pageNum, state, xref);
    }
    void drawChar(GfxState* state, double x, double y, double dx, double dy, double originX,
                  double originY, CharCode c, int nBytes, const Unicode* u, int uLen) override {
        Drawn d;
        d.position = position_;
        d.units = std::max(1, uLen);
        if (state->getFillColorSpace()) {
            state->getFillRGB(&d.rgb);
            d.coloured = true;
        }
        d.alpha = state->getFillOpacity();
        d.invisible = (state->getRender() & 3) == 3;
        ++drawnGlyphs;
        invisibleGlyphs += d.invisible ? 1 : 0;
        if (drawn.size() < maxDrawn)
            drawn.push_back(d);
        position_ += nBytes;
        // A character's box covers its glyph's own advance: character and word
        // spacing open a gap after it, as on the printed page, so that
        // letter-spaced text reads as separate characters. Text drawn invisibly
        // prints no letters to space: its spacing only stretches each word over
        // the place it stands for (as a recogniser fits its words to a scan),
        // so its boxes keep the whole advance and its words stay whole.
        if (!d.invisible && state->getFont() && state->getFont()->getWMode() == 0) {
            double spacing = state->getCharSpace();
            if (nBytes == 1 && c == 32)
                spacing += state->getWordSpace();
            double sx = 0, sy = 0;
            state->textTransformDelta(spacing * state->getHorizScaling(), 0, &sx, &sy);
            dx -= sx;
            dy -= sy;
        }
        TextOutputDev::drawChar(state, x, y, dx, dy, originX, originY, c, nBytes, u, uLen);
    }
    // Lets go of the words of the page drawn last, once its page text holds
    // what the reading takes from them: the reading's own work then reuses
    // their memory instead of growing the heap beside it.
    void releasePage() { startPage(0, nullptr, nullptr); }
    void incCharCount(int nChars) override {
        position_ += nChars;
        TextOutputDev::incCharCount(nChars);
    }
    // Text needs no pixels: images are passed over without being decoded.
    void drawImageMask(GfxState*, Object*, Stream* stream, int width, int height, bool, bool,
                       bool inlineImage) override {
        if (inlineImage)
            skipInlineImage(stream, width, height, 1);
    }
    void drawImage(GfxState*, Object*, Stream* stream, int width, int height,
                   GfxImageColorMap* colours, bool, const int*, bool inlineImage) override {
        if (inlineImage)
            skipInlineImage(stream, width, height, bitsPerPixel(colours));
    }

private:
    static constexpr std::size_t maxDrawn = 1'000'000;
    int position_ = 0;
};

// The streams poppler decodes to draw one page, each once: its contents, and
// what its resources and annotation appearances reach (forms, patterns,
// glyph procedures, fonts, colour profiles, functions). Images are left out:
// they are decoded only where they are drawn, which checks their declared
// size first.
class PageStreamWalk {
public:
    struct Found {
        Ref ref;
        // Drawn as content: its operators are parsed and its inline images read.
        bool content;
        Object stream;
    };

    explicit PageStreamWalk(XRef* xref)
        : xref_(xref) {}

    bool complete() const { return complete_; }
    std::vector<Found> found;

    // `object` as it stands in its container (a reference is followed here).
    void visit(const Object& object, int depth, bool content) {
        // Numbers, names and strings lead nowhere; only containers count
        // towards the walk's bound (a font's widths are thousands of numbers).
        if (!complete_ ||
            !(object.isRef() || object.isDict() || object.isArray() || object.isStream()))
            return;
        if (depth > maxDepth || ++visited_ > maxVisited) {
            complete_ = false;
            return;
        }
        Ref ref = Ref::INVALID();
        Object resolved;
        if (object.isRef()) {
            ref = object.getRef();
            if (!seen_.insert({ref.num, ref.gen}).second)
                return;
            resolved = object.fetch(xref_);
        } else {
            resolved = object.copy();
        }
        if (resolved.isStream()) {
            Dict* dictionary = resolved.streamGetDict();
            const Object subtype = dictionary->lookup("Subtype");
            if (!subtype.isName("Image")) {
                const bool drawn =
                    content || subtype.isName("Form") || dictionary->lookup("PatternType").isInt();
                found.push_back({ref, drawn, resolved.copy()});
            }
            visitEntries(dictionary, depth, false);
        } else if (resolved.isDict()) {
            visitEntries(resolved.getDict(), depth, content);
        } else if (resolved.isArray()) {
            Array* array = resolved.getArray();
            for (int i = 0; i < array->getLength() && complete_; ++i)
                visit(array->getNF(i), depth + 1, content);
        }
    }

    void visitEntries(Dict* dictionary, int depth, bool content) {
        for (int i = 0; i < dictionary->getLength() && complete_; ++i) {
            const std::string_view key = dictionary->getKey(i);
            // Links back up the page tree, to other pages or to actions lead
            // away from what this page draws.
            if (key == "Parent" || key == "P" || key == "Dest" || key == "A" || key == "Next" ||
                key == "Popup")
                continue;
            visit(dictionary->getValNF(i), depth + 1, content || key == "CharProcs");
        }
    }

private:
    // Past this many dictionaries, arrays and streams a page is not walked
    // to its end, and counts as too much to decode.
    static constexpr int maxVisited = 100'000;
    static constexpr int maxDepth = 64;

    XRef* xref_;
    std::set<std::pair<int, int>> seen_;
    int visited_ = 0;
    bool complete_ = true;
};

PageText buildPageText(const ColourTextDevice& device, const PDFRectangle& box) {
    PageText out;
    out.drawnGlyphs = device.drawnGlyphs;
    out.invisibleGlyphs = device.invisibleGlyphs;
    int lineNumber = 0;
    const auto& drawn = device.drawn;
    // About one character, and one unit or two, for each character drawn.
    out.chars.reserve(drawn.size());
    out.text.reserve(drawn.size() + drawn.size() / 4);
    out.unitChar.reserve(drawn.size() + drawn.size() / 4);
    // The words of a line mostly share a font: its name is made once for them.
    const TextFontInfo* namedFont = nullptr;
    std::string fontName;
    auto firstDrawnAt = [&](int position) -> std::size_t {
        auto it = std::lower_bound(drawn.begin(), drawn.end(), position,
                                   [](const auto& d, int p) { return d.position < p; });
        return static_cast<std::size_t>(it - drawn.begin());
    };
    bool firstLine = true;
    // One record serves every character: its font name keeps its buffer.
    TextChar c;
    for (const TextFlow* flow = device.getFlows(); flow; flow = flow->getNext()) {
        for (const TextBlock* block = flow->getBlocks(); block; block = block->getNext()) {
            for (const TextLine* line = block->getLines(); line; line = line->getNext()) {
                if (!firstLine)
                    out.appendSeparator(u'\n');
                firstLine = false;
                for (const TextWord* word = line->getWords(); word; word = word->getNext()) {
                    double wr = 0, wg = 0, wb = 0;
                    word->getColor(&wr, &wg, &wb);
                    std::size_t record = firstDrawnAt(word->getCharPos());
                    int usedOfRecord = 0;
                    for (int i = 0; i < word->getLength(); ++i) {
                        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
                        word->getCharBBox(i, &x0, &y0, &x1, &y1);
                        c.bounds = Rect{x0 + box.x1, box.y2 - y1, x1 - x0, y1 - y0};
                        c.fontName.clear();
                        c.boldTrait = false;
                        if (const TextFontInfo* font = word->getFontInfo(i)) {
                            if (font != namedFont) {
                                namedFont = font;
                                fontName = font->getFontName()
                                               ? withoutSubsetTag(font->getFontName()->toStr())
                                               : std::string();
                            }
                            c.fontName = fontName;
                            c.boldTrait = font->isBold();
                        }
                        c.fontSize = word->getFontSize();
                        c.red = wr;
                        c.green = wg;
                        c.blue = wb;
                        c.alpha = 1;
                        c.invisible = false;
                        if (record < drawn.size()) {
                            const auto& d = drawn[record];
                            c.red = d.component(d.rgb.r);
                            c.green = d.component(d.rgb.g);
                            c.blue = d.component(d.rgb.b);
                            c.alpha = d.alpha;
                            c.invisible = d.invisible;
                            if (++usedOfRecord >= d.units) {
                                ++record;
                                usedOfRecord = 0;
                            }
                        }
                        c.line = lineNumber;
                        const Unicode* u = word->getChar(i);
                        const char32_t scalar = u ? static_cast<char32_t>(*u) : U'\uFFFD';
                        out.appendCharacter(std::u32string_view(&scalar, 1), c);
                    }
                    if (word->getNext() && word->getSpaceAfter())
                        out.appendSeparator(u' ');
                }
                ++lineNumber;
            }
        }
    }
    return out;
}

// The pages whose drawing left out an image, shared by every open document of
// the same bytes: the readings of one file open it each, and whichever draws
// a page tells the others.
struct LeftOutPages {
    std::mutex mutex;
    std::set<int> pages;
};

std::shared_ptr<LeftOutPages> leftOutPagesOf(std::string_view bytes) {
    static std::mutex mutex;
    static std::map<std::pair<std::size_t, std::size_t>, std::weak_ptr<LeftOutPages>> open;
    const std::pair key{std::hash<std::string_view>{}(bytes), bytes.size()};
    const std::scoped_lock lock(mutex);
    std::erase_if(open, [](const auto& entry) { return entry.second.expired(); });
    auto& slot = open[key];
    auto shared = slot.lock();
    if (!shared) {
        shared = std::make_shared<LeftOutPages>();
        slot = shared;
    }
    return shared;
}

} // namespace

struct PdfDocument::Impl {
    // Shared by the document's copies for other threads (reopened), which only read them.
    std::shared_ptr<const std::string> bytes;
    std::shared_ptr<LeftOutPages> leftOut;
    std::unique_ptr<PDFDoc> poppler;
    OpenStatus status = OpenStatus::unreadable;
    std::shared_ptr<qpdfobjects::Document> qpdf;
    bool qpdfTried = false;
    // The text layer of the page read last: a page's readers ask for it
    // several times in a row, and keeping every page's would hold the whole
    // document's text for as long as the document is open.
    int textPage = -1;
    std::optional<PageText> text;
    std::unique_ptr<ColourTextDevice> textDevice;
    std::unique_ptr<BoundedSplashDevice> renderDevice;
    // Per page: 0 not yet measured, 1 drawable, -1 too much to decode.
    std::vector<signed char> drawable;
    int drawings = 0;
    int drawnRegions = 0;
    // What poppler decodes for a stream, and how deep its content nests.
    struct Cost {
        std::size_t bytes = 0;
        int nesting = 0;
    };
    std::map<std::tuple<int, int, bool>, Cost> decodingCosts;

    // The page drawn at `scale` pixels a point on white, the pixels of
    // `region` of the drawing: a slice of it when `slice`, else the whole page
    // from its top-left corner, white past its edges.
    std::optional<RgbImage> draw(int index, double scale, const PixelRegion& region, bool slice) {
        if (!page(index) || region.width < 1 || region.height < 1 || !std::isfinite(scale) ||
            scale <= 0 || static_cast<double>(region.width) * region.height > maxRenderPixels ||
            !isDrawable(index))
            return std::nullopt;
        try {
            if (!renderDevice) {
                SplashColor white = {255, 255, 255, 255};
                renderDevice =
                    std::make_unique<BoundedSplashDevice>(splashModeRGB8, 1, false, white);
                renderDevice->startDoc(poppler.get());
            }
            BoundedSplashDevice& device = *renderDevice;
            device.setSlicing(slice);
            ++(slice ? drawnRegions : drawings);
            Deadline deadline;
            if (slice)
                poppler->displayPageSlice(&device, index + 1, 72 * scale, 72 * scale, 0, true,
                                          false, false, region.x, region.y, region.width,
                                          region.height, Deadline::expired, &deadline);
            else
                poppler->displayPage(&device, index + 1, 72 * scale, 72 * scale, 0, true, false,
                                     false, Deadline::expired, &deadline);
            // Without its image the page would be read as a blank one.
            if (device.leftOutImages()) {
                const std::scoped_lock lock(leftOut->mutex);
                leftOut->pages.insert(index);
                return std::nullopt;
            }
            SplashBitmap* bitmap = device.getBitmap();
            RgbImage image;
            image.width = region.width;
            image.height = region.height;
            // Each byte is written once: the drawn rows as they are, white past them.
            const auto size = static_cast<std::size_t>(region.width) *
                              static_cast<std::size_t>(region.height) * 3;
            image.pixels.reserve(size);
            if (bitmap && bitmap->getDataPtr()) {
                const int rows = std::min(region.height, bitmap->getHeight());
                const int columns = std::min(region.width, bitmap->getWidth());
                for (int y = 0; y < rows; ++y) {
                    const auto* source = bitmap->getDataPtr() +
                                         static_cast<std::ptrdiff_t>(y) * bitmap->getRowSize();
                    image.pixels.insert(image.pixels.end(), source, source + columns * 3);
                    image.pixels.resize(image.pixels.size() +
                                            static_cast<std::size_t>(region.width - columns) * 3,
                                        255);
                }
            }
            image.pixels.resize(size, 255);
            // The drawing's pixels go: they would otherwise stay for as long as
            // the document is open, and the next drawing makes its own. The
            // device stays, with the fonts it loaded and the glyphs it drew,
            // which the page's next region and the next page draw again.
            const std::unique_ptr<SplashBitmap> drawn(device.takeBitmap());
            return image;
        } catch (...) {
            return std::nullopt;
        }
    }

    // Poppler's document of the bytes, and what it says of them.
    Impl(std::shared_ptr<const std::string> fileBytes, std::shared_ptr<LeftOutPages> shared)
        : bytes(std::move(fileBytes))
        , leftOut(std::move(shared)) {
        try {
            auto* stream = new MemStream(bytes->data(), 0, static_cast<Goffset>(bytes->size()),
                                         Object(objNull));
            poppler = std::make_unique<PDFDoc>(stream);
            if (poppler->isOk()) {
                status = OpenStatus::open;
                const auto pages = static_cast<std::size_t>(std::max(0, poppler->getNumPages()));
                drawable.resize(pages, 0);
            } else if (poppler->getErrorCode() == errEncrypted) {
                status = OpenStatus::locked;
            }
        } catch (...) {
            status = OpenStatus::unreadable;
        }
    }

    Page* page(int index) const {
        if (status != OpenStatus::open || index < 0 || index >= poppler->getNumPages())
            return nullptr;
        return poppler->getPage(index + 1);
    }

    const std::shared_ptr<qpdfobjects::Document>& objects() {
        if (!qpdfTried) {
            qpdfTried = true;
            qpdf = qpdfobjects::open(bytes);
        }
        return qpdf;
    }

    // The object layer's view of the page poppler holds at `index`: the same
    // object of the file, so that a page tree the two libraries walk
    // differently (or one qpdf cannot walk) still gives each page its own
    // dictionary. Page count and page order are poppler's alone.
    PdfObject qpdfPage(int index) {
        Page* held = page(index);
        if (!held)
            return {};
        const Ref ref = held->getRef();
        PdfObject dictionary = qpdfobjects::objectWithID(objects(), ref.num, ref.gen);
        return dictionary.isDictionary() ? dictionary : PdfObject{};
    }

    // Whether poppler may draw the page: the streams drawing it decodes fit
    // maxDrawnBytes. Poppler decodes a stream to its end however large it is,
    // and it reads pages only through here.
    bool isDrawable(int index) {
        if (index < 0 || static_cast<std::size_t>(index) >= drawable.size())
            return false;
        auto& known = drawable[static_cast<std::size_t>(index)];
        if (known == 0)
            known = streamsFit(index) ? 1 : -1;
        return known > 0;
    }

    bool streamsFit(int index) {
        Page* drawn = page(index);
        if (!drawn)
            return false;
        XRef* xref = poppler->getXRef();
        PageStreamWalk walk(xref);
        const Object dictionary = xref->fetch(drawn->getRef());
        if (dictionary.isDict())
            walk.visit(dictionary.dictLookupNF("Contents"), 0, true);
        if (Object* resources = drawn->getResourceDictObject())
            walk.visit(*resources, 0, false);
        const Object annotations = drawn->getAnnotsObject(xref);
        if (annotations.isArray())
            for (int i = 0; i < annotations.arrayGetLength(); ++i) {
                const Object annotation = annotations.arrayGet(i);
                if (annotation.isDict())
                    walk.visit(annotation.dictLookupNF("AP"), 1, true);
            }
        if (!walk.complete())
            return false;
        std::size_t left = maxDrawnBytes;
        int nesting = 0;
        for (auto& stream : walk.found) {
            const Cost cost = decodingCost(stream, left);
            if (cost.bytes > left)
                return false;
            left -= cost.bytes;
            // Forms are drawn inside the page's levels: counted together, at the most.
            nesting += cost.nesting;
            if (nesting > maxContentNesting)
                return false;
        }
        return true;
    }

    // What decoding the stream costs poppler, measured by decoding it as
    // poppler will, given up one byte past `limit`; content counts its inline
    // images too, and says how deep it nests. Costs measured in full are kept:
    // fonts and forms are shared by many pages.
    Cost decodingCost(PageStreamWalk::Found& found, std::size_t limit) {
        const Cost tooMuch{limit + 1, 0};
        const bool shared = found.ref != Ref::INVALID();
        const auto key = std::make_tuple(found.ref.num, found.ref.gen, found.content);
        if (shared)
            if (const auto known = decodingCosts.find(key); known != decodingCosts.end())
                return known->second;
        std::string content;
        std::size_t decoded = 0;
        try {
            Stream* stream = found.stream.getStream();
            stream->reset();
            unsigned char buffer[1 << 16];
            int count = 0;
            while (decoded <= limit && (count = stream->doGetChars(sizeof buffer, buffer)) > 0) {
                decoded += static_cast<std::size_t>(count);
                if (found.content && decoded <= limit)
                    content.append(reinterpret_cast<const char*>(buffer),
                                   static_cast<std::size_t>(count));
            }
            stream->close();
        } catch (...) {
            return tooMuch;
        }
        if (decoded > limit)
            return tooMuch;
        const double total = static_cast<double>(decoded) +
                             (found.content ? qpdfobjects::inlineImageBytes(content) : 0);
        if (total > static_cast<double>(limit))
            return tooMuch;
        const Cost cost{static_cast<std::size_t>(total), deepestNesting(content)};
        if (shared)
            decodingCosts.emplace(key, cost);
        return cost;
    }
};

PdfDocument::PdfDocument(std::unique_ptr<Impl> impl)
    : impl_(std::move(impl)) {}
PdfDocument::~PdfDocument() = default;
PdfDocument::PdfDocument(PdfDocument&&) noexcept = default;
PdfDocument& PdfDocument::operator=(PdfDocument&&) noexcept = default;

PdfDocument PdfDocument::openFile(const std::filesystem::path& path) {
    std::string bytes;
    try {
        bytes = readRegularFile(path, maxFileBytes);
    } catch (const FileError&) {
        // Read as no bytes at all: unreadable.
    }
    return openBytes(std::move(bytes));
}

PdfDocument PdfDocument::openBytes(std::string bytes) {
    initialisePoppler();
    auto shared = std::make_shared<const std::string>(std::move(bytes));
    auto leftOut = leftOutPagesOf(*shared);
    return PdfDocument(std::make_unique<Impl>(std::move(shared), std::move(leftOut)));
}

PdfDocument PdfDocument::reopened() const {
    return PdfDocument(std::make_unique<Impl>(impl_->bytes, impl_->leftOut));
}

OpenStatus PdfDocument::status() const {
    return impl_->status;
}

int PdfDocument::pageCount() const {
    return impl_->status == OpenStatus::open ? impl_->poppler->getNumPages() : 0;
}

bool PdfDocument::hasPage(int page) const {
    try {
        return impl_->page(page) != nullptr;
    } catch (...) {
        return false;
    }
}

Rect PdfDocument::mediaBox(int page) const {
    Page* p = impl_->page(page);
    if (!p)
        return {};
    const PDFRectangle* box = p->getMediaBox();
    return Rect{box->x1, box->y1, box->x2 - box->x1, box->y2 - box->y1}.standardized();
}

int PdfDocument::rotation(int page) const {
    Page* p = impl_->page(page);
    return p ? p->getRotate() : 0;
}

const PageText& PdfDocument::pageText(int page) const {
    static const PageText empty;
    Page* p = impl_->page(page);
    if (!p)
        return empty;
    auto& slot = impl_->text;
    if (impl_->textPage != page) {
        slot.reset();
        impl_->textPage = page;
    }
    if (!slot && !impl_->isDrawable(page))
        slot = PageText{};
    if (!slot) {
        try {
            if (!impl_->textDevice)
                impl_->textDevice = std::make_unique<ColourTextDevice>();
            auto& device = *impl_->textDevice;
            Deadline deadline;
            const int rotate = (360 - normalizedRotation(p->getRotate())) % 360;
            impl_->poppler->displayPage(&device, page + 1, 72, 72, rotate, true, false, false,
                                        Deadline::expired, &deadline);
            PDFRectangle box = *p->getMediaBox();
            if (box.x1 > box.x2)
                std::swap(box.x1, box.x2);
            if (box.y1 > box.y2)
                std::swap(box.y1, box.y2);
            slot = buildPageText(device, box);
            device.releasePage();
        } catch (...) {
            slot = PageText{};
        }
    }
    return *slot;
}

int PdfDocument::drawnPages() const {
    return impl_->drawings;
}

int PdfDocument::drawnRegions() const {
    return impl_->drawnRegions;
}

bool PdfDocument::leftOutImages(int page) const {
    const std::scoped_lock lock(impl_->leftOut->mutex);
    return impl_->leftOut->pages.contains(page);
}

bool PdfDocument::isReadable(int page) const {
    return impl_->page(page) != nullptr && impl_->isDrawable(page);
}

PdfObject PdfDocument::pageDictionary(int page) const {
    return impl_->qpdfPage(page);
}

bool PdfDocument::scanContents(int page, const OperatorHandler& handler) const {
    return qpdfobjects::scanContents(impl_->qpdfPage(page), handler);
}

std::optional<RgbImage> PdfDocument::render(int page, double scale, int pixelWidth,
                                            int pixelHeight) const {
    return impl_->draw(page, scale, {0, 0, pixelWidth, pixelHeight}, false);
}

std::optional<RgbImage> PdfDocument::renderRegion(int page, double scale,
                                                  const PixelRegion& region) const {
    if (region.x < 0 || region.y < 0)
        return std::nullopt;
    return impl_->draw(page, scale, region, true);
}

} // namespace vx::pdf
