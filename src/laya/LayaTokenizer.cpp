/*
 * Builds a byte-fallback BPE tokenizer from the bytes of tokenizer.json and turns text into token
 * ids. Loading goes over the same bytes twice: a raw scan collects vocabulary and merges, then a
 * JSON parse supplies the model type and the added tokens. Encoding first cuts the text at added
 * tokens, then splits the stretches between them into words at the word marker, and merges each
 * word's pieces by rank. The tables are filled before the tokenizer is handed out as const; after
 * that the word cache is the one thing encoding changes, and its mutex guards it.
 */
#include "laya/LayaTokenizer.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <queue>

#include "core/Json.h"
#include "decisions/LayaError.h"
#include "platform/base/RegularFile.h"
#include "platform/text/Text.h"
#include "platform/text/UTF8Validity.h"

namespace vx {

namespace {

// The largest tokenizer file read; published tokenizers are a few megabytes.
constexpr std::uintmax_t maximumTokenizerFileBytes = 256LL * 1024 * 1024;
constexpr char32_t wordMarkerScalar = U'\u2581';

[[noreturn]] void invalid(std::string text) {
    throw LayaError(LayaError::InvalidAsset{std::move(text)});
}

// Reads the vocabulary and the merges from raw bytes, without building a tree.
class TableScanner {
public:
    explicit TableScanner(std::string_view bytes)
        : bytes_(bytes) {}

    LayaTokenizer::ScannedTables scan() {
        LayaTokenizer::ScannedTables tables;
        // The quotes are part of the key, so a longer name such as "vocab_size" does not match.
        if (!findKey("\"vocab\"", 0))
            invalid("tokenizer.json is missing model.vocab");
        skipWhitespace();
        expect('{');
        while (true) {
            skipWhitespace();
            if (at('}')) {
                ++offset_;
                break;
            }
            std::string text = readString();
            skipWhitespace();
            expect(':');
            skipWhitespace();
            const std::int64_t id = readInteger();
            // Repeated texts are kept here as separate entries; fromBytes finds them later by
            // comparing entry and key counts.
            tables.vocab.emplace_back(std::move(text), id);
            skipOptionalComma();
        }
        // The search goes on from the end of the vocabulary, so the merges must come after it in
        // the file.
        if (!findKey("\"merges\"", offset_))
            invalid("tokenizer.json is missing model.merges");
        skipWhitespace();
        expect('[');
        while (true) {
            skipWhitespace();
            // A merge has one of two forms: the pair ["a", "b"], or the single string "a b"
            // handled in the last branch.
            if (at('[')) {
                ++offset_;
                skipWhitespace();
                std::string left = readString();
                skipWhitespace();
                expect(',');
                skipWhitespace();
                std::string right = readString();
                skipWhitespace();
                expect(']');
                tables.merges.emplace_back(std::move(left), std::move(right));
            } else if (at(']')) {
                ++offset_;
                return tables;
            } else {
                const std::string merge = readString();
                // The first space separates the halves, so "a b c" would give "a" and "b c". A
                // token that itself contains a space needs the pair form.
                const auto space = merge.find(' ');
                if (space == std::string::npos)
                    invalid("tokenizer.json merge entry without a separator");
                tables.merges.emplace_back(merge.substr(0, space), merge.substr(space + 1));
            }
            skipOptionalComma();
        }
    }

private:
    bool at(char c) const { return offset_ < bytes_.size() && bytes_[offset_] == c; }

    static bool isWhitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

    void skipWhitespace() {
        while (offset_ < bytes_.size() && isWhitespace(bytes_[offset_]))
            ++offset_;
    }

    // The scanner does not insist on commas between entries. The form of the document as a whole
    // is left to json::parse, which fromBytes runs over the same bytes.
    void skipOptionalComma() {
        skipWhitespace();
        if (at(','))
            ++offset_;
    }

    void expect(char c) {
        if (!at(c))
            invalid("tokenizer.json: unexpected byte at " + std::to_string(offset_));
        ++offset_;
    }

