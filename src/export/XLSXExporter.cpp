/*
 * Builds a spreadsheet workbook in memory: small builders return the XML parts as strings, and the
 * ZIP writer packs them into one archive. The entry point first settles the sheet names, then adds
 * the fixed parts, then one worksheet per table. The parts find each other by number: sheet n has
 * the same n in its file name, its content type entry and its relationship id, so the builders
 * must change together. Cells refer to formats by position in the style list, which ties the
 * worksheet writer and the number parser to the order of that list. Nothing is kept between calls.
 */
#include "export/XLSXExporter.h"

#include <algorithm>
#include <set>

#include "export/NumberParser.h"
#include "export/ZipWriter.h"
#include "platform/text/CombiningMark.h"
#include "platform/text/Text.h"

namespace vx {

namespace {

constexpr std::string_view xmlDeclaration =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr std::string_view contentTypesNamespace =
    "http://schemas.openxmlformats.org/package/2006/content-types";
constexpr std::string_view packageRelationshipsNamespace =
    "http://schemas.openxmlformats.org/package/2006/relationships";
constexpr std::string_view spreadsheetNamespace =
    "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr std::string_view relationshipsNamespace =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr std::string_view officeDocumentType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
constexpr std::string_view worksheetType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet";
constexpr std::string_view stylesType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles";

// Position of the bold format in the cellXfs list of stylesXML; it must move if that list is
// reordered.
constexpr int headerTextStyle = 1;
constexpr int minimumColumnWidth = 8;
constexpr int maximumColumnWidth = 60;
constexpr int maximumSheetNameLength = 31; // UTF-16 code units

// The default for "xml" is only a generic type, so the workbook, the styles and every sheet need
// an override of their own. The part names must equal the entry names xlsxData adds, with a
// leading slash.
std::string contentTypesXML(int sheetCount) {
    std::string xml(xmlDeclaration);
    xml += "<Types xmlns=\"";
    xml += contentTypesNamespace;
    xml += "\"><Default Extension=\"rels\" "
           "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/><Default "
           "Extension=\"xml\" ContentType=\"application/xml\"/><Override "
           "PartName=\"/xl/workbook.xml\" "
           "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+"
           "xml\"/><Override PartName=\"/xl/styles.xml\" "
           "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/"
           ">";
    for (int n = 1; n <= sheetCount; ++n) {
        xml += "<Override PartName=\"/xl/worksheets/sheet";
        xml += std::to_string(n);
        xml += ".xml\" "
               "ContentType=\"application/"
               "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
    }
    xml += "</Types>";
    return xml;
}

// The starting point for a reader: it leads from the package root to the workbook part, through
// which the sheets and styles are then found.
std::string packageRelationshipsXML() {
    std::string xml(xmlDeclaration);
    xml += "<Relationships xmlns=\"";
    xml += packageRelationshipsNamespace;
    xml += "\"><Relationship Id=\"rId1\" Type=\"";
    xml += officeDocumentType;
    xml += "\" Target=\"xl/workbook.xml\"/></Relationships>";
    return xml;
}

// Sheet i is tied to its worksheet by the id rId(i+1), which workbookRelationshipsXML must hand
// out in the same order. Names are escaped here because a cleaned sheet name may still contain an
// ampersand, a quote or an angle bracket.
std::string workbookXML(const std::vector<std::string>& names) {
    std::string xml(xmlDeclaration);
    xml += "<workbook xmlns=\"";
    xml += spreadsheetNamespace;
    xml += "\" xmlns:r=\"";
    xml += relationshipsNamespace;
    xml += "\"><sheets>";
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        xml += "<sheet name=\"";
        xml += XLSXExporter::xmlEscaped(names[i]);
        xml += "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
    }
    xml += "</sheets></workbook>";
    return xml;
}

// The sheets take rId1 to rIdN, as workbookXML expects, and the styles take the next free id: with
// 3 sheets the styles are rId4. Targets are relative to the xl folder, where the workbook part
// lies.
std::string workbookRelationshipsXML(int sheetCount) {
    std::string xml(xmlDeclaration);
    xml += "<Relationships xmlns=\"";
    xml += packageRelationshipsNamespace;
    xml += "\">";
    for (int n = 1; n <= sheetCount; ++n) {
        const std::string number = std::to_string(n);
        xml += "<Relationship Id=\"rId" + number + "\" Type=\"";
        xml += worksheetType;
        xml += "\" Target=\"worksheets/sheet" + number + ".xml\"/>";
    }
    xml += "<Relationship Id=\"rId" + std::to_string(sheetCount + 1) + "\" Type=\"";
    xml += stylesType;
    xml += "\" Target=\"styles.xml\"/></Relationships>";
    return xml;
}

// Cells pick a format by its position in cellXfs: 0 is plain, 1 is the bold header, 2 to 4 are
// number formats (thousands separators without decimals, with two decimals, and two decimals
// without separators). The style index from NumberParser must fit this order, so add new formats
// at the end. The count attributes are written by hand and must follow any change.
std::string stylesXML() {
    std::string xml(xmlDeclaration);
    xml += "<styleSheet xmlns=\"";
    xml += spreadsheetNamespace;
    xml += "\">";
    xml += "<fonts count=\"2\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font><font><b/><sz "
           "val=\"11\"/><name val=\"Calibri\"/></font></fonts>";
    // Spreadsheet programs treat the first two fills as reserved for "none" and "gray125", so a
    // fill of our own would have to come third or later.
    xml += "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill "
           "patternType=\"gray125\"/></fill></fills>";
    xml += "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></"
           "borders>";
    xml += "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" "
           "borderId=\"0\"/></cellStyleXfs>";
    xml += "<cellXfs count=\"5\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" "
           "xfId=\"0\"/><xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
           "applyFont=\"1\"/><xf numFmtId=\"3\" fontId=\"0\" fillId=\"0\" borderId=\"0\" "
           "xfId=\"0\" applyNumberFormat=\"1\"/><xf numFmtId=\"4\" fontId=\"0\" fillId=\"0\" "
           "borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/><xf numFmtId=\"2\" fontId=\"0\" "
           "fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/></cellXfs>";
    xml += "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" "
           "builtinId=\"0\"/></cellStyles></styleSheet>";
    return xml;
}

// Characters as the column width counts them; plain ASCII without carriage
// returns (the one ASCII pair that joins into a single character) skips ICU.
int characterCount(std::string_view text) {
    const bool simple = std::all_of(text.begin(), text.end(), [](char c) {
        // Without the cast a signed char would make bytes from 0x80 up negative, and they would
        // pass as ASCII.
        return static_cast<unsigned char>(c) < 0x80 && c != '\r';
    });
    return simple ? static_cast<int>(text.size()) : text::graphemeCount(text);
}

// The longest text in the column, header included, plus 2 for padding, kept within 8 to 60: a
// longest text of 5 gives 8, 20 gives 22 and 100 gives 60. Rows too short to reach the column are
// skipped.
int columnWidth(const std::vector<std::vector<std::string>>& grid, std::size_t column) {
    int longest = 0;
    for (const auto& row : grid) {
        if (column < row.size())
            longest = std::max(longest, characterCount(row[column]));
    }
    return std::clamp(longest + 2, minimumColumnWidth, maximumColumnWidth);
}

// Dates, descriptions and references stay text even when they look like numbers, so a reference
// made of digits keeps its leading zeros. A column without a known role is allowed, which leaves
// the decision to the parser.
bool columnMayHoldNumbers(const ExtractedTable& table, std::size_t column) {
    if (!table.columnRoles || column >= table.columnRoles->size())
        return true;
    const ColumnRole role = (*table.columnRoles)[column].role;
    return role != ColumnRole::date && role != ColumnRole::description &&
           role != ColumnRole::reference;
}

// The sheet name limit is counted in UTF-16 units, where a character above U+FFFF, such as most
// emoji, takes two.
int utf16Length(std::string_view text) {
    int length = 0;
    for (const char32_t c : text::ScalarsOf(text))
        length += c > 0xFFFF ? 2 : 1;
    return length;
}

// Removes whole characters from the end until at most `limit` UTF-16 units remain.
std::string shortenedTo(std::string_view text, int limit) {
    auto clusters = text::graphemes(text);
    int length = utf16Length(text);
    // The result can end up below the limit: 32 units ending in a two-unit emoji become 30, not
    // 31, because a character is never split.
    while (length > limit && !clusters.empty()) {
        length -= utf16Length(clusters.back());
        clusters.pop_back();
    }
    if (clusters.empty())
        return {};
    // The clusters are views into `text`, so the end of the last one kept marks how much of the
    // original to copy.
    const auto end = clusters.back().data() + clusters.back().size();
    return std::string(text.data(), static_cast<std::size_t>(end - text.data()));
}

// Excel keeps the name "History" for itself in any casing.
bool isReservedOrEmpty(std::string_view name) {
    return name.empty() || text::lowercased(name) == "history";
}

// Takes one whole character as the user sees it. An apostrophe counts even with a combining mark
// attached, whereas white space is judged by the first scalar alone.
bool isTrimmedCharacter(std::string_view cluster) {
    const std::u32string scalars = text::toScalars(cluster);
    // Guards front() below, and keeps all_of from answering true for an empty range.
    if (scalars.empty())
        return false;
    if (text::isWhiteSpace(scalars.front()) || scalars.find(U'\'') != std::u32string::npos)
        return true;
    return std::all_of(scalars.begin(), scalars.end(), text::isCombiningMark);
}

} // namespace

