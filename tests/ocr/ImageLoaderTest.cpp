/*
 * Checks that ImageLoader turns encoded bytes into images of the right size, channels and colours,
 * and that it refuses bad input with an ImageError. Inputs are mostly built in memory: pixels from
 * sample() or a local matrix go through encoded() or heic(), while tiff() writes directories by
 * hand, so that a page can declare sizes its few bytes of data don't back. The refusal tests look
 * at the error's kind where it matters, since damage, excessive size and too many pages must stay
 * distinguishable.
 */
#include "platform/image/ImageLoader.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <libheif/heif.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace vx {
namespace {

// White, 40 wide and 30 high (cv::Mat takes rows first), with a 10 x 5 block of pure blue in BGR
// order at the top left. Unequal sides and one marked corner make swapped dimensions, swapped
// channels and a missed rotation show up.
cv::Mat sample() {
    cv::Mat pixels(30, 40, CV_8UC3, cv::Scalar(255, 255, 255));
    pixels(cv::Rect(0, 0, 10, 5)).setTo(cv::Scalar(255, 0, 0));
    return pixels;
}

std::vector<std::uint8_t> encoded(const char* extension, const cv::Mat& pixels) {
    std::vector<std::uint8_t> bytes;
    cv::imencode(extension, pixels, bytes);
    return bytes;
}

TEST(ImageLoader, DecodesPNGJPEGAndTIFF) {
    for (const char* extension : {".png", ".jpg", ".tiff"}) {
        const Image image = ImageLoader::decode(encoded(extension, sample()));
        EXPECT_EQ(image.width(), 40) << extension;
        EXPECT_EQ(image.height(), 30) << extension;
        const auto corner = image.bgr().at<cv::Vec3b>(1, 1);
        EXPECT_GT(corner[0], 200) << extension << ": blue stays blue";
        // White also has a high blue value, so only the low red value tells the block from the
        // background. The margins leave room for JPEG loss.
        EXPECT_LT(corner[2], 60) << extension;
    }
}

TEST(ImageLoader, GreyTIFFPagesStayGreyAndColourOnesInColour) {
    cv::Mat grey(30, 40, CV_8UC1);
    // Neighbouring pixels differ, so shifted or rescaled values would be noticed. The largest sum,
    // 29 * 8 + 39 = 271, wraps to 15 in the cast.
    for (int row = 0; row < grey.rows; ++row)
        for (int column = 0; column < grey.cols; ++column)
            grey.at<std::uint8_t>(row, column) = static_cast<std::uint8_t>(row * 8 + column);
    const Image greyPage = ImageLoader::decode(encoded(".tiff", grey));
    EXPECT_EQ(greyPage.channels(), 1);
    // NORM_INF is the largest single difference, so 0 means that all pixels are equal.
    EXPECT_EQ(cv::norm(greyPage.grey(), grey, cv::NORM_INF), 0);
    cv::Mat spread;
    cv::cvtColor(grey, spread, cv::COLOR_GRAY2BGR);
    EXPECT_EQ(cv::norm(greyPage.bgr(), spread, cv::NORM_INF), 0);
    EXPECT_EQ(ImageLoader::decode(encoded(".tiff", sample())).channels(), 3);
}

TEST(ImageLoader, JPEGIsTurnedUprightByItsExifOrientation) {
    auto jpeg = encoded(".jpg", sample());
    // APP1 "Exif" with one entry: orientation 6, the camera was turned a quarter clockwise.
    const std::vector<std::uint8_t> app1{
        0xff, 0xe1, 0x00, 0x22, 'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0,
        1,    0,    0x12, 0x01, 3,   0,   1,   0,   0, 0, 6,   0,   0,  0, 0, 0, 0, 0};
    // The segment goes right after the two-byte start marker. Its length field, 0x22 = 34, counts
    // itself but not the marker ff e1, which makes the 36 bytes of app1.
    jpeg.insert(jpeg.begin() + 2, app1.begin(), app1.end());
    const Image image = ImageLoader::decode(jpeg);
    EXPECT_EQ(image.width(), 30);
    EXPECT_EQ(image.height(), 40);
    // The blue corner, top left before, is top right after a quarter turn clockwise.
    EXPECT_GT(image.bgr().at<cv::Vec3b>(1, 28)[0], 200);
    // A clockwise turn moves row r, column c to row c, column 29 - r, so (1, 28) was (1, 1). The
    // block now covers rows 0 to 9 and columns 25 to 29.
    EXPECT_LT(image.bgr().at<cv::Vec3b>(1, 28)[2], 60);
}

// Encodes BGR pixels as HEIC through libheif. The result stays empty if there is no HEVC encoder
// or a step before writing fails, which the caller must check before decoding.
std::vector<std::uint8_t> heic(const cv::Mat& bgr) {
    std::vector<std::uint8_t> bytes;
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    heif_image* image = nullptr;
    // The conditions run in order and stop at the first failure. Both handles start as null, so
    // the cleanup below releases just what was created.
    if (heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code ==
            heif_error_Ok &&
        heif_image_create(bgr.cols, bgr.rows, heif_colorspace_RGB, heif_chroma_interleaved_RGB,
                          &image)
                .code == heif_error_Ok &&
        heif_image_add_plane(image, heif_channel_interleaved, bgr.cols, bgr.rows, 8).code ==
            heif_error_Ok) {
        int stride = 0;
        // Rows of the plane may be padded, so a row starts at y * stride and not at y * width * 3.
        std::uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
        for (int y = 0; y < bgr.rows; ++y) {
            for (int x = 0; x < bgr.cols; ++x) {
                const auto pixel = bgr.at<cv::Vec3b>(y, x);
                // OpenCV stores BGR and the plane is RGB: c = 0 takes pixel[2], the red value.
                for (int c = 0; c < 3; ++c)
                    plane[y * stride + x * 3 + c] = pixel[2 - c];
            }
        }
        heif_encoder_set_lossy_quality(encoder, 95);
        if (heif_context_encode_image(context, image, encoder, nullptr, nullptr).code ==
            heif_error_Ok) {
            heif_writer writer{};
            writer.writer_api_version = 1;
            // The C callback can't capture anything, so the vector travels as the last argument of
            // heif_context_write and comes back as target. Appending keeps the output right even
            // if it arrives in several pieces.
            writer.write = [](heif_context*, const void* data, size_t size, void* target) {
                auto* out = static_cast<std::vector<std::uint8_t>*>(target);
                out->insert(out->end(), static_cast<const std::uint8_t*>(data),
                            static_cast<const std::uint8_t*>(data) + size);
                return heif_error{heif_error_Ok, heif_suberror_Unspecified, ""};
            };
            heif_context_write(context, &writer, &bytes);
        }
    }
    if (image)
        heif_image_release(image);
    if (encoder)
        heif_encoder_release(encoder);
    heif_context_free(context);
    return bytes;
}

TEST(ImageLoader, DecodesHEIC) {
    cv::Mat pixels(48, 64, CV_8UC3, cv::Scalar(255, 255, 255));
    // The block fills the top left quarter, so (5, 5) lies well away from its edges, where lossy
    // coding would blend blue into white.
    pixels(cv::Rect(0, 0, 32, 24)).setTo(cv::Scalar(255, 0, 0));
    const auto bytes = heic(pixels);
    if (bytes.empty())
        GTEST_SKIP() << "this libheif has no HEVC encoder to make a sample";
    const Image image = ImageLoader::decode(bytes);
    EXPECT_EQ(image.width(), 64);
    EXPECT_EQ(image.height(), 48);
    const auto corner = image.bgr().at<cv::Vec3b>(5, 5);
    EXPECT_GT(corner[0], 180);
    EXPECT_LT(corner[2], 80);
}

TEST(ImageLoader, ReadsEveryPageOfATIFF) {
    // The process id keeps test runs going on at the same time from sharing a file.
    const auto path = std::filesystem::temp_directory_path() /
                      ("vx-pages-" + std::to_string(::getpid()) + ".tiff");
    // The pages differ in size, so a width is enough to tell which one was read.
    const std::vector<cv::Mat> pages{sample(), cv::Mat(10, 20, CV_8UC3, cv::Scalar(0, 0, 0))};
    ASSERT_TRUE(cv::imwrite(path.string(), pages));
    std::ifstream stream(path, std::ios::binary);
    std::ostringstream buffer;
    buffer << stream.rdbuf();
    const std::string text = buffer.str();
    const std::vector<std::uint8_t> bytes(text.begin(), text.end());
    std::filesystem::remove(path);
    const auto frames = ImageLoader::decodeFrames(bytes);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[1].width(), 20);
    // decode() gives the first page of a file with several.
    EXPECT_EQ(ImageLoader::decode(bytes).width(), 40);
    // One page at a time, in any order.
    ImageLoader::ImagePages lazy(text);
    ASSERT_EQ(lazy.count(), 2);
    EXPECT_EQ(lazy.page(1).width(), 20);
    // Going back to page 0 and then to page 1 again shows that reading a page doesn't use it up.
    // Indices start at 0, so page(2) is past the end.
    EXPECT_EQ(lazy.page(0).width(), 40);
    EXPECT_EQ(lazy.page(1).width(), 20);
    EXPECT_THROW(lazy.page(2), ImageError);
}

