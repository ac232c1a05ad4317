/*
 * Turns qpdf objects into read-only PdfObject values and opens the documents they come from.
 * open() parses bytes held in memory, objectWithID() or wrap() gives a first PdfObject, and get(),
 * at() and streamDictionary() step from there to children through wrap(). A PdfObject shares
 * ownership of its document, so it stays usable after the Document it came from is dropped.
 * Exceptions thrown while reading end here as an empty result, because qpdf resolves objects
 * lazily and even a type test can meet damaged data.
 */
#include "platform/pdf/PdfObject.h"

#include <cmath>
#include <limits>
#include <stdexcept>

#include <qpdf/Pipeline.hh>

#include "platform/pdf/QpdfHandle.h"
#include "platform/pdf/QpdfObjects.h"

namespace vx::pdf {

namespace {

// Runs `read` on a copy of the handle's object, which is cheap because qpdf handles refer to
// shared data. A missing handle and a throwing read both give `fallback`, so callers cannot tell
// the two apart.
template <typename Result, typename Read>
Result guarded(const PdfObject::Handle* handle, Result fallback, Read read) {
    if (!handle)
        return fallback;
    try {
        QPDFObjectHandle object = handle->object;
        return read(object);
    } catch (...) {
        return fallback;
    }
}

} // namespace

// Without a handle the object reads as null: isNull() is true and the other type tests are false.
PdfObject::PdfObject() = default;
PdfObject::PdfObject(std::shared_ptr<const Handle> handle)
    : handle_(std::move(handle)) {}
PdfObject::~PdfObject() = default;
PdfObject::PdfObject(const PdfObject&) = default;
PdfObject& PdfObject::operator=(const PdfObject&) = default;
PdfObject::PdfObject(PdfObject&&) noexcept = default;
PdfObject& PdfObject::operator=(PdfObject&&) noexcept = default;

// The fallback is true here, unlike in the other tests, so an object that cannot be read counts as
// null.
bool PdfObject::isNull() const {
    return guarded(handle(), true, [](QPDFObjectHandle o) { return o.isNull(); });
}
bool PdfObject::isDictionary() const {
    return guarded(handle(), false, [](QPDFObjectHandle o) { return o.isDictionary(); });
}
bool PdfObject::isArray() const {
    return guarded(handle(), false, [](QPDFObjectHandle o) { return o.isArray(); });
}
bool PdfObject::isStream() const {
    return guarded(handle(), false, [](QPDFObjectHandle o) { return o.isStream(); });
}
bool PdfObject::isName() const {
    return guarded(handle(), false, [](QPDFObjectHandle o) { return o.isName(); });
}
bool PdfObject::isNumber() const {
    return guarded(handle(), false, [](QPDFObjectHandle o) { return o.isNumber(); });
}
bool PdfObject::isInteger() const {
    return guarded(handle(), false, [](QPDFObjectHandle o) { return o.isInteger(); });
}
bool PdfObject::isString() const {
    return guarded(handle(), false, [](QPDFObjectHandle o) { return o.isString(); });
}

std::optional<std::string> PdfObject::name() const {
    return guarded(handle(), std::optional<std::string>{},
                   [](QPDFObjectHandle o) -> std::optional<std::string> {
                       if (!o.isName())
                           return std::nullopt;
                       // qpdf returns names with their slash, so "/Type" becomes "Type". One slash
                       // at most is removed.
                       std::string n = o.getName();
                       if (!n.empty() && n.front() == '/')
                           n.erase(0, 1);
                       return n;
                   });
}

std::optional<double> PdfObject::number() const {
    return guarded(handle(), std::optional<double>{},
                   [](QPDFObjectHandle o) -> std::optional<double> {
                       if (!o.isNumber())
                           return std::nullopt;
                       const double value = o.getNumericValue();
                       if (!std::isfinite(value))
                           return std::nullopt;
                       return value;
                   });
}

std::optional<std::int64_t> PdfObject::integer() const {
    return guarded(handle(), std::optional<std::int64_t>{},
                   [](QPDFObjectHandle o) -> std::optional<std::int64_t> {
                       // A real such as 3.0 gives nothing here, though number() accepts it.
                       if (!o.isInteger())
                           return std::nullopt;
                       return static_cast<std::int64_t>(o.getIntValue());
                   });
}

std::optional<std::string> PdfObject::stringBytes() const {
    return guarded(handle(), std::optional<std::string>{},
                   [](QPDFObjectHandle o) -> std::optional<std::string> {
                       if (!o.isString())
                           return std::nullopt;
                       return o.getStringValue();
                   });
}

// Reads handle_ directly instead of through guarded(), since the child must be wrapped with the
// owning document as well as the object.
PdfObject PdfObject::get(std::string_view key) const {
    if (!handle_)
        return {};
    try {
        QPDFObjectHandle o = handle_->object;
        if (o.isStream())
            o = o.getDict();
        if (!o.isDictionary())
            return {};
        // Starts as all slashes and then overwrites everything after the first: for "Type", five
        // slashes become "/Type". Callers pass the key without its slash, or the lookup would be
        // for "//Type".
        std::string k(key.size() + 1, '/');
        key.copy(k.data() + 1, key.size());
        if (!o.hasKey(k))
            return {};
        return qpdfobjects::wrap(handle_->document, o.getKey(k));
    } catch (...) {
        return {};
    }
}

std::vector<std::string> PdfObject::keys() const {
    return guarded(handle(), std::vector<std::string>{}, [](QPDFObjectHandle o) {
        std::vector<std::string> out;
        if (o.isStream())
            o = o.getDict();
        if (!o.isDictionary())
            return out;
        // getKeys() returns a set, so the names come out sorted, not in file order.
        for (const auto& key : o.getKeys())
            out.push_back(!key.empty() && key.front() == '/' ? key.substr(1) : key);
        return out;
    });
}

int PdfObject::count() const {
    return guarded(handle(), 0, [](QPDFObjectHandle o) {
        return o.isArray() ? static_cast<int>(o.getArrayNItems()) : 0;
    });
}

PdfObject PdfObject::at(int index) const {
    if (!handle_ || index < 0)
        return {};
    try {
        QPDFObjectHandle o = handle_->object;
        // With three items, indexes 0 to 2 are valid and 3 gives the null object.
        if (!o.isArray() || index >= o.getArrayNItems())
            return {};
        return qpdfobjects::wrap(handle_->document, o.getArrayItem(index));
    } catch (...) {
        return {};
    }
}

PdfObject PdfObject::streamDictionary() const {
    if (!handle_)
        return {};
    try {
        QPDFObjectHandle object = handle_->object;
        if (!object.isStream())
            return {};
        return qpdfobjects::wrap(handle_->document, object.getDict());
    } catch (...) {
        return {};
    }
}

// The limit is inclusive. With a limit of 10 and 8 bytes held, a write of 5 finds room for 2,
// stores those and throws. Whether that surfaces as an exception or as a false return, the result
// is nothing, never the truncated bytes.
std::optional<std::string> PdfObject::streamData(std::size_t limit) const {
    if (!handle_)
        return std::nullopt;
    try {
        QPDFObjectHandle o = handle_->object;
        if (!o.isStream())
            return std::nullopt;
        LimitedBuffer buffer(limit);
        bool attempted = false;
        if (!o.pipeStreamData(&buffer, &attempted, 0, qpdf_dl_generalized, true, false))
            return std::nullopt;
        // A member of a local is not moved implicitly, so without std::move the whole buffer would
        // be copied.
        return std::move(buffer.bytes);
    } catch (...) {
        return std::nullopt;
    }
}

namespace qpdfobjects {

// qpdf reads its input lazily and does not copy memory files, so the bytes live
// beside the document for as long as any object of it does.
struct Holder {
    // Declared before `document` so that it is destroyed after it: the QPDF never outlives the
    // bytes it reads.
    std::shared_ptr<const std::string> bytes;
    QPDF document;
};

std::shared_ptr<Document> open(std::shared_ptr<const std::string> bytes) {
    try {
        auto holder = std::make_shared<Holder>();
        holder->bytes = std::move(bytes);
        // Must precede processMemoryFile(), which can already warn while parsing.
        holder->document.setSuppressWarnings(true);
        // Takes the pointer from holder->bytes, as the parameter has been moved from by now.
        holder->document.processMemoryFile("document", holder->bytes->data(),
                                           holder->bytes->size());
        auto document = std::make_shared<Document>();
        // Aliasing pointer: it points at the QPDF but owns the whole Holder, so a copy kept in a
        // PdfObject keeps the bytes alive too.
        document->qpdf = std::shared_ptr<QPDF>(holder, &holder->document);
        return document;
    } catch (...) {
        return nullptr;
    }
}

// Object number 0 is reserved for the head of the free list, so valid numbers start at 1, while
// generation 0 is the usual one.
PdfObject objectWithID(const std::shared_ptr<Document>& document, int number, int generation) {
    if (!document || number < 1 || generation < 0)
        return {};
    try {
        return wrap(document->qpdf, document->qpdf->getObjectByID(number, generation));
    } catch (...) {
        return {};
    }
}

PdfObject wrap(const std::shared_ptr<QPDF>& document, QPDFObjectHandle object) {
    auto handle = std::make_shared<PdfObject::Handle>();
    handle->document = document;
    handle->object = std::move(object);
    return PdfObject(std::move(handle));
}

} // namespace qpdfobjects

} // namespace vx::pdf
