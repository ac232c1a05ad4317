#pragma once

// The model's JSON conventions, in one place:
// - every value is an object whose keys are its field names, in field order;
// - an absent optional field is left out (never written as null), and a reader
//   takes a missing key or a null as absent;
// - readers ignore keys they do not know;
// - enumerations are written as their raw strings, and an unknown string fails the read;
// - UUIDs are their upper-case 36-character text; dates are seconds since 2001-01-01 UTC;
// - a number that is not finite cannot be written.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/base/Date.h"
#include "platform/base/Error.h"
#include "platform/base/Uuid.h"

namespace vx {

using Json = nlohmann::ordered_json;

// A stored value could not be read; the message names the key path.
class DecodingError : public Error {
public:
    DecodingError(std::string path, const std::string& problem);
    const std::string& path() const { return path_; }
    std::string problem() const { return problem_; }
    // The same error one level further out, under `key`.
    DecodingError under(std::string_view key) const;

private:
    std::string path_;
    std::string problem_;
};

// A value could not be written (for example a number that is not finite).
class EncodingError : public Error {
public:
    using Error::Error;
};

// ---- Enumerations ----------------------------------------------------------

template <typename E> struct EnumEntry {
    E value;
    std::string_view raw;
};

// Specialise with `static constexpr std::array<EnumEntry<E>, N> entries`, in
// declaration order.
template <typename E> struct EnumTraits;

template <typename E>
concept RawEnum = requires {
    EnumTraits<E>::entries;
};

template <RawEnum E> constexpr std::string_view toRaw(E value) {
    for (const auto& entry : EnumTraits<E>::entries) {
        if (entry.value == value)
            return entry.raw;
    }
    return {};
}

template <RawEnum E> constexpr std::optional<E> fromRaw(std::string_view raw) {
    for (const auto& entry : EnumTraits<E>::entries) {
        if (entry.raw == raw)
            return entry.value;
    }
    return std::nullopt;
}

// Every case, in declaration order.
template <RawEnum E> constexpr auto allCases() {
    std::array<E, EnumTraits<E>::entries.size()> cases{};
    for (std::size_t i = 0; i < cases.size(); ++i)
        cases[i] = EnumTraits<E>::entries[i].value;
    return cases;
}

// ---- Shared value forms -----------------------------------------------------

void to_json(Json& json, const Uuid& uuid);
void from_json(const Json& json, Uuid& uuid);
void to_json(Json& json, const Date& date);
void from_json(const Json& json, Date& date);

namespace json {

// A required field: missing, null or malformed fails the read.
template <typename T> T required(const Json& object, std::string_view key);
// An optional field: missing or null is absent; malformed fails the read.
template <typename T> std::optional<T> optional(const Json& object, std::string_view key);
// A field that older records lack: missing or null gives the fallback.
template <typename T> T orDefault(const Json& object, std::string_view key, T fallback);

template <typename T> void put(Json& object, std::string_view key, const T& value) {
    object[std::string(key)] = value;
}
template <typename T>
void putOptional(Json& object, std::string_view key, const std::optional<T>& value) {
    if (value)
        object[std::string(key)] = *value;
}

// Fails unless the value is an object; `what` names the expected type.
void expectObject(const Json& json, std::string_view what);

// Parses JSON text with a bound on nesting; fails with a DecodingError.
inline constexpr int maxNestingDepth = 256;
Json parse(std::string_view text);

// Text of a value; fails with EncodingError when a number is not finite.
std::string dump(const Json& json, int indent = -1);

namespace detail {

const Json* find(const Json& object, std::string_view key);
[[noreturn]] void rethrowUnder(std::string_view key);
[[noreturn]] void typeMismatch(std::string_view expected);
std::int64_t checkedInteger(const Json& value, std::int64_t lowest, std::int64_t highest);

template <typename T> struct IsVector : std::false_type {};
template <typename T> struct IsVector<std::vector<T>> : std::true_type {};

// Converts with checked numbers (no silent truncation or overflow) and names
// the index of a failing array element.
template <typename T> T convert(const Json& value) {
    if constexpr (std::is_same_v<T, bool>) {
        if (!value.is_boolean())
            typeMismatch("a boolean");
        return value.get<bool>();
    } else if constexpr (std::is_integral_v<T>) {
        return static_cast<T>(
            checkedInteger(value, std::numeric_limits<T>::lowest(), std::numeric_limits<T>::max()));
    } else if constexpr (std::is_floating_point_v<T>) {
        if (!value.is_number())
            typeMismatch("a number");
        return value.get<T>();
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!value.is_string())
            typeMismatch("a string");
        return value.get<std::string>();
    } else if constexpr (IsVector<T>::value) {
        if (!value.is_array())
            typeMismatch("an array");
        T result;
        result.reserve(value.size());
        for (std::size_t i = 0; i < value.size(); ++i) {
            try {
                result.push_back(convert<typename T::value_type>(value[i]));
            } catch (...) {
                rethrowUnder("[" + std::to_string(i) + "]");
            }
        }
        return result;
    } else {
        return value.get<T>();
    }
}

} // namespace detail

template <typename T> T required(const Json& object, std::string_view key) {
    const Json* value = detail::find(object, key);
    if (value == nullptr || value->is_null())
        throw DecodingError(std::string(key), "missing value");
    try {
        return detail::convert<T>(*value);
    } catch (...) {
        detail::rethrowUnder(key);
    }
}

template <typename T> std::optional<T> optional(const Json& object, std::string_view key) {
    const Json* value = detail::find(object, key);
    if (value == nullptr || value->is_null())
        return std::nullopt;
    try {
        return detail::convert<T>(*value);
    } catch (...) {
        detail::rethrowUnder(key);
    }
}

template <typename T> T orDefault(const Json& object, std::string_view key, T fallback) {
    auto value = optional<T>(object, key);
    return value ? std::move(*value) : std::move(fallback);
}

template <typename T> T decode(std::string_view text) {
    const Json json = parse(text);
    try {
        return detail::convert<T>(json);
    } catch (const Json::exception& error) {
        throw DecodingError("", error.what());
    }
}

template <typename T> std::string encode(const T& value, int indent = -1) {
    Json json = value;
    return dump(json, indent);
}

} // namespace json

