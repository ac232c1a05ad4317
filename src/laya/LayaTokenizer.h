#pragma once

// The on-device model's tokenizer: a byte-fallback BPE tokenizer read from the
// model's "tokenizer.json". Loading checks the file and fails with
// LayaError::InvalidAsset naming what is wrong; encoding never fails.

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vx {

// Token ids are 32-bit: the model reads them as int32, and loading refuses any id
// that does not fit.
using LayaTokenId = std::int32_t;

class LayaTokenizer {
public:
    // A token matched in the text before it is split into words.
    struct AddedToken {
        std::u32string scalars; // never empty
        LayaTokenId id = 0;
        bool lstrip = false; // drops the white space before it
        bool rstrip = false; // skips the white space after it
        friend bool operator==(const AddedToken&, const AddedToken&) = default;
    };

    // What the raw scanner finds in the file: vocabulary entries and merges in
    // file order.
    struct ScannedTables {
        std::vector<std::pair<std::string, std::int64_t>> vocab;
        std::vector<std::pair<std::string, std::string>> merges;
    };

    // The most words the piece cache keeps; at this size it is emptied before the
    // next word is stored.
    static constexpr std::size_t pieceCacheCapacity = 8192;
    static constexpr std::string_view wordMarker = "\u2581";

    // Reads the file. Throws LayaError::InvalidAsset for every fault of the file's
    // form, vx::DecodingError when the bytes are no JSON, and vx::FileError when
    // the file cannot be read.
    static std::shared_ptr<const LayaTokenizer> load(const std::filesystem::path& file);
    // The same from the file's bytes.
    static std::shared_ptr<const LayaTokenizer> fromBytes(std::string_view bytes);

    // Reads "model"/"vocab" and "model"/"merges" straight from the bytes. Throws
    // LayaError::InvalidAsset with the byte offset of a fault.
    static ScannedTables scanTables(std::string_view bytes);

    LayaTokenizer(const LayaTokenizer&) = delete;
    LayaTokenizer& operator=(const LayaTokenizer&) = delete;

    // The text's token ids. Safe to call from several threads at once.
    std::vector<LayaTokenId> encode(std::string_view text) const;

    LayaTokenId maskTokenId() const { return maskTokenId_; }
    LayaTokenId clsTokenId() const { return clsTokenId_; }
    LayaTokenId sepTokenId() const { return sepTokenId_; }
    LayaTokenId padTokenId() const { return padTokenId_; }
    LayaTokenId unknownTokenId() const { return unknownTokenId_; }
    static constexpr std::string_view maskToken = "<mask>";

    // Keys are the texts' UTF-8 bytes: canonically equal texts with other bytes are
    // other keys.
    const std::unordered_map<std::string, LayaTokenId>& vocab() const { return vocab_; }
    // "left right" to the merge's position in the file (its last position when repeated).
    const std::unordered_map<std::string, int>& mergeRank() const { return mergeRank_; }
    const std::array<std::optional<LayaTokenId>, 256>& byteTokens() const { return byteTokens_; }
    const std::unordered_map<std::string, LayaTokenId>& addedTokens() const { return addedTokens_; }
    // Added tokens by their first scalar, each group longest first (file order among
    // tokens of one length).
    const std::unordered_map<char32_t, std::vector<AddedToken>>& addedTokensByFirstScalar() const {
        return addedTokensByFirstScalar_;
    }

    std::size_t pieceCacheSize() const;

private:
    LayaTokenizer() = default;

    std::vector<LayaTokenId> encodeSegment(std::u32string_view segment) const;
    std::vector<LayaTokenId> wordIds(const std::u32string& word) const;
    std::vector<LayaTokenId> mergeWord(std::u32string_view word) const;

    LayaTokenId maskTokenId_ = 0;
    LayaTokenId clsTokenId_ = 0;
    LayaTokenId sepTokenId_ = 0;
    LayaTokenId padTokenId_ = 0;
    LayaTokenId unknownTokenId_ = 0;
    std::unordered_map<std::string, LayaTokenId> vocab_;
    std::unordered_map<std::string, int> mergeRank_;
    std::array<std::optional<LayaTokenId>, 256> byteTokens_{};
    std::unordered_map<std::string, LayaTokenId> addedTokens_;
    std::unordered_map<char32_t, std::vector<AddedToken>> addedTokensByFirstScalar_;

    // Word ids by the word's scalars. The lock is held for one lookup or one store,
    // never while a word is merged.
    mutable std::mutex pieceCacheMutex_;
    mutable std::unordered_map<std::u32string, std::vector<LayaTokenId>> pieceCache_;
};

} // namespace vx