    // The first occurrence of `key` from `from` that only spaces and line feeds
    // separate from a colon; leaves the offset just past that colon.
    bool findKey(std::string_view key, std::size_t from) {
        // A match without a colon after it, such as the word used as a string value, is passed
        // over and the search resumes one byte further on.
        for (auto found = bytes_.find(key, from); found != std::string_view::npos;
             found = bytes_.find(key, found + 1)) {
            std::size_t position = found + key.size();
            while (position < bytes_.size() &&
                   (bytes_[position] == ' ' || bytes_[position] == '\n'))
                ++position;
            if (position < bytes_.size() && bytes_[position] == ':') {
                offset_ = position + 1;
                return true;
            }
        }
        return false;
    }

    // Takes digits without a sign, so a negative id fails here. A fraction such as 1.5 reads as 1,
    // and the scan then fails at the point, where the next key's quote is expected.
    std::int64_t readInteger() {
        if (offset_ >= bytes_.size() || bytes_[offset_] < '0' || bytes_[offset_] > '9')
            invalid("tokenizer.json: expected an integer at " + std::to_string(offset_));
        std::int64_t value = 0;
        while (offset_ < bytes_.size() && bytes_[offset_] >= '0' && bytes_[offset_] <= '9') {
            const int digit = bytes_[offset_] - '0';
            // Tests before multiplying, because signed overflow is undefined. With value
            // 922337203685477580 a next digit of 7 gives exactly the 64-bit maximum and passes,
            // while 8 is refused.
            if (value > (std::numeric_limits<std::int64_t>::max() - digit) / 10)
                invalid("tokenizer.json: integer overflow at " + std::to_string(offset_));
            value = value * 10 + digit;
            ++offset_;
        }
        return value;
    }

    // Four hexadecimal digits of a \u escape.
    char32_t readHexQuad() {
        // The subtraction cannot wrap, since the offset never moves beyond the end of the bytes.
        if (bytes_.size() - offset_ < 4)
            invalid("tokenizer.json: short \\u escape");
        char32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = bytes_[offset_++];
            int digit = 0;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            else
                invalid("tokenizer.json: bad hex digit");
            // Each digit shifts the earlier ones up by four bits: "2581" goes through 0x2, 0x25
            // and 0x258 to 0x2581.
            value = value * 16 + static_cast<char32_t>(digit);
        }
        return value;
    }

    // Appends the pending raw bytes as text; `end` is the offset of the byte that
    // ended the run.
    static void flush(std::string& text, std::string& pending, std::size_t end) {
        if (!isValidUTF8(pending))
            invalid("tokenizer.json: invalid UTF-8 at " + std::to_string(end + 1));
        text += pending;
        pending.clear();
    }

    // Reads one quoted string and leaves the offset after its closing quote. Raw bytes gather in
    // `pending` and are checked as UTF-8 in whole runs, while decoded escapes go straight to
    // `text`.
    std::string readString() {
        expect('"');
        std::string text;
        std::string pending;
        while (true) {
            if (offset_ >= bytes_.size())
                invalid("tokenizer.json: unterminated string");
            const char c = bytes_[offset_];
            if (c == '"') {
                flush(text, pending, offset_);
                ++offset_;
                return text;
            }
            if (c != '\\') {
                pending.push_back(c);
                ++offset_;
                continue;
            }
            // The run before the escape has to reach `text` first, or the decoded character would
            // land ahead of it.
            flush(text, pending, offset_);
            if (offset_ + 1 >= bytes_.size())
                invalid("tokenizer.json: bad escape");
            ++offset_;
            const char letter = bytes_[offset_++];
            switch (letter) {
            case 'b':
                text.push_back('\b');
                break;
            case 'f':
                text.push_back('\f');
                break;
            case 'n':
                text.push_back('\n');
                break;
            case 'r':
                text.push_back('\r');
                break;
            case 't':
                text.push_back('\t');
                break;
            case 'u':
                text::appendUtf8(text, readEscapedScalar());
                break;
            // The byte goes to `pending`, not `text`, because it may be the first of a multi-byte
            // character whose other bytes follow. The next flush then checks them together.
            default:
                // Any other byte stands for itself.
                pending.push_back(letter);
                break;
            }
        }
    }

