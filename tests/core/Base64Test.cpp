/*
 * Runs base64 text through both directions. Pairs of plain and encoded text are encoded and then
 * decoded back, and a second list holds texts that the decoder must answer with an empty optional.
 */
#include "core/Base64.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vx {
namespace {

std::vector<std::uint8_t> bytesOfText(const std::string& text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

TEST(Base64, EncodesTheStandardVectorsPadded) {
    // The lengths 0 to 6 meet each remainder modulo 3: "f" ends in two padding characters, "fo" in
    // one and "foo" in none. The last pair, bytes FB FF, brings in both + and /.
    const std::vector<std::pair<std::string, std::string>> vectors{{"", ""},
                                                                   {"f", "Zg=="},
                                                                   {"fo", "Zm8="},
                                                                   {"foo", "Zm9v"},
                                                                   {"foob", "Zm9vYg=="},
                                                                   {"fooba", "Zm9vYmE="},
                                                                   {"foobar", "Zm9vYmFy"},
                                                                   {"\xfb\xff", "+/8="}};
    for (const auto& [plain, encoded] : vectors) {
        EXPECT_EQ(base64::encode(bytesOfText(plain)), encoded);
        EXPECT_EQ(base64::decode(encoded), bytesOfText(plain)) << encoded;
    }
}

TEST(Base64, RefusesAnythingButStrictPaddedText) {
    // "Zh==" and "Zm9=" are padded correctly, but their last letter carries bits that belong to no
    // byte.
    for (const char* text : {"Zg", "Zg=", "Zm9", "Z===", "Zg==Zg==", "Zm 9v", "Zm9v\n", "Zm-_",
                             "Zh==", "Zm9=", "=Zm9", "Zg=a"})
        EXPECT_EQ(base64::decode(text), std::nullopt) << text;
}

} // namespace
} // namespace vx
