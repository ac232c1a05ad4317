#include "platform/image/ImageLoader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

#include <libheif/heif.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <tiffio.h>

#include "platform/base/RegularFile.h"
#include "platform/base/SharedLibrary.h"

namespace vx::ImageLoader {

namespace {

// OpenCV's codec module brings in the libraries of every image format it
// knows, which every start of the program would load and relocate; it is
// loaded on the first PNG or JPEG instead. Nothing when it cannot be loaded.
struct Codecs {
    cv::Mat (*decode)(const cv::_InputArray&, int) = nullptr;
    bool (*encode)(const cv::String&, const cv::_InputArray&, std::vector<uchar>&,
                   const std::vector<int>&) = nullptr;
};

const Codecs& codecs() {
    static const Codecs loaded = [] {
        Codecs found;
        void* module = SharedLibrary::open(VX_OPENCV_CODECS_LIBRARY);
        if (module == nullptr)
            return found;
        // The module's own names of cv::imdecode and cv::imencode.
        SharedLibrary::bind(module, found.decode, "_ZN2cv8imdecodeERKNS_11_InputArrayEi");
        SharedLibrary::bind(module, found.encode,
                            "_ZN2cv8imencodeERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE"
                            "RKNS_11_InputArrayERSt6vectorIhSaIhEERKSB_IiSaIiEE");
        return found;
    }();
    return loaded;
}

// libheif brings in a decoder library for every video format a HEIF image may
// hold; it is loaded on the first image that looks like one. When it cannot be
// loaded, no image is taken for HEIF.
struct HeifFunctions {
    decltype(&heif_check_filetype) checkFiletype = nullptr;
    decltype(&heif_context_alloc) contextAlloc = nullptr;
    decltype(&heif_context_free) contextFree = nullptr;
    decltype(&heif_context_read_from_memory_without_copy) readFromMemory = nullptr;
    decltype(&heif_context_get_primary_image_handle) primaryImageHandle = nullptr;
    decltype(&heif_image_handle_release) handleRelease = nullptr;
    decltype(&heif_image_handle_get_width) handleWidth = nullptr;
    decltype(&heif_image_handle_get_height) handleHeight = nullptr;
    decltype(&heif_decode_image) decodeImage = nullptr;
    decltype(&heif_image_release) imageRelease = nullptr;
    decltype(&heif_image_get_plane_readonly) planeReadonly = nullptr;
    decltype(&heif_image_get_width) imageWidth = nullptr;
    decltype(&heif_image_get_height) imageHeight = nullptr;
    bool complete = false;
};

const HeifFunctions& heifFunctions() {
    static const HeifFunctions loaded = [] {
        HeifFunctions found;
        void* library = SharedLibrary::open(VX_HEIF_LIBRARY);
        if (library == nullptr)
            return found;
        using SharedLibrary::bind;
        found.complete =
            bind(library, found.checkFiletype, "heif_check_filetype") &&
            bind(library, found.contextAlloc, "heif_context_alloc") &&
            bind(library, found.contextFree, "heif_context_free") &&
            bind(library, found.readFromMemory, "heif_context_read_from_memory_without_copy") &&
            bind(library, found.primaryImageHandle, "heif_context_get_primary_image_handle") &&
            bind(library, found.handleRelease, "heif_image_handle_release") &&
            bind(library, found.handleWidth, "heif_image_handle_get_width") &&
            bind(library, found.handleHeight, "heif_image_handle_get_height") &&
            bind(library, found.decodeImage, "heif_decode_image") &&
            bind(library, found.imageRelease, "heif_image_release") &&
            bind(library, found.planeReadonly, "heif_image_get_plane_readonly") &&
            bind(library, found.imageWidth, "heif_image_get_width") &&
            bind(library, found.imageHeight, "heif_image_get_height");
        return found;
    }();
    return loaded;
}

bool startsWith(std::span<const std::uint8_t> bytes, std::initializer_list<std::uint8_t> prefix) {
    return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

bool isTIFF(std::span<const std::uint8_t> bytes) {
    return startsWith(bytes, {'I', 'I', 42, 0}) || startsWith(bytes, {'M', 'M', 0, 42});
}

bool isHEIF(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 12)
        return false;
    if (std::memcmp(bytes.data() + 4, "ftyp", 4) != 0)
        return false;
    const HeifFunctions& heif = heifFunctions();
    return heif.complete &&
           heif.checkFiletype(bytes.data(),
                              static_cast<int>(std::min<std::size_t>(bytes.size(), 64))) ==
               heif_filetype_yes_supported;
}

void checkSize(std::int64_t width, std::int64_t height) {
    if (width < 1 || height < 1)
        throw ImageError(ImageError::Kind::undecodable, "The image has no pixels.");
    // Divided rather than multiplied: two 32-bit sides overflow any product.
    if (width > maxImagePixels / height)
        throw ImageError(ImageError::Kind::tooLarge, "The image is too large to read (" +
                                                         std::to_string(width) + " x " +
                                                         std::to_string(height) + " pixels).");
}

[[noreturn]] void undecodable() {
    throw ImageError(ImageError::Kind::undecodable,
                     "The image file is damaged or of an unknown kind.");
}

// libtiff reads from memory through these callbacks.
struct MemoryFile {
    std::span<const std::uint8_t> bytes;
    toff_t position = 0;
};

tmsize_t readMemory(thandle_t handle, void* buffer, tmsize_t size) {
    auto* file = static_cast<MemoryFile*>(handle);
    if (size <= 0 || file->position >= file->bytes.size())
        return 0;
    const auto count =
        std::min<toff_t>(static_cast<toff_t>(size), file->bytes.size() - file->position);
    std::memcpy(buffer, file->bytes.data() + file->position, count);
    file->position += count;
    return static_cast<tmsize_t>(count);
}

tmsize_t writeMemory(thandle_t, void*, tmsize_t) {
    return 0;
}

toff_t seekMemory(thandle_t handle, toff_t offset, int whence) {
    auto* file = static_cast<MemoryFile*>(handle);
    toff_t base = 0;
    if (whence == SEEK_CUR)
        base = file->position;
    else if (whence == SEEK_END)
        base = file->bytes.size();
    file->position = base + offset;
    return file->position;
}

int closeMemory(thandle_t) {
    return 0;
}
toff_t sizeMemory(thandle_t handle) {
    return static_cast<MemoryFile*>(handle)->bytes.size();
}
int mapMemory(thandle_t, tdata_t*, toff_t*) {
    return 0;
}
void unmapMemory(thandle_t, tdata_t, toff_t) {}

void quietTIFF(const char*, const char*, va_list) {}

// Decoding a page takes the whole picture in RGBA; nothing a directory
// declares may need more than the largest picture allowed, in RGBA, takes.
constexpr std::uint64_t maxDecodedBytes = 4 * static_cast<std::uint64_t>(maxImagePixels);
// Grey, RGB and CMYK scans, each with an alpha or a few extra channels.
constexpr std::uint16_t maxSamplesPerPixel = 8;

[[noreturn]] void tooMuchToDecode() {
    throw ImageError(ImageError::Kind::tooLarge, "The image file's page is too large to decode.");
}

// What the current directory declares, checked before anything is decoded:
// a few header bytes can declare a strip, a tile or samples of gigabytes,
// which the RGBA reader would allocate before it finds that the data is not
// there.
void checkDirectory(TIFF* tiff, std::uint32_t width, std::uint32_t height) {
    checkSize(width, height);
    std::uint16_t samples = 1;
    std::uint16_t bits = 1;
    std::uint16_t planar = PLANARCONFIG_CONTIG;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    if (samples < 1 || samples > maxSamplesPerPixel || bits < 1 || bits > 16)
        undecodable();
    const std::uint64_t rowBytes = (static_cast<std::uint64_t>(width) * samples * bits + 7) / 8;
    if (rowBytes * height > maxDecodedBytes)
        tooMuchToDecode();
    // libtiff answers 0 for a size it cannot compute or that overflows.
    const std::uint64_t unit = TIFFIsTiled(tiff) ? TIFFTileSize64(tiff) : TIFFStripSize64(tiff);
    const std::uint64_t buffer = planar == PLANARCONFIG_SEPARATE ? unit * samples : unit;
    if (unit == 0)
        undecodable();
    if (buffer > maxDecodedBytes)
        tooMuchToDecode();
}

using TiffHandle = std::unique_ptr<TIFF, void (*)(TIFF*)>;

// The TIFF in `file`, which must outlive it; undecodable when libtiff cannot
// read its first directory.
TiffHandle openTIFF(MemoryFile& file) {
    static const bool silenced = [] {
        TIFFSetErrorHandler(quietTIFF);
        TIFFSetWarningHandler(quietTIFF);
        return true;
    }();
    (void)silenced;
    TiffHandle tiff(TIFFClientOpen("memory", "rm", &file, readMemory, writeMemory, seekMemory,
                                   closeMemory, sizeMemory, mapMemory, unmapMemory),
                    TIFFClose);
    if (!tiff)
        undecodable();
    return tiff;
}

// Counted before any page is decoded: the directories are a chain of small
// records, the pages behind them are not.
int countTIFFPages(TIFF* tiff) {
    const tdir_t count = TIFFNumberOfDirectories(tiff);
    if (count > static_cast<tdir_t>(maxFrames))
        throw ImageError(ImageError::Kind::tooManyFrames, "The image file holds too many pages.");
    if (count < 1)
        undecodable();
    return static_cast<int>(count);
}

// Whether the current directory holds one byte of grey per pixel, black at 0,
// in strips of rows from the top left: what a grey scanner writes, and what
// the strips hold already as the picture's rows.
bool plainGreyStrips(TIFF* tiff) {
    std::uint16_t samples = 1;
    std::uint16_t bits = 1;
    std::uint16_t planar = PLANARCONFIG_CONTIG;
    std::uint16_t orientation = ORIENTATION_TOPLEFT;
    std::uint16_t photometric = 0;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &orientation);
    return TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric) == 1 &&
           photometric == PHOTOMETRIC_MINISBLACK && samples == 1 && bits == 8 &&
           planar == PLANARCONFIG_CONTIG && orientation == ORIENTATION_TOPLEFT &&
           !TIFFIsTiled(tiff);
}

