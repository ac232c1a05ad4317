#pragma once

// A read-only view of one PDF object of an open document (dictionaries, arrays,
// names, numbers, strings, streams). Every accessor answers "nothing" for a
// value of the wrong type or a missing key instead of failing, since readers of
// PDF data take malformed objects as absent.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx::pdf {

class PdfObject {
public:
    struct Handle;

    PdfObject();
    explicit PdfObject(std::shared_ptr<const Handle> handle);
    ~PdfObject();
    PdfObject(const PdfObject&);
    PdfObject& operator=(const PdfObject&);
    PdfObject(PdfObject&&) noexcept;
    PdfObject& operator=(PdfObject&&) noexcept;

    bool isNull() const;
    bool isDictionary() const; // a stream is not a dictionary; see streamDictionary()
    bool isArray() const;
    bool isStream() const;
    bool isName() const;
    bool isNumber() const; // integer or real
    bool isInteger() const;
    bool isString() const;

    // A name without its slash.
    std::optional<std::string> name() const;
    std::optional<double> number() const;
    std::optional<std::int64_t> integer() const;
    // The raw bytes of a string object.
    std::optional<std::string> stringBytes() const;

    // Dictionary (or stream dictionary) lookups; the null object when absent.
    PdfObject get(std::string_view key) const;
    std::vector<std::string> keys() const;
    // Array access; count() is 0 for anything else.
    int count() const;
    PdfObject at(int index) const;

    PdfObject streamDictionary() const;
    // The decoded data of a stream; nothing when it cannot be decoded or when it
    // would exceed `limit` bytes.
    std::optional<std::string> streamData(std::size_t limit) const;

    const Handle* handle() const { return handle_.get(); }

private:
    std::shared_ptr<const Handle> handle_;
};

} // namespace vx::pdf
