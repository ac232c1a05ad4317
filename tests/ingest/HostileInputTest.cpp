#include <gtest/gtest.h>

#include "PdfWriter.h"
#include "QpdfFixtures.h"
#include "ingest/PDFGlyphScanner.h"
#include "ingest/PDFPageInspector.h"
#include "ingest/PDFRulingExtractor.h"
#include "ingest/PDFTextLayerExtractor.h"

namespace vx {
namespace {

using testing::PdfWriter;

// Reads every page the way the pipeline will, and returns the number of pages.
int readAll(const std::string& bytes) {
    const auto document = pdf::PdfDocument::openBytes(bytes);
    for (int i = 0; i < document.pageCount(); ++i) {
        const pdf::PdfPage page{&document, i};
        PDFTextLayerExtractor::extractTextLayer(page, i);
        PDFRulingExtractor::extractRulings(page);
        PDFPageInspector::largestImageShare(page);
        PDFGlyphScanner::scanPageGlyphs(page);
        PDFTextLayerExtractor::pageTextLayerMeasures(page);
    }
    return document.pageCount();
}

std::string simplePdf(const std::string& content) {
    PdfWriter writer;
    const int f = writer.addSimpleFont("Helvetica");
    writer.addPage(content, "<< /Font << /F1 " + writer.ref(f) + " >> >>");
    return writer.build();
}

TEST(HostileInput, DamagedFilesGiveAnUnreadableOrPartialDocument) {
    const std::string good = simplePdf("BT /F1 10 Tf 72 700 Td (Statement 1,234.56) Tj ET");
    EXPECT_EQ(pdf::PdfDocument::openBytes("").status(), pdf::OpenStatus::unreadable);
    EXPECT_EQ(pdf::PdfDocument::openBytes(std::string(4096, '\x9C')).status(),
              pdf::OpenStatus::unreadable);
    for (std::size_t cut : {std::size_t{10}, good.size() / 3, good.size() / 2, good.size() - 40})
        EXPECT_LE(readAll(good.substr(0, cut)), 1);
    EXPECT_EQ(pdf::PdfDocument::openFile("/nonexistent/file.pdf").status(),
              pdf::OpenStatus::unreadable);
}

TEST(HostileInput, CyclicReferencesAndDeepNestingAreBounded) {
    PdfWriter writer;
    // Resources that refer to themselves, a font whose widths array is itself.
    const int self = writer.add("<< /Font 1 0 R /XObject 1 0 R /Resources 1 0 R >>");
    std::string deep(5000, '[');
    deep += std::string(5000, ']');
    writer.addPage("BT /F1 10 Tf 72 700 Td " + deep + " TJ (x) Tj ET", writer.ref(self));
    EXPECT_EQ(readAll(writer.build()), 1);
}

TEST(HostileInput, CapsBoundTheScans) {
    std::string nested;
    for (int i = 0; i < 300; ++i)
        nested += "q ";
    auto scan = PDFPageScanner::scanPageVisibility({nullptr, 0}); // no document: the empty result
    EXPECT_FALSE(scan.isUnreliable);
    const auto deep = pdf::PdfDocument::openBytes(simplePdf(nested + "2 0 0 2 0 0 cm"));
    scan = PDFPageScanner::scanPageVisibility({&deep, 0});
    EXPECT_TRUE(scan.isUnreliable);

    std::string amounts = "BT /F1 1 Tf 0 0 Td (";
    for (int i = 0; i < 2001; ++i)
        amounts += "1,00 ";
    amounts += ") Tj ET";
    const auto many = pdf::PdfDocument::openBytes(simplePdf(amounts));
    scan = PDFPageScanner::scanPageVisibility({&many, 0});
    EXPECT_TRUE(scan.isUnreliable);
    EXPECT_TRUE(scan.contentStreamMoneyTokens.empty());

    std::string fills;
    for (int i = 0; i < 2001; ++i)
        fills += "0 0 10 10 re f ";
    const auto filled = pdf::PdfDocument::openBytes(simplePdf(fills));
    scan = PDFPageScanner::scanPageVisibility({&filled, 0});
    EXPECT_TRUE(scan.isFillsUnreliable);
    EXPECT_EQ(scan.backgroundFills.size(), PDFPageScanner::maxBackgroundFills);

    std::string lines;
    for (int i = 0; i < 20000; ++i)
        lines += "0 0 m 100 0 l ";
    lines += "S";
    const auto ruled = pdf::PdfDocument::openBytes(simplePdf(lines));
    EXPECT_EQ(PDFRulingExtractor::extractRulings({&ruled, 0}).size(),
              PDFRulingExtractor::maxSegments);

    const auto glyphs = pdf::PdfDocument::openBytes(
        simplePdf("BT /F1 1 Tf (" + std::string(200000, 'a') + ") Tj ET"));
    EXPECT_TRUE(PDFGlyphScanner::scanPageGlyphs({&glyphs, 0}).empty());
}

TEST(HostileInput, DeflatedContentIsReadOnlyUpToTheLimit) {
    // 80 MB of content from a stream of a few hundred kilobytes: the scans read
    // the first 64 MiB and stop; what came before the limit still counts.
    const std::string content =
        "BT /F1 10 Tf 72 700 Td (1,00) Tj ET " + std::string(80u << 20, ' ') + "0 0 100 2 re f";
    PdfWriter writer;
    const int f = writer.addSimpleFont("Helvetica");
    const int stream = writer.addStream("/Filter /FlateDecode", testing::deflated(content));
    writer.addPage(
        {"", "<< /Font << /F1 " + writer.ref(f) + " >> >>", "[0 0 612 792]", "", stream});
    const auto document = pdf::PdfDocument::openBytes(writer.build());
    const auto scan = PDFPageScanner::scanPageVisibility({&document, 0});
    EXPECT_EQ(scan.contentStreamMoneyTokens.size(), 1u);
    EXPECT_TRUE(PDFRulingExtractor::extractRulings({&document, 0}).empty());
}

TEST(HostileInput, HugeStreamsAreReadOnlyUpToTheLimit) {
    // A flate bomb would decode far beyond the content limit; an uncompressed
    // stream of junk operators stands in for it here at a testable size.
    std::string junk(8 << 20, 'x');
    EXPECT_EQ(readAll(simplePdf(junk)), 1);
}

// Poppler decodes a stream to its end, however far that is; such pages are not
// handed to it at all, and the qpdf scans read them up to the limit as above.
TEST(HostileInput, PagesDecodingBeyondTheLimitAreNeitherReadByPopplerNorDrawn) {
    const std::string text = "BT /F1 10 Tf 72 700 Td (Closing balance 1,00) Tj ET ";
    // Two filters: a few kilobytes of file become 80 MB of content.
    const std::string bomb =
        testing::deflated(testing::deflated(text + std::string(80u << 20, ' ')));
    PdfWriter writer;
    const int f = writer.addSimpleFont("Helvetica");
    const int stream = writer.addStream("/Filter [/FlateDecode /FlateDecode]", bomb);
    const std::string resources = "<< /Font << /F1 " + writer.ref(f) + " >> >>";
    writer.addPage({"", resources, "[0 0 612 792]", "", stream});
    // The same limit holds for what the content draws: a form of the same size.
    const int form = writer.addStream(
        "/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Filter [/FlateDecode /FlateDecode] "
        "/Resources " +
            resources,
        bomb);
    writer.addPage("/Fm1 Do", "<< /XObject << /Fm1 " + writer.ref(form) + " >> >>");
    // Poppler steps through every byte an inline image declares, data or not.
    writer.addPage(text + "BI /W 100000 /H 100000 /CS /G /BPC 8 ID " + std::string(64, '\0') +
                       " EI",
                   resources);
    // The same, its operator set between delimiters, after text that holds
    // the operator's letters.
    writer.addPage("BT /F1 10 Tf 72 700 Td (BILL BIC)Tj ET[]0 d BI/W 100000/H 100000/CS/G/BPC 8 "
                   "ID " +
                       std::string(64, '\0') + " EI",
                   resources);
    writer.addPage(text, resources);
    EXPECT_LT(bomb.size(), 200'000u);

    const auto document = pdf::PdfDocument::openBytes(writer.build());
    ASSERT_EQ(document.pageCount(), 5);
    for (int page = 0; page < 4; ++page) {
        EXPECT_TRUE(document.pageText(page).text.empty()) << page;
        EXPECT_FALSE(PDFPageInspector::renderPageImage({&document, page}, 0.5)) << page;
    }
    EXPECT_NE(document.pageText(4).text.find(u"Closing balance"), std::u16string::npos);
    EXPECT_TRUE(PDFPageInspector::renderPageImage({&document, 4}, 0.5));
}

// An image is decoded only for drawing, and not at all beyond the image cap:
// the page is not drawn (without the image it would pass for a blank scan),
// and its text is read as usual.
TEST(HostileInput, ImagesDeclaringTooManyPixelsAreLeftOutUndecoded) {
    PdfWriter writer;
    const int f = writer.addSimpleFont("Helvetica");
    const int image =
        writer.addStream("/Type /XObject /Subtype /Image /Width 100000 /Height 100000 "
                         "/ColorSpace /DeviceGray /BitsPerComponent 8",
                         std::string(64, '\0'));
    const std::string text = "BT /F1 10 Tf 72 40 Td (Beside the image) Tj ET ";
    const std::string resources =
        "<< /Font << /F1 " + writer.ref(f) + " >> /XObject << /Im1 " + writer.ref(image) + " >> >>";
    writer.addPage("q 612 0 0 792 0 0 cm /Im1 Do Q " + text, resources);

    // A page with the same image drawn at a size that can be decoded.
    const int small = writer.addStream("/Type /XObject /Subtype /Image /Width 100 /Height 100 "
                                       "/ColorSpace /DeviceGray /BitsPerComponent 8",
                                       std::string(10000, '\0'));
    writer.addPage("q 612 0 0 792 0 0 cm /Im1 Do Q " + text, "<< /Font << /F1 " + writer.ref(f) +
                                                                 " >> /XObject << /Im1 " +
                                                                 writer.ref(small) + " >> >>");

    const auto document = pdf::PdfDocument::openBytes(writer.build());
    EXPECT_NE(document.pageText(0).text.find(u"Beside the image"), std::u16string::npos);
    EXPECT_FALSE(PDFPageInspector::renderPageImage({&document, 0}, 0.25));
    const auto drawn = PDFPageInspector::renderPageImage({&document, 1}, 0.25);
    ASSERT_TRUE(drawn);
    EXPECT_EQ(drawn->pixel(drawn->width / 2, drawn->height / 4)[0], 0);
}

// An image of a few pixels set thousands of times larger than the page: poppler
// would scale it whole before clipping it, ask for more memory than it can
// count and complain on the standard error. It is left out unasked, like an
// image declaring too many pixels, and the document remembers the page.
TEST(HostileInput, ImagesDrawnFarLargerThanThePageAreLeftOutUnasked) {
    PdfWriter writer;
    const int f = writer.addSimpleFont("Helvetica");
    const std::string grey = "/Type /XObject /Subtype /Image /Width 2 /Height 2 ";
    const int image =
        writer.addStream(grey + "/ColorSpace /DeviceGray /BitsPerComponent 8", "\x10\x80\xff\x40");
    const int mask =
        writer.addStream(grey + "/ImageMask true /BitsPerComponent 1", std::string("\x80\x40", 2));
    const int masked = writer.addStream(
        grey + "/ColorSpace /DeviceRGB /BitsPerComponent 8 /SMask " + writer.ref(image),
        std::string(12, '\0'));
    const std::string text = "BT /F1 10 Tf 72 40 Td (Beside the image) Tj ET ";
    const auto resources = [&](int drawn) {
        return "<< /Font << /F1 " + writer.ref(f) + " >> /XObject << /Im1 " + writer.ref(drawn) +
               " >> >>";
    };
    struct Case {
        const char* name;
        int image;
        std::string matrix;
    };
    const std::vector<Case> cases{
        {"Image", image, "400000 0 0 400000 0 0"},
        {"ImageMask", mask, "400000 0 0 400000 0 0"},
        {"SoftMaskedImage", masked, "400000 0 0 400000 0 0"},
        {"TurnedImage", image, "300000 300000 -300000 300000 300 0"},
        {"LongThinImage", image, "2000000 0 0 1 0 400"},
        {"PageSizedImage", image, "612 0 0 792 0 0"},
    };
    for (const auto& c : cases)
        writer.addPage("q " + c.matrix + " cm /Im1 Do Q " + text, resources(c.image));

    const std::string bytes = writer.build();
    const auto document = pdf::PdfDocument::openBytes(bytes);
    for (int page = 0; page < static_cast<int>(cases.size()); ++page) {
        const Case& c = cases[static_cast<std::size_t>(page)];
        SCOPED_TRACE(c.name);
        const bool drawable = std::string_view(c.name) == "LongThinImage" ||
                              std::string_view(c.name) == "PageSizedImage";
        ::testing::internal::CaptureStderr();
        const auto drawn = PDFPageInspector::renderPageImage({&document, page}, 0.25);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(drawn.has_value(), drawable);
        EXPECT_EQ(document.leftOutImages(page), !drawable);
        EXPECT_EQ(pdf::PdfDocument::openBytes(bytes).leftOutImages(page), !drawable)
            << "documents of the same bytes share what was left out";
        EXPECT_NE(document.pageText(page).text.find(u"Beside the image"), std::u16string::npos);
    }
}

// Content nested past any real page's depth reads as a damaged page: no text
// and no drawing, at once. Up to the bound the page reads as usual, also past
// the depth at which the scans stop saving states.
TEST(HostileInput, ContentNestedBeyondTheBoundReadsAsADamagedPage) {
    const std::string text = "BT /F1 10 Tf 72 700 Td (Closing balance 1,00) Tj ET ";
    const auto repeated = [](const std::string& piece, int times) {
        std::string out;
        for (int i = 0; i < times; ++i)
            out += piece;
        return out;
    };
    struct Case {
        const char* name;
        std::string open, close;
        int depth;
        bool read;
    };
    const Case cases[] = {
        {"states", "q ", "Q ", 300, true},
        {"states", "q ", "Q ", 100'000, false},
        {"states never restored", "q ", "", 100'000, false},
        {"clipped states", "q 0 0 612 792 re W n ", "Q ", 100'000, false},
        {"marked content", "/P <</MCID 0>> BDC ", "EMC ", 300, true},
        {"marked content", "/P <</MCID 0>> BDC ", "EMC ", 100'000, false},
        {"replacement text", "/Span <</ActualText (x)>> BDC ", "EMC ", 100'000, false},
        {"marked content without properties", "/P BMC ", "EMC ", 100'000, false},
        // Closed as soon as opened: deep in count, not in nesting.
        {"states in turn", "q Q ", "", 100'000, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.depth));
        const auto document = pdf::PdfDocument::openBytes(
            simplePdf(repeated(c.open, c.depth) + text + repeated(c.close, c.depth)));
        const bool hasText =
            document.pageText(0).text.find(u"Closing balance") != std::u16string::npos;
        EXPECT_EQ(hasText, c.read);
        EXPECT_EQ(PDFPageInspector::renderPageImage({&document, 0}, 0.25).has_value(), c.read);
        EXPECT_EQ(document.isReadable(0), c.read);
    }

    // A form draws inside the page's levels: their depths add up.
    const auto formPage = [&](int pageDepth, int formDepth) {
        PdfWriter writer;
        const int f = writer.addSimpleFont("Helvetica");
        const std::string resources = "<< /Font << /F1 " + writer.ref(f) + " >> >>";
        const std::string formContent =
            repeated("q ", formDepth) + text + repeated("Q ", formDepth);
        const int form = writer.addStream(
            "/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources " + resources,
            formContent);
        writer.addPage(repeated("q ", pageDepth) + "/Fm1 Do " + repeated("Q ", pageDepth),
                       "<< /XObject << /Fm1 " + writer.ref(form) + " >> >>");
        return pdf::PdfDocument::openBytes(writer.build());
    };
    const auto shallow = formPage(500, 500);
    EXPECT_TRUE(PDFPageInspector::renderPageImage({&shallow, 0}, 0.25));
    const auto deep = formPage(1500, 1500);
    EXPECT_FALSE(PDFPageInspector::renderPageImage({&deep, 0}, 0.25));

    // Strings, names and inline image data that spell the operators count for nothing.
    const std::string spelled = "BT /F1 10 Tf " + repeated("(q q q) Tj /q /BDC ", 5000) + "ET " +
                                repeated("BI /W 7 /H 1 /CS /G /BPC 8 ID q q q q EI ", 3000);
    const auto quoted = pdf::PdfDocument::openBytes(simplePdf(text + spelled));
    EXPECT_NE(quoted.pageText(0).text.find(u"Closing balance"), std::u16string::npos);
}

} // namespace
} // namespace vx