    char32_t readEscapedScalar() {
        char32_t value = readHexQuad();
        if (value >= 0xD800 && value <= 0xDBFF && at('\\')) {
            ++offset_;
            expect('u');
            const char32_t low = readHexQuad();
            if (low < 0xDC00 || low > 0xDFFF)
                invalid("tokenizer.json: invalid low surrogate at " + std::to_string(offset_));
            return 0x10000 + (value - 0xD800) * 0x400 + (low - 0xDC00);
        }
        // Reached by a high surrogate with no escape after it and by a low surrogate that comes
        // first; neither is a scalar that UTF-8 can hold.
        if (value >= 0xD800 && value <= 0xDFFF)
            invalid("tokenizer.json: invalid \\u escape at " + std::to_string(offset_));
        return value;
    }

    std::string_view bytes_;
    std::size_t offset_ = 0;
};

// Narrows an id to 32 bits after the range test, so 2147483647 is the last id accepted and nothing
// wraps to another token's id.
LayaTokenId checkedId(std::int64_t id) {
    if (id < 0 || id > std::numeric_limits<LayaTokenId>::max())
        invalid("tokenizer.json token id " + std::to_string(id) + " is out of range (0 to " +
                std::to_string(std::numeric_limits<LayaTokenId>::max()) + ")");
    return static_cast<LayaTokenId>(id);
}

// Spells a byte the way the vocabulary keys do, with two uppercase digits: 10 becomes "<0x0A>".
// For values up to 255 that is six characters and the terminator, which fit the buffer.
std::string byteTokenText(unsigned byte) {
    char text[8];
    std::snprintf(text, sizeof text, "<0x%02X>", byte);
    return text;
}

// One piece of a word while it is merged; pieces form a list in word order.
struct Piece {
    std::string text;
    // Neighbours are indices into the vector of pieces, with -1 at either end of the word.
    int previous = -1;
    int next = -1;
    // Goes up each time the piece absorbs its neighbour, which makes candidates queued with the
    // earlier text recognisable as stale.
    int version = 0;
    // False once the left neighbour has absorbed the piece. The entry stays in the vector so that
    // the other indices keep their meaning.
    bool alive = true;
};

// A ranked pair of neighbouring pieces as it was when queued.
struct Candidate {
    int rank = 0;
    int left = 0;
    int right = 0;
    int leftVersion = 0;
    int rightVersion = 0;
};

// Lowest rank first; among equal ranks the leftmost pair. A piece keeps the index of
// its leftmost original piece, so indices follow word order.
struct LaterCandidate {
    // std::priority_queue puts the greatest element on top, so the comparison is reversed: the
    // candidate that should wait longer counts as smaller.
    bool operator()(const Candidate& a, const Candidate& b) const {
        return a.rank != b.rank ? a.rank > b.rank : a.left > b.left;
    }
};

} // namespace

LayaTokenizer::ScannedTables LayaTokenizer::scanTables(std::string_view bytes) {
    return TableScanner(bytes).scan();
}

std::shared_ptr<const LayaTokenizer> LayaTokenizer::load(const std::filesystem::path& file) {
    return fromBytes(readRegularFile(file, maximumTokenizerFileBytes));
}

