#pragma once

// The user's settings in a settings file through QSettings. Every value is kept
// as text, so a value reads the same before and after the file is written and
// read back: a Boolean is "true" or "false", a number its decimal text. A
// Boolean read answers only for "true" and "false", a number read only for
// number text (an integer also reads as a double, a fraction never as an
// integer), and a text read answers for any stored value.

#include <memory>
#include <mutex>

#include <QString>

#include "platform/settings/Settings.h"

class QSettings;

namespace vx {

class QSettingsStore final : public Settings {
public:
    // The settings file of the application (QCoreApplication's organisation and
    // application names, in the native format).
    QSettingsStore();
    // A settings file in INI format at `fileName`.
    explicit QSettingsStore(const QString& fileName);
    ~QSettingsStore() override;
    QSettingsStore(const QSettingsStore&) = delete;
    QSettingsStore& operator=(const QSettingsStore&) = delete;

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

    // Writes pending changes to the file now (QSettings also does so on its own).
    void sync();

private:
    void write(std::string_view key, const std::string& text);

    // QSettings is reentrant, not thread-safe; the lock lets any thread read.
    mutable std::mutex mutex_;
    std::unique_ptr<QSettings> settings_;
};

// The typed readings of a stored text, as the store gives them.
namespace SettingsText {
std::optional<bool> boolean(std::string_view text);
std::optional<std::int64_t> integer(std::string_view text);
std::optional<double> number(std::string_view text);
// The shortest text that reads back as the same double.
std::string ofDouble(double value);
} // namespace SettingsText

} // namespace vx
