/*
 * Adds up how many bytes the inline images in a piece of decoded content declare, going by their
 * dictionaries and not by the data present. A cheap text search first rules out content that holds
 * no BI token; the rest is tokenised, with the entries between BI and ID read as key and value
 * pairs and the image's size added at ID.
 */
#include "platform/pdf/QpdfObjects.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include <qpdf/BufferInputSource.hh>
#include <qpdf/QPDFTokenizer.hh>

namespace vx::pdf::qpdfobjects {

namespace {

// Compares names with their slash, as the tokenizer returns them, in both the short inline and the
// full spelling. Indexed counts as 1 because a sample is one palette index.
double componentsOf(const std::string& colourSpace) {
    if (colourSpace == "/G" || colourSpace == "/DeviceGray" || colourSpace == "/I" ||
        colourSpace == "/Indexed")
        return 1;
    if (colourSpace == "/RGB" || colourSpace == "/DeviceRGB")
        return 3;
    return 4; // CMYK, or a named space: counted at the most
}

// Whether the byte parts tokens: white space (NUL is white space in PDF) or a
// delimiter.
bool endsToken(char c) {
    // The length 15 is the five white-space bytes plus the ten delimiters and must change along
    // with the literal.
    return std::string_view(" \t\n\f\r()<>[]{}/%", 15).find(c) != std::string_view::npos ||
           c == '\0';
}

// Whether "BI" stands in the content as a token of its own somewhere: only
// then can the content begin an inline image. Text that merely holds the
// letters ("BILL", "BIC") is not tokenised.
bool mayBeginImage(const std::string& content) {
    // The tests for the start and end of the content come first, so neither neighbour is read out
    // of bounds. "q BI/W 1" matches, between a space and a slash.
    for (auto at = content.find("BI"); at != std::string::npos; at = content.find("BI", at + 1))
        if ((at == 0 || endsToken(content[at - 1])) &&
            (at + 2 == content.size() || endsToken(content[at + 2])))
            return true;
    return false;
}

} // namespace

double inlineImageBytes(const std::string& content) {
    if (!mayBeginImage(content))
        return 0;
    auto input = std::make_shared<BufferInputSource>("content", content);
    QPDFTokenizer tokenizer;
    tokenizer.allowEOF();
    double total = 0;
    bool inImage = false;
    std::string key;
    // An image that leaves out its depth or colour space is counted at 8 bits and 4 components;
    // one without a width or height adds nothing.
    double width = 0, height = 0, bits = 8, components = 4;
    for (;;) {
        const QPDFTokenizer::Token token = tokenizer.readToken(input, "content", true);
        const auto type = token.getType();
        if (type == QPDFTokenizer::tt_eof || type == QPDFTokenizer::tt_bad)
            break;
        if (type == QPDFTokenizer::tt_space || type == QPDFTokenizer::tt_comment)
            continue;
        // Restores the defaults so that nothing carries over from the image before.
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
            // Rows are padded to whole bytes, so rounding comes before multiplying by the height.
            // A 10 by 4 RGB image at 8 bits gives 30 * 4 = 120; a 10 by 2 mask gives 2 * 2 = 4.
            total += std::ceil(width * components * bits / 8) * height;
            inImage = false;
            tokenizer.expectInlineImage(input);
            if (tokenizer.readToken(input, "content", true).getType() !=
                QPDFTokenizer::tt_inline_image)
                break;
            continue;
        }
        // A name is a key only when none is pending; in "/CS /RGB" the second name falls through
        // as the value.
        if (key.empty() && type == QPDFTokenizer::tt_name) {
            key = token.getValue();
            continue;
        }
        const std::string& value = token.getValue();
        const double number =
            type == QPDFTokenizer::tt_integer ? std::strtod(value.c_str(), nullptr) : 0;
        // Entries apply in the order written, so a later one overrides what an earlier one set.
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
    // Bad tokens and unfinished images end the loop early, and what was counted before them is
    // still returned.
    return total;
}

} // namespace vx::pdf::qpdfobjects
