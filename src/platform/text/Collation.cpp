#include "platform/text/Collation.h"

#include <memory>
#include <string_view>

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace vx::text {

namespace {

icu::UnicodeString unicodeOfUtf8(std::string_view text) {
    return icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
}

// One collator per thread (an ICU collator may not be shared while it works),
// made again when the default locale changes.
const icu::Collator* currentCollator() {
    thread_local std::unique_ptr<icu::Collator> collator;
    thread_local std::string localeName;
    const icu::Locale& locale = icu::Locale::getDefault();
    if (!collator || localeName != locale.getName()) {
        UErrorCode status = U_ZERO_ERROR;
        // The C locale (ICU's en_US_POSIX) orders by code point, upper case first;
        // a file manager there still ignores letter case, as the root order does.
        const bool posix = std::string_view(locale.getVariant()) == "POSIX";
        collator.reset(
            icu::Collator::createInstance(posix ? icu::Locale::getRoot() : locale, status));
        if (U_FAILURE(status) || !collator) {
            status = U_ZERO_ERROR;
            collator.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
        }
        if (collator) {
            // Secondary strength: accents count, letter case does not.
            collator->setStrength(icu::Collator::SECONDARY);
            status = U_ZERO_ERROR;
            collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
        }
        localeName = locale.getName();
    }
    return collator.get();
}

} // namespace

std::string localeSortKey(std::string_view text) {
    const icu::Collator* collator = currentCollator();
    if (collator == nullptr)
        return std::string(text);
    const icu::UnicodeString value = unicodeOfUtf8(text);
    std::string key(64, '\0');
    for (;;) {
        const std::int32_t needed =
            collator->getSortKey(value, reinterpret_cast<std::uint8_t*>(key.data()),
                                 static_cast<std::int32_t>(key.size()));
        if (needed <= 0)
            return {};
        if (static_cast<std::size_t>(needed) <= key.size()) {
            // The key ends with a zero byte, which carries no order.
            key.resize(static_cast<std::size_t>(needed) - 1);
            return key;
        }
        key.resize(static_cast<std::size_t>(needed));
    }
}

std::string lowercasedInCurrentLocale(std::string_view text) {
    icu::UnicodeString value = unicodeOfUtf8(text);
    value.toLower(icu::Locale::getDefault());
    std::string result;
    value.toUTF8String(result);
    return result;
}

} // namespace vx::text
