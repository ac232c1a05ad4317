/*
 * Turns a page's content into a series of operator calls. The page's streams are decoded into one
 * buffer, tokenised, and their operands gathered on an OperandStack until an operator word
 * arrives; the handler then pops what it wants and the rest is discarded. Arrays are built on a
 * separate stack and become an operand when they close. The handler runs while the scan is still
 * going, so a false result can follow calls that have already been made.
 */
#include "platform/pdf/ContentStream.h"

#include <cmath>

#include <qpdf/BufferInputSource.hh>
#include <qpdf/QPDFTokenizer.hh>

#include "platform/pdf/QpdfHandle.h"
#include "platform/pdf/QpdfObjects.h"

namespace vx::pdf {

// Accepts integers and reals alike. An empty stack and a top operand of another kind both give
// nullopt.
std::optional<double> OperandStack::popNumber() {
    if (operands_.empty() || !operands_.back().isNumber())
        return std::nullopt;
    const double value = operands_.back().number;
    operands_.pop_back();
    return value;
}

// Stricter than popNumber: a real such as 3.0 is refused even though its value is whole. The
// result stays a double, so a caller that needs an int must check the range before converting.
std::optional<double> OperandStack::popInteger() {
    if (operands_.empty() || operands_.back().kind != ContentOperand::Kind::integer)
        return std::nullopt;
    const double value = operands_.back().number;
    operands_.pop_back();
    return value;
}

std::optional<std::string> OperandStack::popName() {
    if (operands_.empty() || operands_.back().kind != ContentOperand::Kind::name)
        return std::nullopt;
    // The text is moved out first because pop_back destroys the operand that holds it.
    std::string value = std::move(operands_.back().text);
    operands_.pop_back();
    return value;
}

std::optional<std::string> OperandStack::popString() {
    if (operands_.empty() || operands_.back().kind != ContentOperand::Kind::string)
        return std::nullopt;
    std::string value = std::move(operands_.back().text);
    operands_.pop_back();
    return value;
}

// The elements come back in the order they were written, unlike operands, which pop last first.
std::optional<std::vector<ContentOperand>> OperandStack::popArray() {
    if (operands_.empty() || operands_.back().kind != ContentOperand::Kind::array)
        return std::nullopt;
    std::vector<ContentOperand> value = std::move(operands_.back().elements);
    operands_.pop_back();
    return value;
}

// No typed pop accepts an operand of kind other, so this is how a handler steps past a dictionary
// or a boolean.
bool OperandStack::drop() {
    if (operands_.empty())
        return false;
    operands_.pop_back();
    return true;
}

namespace qpdfobjects {

namespace {

// Containers nested deeper than this in a content stream are read as one
// opaque operand; operands piling up beyond the count are dropped.
constexpr int maxNesting = 32;
constexpr std::size_t maxOperands = 4096;
// Applies to one array at a time: elements past it are ignored, while the array itself is still
// delivered.
constexpr std::size_t maxArrayElements = 100000;

// Joins the page's content, which may be one stream or an array of them. `complete` turns false
// when a stream fails to decode; the text gathered up to then is still returned.
std::string readContents(QPDFObjectHandle page, bool& complete) {
    std::string data;
    complete = true;
    QPDFObjectHandle contents = page.getKey("/Contents");
    std::vector<QPDFObjectHandle> streams;
    if (contents.isArray()) {
        for (int i = 0; i < contents.getArrayNItems(); ++i)
            streams.push_back(contents.getArrayItem(i));
    } else {
        streams.push_back(contents);
    }
    for (auto& stream : streams) {
        // Entries that are not streams are passed over without clearing `complete`, so a page with
        // no /Contents reads as empty and complete.
        if (!stream.isStream())
            continue;
        // What decodes before a damaged or oversized stream gives up is read.
        LimitedBuffer buffer(maxContentBytes - data.size());
        bool decoded = false;
        // A false return and an exception are treated alike: both mark the stream as not decoded.
        try {
            bool attempted = false;
            decoded =
                stream.pipeStreamData(&buffer, &attempted, 0, qpdf_dl_generalized, true, false);
        } catch (...) {
            decoded = false;
        }
        data += buffer.bytes;
        if (!decoded) {
            complete = false;
            // Later streams are not read, since their operators would run without the state the
            // lost part should have set up.
            break;
        }
        // Keeps the last token of one stream apart from the first of the next: "Q" followed by "q"
        // must not become the single word "Qq".
        data += '\n';
    }
    return data;
}

// Converts a single token that is neither a container nor an operator. Token types without a case
// of their own, such as braces, still yield an operand of kind other, so the positions of their
// neighbours hold.
ContentOperand fromToken(const QPDFTokenizer::Token& token) {
    ContentOperand operand;
    switch (token.getType()) {
    case QPDFTokenizer::tt_integer: {
        operand.kind = ContentOperand::Kind::integer;
        operand.number = std::strtod(token.getValue().c_str(), nullptr);
        break;
    }
    case QPDFTokenizer::tt_real: {
        operand.kind = ContentOperand::Kind::real;
        operand.number = std::strtod(token.getValue().c_str(), nullptr);
        break;
    }
    case QPDFTokenizer::tt_name: {
        operand.kind = ContentOperand::Kind::name;
        operand.text = token.getValue();
        // The tokenizer keeps the slash in a name's value, so "/F1" is stored as "F1".
        if (!operand.text.empty() && operand.text.front() == '/')
            operand.text.erase(0, 1);
        break;
    }
    case QPDFTokenizer::tt_string:
        operand.kind = ContentOperand::Kind::string;
        operand.text = token.getValue();
        break;
    default:
        operand.kind = ContentOperand::Kind::other;
        break;
    }
    // A number with several hundred digits overflows strtod to infinity. Marking it as other keeps
    // its place on the stack but stops popNumber from handing out an infinite value.
    if (operand.isNumber() && !std::isfinite(operand.number))
        operand.kind = ContentOperand::Kind::other;
    return operand;
}

} // namespace

// Returns true when the content was decoded and tokenised to its end. A null page handle, a bad
// token, an unfinished inline image or an exception, including one thrown by the handler, gives
// false.
bool scanContents(const PdfObject& page, const OperatorHandler& handler) {
    if (!page.handle())
        return false;
    bool complete = true;
    std::string data;
    try {
        data = readContents(page.handle()->object, complete);
    } catch (...) {
        return false;
    }
    auto input = std::make_shared<BufferInputSource>("contents", data);
    QPDFTokenizer tokenizer;
    // Makes the end of the data arrive as a tt_eof token, which is what ends the loop below.
    tokenizer.allowEOF();
    OperandStack operands;
    // Containers under construction: the innermost last. Dictionaries collect
    // nothing and become one opaque operand.
    std::vector<ContentOperand> open;
    // Counts the containers open inside a skipped one; zero means that tokens are being collected
    // normally.
    int opaqueDepth = 0;
    try {
        for (;;) {
            QPDFTokenizer::Token token = tokenizer.readToken(input, "content", true);
            const auto type = token.getType();
            if (type == QPDFTokenizer::tt_eof)
                break;
            if (type == QPDFTokenizer::tt_bad)
                return false;
            if (type == QPDFTokenizer::tt_space || type == QPDFTokenizer::tt_comment)
                continue;
            // Inside an opaque container only the nesting is tracked, so words in it never reach
            // the handler. For "<< /A [1 2] >>" the depth goes 1, 2, 1, 0, and at 0 a single
            // operand of kind other is stored.
            if (opaqueDepth > 0) {
                if (type == QPDFTokenizer::tt_array_open || type == QPDFTokenizer::tt_dict_open)
                    ++opaqueDepth;
                else if (type == QPDFTokenizer::tt_array_close ||
                         type == QPDFTokenizer::tt_dict_close)
                    --opaqueDepth;
                if (opaqueDepth == 0) {
                    ContentOperand opaque;
                    if (open.empty()) {
                        if (operands.size() < maxOperands)
                            operands.push(std::move(opaque));
                    } else if (open.back().elements.size() < maxArrayElements) {
                        open.back().elements.push_back(std::move(opaque));
                    }
                }
                continue;
            }
            // With 32 arrays already open, one more is skipped as opaque, which bounds how deeply
            // ContentOperand values nest.
            if (type == QPDFTokenizer::tt_dict_open ||
                (type == QPDFTokenizer::tt_array_open &&
                 open.size() >= static_cast<std::size_t>(maxNesting))) {
                opaqueDepth = 1;
                continue;
            }
            if (type == QPDFTokenizer::tt_array_open) {
                ContentOperand array;
                array.kind = ContentOperand::Kind::array;
                open.push_back(std::move(array));
                continue;
            }
            // The finished array moves into its parent, or onto the operand stack if it was
            // outermost. In "[1 [2] 3]" the first bracket to close makes the inner array the
            // second element of the outer one. A close with nothing open is ignored.
            if (type == QPDFTokenizer::tt_array_close || type == QPDFTokenizer::tt_dict_close) {
                if (open.empty())
                    continue;
                ContentOperand done = std::move(open.back());
                open.pop_back();
                if (open.empty()) {
                    if (operands.size() < maxOperands)
                        operands.push(std::move(done));
                } else if (open.back().elements.size() < maxArrayElements) {
                    open.back().elements.push_back(std::move(done));
                }
                continue;
            }
            if (type == QPDFTokenizer::tt_word) {
                // An operator inside an unfinished array: the array was malformed.
                open.clear();
                const std::string& op = token.getValue();
                // Raw image bytes follow ID and would be misread as tokens, so the tokenizer is
                // told to take them as one inline image. The handler is not called for ID, and the
                // image's dictionary entries are cleared from the stack.
                if (op == "ID") {
                    tokenizer.expectInlineImage(input);
                    QPDFTokenizer::Token image = tokenizer.readToken(input, "content", true);
                    if (image.getType() != QPDFTokenizer::tt_inline_image)
                        return false;
                    operands.clear();
                    continue;
                }
                // These are values, although the tokenizer reports them as words. Passing them to
                // the handler would also clear the operands gathered before them.
                if (op == "true" || op == "false" || op == "null") {
                    if (operands.size() < maxOperands)
                        operands.push(ContentOperand{});
                    continue;
                }
                // `op` views the token's own string, so a handler that needs the name after it
                // returns must copy it.
                handler(op, operands);
                operands.clear();
                continue;
            }
            ContentOperand operand = fromToken(token);
            if (open.empty()) {
                if (operands.size() < maxOperands)
                    operands.push(std::move(operand));
            } else if (open.back().elements.size() < maxArrayElements) {
                open.back().elements.push_back(std::move(operand));
            }
        }
    } catch (...) {
        return false;
    }
    // False here means the operators of a partly decoded page were delivered, but some of its
    // content was not read.
    return complete;
}

} // namespace qpdfobjects

} // namespace vx::pdf
