/*
 * Turns the JSON text of one setting into a checked model source, then answers where a file is
 * fetched from and which digest it must have. fromSettings passes the text to parse, which tests
 * each member before storing it and throws at the first one that does not fit. A source returned
 * by parse therefore has a url ending in "/", a 40-digit revision and digests of 64 hexadecimal
 * digits. address joins its parts relying on that form and tests nothing again.
 */
#include "laya/LayaModelSource.h"

#include <algorithm>

#include "core/Json.h"
#include "decisions/LayaError.h"
#include "platform/net/Http.h"

namespace vx {

namespace {

[[noreturn]] void unreadable(const std::string& reason) {
    throw LayaError(LayaError::InvalidAsset{
        "The setting " + std::string(LayaModelSource::settingKey) + " does not read: " + reason});
}

// True for empty text as well, so callers test the exact size before calling it.
bool isHex(std::string_view text, bool lowerCaseOnly) {
    return std::all_of(text.begin(), text.end(), [lowerCaseOnly](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') ||
               (!lowerCaseOnly && c >= 'A' && c <= 'F');
    });
}

// Characters that stay as they are in a URL path; "/" separates its segments.
bool isPathCharacter(unsigned char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    // "%", "?" and "#" are absent from the list, so a name containing them is encoded and cannot
    // start a query, a fragment or an escape of its own.
    return std::string_view("-._~!$&'()*+,;=:@/").find(static_cast<char>(c)) !=
           std::string_view::npos;
}

} // namespace

LayaModelSource LayaModelSource::fromSettings(const Settings& settings) {
    const auto text = settings.stringValue(settingKey);
    if (!text) {
        // Tells a setting of another type from one that is absent; both throw InvalidAsset and
        // only the text differs.
        if (settings.hasValue(settingKey))
            unreadable("it is not text");
        throw LayaError(LayaError::InvalidAsset{"No model source: the setting " +
                                                std::string(settingKey) + " is not set"});
    }
    return parse(*text);
}

LayaModelSource LayaModelSource::parse(std::string_view text) {
    Json document;
    try {
        document = json::parse(text);
    } catch (const Error& error) {
        unreadable(error.what());
    }
    if (!document.is_object())
        unreadable("it is not a JSON object");
    LayaModelSource source;
    const Json* url = json::detail::find(document, "url");
    // The order matters: get_ref throws on a value that is not a string, and back() is undefined
    // on an empty one. The final "/" is required because address appends the revision directly.
    if (!url || !url->is_string() || url->get_ref<const std::string&>().empty() ||
        url->get_ref<const std::string&>().back() != '/' ||
        !net::isAcceptedAddress(url->get_ref<const std::string&>()))
        unreadable("\"url\" must be an https address ending in \"/\"");
    source.url = url->get<std::string>();
    const Json* revision = json::detail::find(document, "revision");
    if (!revision || !revision->is_string() ||
        revision->get_ref<const std::string&>().size() != 40 ||
        !isHex(revision->get_ref<const std::string&>(), true))
        unreadable("\"revision\" must be 40 lower-case hexadecimal digits");
    source.revision = revision->get<std::string>();
    const Json* checksums = json::detail::find(document, "checksums");
    if (!checksums || !checksums->is_object())
        unreadable("\"checksums\" must be an object of relative paths and digests");
    for (const auto& [path, digest] : checksums->items()) {
        // Upper-case digits pass here, unlike in the revision, because verifyPinnedChecksum
        // ignores case when it compares.
        if (path.empty() || !digest.is_string() ||
            digest.get_ref<const std::string&>().size() != 64 ||
            !isHex(digest.get_ref<const std::string&>(), false))
            unreadable("the checksum of \"" + path + "\" must be 64 hexadecimal digits");
        source.checksums[path] = digest.get<std::string>();
    }
    return source;
}

std::string LayaModelSource::address(std::string_view relativePath) const {
    static constexpr char hexDigits[] = "0123456789ABCDEF";
    std::string encoded;
    for (const char c : relativePath) {
        // Without the unsigned type a byte above 0x7F could be negative and index outside
        // hexDigits. A space, 0x20, becomes "%20".
        const auto byte = static_cast<unsigned char>(c);
        if (isPathCharacter(byte)) {
            encoded.push_back(c);
        } else {
            encoded.push_back('%');
            encoded.push_back(hexDigits[byte >> 4]);
            encoded.push_back(hexDigits[byte & 0xf]);
        }
    }
    return url + revision + "/" + encoded;
}

std::optional<std::string> LayaModelSource::expectedChecksum(std::string_view relativePath) const {
    if (const auto found = checksums.find(std::string(relativePath)); found != checksums.end())
        return found->second;
    // Of several keys the path ends with, the longest is the most specific.
    const std::string* best = nullptr;
    std::size_t bestLength = 0;
    for (const auto& [key, digest] : checksums) {
        // The longer size makes the index of the "/" valid. Key "c.json" matches "b/c.json" but
        // not "abc.json"; with keys "c.json" and "b/c.json", path "a/b/c.json" takes the second.
        if (relativePath.size() > key.size() && relativePath.ends_with(key) &&
            relativePath[relativePath.size() - key.size() - 1] == '/' && key.size() > bestLength) {
            best = &digest;
            bestLength = key.size();
        }
    }
    return best ? std::optional<std::string>(*best) : std::nullopt;
}

} // namespace vx
