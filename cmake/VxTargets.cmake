# Helpers that give every target the same warnings and test wiring.

set(VX_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
    -Wcast-align -Wunused -Woverloaded-virtual -Wconversion -Wsign-conversion
    -Wnull-dereference -Wdouble-promotion -Wimplicit-fallthrough)
if(VX_WERROR)
  list(APPEND VX_WARNINGS -Werror)
endif()
# In a unity batch GCC sees every source file as a header, and warns that a class of one file
# holding a type of that file's unnamed namespace could break the one-definition rule across
# translation units; inside one batch it cannot.
if(CMAKE_UNITY_BUILD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND VX_WARNINGS -Wno-subobject-linkage)
endif()

# Precompiled headers: one per kind of target (cmake/pch/<set>.h), compiled once by a small
# holder target and reused by every target of that kind, so the common standard, JSON and test
# headers are parsed once per build instead of once per source file. A precompiled header only
# serves sources compiled with the options it was made with, so each holder takes exactly the
# options of its users (vx_kind_options); -Winvalid-pch turns a mismatch into an error.
option(VX_PCH "Share precompiled common headers between the targets of one kind" ON)

# The options every target of one kind gets beyond vx_target_defaults: "Std" (platform
# libraries), "Model" (libraries on the document model) or "Test" (test programs).
function(vx_kind_options target set)
  if(set STREQUAL "Model" OR set STREQUAL "Test")
    # What linking vx_core gives its users.
    target_compile_definitions(${target} PRIVATE JSON_DISABLE_ENUM_SERIALIZATION=1)
  endif()
  if(set STREQUAL "Test")
    # GoogleTest macros shadow names and mix integer types; the library code keeps the full set.
    target_compile_options(${target} PRIVATE -Wno-sign-conversion -Wno-conversion -Wno-shadow)
    # Test programs run for seconds but are most of the compile time: in the development build
    # they are optimised lightly and keep line tables only, which still gives file:line traces.
    if(CMAKE_BUILD_TYPE STREQUAL "RelWithDebInfo")
      target_compile_options(${target} PRIVATE -O1 -g1)
    elseif(CMAKE_BUILD_TYPE STREQUAL "Debug")
      # The sanitiser build (CI) compiles them unoptimised: about half the compile time, while
      # the code under test keeps the build's own optimisation.
      target_compile_options(${target} PRIVATE -O0)
    endif()
  endif()
endfunction()

# Uses the shared precompiled header of `set` for a target, making its holder on first use.
function(vx_target_pch target set)
  if(NOT VX_PCH)
    return()
  endif()
  set(holder vx_pch_${set})
  if(NOT TARGET ${holder})
    add_library(${holder} OBJECT ${PROJECT_SOURCE_DIR}/cmake/pch/Holder.cpp)
    target_include_directories(${holder} PRIVATE ${PROJECT_SOURCE_DIR}/src)
    vx_target_defaults(${holder})
    vx_kind_options(${holder} ${set})
    if(set STREQUAL "Test")
      # The definitions the test framework gives its users.
      target_link_libraries(${holder} PRIVATE GTest::gtest GTest::gmock)
    endif()
    target_precompile_headers(${holder} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch/${set}.h)
  endif()
  target_precompile_headers(${target} REUSE_FROM ${holder})
  target_compile_options(${target} PRIVATE -Winvalid-pch)
endfunction()

# vx_qpdf_sources(<file> ...): qpdf 11.3's JSON header does not compile as C++20 with clang and
# libstdc++, so under clang the files that include qpdf are compiled as C++17 (they are written
# to it). A C++20 precompiled header cannot serve them, nor can a unity batch.
function(vx_qpdf_sources)
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS -std=c++17
      SKIP_PRECOMPILE_HEADERS ON SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
endfunction()

# The application's own code (windows, views, models over the library) does little work of its
# own, so in the sanitiser build (CI) it compiles unoptimised like the test programs, which
# saves about a tenth of its compile time; the pipeline it drives keeps the build's optimisation.
function(vx_app_options target)
  if(CMAKE_BUILD_TYPE STREQUAL "Debug")
    target_compile_options(${target} PRIVATE -O0)
  endif()
endfunction()

