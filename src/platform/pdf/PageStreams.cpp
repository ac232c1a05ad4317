#include "platform/pdf/QpdfObjects.h"

#include <cmath>
#include <set>
#include <stdexcept>
#include <string>

#include <qpdf/BufferInputSource.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFTokenizer.hh>

#include "platform/pdf/QpdfHandle.h"

namespace vx::pdf::qpdfobjects {

namespace {

// Past this many dictionaries, arrays and streams a page's resources are not
// walked to their end, and the page counts as past the limit.
constexpr int maxVisited = 100'000;
constexpr int maxDepth = 64;

// Counts decoded bytes, keeping them only when asked to, and gives up past
// the limit. qpdf reports what a pipeline throws as a damaged stream, so
// passing the limit is also remembered here.
class CountingLimit : public Pipeline {
public:
    CountingLimit(std::size_t limit, bool keep)
        : Pipeline("counting limit", nullptr)
        , limit_(limit)
        , keep_(keep) {}
    void write(unsigned char const* data, size_t length) override {
        if (length > limit_ - count_) {
            passed_ = true;
            throw std::length_error("stream decodes past the limit");
        }
        count_ += length;
        if (keep_)
            bytes_.append(reinterpret_cast<const char*>(data), length);
    }
    void finish() override {}
    std::size_t count() const { return count_; }
    bool passedLimit() const { return passed_; }
    const std::string& bytes() const { return bytes_; }

private:
    std::size_t limit_;
    bool keep_;
    std::size_t count_ = 0;
    bool passed_ = false;
    std::string bytes_;
};

double componentsOf(const std::string& colourSpace) {
    if (colourSpace == "/G" || colourSpace == "/DeviceGray" || colourSpace == "/I" ||
        colourSpace == "/Indexed")
        return 1;
    if (colourSpace == "/RGB" || colourSpace == "/DeviceRGB")
        return 3;
    return 4; // CMYK, or a named space: counted at the most
}

// The bytes poppler steps through for the inline images of decoded content:
// each image's declared rows times its declared row length, however little
// data the content really holds (it counts them out one by one).
double inlineImageBytes(const std::string& content) {
    if (content.find("BI") == std::string::npos)
        return 0;
    auto input = std::make_shared<BufferInputSource>("content", content);
    QPDFTokenizer tokenizer;
    tokenizer.allowEOF();
    double total = 0;
    bool inImage = false;
    std::string key;
    double width = 0, height = 0, bits = 8, components = 4;
    for (;;) {
        const QPDFTokenizer::Token token = tokenizer.readToken(input, "content", true);
        const auto type = token.getType();
        if (type == QPDFTokenizer::tt_eof || type == QPDFTokenizer::tt_bad)
            break;
        if (type == QPDFTokenizer::tt_space || type == QPDFTokenizer::tt_comment)
            continue;
        if (type == QPDFTokenizer::tt_word && token.getValue() == "BI") {
            inImage = true;
            key.clear();
            width = height = 0;
            bits = 8;
            components = 4;
            continue;
        }
        if (!inImage)
            continue;
        if (type == QPDFTokenizer::tt_word && token.getValue() == "ID") {
            total += std::ceil(width * components * bits / 8) * height;
            inImage = false;
            tokenizer.expectInlineImage(input);
            if (tokenizer.readToken(input, "content", true).getType() !=
                QPDFTokenizer::tt_inline_image)
                break;
            continue;
        }
        if (key.empty() && type == QPDFTokenizer::tt_name) {
            key = token.getValue();
            continue;
        }
        const std::string& value = token.getValue();
        const double number =
            type == QPDFTokenizer::tt_integer ? std::strtod(value.c_str(), nullptr) : 0;
        if (key == "/W" || key == "/Width")
            width = number;
        else if (key == "/H" || key == "/Height")
            height = number;
        else if (key == "/BPC" || key == "/BitsPerComponent")
            bits = number;
        else if (key == "/CS" || key == "/ColorSpace")
            components = componentsOf(value);
        else if ((key == "/IM" || key == "/ImageMask") && value == "true")
            components = 1, bits = 1;
        key.clear();
    }
    return total;
}

class Walk {
public:
    Walk(Document& document, std::size_t limit)
        : document_(document)
        , left_(limit) {}

