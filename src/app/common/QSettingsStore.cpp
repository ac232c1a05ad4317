/*
 * Keeps settings as text in one QSettings object and turns that text into typed values on reading.
 * Each setter forms its text and hands it to write(), while the Boolean, integer and double
 * readers take the text from stringValue() and pass it to a strict parser in SettingsText. A
 * missing key and text that doesn't parse both give an empty optional, so callers supply their own
 * default. Each access to the QSettings object holds mutex_.
 */
#include "app/common/QSettingsStore.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include <QSettings>
#include <QVariant>

namespace vx {

namespace {

QString keyText(std::string_view key) {
    return QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
}

// Whole-text parse: no spaces, no leading "+", nothing left over.
template <typename Number> std::optional<Number> parseWhole(std::string_view text) {
    if (text.empty())
        return std::nullopt;
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // "12.5" read as an integer stops at the dot, so end falls short and the result is empty
    // instead of 12. A number out of range sets error.
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace

namespace SettingsText {

std::optional<bool> boolean(std::string_view text) {
    if (text == "true")
        return true;
    if (text == "false")
        return false;
    return std::nullopt;
}

std::optional<std::int64_t> integer(std::string_view text) {
    return parseWhole<std::int64_t>(text);
}

std::optional<double> number(std::string_view text) {
    const auto value = parseWhole<double>(text);
    // from_chars also accepts "inf" and "nan", which are refused here.
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    return value;
}

std::string ofDouble(double value) {
    // The longest shortest-form double takes 24 characters, as in "-2.2250738585072014e-308", so
    // 32 suffice. to_chars writes no terminator, hence the explicit end below.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

} // namespace SettingsText

QSettingsStore::QSettingsStore()
    : settings_(std::make_unique<QSettings>()) {}

QSettingsStore::QSettingsStore(const QString& fileName)
    : settings_(std::make_unique<QSettings>(fileName, QSettings::IniFormat)) {}

QSettingsStore::~QSettingsStore() = default;

bool QSettingsStore::hasValue(std::string_view key) const {
    std::scoped_lock lock(mutex_);
    return settings_->contains(keyText(key));
}

std::optional<std::string> QSettingsStore::stringValue(std::string_view key) const {
    std::scoped_lock lock(mutex_);
    const QVariant value = settings_->value(keyText(key));
    // A list or another structured value written by someone else is not text.
    if (!value.isValid() || !value.canConvert<QString>())
        return std::nullopt;
    return value.toString().toStdString();
}

std::optional<bool> QSettingsStore::boolValue(std::string_view key) const {
    // stringValue() takes the lock itself. The mutex is not recursive, so a typed reader must not
    // hold it here.
    const auto text = stringValue(key);
    return text ? SettingsText::boolean(*text) : std::nullopt;
}

std::optional<std::int64_t> QSettingsStore::integerValue(std::string_view key) const {
    const auto text = stringValue(key);
    return text ? SettingsText::integer(*text) : std::nullopt;
}

std::optional<double> QSettingsStore::doubleValue(std::string_view key) const {
    const auto text = stringValue(key);
    return text ? SettingsText::number(*text) : std::nullopt;
}

void QSettingsStore::write(std::string_view key, const std::string& text) {
    std::scoped_lock lock(mutex_);
    settings_->setValue(keyText(key), QString::fromStdString(text));
}

void QSettingsStore::setString(std::string_view key, std::string value) {
    write(key, value);
}

void QSettingsStore::setBool(std::string_view key, bool value) {
    write(key, value ? "true" : "false");
}

void QSettingsStore::setInteger(std::string_view key, std::int64_t value) {
    write(key, std::to_string(value));
}

void QSettingsStore::setDouble(std::string_view key, double value) {
    write(key, SettingsText::ofDouble(value));
}

void QSettingsStore::remove(std::string_view key) {
    std::scoped_lock lock(mutex_);
    settings_->remove(keyText(key));
}

void QSettingsStore::sync() {
    std::scoped_lock lock(mutex_);
    settings_->sync();
}

} // namespace vx