TEST(ImageLoader, TransparentPixelsBecomeWhite) {
    // The hidden colour is black: dropping alpha without blending would give black, not white.
    cv::Mat rgba(4, 4, CV_8UC4, cv::Scalar(0, 0, 0, 0));
    const Image image = ImageLoader::decode(encoded(".png", rgba));
    EXPECT_EQ(image.channels(), 3);
    EXPECT_EQ(image.bgr().at<cv::Vec3b>(2, 2), cv::Vec3b(255, 255, 255));
}

TEST(ImageLoader, DamagedAndTruncatedFilesAreErrors) {
    auto png = encoded(".png", sample());
    png.resize(png.size() / 2);
    // In turn: no bytes, no known signature, a PNG cut in half, and a TIFF header whose first
    // directory would start at offset 8, just where the file ends.
    const std::vector<std::vector<std::uint8_t>> bad{
        {}, {1, 2, 3}, png, {'I', 'I', 42, 0, 8, 0, 0, 0}};
    for (const auto& bytes : bad) {
        try {
            (void)ImageLoader::decode(bytes);
            ADD_FAILURE() << "decoded " << bytes.size() << " bad bytes";
        } catch (const ImageError& error) {
            EXPECT_NE(error.kind(), ImageError::Kind::tooLarge);
        }
    }
    EXPECT_THROW(ImageLoader::load("/nonexistent/page.png"), ImageError);
}

