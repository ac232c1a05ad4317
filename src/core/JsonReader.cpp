/*
 * Reads JSON straight from text in one forward pass, without building a tree, and checks the
 * grammar as it goes. A caller opens an object or array, then alternates nextKey or nextElement
 * with reading or skipping exactly one value until that call returns false, and ends with finish.
 * Nested containers share one position, one depth count and one flag for "no member read yet", so
 * this order matters. Input that the reader does not accept, whether malformed or merely outside
 * its number range, ends in a ReaderDeclined exception that carries no path or reason.
 */
#include "core/JsonReader.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <system_error>

#include "platform/text/Text.h"

namespace vx::json {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The bounds can be narrowed because some lead bytes allow only part of the usual range in the
// byte that follows.
bool isContinuation(unsigned char c, unsigned char lowest = 0x80, unsigned char highest = 0xBF) {
    return c >= lowest && c <= highest;
}

// The length of the well-formed UTF-8 sequence at `p` (lead byte 0x80 or above),
// or 0 when it is not one.
std::size_t utf8SequenceLength(const char* p, const char* end) {
    // Reads past the end give 0, which is no continuation byte, so a sequence cut off by the end
    // of the text is rejected without a separate length test.
    const auto at = [&](std::size_t i) -> unsigned char {
        return p + i < end ? static_cast<unsigned char>(p[i]) : static_cast<unsigned char>(0);
    };
    const unsigned char lead = at(0);
    if (lead >= 0xC2 && lead <= 0xDF)
        return isContinuation(at(1)) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        // After 0xE0 a second byte below 0xA0 would be an overlong form, and after 0xED one above
        // 0x9F would encode a surrogate. The four-byte case below likewise excludes overlong forms
        // after 0xF0 and values above U+10FFFF after 0xF4.
        const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
        const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
        return isContinuation(at(1), low, high) && isContinuation(at(2)) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
        const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
        return isContinuation(at(1), low, high) && isContinuation(at(2)) && isContinuation(at(3))
                   ? 4
                   : 0;
    }
    return 0;
}

} // namespace

// Throws, so code after a failed check can rely on the condition having held.
void Reader::decline() {
    throw ReaderDeclined{};
}

void Reader::expect(char c) {
    skipSpace();
    if (p_ == end_ || *p_ != c)
        decline();
    ++p_;
}

// Uses the same bound as the tree parser's entry point: 256 open containers are accepted and the
// next one declines. This also bounds the recursion in skipValue.
void Reader::enter() {
    if (++depth_ > maxNestingDepth)
        decline();
    first_ = true;
}

bool Reader::skipNull() {
    skipSpace();
    // Only the four letters are compared. In "nullx" the x stays unread and fails at the next
    // separator or at finish.
    if (end_ - p_ >= 4 && std::string_view(p_, 4) == "null") {
        p_ += 4;
        return true;
    }
    return false;
}

void Reader::beginObject() {
    expect('{');
    enter();
}

// Steps to the next member or consumes the closing bracket. A trailing comma as in "[1,]" is taken
// here, and the read that follows then meets the bracket and declines.
bool Reader::nextMember(char close) {
    skipSpace();
    if (p_ == end_)
        decline();
    if (*p_ == close) {
        ++p_;
        --depth_;
        // The container just closed was itself a member of the one around it, so the outer one now
        // needs a comma before its next member.
        first_ = false;
        return false;
    }
    if (!first_) {
        if (*p_ != ',')
            decline();
        ++p_;
    }
    first_ = false;
    return true;
}

bool Reader::nextKey(std::string_view& key) {
    if (!nextMember('}'))
        return false;
    expect('"');
    // Keys have their own buffer, so reading a string value does not overwrite the current key.
    // The view holds only until the next key is read, including one inside a nested object.
    key = scanString(keyScratch_);
    expect(':');
    return true;
}

void Reader::beginArray() {
    expect('[');
    enter();
}

bool Reader::nextElement() {
    return nextMember(']');
}

std::string Reader::readString() {
    return std::string(readStringView());
}