// Fills the tables in an order that matters: byte tokens are looked up in the finished vocabulary,
// and the special tokens in both the added tokens and the vocabulary. The tables own their
// strings, so `bytes` need not outlive the call.
std::shared_ptr<const LayaTokenizer> LayaTokenizer::fromBytes(std::string_view bytes) {
    // The constructor is private, which std::make_shared could not reach.
    std::shared_ptr<LayaTokenizer> tokenizer(new LayaTokenizer());
    // Scanning before parsing means that a fault in the tables is reported as InvalidAsset even
    // when the bytes are not valid JSON either.
    ScannedTables tables = scanTables(bytes);

    const Json document = json::parse(bytes);
    const Json* model = document.is_object() ? json::detail::find(document, "model") : nullptr;
    if (!model || !model->is_object())
        invalid("tokenizer.json is missing model");
    const Json* type = json::detail::find(*model, "type");
    const Json* byteFallback = json::detail::find(*model, "byte_fallback");
    if (!type || !type->is_string() || type->get<std::string>() != "BPE" || !byteFallback ||
        !byteFallback->is_boolean() || !byteFallback->get<bool>())
        invalid("tokenizer.json must describe a byte-fallback BPE model");

    auto& vocab = tokenizer->vocab_;
    vocab.reserve(tables.vocab.size());
    for (auto& [text, id] : tables.vocab)
        vocab.insert_or_assign(std::move(text), checkedId(id));
    // A repeated key overwrites its entry and leaves the map smaller than the list: three entries
    // with two distinct texts report one colliding key.
    if (vocab.size() < tables.vocab.size())
        invalid("tokenizer.json vocabulary has " +
                std::to_string(tables.vocab.size() - vocab.size()) + " colliding keys");

    auto& mergeRank = tokenizer->mergeRank_;
    mergeRank.reserve(tables.merges.size());
    for (std::size_t i = 0; i < tables.merges.size(); ++i) {
        const auto& [left, right] = tables.merges[i];
        // The position is the rank, so earlier merges win. mergeWord builds its lookup key in the
        // same "left right" form, and the two must stay alike.
        mergeRank.insert_or_assign(left + " " + right, static_cast<int>(i));
    }

    // A byte without a token keeps an empty optional, which mergeWord reads as not covered.
    for (unsigned byte = 0; byte < 256; ++byte) {
        if (const auto found = vocab.find(byteTokenText(byte)); found != vocab.end())
            tokenizer->byteTokens_[byte] = found->second;
    }

    const Json* added = json::detail::find(document, "added_tokens");
    // A single entry that is not an object makes the whole list be ignored, rather than that entry
    // alone.
    const bool allObjects = added && added->is_array() &&
                            std::all_of(added->begin(), added->end(),
                                        [](const Json& each) { return each.is_object(); });
    if (allObjects) {
        for (const Json& object : *added) {
            const Json* content = json::detail::find(object, "content");
            const Json* id = json::detail::find(object, "id");
            // Entries without usable content or an integer id are skipped. Refusing empty content
            // matters because the token is filed under its first scalar below.
            if (!content || !content->is_string() ||
                content->get_ref<const std::string&>().empty() || !id || !id->is_number_integer())
                continue;
            LayaTokenId tokenId = 0;
            // Unsigned values are compared in 64 unsigned bits, since one above the signed maximum
            // could turn negative if read as std::int64_t.
            if (id->is_number_unsigned()) {
                const auto value = id->get<std::uint64_t>();
                if (value > static_cast<std::uint64_t>(std::numeric_limits<LayaTokenId>::max()))
                    invalid("tokenizer.json token id " + std::to_string(value) +
                            " is out of range (0 to " +
                            std::to_string(std::numeric_limits<LayaTokenId>::max()) + ")");
                tokenId = static_cast<LayaTokenId>(value);
            } else {
                tokenId = checkedId(id->get<std::int64_t>());
            }
            const std::string& text = content->get_ref<const std::string&>();
            const auto flag = [&object](std::string_view key) {
                const Json* value = json::detail::find(object, key);
                return value && value->is_boolean() && value->get<bool>();
            };
            tokenizer->addedTokens_.insert_or_assign(text, tokenId);
            AddedToken token{text::toScalars(text), tokenId, flag("lstrip"), flag("rstrip")};
            const char32_t first = token.scalars.front();
            tokenizer->addedTokensByFirstScalar_[first].push_back(std::move(token));
        }
    }
    // encode takes the first match in a group, so a longer token must precede its own prefix: with
    // "<a>" and "<a>b" both present, the text "<a>b" has to match the second.
    for (auto& [first, group] : tokenizer->addedTokensByFirstScalar_)
        std::stable_sort(group.begin(), group.end(), [](const AddedToken& a, const AddedToken& b) {
            return a.scalars.size() > b.scalars.size();
        });

    // Finds a required token, preferring the added tokens to the vocabulary; loading fails when
    // neither has it.
    const auto special = [&](std::string_view text) {
        const std::string key(text);
        if (const auto found = tokenizer->addedTokens_.find(key);
            found != tokenizer->addedTokens_.end())
            return found->second;
        if (const auto found = vocab.find(key); found != vocab.end())
            return found->second;
        invalid("tokenizer.json has no " + key + " token");
    };
    tokenizer->maskTokenId_ = special(maskToken);
    tokenizer->clsTokenId_ = special("<bos>");
    tokenizer->sepTokenId_ = special("<eos>");
    tokenizer->padTokenId_ = special("<pad>");
    tokenizer->unknownTokenId_ = special("<unk>");
    return tokenizer;
}

