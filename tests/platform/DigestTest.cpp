#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "platform/crypto/Sha256.h"
#include "support/MappedFiles.h"

namespace vx {
namespace {

// The cryptography library is loaded by the first digest a run takes, not at
// every start (checked in a fresh process, where nothing has taken one yet);
// a digest taken in pieces is the digest of the whole.
TEST(Sha256, TheLibraryIsLoadedOnlyByTheFirstDigest) {
    using testing::mappedInThisProcess;
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const bool loadedAtStart = mappedInThisProcess("libcrypto");
            Sha256 pieces;
            pieces.update("a", 1);
            pieces.update("", 0);
            pieces.update("bc", 2);
            const bool right =
                pieces.hex() == "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
            std::_Exit(loadedAtStart ? 1 : !right ? 2 : !mappedInThisProcess("libcrypto") ? 3 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace vx
