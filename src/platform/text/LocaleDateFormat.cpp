#include "platform/text/LocaleDateFormat.h"

#include <cmath>
#include <memory>

#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace vx::text {

std::string currentLocaleName() {
    return icu::Locale::getDefault().getName();
}

std::optional<std::string> localeDatePattern(std::string_view skeleton,
                                             std::string_view localeName) {
    const icu::Locale locale(std::string(localeName).c_str());
    if (locale.isBogus())
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_FAILURE(status) || !generator)
        return std::nullopt;
    const icu::UnicodeString pattern =
        generator->getBestPattern(icu::UnicodeString::fromUTF8(icu::StringPiece(
                                      skeleton.data(), static_cast<int32_t>(skeleton.size()))),
                                  status);
    if (U_FAILURE(status) || pattern.isEmpty())
        return std::nullopt;
    std::string result;
    pattern.toUTF8String(result);
    return result;
}

std::string mediumDate(double unixSeconds, std::string_view localeName) {
    const icu::Locale locale(std::string(localeName).c_str());
    if (locale.isBogus() || !std::isfinite(unixSeconds))
        return {};
    // Making a format loads the locale's data: one is kept per thread.
    thread_local std::string cachedLocale;
    thread_local std::unique_ptr<icu::DateFormat> format;
    if (!format || cachedLocale != localeName) {
        format.reset(icu::DateFormat::createDateInstance(icu::DateFormat::kMedium, locale));
        cachedLocale = std::string(localeName);
    }
    if (!format)
        return {};
    icu::UnicodeString text;
    format->format(unixSeconds * 1000.0, text);
    std::string result;
    text.toUTF8String(result);
    return result;
}

} // namespace vx::text
