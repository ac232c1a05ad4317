#pragma once

// A neural network model run on the CPU: its input and output descriptions, the
// metadata its maker stored with it, and runs with named inputs.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "platform/base/Error.h"

namespace vx {

class ModelError : public Error {
public:
    using Error::Error;
};

// Element types of tensors; `other` stands for every type this program never feeds
// or reads (strings, Booleans, 8- and 16-bit integers other than uint8, ...).
enum class TensorElementType { float32, float16, float64, int32, int64, uint8, other };

// An input or output of a model as its file declares it. A dimension the file
// leaves open (a symbolic or unknown size) is -1. `isTensor` is false for inputs
// and outputs that are sequences or maps; their type and shape are then empty.
struct TensorDescription {
    std::string name;
    bool isTensor = true;
    TensorElementType elementType = TensorElementType::other;
    std::vector<std::int64_t> shape;

    friend bool operator==(const TensorDescription&, const TensorDescription&) = default;
};

// Hardware a model may run on. The values are those the model's original
// platform gives them; every one of them runs on the CPU here.
enum class ComputeUnits { cpuOnly = 0, cpuAndGPU = 1, all = 2, cpuAndNeuralEngine = 3 };

// An output tensor. Half-precision outputs keep their raw 16-bit values in
// `halves`; every other numeric type is converted to `floats`, and
// `elementType` says what the model gave.
struct ModelTensor {
    std::vector<std::int64_t> shape;
    std::vector<float> floats;
    std::vector<std::uint16_t> halves;
    bool isHalf = false;
    TensorElementType elementType = TensorElementType::float32;

    std::size_t elementCount() const { return isHalf ? halves.size() : floats.size(); }
};

// One named input of a run; the values are borrowed for the run only.
struct ModelInput {
    std::string name;
    std::variant<std::span<const float>, std::span<const std::int32_t>> values;
    std::vector<std::int64_t> shape;
};

// Whether a run's working memory stays held for the next run or goes back
// to the system when the run ends.
enum class WorkingMemory { keep, giveBack };

class Model {
public:
    struct Options {
        // Threads inside one run; 0 lets the runtime choose (all cores).
        int threads = 0;
        ComputeUnits computeUnits = ComputeUnits::all;
        // Whether the runtime keeps the working memory of runs for the next
        // ones (quicker for many small runs) or gives it back when each run
        // ends (for large runs, whose memory would otherwise stay held for
        // the rest of the process), for runs that do not say.
        bool keepWorkingMemory = true;
        // Whether the runtime plans each run's working memory as one block
        // for its input's shape (quicker for many runs of one shape), or
        // takes each tensor's memory as it comes and reuses what earlier
        // tensors gave back (far less held for runs of changing shapes).
        bool planWorkingMemory = true;
    };

    // Loads a model file; throws ModelError when it is missing or damaged.
    static std::unique_ptr<Model> load(const std::filesystem::path& path, const Options& options);
    ~Model();
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;

    const std::vector<TensorDescription>& inputs() const;
    const std::vector<TensorDescription>& outputs() const;
    // The maker's key-value pairs stored in the model file; empty when it has none.
    const std::map<std::string, std::string>& metadata() const;

    // Runs the model on the named inputs and returns the named outputs, in the
    // order asked. Every value count must match its shape. Throws ModelError.
    std::vector<ModelTensor> run(std::span<const ModelInput> inputs,
                                 std::span<const std::string> outputNames) const;

    // Runs the model on one float tensor given to its first input and returns its
    // first output. Throws ModelError.
    ModelTensor run(std::span<const float> input, std::span<const std::int64_t> shape) const;
    // The same, keeping or giving back the run's working memory as asked,
    // whatever the options say: a series of large runs keeps it until the
    // last one.
    ModelTensor run(std::span<const float> input, std::span<const std::int64_t> shape,
                    WorkingMemory afterRun) const;

private:
    struct Impl;
    explicit Model(std::unique_ptr<Impl> impl);
    std::vector<ModelTensor> run(std::span<const ModelInput> inputs,
                                 std::span<const std::string> outputNames,
                                 WorkingMemory afterRun) const;
    std::unique_ptr<Impl> impl_;
};

// The value of an IEEE half-precision number.
float halfToFloat(std::uint16_t half);

} // namespace vx