// The rows of a page of plain grey strips, read strip by strip straight into
// the picture: the colour reader would spread every pixel into four bytes and
// back for the same grey.
Image decodeGreyStrips(TIFF* tiff, std::uint32_t width, std::uint32_t height) {
    cv::Mat grey(static_cast<int>(height), static_cast<int>(width), CV_8UC1);
    const std::uint32_t stripRows = [tiff, height] {
        std::uint32_t rows = height;
        TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rows);
        return std::clamp<std::uint32_t>(rows, 1, height);
    }();
    const std::size_t rowBytes = width;
    for (std::uint32_t top = 0; top < height; top += stripRows) {
        const std::uint32_t rows = std::min(stripRows, height - top);
        const tstrip_t strip = TIFFComputeStrip(tiff, top, 0);
        const auto wanted = static_cast<tmsize_t>(rowBytes * rows);
        // A strip cut short or undecodable leaves the page damaged.
        if (TIFFReadEncodedStrip(tiff, strip, grey.ptr<std::uint8_t>(static_cast<int>(top)),
                                 wanted) != wanted)
            undecodable();
    }
    return Image(std::move(grey));
}

// The picture of the current directory.
Image decodeTIFFPage(TIFF* tiff) {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    checkDirectory(tiff, width, height);
    if (plainGreyStrips(tiff))
        return decodeGreyStrips(tiff, width, height);
    cv::Mat rgba(static_cast<int>(height), static_cast<int>(width), CV_8UC4);
    // Stopping at the first strip or tile that cannot be read: a page whose
    // data is cut short is damaged, and decoding on would go through every
    // row the directory declares for nothing.
    if (!TIFFReadRGBAImageOriented(tiff, width, height, rgba.ptr<std::uint32_t>(0),
                                   ORIENTATION_TOPLEFT, 1))
        undecodable();
    // TIFFReadRGBA packs R, G, B, A from the lowest byte up.
    cv::Mat bgra;
    cv::cvtColor(rgba, bgra, cv::COLOR_RGBA2BGRA);
    rgba.release();
    // A grey scan reads back with its grey repeated in every colour.
    return Image::keepingGrey(std::move(bgra));
}

