#pragma once

// What the laya tests share: the generated models and their expected answers,
// scratch folders, and a model source served by the loopback server.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "core/Json.h"
#include "decisions/LayaError.h"
#include "platform/LoopbackServer.h"
#include "platform/ScratchFolder.h"
#include "platform/crypto/Sha256.h"
#include "platform/settings/Settings.h"

namespace vx::test {

namespace fs = std::filesystem;

inline fs::path modelsFolder() {
    return fs::path(VX_LAYA_TEST_MODELS);
}

inline std::string readBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

inline void writeBytes(const fs::path& file, std::string_view bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

inline const Json& expectedAnswers() {
    static const Json cases = json::parse(readBytes(modelsFolder() / "cases.json"));
    return cases;
}

// The generated tokenizer with an edit applied, as file bytes.
template <typename Edit> std::string editedTokenizer(Edit edit) {
    Json document = json::parse(readBytes(modelsFolder() / "tokenizer.json"));
    edit(document);
    return json::dump(document);
}

// The message of the LayaError a call throws; fails the test for anything else.
template <typename Call> std::string layaMessage(Call call) {
    try {
        call();
    } catch (const LayaError& error) {
        return error.what();
    } catch (const std::exception& error) {
        ADD_FAILURE() << "not a LayaError: " << error.what();
        return {};
    }
    ADD_FAILURE() << "nothing thrown";
    return {};
}

// Every file under a folder, as paths relative to it, sorted.
inline std::vector<std::string> filesUnder(const fs::path& folder) {
    std::vector<std::string> files;
    if (!fs::exists(folder))
        return files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file())
            files.push_back(fs::relative(entry.path(), folder).string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

inline constexpr std::string_view testRevision = "0123456789abcdef0123456789abcdef01234567";
inline constexpr std::string_view repositoryPath = "/models/laya-onnx/resolve/";

// The model files of one configuration served by a loopback server, with a
// source setting that pins their digests.
class ServedModel {
public:
    explicit ServedModel(std::vector<std::string> files)
        : files_(std::move(files)) {
        for (const auto& file : files_) {
            LoopbackServer::Reply reply;
            reply.body = readBytes(modelsFolder() / file);
            server.setReply(path(file), reply);
        }
    }

    std::string path(std::string_view file) const {
        return std::string(repositoryPath) + std::string(testRevision) + "/" + std::string(file);
    }

    std::string sourceJson() const {
        Json checksums = Json::object();
        for (const auto& file : files_)
            checksums[file] = sha256Hex(modelsFolder() / file);
        Json source = {{"url", server.origin() + std::string(repositoryPath)},
                       {"revision", std::string(testRevision)},
                       {"checksums", checksums}};
        return json::dump(source);
    }

    InMemorySettings settings() const {
        return InMemorySettings({{"layaModelSource", sourceJson()}});
    }

    // Copies the served files into a model folder, as a finished download would.
    void fillCache(const fs::path& modelFolder) const {
        for (const auto& file : files_)
            writeBytes(modelFolder / file, readBytes(modelsFolder() / file));
    }

    LoopbackServer server;

private:
    std::vector<std::string> files_;
};

inline const std::string model128 = "laya_multilingual_e8_L128_options32.onnx";
inline const std::string model256 = "laya_multilingual_e8_L256_options32.onnx";

} // namespace vx::test
