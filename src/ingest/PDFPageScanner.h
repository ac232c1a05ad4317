#pragma once

// The visibility scan of a page's content stream: text drawn in render mode 3,
// the regions painted under text with the luminance of their fill, and the
// amount tokens as the stream shows them (with a soft hyphen that may follow).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ingest/ContentWalk.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/pdf/PdfGeometry.h"
#include "platform/text/Regex.h"

namespace vx {

namespace PDFPageScanner {

struct Color {
    double r = 0;
    double g = 0;
    double b = 0;
    bool isKnown = true;
    friend bool operator==(const Color&, const Color&) = default;
};

struct ColorSpaceInfo {
    int components = 1;
    bool isSupported = true;
    friend bool operator==(const ColorSpaceInfo&, const ColorSpaceInfo&) = default;
};

struct ContentStreamMoneyToken {
    std::string value; // without trailing soft hyphens and "-"
    bool hasTrailingSoftHyphen = false;
    pdf::Point point; // page-space origin of the run the token came from
    friend bool operator==(const ContentStreamMoneyToken&,
                           const ContentStreamMoneyToken&) = default;
};

// BT.709 weights on the components as they stand.
double luminance(double r, double g, double b);

} // namespace PDFPageScanner

struct BackgroundFill {
    pdf::Rect rect;
    std::optional<double> luminance;
    friend bool operator==(const BackgroundFill&, const BackgroundFill&) = default;
};

struct InvisibleRun {
    std::string text;
    pdf::Point point;
    friend bool operator==(const InvisibleRun&, const InvisibleRun&) = default;
};

struct PageScanResult {
    std::vector<BackgroundFill> backgroundFills;
    std::vector<InvisibleRun> mode3;
    bool isFillsUnreliable = false;
    bool isUnreliable = false;
    std::vector<PDFPageScanner::ContentStreamMoneyToken> contentStreamMoneyTokens;
    friend bool operator==(const PageScanResult&, const PageScanResult&) = default;
};

namespace PDFPageScanner {

// Bounds on work: the background fills and the money tokens a page keeps.
inline constexpr std::size_t maxBackgroundFills = 2000;
inline constexpr std::size_t maxMoneyTokens = 2000;

// The scan as one handler of a walk of the page's content. Making it reads the
// page's colour spaces and forms, and throws what reading them throws.
class VisibilityScan final : public ingest::ContentHandler {
public:
    explicit VisibilityScan(const pdf::PdfPage& page);
    ~VisibilityScan() override;
    void handle(ingest::ContentOp op, ingest::Operands operands,
                const ingest::ContentWalk& walk) override;
    PageScanResult finish();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Never fails: a page whose content cannot be read gives what was gathered.
PageScanResult scanPageVisibility(const pdf::PdfPage& page);

// The amount pattern shared by the text-layer readers.
const text::Regex& moneyTokenPattern();

// A PDF text string: UTF-16BE after a byte-order mark, else PDFDocEncoding;
// nothing for bytes that spell no text.
std::optional<std::string> readTextString(std::string_view bytes);
std::string readLatin1(std::string_view bytes);

} // namespace PDFPageScanner

} // namespace vx
