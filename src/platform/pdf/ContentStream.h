#pragma once

// Content-stream operators with their operands, delivered one by one to a
// handler that pops what it needs, last operand first.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx::pdf {

struct ContentOperand {
    enum class Kind { integer, real, name, string, array, other };
    Kind kind = Kind::other;
    double number = 0;
    std::string text; // name (without slash) or string bytes
    std::vector<ContentOperand> elements;

    bool isNumber() const { return kind == Kind::integer || kind == Kind::real; }
};

// The operands pushed since the previous operator. A pop of the wrong type
// leaves the operand where it is.
class OperandStack {
public:
    OperandStack() = default;
    explicit OperandStack(std::vector<ContentOperand> operands)
        : operands_(std::move(operands)) {}

    std::optional<double> popNumber();
    std::optional<double> popInteger();
    std::optional<std::string> popName();
    std::optional<std::string> popString();
    std::optional<std::vector<ContentOperand>> popArray();
    // Removes the top operand whatever its type.
    bool drop();
    std::size_t size() const { return operands_.size(); }

    void push(ContentOperand operand) { operands_.push_back(std::move(operand)); }
    void clear() { operands_.clear(); }
    const std::vector<ContentOperand>& operands() const { return operands_; }

private:
    std::vector<ContentOperand> operands_;
};

using OperatorHandler = std::function<void(std::string_view op, OperandStack& operands)>;

// Decoded content larger than this is read only up to the limit; a content
// stream that cannot be decoded ends the scan where it starts.
inline constexpr std::size_t maxContentBytes = std::size_t{64} << 20;

} // namespace vx::pdf
