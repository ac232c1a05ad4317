/*
 * Checks what LayaTokenizer refuses to load and with which message, what its tables hold after
 * loading, and which token ids it gives for a text. The loading tests mostly build small files
 * with tokenizerFile or spell out raw JSON. The encoding tests use the generated model file,
 * either as it is or with one edit made by variant(). Those tokenizers are built once and shared
 * between tests, so a test that counts cached pieces or wants a cold cache loads an instance of
 * its own.
 */
#include "laya/LayaTokenizer.h"

#include <thread>

#include <gtest/gtest.h>

#include "LayaTestSupport.h"

namespace vx {
namespace {

using namespace test;

// A complete small tokenizer file around the given vocabulary, merges and added
// tokens (each written as JSON text).
std::string tokenizerFile(std::string_view vocab, std::string_view merges,
                          std::string_view added = "[]") {
    return R"({"added_tokens":)" + std::string(added) +
           R"(,"model":{"type":"BPE","byte_fallback":true,"vocab":{"<pad>":0,"<bos>":1,"<eos>":2,"<unk>":3,"<mask>":4)" +
           std::string(vocab) + R"(},"merges":[)" + std::string(merges) + "]}}";
}

// One file that loading must refuse. `text` is what follows the common prefix "Invalid laya asset:
// ", and it is complete unless `offsetOf` is set.
struct FailureCase {
    std::string_view name;
    std::string bytes;
    std::string text;
    // When set, the text ends with the byte offset of this piece plus `delta`.
    std::string_view offsetOf = {};
    int delta = 0;
};

const std::string valid = tokenizerFile("", "");

// The order follows the stages of loading. The scanner looks for the vocab key and then for merges
// after it, so a file with merges first is reported as having none. A tab or carriage return
// before the colon hides the key, while spaces and newlines do not. From NoModelObject on, the
// text passes the scanner and a later check fails. NotBPE has an empty vocabulary and still fails
// on the model type, so that check comes before the one for special tokens.
const FailureCase failureCases[] = {
    {"NoVocabulary", R"({"model":{"merges":[]}})", "tokenizer.json is missing model.vocab"},
    {"TabBeforeColon", "{\"model\":{\"vocab\"\t:{},\"merges\":[]}}",
     "tokenizer.json is missing model.vocab"},
    {"CarriageReturnBeforeColon", "{\"model\":{\"vocab\"\r:{},\"merges\":[]}}",
     "tokenizer.json is missing model.vocab"},
    {"NoMerges", R"({"model":{"vocab":{"a":0}}})", "tokenizer.json is missing model.merges"},
    {"MergesBeforeVocabulary", R"({"model":{"merges":[],"vocab":{}}})",
     "tokenizer.json is missing model.merges"},
    {"NegativeId", R"({"model":{"vocab":{"a":-1},"merges":[]}})",
     "tokenizer.json: expected an integer at ", "-1"},
    {"FractionalId", R"({"model":{"vocab":{"a":5.0},"merges":[]}})",
     "tokenizer.json: unexpected byte at ", ".0"},
    {"IdPast64Bits", R"({"model":{"vocab":{"a":9223372036854775808},"merges":[]}})",
     "tokenizer.json: integer overflow at ", "9223372036854775808", 18},
    {"PairWithoutComma", R"({"model":{"vocab":{},"merges":[["a" "b"]]}})",
     "tokenizer.json: unexpected byte at ", R"("b")"},
    {"MergeWithoutSpace", R"({"model":{"vocab":{},"merges":["ab"]}})",
     "tokenizer.json merge entry without a separator"},
    {"UnterminatedString", R"({"model":{"vocab":{"abc)", "tokenizer.json: unterminated string"},
    {"BackslashAtTheEnd", R"({"model":{"vocab":{"a\)", "tokenizer.json: bad escape"},
    {"ShortUnicodeEscape", R"({"model":{"vocab":{"\u12)", "tokenizer.json: short \\u escape"},
    {"BadHexDigit", R"({"model":{"vocab":{"\u12G4":0},"merges":[]}})",
     "tokenizer.json: bad hex digit"},
    {"LoneHighSurrogate", R"({"model":{"vocab":{"\uD83D":0},"merges":[]}})",
     "tokenizer.json: invalid \\u escape at ", R"(\uD83D)", 6},
    {"LoneLowSurrogate", R"({"model":{"vocab":{"\uDE00":0},"merges":[]}})",
     "tokenizer.json: invalid \\u escape at ", R"(\uDE00)", 6},
    {"HighSurrogateThenLetter", R"({"model":{"vocab":{"\uD83D\u0041":0},"merges":[]}})",
     "tokenizer.json: invalid low surrogate at ", R"(\u0041)", 6},
    {"InvalidUtf8", "{\"model\":{\"vocab\":{\"a\xFF\":0},\"merges\":[]}}",
     "tokenizer.json: invalid UTF-8 at ", "\xFF\"", 2},
    {"NoModelObject", R"({"vocab":{},"merges":[]})", "tokenizer.json is missing model"},
    {"NotBPE", R"({"model":{"type":"Unigram","byte_fallback":true,"vocab":{},"merges":[]}})",
     "tokenizer.json must describe a byte-fallback BPE model"},
    {"NoByteFallback", R"({"model":{"type":"BPE","byte_fallback":false,"vocab":{},"merges":[]}})",
     "tokenizer.json must describe a byte-fallback BPE model"},
    {"CollidingKeys", tokenizerFile(R"(,"a":5,"a":6)", ""),
     "tokenizer.json vocabulary has 1 colliding keys"},
    {"NoUnknownToken",
     R"({"model":{"type":"BPE","byte_fallback":true,"vocab":{"<pad>":0,"<bos>":1,"<eos>":2,"<mask>":4},"merges":[]}})",
     "tokenizer.json has no <unk> token"},
    {"IdPast32Bits", tokenizerFile(R"(,"a":2147483648)", ""),
     "tokenizer.json token id 2147483648 is out of range (0 to 2147483647)"},
    {"AddedIdPast32Bits", tokenizerFile("", "", R"([{"content":"<x>","id":4294967296}])"),
     "tokenizer.json token id 4294967296 is out of range (0 to 2147483647)"},
    {"NegativeAddedId", tokenizerFile("", "", R"([{"content":"<x>","id":-2}])"),
     "tokenizer.json token id -2 is out of range (0 to 2147483647)"},
};

class TokenizerFailures : public ::testing::TestWithParam<FailureCase> {};

TEST_P(TokenizerFailures, NameTheFaultAndItsOffset) {
    const auto& param = GetParam();
    std::string text = param.text;
    if (!param.offsetOf.empty()) {
        // Computing the offset from the bytes spares a recount when a case is reworded. In
        // NegativeId the piece "-1" starts at byte 23, so the message must end in "integer at 23".
        // A piece that is not in the bytes stops the test here, before npos could enter the sum.
        const auto offset = param.bytes.find(param.offsetOf);
        ASSERT_NE(offset, std::string::npos);
        text += std::to_string(offset + static_cast<std::size_t>(param.delta));
    }
    EXPECT_EQ(layaMessage([&] { LayaTokenizer::fromBytes(param.bytes); }),
              "Invalid laya asset: " + text);
}

// GoogleTest requires parameter names to be unique within the suite and to hold only letters,
// digits and underscores, so a new case needs such a name.
INSTANTIATE_TEST_SUITE_P(Files, TokenizerFailures, ::testing::ValuesIn(failureCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TokenizerLoading, BytesThatAreNoJsonFailInTheParserAfterTheScanner) {
    // The scanner finds both keys and is satisfied. The stray x and y are left for the JSON
    // parser, so the error is its DecodingError.
    EXPECT_THROW(LayaTokenizer::fromBytes(R"(x "vocab":{} "merges":[] y)"), DecodingError);
    EXPECT_THROW(LayaTokenizer::load("/nonexistent/tokenizer.json"), Error);
}

TEST(TokenizerLoading, MergesInBothFormsAndRepeatedMerges) {
    const auto tokenizer = LayaTokenizer::fromBytes(
        tokenizerFile(R"(,"a":5,"b":6,"ab":7,"c d":8)", R"("a b", ["b","a"], "c d e", ["a","b"])"));
    // A rank is the position in the merge list, counted across both notations. The pair a, b
    // stands at positions 0 and 3, so four entries leave three ranks.
    const auto& ranks = tokenizer->mergeRank();
    EXPECT_EQ(ranks.size(), 3u);
    EXPECT_EQ(ranks.at("a b"), 3); // the later of its two positions
    EXPECT_EQ(ranks.at("b a"), 1);
    EXPECT_EQ(ranks.at("c d e"), 2); // split at the first space: "c" and "d e"
    // The rank key "c d e" reads the same whether the split is after c or after d, so the pair
    // itself is checked in the scanned tables.
    EXPECT_EQ(tokenizer->scanTables(R"({"vocab":{},"merges":["c d e"]})").merges.front(),
              (std::pair<std::string, std::string>{"c", "d e"}));
}

TEST(TokenizerLoading, KeysAreTheirBytes) {
    // Precomposed é and e with a combining acute are two keys; escapes make scalars.
    const auto tokenizer = LayaTokenizer::fromBytes(
        tokenizerFile(",\"\xC3\xA9\":5,\"e\xCC\x81\":6,\"\\uD83D\\uDE00\":7,\"\\u00e9x\":8", ""));
    EXPECT_EQ(tokenizer->vocab().at("\xC3\xA9"), 5);
    EXPECT_EQ(tokenizer->vocab().at("e\xCC\x81"), 6);
    EXPECT_EQ(tokenizer->vocab().at("\xF0\x9F\x98\x80"), 7);
    EXPECT_EQ(tokenizer->vocab().at("\xC3\xA9x"), 8);
    // No key here has the form <0xNN>, so no byte gets a token.
    for (const auto& byte : tokenizer->byteTokens())
        EXPECT_FALSE(byte.has_value());
}

TEST(TokenizerLoading, VocabularyKeyIsFoundPastDecoysAndWithSpaces) {
    // The first "vocab" is a value, followed by a comma, and must be passed over. The real key is
    // separated from its colon by a space, a newline and another space.
    const std::string bytes =
        R"({"name":"vocab","model":{"type":"BPE","byte_fallback":true,"vocab" )"
        "\n "
        R"(:{"<pad>":0,"<bos>":1,"<eos>":2,"<unk>":3,"<mask>":4,"<0x41>":9},"merges":[]}})";
    const auto tokenizer = LayaTokenizer::fromBytes(bytes);
    // Five special tokens and <0x41>, whose name also fills slot 0x41 of the byte table.
    EXPECT_EQ(tokenizer->vocab().size(), 6u);
    EXPECT_EQ(tokenizer->byteTokens()[0x41], 9);
    EXPECT_EQ(tokenizer->padTokenId(), 0);
    // The scanner itself takes entries without commas between them and a comma before
    // the closing bracket.
    const auto tables =
        LayaTokenizer::scanTables(R"({"vocab":{"a":1 "b":2,},"merges":["a b" ["b","a"],]})");
    EXPECT_EQ(tables.vocab.size(), 2u);
    EXPECT_EQ(tables.merges.size(), 2u);
}

TEST(TokenizerLoading, AddedTokens) {
    // The last three entries have an empty content, no id, and an id that is a string. They are
    // dropped one by one without failing the load, which leaves four.
    const auto tokenizer = LayaTokenizer::fromBytes(tokenizerFile("", "",
                                                                  R"([
        {"content":"<mask>","id":40,"lstrip":true},
        {"content":"ab","id":41},
        {"content":"abc","id":42,"rstrip":true},
        {"content":"ax","id":43},
        {"content":"","id":44},
        {"content":"zz"},
        {"content":"zy","id":"45"}])"));
    // An added token wins over a vocabulary entry of the same text. <bos> has no added token here,
    // so the id below comes from the vocabulary.
    EXPECT_EQ(tokenizer->maskTokenId(), 40); // over the vocabulary's 4
    EXPECT_EQ(tokenizer->clsTokenId(), 1);
    const auto& group = tokenizer->addedTokensByFirstScalar().at(U'a');
    // Tokens are grouped by first scalar, so the encoder can try a group in order and take the
    // first match. That works only if longer contents come first: with ab ahead of abc, abc could
    // not be reached.
    ASSERT_EQ(group.size(), 3u);
    EXPECT_EQ(group[0].id, 42); // longest first, then file order
    EXPECT_TRUE(group[0].rstrip);
    EXPECT_EQ(group[1].id, 41);
    EXPECT_EQ(group[2].id, 43);
    EXPECT_TRUE(tokenizer->addedTokensByFirstScalar().at(U'<').front().lstrip);
    EXPECT_FALSE(tokenizer->addedTokensByFirstScalar().contains(U'z'));
    EXPECT_EQ(tokenizer->addedTokens().size(), 4u);

    // An element that is not an object is treated differently from an incomplete one: the 3
    // discards the whole list, including the valid x before it.
    const auto none =
        LayaTokenizer::fromBytes(tokenizerFile("", "", R"([{"content":"x","id":1}, 3])"));
    EXPECT_TRUE(none->addedTokens().empty());
}

// ---- Encoding ----------------------------------------------------------------

const LayaTokenizer& generated() {
    static const auto tokenizer = LayaTokenizer::load(modelsFolder() / "tokenizer.json");
    return *tokenizer;
}

enum class Variant { generated, maskWithoutLstrip, maskWithRstrip, noHighBytes };

const LayaTokenizer& variant(Variant which) {
    static const auto withoutLstrip = LayaTokenizer::fromBytes(
        editedTokenizer([](Json& document) { document["added_tokens"][4]["lstrip"] = false; }));
    static const auto withRstrip = LayaTokenizer::fromBytes(
        editedTokenizer([](Json& document) { document["added_tokens"][4]["rstrip"] = true; }));
    static const auto noHighBytes = LayaTokenizer::fromBytes(editedTokenizer([](Json& document) {
        // Removes the 16 byte tokens from <0xF0> to <0xFF>. Four-byte characters then lack a token
        // for their first byte, while two-byte ones such as é (C3 A9) still have both.
        for (int byte = 0xF0; byte <= 0xFF; ++byte) {
            char name[8];
            std::snprintf(name, sizeof name, "<0x%02X>", byte);
            document["model"]["vocab"].erase(name);
        }
    }));
    switch (which) {
    case Variant::generated:
        return generated();
    case Variant::maskWithoutLstrip:
        return *withoutLstrip;
    case Variant::maskWithRstrip:
        return *withRstrip;
    case Variant::noHighBytes:
        break;
    }
    return *noHighBytes;
}

struct EncodingCase {
    std::string_view name;
    std::string text;
    // Token texts: vocabulary entries or added tokens.
    std::vector<std::string> pieces;
    Variant tokenizer = Variant::generated;
};

// Has to stay above encodingCases, whose initialisers read it: globals in one source file are
// initialised in the order of their definitions.
const std::string w = "\u2581";

const EncodingCase encodingCases[] = {
    {"Empty", "", {}},
    {"TwoWords", "date balance", {w + "date", w + "balance"}},
    {"LeadingSpaceGivesOneMarker", " date", {w + "date"}},
    {"TwoSpaces", "a  bank", {w + "a", w, w + "bank"}},
    {"TabStaysInTheWord", "a\tbank", {w + "a", "<0x09>", "b", "a", "n", "k"}},
    {"LeadingMarkerIsKept", w + "date", {w + "date"}},
    {"FourByteEmoji", "\xF0\x9F\x98\x80", {w, "<0xF0>", "<0x9F>", "<0x98>", "<0x80>"}},
    {"MissingByteToken", "\xF0\x9F\x98\x80", {w, "<unk>"}, Variant::noHighBytes},
    {"RunOfUnknownsIsOneUnknown",
     "a\xF0\x9F\x98\x80\xF0\x9F\x98\x81\xF0\x9F\x98\x82\xC3\xA9",
     {w + "a", "<unk>", "<0xC3>", "<0xA9>"},
     Variant::noHighBytes},
    {"MaskAlone", "<mask>", {"<mask>"}},
    {"MaskWithLstrip", "a <mask>", {w + "a", "<mask>"}},
    {"MaskWithoutLstrip", "a <mask>", {w + "a", w, "<mask>"}, Variant::maskWithoutLstrip},
    {"MaskWithoutRstrip", "<mask>   bank", {"<mask>", w, w, w + "bank"}},
    {"MaskWithRstrip", "<mask>   bank", {"<mask>", w + "bank"}, Variant::maskWithRstrip},
    {"MaskInsideAWord", "date<mask>bank", {w + "date", "<mask>", w + "bank"}},
    {"LongestAddedToken", "a###bank##c", {w + "a", "###", w + "bank", "##", w + "c"}},
    {"EqualRanksLeftmostFirst", "xxx", {w, "xx", "x"}},
};

class Encoding : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(Encoding, GivesTheTokensOfItsPieces) {
    const auto& param = GetParam();
    const LayaTokenizer& tokenizer = variant(param.tokenizer);
    std::vector<LayaTokenId> expected;
    for (const auto& piece : param.pieces) {
        const auto added = tokenizer.addedTokens().find(piece);
        if (added != tokenizer.addedTokens().end())
            expected.push_back(added->second);
        else
            expected.push_back(tokenizer.vocab().at(piece));
    }
    EXPECT_EQ(tokenizer.encode(param.text), expected);
}

INSTANTIATE_TEST_SUITE_P(Texts, Encoding, ::testing::ValuesIn(encodingCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Encoding, AgreesWithTheGeneratorsOwnEncoder) {
    for (const Json& each : expectedAnswers().at("encodings")) {
        const auto ids = each.at("ids").get<std::vector<LayaTokenId>>();
        EXPECT_EQ(generated().encode(each.at("text").get<std::string>()), ids) << each.dump();
    }
}

TEST(Encoding, PieceCacheEmptiesWhenFull) {
    // A fresh instance, since other tests have already put pieces into the shared one and the
    // counts below are exact.
    const auto tokenizer = LayaTokenizer::load(modelsFolder() / "tokenizer.json");
    const auto first = tokenizer->encode("a1");
    // With the "a1" above, this encodes as many different words as the cache has room for, filling
    // it without a reset.
    for (int i = 2; i <= static_cast<int>(LayaTokenizer::pieceCacheCapacity); ++i)
        tokenizer->encode("a" + std::to_string(i));
    EXPECT_EQ(tokenizer->pieceCacheSize(), LayaTokenizer::pieceCacheCapacity);
    // One more word empties the full cache before it is stored, so the size is 1 and not the
    // capacity. "a1" is then worked out again and must give the same ids.
    tokenizer->encode("the8193rd");
    EXPECT_EQ(tokenizer->pieceCacheSize(), 1u);
    EXPECT_EQ(tokenizer->encode("a1"), first);
}

TEST(Encoding, ThreadsEncodingAtOnceGetTheSameIds) {
    std::vector<std::string> texts;
    for (int i = 0; i < 400; ++i)
        texts.push_back("Paid out " + std::to_string(i * 37) + " to the bank, balance " +
                        std::to_string(i) + " <mask> done");
    std::vector<std::vector<LayaTokenId>> expected;
    for (const auto& text : texts)
        expected.push_back(generated().encode(text));
    // The expected ids come from another instance on one thread. This one starts with an empty
    // cache, so the threads fill it while reading from it.
    const auto shared = LayaTokenizer::load(modelsFolder() / "tokenizer.json");
    std::vector<std::thread> threads;
    // Each thread writes its own element, so the counters need no lock, and they are read after
    // the joins.
    std::vector<int> mismatches(6, 0);
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            for (std::size_t i = 0; i < texts.size(); ++i) {
                // 7 has no common factor with 400, so each thread visits every text exactly once.
                // The offset of 13 per thread makes them start at different texts: thread 0 takes
                // 0, 7, 14 and thread 1 takes 13, 20, 27.
                const std::size_t k = (i * 7 + static_cast<std::size_t>(t) * 13) % texts.size();
                if (shared->encode(texts[k]) != expected[k])
                    ++mismatches[static_cast<std::size_t>(t)];
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches, std::vector<int>(6, 0));
}

// Each level of merges halves the pieces of a word of z's; merging by rescanning
// every pair after each merge would take hours on this word.
TEST(Encoding, LongWordThatKeepsMergingEncodes) {
    const std::string word(100000, 'z');
    const auto ids = generated().encode(word);
    // 781 tokens of 128 letters cover 99,968, and the remaining 32 form one token. The marker
    // stays a token of its own.
    std::vector<LayaTokenId> expected{generated().vocab().at(w)};
    expected.insert(expected.end(), 781, generated().vocab().at(std::string(128, 'z')));
    expected.push_back(generated().vocab().at(std::string(32, 'z')));
    EXPECT_EQ(ids, expected);
}

} // namespace
} // namespace vx
