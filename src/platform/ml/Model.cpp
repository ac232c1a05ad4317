/*
 * Loads ONNX models and runs them on the CPU through ONNX Runtime, which is opened at the first
 * load instead of being linked. Loading brings the runtime up once per process, opens a session on
 * one shared environment and copies out descriptions and metadata, so later queries read plain
 * members. The run overloads end in one that checks value counts, wraps the caller's memory as
 * tensors without copying, and copies the outputs into results of their own. Runtime exceptions
 * from loading and running leave as ModelError.
 */
#include "platform/ml/Model.h"

#include "platform/base/EngineTime.h"
#include "platform/base/ResourceFolders.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <dlfcn.h>

// The runtime's interface is set up by hand once the library is loaded.
#define ORT_API_MANUAL_INIT
#include <onnxruntime_cxx_api.h>

namespace vx {

namespace {

// The runtime's usage reporting starts with its first environment: it keeps a
// device id and a queue of events about every model session in the user's cache
// folder, for upload. Switching events off on the environment stops neither the
// id nor the queue; only this variable, read when the first environment is made,
// does. It is set before main, while the process has one thread, so no model
// can be loaded before it.
[[maybe_unused]] const bool reportingOff = [] {
    ::setenv("ORT_DISABLE_TELEMETRY", "1", 1);
    // The value is never read; the constant exists so that its initialiser runs.
    return true;
}();

// ONNX Runtime is loaded when the first model is, not with the program: it is
// by far the largest library the program uses, and most runs read no scan.
// Opened by its full path: for an installed program, in the private folder
// found from the program's own; in the build tree, where it was unpacked. Then by
// name, for a system that has it. Nothing when it cannot be loaded.
bool runtimeLoaded() {
    // A static local is initialised once even when threads race to it. A failed search is
    // remembered too, so later loads fail at once without looking again.
    static const bool loaded = [] {
        void* library = nullptr;
        if (const auto program = resources::programFile()) {
            // parent_path() drops the program's file name, so a relative folder is resolved
            // against the program's folder, not the working directory.
            const auto installed =
                program->parent_path() / VX_ORT_INSTALLED_FOLDER / "libonnxruntime.so.1";
            // RTLD_NOW makes a library with unresolved symbols fail here, where the next place can
            // still be tried, and not in the middle of a run. RTLD_LOCAL keeps its symbols out of
            // other libraries' lookups, so the entry point is fetched through the handle below.
            library = ::dlopen(installed.c_str(), RTLD_NOW | RTLD_LOCAL);
        }
#ifdef VX_ORT_BUILD_LIBRARY
        if (library == nullptr)
            library = ::dlopen(VX_ORT_BUILD_LIBRARY, RTLD_NOW | RTLD_LOCAL);
#endif
        if (library == nullptr)
            library = ::dlopen("libonnxruntime.so.1", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
            return false;
        const auto apiBase =
            reinterpret_cast<const OrtApiBase* (*)()>(::dlsym(library, "OrtGetApiBase"));
        // GetApi gives null when the library is too old for the version these headers were built
        // for, so such a library is refused before anything is called through its table. A library
        // that is accepted stays open, since the table points into it.
        const OrtApi* api = apiBase != nullptr ? apiBase()->GetApi(ORT_API_VERSION) : nullptr;
        if (api == nullptr)
            return false;
        // Must come before any Ort object is made: with manual set-up, the C++ wrappers have no
        // function table until this call.
        Ort::InitApi(api);
        return true;
    }();
    return loaded;
}

// The one environment that all sessions share, made at the first call. Call it only after
// runtimeLoaded() has returned true, because constructing it already goes through the runtime's
// table.
Ort::Env& environment() {
    static Ort::Env env = [] {
        Ort::Env made(ORT_LOGGING_LEVEL_ERROR, "vellumark");
        made.DisableTelemetryEvents();
        return made;
    }();
    return env;
}

// Converts `count` elements to float. T must be the type the tensor really holds, since the data
// is merely viewed as T. Integers beyond 24 bits are rounded: 16777217 becomes 16777216.
template <typename T>
void appendConverted(std::vector<float>& out, const Ort::Value& value, std::size_t count) {
    const T* data = value.GetTensorData<T>();
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        out.push_back(static_cast<float>(data[i]));
}

// Types without a case become `other`. describe() passes that on, so a model with such an input or
// output still loads; readTensor() throws if one is actually read.
TensorElementType elementType(ONNXTensorElementDataType type) {
    switch (type) {
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT:
        return TensorElementType::float32;
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT16:
        return TensorElementType::float16;
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_DOUBLE:
        return TensorElementType::float64;
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_INT32:
        return TensorElementType::int32;
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_INT64:
        return TensorElementType::int64;
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_UINT8:
        return TensorElementType::uint8;
    default:
        return TensorElementType::other;
    }
}

// Turns the runtime's description into one that owns its data. A sequence or map has no tensor
// shape to ask for, so it returns early with only its name and isTensor = false.
TensorDescription describe(std::string name, const Ort::TypeInfo& info) {
    TensorDescription description;
    description.name = std::move(name);
    if (info.GetONNXType() != ONNX_TYPE_TENSOR) {
        description.isTensor = false;
        return description;
    }
    const auto tensor = info.GetTensorTypeAndShapeInfo();
    description.elementType = elementType(tensor.GetElementType());
    description.shape = tensor.GetShape();
    // Any negative size is folded into -1, so that callers have a single value to test for an open
    // dimension.
    for (auto& dimension : description.shape) {
        if (dimension < 0)
            dimension = -1;
    }
    return description;
}

// The number of values a shape holds: {1, 3, 4} gives 12, an empty shape (a scalar) gives 1, and a
// zero dimension gives 0. Negative sizes are refused because the cast to an unsigned type would
// turn them into huge counts; the open -1 of a description must therefore be replaced by a real
// size before a run.
std::size_t shapeCount(std::span<const std::int64_t> shape) {
    std::size_t count = 1;
    for (const auto dimension : shape) {
        if (dimension < 0)
            throw ModelError("The model was given a tensor of negative size.");
        count *= static_cast<std::size_t>(dimension);
    }
    return count;
}

// Copies an output into memory of its own, so the result stays valid after the runtime's value is
// freed. The switch uses the runtime's type because each case must read the data as exactly that
// type.
ModelTensor readTensor(const Ort::Value& output) {
    if (!output.IsTensor())
        throw ModelError("The model gave no tensor.");
    const auto info = output.GetTensorTypeAndShapeInfo();
    ModelTensor result;
    result.shape = info.GetShape();
    result.elementType = elementType(info.GetElementType());
    const std::size_t count = info.GetElementCount();
    switch (info.GetElementType()) {
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT:
        appendConverted<float>(result.floats, output, count);
        break;
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_DOUBLE:
        appendConverted<double>(result.floats, output, count);
        break;
    // Half values are copied as raw bits, two bytes each, and `floats` stays empty; halfToFloat()
    // converts them one by one when a caller needs numbers.
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT16: {
        result.isHalf = true;
        result.halves.resize(count);
        std::memcpy(result.halves.data(), output.GetTensorRawData(), count * sizeof(std::uint16_t));
        break;
    }
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_UINT8:
        appendConverted<std::uint8_t>(result.floats, output, count);
        break;
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_INT32:
        appendConverted<std::int32_t>(result.floats, output, count);
        break;
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_INT64:
        appendConverted<std::int64_t>(result.floats, output, count);
        break;
    default:
        throw ModelError("The model gave values of an unsupported type.");
    }
    return result;
}

} // namespace

// What a loaded model holds; defined here so that the runtime's types stay out of the header. The
// session starts empty and is moved in by load(), which fills the other members once.
struct Model::Impl {
    Ort::Session session{nullptr};
    std::vector<TensorDescription> inputs;
    std::vector<TensorDescription> outputs;
    std::map<std::string, std::string> metadata;
    bool keepWorkingMemory = true;
};

Model::Model(std::unique_ptr<Impl> impl)
    : impl_(std::move(impl)) {}

// Defined here, where Impl is complete, because unique_ptr needs the full type to delete it.
Model::~Model() = default;

// The file is checked before the runtime is brought up, so a missing model is reported as such
// even where the library is absent. No execution provider is added to the session options, so the
// model runs on the CPU whatever computeUnits says.
std::unique_ptr<Model> Model::load(const std::filesystem::path& path, const Options& options) {
    // With an error code the check does not throw on a failing lookup; it yields false, and the
    // file is reported as missing.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        throw ModelError("The model file " + path.filename().string() + " is missing.");
    if (!runtimeLoaded())
        throw ModelError("The model file " + path.filename().string() +
                         " cannot be run: the ONNX Runtime library could not be loaded.");
    try {
        Ort::SessionOptions sessionOptions;
        sessionOptions.SetIntraOpNumThreads(options.threads);
        // Operators run one after another; `threads` governs the parallel work inside each of
        // them.
        sessionOptions.SetInterOpNumThreads(1);
        sessionOptions.SetGraphOptimizationLevel(GraphOptimizationLevel::ORT_ENABLE_ALL);
        // Spinning worker threads steal the cores that other pages' work needs.
        sessionOptions.AddConfigEntry("session.intra_op.allow_spinning", "0");
        // A planned run takes its working memory as one block laid out for
        // the shape of its input; runs of other shapes each get a block of
        // their own beside it.
        if (!options.planWorkingMemory)
            sessionOptions.DisableMemPattern();
        auto impl = std::make_unique<Impl>();
        impl->keepWorkingMemory = options.keepWorkingMemory;
        impl->session = Ort::Session(environment(), path.c_str(), sessionOptions);
        Ort::AllocatorWithDefaultOptions allocator;
        // The allocated name is freed at the end of the statement; describe() takes a std::string,
        // so the text has been copied by then.
        for (std::size_t i = 0; i < impl->session.GetInputCount(); ++i)
            impl->inputs.push_back(describe(impl->session.GetInputNameAllocated(i, allocator).get(),
                                            impl->session.GetInputTypeInfo(i)));
        for (std::size_t i = 0; i < impl->session.GetOutputCount(); ++i)
            impl->outputs.push_back(
                describe(impl->session.GetOutputNameAllocated(i, allocator).get(),
                         impl->session.GetOutputTypeInfo(i)));
        // The single-tensor run() relies on this when it takes the first input and output without
        // checking.
        if (impl->inputs.empty() || impl->outputs.empty())
            throw ModelError("The model file " + path.filename().string() +
                             " has no input or output.");
        const Ort::ModelMetadata metadata = impl->session.GetModelMetadata();
        for (const auto& key : metadata.GetCustomMetadataMapKeysAllocated(allocator)) {
            const auto value = metadata.LookupCustomMetadataMapAllocated(key.get(), allocator);
            // A key without a value is kept, with an empty text.
            impl->metadata[key.get()] = value ? value.get() : "";
        }
        // The constructor is private, so make_unique could not reach it.
        return std::unique_ptr<Model>(new Model(std::move(impl)));
    } catch (const Ort::Exception& exception) {
        // ModelErrors thrown inside the try block are not Ort exceptions and pass through with
        // their own message.
        throw ModelError("The model file " + path.filename().string() +
                         " could not be loaded: " + exception.what());
    }
}

// The reference stays valid as long as the model does; the same holds for outputs() and
// metadata().
const std::vector<TensorDescription>& Model::inputs() const {
    return impl_->inputs;
}

const std::vector<TensorDescription>& Model::outputs() const {
    return impl_->outputs;
}

const std::map<std::string, std::string>& Model::metadata() const {
    return impl_->metadata;
}

std::vector<ModelTensor> Model::run(std::span<const ModelInput> inputs,
                                    std::span<const std::string> outputNames) const {
    return run(inputs, outputNames,
               impl_->keepWorkingMemory ? WorkingMemory::keep : WorkingMemory::giveBack);
}

// The overload that the others end in. Inputs are matched to the model by name, so their order is
// free; results follow the order of `outputNames`.
std::vector<ModelTensor> Model::run(std::span<const ModelInput> inputs,
                                    std::span<const std::string> outputNames,
                                    WorkingMemory afterRun) const {
    const EngineTime::Timed timed(EngineTime::Engine::model);
    try {
        // Tells the runtime that the buffers wrapped below are ordinary CPU memory.
        const auto memory = Ort::MemoryInfo::CreateCpu(OrtArenaAllocator, OrtMemTypeDefault);
        std::vector<Ort::Value> tensors;
        std::vector<const char*> inputNames;
        tensors.reserve(inputs.size());
        for (const auto& input : inputs) {
            const std::size_t count = shapeCount(input.shape);
            // The runtime reads inputs only; its API takes them as mutable.
            if (const auto* floats = std::get_if<std::span<const float>>(&input.values)) {
                // Checked here because the tensor is only a view of the caller's values: a shape
                // of {1, 3, 32, 32} needs exactly 3072 of them.
                if (floats->size() != count)
                    throw ModelError("The input " + input.name + " does not fill its shape.");
                tensors.push_back(Ort::Value::CreateTensor<float>(
                    memory, const_cast<float*>(floats->data()), floats->size(), input.shape.data(),
                    input.shape.size()));
            } else {
                const auto& integers = std::get<std::span<const std::int32_t>>(input.values);
                if (integers.size() != count)
                    throw ModelError("The input " + input.name + " does not fill its shape.");
                tensors.push_back(Ort::Value::CreateTensor<std::int32_t>(
                    memory, const_cast<std::int32_t*>(integers.data()), integers.size(),
                    input.shape.data(), input.shape.size()));
            }
            // Only the pointer is stored. The names belong to the caller's inputs, as the output
            // names do to `outputNames`, and must not change until Run returns.
            inputNames.push_back(input.name.c_str());
        }
        std::vector<const char*> names;
        names.reserve(outputNames.size());
        for (const auto& name : outputNames)
            names.push_back(name.c_str());
        Ort::RunOptions runOptions;
        // The run's working memory goes back to the system when it ends.
        if (afterRun == WorkingMemory::giveBack)
            runOptions.AddConfigEntry("memory.enable_memory_arena_shrinkage", "cpu:0");
        auto outputs = impl_->session.Run(runOptions, inputNames.data(), tensors.data(),
                                          tensors.size(), names.data(), names.size());
        std::vector<ModelTensor> results;
        results.reserve(outputs.size());
        for (const auto& output : outputs)
            results.push_back(readTensor(output));
        return results;
    } catch (const Ort::Exception& exception) {
        throw ModelError(std::string("The model could not run: ") + exception.what());
    }
}

ModelTensor Model::run(std::span<const float> input, std::span<const std::int64_t> shape) const {
    return run(input, shape,
               impl_->keepWorkingMemory ? WorkingMemory::keep : WorkingMemory::giveBack);
}

ModelTensor Model::run(std::span<const float> input, std::span<const std::int64_t> shape,
                       WorkingMemory afterRun) const {
    // Wraps the one tensor as a named input. The name and shape are copied, while the values
    // remain the caller's.
    const ModelInput named{impl_->inputs.front().name, input, {shape.begin(), shape.end()}};
    const std::string outputName = impl_->outputs.front().name;
    auto outputs = run(std::span(&named, 1), std::span(&outputName, 1), afterRun);
    if (outputs.empty())
        throw ModelError("The model gave no tensor.");
    return std::move(outputs.front());
}

// Splits the number into 1 sign bit, 5 exponent bits and 10 mantissa bits. 0xC000 has sign 1,
// exponent 16 and mantissa 0, giving 1024 * 2^-9 = 2, so -2.
float halfToFloat(std::uint16_t half) {
    const int sign = (half >> 15) & 1;
    const int exponent = (half >> 10) & 0x1f;
    const int mantissa = half & 0x3ff;
    float value = 0;
    // Exponent 0 means zero or a subnormal, which has no implied leading bit: 0x0001 is 2^-24.
    // Exponent 31 is infinity, or NaN when the mantissa is not 0. Otherwise the implied bit adds
    // 1024, and the 25 is the bias of 15 plus the 10 mantissa bits.
    if (exponent == 0)
        value = std::ldexp(static_cast<float>(mantissa), -24);
    else if (exponent == 31)
        value = mantissa == 0 ? INFINITY : NAN;
    else
        value = std::ldexp(static_cast<float>(mantissa + 1024), exponent - 25);
    // The sign is applied last, so 0x8000 gives negative zero and infinity keeps its sign.
    return sign ? -value : value;
}

} // namespace vx