// The view may point into the shared scratch buffer, so use or copy it before the next string
// value is read; readString returns a copy.
std::string_view Reader::readStringView() {
    expect('"');
    return scanString(scratch_);
}

// Called past the opening quote; leaves the reader past the closing one. Text
// without escapes is viewed in place; escapes are decoded into `scratch`.
std::string_view Reader::scanString(std::string& scratch) {
    const char* start = p_;
    while (p_ != end_) {
        const auto c = static_cast<unsigned char>(*p_);
        if (c == '"') {
            const std::string_view text(start, static_cast<std::size_t>(p_ - start));
            ++p_;
            return text;
        }
        if (c == '\\')
            break;
        if (c < 0x20)
            decline();
        if (c < 0x80) {
            ++p_;
        } else {
            const std::size_t length = utf8SequenceLength(p_, end_);
            if (length == 0)
                decline();
            p_ += length;
        }
    }
    // Reached at the first backslash or at the end of the text. The part already checked is
    // copied, and decoding goes on from there; at the end of the text the loop is skipped and the
    // unclosed string declines.
    scratch.assign(start, p_);
    while (p_ != end_) {
        const auto c = static_cast<unsigned char>(*p_);
        if (c == '"') {
            ++p_;
            return scratch;
        }
        if (c == '\\') {
            ++p_;
            appendEscape(scratch);
        } else if (c < 0x20) {
            decline();
        } else if (c < 0x80) {
            scratch.push_back(static_cast<char>(c));
            ++p_;
        } else {
            const std::size_t length = utf8SequenceLength(p_, end_);
            if (length == 0)
                decline();
            scratch.append(p_, length);
            p_ += length;
        }
    }
    decline();
}

unsigned Reader::readHex4() {
    if (end_ - p_ < 4)
        decline();
    unsigned value = 0;
    for (int i = 0; i < 4; ++i, ++p_) {
        const char c = *p_;
        unsigned digit = 0;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<unsigned>(c - 'A' + 10);
        else
            decline();
        // Each digit shifts the earlier ones up by four bits: "00e9" ends as 14 * 16 + 9 = 233.
        value = value * 16 + digit;
    }
    return value;
}

// Called past the backslash.
void Reader::appendEscape(std::string& out) {
    if (p_ == end_)
        decline();
    const char c = *p_++;
    switch (c) {
    case '"':
    case '\\':
    case '/':
        out.push_back(c);
        return;
    case 'b':
        out.push_back('\b');
        return;
    case 'f':
        out.push_back('\f');
        return;
    case 'n':
        out.push_back('\n');
        return;
    case 'r':
        out.push_back('\r');
        return;
    case 't':
        out.push_back('\t');
        return;
    case 'u':
        break;
    default:
        decline();
    }
    unsigned codePoint = readHex4();
    if (codePoint >= 0xDC00 && codePoint <= 0xDFFF)
        decline(); // a low surrogate without its high half
    if (codePoint >= 0xD800 && codePoint <= 0xDBFF) {
        if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u')
            decline();
        p_ += 2;
        const unsigned low = readHex4();
        if (low < 0xDC00 || low > 0xDFFF)
            decline();
        // Each half supplies ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
        codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (low - 0xDC00);
    }
    text::appendUtf8(out, static_cast<char32_t>(codePoint));
}

