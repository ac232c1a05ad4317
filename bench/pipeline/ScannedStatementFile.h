/*
 * Construction does all the work: each page of the PDF is rendered to RGB, turned to grey and
 * gathered in memory, and one write then stores all the frames as the TIFF. Path and page count
 * are fixed from then on, and the file exists only as long as the object, so readers must finish
 * before it is destroyed.
 */
#pragma once

// A PDF statement's pages drawn at 200 dpi into one multi-page grey TIFF, as a
// scanner would deliver them, written into the temporary folder beside the
// statement's name and removed when it goes.

#include <cstdint>
#include <filesystem>
#include <system_error>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "platform/pdf/PdfDocument.h"

namespace vx::bench {

class ScannedStatementFile {
public:
    explicit ScannedStatementFile(const std::filesystem::path& statement)
        : path_(std::filesystem::temp_directory_path() /
                (statement.stem().string() + "-200dpi.tiff")) {
        const auto document = pdf::PdfDocument::openFile(statement);
        std::vector<cv::Mat> frames;
        const double scale = 200.0 / 72.0;
        // PDF lengths are in points of 1/72 inch, and the casts truncate: a page of 595 x 842
        // points becomes 1652 x 2338 pixels.
        for (int page = 0; page < document.pageCount(); ++page) {
            const auto box = document.mediaBox(page);
            const auto image = document.render(page, scale, static_cast<int>(box.width * scale),
                                               static_cast<int>(box.height * scale));
            // A page that gives no image is left out, so pages() counts the frames written and can
            // be lower than the PDF's page count.
            if (!image)
                continue;
            // This matrix only borrows the rendered pixels, without a copy, so it must not outlive
            // the image; the const_cast is needed because the constructor takes a mutable pointer,
            // and the conversion below only reads through it.
            const cv::Mat rgb(image->height, image->width, CV_8UC3,
                              const_cast<std::uint8_t*>(image->pixels.data()));
            // Declared inside the loop so that every frame has its own buffer; push_back shares a
            // matrix's data, and one reused matrix of equal size would overwrite earlier pages.
            cv::Mat grey;
            cv::cvtColor(rgb, grey, cv::COLOR_RGB2GRAY);
            frames.push_back(grey);
        }
        cv::imwrite(path_.string(), frames);
        pages_ = static_cast<int>(frames.size());
    }
    ~ScannedStatementFile() {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    // A copy would delete the same file a second time, or while the other object still needs it.
    ScannedStatementFile(const ScannedStatementFile&) = delete;
    ScannedStatementFile& operator=(const ScannedStatementFile&) = delete;

    const std::filesystem::path& path() const { return path_; }
    int pages() const { return pages_; }

private:
    std::filesystem::path path_;
    int pages_ = 0;
};

} // namespace vx::bench
