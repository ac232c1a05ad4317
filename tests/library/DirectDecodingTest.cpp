/*
 * Compares two decoders of the same record file: decodeEnvelopeDirectly, which may decline a text
 * by returning nothing, and decodeEnvelope, the tree decoder, which throws. Whatever the direct
 * decoder accepts, the tree decoder must accept too and with an equal result. One test runs both
 * over a folder of record seeds. The other takes one encoded record, changes a detail of its text
 * for each case, and also fixes whether the direct decoder reads it.
 */
#include "library/DirectDecoding.h"

#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "library/DocumentStore.h"
#include "library/LibraryFixtures.h"
#include "platform/base/RegularFile.h"

namespace vx {
namespace {

using namespace libraryfixtures;

// Turns a refusal into an empty result so both decoders can be compared alike. Just DecodingError
// is caught; another exception fails the test.
std::optional<DocumentStore::Envelope> treeDecoded(std::string_view text) {
    try {
        return decodeEnvelope(text);
    } catch (const DecodingError&) {
        return std::nullopt;
    }
}

// Equal records, and equal down to what record equality leaves out (a
// fragment's alternatives) and the sign of a zero.
void expectSameRecordFile(const DocumentStore::Envelope& direct,
                          const DocumentStore::Envelope& reference) {
    EXPECT_EQ(direct.version, reference.version);
    EXPECT_EQ(direct.item, reference.item);
    // Catches what operator== lets through: 0.0 and -0.0 compare equal but are printed
    // differently.
    EXPECT_EQ(Json(direct.item).dump(), Json(reference.item).dump());
}

TEST(DirectDecoding, ReadsEveryRecordSeedAsTheTreeDecoderDoes) {
    int seeds = 0;
    for (const auto& entry : std::filesystem::directory_iterator(VX_LIBRARY_RECORD_SEEDS)) {
        SCOPED_TRACE(entry.path().filename().string());
        // Both decoders get the same bytes, and the seeds have to be readable by both: a seed the
        // direct decoder declines is a failure here, not a fallback.
        const std::string text = readRegularFile(entry.path(), 1u << 20);
        const auto reference = treeDecoded(text);
        ASSERT_TRUE(reference.has_value());
        const auto direct = decodeEnvelopeDirectly(text);
        ASSERT_TRUE(direct.has_value());
        expectSameRecordFile(*direct, *reference);
        ++seeds;
    }
    // Without a minimum, an empty seed folder would pass with nothing compared.
    EXPECT_GE(seeds, 8);
}

// Encoded once, so each edit starts from the same bytes. The caller gets a copy it may change.
std::string plainRecordText() {
    static const std::string text = encodeEnvelope(recordNamed("a.pdf", 1000));
    return text;
}

// The record file with `from` replaced by `to` (its first occurrence).
std::string edited(const std::string& from, const std::string& to) {
    std::string text = plainRecordText();
    const auto at = text.find(from);
    if (at == std::string::npos) {
        // Without this failure, a change in the record's format would turn an edit into a test of
        // the plain record. The edits match compact JSON exactly, as in "seconds":1.5 with no
        // space. ASSERT macros cannot be used here because the function returns a value.
        ADD_FAILURE() << "not in the record file: " << from;
        return text;
    }
    return text.replace(at, from.size(), to);
}

// nested(3) is "[[[]]]". The depth must not be negative, since the cast would turn it into a huge
// length.
std::string nested(int depth) {
    return std::string(static_cast<std::size_t>(depth), '[') +
           std::string(static_cast<std::size_t>(depth), ']');
}

struct DirectDecodingCase {
    const char* name;
    // A function and not a finished string, so the text is built when the case runs and not while
    // globals are still being initialised.
    std::string (*text)();
    // Whether the direct decoder reads it; when it does not, the tree decoder decides.
    bool directReads;
};

class DirectDecodingAgrees : public ::testing::TestWithParam<DirectDecodingCase> {};

TEST_P(DirectDecodingAgrees, WithTheTreeDecoder) {
    const std::string text = GetParam().text();
    const auto direct = decodeEnvelopeDirectly(text);
    EXPECT_EQ(direct.has_value(), GetParam().directReads);
    // Declining is a permitted answer, so there is no result to compare. The line above has
    // already checked that it was expected.
    if (!direct)
        return;
    const auto reference = treeDecoded(text);
    ASSERT_TRUE(reference.has_value());
    expectSameRecordFile(*direct, *reference);
}

// Several cases sit on both sides of a limit. The envelope object counts as a level, so 255 nested
// arrays make 256 levels and are read, while 256 make 257 and are not. A count may be written
// 3.0e0 but not 3.5; headerRowCount stops below 2147483648, and pendingQuestions reaches down to
// the lowest 64-bit integer. In roundingDigits the mantissa is just above 2^53 + 1, which a double
// cannot hold, so rounding it before applying the exponent could change the last bit.
const DirectDecodingCase kDirectDecodingCases[] = {
    {"plain", [] { return plainRecordText(); }, true},
    {"prettyPrinted", [] { return json::parse(plainRecordText()).dump(2); }, true},
    {"unknownKeysEverywhere",
     [] {
         std::string text =
             edited("{\"version\":1,", "{\"x\":{\"y\":[1,-2.5e3,\"\\u00e9\",null,true,"
                                       "{}]},\"version\":1,");
         // Adds an unknown key deeper inside the record as well, before the first "page" key. The
         // 7 is the length of "page": with its quotes and colon. If the key were absent, replace
         // would throw.
         return text.replace(text.find("\"page\":"), 7, "\"z\":false,\"page\":");
     },
     true},
    {"escapedKey", [] { return edited("\"sourceFileName\"", "\"source\\u0046ileName\""); }, true},
    {"escapesAndSurrogatePair",
     [] { return edited("\"a.pdf\"", "\"\\u00e4\\ud83d\\ude00\\/\\b\\f\\n\\r\\t\\\"\\\\\""); },
     true},
    {"loneLowSurrogate", [] { return edited("\"a.pdf\"", "\"\\udc00\""); }, false},
    {"highSurrogateAlone", [] { return edited("\"a.pdf\"", "\"\\ud800x\""); }, false},
    {"invalidUtf8", [] { return edited("\"a.pdf\"", "\"a\xC3\x28.pdf\""); }, false},
    {"overlongUtf8", [] { return edited("\"a.pdf\"", "\"a\xC0\xAF.pdf\""); }, false},
    {"utf8BeyondAscii", [] { return edited("\"a.pdf\"", "\"\xE2\x82\xAC \xF0\x9F\x98\x80\""); },
     true},
    {"controlCharacter", [] { return edited("\"a.pdf\"", "\"a\x01.pdf\""); }, false},
    {"duplicateKey",
     [] {
         // Puts a second "seconds" with a string value ahead of the record's own. The direct
         // decoder declines such a text instead of choosing one of the two.
         return edited("{\"version\":1,\"item\":{", "{\"version\":1,\"item\":{\"seconds\":\"x\",");
     },
     false},
    {"missingCreatedAt", [] { return edited("\"createdAt\":", "\"madeAt\":"); }, false},
    {"nullCreatedAt", [] { return edited("\"createdAt\":700000000.5", "\"createdAt\":null"); },
     false},
    {"nullRequiredKey", [] { return edited("\"seconds\":1.5", "\"seconds\":null"); }, false},
    {"nullOptionalKey",
     [] { return edited("\"seconds\":1.5", "\"seconds\":1.5,\"folderID\":null"); }, true},
    {"byteOrderMark", [] { return "\xEF\xBB\xBF" + plainRecordText(); }, false},
    {"bytesAfterANul", [] { return plainRecordText() + std::string(1, '\0') + "junk"; }, false},
    {"trailingComma", [] { return edited("\"seconds\":1.5", "\"seconds\":1.5,"); }, false},
    {"wholeCountWithAFraction",
     [] { return edited("\"pendingQuestions\":0", "\"pendingQuestions\":3.0e0"); }, true},
    {"fractionalCount", [] { return edited("\"pendingQuestions\":0", "\"pendingQuestions\":3.5"); },
     false},
    {"countAboveInt",
     [] { return edited("\"headerRowCount\":1", "\"headerRowCount\":2147483648"); }, false},
    {"lowestInt64",
     [] { return edited("\"pendingQuestions\":0", "\"pendingQuestions\":-9223372036854775808"); },
     true},
    {"belowInt64",
     [] { return edited("\"pendingQuestions\":0", "\"pendingQuestions\":-9223372036854775809"); },
     false},
    {"largestUnsigned",
     [] { return edited("\"seconds\":1.5", "\"seconds\":18446744073709551615"); }, true},
    {"integerBeyond64Bits",
     [] { return edited("\"seconds\":1.5", "\"seconds\":123456789012345678901234"); }, false},
    {"negativeZeroInteger", [] { return edited("\"seconds\":1.5", "\"seconds\":-0"); }, true},
    {"negativeZeroFloat", [] { return edited("\"seconds\":1.5", "\"seconds\":-0.0"); }, true},
    {"roundingDigits",
     [] { return edited("\"seconds\":1.5", "\"seconds\":9007199254740993.0000000001E-3"); }, true},
    {"floatTooLarge", [] { return edited("\"seconds\":1.5", "\"seconds\":1e400"); }, false},
    {"leadingZero", [] { return edited("\"seconds\":1.5", "\"seconds\":01.5"); }, false},
    {"rangeOutOfOrder",
     [] {
         // Uses the fuller record, which contains the range [0.1,0.25]. Swapping its bounds keeps
         // the JSON well formed, so just the check that the lower bound comes first can reject it.
         StoredDocument record = recordWithEveryDocumentField();
         std::string text = encodeEnvelope(record);
         return text.replace(text.find("[0.1,0.25]"), 10, "[0.25,0.1]");
     },
     false},
    {"unknownNestedToTheLimit",
     [] { return edited("{\"version\":1,", "{\"x\":" + nested(255) + ",\"version\":1,"); }, true},
    {"unknownNestedBeyondTheLimit",
     [] { return edited("{\"version\":1,", "{\"x\":" + nested(256) + ",\"version\":1,"); }, false},
    {"versionZero", [] { return edited("{\"version\":1,", "{\"version\":0,"); }, true},
    {"versionTwo", [] { return edited("{\"version\":1,", "{\"version\":2,"); }, false},
    {"itemFirst",
     [] {
         // Here the item is met before the version is known, so the decoder cannot rely on the
         // order in which the encoder writes the two keys.
         const Json envelope = json::parse(plainRecordText());
         return "{\"item\":" + envelope.at("item").dump() + ",\"version\":1}";
     },
     true},
    {"bookmarkNotBase64",
     [] { return edited("\"seconds\":1.5", "\"seconds\":1.5,\"originalBookmark\":\"AAE\""); },
     false},
    {"unknownEnumValue", [] { return edited("\"textLayer\"", "\"scanned\""); }, false},
    {"truncated", [] { return plainRecordText().substr(0, plainRecordText().size() / 2); }, false},
    {"empty", [] { return std::string(); }, false},
};

INSTANTIATE_TEST_SUITE_P(Texts, DirectDecodingAgrees, ::testing::ValuesIn(kDirectDecodingCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vx