Reader::Number Reader::scanNumber() {
    skipSpace();
    const char* start = p_;
    const bool negative = p_ != end_ && *p_ == '-';
    if (negative)
        ++p_;
    const char* digits = p_;
    if (p_ == end_)
        decline();
    // A leading zero ends the integer part. In "01" the 1 stays unread and makes a later step
    // decline.
    if (*p_ == '0') {
        ++p_;
    } else if (*p_ >= '1' && *p_ <= '9') {
        while (p_ != end_ && isDigit(*p_))
            ++p_;
    } else {
        decline();
    }
    const char* digitsEnd = p_;
    bool floating = false;
    if (p_ != end_ && *p_ == '.') {
        ++p_;
        if (p_ == end_ || !isDigit(*p_))
            decline();
        while (p_ != end_ && isDigit(*p_))
            ++p_;
        floating = true;
    }
    if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
        ++p_;
        if (p_ != end_ && (*p_ == '+' || *p_ == '-'))
            ++p_;
        if (p_ == end_ || !isDigit(*p_))
            decline();
        while (p_ != end_ && isDigit(*p_))
            ++p_;
        floating = true;
    }

    Number number;
    if (floating) {
        // Correctly rounded like the tree parser's strtod, but blind to the
        // locale; out of range (infinite or lost to zero) is left to the tree parser.
        const auto [end, error] = std::from_chars(start, p_, number.floating);
        if (error != std::errc() || end != p_)
            decline();
        number.kind = Number::Kind::floating;
        return number;
    }
    // An integer beyond 64 bits becomes a double in the tree parser: left to it.
    std::uint64_t magnitude = 0;
    for (const char* d = digits; d != digitsEnd; ++d) {
        const auto digit = static_cast<std::uint64_t>(*d - '0');
        // Tests before multiplying, so the sum cannot wrap. With 1844674407370955161 gathered so
        // far, a final 5 gives exactly the 64-bit maximum and is accepted, while a final 6
        // declines.
        if (magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / 10)
            decline();
        magnitude = magnitude * 10 + digit;
    }
    if (!negative) {
        number.kind = Number::Kind::unsignedInteger;
        number.unsignedInteger = magnitude;
        return number;
    }
    constexpr std::uint64_t lowestMagnitude = std::uint64_t{1} << 63;
    if (magnitude > lowestMagnitude)
        decline();
    number.kind = Number::Kind::integer;
    // The lowest 64-bit integer has no positive counterpart, so negating its magnitude would
    // overflow; it is returned as a constant instead.
    number.integer = magnitude == lowestMagnitude ? std::numeric_limits<std::int64_t>::lowest()
                                                  : -static_cast<std::int64_t>(magnitude);
    return number;
}

// Keeps the kind as written: 3 becomes an unsigned integer, -3 a signed one and 3.0 a double.
Json Reader::readNumber() {
    const Number number = scanNumber();
    switch (number.kind) {
    case Number::Kind::integer:
        return Json(number.integer);
    case Number::Kind::unsignedInteger:
        return Json(number.unsignedInteger);
    case Number::Kind::floating:
        break;
    }
    return Json(number.floating);
}

double Reader::readDouble() {
    const Number number = scanNumber();
    switch (number.kind) {
    // Whole numbers are accepted as doubles too; beyond 2^53 the conversion may round.
    case Number::Kind::integer:
        return static_cast<double>(number.integer);
    case Number::Kind::unsignedInteger:
        return static_cast<double>(number.unsignedInteger);
    case Number::Kind::floating:
        break;
    }
    return number.floating;
}

bool Reader::readBoolean() {
    skipSpace();
    if (end_ - p_ >= 4 && std::string_view(p_, 4) == "true") {
        p_ += 4;
        return true;
    }
    if (end_ - p_ >= 5 && std::string_view(p_, 5) == "false") {
        p_ += 5;
        return false;
    }
    decline();
}

// Skipped content is scanned by the same methods as content that is read, so a malformed value
// declines even under a key the caller ignores. String views obtained earlier may be overwritten.
void Reader::skipValue() {
    skipSpace();
    if (p_ == end_)
        decline();
    std::string_view key;
    switch (*p_) {
    case '{':
        beginObject();
        while (nextKey(key))
            skipValue();
        return;
    case '[':
        beginArray();
        while (nextElement())
            skipValue();
        return;
    case '"':
        readStringView();
        return;
    case 't':
    case 'f':
        readBoolean();
        return;
    case 'n':
        if (!skipNull())
            decline();
        return;
    default:
        // Whatever starts with none of the characters above must be a number, and scanNumber
        // declines if it is not.
        scanNumber();
        return;
    }
}

// Call it after the outermost value; without it, text following that value would go unnoticed.
void Reader::finish() {
    skipSpace();
    if (p_ != end_)
        decline();
}

} // namespace vx::json
