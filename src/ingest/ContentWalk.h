#pragma once

// One walk of a page's content stream for every reader of it. The walk keeps
// the graphics state the readers share (transform, saved states, text state
// and the start of the current text line) and hands each operator to the
// handlers, which keep only what is their own (colours, paths, pens).

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ingest/ContentOperands.h"
#include "platform/pdf/ContentStream.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/pdf/PdfGeometry.h"

namespace vx::ingest {

enum class ContentOp {
    q,
    Q,
    cm,
    w,
    J,
    d,
    gs,
    g,
    G,
    rg,
    RG,
    k,
    K,
    cs,
    CS,
    sc,
    scn,
    SC,
    SCN,
    m,
    l,
    c,
    v,
    y,
    h,
    re,
    S,
    s,
    f,
    F,
    fStar,
    B,
    BStar,
    b,
    bStar,
    n,
    W,
    WStar,
    BT,
    ET,
    Tf,
    Tc,
    Tw,
    Tz,
    TL,
    Ts,
    Tm,
    Td,
    TD,
    TStar,
    Tj,
    TJ,
    quote,
    doubleQuote,
    Tr,
    Do,
    BI,
    sh,
    d0,
    d1,
    BDC,
};

// An operator's operands, popped last first without taking them away: every
// handler reads the same operands. A pop of the wrong type pops nothing.
class Operands {
public:
    explicit Operands(std::span<const pdf::ContentOperand> all)
        : all_(all)
        , top_(all.size()) {}

    std::optional<double> popNumber();
    std::optional<double> popInteger();
    std::optional<std::string_view> popName();
    std::optional<std::string_view> popString();
    const std::vector<pdf::ContentOperand>* popArray();
    // Pops the top operand whatever its type.
    bool drop();
    void clear() { top_ = 0; }
    std::size_t size() const { return top_; }
    // The operands not yet popped, first to last.
    std::span<const pdf::ContentOperand> remaining() const { return all_.first(top_); }

private:
    std::span<const pdf::ContentOperand> all_;
    std::size_t top_;
};

// The text state parameters, kept with the graphics state.
struct TextState {
    double charSpacing = 0;
    double wordSpacing = 0;
    double horizontalScale = 1;
    double leading = 0;
    double rise = 0;
    int renderMode = 0;
    std::optional<std::string> fontName;
    double fontSize = 0;
};

struct SharedGraphicsState {
    pdf::AffineTransform ctm;
    TextState text;
};

class ContentWalk;

class ContentHandler {
public:
    virtual ~ContentHandler() = default;
    // Called after the walk has applied the operator to the shared state. A
    // handler that throws is left out of the rest of the walk.
    virtual void handle(ContentOp op, Operands operands, const ContentWalk& walk) = 0;
};

class ContentWalk {
public:
    const SharedGraphicsState& state() const { return state_; }
    // The start of the current text line (text space to user space): where
    // the text of the line starts before any glyph moves the pen.
    const pdf::AffineTransform& lineMatrix() const { return lineMatrix_; }

    // For the operator being handled: q saved the state, or was one beyond
    // maxSavedStates and saved nothing; Q restored a saved state; the text
    // line was set anew (BT, Tm, Td, TD, T*, and ' or " with whole operands);
    // cm came without six numbers and was ignored.
    bool isStateSaved() const { return isStateSaved_; }
    bool isStateRestored() const { return isStateRestored_; }
    bool hasSavedBeyondCap() const { return isBeyondCap_; }
    bool isLineSet() const { return isLineSet_; }
    bool isMatrixMalformed() const { return isMatrixMalformed_; }

    // How the walk ended for a handler: the content was read to its end, or
    // only up to where it could be read, or the handler threw and left.
    enum class Outcome { complete, incomplete, failed };

    // Walks the page's content once, handing every operator to each handler
    // still in the walk; one outcome for each handler.
    static std::vector<Outcome> walk(const pdf::PdfPage& page,
                                     std::span<ContentHandler* const> handlers);
    static Outcome walkOne(const pdf::PdfPage& page, ContentHandler& handler);

private:
    void apply(ContentOp op, Operands operands);

    SharedGraphicsState state_;
    std::vector<SharedGraphicsState> saved_;
    int excessDepth_ = 0;
    pdf::AffineTransform lineMatrix_;
    bool isStateSaved_ = false;
    bool isStateRestored_ = false;
    bool isBeyondCap_ = false;
    bool isLineSet_ = false;
    bool isMatrixMalformed_ = false;
};

} // namespace vx::ingest