Image decodeHEIF(std::span<const std::uint8_t> bytes) {
    const HeifFunctions& heif = heifFunctions();
    std::unique_ptr<heif_context, void (*)(heif_context*)> context(heif.contextAlloc(),
                                                                   heif.contextFree);
    if (!context)
        undecodable();
    if (heif.readFromMemory(context.get(), bytes.data(), bytes.size(), nullptr).code !=
        heif_error_Ok)
        undecodable();
    heif_image_handle* rawHandle = nullptr;
    if (heif.primaryImageHandle(context.get(), &rawHandle).code != heif_error_Ok)
        undecodable();
    std::unique_ptr<heif_image_handle, void (*)(const heif_image_handle*)> handle(
        rawHandle, heif.handleRelease);
    checkSize(heif.handleWidth(handle.get()), heif.handleHeight(handle.get()));
    heif_image* rawImage = nullptr;
    if (heif.decodeImage(handle.get(), &rawImage, heif_colorspace_RGB, heif_chroma_interleaved_RGB,
                         nullptr)
            .code != heif_error_Ok)
        undecodable();
    std::unique_ptr<heif_image, void (*)(const heif_image*)> image(rawImage, heif.imageRelease);
    int stride = 0;
    const std::uint8_t* plane = heif.planeReadonly(image.get(), heif_channel_interleaved, &stride);
    const int width = heif.imageWidth(image.get(), heif_channel_interleaved);
    const int height = heif.imageHeight(image.get(), heif_channel_interleaved);
    if (plane == nullptr || width < 1 || height < 1)
        undecodable();
    const cv::Mat rgb(height, width, CV_8UC3, const_cast<std::uint8_t*>(plane),
                      static_cast<std::size_t>(stride));
    cv::Mat bgr;
    cv::cvtColor(rgb, bgr, cv::COLOR_RGB2BGR);
    return Image(bgr);
}