Bytes XLSXExporter::xlsxData(const std::vector<ExtractedTable>& tables,
                             const std::optional<std::vector<std::string>>& names) const {
    // A workbook must contain at least one sheet, so an empty list of tables still counts as one.
    const std::size_t sheetCount = std::max<std::size_t>(tables.size(), 1);
    std::vector<std::string> rawNames;
    rawNames.reserve(sheetCount);
    for (std::size_t i = 0; i < sheetCount; ++i) {
        // A list of names shorter than the tables is filled up with the default names; surplus
        // names are ignored. The number in a default name is the sheet's position, so a missing
        // third name gives "Table 3".
        if (names && i < names->size())
            rawNames.push_back((*names)[i]);
        else
            rawNames.push_back("Table " + std::to_string(i + 1));
    }
    const std::vector<std::string> finalNames = sheetNames(rawNames);
    const int count = static_cast<int>(sheetCount);

    ZipWriter zip;
    zip.addTextEntry("[Content_Types].xml", contentTypesXML(count));
    zip.addTextEntry("_rels/.rels", packageRelationshipsXML());
    zip.addTextEntry("xl/workbook.xml", workbookXML(finalNames));
    zip.addTextEntry("xl/_rels/workbook.xml.rels", workbookRelationshipsXML(count));
    zip.addTextEntry("xl/styles.xml", stylesXML());
    for (std::size_t i = 0; i < sheetCount; ++i) {
        // Null only when there are no tables at all, where worksheetXML writes the one empty
        // sheet.
        const ExtractedTable* table = i < tables.size() ? &tables[i] : nullptr;
        zip.addTextEntry("xl/worksheets/sheet" + std::to_string(i + 1) + ".xml",
                         worksheetXML(table));
    }
    return zip.finishArchive();
}