TEST(ImageLoader, HugeDeclaredSizesAndOtherFormatsAreRefusedBeforeDecoding) {
    auto png = encoded(".png", sample());
    // Width and height in the header: 100000 x 100000.
    for (std::size_t offset : {16u, 20u}) {
        // PNG numbers are big-endian: 00 01 86 a0 is 100000. The header's checksum is not updated,
        // so tooLarge has to come from a size check that doesn't depend on it.
        png[offset] = 0;
        png[offset + 1] = 0x01;
        png[offset + 2] = 0x86;
        png[offset + 3] = 0xa0;
    }
    try {
        (void)ImageLoader::decode(png);
        ADD_FAILURE() << "decoded";
    } catch (const ImageError& error) {
        EXPECT_EQ(error.kind(), ImageError::Kind::tooLarge);
    }
    // A well-formed BMP, so the format itself is the reason for refusal.
    EXPECT_THROW(ImageLoader::decode(encoded(".bmp", sample())), ImageError);
}

// A little-endian TIFF of `frames` pages, each one directory with `entries`
// (types SHORT or LONG, one value each) and the same one strip of `data`.
struct TiffEntry {
    std::uint16_t tag;
    std::uint32_t value;
};
std::vector<std::uint8_t> tiff(const std::vector<TiffEntry>& entries, int frames = 1,
                               std::size_t data = 16) {
    std::vector<std::uint8_t> bytes{'I', 'I', 42, 0, 0, 0, 0, 0};
    // Writes the low `count` bytes of value, lowest first: 1027 in two bytes is 03 04. It doesn't
    // grow the buffer, so the room must exist already.
    auto put = [&bytes](std::uint64_t value, int count, std::size_t at) {
        for (int i = 0; i < count; ++i)
            bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    };
    // The strip follows the 8-byte header, hence the offset 8 that the entries give for it.
    bytes.resize(bytes.size() + data, 0xff);
    std::size_t link = 4;
    for (int frame = 0; frame < frames; ++frame) {
        // Patches the previous link, at first the one in the header at offset 4, to point at the
        // directory about to be appended.
        put(bytes.size(), 4, link);
        const std::size_t directory = bytes.size();
        // An entry count, 12 bytes an entry and a link: nine entries take 2 + 108 + 4 = 114 bytes.
        // The zero fill leaves the last link at 0, which ends the chain.
        bytes.resize(directory + 2 + 12 * entries.size() + 4, 0);
        put(entries.size(), 2, directory);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const std::size_t at = directory + 2 + 12 * i;
            put(entries[i].tag, 2, at);
            put(entries[i].value > 0xffff ? 4 : 3, 2, at + 2); // LONG or SHORT
            put(1, 4, at + 4);
            // A SHORT sits in the first two bytes of this field. In little-endian order the
            // four-byte write puts it there, followed by zeros.
            put(entries[i].value, 4, at + 8);
        }
        link = bytes.size() - 4;
    }
    return bytes;
}

// Width, height, bits, no compression, grey, one strip at offset 8.
std::vector<TiffEntry> greyPage(std::uint32_t width, std::uint32_t height,
                                std::uint32_t samples = 1, std::uint32_t bits = 8) {
    // The byte count is 16 whatever the size. That is exactly a 4 x 4 page of one 8-bit sample,
    // which really decodes; larger pages only claim their pixels. Tags are in ascending order, as
    // TIFF requires.
    return {{256, width}, {257, height},  {258, bits},   {259, 1}, {262, 1},
            {273, 8},     {277, samples}, {278, height}, {279, 16}};
}

