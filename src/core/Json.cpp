/*
 * Turns JSON trees into checked values and back, and reports each failed read with the path of the
 * value at fault. A conversion throws a DecodingError with an empty or partial path, and each
 * caller on the way out adds its own key or index through rethrowUnder, so the full path is known
 * only at the outermost level. Text is bounded for nesting before it is parsed, and a tree is
 * searched for non-finite numbers before it is written.
 */
#include "core/Json.h"

#include <cmath>

namespace vx {

namespace {

// An index joins without a dot, a key with one: "rows" and "[2]" give "rows[2]", while "[2]" and
// "name" give "[2].name". An empty inner path leaves the outer one alone, with no trailing dot.
std::string joinPath(std::string_view outer, const std::string& inner) {
    if (inner.empty())
        return std::string(outer);
    if (inner.front() == '[')
        return std::string(outer) + inner;
    return std::string(outer) + "." + inner;
}

std::string describe(const std::string& path, const std::string& problem) {
    if (path.empty())
        return "The data could not be read: " + problem + ".";
    return "The data could not be read at \"" + path + "\": " + problem + ".";
}

// Walks the whole tree depth first, building the path on the way down, and throws at the first NaN
// or infinity. Only floating values need the test, since integers are finite.
void checkFinite(const Json& json, const std::string& path) {
    if (json.is_number_float()) {
        if (!std::isfinite(json.get<double>()))
            throw EncodingError("The value at \"" + path +
                                "\" is not a finite number and cannot be written.");
    } else if (json.is_object()) {
        for (const auto& [key, value] : json.items())
            checkFinite(value, path.empty() ? key : path + "." + key);
    } else if (json.is_array()) {
        for (std::size_t i = 0; i < json.size(); ++i)
            checkFinite(json[i], path + "[" + std::to_string(i) + "]");
    }
}

// nlohmann's parser recurses once per nesting level; bound it before parsing.
bool nestingWithin(std::string_view text, int limit) {
    // Brackets inside strings must not count, so quotes and backslash escapes are tracked. With a
    // limit of 2, "[[1]]" passes and "[[[" stops at the third bracket. Unbalanced closers are left
    // for the parser to reject.
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit)
                return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

} // namespace

// The base class is initialised first, so describe reads the path before it is moved into the
// field.
DecodingError::DecodingError(std::string path, const std::string& problem)
    : Error(describe(path, problem))
    , path_(std::move(path))
    , problem_(problem) {}

DecodingError DecodingError::under(std::string_view key) const {
    return DecodingError(joinPath(key, path_), problem_);
}

void to_json(Json& json, const Uuid& uuid) {
    json = uuid.text();
}

void from_json(const Json& json, Uuid& uuid) {
    if (!json.is_string())
        throw DecodingError("", "expected a UUID string");
    const auto parsed = Uuid::parse(json.get_ref<const std::string&>());
    if (!parsed)
        throw DecodingError("", "'" + json.get<std::string>() + "' is not a UUID");
    uuid = *parsed;
}

void to_json(Json& json, const Date& date) {
    json = date.secondsSinceReferenceDate;
}

void from_json(const Json& json, Date& date) {
    if (!json.is_number())
        throw DecodingError("", "expected a number of seconds");
    date.secondsSinceReferenceDate = json.get<double>();
}

namespace json {

namespace detail {

// A value that is not an object looks the same as a missing key; expectObject is what tells the
// two apart. The pointer refers into the given object and is valid only while that object is
// unchanged.
const Json* find(const Json& object, std::string_view key) {
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(std::string(key));
    return it == object.end() ? nullptr : &*it;
}

void typeMismatch(std::string_view expected) {
    throw DecodingError("", "expected " + std::string(expected));
}

std::int64_t checkedInteger(const Json& value, std::int64_t lowest, std::int64_t highest) {
    std::int64_t result = 0;
    // The library also reports unsigned values as integers, so they are excluded here and get
    // their own branch.
    if (value.is_number_integer() && !value.is_number_unsigned()) {
        result = value.get<std::int64_t>();
    } else if (value.is_number_unsigned()) {
        const auto unsignedValue = value.get<std::uint64_t>();
        // Compared as unsigned before the conversion, since a value above the signed range would
        // otherwise turn negative and could pass the last test.
        if (unsignedValue > static_cast<std::uint64_t>(highest))
            throw DecodingError("", "the number is out of range");
        result = static_cast<std::int64_t>(unsignedValue);
    } else if (value.is_number_float()) {
        const double number = value.get<double>();
        // Whole numbers written with a fraction part still read; the range test
        // comes before the conversion, which would be undefined outside it.
        if (!(number >= -9.2e18 && number <= 9.2e18) || std::trunc(number) != number)
            throw DecodingError("", "expected a whole number");
        result = static_cast<std::int64_t>(number);
    } else {
        typeMismatch("a whole number");
    }
    if (result < lowest || result > highest)
        throw DecodingError("", "the number is out of range");
    return result;
}

// Call it only inside a catch block: the bare throw needs a current exception. An error at "[3]"
// rethrown under "names" becomes "names[3]". Exceptions of other types pass through unchanged.
void rethrowUnder(std::string_view key) {
    try {
        throw;
    } catch (const DecodingError& error) {
        throw error.under(key);
    } catch (const Json::exception& error) {
        throw DecodingError(std::string(key), error.what());
    }
}

} // namespace detail

void expectObject(const Json& json, std::string_view what) {
    if (!json.is_object())
        throw DecodingError("", "expected " + std::string(what) + " object");
}

Json parse(std::string_view text) {
    if (!nestingWithin(text, maxNestingDepth))
        throw DecodingError("", "nested deeper than the limit json-max-nesting (" +
                                    std::to_string(maxNestingDepth) + ")");
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const Json::exception& error) {
        throw DecodingError("", std::string("not valid JSON (") + error.what() + ")");
    }
}

std::string dump(const Json& json, int indent) {
    // Must come first: the library writes NaN and infinity as null, which a reader would take for
    // an absent value. Invalid UTF-8 does not fail the write; it is replaced in the output.
    checkFinite(json, "");
    return json.dump(indent, ' ', false, Json::error_handler_t::replace);
}

} // namespace json

} // namespace vx
