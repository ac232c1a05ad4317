/*
 * Works out, from a font's PDF dictionary, how its character codes map to text and how wide each
 * glyph is. loadFontInfo is the main path: it reads the ToUnicode map for every font dictionary,
 * then branches on the subtype, to a one-byte encoding and Widths for simple fonts or to two-byte
 * codes and the W array for Type0. FontInfo::glyphWidth later answers from what was gathered.
 * fallbackFontNames lists beforehand the system fonts a page's simple fonts would need, by the
 * same test that loadFontInfo uses. The files read may be hostile, so ranges, table sizes and
 * codes are bounded throughout.
 */
#include "ingest/PDFFonts.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>

#include <unicode/ucnv.h>

#include "ingest/PDFPageScanner.h"
#include "ingest/PageResources.h"
#include "ingest/Utf16.h"
#include "platform/text/Text.h"

namespace vx::PDFFonts {

namespace {

// 16 MiB, the limit passed on when a ToUnicode stream is read.
constexpr std::size_t maxCMapBytes = std::size_t{16} << 20;
// A bound on work: the most codes one range of a character map spans.
constexpr std::int64_t maxRange = 65536;
// Width tables larger than this come from hostile files; the excess is dropped.
constexpr std::size_t maxWidthEntries = 1'000'000;

const std::unordered_map<std::string_view, std::string_view>& glyphNameTable() {
    static const auto table = [] {
        std::unordered_map<std::string_view, std::string_view> t = {
            {"space", " "},       {"period", "."},      {"comma", ","},
            {"hyphen", "-"},      {"minus", "\u2212"},  {"endash", "\u2013"},
            {"emdash", "\u2014"}, {"dollar", "$"},      {"sterling", "\u00A3"},
            {"Euro", "\u20AC"},   {"yen", "\u00A5"},    {"percent", "%"},
            {"plus", "+"},        {"parenleft", "("},   {"parenright", ")"},
            {"slash", "/"},       {"colon", ":"},       {"numbersign", "#"},
            {"ampersand", "&"},   {"quotesingle", "'"}, {"quoteright", "\u2019"},
            {"zero", "0"},        {"one", "1"},         {"two", "2"},
            {"three", "3"},       {"four", "4"},        {"five", "5"},
            {"six", "6"},         {"seven", "7"},       {"eight", "8"},
            {"nine", "9"},
        };
        // Static because the table holds views into it, which would dangle if the string ended
        // with the lambda.
        static const std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
        for (std::size_t i = 0; i < letters.size(); ++i)
            t.emplace(std::string_view(letters).substr(i, 1),
                      std::string_view(letters).substr(i, 1));
        return t;
    }();
    return table;
}

// The 256 one-byte texts of a code page, decoded once.
using CodePage = std::array<std::optional<std::string>, 256>;

// An entry stays empty where the code page has no character for the byte. If the converter cannot
// be opened, all 256 stay empty.
CodePage decodeCodePage(const char* name) {
    CodePage page;
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open(name, &status);
    if (U_FAILURE(status))
        return page;
    // By default ICU puts a substitute character in place of bytes it cannot map. With the stop
    // callback such a byte reports an error and is skipped below.
    ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    for (int code = 0; code < 256; ++code) {
        // ICU functions return at once when the status passed in is already a failure, so without
        // this reset one undefined byte would blank all that follow.
        status = U_ZERO_ERROR;
        const char byte = static_cast<char>(code);
        UChar buffer[8];
        const int32_t length = ucnv_toUChars(converter, buffer, 8, &byte, 1, &status);
        if (U_FAILURE(status) || length <= 0)
            continue;
        page[static_cast<std::size_t>(code)] = ingest::toUtf8(std::u16string_view(
            reinterpret_cast<const char16_t*>(buffer), static_cast<std::size_t>(length)));
    }
    ucnv_close(converter);
    return page;
}

// Decoded on first use and kept for the life of the program, so buildSimpleEncoding can hold a
// pointer to it.
const CodePage& winAnsi() {
    static const CodePage page = decodeCodePage("windows-1252");
    return page;
}

const CodePage& macRoman() {
    static const CodePage page = decodeCodePage("macintosh");
    return page;
}

// The bytes 01 2C give 300, and no bytes give 0. Leading zeros vanish, so <41> and <0041> are the
// same code. Beyond eight bytes only the last eight count, and the mask keeps the result from
// being negative.
std::int64_t bigEndian(const std::vector<unsigned char>& bytes) {
    std::uint64_t v = 0;
    for (unsigned char b : bytes)
        v = v * 256 + b;
    return static_cast<std::int64_t>(v & 0x7FFFFFFFFFFFFFFFull);
}

// Codes are whole numbers within a range that keeps every sum finite.
std::optional<std::int64_t> codeOf(double value) {
    // Checked before the cast, which is undefined for NaN or values outside the integer's range. A
    // fraction is cut off: 65.9 becomes 65.
    if (!std::isfinite(value) || std::fabs(value) > 1e15)
        return std::nullopt;
    return static_cast<std::int64_t>(value);
}

// Entries come in two forms, a code with an array of widths or a first code, a last code and one
// width. "10 [500 600] 20 22 700" gives 10 the width 500, 11 the width 600, and 20 to 22 the width
// 700.
void readWArray(const pdf::PdfObject& w, std::unordered_map<std::int64_t, double>& widths) {
    const int count = w.count();
    int k = 0;
    while (k < count) {
        auto first = w.at(k).number();
        // Anything but a number here means the position in the array is lost, so reading ends and
        // the widths found so far are kept.
        if (!first)
            return;
        auto firstCode = codeOf(*first);
        const pdf::PdfObject next = w.at(k + 1);
        if (next.isArray()) {
            const int n = next.count();
            // With an unusable first code the array is stepped over, and the entries after it are
            // still read.
            for (int j = 0; j < n && firstCode; ++j)
                if (auto width = next.at(j).number(); width && widths.size() < maxWidthEntries)
                    widths[*firstCode + j] = *width;
            k += 2;
            continue;
        }
        auto last = next.number();
        auto width = w.at(k + 2).number();
        if (!last || !width)
            return;
        auto lastCode = codeOf(*last);
        // A reversed range or one of more than 65536 codes is skipped alone; the step of three
        // below keeps the next entry aligned.
        if (firstCode && lastCode && *firstCode <= *lastCode && *lastCode - *firstCode < maxRange) {
            for (std::int64_t code = *firstCode;
                 code <= *lastCode && widths.size() < maxWidthEntries; ++code)
                widths[code] = *width;
        }
        k += 3;
    }
}

} // namespace

std::optional<std::string_view> glyphNameText(std::string_view name) {
    const auto& table = glyphNameTable();
    if (auto it = table.find(name); it != table.end())
        return it->second;
    return std::nullopt;
}

// Tries the font's own widths, then the default, then the system font. Type0 fonts get a default
// in loadFontInfo, so for them the search ends there. No value means the width is unknown, which
// is different from zero.
std::optional<double> FontInfo::glyphWidth(std::int64_t code) const {
    if (auto it = widths.find(code); it != widths.end())
        return it->second;
    if (defaultWidth)
        return defaultWidth;
    if (fallbackFont) {
        const std::string* text = nullptr;
        // The ToUnicode map takes precedence over the encoding, which is filled for simple fonts
        // only.
        if (auto it = toUnicode.find(code); it != toUnicode.end())
            text = &it->second;
        else if (!twoByte)
            if (auto e = encoding.find(code); e != encoding.end())
                text = &e->second;
        if (text) {
            const std::u16string units = ingest::toUtf16(*text);
            // The system font is asked about one UTF-16 unit, so a code that stands for several
            // letters, such as "fi", gets no width here.
            if (units.size() == 1)
                return fallbackFont->advance(units[0]);
        }
    }
    return std::nullopt;
}

// Covers the codes below 32, tab and line breaks included, and 127 to 159.
bool containsControlCharacter(std::string_view text) {
    for (char32_t c : text::ScalarsOf(text))
        if (c < 32 || (c >= 127 && c <= 159))
            return true;
    return false;
}

// Bytes pair up high byte first, so 00 41 is "A". The units are collected before conversion so
// that both halves of a surrogate pair are converted together. Empty or odd input gives nothing.
std::optional<std::string> decodeUTF16BE(const std::vector<unsigned char>& bytes) {
    if (bytes.size() < 2 || bytes.size() % 2 != 0)
        return std::nullopt;
    std::u16string units;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        units.push_back(static_cast<char16_t>((bytes[i] << 8) | bytes[i + 1]));
    return ingest::toUtf8(units);
}

// Splits a character map into hex strings, array brackets and words; comments and white space are
// dropped. Malformed input never stops it, since each branch moves i forward.
std::vector<Tok> tokenizeCMap(std::string_view text) {
    std::vector<Tok> out;
    std::size_t i = 0;
    const std::size_t n = text.size();
    auto isHexDigit = [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    };
    auto hexValue = [](char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return c - 'A' + 10;
    };
    while (i < n) {
        const char c = text[i];
        const auto u = static_cast<unsigned char>(c);
        if (c == '%') {
            while (i < n && text[i] != '\n' && text[i] != '\r')
                ++i;
        } else if (c == '<') {
            std::string digits;
            ++i;
            // Characters that are not hex digits are skipped, so white space inside the string
            // does no harm. A string without its closing bracket runs to the end of the text.
            while (i < n && text[i] != '>') {
                if (isHexDigit(text[i]))
                    digits.push_back(text[i]);
                ++i;
            }
            if (i < n)
                ++i;
            // A missing last digit counts as zero, as PDF has it: <414> is read as 41 40.
            if (digits.size() % 2 != 0)
                digits.push_back('0');
            Hex hex;
            for (std::size_t d = 0; d + 1 < digits.size(); d += 2)
                hex.bytes.push_back(
                    static_cast<unsigned char>(hexValue(digits[d]) * 16 + hexValue(digits[d + 1])));
            out.emplace_back(std::move(hex));
        } else if (c == '[') {
            out.emplace_back(Open{});
            ++i;
        } else if (c == ']') {
            out.emplace_back(Close{});
            ++i;
        } else if (u <= 32) {
            ++i;
        } else {
            std::size_t start = i;
            // A lone '>' makes an empty word, as a closing dictionary bracket does.
            if (c == '>') {
                // The word loop below stops at '>' without moving, so without this step the outer
                // loop would stay on it forever.
                ++i;
                out.emplace_back(Word{});
                continue;
            }
            while (i < n) {
                const auto b = static_cast<unsigned char>(text[i]);
                if (b <= 32 || text[i] == '%' || text[i] == '<' || text[i] == '>' ||
                    text[i] == '[' || text[i] == ']')
                    break;
                ++i;
            }
            out.emplace_back(
                Word{text::fromScalars(text::toScalars(text.substr(start, i - start)))});
        }
    }
    return out;
}

// Walks the tokens with one piece of state, the section it is in. Hex strings count only inside
// bfchar or bfrange, so code space ranges are passed over. When a code is mapped twice the later
// entry wins.
std::unordered_map<std::int64_t, std::string> parseToUnicodeCMap(std::string_view text) {
    const std::vector<Tok> tokens = tokenizeCMap(text);
    std::unordered_map<std::int64_t, std::string> map;
    enum class Section { none, bfchar, bfrange } section = Section::none;
    std::size_t k = 0;
    auto hexAt = [&](std::size_t index) -> const Hex* {
        return index < tokens.size() ? std::get_if<Hex>(&tokens[index]) : nullptr;
    };
    while (k < tokens.size()) {
        if (const Word* word = std::get_if<Word>(&tokens[k])) {
            if (word->text == "beginbfchar")
                section = Section::bfchar;
            else if (word->text == "beginbfrange")
                section = Section::bfrange;
            else if (word->text.rfind("end", 0) == 0)
                section = Section::none;
            ++k;
            continue;
        }
        const Hex* first = hexAt(k);
        const Hex* second = hexAt(k + 1);
        // Entries are pairs: <41> <0042> maps code 65 to "B". If the destination cannot be
        // decoded, the pair is still used up and the map is left alone.
        if (section == Section::bfchar && first && second) {
            if (auto destination = decodeUTF16BE(second->bytes))
                map[bigEndian(first->bytes)] = *destination;
            k += 2;
            continue;
        }
        if (section == Section::bfrange && first && second && k + 2 < tokens.size()) {
            const std::int64_t low = bigEndian(first->bytes);
            const std::int64_t high = bigEndian(second->bytes);
            // Limits one range to 65536 codes, so a short line cannot ask for billions of entries.
            const bool valid = high >= low && high - low <= 65535;
            const Tok& destination = tokens[k + 2];
            // Moved on before any check can leave the entry, so a rejected range does not shift
            // the ones after it.
            k += 3;
            if (const Hex* hex = std::get_if<Hex>(&destination)) {
                if (!valid || hex->bytes.size() < 2)
                    continue;
                auto decoded = decodeUTF16BE(hex->bytes);
                if (!decoded || decoded->empty())
                    continue;
                std::u16string units = ingest::toUtf16(*decoded);
                // The last unit goes up by one with each code: <41> <43> <0061> maps 65, 66 and 67
                // to "a", "b" and "c".
                for (std::int64_t code = low; code <= high; ++code) {
                    map[code] = ingest::toUtf8(units);
                    units.back() = static_cast<char16_t>(units.back() + 1);
                }
            } else if (std::holds_alternative<Open>(destination)) {
                // In the array form each element belongs to the next code. An element that is too
                // short or odd still uses up its code, and those past the end of the range are
                // read and dropped.
                std::int64_t code = low;
                while (k < tokens.size()) {
                    const Hex* element = hexAt(k);
                    if (!element)
                        break;
                    if (valid && code <= high && element->bytes.size() >= 2 &&
                        element->bytes.size() % 2 == 0)
                        if (auto t = decodeUTF16BE(element->bytes))
                            map[code] = *t;
                    ++code;
                    ++k;
                }
                // Steps over the token that ended the list, normally the closing bracket.
                if (k < tokens.size())
                    ++k;
            }
            continue;
        }
        ++k;
    }
    return map;
}

std::unordered_map<std::int64_t, std::string> loadToUnicode(const pdf::PdfObject& font) {
    const pdf::PdfObject stream = font.get("ToUnicode");
    if (!stream.isStream())
        return {};
    const auto filter = stream.streamDictionary().get("Filter");
    auto isImageFilter = [](const pdf::PdfObject& f) {
        auto name = f.name();
        return name && (*name == "DCTDecode" || *name == "JPXDecode");
    };
    // The last filter in an array decides what the decoded data is. After an image filter that
    // would be a picture and not a character map.
    if (isImageFilter(filter) || (filter.isArray() && isImageFilter(filter.at(filter.count() - 1))))
        return {};
    auto data = stream.streamData(maxCMapBytes);
    if (!data)
        return {};
    return parseToUnicodeCMap(PDFPageScanner::readLatin1(*data));
}

// Starts from a base encoding and then lays the Differences array over it. The base is named by
// Encoding itself or by its BaseEncoding entry.
std::unordered_map<std::int64_t, std::string> buildSimpleEncoding(const pdf::PdfObject& font) {
    std::unordered_map<std::int64_t, std::string> map;
    const pdf::PdfObject encoding = font.get("Encoding");
    std::optional<std::string> base = encoding.name();
    if (!base && encoding.isDictionary())
        base = encoding.get("BaseEncoding").name();
    const CodePage* codePage = nullptr;
    if (base == "WinAnsiEncoding")
        codePage = &winAnsi();
    else if (base == "MacRomanEncoding")
        codePage = &macRoman();
    if (!codePage) {
        // Without a known base, printable ASCII is assumed. Codes 39 and 96 are left out because
        // the common encodings disagree on which quote marks they are.
        for (int code = 32; code <= 126; ++code)
            if (code != 39 && code != 96)
                map[code] = std::string(1, static_cast<char>(code));
    } else {
        for (int code = 32; code <= 255; ++code) {
            const auto& t = (*codePage)[static_cast<std::size_t>(code)];
            if (t && !containsControlCharacter(*t))
                map[code] = *t;
        }
    }
    if (encoding.isDictionary()) {
        const pdf::PdfObject differences = encoding.get("Differences");
        std::int64_t code = 0;
        const int count = differences.count();
        // A number sets the current code and each name takes that code and moves on by one: [65
        // /one /two] maps 65 to "1" and 66 to "2".
        for (int i = 0; i < count; ++i) {
            const pdf::PdfObject element = differences.at(i);
            if (auto value = element.integer()) {
                // Clamped so that counting up from a huge number cannot overflow.
                code = std::clamp<std::int64_t>(*value, -(std::int64_t{1} << 40),
                                                std::int64_t{1} << 40);
            } else if (auto name = element.name()) {
                // A name missing from the table removes the base mapping, since the font draws
                // something else there. The code still moves on, so later names keep their places.
                if (auto t = glyphNameText(*name))
                    map[code] = std::string(*t);
                else
                    map.erase(code);
                ++code;
            }
        }
    }
    return map;
}

// Names a system font only for a simple font that lacks its own Widths or FirstChar. loadFontInfo
// tests the same two entries, and the tests have to agree.
std::optional<std::string> fallbackFontName(const pdf::PdfObject& font) {
    const std::string subtype = font.get("Subtype").name().value_or("");
    if (subtype != "Type1" && subtype != "TrueType" && subtype != "MMType1")
        return std::nullopt;
    if (font.get("Widths").isArray() && font.get("FirstChar").integer())
        return std::nullopt;
    std::string name = font.get("BaseFont").name().value_or("");
    // A subset font carries a tag of six characters and a plus sign: "ABCDEF+Body" becomes "Body".
    // The length test makes sure that some name is left.
    if (name.size() > 7 && name[6] == '+')
        name.erase(0, 7);
    if (name.empty())
        return std::nullopt;
    return name;
}

// Gives distinct names in the order of the page's font keys, looking at no more than 64 fonts and
// stopping at 16 names.
std::vector<std::string> fallbackFontNames(const pdf::PdfPage& page) {
    // Past these, the page readings load what they meet.
    constexpr std::size_t mostFonts = 64;
    constexpr std::size_t mostNames = 16;
    std::vector<std::string> names;
    const pdf::PdfObject fonts = ingest::pageResources(page).get("Font");
    std::vector<std::string> keys = fonts.keys();
    keys.resize(std::min(keys.size(), mostFonts));
    for (const std::string& key : keys) {
        const auto name = fallbackFontName(fonts.get(key));
        if (name && std::find(names.begin(), names.end(), *name) == names.end())
            names.push_back(*name);
        if (names.size() == mostNames)
            break;
    }
    return names;
}

// When usable is false the caller cannot rely on the widths or codes, though the ToUnicode map may
// already be filled.
FontInfo loadFontInfo(const pdf::PdfObject& font) {
    FontInfo info;
    if (!font.isDictionary()) {
        info.usable = false;
        return info;
    }
    const std::string subtype = font.get("Subtype").name().value_or("");
    info.toUnicode = loadToUnicode(font);
    if (subtype == "Type1" || subtype == "TrueType" || subtype == "MMType1") {
        info.encoding = buildSimpleEncoding(font);
        const pdf::PdfObject widths = font.get("Widths");
        const auto firstChar = font.get("FirstChar").integer();
        if (widths.isArray() && firstChar) {
            const int count = widths.count();
            // Clamped so that first plus the index cannot overflow. With FirstChar 32, the third
            // entry of Widths belongs to code 34.
            const std::int64_t first = std::clamp<std::int64_t>(
                *firstChar, -(std::int64_t{1} << 40), std::int64_t{1} << 40);
            for (int i = 0; i < count && info.widths.size() < maxWidthEntries; ++i)
                if (auto w = widths.at(i).number())
                    info.widths[first + i] = *w;
        } else if (const auto name = fallbackFontName(font)) {
            info.fallbackFont = pdf::SystemFont::find(*name);
        }
    } else if (subtype == "Type0") {
        info.twoByte = true;
        const pdf::PdfObject encoding = font.get("Encoding");
        // A named encoding other than Identity-H maps codes to glyphs by a table that is not read
        // here, so W could not be looked up by code.
        if (auto name = encoding.name(); name && *name != "Identity-H") {
            info.usable = false;
            return info;
        }
        const pdf::PdfObject descendant = font.get("DescendantFonts").at(0);
        if (!descendant.isDictionary()) {
            info.usable = false;
            return info;
        }
        // 1000 is the PDF default when DW is absent, in thousandths of the font size.
        info.defaultWidth = 1000;
        if (auto dw = descendant.get("DW").integer())
            info.defaultWidth = static_cast<double>(*dw);
        const pdf::PdfObject w = descendant.get("W");
        if (w.isArray())
            readWArray(w, info.widths);
    } else {
        info.usable = false;
    }
    return info;
}

} // namespace vx::PDFFonts