// ---- Hashing ----------------------------------------------------------------

// Feeds values in order into one hash; doubles hash by bit pattern with -0 as 0.
class Hasher {
public:
    Hasher& add(std::uint64_t bits) {
        value_ ^= bits + 0x9E3779B97F4A7C15ull + (value_ << 6) + (value_ >> 2);
        return *this;
    }
    Hasher& add(std::int64_t number) { return add(static_cast<std::uint64_t>(number)); }
    Hasher& add(int number) {
        return add(static_cast<std::uint64_t>(static_cast<std::int64_t>(number)));
    }
    Hasher& add(bool flag) { return add(static_cast<std::uint64_t>(flag ? 1 : 0)); }
    Hasher& add(double number) {
        if (number == 0.0)
            number = 0.0;
        return add(std::bit_cast<std::uint64_t>(number));
    }
    Hasher& add(std::string_view text) {
        return add(static_cast<std::uint64_t>(std::hash<std::string_view>{}(text)));
    }
    Hasher& add(const std::string& text) { return add(std::string_view(text)); }
    template <RawEnum E> Hasher& add(E value) { return add(toRaw(value)); }
    template <typename T> Hasher& add(const std::optional<T>& value) {
        if (!value)
            return add(std::uint64_t{0});
        add(std::uint64_t{1});
        return add(*value);
    }
    template <typename T> Hasher& add(const std::vector<T>& values) {
        add(static_cast<std::uint64_t>(values.size()));
        for (const auto& value : values)
            add(value);
        return *this;
    }
    template <typename T>
    requires(!RawEnum<T>) && requires(const T& t) { std::hash<T>{}(t); }
    Hasher& add(const T& value) { return add(static_cast<std::uint64_t>(std::hash<T>{}(value))); }

    std::size_t value() const { return static_cast<std::size_t>(value_); }

private:
    std::uint64_t value_ = 0xCBF29CE484222325ull;
};

} // namespace vx

// Enumerations convert through their raw-text table wherever they are declared
// (ADL would miss the ones in nested namespaces).
template <vx::RawEnum E> struct nlohmann::adl_serializer<E, void> {
    static void to_json(vx::Json& json, E value) { json = std::string(vx::toRaw(value)); }
    static void from_json(const vx::Json& json, E& value) {
        if (!json.is_string())
            throw vx::DecodingError("", "expected a string");
        const auto& raw = json.get_ref<const std::string&>();
        const auto parsed = vx::fromRaw<E>(raw);
        if (!parsed)
            throw vx::DecodingError("", "'" + raw + "' is not a known value");
        value = *parsed;
    }
};
