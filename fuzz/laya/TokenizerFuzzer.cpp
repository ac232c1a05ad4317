// "tokenizer.json" comes with the downloaded model: any bytes must load or fail with an
// Error, and a loaded tokenizer must encode any text, within bounds, without a crash.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "laya/LayaTokenizer.h"
#include "platform/base/Error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::shared_ptr<const vx::LayaTokenizer> tokenizer;
    try {
        tokenizer = vx::LayaTokenizer::fromBytes(bytes);
    } catch (const vx::Error&) {
        return 0;
    }
    // The file's own bytes are as hostile a text as any.
    for (const std::string_view text :
         {bytes, std::string_view("a <mask> b\tc  d \xF0\x9F\x98\x80")}) {
        const auto ids = tokenizer->encode(text);
        // Every scalar gives at most four byte pieces, plus one marker per word.
        if (ids.size() > 5 * text.size() + 1)
            std::abort();
    }
    return 0;
}
