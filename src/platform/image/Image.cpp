/*
 * Brings a decoded matrix into one form, 8-bit with one or three channels and packed rows, and
 * hands it out as grey or colour. The constructor converts the depth first, so the channel
 * handling after it sees only bytes. The result sits behind a shared pointer to a const matrix; a
 * null pointer stands for an empty image.
 */
#include "platform/image/Image.h"

#include <opencv2/imgproc.hpp>

namespace vx {

namespace {

cv::Mat to8Bit(const cv::Mat& pixels) {
    if (pixels.depth() == CV_8U)
        return pixels;
    cv::Mat converted;
    double scale = 1;
    // 65535 / 257 is exactly 255, so full 16-bit white stays white. Floating-point pixels are
    // taken as 0 to 1; convertTo saturates what falls outside.
    if (pixels.depth() == CV_16U)
        scale = 1.0 / 257.0;
    else if (pixels.depth() == CV_32F || pixels.depth() == CV_64F)
        scale = 255.0;
    pixels.convertTo(converted, CV_8U, scale);
    return converted;
}

// Transparent parts count as white paper.
cv::Mat flattenOnWhite(const cv::Mat& bgra) {
    cv::Mat result(bgra.rows, bgra.cols, CV_8UC3);
    for (int row = 0; row < bgra.rows; ++row) {
        const auto* source = bgra.ptr<cv::Vec4b>(row);
        auto* target = result.ptr<cv::Vec3b>(row);
        for (int column = 0; column < bgra.cols; ++column) {
            const int alpha = source[column][3];
            for (int channel = 0; channel < 3; ++channel) {
                // Adding 127 rounds to nearest: black at alpha 128 gives (0 + 32385 + 127) / 255 =
                // 127.
                const int value =
                    (source[column][channel] * alpha + 255 * (255 - alpha) + 127) / 255;
                target[column][channel] = static_cast<std::uint8_t>(value);
            }
        }
    }
    return result;
}

// Whether every pixel of a blue-green-red matrix has its three channels equal.
bool everyPixelGrey(const cv::Mat& bgr) {
    for (int row = 0; row < bgr.rows; ++row) {
        const auto* pixel = bgr.ptr<cv::Vec3b>(row);
        for (int column = 0; column < bgr.cols; ++column)
            if (pixel[column][0] != pixel[column][1] || pixel[column][1] != pixel[column][2])
                return false;
    }
    return true;
}

} // namespace

Image Image::keepingGrey(cv::Mat pixels) {
    Image image(std::move(pixels));
    // The constructor has already flattened any alpha, so a four-channel scan arrives here with
    // three.
    if (image.channels() == 3 && everyPixelGrey(*image.pixels_)) {
        cv::Mat grey;
        cv::extractChannel(*image.pixels_, grey, 0);
        image.pixels_ = std::make_shared<const cv::Mat>(std::move(grey));
    }
    return image;
}

Image::Image(cv::Mat pixels) {
    if (pixels.empty())
        return;
    cv::Mat eight = to8Bit(pixels);
    cv::Mat normalised;
    switch (eight.channels()) {
    case 1:
    case 3:
        // A continuous matrix is shared, not copied, so the caller must not write to it
        // afterwards; a view with row gaps is cloned to pack its rows.
        normalised = eight.isContinuous() ? eight : eight.clone();
        break;
    case 4:
        normalised = flattenOnWhite(eight);
        break;
    // The second channel is dropped without blending.
    case 2: {
        cv::Mat planes[2];
        cv::split(eight, planes);
        normalised = planes[0].clone();
        break;
    }
    // Five or more channels leave the image empty.
    default:
        return;
    }
    pixels_ = std::make_shared<const cv::Mat>(std::move(normalised));
}

const cv::Mat& Image::pixels() const {
    static const cv::Mat empty;
    return pixels_ ? *pixels_ : empty;
}

cv::Mat Image::grey() const {
    if (!pixels_)
        return {};
    // Shares the image's own buffer: writing to it would change every copy.
    if (pixels_->channels() == 1)
        return *pixels_;
    cv::Mat result;
    cv::cvtColor(*pixels_, result, cv::COLOR_BGR2GRAY);
    return result;
}

cv::Mat Image::bgr() const {
    if (!pixels_)
        return {};
    if (pixels_->channels() == 3)
        return *pixels_;
    cv::Mat result;
    cv::cvtColor(*pixels_, result, cv::COLOR_GRAY2BGR);
    return result;
}

} // namespace vx