struct DirectoryCase {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    std::string_view name;
    std::vector<std::uint8_t> bytes;
    ImageError::Kind expected;
};

// ManySamplesAPixel has about 20 million pixels, fewer than the 100 million that pass the cap, so
// its pixel count is not the reason for refusal. The tile case declares 65536 x 65536 bytes, 4
// GiB, for a picture of 10 x 10.
const DirectoryCase directoryCases[] = {
    // Found by fuzzing the loader: 16385 samples a pixel in strips of 512
    // rows; the RGBA reader asked for 8.6 GB for one strip.
    {"FoundByFuzzing",
     {0x49, 0x49, 0x2a, 0x00, 0x0e, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x09,
      0x00, 0x00, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x03, 0x04, 0x80, 0x00, 0x01, 0x01,
      0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x4d, 0x4d, 0x00, 0x2a, 0x02, 0x01, 0x03, 0x00, 0x01,
      0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x02, 0x03, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00,
      0x01, 0x00, 0x00, 0x2f, 0x75, 0x73, 0x72, 0x2f, 0x6c, 0x69, 0x00, 0x00, 0x01, 0x00, 0x00,
      0x00, 0x11, 0x01, 0x04, 0x00, 0x11, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x15, 0x01,
      0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x40, 0x00, 0x00, 0x16, 0x01, 0x03, 0x00, 0x01,
      0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x17, 0x01, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00,
      0x06, 0x00, 0x00, 0x00, 0x86, 0x00, 0x00, 0x04, 0xc8, 0xc8, 0x01, 0x03, 0x00, 0x01, 0x00},
     ImageError::Kind::undecodable},
    {"ManySamplesAPixel", tiff(greyPage(1027, 19789, 16385)), ImageError::Kind::undecodable},
    // Also found by fuzzing: 67 million one-bit pixels in a strip of six
    // bytes, decoded row by row into a page of nothing.
    {"StripDataCutShort",
     tiff({{256, 1027}, {257, 65101}, {259, 1}, {262, 1}, {273, 8}, {278, 63744}, {279, 6}}),
     ImageError::Kind::undecodable},
    // 100 million pixels pass the pixel cap; at 4 x 16 bits they decode to 800 MB.
    {"DeepSamplesOfABigPicture", tiff(greyPage(10000, 10000, 4, 16)), ImageError::Kind::tooLarge},
    {"TileFarLargerThanThePicture",
     tiff({{256, 10},
           {257, 10},
           {258, 8},
           {259, 1},
           {262, 1},
           {277, 1},
           {322, 65536},
           {323, 65536},
           {324, 8},
           {325, 16}}),
     ImageError::Kind::tooLarge},
};

class TiffDirectories : public ::testing::TestWithParam<DirectoryCase> {};

TEST_P(TiffDirectories, AreRefusedBeforeAnythingIsDecoded) {
    try {
        (void)ImageLoader::decodeFrames(GetParam().bytes);
        ADD_FAILURE() << "decoded";
    } catch (const ImageError& error) {
        EXPECT_EQ(error.kind(), GetParam().expected) << error.what();
    }
}

INSTANTIATE_TEST_SUITE_P(ImageLoader, TiffDirectories, ::testing::ValuesIn(directoryCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ImageLoader, AFileWithMorePagesThanTheLimitIsRefusedWhole) {
    const auto small = greyPage(4, 4);
    // Shows that these small pages decode, so the refusal below is due to their number alone.
    EXPECT_EQ(ImageLoader::decodeFrames(tiff(small, 3)).size(), 3u);
    try {
        (void)ImageLoader::decodeFrames(tiff(small, ImageLoader::maxFrames + 1));
        ADD_FAILURE() << "decoded";
    } catch (const ImageError& error) {
        EXPECT_EQ(error.kind(), ImageError::Kind::tooManyFrames);
    }
}

TEST(ImageLoader, EncodesPNGThatDecodesToTheSamePixels) {
    const Image image(sample());
    const Image back = ImageLoader::decode(ImageLoader::encodePNG(image));
    // PNG is lossless, so the comparison can be exact, unlike the JPEG and HEIC checks.
    EXPECT_EQ(cv::norm(back.bgr(), image.bgr(), cv::NORM_INF), 0);
    // An empty image gives empty bytes, not an exception.
    EXPECT_TRUE(ImageLoader::encodePNG(Image()).empty());
}

} // namespace
} // namespace vx