    bool within() const { return within_; }

    // `content`: a stream reached here is drawn as page content (the page's
    // own, a Type3 glyph or an annotation's appearance).
    void visit(QPDFObjectHandle object, int depth, bool content = false) {
        // Numbers, names and strings lead nowhere; only containers count
        // towards the walk's bound (a font's widths are thousands of numbers).
        if (!within_ || object.isScalar())
            return;
        if (depth > maxDepth || ++visited_ > maxVisited) {
            within_ = false;
            return;
        }
        if (object.isIndirect() && !seen_.insert(object.getObjGen()).second)
            return;
        if (object.isStream()) {
            QPDFObjectHandle dictionary = object.getDict();
            // Images are decoded only where they are drawn, which checks their
            // declared size first; their masks and colour spaces are walked.
            if (!dictionary.getKey("/Subtype").isNameAndEquals("/Image"))
                spend(object, content || isContent(dictionary));
            visitEntries(dictionary, depth);
            return;
        }
        visitEntries(object, depth, content);
    }

    void visitEntries(QPDFObjectHandle object, int depth, bool content = false) {
        if (object.isArray()) {
            for (const auto& item : object.aitems()) {
                visit(item, depth + 1, content);
                if (!within_)
                    return;
            }
        } else if (object.isDictionary()) {
            for (const auto& [key, value] : object.ditems()) {
                // Links back up the page tree, to other pages or to actions
                // lead away from what this page draws.
                if (key == "/Parent" || key == "/P" || key == "/Dest" || key == "/A" ||
                    key == "/Next" || key == "/Popup")
                    continue;
                visit(value, depth + 1, content || key == "/CharProcs");
                if (!within_)
                    return;
            }
        }
    }

private:
    static bool isContent(QPDFObjectHandle dictionary) {
        return dictionary.getKey("/Subtype").isNameAndEquals("/Form") ||
               dictionary.getKey("/PatternType").isInteger();
    }

    // Content counts for its decoded bytes and for the bytes of its inline
    // images; other streams for their decoded bytes.
    void spend(QPDFObjectHandle stream, bool content) {
        const QPDFObjGen id = stream.getObjGen();
        auto known = document_.decodedSizes.find(id);
        std::size_t size = 0;
        if (known != document_.decodedSizes.end()) {
            size = known->second;
        } else {
            CountingLimit counter(left_, content);
            try {
                bool attempted = false;
                stream.pipeStreamData(&counter, &attempted, 0, qpdf_dl_generalized, true, false);
            } catch (...) {
                // A damaged stream counts for what decoded before it broke.
            }
            if (counter.passedLimit()) {
                within_ = false;
                return;
            }
            const double cost = static_cast<double>(counter.count()) +
                                (content ? inlineImageBytes(counter.bytes()) : 0);
            if (cost > static_cast<double>(left_)) {
                within_ = false;
                return;
            }
            size = static_cast<std::size_t>(cost);
            if (stream.isIndirect())
                document_.decodedSizes.emplace(id, size);
        }
        if (size > left_) {
            within_ = false;
            return;
        }
        left_ -= size;
    }

    Document& document_;
    std::size_t left_;
    std::set<QPDFObjGen> seen_;
    int visited_ = 0;
    bool within_ = true;
};

} // namespace

bool pageStreamsWithin(const std::shared_ptr<Document>& document, int index, std::size_t limit) {
    if (!document || index < 0)
        return false;
    try {
        const auto& pages = document->qpdf->getAllPages();
        if (static_cast<std::size_t>(index) >= pages.size())
            return false;
        QPDFPageObjectHelper page(pages[static_cast<std::size_t>(index)]);
        Walk walk(*document, limit);
        walk.visit(page.getObjectHandle().getKey("/Contents"), 0, true);
        walk.visit(page.getAttribute("/Resources", false), 0);
        QPDFObjectHandle annotations = page.getObjectHandle().getKey("/Annots");
        if (annotations.isArray())
            for (auto annotation : annotations.aitems())
                if (annotation.isDictionary())
                    walk.visit(annotation.getKey("/AP"), 1, true);
        return walk.within();
    } catch (...) {
        return false;
    }
}

} // namespace vx::pdf::qpdfobjects
