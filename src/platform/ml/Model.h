#pragma once

// A neural network model run on the CPU. One input tensor in, the model's
// first output out.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/base/Error.h"

namespace vx {

class ModelError : public Error {
public:
    using Error::Error;
};

// An output tensor. Half-precision outputs keep their raw 16-bit values in
// `halves`; every other numeric type is converted to `floats`.
struct ModelTensor {
    std::vector<std::int64_t> shape;
    std::vector<float> floats;
    std::vector<std::uint16_t> halves;
    bool isHalf = false;

    std::size_t elementCount() const { return isHalf ? halves.size() : floats.size(); }
};

class Model {
public:
    struct Options {
        // Threads inside one run; 0 lets the runtime choose (all cores).
        int threads = 0;
    };

    // Loads a model file; throws ModelError when it is missing or damaged.
    static std::unique_ptr<Model> load(const std::filesystem::path& path, const Options& options);
    ~Model();
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;

    // Runs the model on one float tensor given to its first input and returns its
    // first output. Not safe to call from several threads at once; throws ModelError.
    ModelTensor run(std::span<const float> input, std::span<const std::int64_t> shape) const;

private:
    struct Impl;
    explicit Model(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// The value of an IEEE half-precision number.
float halfToFloat(std::uint16_t half);

} // namespace vx
