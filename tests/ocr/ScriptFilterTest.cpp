/*
 * Checks which words of a page survive the script filter, from their share of CJK characters, the
 * language hints and the make-up of the whole page. A word goes when its own share is too high,
 * unless a hint or the page test keeps the page as it is. The share counts characters, not bytes,
 * and the last test pins the edges of the ranges that count.
 */
#include "ocr/ScriptFilter.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

using namespace ScriptFilter;

TextFragment word(std::string text) {
    TextFragment fragment;
    fragment.text = std::move(text);
    return fragment;
}

std::vector<std::string> texts(const std::vector<TextFragment>& fragments) {
    std::vector<std::string> result;
    for (const auto& fragment : fragments)
        result.push_back(fragment.text);
    return result;
}

// Three bytes in UTF-8 but one character, so counting bytes would give other shares.
const std::string ideograph = "\u4e2d";

std::string repeated(const std::string& piece, int count) {
    std::string result;
    for (int i = 0; i < count; ++i)
        result += piece;
    return result;
}

TEST(ScriptFilter, DropsWordsMoreThanThirtyPercentCJK) {
    // Three of ten characters is exactly 30 percent and stays, four of ten goes. The page holds 7
    // CJK characters in 27, under half, so the page test does not step in.
    const std::vector<TextFragment> page{word(repeated(ideograph, 3) + "abcdefg"),
                                         word(repeated(ideograph, 4) + "abcdef"), word(""),
                                         word("Balance")};
    EXPECT_EQ(texts(filterScript(page, {})),
              (std::vector<std::string>{page[0].text, "", "Balance"}));
}

TEST(ScriptFilter, HintsDecideBeforeTheWholePageTest) {
    const std::vector<TextFragment> mostlyCJK{word(repeated(ideograph, 9) + "a")};
    for (const char* hint : {"zh-Hant", "ja-JP", "ko"})
        EXPECT_EQ(filterScript(mostlyCJK, {hint}).size(), 1u) << hint;
    EXPECT_TRUE(filterScript(mostlyCJK, {"ZH"}).empty()) << "hints compare case included";
    EXPECT_TRUE(filterScript(mostlyCJK, {"en"}).empty()) << "any hint switches off the page test";
    EXPECT_EQ(filterScript(mostlyCJK, {}).size(), 1u) << "without hints a CJK page stays";
}

TEST(ScriptFilter, PageTestNeedsMoreThanHalf) {
    // Five of ten is not more than half, so words are still judged singly and the CJK one goes; 51
    // of 100 below keeps both.
    const std::vector<TextFragment> half{word(repeated(ideograph, 5)), word("abcde")};
    EXPECT_EQ(texts(filterScript(half, {})), std::vector<std::string>{"abcde"});
    const std::vector<TextFragment> more{word(repeated(ideograph, 51)), word(repeated("a", 49))};
    EXPECT_EQ(filterScript(more, {}).size(), 2u);
}

TEST(ScriptFilter, Ranges) {
    EXPECT_TRUE(isCJKScalar(0x3000));
    EXPECT_TRUE(isCJKScalar(0xFF10)) << "fullwidth digit";
    EXPECT_TRUE(isCJKScalar(0xAC00));
    EXPECT_FALSE(isCJKScalar(0x1100)) << "Hangul jamo";
    EXPECT_FALSE(isCJKScalar(0x20000)) << "extension B";
    EXPECT_FALSE(isCJKScalar(0xFF61)) << "halfwidth Katakana";
    EXPECT_EQ(cjkScalars("a\u4e2db\u3000"), "\u4e2d\u3000");
}

} // namespace
} // namespace vx
