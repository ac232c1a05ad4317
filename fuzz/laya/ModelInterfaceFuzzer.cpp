// A bucket model's metadata and interface come from a downloaded file. The input is
// one entry per line: "key=value" for a metadata entry, or "in|out NAME TYPE DIMS"
// (TYPE a number from 0 to 6, DIMS comma-separated) for an input or output. Whatever
// it describes must be accepted or refused with a LayaError.

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "decisions/LayaError.h"
#include "laya/LayaManager.h"

namespace {

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (start <= text.size()) {
        const auto end = text.find(separator, start);
        pieces.push_back(
            text.substr(start, end == std::string_view::npos ? text.size() - start : end - start));
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return pieces;
}

vx::TensorDescription tensor(const std::vector<std::string_view>& words) {
    vx::TensorDescription description;
    description.name = std::string(words.size() > 1 ? words[1] : "");
    int type = 6;
    if (words.size() > 2)
        std::from_chars(words[2].data(), words[2].data() + words[2].size(), type);
    description.isTensor = type >= 0;
    description.elementType = static_cast<vx::TensorElementType>(type >= 0 && type <= 6 ? type : 6);
    if (words.size() > 3) {
        for (const auto dimension : split(words[3], ',')) {
            std::int64_t value = 0;
            std::from_chars(dimension.data(), dimension.data() + dimension.size(), value);
            description.shape.push_back(value);
        }
    }
    return description;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::map<std::string, std::string> metadata;
    std::vector<vx::TensorDescription> inputs;
    std::vector<vx::TensorDescription> outputs;
    for (const auto line : split(bytes, '\n')) {
        const auto words = split(line, ' ');
        if (words.front() == "in")
            inputs.push_back(tensor(words));
        else if (words.front() == "out")
            outputs.push_back(tensor(words));
        else if (const auto equals = line.find('='); equals != std::string_view::npos)
            metadata[std::string(line.substr(0, equals))] = std::string(line.substr(equals + 1));
    }
    try {
        const auto calibration = vx::LayaManager::readCalibrationMetadata(metadata);
        vx::LayaManager::checkModelInterface(inputs, outputs, calibration.length);
    } catch (const vx::LayaError&) {
    }
    return 0;
}
