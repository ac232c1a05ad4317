// Test programs: the model's headers and the test framework.
#include "Model.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
