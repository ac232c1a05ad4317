/*
 * Fills a record file's envelope in one forward pass over the text, with no tree in between. The
 * decodeInto overloads call one another along the nesting, from StoredDocument down to single
 * numbers and strings; the object overloads loop over the keys, hand the known ones to field and
 * skip the rest. A KeysMet per object notes which keys came, and its require call after the loop
 * checks the mandatory ones. Reader::decline leaves the whole descent by an exception that
 * decodeEnvelopeDirectly turns into an empty result, after which decodeRecordFile runs
 * decodeEnvelope on the same text.
 */
#include "library/DirectDecoding.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/Base64.h"
#include "core/Document.h"
#include "core/JsonReader.h"
#include "core/PageReport.h"

// Each decodeInto below reads one type exactly as its from_json does: the same
// keys, required, optional (null as absent) or defaulted alike, the same checks
// on numbers, unknown keys ignored. A field added to a stored type must be
// added here too; the round-trip records of the library tests catch a miss.

namespace vx::directdecoding {

namespace {

using json::Reader;

// The keys of one object met so far, and those that held a value other than null.
class KeysMet {
public:
    // Marks the key of `bit`; true when a value other than null follows. A key
    // met twice (the tree keeps the last value) leaves the file to the tree decoder.
    bool take(Reader& in, std::uint32_t bit) {
        // Tests met_ and not present_, so a null followed by a second entry of the same key
        // declines as well: {"x":null,"x":1} must not pass as a single "x".
        if ((met_ & bit) != 0)
            Reader::decline();
        // Set before the null test, since a null entry also counts as the key's one appearance.
        met_ |= bit;
        if (in.skipNull())
            return false;
        present_ |= bit;
        return true;
    }
    // Compares with present_, so a required key that held null fails just like one that never
    // came. Call it after the key loop has ended; before that, keys still to come would look
    // missing.
    void require(std::uint32_t bits) const {
        if ((present_ & bits) != bits)
            Reader::decline();
    }

private:
    // For "role":null the bit is set here but not in present_. The first field serves the
    // duplicate test, the second the test for required keys.
    std::uint32_t met_ = 0;
    std::uint32_t present_ = 0;
};

// Index 0 gives 1, index 3 gives 8. The index must stay within 0 to 31, the width of the masks;
// the largest one used here is 14. Within one object two keys must not share an index, or the
// second of them would be taken for a duplicate.
constexpr std::uint32_t bit(int index) {
    return std::uint32_t{1} << index;
}

// The first `count` bits.
constexpr std::uint32_t firstBits(int count) {
    // firstBits(4) is 16 - 1 = 15, binary 1111, which covers indexes 0 to 3. This is why the
    // required keys of a type take the lowest indexes; a new required key must join that run and
    // raise the count, with the later keys moved up.
    return bit(count) - 1;
}

void decodeInto(Reader& in, double& value) {
    value = in.readDouble();
}

// A date is stored as a bare number, not as an object or a text, so it is read like any double and
// put into the one field.
void decodeInto(Reader& in, Date& value) {
    value.secondsSinceReferenceDate = in.readDouble();
}

// The conversion reports a number that does not fit by an exception other than ReaderDeclined; the
// second handler in decodeEnvelopeDirectly is there to catch it.
void decodeInto(Reader& in, int& value) {
    value = json::detail::convert<int>(in.readNumber());
}

void decodeInto(Reader& in, std::int64_t& value) {
    value = json::detail::convert<std::int64_t>(in.readNumber());
}

void decodeInto(Reader& in, bool& value) {
    value = in.readBoolean();
}

void decodeInto(Reader& in, std::string& value) {
    value = in.readString();
}

void decodeInto(Reader& in, Uuid& value) {
    // Parsed straight from the reader's view, with no string built for the id.
    const auto parsed = Uuid::parse(in.readStringView());
    if (!parsed)
        Reader::decline();
    // Relies on decline never returning: past the test, parsed is known to hold a value.
    value = *parsed;
}

// Covers the enumerations that satisfy RawEnum, which are stored as text. A text that fromRaw does
// not know declines the whole file instead of falling back to some default value.
template <RawEnum E> void decodeInto(Reader& in, E& value) {
    const auto parsed = fromRaw<E>(in.readStringView());
    if (!parsed)
        Reader::decline();
    value = *parsed;
}

// Declared ahead of the templates below on purpose. The templates call decodeInto unqualified, and
// these types live outside this namespace, so argument-dependent lookup would not find an overload
// that is declared only later. A new object type needs its line here before it can be used in a
// vector or a field.
void decodeInto(Reader& in, ClosedRange& range);
void decodeInto(Reader& in, BoundingBox& box);
void decodeInto(Reader& in, Provenance& provenance);
void decodeInto(Reader& in, TextStyle& style);
void decodeInto(Reader& in, TextFragment& fragment);
void decodeInto(Reader& in, DiscardedGlyph& glyph);
void decodeInto(Reader& in, Cell& cell);
void decodeInto(Reader& in, CellSpan& span);
void decodeInto(Reader& in, GridGeometry& geometry);
void decodeInto(Reader& in, ColumnRoleGuess& guess);
void decodeInto(Reader& in, ExtractedTable& table);
void decodeInto(Reader& in, Page& page);
void decodeInto(Reader& in, DocumentMetadata& metadata);
void decodeInto(Reader& in, Document& document);
void decodeInto(Reader& in, RectificationPlan& plan);
void decodeInto(Reader& in, PageReport& report);
void decodeInto(Reader& in, StoredVerdict& verdict);
void decodeInto(Reader& in, StoredDocument& record);

// Elements are appended to what the vector already holds, so it has to start empty; KeysMet::take
// sees to it that a key's array is read only once. A null element gets no special treatment here,
// unlike a null field: it goes to the element type's own overload.
template <typename T> void decodeInto(Reader& in, std::vector<T>& values) {
    in.beginArray();
    // The new element is built in place and filled through the returned reference, which stays
    // valid because nothing below grows this same vector.
    while (in.nextElement())
        decodeInto(in, values.emplace_back());
}

// A required or defaulted field: absent or null leaves the default.
template <typename T> void field(Reader& in, KeysMet& keys, std::uint32_t which, T& target) {
    if (keys.take(in, which))
        decodeInto(in, target);
}

// Overload resolution prefers this one for an optional target, as it is the more specialized. The
// value is created only after take has returned true, so an absent or null key leaves the optional
// without a value.
template <typename T>
void field(Reader& in, KeysMet& keys, std::uint32_t which, std::optional<T>& target) {
    if (keys.take(in, which))
        decodeInto(in, target.emplace());
}

// A range is an array of exactly two numbers, lower bound first. [2,5] and [3,3] are accepted;
// [5,2], [2] and [2,5,7] decline.
void decodeInto(Reader& in, ClosedRange& range) {
    in.beginArray();
    if (!in.nextElement())
        Reader::decline();
    range.lower = in.readDouble();
    if (!in.nextElement())
        Reader::decline();
    range.upper = in.readDouble();
    // The third nextElement call has to run even for a good range, as it moves the reader past the
    // end of the array; it stands first in the condition for that reason.
    if (in.nextElement() || range.lower > range.upper)
        Reader::decline();
}

// The key loop here is the pattern for the object types below. Each branch must consume exactly
// the value that follows the key, by field or by skipValue; a branch that left it unread would
// have the next nextKey call start in the wrong place.
void decodeInto(Reader& in, BoundingBox& box) {
    KeysMet keys;
    in.beginObject();
    for (std::string_view key; in.nextKey(key);) {
        if (key == "x")
            field(in, keys, bit(0), box.x);
        else if (key == "y")
            field(in, keys, bit(1), box.y);
        else if (key == "width")
            field(in, keys, bit(2), box.width);
        else if (key == "height")
            field(in, keys, bit(3), box.height);
        else
            in.skipValue();
    }
    // With x, y and width given and "height":null, present_ is 7 while the mask is 15, so the box
    // declines.
    keys.require(firstBits(4));
}

void decodeInto(Reader& in, Provenance& provenance) {
    KeysMet keys;
    in.beginObject();
    for (std::string_view key; in.nextKey(key);) {
        if (key == "page")
            field(in, keys, bit(0), provenance.page);
        else if (key == "bbox")
            field(in, keys, bit(1), provenance.bbox);
        else if (key == "source")
            field(in, keys, bit(2), provenance.source);
        else if (key == "confidence")
            field(in, keys, bit(3), provenance.confidence);
        else
            in.skipValue();
    }
    // Runs after the nested box has made its own check with its own KeysMet; the bits of the two
    // objects never mix.
    keys.require(firstBits(4));
}

void decodeInto(Reader& in, TextStyle& style) {
    KeysMet keys;
    in.beginObject();
    for (std::string_view key; in.nextKey(key);) {
        if (key == "bold")
            field(in, keys, bit(0), style.bold);
        else if (key == "size")
            field(in, keys, bit(1), style.size);
        else
            in.skipValue();
    }
    // Both keys are needed once a style object is there at all. A style with only one of them
    // declines the whole file, not just the style.
    keys.require(firstBits(2));
}

void decodeInto(Reader& in, TextFragment& fragment) {
    KeysMet keys;
    in.beginObject();
    for (std::string_view key; in.nextKey(key);) {
        if (key == "text")
            field(in, keys, bit(0), fragment.text);
        else if (key == "provenance")
            field(in, keys, bit(1), fragment.provenance);
        else if (key == "role")
            field(in, keys, bit(2), fragment.role);
        else if (key == "style")
            field(in, keys, bit(3), fragment.style);
        else if (key == "alternatives")
            field(in, keys, bit(4), fragment.alternatives);
        else
            in.skipValue();
    }
    // Text and provenance are required. Role, style and alternatives, on bits 2 to 4, may be
    // absent or null and then keep what the fragment was built with.
    keys.require(firstBits(2));
}

void decodeInto(Reader& in, DiscardedGlyph& glyph) {
    KeysMet keys;
    in.beginObject();
    for (std::string_view key; in.nextKey(key);) {
        if (key == "text")
            field(in, keys, bit(0), glyph.text);
        else if (key == "bbox")
            field(in, keys, bit(1), glyph.bbox);
        else if (key == "reason")
            field(in, keys, bit(2), glyph.reason);
        else if (key == "page")
            field(in, keys, bit(3), glyph.page);
        else
            in.skipValue();
    }
    // All four known keys are required here, so a new key that older files lack must take bit 4 or
    // above and stay out of this mask.
    keys.require(firstBits(4));
}

void decodeInto(Reader& in, Cell& cell) {
    KeysMet keys;
    in.beginObject();
    for (std::string_view key; in.nextKey(key);) {
        if (key == "text")
            field(in, keys, bit(0), cell.text);
        else if (key == "fragments")
            field(in, keys, bit(1), cell.fragments);
        else
            in.skipValue();
    }
    // Only the fragments are required, so the mask is bit(1), which is 2. firstBits(1) would be 1
    // and would demand the text instead.
    keys.require(bit(1));
}

void decodeInto(Reader& in, CellSpan& span) {
    KeysMet keys;
    in.beginObject();
    for (std::string_view key; in.nextKey(key);) {
        if (key == "row")
            field(in, keys, bit(0), span.row);
        else if (key == "column")
            field(in, keys, bit(1), span.column);
        else if (key == "rowSpan")
            field(in, keys, bit(2), span.rowSpan);
        else if (key == "columnSpan")
            field(in, keys, bit(3), span.columnSpan);
        else
            in.skipValue();
    }
    // No default applies to the two span counts: a span without "rowSpan" declines, even if it
    // covers a single row.
    keys.require(firstBits(4));
}

void decodeInto(Reader& in, GridGeometry& geometry) {
    KeysMet keys;
    in.beginObject();
    for (std::string_view key; in.nextKey(key);) {
        if (key == "columns")
            field(in, keys, bit(0), geometry.columns);
        else if (key == "rows")
            field(in, keys, bit(1), geometry.rows);
        else if (key == "skewRadians")
            field(in, keys, bit(2), geometry.skewRadians);
        else if (key == "aspectRatio")
            field(in, keys, bit(3), geometry.aspectRatio);
        else
            in.skipValue();
    }
    // The two numbers after the columns and rows are as mandatory as the lists themselves; an
    // empty list still counts as present, since only null and absence leave the bit unset.
    keys.require(firstBits(4));
}

void decodeInto(Reader& in, ColumnRoleGuess& guess) {
    KeysMet keys;
    in.beginObject();
    for (std::string_view key; in.nextKey(key);) {
        if (key == "role")
            field(in, keys, bit(0), guess.role);
        else if (key == "confidence")
            field(in, keys, bit(1), guess.confidence);
        else if (key == "source")
            field(in, keys, bit(2), guess.source);
        else
            in.skipValue();
    }
    // Three keys, so the mask is 8 - 1 = 7.
    keys.require(firstBits(3));
}

void decodeInto(Reader& in, ExtractedTable& table) {
    KeysMet keys;
    in.beginObject();
    for (std::string_view key; in.nextKey(key);) {
        if (key == "id")
            field(in, keys, bit(0), table.id);
        else if (key == "pages")
            field(in, keys, bit(1), table.pages);
        else if (key == "rows")
            field(in, keys, bit(2), table.rows);
        else if (key == "headerRowCount")
            field(in, keys, bit(3), table.headerRowCount);
        else if (key == "needsReview")
            field(in, keys, bit(4), table.needsReview);
        else if (key == "bbox")
            field(in, keys, bit(5), table.bbox);
        else if (key == "geometry")
            field(in, keys, bit(6), table.geometry);
        else if (key == "spans")
            field(in, keys, bit(7), table.spans);
        else if (key == "columnRoles")
            field(in, keys, bit(8), table.columnRoles);
        else if (key == "headerConfidence")
            field(in, keys, bit(9), table.headerConfidence);
        else if (key == "rulesOff")
            field(in, keys, bit(10), table.rulesOff);
        else
            in.skipValue();
    }
    // The mask is 31: id, pages, rows, headerRowCount and needsReview. The keys on bits 5 to 10
    // may be missing from a table.
    keys.require(firstBits(5));
}

void decodeInto(Reader& in, Page& page) {
    KeysMet keys;
    in.beginObject();
    for (std::string_view key; in.nextKey(key);) {
        if (key == "index")
            field(in, keys, bit(0), page.index);
        else if (key == "textSource")
            field(in, keys, bit(1), page.textSource);
        else if (key == "fragments")
            field(in, keys, bit(2), page.fragments);
        else if (key == "tables")
            field(in, keys, bit(3), page.tables);
        else if (key == "role")
            field(in, keys, bit(4), page.role);
        else if (key == "unreadableRegions")
            field(in, keys, bit(5), page.unreadableRegions);
        else if (key == "discardedGlyphs")
            field(in, keys, bit(6), page.discardedGlyphs);
        else
            in.skipValue();
    }
    // Only index and textSource are required. A page without "fragments" or "tables" is accepted
    // and leaves those members as they were built.
    keys.require(firstBits(2));
}

void decodeInto(Reader& in, DocumentMetadata& metadata) {
    KeysMet keys;
    in.beginObject();
    for (std::string_view key; in.nextKey(key);) {
        if (key == "headerLines")
            field(in, keys, bit(0), metadata.headerLines);
        else if (key == "footerLines")
            field(in, keys, bit(1), metadata.footerLines);
        else if (key == "accountHolder")
            field(in, keys, bit(2), metadata.accountHolder);
        else if (key == "account")
            field(in, keys, bit(3), metadata.account);
        else if (key == "sortCode")
            field(in, keys, bit(4), metadata.sortCode);
        else if (key == "routingNumber")
            field(in, keys, bit(5), metadata.routingNumber);
        else if (key == "statementPeriod")
            field(in, keys, bit(6), metadata.statementPeriod);
        else
            in.skipValue();
    }
    // The header and footer lines must be there, if only as empty arrays; the account details and
    // the period, on bits 2 to 6, may be missing.
    keys.require(firstBits(2));
}

void decodeInto(Reader& in, Document& document) {
    KeysMet keys;
    in.beginObject();
    for (std::string_view key; in.nextKey(key);) {
        if (key == "id")
            field(in, keys, bit(0), document.id);
        else if (key == "sourceName")
            field(in, keys, bit(1), document.sourceName);
        else if (key == "pages")
            field(in, keys, bit(2), document.pages);
        else if (key == "createdAt")
            field(in, keys, bit(3), document.createdAt);
        else if (key == "documentType")
            field(in, keys, bit(4), document.documentType);
        else if (key == "metadata")
            field(in, keys, bit(5), document.metadata);
        else if (key == "ambiguousRows")
            field(in, keys, bit(6), document.ambiguousRows);
        else if (key == "templateId")
            field(in, keys, bit(7), document.templateId);
        else if (key == "extractionPath")
            field(in, keys, bit(8), document.extractionPath);
        else if (key == "genericVerdict")
            field(in, keys, bit(9), document.genericVerdict);
        else
            in.skipValue();
    }
    // "createdAt" is optional in the record, but without it the tree decoder
    // takes the moment of reading, which this decoder leaves to it.
    keys.require(firstBits(4));
}

void decodeInto(Reader& in, RectificationPlan& plan) {
    KeysMet keys;
    in.beginObject();
    for (std::string_view key; in.nextKey(key);) {
        if (key == "quad")
            field(in, keys, bit(0), plan.quad);
        else if (key == "angle")
            field(in, keys, bit(1), plan.angle);
        else
            in.skipValue();
    }
    // The angle is required and the quad is not, hence the single bit 1 and not firstBits(2).
    keys.require(bit(1));
}

void decodeInto(Reader& in, PageReport& report) {
    KeysMet keys;
    in.beginObject();
    for (std::string_view key; in.nextKey(key);) {
        if (key == "page")
            field(in, keys, bit(0), report.page);
        else if (key == "route")
            field(in, keys, bit(1), report.route);
        else if (key == "textLayerVerdict")
            field(in, keys, bit(2), report.textLayerVerdict);
        else if (key == "imageCoverage")
            field(in, keys, bit(3), report.imageCoverage);
        else if (key == "visionTables")
            field(in, keys, bit(4), report.visionTables);
        else if (key == "gridBuilderTables")
            field(in, keys, bit(5), report.gridBuilderTables);
        else if (key == "milliseconds")
            field(in, keys, bit(6), report.milliseconds);
        else if (key == "agreementWithOCR")
            field(in, keys, bit(7), report.agreementWithOCR);
        else if (key == "chosen")
            field(in, keys, bit(8), report.chosen);
        else if (key == "skewDegrees")
            field(in, keys, bit(9), report.skewDegrees);
        else if (key == "recoveredCells")
            field(in, keys, bit(10), report.recoveredCells);
        else if (key == "filteredInvisibleTokens")
            field(in, keys, bit(11), report.filteredInvisibleTokens);
        else if (key == "quarterTurns")
            field(in, keys, bit(12), report.quarterTurns);
        else if (key == "rectification")
            field(in, keys, bit(13), report.rectification);
        else
            in.skipValue();
    }
    // The mask is 127, which ends at "milliseconds". The keys from "agreementWithOCR" on, bits 7
    // to 13, may be absent.
    keys.require(firstBits(7));
}

void decodeInto(Reader& in, StoredVerdict& verdict) {
    KeysMet keys;
    in.beginObject();
    for (std::string_view key; in.nextKey(key);) {
        if (key == "verdict")
            field(in, keys, bit(0), verdict.verdict);
        else if (key == "flaggedRows")
            field(in, keys, bit(1), verdict.flaggedRows);
        else
            in.skipValue();
    }
    // A verdict needs its list of flagged rows too; an empty array satisfies this, null does not.
    keys.require(firstBits(2));
}

void decodeInto(Reader& in, StoredDocument& record) {
    KeysMet keys;
    in.beginObject();
    for (std::string_view key; in.nextKey(key);) {
        if (key == "id")
            field(in, keys, bit(0), record.id);
        else if (key == "importedAt")
            field(in, keys, bit(1), record.importedAt);
        else if (key == "sourceFileName")
            field(in, keys, bit(2), record.sourceFileName);
        else if (key == "document")
            field(in, keys, bit(3), record.document);
        else if (key == "pageReports")
            field(in, keys, bit(4), record.pageReports);
        else if (key == "pendingQuestions")
            field(in, keys, bit(5), record.pendingQuestions);
        else if (key == "seconds")
            field(in, keys, bit(6), record.seconds);
        else if (key == "folderID")
            field(in, keys, bit(7), record.folderID);
        else if (key == "favorite")
            field(in, keys, bit(8), record.favorite);
        else if (key == "displayName")
            field(in, keys, bit(9), record.displayName);
        else if (key == "modifiedAt")
            field(in, keys, bit(10), record.modifiedAt);
        else if (key == "lastOpenedAt")
            field(in, keys, bit(11), record.lastOpenedAt);
        else if (key == "trashedAt")
            field(in, keys, bit(12), record.trashedAt);
        else if (key == "originalBookmark") {
            // Written out because the bytes are stored as Base64 text, which no decodeInto
            // overload reads. Calling take with its own bit keeps the rules of field: a second
            // entry declines, and null leaves the bookmark unset.
            if (keys.take(in, bit(13))) {
                auto bytes = base64::decode(in.readStringView());
                // Text that is not valid Base64 declines the whole record; the bookmark is not
                // dropped quietly.
                if (!bytes)
                    Reader::decline();
                record.originalBookmark = std::move(bytes);
            }
        } else if (key == "statementVerdict") {
            field(in, keys, bit(14), record.statementVerdict);
        } else {
            in.skipValue();
        }
    }
    // Again 127: the keys from "id" to "seconds" are required, the eight on bits 7 to 14 are not.
    // A record whose "folderID" or "trashedAt" is absent is therefore still read directly.
    keys.require(firstBits(7));
}

} // namespace

} // namespace vx::directdecoding