std::size_t LayaTokenizer::pieceCacheSize() const {
    std::scoped_lock lock(pieceCacheMutex_);
    return pieceCache_.size();
}

// Walks the scalars once, gathering ordinary ones in `pending` until an added token starts at the
// current position. The gathered text is then encoded, the token's id follows it, and the walk
// continues behind the token.
std::vector<LayaTokenId> LayaTokenizer::encode(std::string_view text) const {
    std::vector<LayaTokenId> ids;
    if (text.empty())
        return ids;
    const std::u32string scalars = text::toScalars(text);
    std::u32string pending;
    const auto flushPending = [&] {
        const auto segment = encodeSegment(pending);
        ids.insert(ids.end(), segment.begin(), segment.end());
        pending.clear();
    };
    std::size_t i = 0;
    while (i < scalars.size()) {
        const AddedToken* matched = nullptr;
        if (const auto group = addedTokensByFirstScalar_.find(scalars[i]);
            group != addedTokensByFirstScalar_.end()) {
            for (const auto& token : group->second) {
                // The length is tested against what remains, so a token longer than the rest of
                // the text cannot match.
                if (token.scalars.size() <= scalars.size() - i &&
                    std::u32string_view(scalars).substr(i, token.scalars.size()) == token.scalars) {
                    matched = &token;
                    break;
                }
            }
        }
        if (!matched) {
            pending.push_back(scalars[i]);
            ++i;
            continue;
        }
        if (matched->lstrip) {
            while (!pending.empty() && text::isWhiteSpace(pending.back()))
                pending.pop_back();
        }
        flushPending();
        ids.push_back(matched->id);
        i += matched->scalars.size();
        if (matched->rstrip) {
            while (i < scalars.size() && text::isWhiteSpace(scalars[i]))
                ++i;
        }
    }
    flushPending();
    return ids;
}

// Turns spaces into word markers and encodes word by word, putting a marker in front when the
// segment starts with neither. "a  b" with two spaces becomes the words "▁a", "▁" and "▁b". This
// applies to each segment, including one that follows an added token.
std::vector<LayaTokenId> LayaTokenizer::encodeSegment(std::u32string_view segment) const {
    std::vector<LayaTokenId> ids;
    if (segment.empty())
        return ids;
    std::u32string marked;
    marked.reserve(segment.size() + 1);
    if (segment.front() != wordMarkerScalar && segment.front() != U' ')
        marked.push_back(wordMarkerScalar);
    for (const char32_t c : segment)
        marked.push_back(c == U' ' ? wordMarkerScalar : c);
    std::size_t start = 0;
    while (start < marked.size()) {
        // Searching from start + 1 steps over the marker that opens the word, so each word has at
        // least one scalar and the loop advances.
        std::size_t end = marked.find(wordMarkerScalar, start + 1);
        if (end == std::u32string::npos)
            end = marked.size();
        const auto word = wordIds(marked.substr(start, end - start));
        ids.insert(ids.end(), word.begin(), word.end());
        start = end;
    }
    return ids;
}

// Returns copies, so emptying the cache in another thread cannot disturb ids already handed out.
std::vector<LayaTokenId> LayaTokenizer::wordIds(const std::u32string& word) const {
    {
        std::scoped_lock lock(pieceCacheMutex_);
        if (const auto found = pieceCache_.find(word); found != pieceCache_.end())
            return found->second;
    }
    // Two threads may miss on the same word and both merge it. The tables are fixed, so they get
    // equal ids and the second store changes nothing.
    std::vector<LayaTokenId> ids = mergeWord(word);
    std::scoped_lock lock(pieceCacheMutex_);
    if (pieceCache_.size() >= pieceCacheCapacity)
        pieceCache_.clear();
    pieceCache_.insert_or_assign(word, ids);
    return ids;
}

