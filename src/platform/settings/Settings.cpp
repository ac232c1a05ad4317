#include "platform/settings/Settings.h"

namespace vx {

std::optional<InMemorySettings::Value> InMemorySettings::lookup(std::string_view key) const {
    std::scoped_lock lock(mutex_);
    const auto found = values_.find(key);
    if (found == values_.end())
        return std::nullopt;
    return found->second;
}

void InMemorySettings::store(std::string_view key, Value value) {
    std::scoped_lock lock(mutex_);
    values_.insert_or_assign(std::string(key), std::move(value));
}

bool InMemorySettings::hasValue(std::string_view key) const {
    std::scoped_lock lock(mutex_);
    return values_.find(key) != values_.end();
}

std::optional<std::string> InMemorySettings::stringValue(std::string_view key) const {
    const auto value = lookup(key);
    if (const auto* text = value ? std::get_if<std::string>(&*value) : nullptr)
        return *text;
    return std::nullopt;
}

std::optional<bool> InMemorySettings::boolValue(std::string_view key) const {
    const auto value = lookup(key);
    if (const auto* flag = value ? std::get_if<bool>(&*value) : nullptr)
        return *flag;
    return std::nullopt;
}

std::optional<std::int64_t> InMemorySettings::integerValue(std::string_view key) const {
    const auto value = lookup(key);
    if (const auto* number = value ? std::get_if<std::int64_t>(&*value) : nullptr)
        return *number;
    return std::nullopt;
}

std::optional<double> InMemorySettings::doubleValue(std::string_view key) const {
    const auto value = lookup(key);
    if (!value)
        return std::nullopt;
    if (const auto* number = std::get_if<double>(&*value))
        return *number;
    if (const auto* number = std::get_if<std::int64_t>(&*value))
        return static_cast<double>(*number);
    return std::nullopt;
}

void InMemorySettings::setString(std::string_view key, std::string value) {
    store(key, std::move(value));
}

void InMemorySettings::setBool(std::string_view key, bool value) {
    store(key, value);
}

void InMemorySettings::setInteger(std::string_view key, std::int64_t value) {
    store(key, value);
}

void InMemorySettings::setDouble(std::string_view key, double value) {
    store(key, value);
}

void InMemorySettings::remove(std::string_view key) {
    std::scoped_lock lock(mutex_);
    if (const auto found = values_.find(key); found != values_.end())
        values_.erase(found);
}

} // namespace vx
