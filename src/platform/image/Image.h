#pragma once

// A decoded page image. Pixels are 8-bit, one channel (grey) or three (blue,
// green, red); an image never changes after it is made, so copies share pixels
// and an image's identity can stand for its content.

#include <cstdint>
#include <memory>

#include <opencv2/core.hpp>

namespace vx {

class Image {
public:
    Image() = default;
    // Takes the pixels; a four-channel matrix is flattened onto white and any
    // other depth than 8 bits is converted.
    explicit Image(cv::Mat pixels);
    // As the constructor, but a colour picture whose every pixel is grey is
    // kept as one grey channel: a third of the memory, the same pixels through
    // grey() and bgr().
    static Image keepingGrey(cv::Mat pixels);

    int width() const { return pixels_ ? pixels_->cols : 0; }
    int height() const { return pixels_ ? pixels_->rows : 0; }
    bool isEmpty() const { return width() < 1 || height() < 1; }
    int channels() const { return pixels_ ? pixels_->channels() : 0; }
    // The pixels, shared read-only. An empty matrix for an empty image.
    const cv::Mat& pixels() const;
    // Distinct for every image made, equal for copies of one image.
    const void* identity() const { return pixels_.get(); }

    // One grey byte per pixel, 0 black ... 255 white, rows packed.
    cv::Mat grey() const;
    // Three channels, blue, green, red.
    cv::Mat bgr() const;

private:
    std::shared_ptr<const cv::Mat> pixels_;
};

} // namespace vx
