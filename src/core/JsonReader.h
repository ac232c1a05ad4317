#pragma once

// A pull reader of JSON text, for decoders that fill a record straight from the
// text instead of building a tree first (the tree costs most of the time when
// large stored files are read).
//
// It reads a strict subset of what json::parse reads and gives the same values
// for it: strings are checked UTF-8 with every escape decoded, numbers are
// signed, unsigned or floating exactly as json::parse holds them, and nesting is
// bounded by json::maxNestingDepth. Anything else (a byte-order mark, an integer
// beyond 64 bits, a number too large or too small for a double, bytes after the
// value, any fault at all) makes it throw json::ReaderDeclined. A decoder built on
// it then leaves the text to json::parse, which reads it or reports the fault.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/Json.h"

namespace vx::json {

// The text is not in the reader's subset or not in the shape the decoder expects.
struct ReaderDeclined {};

class Reader {
public:
    explicit Reader(std::string_view text)
        : p_(text.data())
        , end_(text.data() + text.size()) {}

    [[noreturn]] static void decline();

    // Consumes a null when one comes next.
    bool skipNull();

    // An object is read as: beginObject, then nextKey and the key's value until
    // nextKey gives false (past the closing brace).
    void beginObject();
    // The view lasts until the next call on the reader.
    bool nextKey(std::string_view& key);

    // An array is read as: beginArray, then nextElement and one value until it gives false.
    void beginArray();
    bool nextElement();

    std::string readString();
    // The view lasts until the next call on the reader.
    std::string_view readStringView();
    // A number value (signed, unsigned or floating), as json::parse gives it.
    Json readNumber();
    // The number as a double, as Json::get<double> gives it.
    double readDouble();
    bool readBoolean();

    // Reads and checks any value, and drops it.
    void skipValue();
    // Only white space may follow the value.
    void finish();

private:
    void skipSpace() {
        while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t'))
            ++p_;
    }
    void expect(char c);
    void enter();
    // Past the closing bracket (false), or at the next member, past its comma.
    bool nextMember(char close);
    std::string_view scanString(std::string& scratch);
    void appendEscape(std::string& out);
    unsigned readHex4();

    struct Number {
        enum class Kind { integer, unsignedInteger, floating } kind = Kind::integer;
        std::int64_t integer = 0;
        std::uint64_t unsignedInteger = 0;
        double floating = 0;
    };
    Number scanNumber();

    const char* p_;
    const char* end_;
    int depth_ = 0;
    // True right after an opening bracket, before its first member.
    bool first_ = false;
    std::string scratch_;
    std::string keyScratch_;
};

} // namespace vx::json
