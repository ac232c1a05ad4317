// The main of every test program. It marks the process as a test run before
// any test starts, so that shared resources load their test data (the template
// registry reads the "test" template folders); the processes a test starts
// inherit the mark. A value already in the environment is kept, so a test run
// by CTest with VX_TEST_PROCESS set empty sees the program as it ships.

#include <cstdlib>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::setenv("VX_TEST_PROCESS", "1", 0);
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
