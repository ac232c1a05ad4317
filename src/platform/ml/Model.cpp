#include "platform/ml/Model.h"

#include <cmath>
#include <cstring>
#include <mutex>

#include <onnxruntime_cxx_api.h>

namespace vx {

namespace {

Ort::Env& environment() {
    static Ort::Env env(ORT_LOGGING_LEVEL_ERROR, "vellumark");
    return env;
}

template <typename T>
void appendConverted(std::vector<float>& out, const Ort::Value& value, std::size_t count) {
    const T* data = value.GetTensorData<T>();
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        out.push_back(static_cast<float>(data[i]));
}

} // namespace

struct Model::Impl {
    Ort::Session session{nullptr};
    std::string inputName;
    std::string outputName;
};

Model::Model(std::unique_ptr<Impl> impl)
    : impl_(std::move(impl)) {}

Model::~Model() = default;

std::unique_ptr<Model> Model::load(const std::filesystem::path& path, const Options& options) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        throw ModelError("The model file " + path.filename().string() + " is missing.");
    try {
        Ort::SessionOptions sessionOptions;
        sessionOptions.SetIntraOpNumThreads(options.threads);
        sessionOptions.SetInterOpNumThreads(1);
        sessionOptions.SetGraphOptimizationLevel(GraphOptimizationLevel::ORT_ENABLE_ALL);
        // Spinning worker threads steal the cores that other pages' work needs.
        sessionOptions.AddConfigEntry("session.intra_op.allow_spinning", "0");
        auto impl = std::make_unique<Impl>();
        impl->session = Ort::Session(environment(), path.c_str(), sessionOptions);
        if (impl->session.GetInputCount() < 1 || impl->session.GetOutputCount() < 1)
            throw ModelError("The model file " + path.filename().string() +
                             " has no input or output.");
        Ort::AllocatorWithDefaultOptions allocator;
        impl->inputName = impl->session.GetInputNameAllocated(0, allocator).get();
        impl->outputName = impl->session.GetOutputNameAllocated(0, allocator).get();
        return std::unique_ptr<Model>(new Model(std::move(impl)));
    } catch (const Ort::Exception& exception) {
        throw ModelError("The model file " + path.filename().string() +
                         " could not be loaded: " + exception.what());
    }
}

ModelTensor Model::run(std::span<const float> input, std::span<const std::int64_t> shape) const {
    try {
        const auto memory = Ort::MemoryInfo::CreateCpu(OrtArenaAllocator, OrtMemTypeDefault);
        const Ort::Value tensor = Ort::Value::CreateTensor<float>(
            memory, const_cast<float*>(input.data()), input.size(), shape.data(), shape.size());
        const char* inputNames[] = {impl_->inputName.c_str()};
        const char* outputNames[] = {impl_->outputName.c_str()};
        auto outputs =
            impl_->session.Run(Ort::RunOptions{nullptr}, inputNames, &tensor, 1, outputNames, 1);
        if (outputs.empty() || !outputs.front().IsTensor())
            throw ModelError("The model gave no tensor.");
        const Ort::Value& output = outputs.front();
        const auto info = output.GetTensorTypeAndShapeInfo();
        ModelTensor result;
        result.shape = info.GetShape();
        const std::size_t count = info.GetElementCount();
        switch (info.GetElementType()) {
        case ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT:
            appendConverted<float>(result.floats, output, count);
            break;
        case ONNX_TENSOR_ELEMENT_DATA_TYPE_DOUBLE:
            appendConverted<double>(result.floats, output, count);
            break;
        case ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT16: {
            result.isHalf = true;
            result.halves.resize(count);
            std::memcpy(result.halves.data(), output.GetTensorRawData(),
                        count * sizeof(std::uint16_t));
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
    } catch (const Ort::Exception& exception) {
        throw ModelError(std::string("The model could not run: ") + exception.what());
    }
}

float halfToFloat(std::uint16_t half) {
    const int sign = (half >> 15) & 1;
    const int exponent = (half >> 10) & 0x1f;
    const int mantissa = half & 0x3ff;
    float value = 0;
    if (exponent == 0)
        value = std::ldexp(static_cast<float>(mantissa), -24);
    else if (exponent == 31)
        value = mantissa == 0 ? INFINITY : NAN;
    else
        value = std::ldexp(static_cast<float>(mantissa + 1024), exponent - 25);
    return sign ? -value : value;
}

} // namespace vx
