#pragma once

// Builds small PDF files in memory for the reader's tests, fuzz seeds and
// benchmarks: numbered objects, pages with content streams and resources, and
// a correct cross-reference table.

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace vx::testing {

class PdfWriter {
public:
    // Adds an object and returns its number.
    int add(std::string body) {
        objects_.push_back(std::move(body));
        return static_cast<int>(objects_.size());
    }
    int addStream(const std::string& dictionary, const std::string& data) {
        return add("<< " + dictionary + " /Length " + std::to_string(data.size()) +
                   " >>\nstream\n" + data + "\nendstream");
    }
    // A simple font whose codes 32...126 have the given width (space 250).
    int addSimpleFont(const std::string& baseFont, int width = 500,
                      const std::string& extra = "/Encoding /WinAnsiEncoding") {
        std::string widths = "[";
        for (int code = 32; code <= 126; ++code)
            widths += (code == 32 ? "250" : std::to_string(width)) + " ";
        widths += "]";
        return add("<< /Type /Font /Subtype /Type1 /BaseFont /" + baseFont +
                   " /FirstChar 32 /LastChar 126 /Widths " + widths + " " + extra + " >>");
    }
    static std::string ref(int object) { return std::to_string(object) + " 0 R"; }

    struct Page {
        std::string content;
        std::string resources = "<< >>";
        std::string mediaBox = "[0 0 612 792]";
        std::string extra;
        int contentObject = 0; // an object added before, in place of `content`
    };
    void addPage(const Page& page) { pages_.push_back(page); }
    // A further entry of the page tree's Kids after the pages, as damaged files
    // hold: an object number, 0 standing for the page tree itself (a loop).
    void addKid(int object) { extraKids_.push_back(object); }
    void addPage(std::string content, std::string resources, std::string mediaBox = "[0 0 612 792]",
                 std::string extra = "") {
        pages_.push_back(
            {std::move(content), std::move(resources), std::move(mediaBox), std::move(extra), 0});
    }

    std::string build() {
        const int pagesNumber = static_cast<int>(objects_.size()) + 1;
        std::vector<std::string> objects = objects_;
        objects.push_back(""); // the page tree, filled below
        std::string kids;
        for (const auto& page : pages_) {
            int content = page.contentObject;
            if (content == 0) {
                objects.push_back("<< /Length " + std::to_string(page.content.size()) +
                                  " >>\nstream\n" + page.content + "\nendstream");
                content = static_cast<int>(objects.size());
            }
            objects.push_back("<< /Type /Page /Parent " + ref(pagesNumber) + " /MediaBox " +
                              page.mediaBox + " /Resources " + page.resources + " /Contents " +
                              ref(content) + " " + page.extra + " >>");
            kids += ref(static_cast<int>(objects.size())) + " ";
        }
        for (const int kid : extraKids_)
            kids += ref(kid == 0 ? pagesNumber : kid) + " ";
        objects[static_cast<std::size_t>(pagesNumber - 1)] =
            "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages_.size()) + " >>";
        objects.push_back("<< /Type /Catalog /Pages " + ref(pagesNumber) + " >>");
        const int catalog = static_cast<int>(objects.size());
        std::string out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
        std::vector<std::size_t> offsets;
        for (std::size_t i = 0; i < objects.size(); ++i) {
            offsets.push_back(out.size());
            out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
        }
        const std::size_t xref = out.size();
        out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
        for (std::size_t offset : offsets) {
            char line[32];
            std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
            out += line;
        }
        out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root " +
               ref(catalog) + " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
        return out;
    }

private:
    std::vector<std::string> objects_;
    std::vector<Page> pages_;
    std::vector<int> extraKids_;
};

} // namespace vx::testing