// The format prescribes the order dimension, sheetViews, cols, sheetData, so the blocks below must
// not be swapped.
std::string XLSXExporter::worksheetXML(const ExtractedTable* table) const {
    std::string xml(xmlDeclaration);
    xml += "<worksheet xmlns=\"";
    xml += spreadsheetNamespace;
    xml += "\">";
    if (table == nullptr) {
        xml += "<sheetData></sheetData></worksheet>";
        return xml;
    }
    const auto grid = table->textGrid();
    const int rowCount = table->rowCount();
    const int columnCount = table->columnCount();
    const int headerRows = table->headerRowCount;
    // The used range: 4 columns and 10 rows give A1:D10. An empty table has no last cell to name,
    // so the element is left out.
    if (rowCount >= 1 && columnCount >= 1) {
        xml += "<dimension ref=\"A1:" + columnLetter(columnCount - 1) + std::to_string(rowCount) +
               "\"/>";
    }
    // Freezes the header rows: with one header row the split is 1 and the scrolling part starts at
    // A2. The sum is done in long long so that it cannot overflow an int.
    if (headerRows >= 1) {
        xml += "<sheetViews><sheetView workbookViewId=\"0\"><pane ySplit=\"" +
               std::to_string(headerRows) + "\" topLeftCell=\"A" +
               std::to_string(static_cast<long long>(headerRows) + 1) +
               "\" activePane=\"bottomLeft\" state=\"frozen\"/></sheetView></sheetViews>";
    }
    // The format does not allow a cols element without entries, hence the check. Column numbers
    // start at 1 here, unlike the index c.
    if (rowCount >= 1 && columnCount >= 1) {
        xml += "<cols>";
        for (int c = 0; c < columnCount; ++c) {
            const std::string number = std::to_string(c + 1);
            xml += "<col min=\"" + number + "\" max=\"" + number + "\" width=\"" +
                   std::to_string(columnWidth(grid, static_cast<std::size_t>(c))) +
                   "\" customWidth=\"1\"/>";
        }
        xml += "</cols>";
    }

    // One number style is detected from all body cells together and then used for every cell, so
    // that single cells are not each read by a convention of their own. Header rows are left out,
    // and the clamp keeps the start inside the table when the header count is negative or larger
    // than the table.
    NumberParser::Style style = NumberParser::Style::unknown;
    if (typeNumbers) {
        std::vector<std::string> bodyTexts;
        for (std::size_t r = static_cast<std::size_t>(std::clamp(headerRows, 0, rowCount));
             r < grid.size(); ++r)
            bodyTexts.insert(bodyTexts.end(), grid[r].begin(), grid[r].end());
        style = NumberParser::detectStyle(bodyTexts);
    }

    xml += "<sheetData>";
    for (int r = 0; r < rowCount; ++r) {
        const std::string rowNumber = std::to_string(r + 1);
        const bool headerRow = r < headerRows;
        const auto& cells = table->rows[static_cast<std::size_t>(r)];
        xml += "<row r=\"" + rowNumber + "\">";
        // Runs over the row's own cells, so a short row simply ends early.
        for (std::size_t c = 0; c < cells.size(); ++c) {
            const std::string reference = columnLetter(static_cast<int>(c)) + rowNumber;
            const auto& text = cells[c].text;
            // No text gives an empty cell element; a text that is present but empty goes on to the
            // code below.
            if (!text) {
                xml += "<c r=\"" + reference + "\"/>";
                continue;
            }
            // A cell becomes a number only if the option is on, it lies below the header, its
            // column may hold numbers and the parser accepts it. If any of these fails, control
            // falls through to the text form, so the content is not lost. The parsed value is
            // inserted without escaping and therefore has to be plain number text.
            if (typeNumbers && !headerRow && columnMayHoldNumbers(*table, c)) {
                if (const auto number = NumberParser::parse(*text, style)) {
                    xml += "<c r=\"" + reference + "\" s=\"" + std::to_string(number->styleIndex) +
                           "\"><v>" + number->value + "</v></c>";
                    continue;
                }
            }
            // Inline strings keep the text within the sheet, so the workbook needs no shared
            // strings part.
            xml += "<c r=\"" + reference + "\" t=\"inlineStr\"";
            if (headerRow)
                xml += " s=\"" + std::to_string(headerTextStyle) + "\"";
            // Without the preserve attribute a reader may drop spaces at the start or end of the
            // text.
            xml += "><is><t xml:space=\"preserve\">";
            xml += xmlEscaped(*text);
            xml += "</t></is></c>";
        }
        xml += "</row>";
    }
    xml += "</sheetData></worksheet>";
    return xml;
}