std::uint32_t bigEndian(std::span<const std::uint8_t> bytes, std::size_t offset, int count) {
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 8) | bytes[offset + static_cast<std::size_t>(i)];
    return value;
}

// The pixel size a PNG or JPEG declares, read before decoding so that a
// hostile header cannot make the decoder allocate gigabytes.
std::optional<std::pair<std::int64_t, std::int64_t>>
declaredSize(std::span<const std::uint8_t> bytes) {
    if (startsWith(bytes, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'})) {
        if (bytes.size() < 24)
            return std::nullopt;
        return std::pair<std::int64_t, std::int64_t>{bigEndian(bytes, 16, 4),
                                                     bigEndian(bytes, 20, 4)};
    }
    if (startsWith(bytes, {0xff, 0xd8})) {
        std::size_t offset = 2;
        while (offset + 4 <= bytes.size()) {
            if (bytes[offset] != 0xff) {
                ++offset;
                continue;
            }
            const std::uint8_t marker = bytes[offset + 1];
            if (marker == 0xff || marker == 0x01 || (marker >= 0xd0 && marker <= 0xd8)) {
                offset += marker == 0xff ? 1 : 2;
                continue;
            }
            const std::size_t length = bigEndian(bytes, offset + 2, 2);
            const bool frame = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 &&
                               marker != 0xc8 && marker != 0xcc;
            if (frame && offset + 9 <= bytes.size())
                return std::pair<std::int64_t, std::int64_t>{bigEndian(bytes, offset + 7, 2),
                                                             bigEndian(bytes, offset + 5, 2)};
            if (marker == 0xd9 || marker == 0xda || length < 2)
                return std::nullopt;
            offset += 2 + length;
        }
    }
    return std::nullopt;
}

// The picture shrunk so that its longer side is at most maxSide pixels.
Image fittedWithin(const Image& image, int maxSide) {
    const int longer = std::max(image.width(), image.height());
    if (image.isEmpty() || maxSide < 1 || longer <= maxSide)
        return image;
    const double scale = static_cast<double>(maxSide) / longer;
    const int width = std::max(1, static_cast<int>(std::lround(image.width() * scale)));
    const int height = std::max(1, static_cast<int>(std::lround(image.height() * scale)));
    cv::Mat small;
    cv::resize(image.pixels(), small, cv::Size(std::min(width, maxSide), std::min(height, maxSide)),
               0, 0, cv::INTER_AREA);
    return Image(small);
}

// The JPEG decoder's reduced reading: the largest of 1/8, 1/4 and 1/2 that
// still leaves the longer side at least maxSide pixels.
int jpegReduction(std::int64_t longer, int maxSide) {
    for (int factor : {8, 4, 2})
        if (maxSide > 0 && longer / factor >= maxSide)
            return factor;
    return 1;
}

Image decodeOther(std::span<const std::uint8_t> bytes, int maxSide = 0) {
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        undecodable();
    // Only the formats a statement scan arrives in; the decoder knows more,
    // each one more surface for damaged files.
    const auto size = declaredSize(bytes);
    if (!size)
        undecodable();
    checkSize(size->first, size->second);
    const cv::Mat buffer(1, static_cast<int>(bytes.size()), CV_8UC1,
                         const_cast<std::uint8_t*>(bytes.data()));
    cv::Mat decoded;
    try {
        // PNG keeps its alpha (flattened onto white later); JPEG is read in colour,
        // which also turns it upright by its EXIF orientation.
        const bool png = startsWith(bytes, {0x89, 'P', 'N', 'G'});
        int flags = png ? cv::IMREAD_UNCHANGED : cv::IMREAD_COLOR;
        if (!png) {
            switch (jpegReduction(std::max(size->first, size->second), maxSide)) {
            case 8:
                flags = cv::IMREAD_REDUCED_COLOR_8;
                break;
            case 4:
                flags = cv::IMREAD_REDUCED_COLOR_4;
                break;
            case 2:
                flags = cv::IMREAD_REDUCED_COLOR_2;
                break;
            default:
                break;
            }
        }
        const auto decode = codecs().decode;
        if (decode == nullptr)
            undecodable();
        decoded = decode(buffer, flags);
    } catch (const cv::Exception&) {
        undecodable();
    }
    if (decoded.empty())
        undecodable();
    checkSize(decoded.cols, decoded.rows);
    return Image(decoded);
}

} // namespace

