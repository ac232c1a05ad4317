// Walks arbitrary bytes as the content stream of a page whose resources hold a
// font, a colour space, a graphics-state dictionary and a form, with every
// reader of the walk on it, as the reading of a text page does.

#include <cstddef>
#include <cstdint>
#include <string>

#include "ingest/PageContent.h"
#include "ingest/PdfWriter.h"

// fontconfig loses a few bytes of its own while it parses its configuration
// files, once per process; that is not ours to find.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

namespace {

std::string pageWithContent(const std::string& content) {
    vx::testing::PdfWriter writer;
    const int font = writer.addSimpleFont("Helvetica");
    const int form = writer.addStream("/Type /XObject /Subtype /Form /BBox [0 0 10 10] "
                                      "/Matrix [2 0 0 2 5 5]",
                                      "");
    writer.addPage(content,
                   "<< /Font << /F1 " + writer.ref(font) +
                       " >> /ColorSpace << /CS0 [/CalRGB << /WhitePoint [1 1 1] >>] /CS1 "
                       "[/Pattern] >> /ExtGState << /GS0 << /LW 2 /D [[3 1] 0] >> /GS1 << /ca "
                       "0.5 >> >> /XObject << /Fm0 " +
                       writer.ref(form) + " >> >>",
                   "[0 0 595 842]");
    return writer.build();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vx::pdf::PdfDocument::openBytes("");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vx;
    const auto document = pdf::PdfDocument::openBytes(
        pageWithContent(std::string(reinterpret_cast<const char*>(data), size)));
    if (document.pageCount() < 1)
        return 0;
    const pdf::PdfPage page{&document, 0};
    const auto content = PageContent::read(page, {64, 300.0 / 72});
    (void)content;
    return 0;
}