// Cleans each name, then numbers repeats in order of appearance: "Fees", "fees" become "Fees",
// "fees (2)". Comparison uses lower case because Excel treats names that differ only in case as
// the same.
std::vector<std::string> XLSXExporter::sheetNames(const std::vector<std::string>& rawNames) {
    std::vector<std::string> names;
    names.reserve(rawNames.size());
    std::set<std::string> taken; // lower-cased
    for (const auto& raw : rawNames) {
        std::string name = cleanSheetName(raw);
        if (taken.contains(text::lowercased(name))) {
            for (int j = 2;; ++j) {
                std::string suffix = " (";
                suffix += std::to_string(j);
                suffix += ')';
                // The base is cut afresh from the full name for each j, since the suffix grows: "
                // (2)" leaves 27 units of the 31, " (10)" leaves 26.
                const int limit = std::max(1, maximumSheetNameLength - utf16Length(suffix));
                std::string base = trimSheetName(shortenedTo(name, limit));
                // Cutting and trimming can turn a valid name into an empty or reserved one, so the
                // base is checked again before the suffix is added.
                if (isReservedOrEmpty(base)) {
                    std::string fallback = trimSheetName(shortenedTo("Sheet", limit));
                    base = fallback.empty() ? std::string(1, 'S') : std::move(fallback);
                }
                std::string candidate = base + suffix;
                if (!taken.contains(text::lowercased(candidate))) {
                    name = std::move(candidate);
                    break;
                }
            }
        }
        // Numbered names are recorded too, so a later raw name cannot collide with one: "Fees",
        // "Fees", "Fees (2)" gives "Fees (2) (2)" for the third.
        taken.insert(text::lowercased(name));
        names.push_back(std::move(name));
    }
    return names;
}