std::vector<Image> decodeFrames(std::span<const std::uint8_t> bytes) {
    if (isHEIF(bytes))
        return {decodeHEIF(bytes)};
    if (!isTIFF(bytes))
        return {decodeOther(bytes)};
    MemoryFile file{bytes, 0};
    const TiffHandle tiff = openTIFF(file);
    countTIFFPages(tiff.get());
    std::vector<Image> frames;
    std::int64_t totalPixels = 0;
    do {
        frames.push_back(decodeTIFFPage(tiff.get()));
        totalPixels += static_cast<std::int64_t>(frames.back().width()) * frames.back().height();
        if (totalPixels > maxTotalPixels)
            throw ImageError(ImageError::Kind::tooLarge,
                             "The image file's pages are too large to read.");
    } while (TIFFReadDirectory(tiff.get()));
    return frames;
}

Image decode(std::span<const std::uint8_t> bytes) {
    if (isHEIF(bytes))
        return decodeHEIF(bytes);
    if (!isTIFF(bytes))
        return decodeOther(bytes);
    MemoryFile file{bytes, 0};
    return decodeTIFFPage(openTIFF(file).get());
}

struct ImagePages::Impl {
    std::string bytes;
    int count = 1;
    // A TIFF reads its directories in place; the other formats decode whole.
    MemoryFile file;
    TiffHandle tiff{nullptr, TIFFClose};

    std::span<const std::uint8_t> view() const {
        return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
    }
};

ImagePages::ImagePages(std::string bytes)
    : impl_(std::make_unique<Impl>()) {
    impl_->bytes = std::move(bytes);
    if (!isTIFF(impl_->view()))
        return;
    impl_->file = MemoryFile{impl_->view(), 0};
    impl_->tiff = openTIFF(impl_->file);
    impl_->count = countTIFFPages(impl_->tiff.get());
}

ImagePages::~ImagePages() = default;
ImagePages::ImagePages(ImagePages&&) noexcept = default;
ImagePages& ImagePages::operator=(ImagePages&&) noexcept = default;

int ImagePages::count() const {
    return impl_->count;
}

Image ImagePages::page(int index) {
    if (index < 0 || index >= impl_->count)
        undecodable();
    TIFF* tiff = impl_->tiff.get();
    if (!tiff)
        return decode(impl_->view());
    // Reading on from the current directory; going back starts from the first.
    const bool next = static_cast<int>(TIFFCurrentDirectory(tiff)) + 1 == index;
    if (next ? !TIFFReadDirectory(tiff) : !TIFFSetDirectory(tiff, static_cast<tdir_t>(index)))
        undecodable();
    return decodeTIFFPage(tiff);
}

namespace {

std::string readImageFile(const std::filesystem::path& path) {
    try {
        return readRegularFile(path, maxFileBytes);
    } catch (const FileError& error) {
        if (error.kind() == FileError::Kind::tooLarge)
            throw ImageError(ImageError::Kind::tooLarge, "The image file is too large to read.");
        throw ImageError(ImageError::Kind::unreadable, "The image file could not be opened.");
    }
}

} // namespace

Image load(const std::filesystem::path& path) {
    const std::string bytes = readImageFile(path);
    return decode(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

Image decodeThumbnail(std::span<const std::uint8_t> bytes, int maxSide) {
    if (isHEIF(bytes) || isTIFF(bytes))
        return fittedWithin(decode(bytes), maxSide);
    return fittedWithin(decodeOther(bytes, maxSide), maxSide);
}

Image loadThumbnail(const std::filesystem::path& path, int maxSide) {
    const std::string bytes = readImageFile(path);
    return decodeThumbnail(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), maxSide);
}

std::vector<std::uint8_t> encodePNG(const Image& image) {
    std::vector<std::uint8_t> bytes;
    if (image.isEmpty())
        return bytes;
    try {
        const auto encode = codecs().encode;
        if (encode == nullptr || !encode(".png", image.pixels(), bytes, {}))
            bytes.clear();
    } catch (const cv::Exception&) {
        bytes.clear();
    }
    return bytes;
}

} // namespace vx::ImageLoader
