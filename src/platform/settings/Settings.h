#pragma once

// The user's stored settings: a key names one value that is text, a Boolean, an
// integer or a double. The application keeps them in a settings file; tests use
// the in-memory store below.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace vx {

class Settings {
public:
    virtual ~Settings() = default;

    // True when any value is stored under the key.
    virtual bool hasValue(std::string_view key) const = 0;

    // Each typed read gives nothing when the key is missing or its value is of
    // another kind: a Boolean is not text, and text is not a number. An integer
    // also reads as a double; a double never reads as an integer. A store that
    // keeps every value as text answers a Boolean read only for "true" and
    // "false" and a number read only for number text.
    virtual std::optional<std::string> stringValue(std::string_view key) const = 0;
    virtual std::optional<bool> boolValue(std::string_view key) const = 0;
    virtual std::optional<std::int64_t> integerValue(std::string_view key) const = 0;
    virtual std::optional<double> doubleValue(std::string_view key) const = 0;

    // A write replaces whatever the key held, of any kind.
    virtual void setString(std::string_view key, std::string value) = 0;
    virtual void setBool(std::string_view key, bool value) = 0;
    virtual void setInteger(std::string_view key, std::int64_t value) = 0;
    virtual void setDouble(std::string_view key, double value) = 0;
    // Removing a key that holds nothing does nothing.
    virtual void remove(std::string_view key) = 0;
};

// Settings held in memory for the life of the object; safe to use from several
// threads at once.
class InMemorySettings final : public Settings {
public:
    using Value = std::variant<std::string, bool, std::int64_t, double>;

    InMemorySettings() = default;
    explicit InMemorySettings(std::map<std::string, Value, std::less<>> values)
        : values_(std::move(values)) {}

    bool hasValue(std::string_view key) const override;
    std::optional<std::string> stringValue(std::string_view key) const override;
    std::optional<bool> boolValue(std::string_view key) const override;
    std::optional<std::int64_t> integerValue(std::string_view key) const override;
    std::optional<double> doubleValue(std::string_view key) const override;

    void setString(std::string_view key, std::string value) override;
    void setBool(std::string_view key, bool value) override;
    void setInteger(std::string_view key, std::int64_t value) override;
    void setDouble(std::string_view key, double value) override;
    void remove(std::string_view key) override;

private:
    std::optional<Value> lookup(std::string_view key) const;
    void store(std::string_view key, Value value);

    mutable std::mutex mutex_;
    std::map<std::string, Value, std::less<>> values_;
};

} // namespace vx
