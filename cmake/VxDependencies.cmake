# Third-party libraries, found once for every module.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(ICU 72 REQUIRED COMPONENTS uc i18n data)
find_package(nlohmann_json 3.11 REQUIRED)
find_package(TBB REQUIRED)

# ONNX Runtime, unpacked by scripts/setup. The programs open it by its full path when they first
# run a model: from the build tree where it was unpacked, installed from their private folder.
set(VX_ORT_LIBRARY ${PROJECT_SOURCE_DIR}/third_party/onnxruntime-node/bin/napi-v6/linux/x64/libonnxruntime.so.1)

# No program or test carries a library search path (RPATH). Every library a program links is a
# system one, and the private one is opened by path. A search path would also be searched for
# every library the program links or opens by name, and the one CMake writes into a build tree
# ends in empty entries, which the dynamic loader takes for the working directory.
set(CMAKE_SKIP_RPATH ON)

if(VX_BUILD_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
if(VX_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