# vx_library_soname(<variable> <library file>): the name the linker records for a library (its
# SONAME), by which a library opened only when first needed is opened.
function(vx_library_soname variable library)
  execute_process(COMMAND objdump -p ${library} OUTPUT_VARIABLE headers)
  string(REGEX MATCH "SONAME +([^\n]+)" found "${headers}")
  if(NOT CMAKE_MATCH_1)
    message(FATAL_ERROR "Cannot read the SONAME of ${library}")
  endif()
  set(${variable} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()

# vx_library_needed(<variable> <library file>): the names of the libraries a library records that
# it needs (its NEEDED entries), in the order it records them.
function(vx_library_needed variable library)
  execute_process(COMMAND objdump -p ${library} OUTPUT_VARIABLE headers)
  string(REGEX MATCHALL "NEEDED +[^\n]+" entries "${headers}")
  set(names)
  foreach(entry ${entries})
    string(REGEX REPLACE "NEEDED +" "" name "${entry}")
    list(APPEND names ${name})
  endforeach()
  set(${variable} ${names} PARENT_SCOPE)
endfunction()

function(vx_target_defaults target)
  target_compile_options(${target} PRIVATE ${VX_WARNINGS})
  target_compile_features(${target} PUBLIC cxx_std_20)
endfunction()

# vx_add_library(<name> SOURCES ... [PUBLIC_LINKS ...] [PRIVATE_LINKS ...])
# Library targets are named vx_<name>; public headers are included as
# "<module path>/<Header>.h" relative to src/.
function(vx_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LINKS;PRIVATE_LINKS" ${ARGN})
  add_library(vx_${name} STATIC ${ARG_SOURCES})
  target_include_directories(vx_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(vx_${name} PUBLIC ${ARG_PUBLIC_LINKS} PRIVATE ${ARG_PRIVATE_LINKS})
  vx_target_defaults(vx_${name})
  if(name MATCHES "^app_")
    vx_app_options(vx_${name})
  endif()
  if(name MATCHES "^platform_" OR NOT ARG_PUBLIC_LINKS)
    vx_target_pch(vx_${name} Std)
  else()
    vx_target_pch(vx_${name} Model)
  endif()
endfunction()

# vx_add_test(<name> SOURCES ... LINKS ... [LABEL unit|e2e|gui] [ENVIRONMENT ...] [SHARDS n])
# One GoogleTest program with the label. CTest runs it as SHARDS tests (one by
# default), each a whole process running its share of the cases through
# GoogleTest's sharding, so a test run starts a few processes per program rather
# than one per case. A failing shard's output names the failed cases; run one
# case with `<program> --gtest_filter=Suite.Case`.
# Its main is tests/TestMain.cpp, which marks the process as a test run.
function(vx_add_test name)
  cmake_parse_arguments(ARG "" "LABEL;SHARDS" "SOURCES;LINKS;ENVIRONMENT" ${ARGN})
  if(NOT ARG_LABEL)
    set(ARG_LABEL unit)
  endif()
  if(NOT ARG_SHARDS)
    set(ARG_SHARDS 1)
  endif()
  if(VX_UNIT_ONLY AND NOT ARG_LABEL STREQUAL "unit")
    return()
  endif()
  if(NOT TARGET vx_test_main)
    add_library(vx_test_main STATIC ${PROJECT_SOURCE_DIR}/tests/TestMain.cpp)
    target_link_libraries(vx_test_main PUBLIC GTest::gtest GTest::gmock)
    vx_target_defaults(vx_test_main)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} GTest::gtest GTest::gmock vx_test_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  vx_target_defaults(${name})
  vx_kind_options(${name} Test)
  vx_target_pch(${name} Test)
  # What the rule-off walk (tests/rules) needs to run one case of the program
  # as CTest runs it: the program, its working folder and its environment.
  list(JOIN ARG_ENVIRONMENT "\n" environmentLines)
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/test-programs/${name}.txt
       CONTENT "$<TARGET_FILE:${name}>\n${CMAKE_CURRENT_SOURCE_DIR}\n${environmentLines}\n")
  math(EXPR last "${ARG_SHARDS} - 1")
  foreach(index RANGE ${last})
    if(ARG_SHARDS EQUAL 1)
      set(test ${name})
      set(environment ${ARG_ENVIRONMENT})
    else()
      math(EXPR number "${index} + 1")
      set(test ${name}.${number}-of-${ARG_SHARDS})
      set(environment GTEST_TOTAL_SHARDS=${ARG_SHARDS} GTEST_SHARD_INDEX=${index} ${ARG_ENVIRONMENT})
    endif()
    add_test(NAME ${test} COMMAND ${name} --gtest_brief=1
             WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
    set_tests_properties(${test} PROPERTIES LABELS ${ARG_LABEL})
    if(environment)
      set_tests_properties(${test} PROPERTIES ENVIRONMENT "${environment}")
    endif()
  endforeach()
endfunction()

# vx_add_fuzzer(<name> SOURCE <file> LINKS ... CORPUS <dir>)
# With VX_LIBFUZZER the target is a libFuzzer binary; otherwise it replays every
# file of its corpus once, as a CTest test labelled "fuzz".
function(vx_add_fuzzer name)
  cmake_parse_arguments(ARG "" "SOURCE;CORPUS" "LINKS" ${ARGN})
  set(target fuzz_${name})
  if(VX_LIBFUZZER)
    add_executable(${target} ${ARG_SOURCE})
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer)
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
  else()
    add_executable(${target} ${ARG_SOURCE} ${PROJECT_SOURCE_DIR}/fuzz/ReplayMain.cpp)
    add_test(NAME fuzz-replay.${name} COMMAND ${target} ${ARG_CORPUS})
    set_tests_properties(fuzz-replay.${name} PROPERTIES LABELS fuzz)
  endif()
  target_link_libraries(${target} PRIVATE ${ARG_LINKS})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  vx_target_defaults(${target})
endfunction()

# Adds every immediate subfolder of the current folder that holds a CMakeLists.txt,
# in the order given first and then alphabetically, so modules can be added
# without editing a shared list.
function(vx_add_subfolders)
  set(ordered ${ARGN})
  file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(NOT child IN_LIST ordered)
      list(APPEND ordered ${child})
    endif()
  endforeach()
  foreach(child IN LISTS ordered)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# Adds one fuzz target per *Fuzzer.cpp of the current folder: HeaderRolesFuzzer.cpp
# becomes fuzz target "header_roles" replaying corpus/header_roles.
function(vx_add_fuzzers_in_folder)
  cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*Fuzzer.cpp)
  foreach(source IN LISTS sources)
    get_filename_component(stem ${source} NAME_WE)
    string(REGEX REPLACE "Fuzzer$" "" stem ${stem})
    string(REGEX REPLACE "([a-z0-9])([A-Z])" "\\1_\\2" name ${stem})
    string(TOLOWER ${name} name)
    vx_add_fuzzer(${name} SOURCE ${source} LINKS ${ARG_LINKS}
      CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name})
  endforeach()
endfunction()
