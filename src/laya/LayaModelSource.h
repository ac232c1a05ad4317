#pragma once

// Where the model's files are fetched from and the digests they must have: the
// setting "layaModelSource", a JSON object
//   {"url": "https://host/owner/repository/resolve/", "revision": "<40 lower-case hex>",
//    "checksums": {"tokenizer.json": "<64 hex>", ...}}
// A file's address is url + revision + "/" + its percent-encoded relative path.

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/settings/Settings.h"

namespace vx {

struct LayaModelSource {
    static constexpr std::string_view settingKey = "layaModelSource";

    std::string url;
    std::string revision;
    // Relative path to its SHA-256 digest in hexadecimal.
    std::map<std::string, std::string> checksums;

    friend bool operator==(const LayaModelSource&, const LayaModelSource&) = default;

    // Reads the setting. Throws LayaError::InvalidAsset saying that no source is
    // set, or why the setting does not read.
    static LayaModelSource fromSettings(const Settings& settings);
    // Reads the setting's JSON text; throws LayaError::InvalidAsset.
    static LayaModelSource parse(std::string_view text);

    // The address of a file of the model.
    std::string address(std::string_view relativePath) const;
    // The pinned digest of a relative path: the entry of that path, else the entry
    // whose key the path ends with after a "/"; nothing when neither exists.
    std::optional<std::string> expectedChecksum(std::string_view relativePath) const;
};

} // namespace vx
