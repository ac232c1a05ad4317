/*
 * Turns a page's content stream into one shared graphics state and passes each operator it knows
 * to a set of handlers. The scan supplies a name and its operands; the table turns the name into a
 * ContentOp, apply updates transform, text state and line start, and then each handler runs in
 * turn with the updated walk to look at. The flags on the walk describe the current operator
 * alone, so a handler has to read them during its own call. Operands is a cursor over a borrowed
 * span, made afresh for each reader. A handler's exception ends its own part in the walk, while
 * one from the scan itself fails them all.
 */
#include "ingest/ContentWalk.h"

#include <algorithm>
#include <unordered_map>

namespace vx::ingest {

namespace {

// An operator whose name has no entry here is dropped by walk before apply, so no handler hears of
// it. A new operator needs both an enum value and an entry.
const std::unordered_map<std::string_view, ContentOp>& operatorTable() {
    using enum ContentOp;
    static const std::unordered_map<std::string_view, ContentOp> table = {
        {"q", q},      {"Q", Q},      {"cm", cm},    {"w", w},   {"J", J},      {"d", d},
        {"gs", gs},    {"g", g},      {"G", G},      {"rg", rg}, {"RG", RG},    {"k", k},
        {"K", K},      {"cs", cs},    {"CS", CS},    {"sc", sc}, {"scn", scn},  {"SC", SC},
        {"SCN", SCN},  {"m", m},      {"l", l},      {"c", c},   {"v", v},      {"y", y},
        {"h", h},      {"re", re},    {"S", S},      {"s", s},   {"f", f},      {"F", F},
        {"f*", fStar}, {"B", B},      {"B*", BStar}, {"b", b},   {"b*", bStar}, {"n", n},
        {"W", W},      {"W*", WStar}, {"BT", BT},    {"ET", ET}, {"Tf", Tf},    {"Tc", Tc},
        {"Tw", Tw},    {"Tz", Tz},    {"TL", TL},    {"Ts", Ts}, {"Tm", Tm},    {"Td", Td},
        {"TD", TD},    {"T*", TStar}, {"Tj", Tj},    {"TJ", TJ}, {"'", quote},  {"\"", doubleQuote},
        {"Tr", Tr},    {"Do", Do},    {"BI", BI},    {"sh", sh}, {"d0", d0},    {"d1", d1},
        {"BDC", BDC},
    };
    return table;
}

} // namespace

// The type is checked before top_ moves, so after a mismatch the same operand can still be tried
// with another pop.
std::optional<double> Operands::popNumber() {
    if (top_ == 0 || !all_[top_ - 1].isNumber())
        return std::nullopt;
    return all_[--top_].number;
}

std::optional<double> Operands::popInteger() {
    if (top_ == 0 || all_[top_ - 1].kind != pdf::ContentOperand::Kind::integer)
        return std::nullopt;
    return all_[--top_].number;
}

// The view points into the operand itself, so it must be copied to outlive the operator, as Tf
// does with the font name.
std::optional<std::string_view> Operands::popName() {
    if (top_ == 0 || all_[top_ - 1].kind != pdf::ContentOperand::Kind::name)
        return std::nullopt;
    return std::string_view(all_[--top_].text);
}

std::optional<std::string_view> Operands::popString() {
    if (top_ == 0 || all_[top_ - 1].kind != pdf::ContentOperand::Kind::string)
        return std::nullopt;
    return std::string_view(all_[--top_].text);
}

// A null pointer means no array on top; an empty array still gives a valid pointer.
const std::vector<pdf::ContentOperand>* Operands::popArray() {
    if (top_ == 0 || all_[top_ - 1].kind != pdf::ContentOperand::Kind::array)
        return nullptr;
    return &all_[--top_].elements;
}

bool Operands::drop() {
    if (top_ == 0)
        return false;
    --top_;
    return true;
}

void ContentWalk::apply(ContentOp op, Operands operands) {
    // Cleared for each operator, even one that changes nothing, so no flag carries over to the
    // next.
    isStateSaved_ = isStateRestored_ = isBeyondCap_ = isLineSet_ = isMatrixMalformed_ = false;
    TextState& text = state_.text;
    const auto setLine = [this](const pdf::AffineTransform& m) {
        lineMatrix_ = m;
        isLineSet_ = true;
    };
    // The translation is the first argument, as the new matrix is for cm, so the offset counts in
    // the line's own space and builds on earlier moves.
    const auto moveLine = [this, &setLine](double tx, double ty) {
        setLine(
            pdf::AffineTransform::concat(pdf::AffineTransform::translation(tx, ty), lineMatrix_));
    };
    switch (op) {
    case ContentOp::q:
        // With 256 states saved, the next q only counts up excessDepth_, and its Q counts it down
        // again. This keeps each later Q paired with its own q.
        if (saved_.size() < maxSavedStates) {
            saved_.push_back(state_);
            isStateSaved_ = true;
        } else {
            ++excessDepth_;
            isBeyondCap_ = true;
        }
        break;
    case ContentOp::Q:
        // The innermost q operators are the uncounted ones, so their Q operators come first.
        // Popping saved_ here would bring back an outer state too early. A Q with nothing saved
        // changes nothing and sets no flag.
        if (excessDepth_ > 0) {
            --excessDepth_;
        } else if (!saved_.empty()) {
            // The line matrix is not part of the saved state, so it stays as it was.
            state_ = std::move(saved_.back());
            saved_.pop_back();
            isStateRestored_ = true;
        }
        break;
    case ContentOp::cm:
        // Inside states nested beyond the cap the transform is left alone:
        // the Q that ends them restores nothing.
        if (const auto v = popNumbers<6>(operands)) {
            if (excessDepth_ == 0)
                state_.ctm = pdf::AffineTransform::concat(
                    {(*v)[0], (*v)[1], (*v)[2], (*v)[3], (*v)[4], (*v)[5]}, state_.ctm);
        } else {
            isMatrixMalformed_ = true;
        }
        break;
    case ContentOp::BT:
        setLine(pdf::AffineTransform{});
        break;
    case ContentOp::Tf: {
        // The size is the last operand, so it comes off first. Font and size change together or
        // not at all.
        const auto size = operands.popNumber();
        const auto font = size ? operands.popName() : std::nullopt;
        if (font) {
            text.fontSize = *size;
            text.fontName = std::string(*font);
        }
        break;
    }
    case ContentOp::Tc:
        if (const auto v = operands.popNumber())
            text.charSpacing = *v;
        break;
    case ContentOp::Tw:
        if (const auto v = operands.popNumber())
            text.wordSpacing = *v;
        break;
    case ContentOp::Tz:
        // The operand is a percentage: 50 is stored as 0.5.
        if (const auto v = operands.popNumber())
            text.horizontalScale = *v / 100;
        break;
    case ContentOp::TL:
        if (const auto v = operands.popNumber())
            text.leading = *v;
        break;
    case ContentOp::Ts:
        if (const auto v = operands.popNumber())
            text.rise = *v;
        break;
    case ContentOp::Tr:
        // The integer arrives as a double, and casting one outside the range of int is undefined,
        // so it is clamped first.
        if (const auto mode = operands.popInteger())
            text.renderMode = static_cast<int>(std::clamp(*mode, -1e6, 1e6));
        break;
    case ContentOp::Tm: {
        // Unlike cm, missing numbers count as zero and the line is set regardless. Filling runs
        // from the right: with only 1 0 0 1 on the stack, the result is 0 0 1 0 0 1.
        std::array<double, 6> v{};
        for (std::size_t i = 6; i-- > 0;)
            v[i] = operands.popNumber().value_or(0);
        setLine({v[0], v[1], v[2], v[3], v[4], v[5]});
        break;
    }
    case ContentOp::Td:
    case ContentOp::TD:
        if (const auto t = popNumbers<2>(operands)) {
            const auto [tx, ty] = *t;
            // "0 -12 TD" stores a leading of 12, so a following T* moves down by the same 12.
            if (op == ContentOp::TD)
                text.leading = -ty;
            moveLine(tx, ty);
        }
        break;
    case ContentOp::TStar:
        moveLine(0, -text.leading);
        break;
    case ContentOp::quote:
        if (operands.popString())
            moveLine(0, -text.leading);
        break;
    case ContentOp::doubleQuote: {
        // Stream order is word spacing, character spacing, string, so they pop in reverse. Nothing
        // is stored until all three are there.
        const auto shown = operands.popString();
        const auto charSpacing = shown ? operands.popNumber() : std::nullopt;
        const auto wordSpacing = charSpacing ? operands.popNumber() : std::nullopt;
        if (wordSpacing) {
            text.charSpacing = *charSpacing;
            text.wordSpacing = *wordSpacing;
            moveLine(0, -text.leading);
        }
        break;
    }
    default:
        break;
    }
}

std::vector<ContentWalk::Outcome> ContentWalk::walk(const pdf::PdfPage& page,
                                                    std::span<ContentHandler* const> handlers) {
    std::vector<Outcome> outcomes(handlers.size(), Outcome::complete);
    ContentWalk walk;
    const auto& table = operatorTable();
    bool complete = false;
    try {
        complete = page.document->scanContents(
            page.index, [&](std::string_view name, pdf::OperandStack& stack) {
                const auto it = table.find(name);
                if (it == table.end())
                    return;
                const std::span<const pdf::ContentOperand> all = stack.operands();
                // Applied before the handlers run, so they see the state with this operator
                // already in it. Each gets a new Operands by value, and its pops do not shorten
                // what the next one reads.
                walk.apply(it->second, Operands(all));
                for (std::size_t i = 0; i < handlers.size(); ++i) {
                    if (outcomes[i] == Outcome::failed)
                        continue;
                    // Caught here so that the exception does not end the scan for the other
                    // handlers.
                    try {
                        handlers[i]->handle(it->second, Operands(all), walk);
                    } catch (...) {
                        outcomes[i] = Outcome::failed;
                    }
                }
            });
    } catch (...) {
        outcomes.assign(handlers.size(), Outcome::failed);
    }
    // A handler that failed keeps that outcome; only those still complete are lowered.
    if (!complete)
        for (Outcome& outcome : outcomes)
            if (outcome == Outcome::complete)
                outcome = Outcome::incomplete;
    return outcomes;
}

ContentWalk::Outcome ContentWalk::walkOne(const pdf::PdfPage& page, ContentHandler& handler) {
    ContentHandler* const handlers[] = {&handler};
    return walk(page, handlers).front();
}

} // namespace vx::ingest