// Drops the characters Excel forbids in sheet names, turns white space into plain spaces, then
// trims and shortens: "12/2023: Fees" becomes "122023 Fees". The result is never empty, but it may
// repeat; sheetNames takes care of that.
std::string XLSXExporter::cleanSheetName(std::string_view rawName) {
    std::string cleaned;
    // Normalizing first gives a letter with an accent the same form whether it came as one scalar
    // or two, so equal-looking names are found to be equal later.
    for (const char32_t c : text::toScalars(text::nfc(rawName))) {
        switch (c) {
        case U'[':
        case U']':
        case U':':
        case U'*':
        case U'?':
        case U'/':
        case U'\\':
            continue;
        // Must come before the control character check below, which would drop these and join the
        // words on either side.
        case U'\t':
        case U'\n':
        case U'\r':
            cleaned.push_back(' ');
            continue;
        default:
            break;
        }
        if (c < 0x20 || c == 0x7F || c == 0xFFFE || c == 0xFFFF)
            continue;
        if (text::isWhiteSpace(c))
            cleaned.push_back(' ');
        else
            text::appendUtf8(cleaned, c);
    }
    std::string name = trimSheetName(cleaned);
    if (isReservedOrEmpty(name))
        name = "Sheet";
    // The first trim keeps leading blanks from using up the limit; the second is needed because
    // the cut may leave a space or apostrophe at the end.
    name = shortenedTo(name, maximumSheetNameLength);
    name = trimSheetName(name);
    // The name can become reserved only now: "History", 30 spaces and "x" passes the first check,
    // but is cut and trimmed to "History".
    if (isReservedOrEmpty(name))
        name = "Sheet";
    return name;
}

// Works on whole characters, so a letter is not separated from its combining marks, and copies the
// stretch between the first and last one kept.
std::string XLSXExporter::trimSheetName(std::string_view name) {
    const auto clusters = text::graphemes(name);
    std::size_t first = 0;
    std::size_t last = clusters.size();
    while (first < last && isTrimmedCharacter(clusters[first]))
        ++first;
    while (last > first && isTrimmedCharacter(clusters[last - 1]))
        --last;
    // Nothing is left, as for an empty name or one of only spaces and apostrophes; the indexing
    // below needs at least one cluster.
    if (first == last)
        return {};
    const char* begin = clusters[first].data();
    const char* end = clusters[last - 1].data() + clusters[last - 1].size();
    return std::string(begin, static_cast<std::size_t>(end - begin));
}

// Goes through the text once, so the ampersands of inserted escapes are not escaped again.
std::string XLSXExporter::xmlEscaped(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    std::size_t offset = 0;
    while (offset < text.size()) {
        const auto byte = static_cast<unsigned char>(text[offset]);
        if (byte >= 0x80) {
            // decodeAt moves the offset past the whole sequence itself, which is why the increment
            // below is for ASCII bytes only.
            const char32_t c = text::detail::decodeAt(text, offset);
            if (c != 0xFFFE && c != 0xFFFF)
                text::appendUtf8(escaped, c);
            continue;
        }
        ++offset;
        switch (byte) {
        case '"':
            escaped += "&quot;";
            break;
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        // The only characters below 0x20 that XML 1.0 allows; the default branch drops the others.
        case '\t':
        case '\n':
        case '\r':
            escaped.push_back(static_cast<char>(byte));
            break;
        default:
            if (byte >= 0x20)
                escaped.push_back(static_cast<char>(byte));
            break;
        }
    }
    return escaped;
}

// Counts in base 26 without a zero digit, hence the n - 1 in both steps. Index 27: n is 28, 27 %
// 26 = 1 gives B, n becomes 1, which gives A in front, so "AB". Index 701 gives ZZ and 702 gives
// AAA. A negative index gives an empty string, and long long keeps the + 1 from overflowing.
std::string XLSXExporter::columnLetter(int index) {
    std::string letters;
    long long n = static_cast<long long>(index) + 1;
    while (n > 0) {
        letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
        n = (n - 1) / 26;
    }
    return letters;
}

} // namespace vx