namespace vx {

std::optional<DocumentStore::Envelope> decodeEnvelopeDirectly(std::string_view text) {
    using directdecoding::bit;
    using directdecoding::field;
    // The envelope is a local of this block, so a failure halfway through throws the partly filled
    // record away and the caller never sees it.
    try {
        json::Reader in(text);
        DocumentStore::Envelope envelope;
        directdecoding::KeysMet keys;
        in.beginObject();
        for (std::string_view key; in.nextKey(key);) {
            if (key == "version")
                field(in, keys, bit(0), envelope.version);
            else if (key == "item")
                field(in, keys, bit(1), envelope.item);
            else
                in.skipValue();
        }
        // Both keys are needed, in either order. The version can thus come after the item, which
        // is why it is compared only once the whole object has been read.
        keys.require(bit(0) | bit(1));
        in.finish();
        // Version 2 against a current version of 1 gives nothing here; decodeEnvelope then makes
        // the same comparison and throws the error that names the reason. Lower numbers pass in
        // both decoders.
        if (envelope.version > DocumentStore::currentVersion)
            return std::nullopt;
        return envelope;
    } catch (const json::ReaderDeclined&) {
        return std::nullopt;
    } catch (const std::exception&) {
        // A number out of range for its field, for one.
        return std::nullopt;
    }
}

// A text the direct decoder declines is read twice, the second time through the tree. Errors come
// only from that second reading, so their wording does not depend on where the first one stopped.
DocumentStore::Envelope decodeRecordFile(std::string_view text) {
    if (auto envelope = decodeEnvelopeDirectly(text))
        return std::move(*envelope);
    return decodeEnvelope(text);
}

} // namespace vx
