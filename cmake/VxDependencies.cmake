# Third-party libraries, found once for every module.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(ICU 72 REQUIRED COMPONENTS uc i18n data)
find_package(nlohmann_json 3.11 REQUIRED)
find_package(TBB REQUIRED)

# ONNX Runtime, unpacked by scripts/setup. The programs load it when they first run a model;
# those run from the build tree find it through their build RPATH.
set(VX_ORT_LIBRARY ${PROJECT_SOURCE_DIR}/third_party/onnxruntime-node/bin/napi-v6/linux/x64/libonnxruntime.so.1)
get_filename_component(vx_ort_folder ${VX_ORT_LIBRARY} DIRECTORY)
list(APPEND CMAKE_BUILD_RPATH ${vx_ort_folder})

if(VX_BUILD_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
if(VX_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
