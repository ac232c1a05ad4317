// Writes the seed corpus of the page-reader fuzzer:
//   g++ -std=c++20 -I <a folder holding ingest/PdfWriter.h from tests/> make_seeds.cpp -o
//   /tmp/make_seeds && /tmp/make_seeds page_reader
#include <fstream>
#include <string>

#include "ingest/PdfWriter.h"

// Builds two small PDFs in memory and writes each into the folder named by the first argument,
// which must already exist because the file stream creates no folders. One covers text state and
// drawn lines, the other a composite font, an image and page rotation.
int main(int, char** argv) {
    const std::string dir = argv[1];
    auto write = [&](const std::string& name, const std::string& bytes) {
        // Binary mode keeps newline translation from shifting the PDF's byte offsets.
        std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
    };
    {
        vx::testing::PdfWriter w;
        const int f = w.addSimpleFont("Helvetica");
        // AB is white on a white box, CDEF black on it, and the hyphen invisible through render
        // mode 3.
        w.addPage("1 g 50 650 300 100 re f BT /F1 10 Tf 72 700 Td 1 g (AB) Tj 0 g (CDEF) Tj ET "
                  "BT /F1 10 Tf 2.5 Tc 72 600 Td (1,234.56) Tj 0 Tc 40 0 Td 3 Tr (-) Tj ET "
                  "100 500 100 50 re S 100 400 200 0.5 re f",
                  "<< /Font << /F1 " + w.ref(f) + " >> >>");
        write("text_and_rules.pdf", w.build());
    }
    {
        vx::testing::PdfWriter w;
        const int cmap = w.addStream("", "beginbfrange <0001> <0009> <0031> endbfrange");
        // Codes 1, 2 and 3 are 500, 600 and 550 wide, so 123 spans 19.8 points at size 12.
        const int f = w.add("<< /Type /Font /Subtype /Type0 /BaseFont /X /Encoding /Identity-H "
                            "/ToUnicode " +
                            w.ref(cmap) +
                            " /DescendantFonts [<< /Subtype /CIDFontType2 /W [1 [500 600] 3 9 "
                            "550] >>] >>");
        // 4 x 4 one-byte samples need exactly 16 bytes.
        const int image = w.addStream("/Type /XObject /Subtype /Image /Width 4 /Height 4 "
                                      "/ColorSpace /DeviceGray /BitsPerComponent 8",
                                      std::string(16, '\x80'));
        // Q undoes the image's 100-fold scaling before the text.
        w.addPage("q 100 0 0 100 0 0 cm /Im1 Do Q BT /F1 12 Tf 72 700 Td <000100020003> Tj ET",
                  "<< /Font << /F1 " + w.ref(f) + " >> /XObject << /Im1 " + w.ref(image) + " >> >>",
                  "[0 0 612 792]", "/Rotate 90");
        write("type0_rotated.pdf", w.build());
    }
}