// Splits the word into starting pieces, joins neighbours by rank through a heap, and maps what
// remains to ids. A scalar starts as its own vocabulary entry if there is one, else as byte
// tokens, else as "<unk>".
std::vector<LayaTokenId> LayaTokenizer::mergeWord(std::u32string_view word) const {
    std::vector<Piece> pieces;
    pieces.reserve(word.size());
    bool previousWasUnknown = false;
    for (const char32_t scalar : word) {
        std::string text;
        text::appendUtf8(text, scalar);
        if (vocab_.contains(text)) {
            pieces.push_back({std::move(text)});
            previousWasUnknown = false;
            continue;
        }
        // The fallback needs a token for each byte of the scalar: é becomes "<0xC3>" and "<0xA9>",
        // but if one of them is missing the whole scalar is unknown.
        const bool bytesCovered = std::all_of(text.begin(), text.end(), [this](char byte) {
            return byteTokens_[static_cast<unsigned char>(byte)].has_value();
        });
        if (bytesCovered) {
            for (const char byte : text)
                pieces.push_back({byteTokenText(static_cast<unsigned char>(byte))});
            previousWasUnknown = false;
        } else if (!previousWasUnknown) {
            // A run of adjacent unknown scalars yields a single piece, so two in a row give one
            // "<unk>".
            pieces.push_back({"<unk>"});
            previousWasUnknown = true;
        }
    }
    const int count = static_cast<int>(pieces.size());
    for (int i = 0; i < count; ++i) {
        pieces[static_cast<std::size_t>(i)].previous = i - 1;
        pieces[static_cast<std::size_t>(i)].next = i + 1 < count ? i + 1 : -1;
    }

    // Merging the lowest-ranked pair, leftmost first, until no pair has a rank; a
    // heap of the pairs keeps this O(n log n) for long words.
    std::priority_queue<Candidate, std::vector<Candidate>, LaterCandidate> queue;
    // Queues the pair that starts at `left` if it has a rank. A missing piece on either side is
    // ignored, which lets callers pass the neighbours of a merge unchecked.
    const auto offer = [&](int left) {
        if (left < 0)
            return;
        const Piece& a = pieces[static_cast<std::size_t>(left)];
        if (a.next < 0)
            return;
        const Piece& b = pieces[static_cast<std::size_t>(a.next)];
        const auto rank = mergeRank_.find(a.text + " " + b.text);
        if (rank != mergeRank_.end())
            queue.push({rank->second, left, a.next, a.version, b.version});
    };
    for (int i = 0; i + 1 < count; ++i)
        offer(i);
    while (!queue.empty()) {
        const Candidate candidate = queue.top();
        queue.pop();
        Piece& left = pieces[static_cast<std::size_t>(candidate.left)];
        Piece& right = pieces[static_cast<std::size_t>(candidate.right)];
        // Outdated candidates stay in the heap and are dropped here. Take a, b, c with "b c"
        // ranked 0 and "a b" ranked 1: after b becomes "bc", the queued pair of a and b still
        // links the right indices, but b's version has gone from 0 to 1.
        if (!left.alive || !right.alive || left.next != candidate.right ||
            left.version != candidate.leftVersion || right.version != candidate.rightVersion)
            continue;
        left.text += right.text;
        ++left.version;
        right.alive = false;
        left.next = right.next;
        if (right.next >= 0)
            pieces[static_cast<std::size_t>(right.next)].previous = candidate.left;
        // A merge changes just the pairs on either side of the joined piece, so these two are
        // looked up again with its new text.
        offer(left.previous);
        offer(candidate.left);
    }

    std::vector<LayaTokenId> ids;
    // A piece is absorbed into its left neighbour, so index 0 survives each merge and is a fixed
    // start for the walk.
    for (int i = count > 0 ? 0 : -1; i >= 0; i = pieces[static_cast<std::size_t>(i)].next) {
        // A merge can have a rank although its joined text is not in the vocabulary; such a piece
        // gets the unknown id.
        const auto found = vocab_.find(pieces[static_cast<std::size_t>(i)].text);
        ids.push_back(found != vocab_.end() ? found->second : unknownTokenId_);
    }
    return ids;
}

} // namespace vx
