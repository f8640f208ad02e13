# Build settings shared by every target, and the helpers that link area libraries.

function(kt_setup_config)
  set(warn -Wall -Wextra)
  add_compile_options(-ffp-contract=off -fno-strict-aliasing)
  # Every binary links the area libraries whole-archive: line tables only (enough for sanitizer
  # stacks) and dropping the sections nothing reaches keep the build tree small on small disks.
  add_compile_options(-ffunction-sections -fdata-sections)
  add_link_options(-Wl,--gc-sections)
  # Position-dependent programs: a PIE test binary spends most of its start (about 0.4 s of CPU
  # under the sanitizers) applying relocations to its pointers, and CTest starts one per test.
  add_link_options(-no-pie)
  # LLD links a test binary in about a fifth of the CPU time of the default linker, and the tree
  # links some two hundred programs a configuration.
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=lld KOVA_HAVE_LLD)
  if(KOVA_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
  if(KOVA_CONFIG STREQUAL "check")
    add_compile_options(-O1 -g1 -fno-omit-frame-pointer -fsanitize=address,undefined -fno-sanitize-recover=all -Werror)
    add_link_options(-fsanitize=address,undefined)
    # Built with clang, the same objects also serve the libFuzzer targets: the coverage hooks cost
    # the tests little, and each source then compiles once for both.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
      add_compile_options(-fsanitize=fuzzer-no-link)
      set(KOVA_FUZZ_TARGETS ON PARENT_SCOPE)
    else()
      set(KOVA_FUZZ_TARGETS OFF PARENT_SCOPE)
    endif()
  elseif(KOVA_CONFIG STREQUAL "release")
    add_compile_options(-O2 -g1 -DNDEBUG)
  else()
    message(FATAL_ERROR "KOVA_CONFIG must be check or release")
  endif()
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # A forward declaration's class-or-struct tag matters only to the Microsoft ABI, and records
    # keep fields of their layouts that nothing reads yet.
    list(APPEND warn -Wno-mismatched-tags -Wno-unused-private-field)
  endif()
  add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:${warn}>")
  # Unity builds: each target compiles its sources in batches, so the headers they share are
  # parsed once a batch. File-local names must be distinct within a target, not only within a
  # batch: a source added to a target shifts which sources share a batch. A source that cannot be
  # made so is listed in cmake/KtUnityExclusions.cmake and compiled on its own.
  # Both are on for cold builds (CI). Work trees that share one compiler cache build faster with
  # both off: batches name their sources by absolute path, and ccache skips precompiled headers.
  option(KOVA_UNITY_BUILD "Compile each target's sources in batches" ON)
  set(CMAKE_UNITY_BUILD ${KOVA_UNITY_BUILD} PARENT_SCOPE)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE 8 PARENT_SCOPE)
  if(KOVA_UNITY_BUILD)
    # A class of a batch's source reads as declared in a header there.
    add_compile_options("$<$<COMPILE_LANG_AND_ID:CXX,GNU>:-Wno-subobject-linkage>")
  endif()
  option(KOVA_PRECOMPILED_HEADERS "Precompile the standard and GoogleTest headers once, shared by the targets" ON)
endfunction()

# Compiles the given sources of a target on their own in a unity build (they define a file-local
# name that another source of the target defines too).
function(kt_unity_exclude target)
  if(NOT TARGET ${target})
    return()
  endif()
  set_source_files_properties(${ARGN} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# The standard headers most sources include, precompiled once for the libraries and once for the tests.
set(KT_PRECOMPILED_STD_HEADERS <algorithm> <array> <atomic> <cfloat> <chrono> <cmath> <cstdint> <cstdio>
  <cstdlib> <cstring> <deque> <filesystem> <fstream> <functional> <limits> <map> <memory> <mutex> <new>
  <random> <set> <sstream> <string> <string_view> <thread> <unordered_map> <utility> <vector>)

# Precompiles the heavy headers (the standard ones, and any given) for a target's C++ sources.
function(kt_precompile_headers target)
  if(NOT KOVA_PRECOMPILED_HEADERS)
    return()
  endif()
  set(headers)
  foreach(h IN LISTS KT_PRECOMPILED_STD_HEADERS ARGN)
    # The closing bracket of <name> would end the expression: written as $<ANGLE-R>.
    string(REGEX REPLACE ">$" "$<ANGLE-R>" h "${h}")
    list(APPEND headers "$<$<COMPILE_LANGUAGE:CXX>:${h}>")
  endforeach()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# A target that only compiles the given headers into a precompiled header, for others to reuse
# (kt_reuse_precompiled_headers): one copy per kind of target instead of one per target, which cost
# as much as a batch of sources each.
function(kt_add_precompiled_headers_target name)
  set(anchor ${PROJECT_BINARY_DIR}/${name}_anchor.cpp)
  file(CONFIGURE OUTPUT ${anchor} CONTENT "// Compiles the precompiled header of ${name} and nothing else.\n")
  add_library(${name} STATIC ${anchor})
  set_target_properties(${name} PROPERTIES UNITY_BUILD OFF)
  kt_precompile_headers(${name} ${ARGN})
endfunction()

# Points a target at another's precompiled header. The compiler takes it only where the target's
# flags agree (optimisation level, sanitizers) and otherwise reads the headers themselves.
function(kt_reuse_precompiled_headers target from)
  if(KOVA_PRECOMPILED_HEADERS)
    target_precompile_headers(${target} REUSE_FROM ${from})
  endif()
endfunction()

# Gives every static library of the engine and game areas the precompiled standard headers
# (called once, after the areas are declared). Third-party C code is built as it is shipped:
# one file at a time.
function(kt_precompile_area_headers)
  kt_add_precompiled_headers_target(kt_area_headers)
  foreach(dir runtime game)
    get_property(targets DIRECTORY ${PROJECT_SOURCE_DIR}/${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t IN LISTS targets)
      get_target_property(type ${t} TYPE)
      if(NOT type STREQUAL "STATIC_LIBRARY")
        continue()
      endif()
      get_target_property(sources ${t} SOURCES)
      set(c_sources ${sources})
      list(FILTER sources INCLUDE REGEX "\\.cpp$")
      list(FILTER c_sources INCLUDE REGEX "\\.c$")
      if(sources)
        # The shared header is C++ only, and CMake cannot reuse it for a target that also
        # compiles C (the generated protocol code): such a library keeps its own.
        if(c_sources)
          kt_precompile_headers(${t})
        else()
          kt_reuse_precompiled_headers(${t} kt_area_headers)
        endif()
      else()
        set_target_properties(${t} PROPERTIES UNITY_BUILD OFF)
      endif()
    endforeach()
  endforeach()
endfunction()

# Links engine/game area libraries whole-archive, so that module factories registered by
# static initialisers survive even when nothing references their object files. Each given area
# comes with every area it links, engine or game, and the whole set goes from the top of the game
# order (KT_GAME_AREAS) down, then from the top of the engine order (KT_ENGINE_AREAS) down: each
# area then comes before the areas it uses and none is linked twice. An area also reached through
# another area's PUBLIC link is whole-archive there too (the override).
function(kt_link_areas target)
  set(reached)
  set(pending)
  foreach(lib IN LISTS ARGN)
    list(APPEND pending ${lib})
  endforeach()
  while(pending)
    list(POP_FRONT pending lib)
    if(lib IN_LIST reached)
      continue()
    endif()
    list(APPEND reached ${lib})
    if(NOT TARGET ${lib})
      continue()
    endif()
    get_target_property(uses ${lib} LINK_LIBRARIES)
    foreach(used IN LISTS uses)
      string(REGEX REPLACE "^(kt|game)_" "" area "${used}")
      if((used MATCHES "^kt_" AND area IN_LIST KT_ENGINE_AREAS) OR (used MATCHES "^game_" AND area IN_LIST KT_GAME_AREAS))
        list(APPEND pending ${used})
      endif()
    endforeach()
  endwhile()
  set(areas)
  foreach(prefix IN ITEMS game kt)
    if(prefix STREQUAL "game")
      set(order ${KT_GAME_AREAS})
    else()
      set(order ${KT_ENGINE_AREAS})
    endif()
    list(REVERSE order)
    foreach(area IN LISTS order)
      if(${prefix}_${area} IN_LIST reached)
        list(APPEND areas ${prefix}_${area})
      endif()
    endforeach()
  endforeach()
  foreach(lib IN LISTS areas)
    target_link_libraries(${target} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${lib}>")
    set_property(TARGET ${target} PROPERTY LINK_LIBRARY_OVERRIDE_${lib} WHOLE_ARCHIVE)
  endforeach()
endfunction()

# Links the area libraries as one searched group, taking only the objects the target reaches,
# which keeps binaries that need no factory registered at start-up small. Some game areas still
# reach a higher one (scripts/layering_exceptions.txt), so every area library is in the group.
function(kt_link_areas_reached target)
  # The list of area libraries is gathered once, at the first target that asks.
  get_property(libs GLOBAL PROPERTY KOVA_AREA_LIBRARIES)
  if(NOT libs)
    foreach(dir runtime game)
      get_property(targets DIRECTORY ${PROJECT_SOURCE_DIR}/${dir} PROPERTY BUILDSYSTEM_TARGETS)
      foreach(t IN LISTS targets)
        get_target_property(type ${t} TYPE)
        if(type STREQUAL "STATIC_LIBRARY")
          list(APPEND libs ${t})
        endif()
      endforeach()
    endforeach()
    set_property(GLOBAL PROPERTY KOVA_AREA_LIBRARIES "${libs}")
  endif()
  target_link_libraries(${target} PRIVATE -Wl,--start-group ${ARGN} ${libs} -Wl,--end-group)
endfunction()

# Test sources are most of the compile time, and at -O0 they compile in about half of it; a
# test's run time goes into the library code it calls, which keeps the configuration's level.
# Test code shares one precompiled header of the standard and GoogleTest headers.
function(kt_compile_as_test target)
  target_compile_options(${target} PRIVATE -O0)
  if(NOT TARGET kt_test_headers)
    kt_add_precompiled_headers_target(kt_test_headers <gtest/gtest.h> <gmock/gmock.h>)
    target_link_libraries(kt_test_headers PRIVATE GTest::gtest GTest::gmock)
    target_compile_options(kt_test_headers PRIVATE -O0)
  endif()
  kt_reuse_precompiled_headers(${target} kt_test_headers)
endfunction()

# Gives the define NAME="PATH" only to the sources of a target that use it, by name or through a
# test header that does: a path differs from one work tree to the next, and on every source it
# would make a shared compiler cache miss on all of them.
function(kt_define_path target name path)
  get_property(headers GLOBAL PROPERTY KOVA_TEST_HEADERS)
  if(NOT headers)
    # Headers are not sources of a target: the test tree's are read once, at the first call.
    file(GLOB_RECURSE headers ${PROJECT_SOURCE_DIR}/tests/*.h ${PROJECT_SOURCE_DIR}/bench/*.h)
    set_property(GLOBAL PROPERTY KOVA_TEST_HEADERS "${headers}")
  endif()
  set(pattern "${name}")
  foreach(header IN LISTS headers)
    file(STRINGS "${header}" uses REGEX "${name}")
    if(uses)
      get_filename_component(base "${header}" NAME)
      string(REPLACE "." "\\." base "${base}")
      string(APPEND pattern "|[\"/]${base}\"")
    endif()
  endforeach()
  get_target_property(sources ${target} SOURCES)
  get_target_property(dir ${target} SOURCE_DIR)
  foreach(source IN LISTS sources)
    get_filename_component(file "${source}" ABSOLUTE BASE_DIR "${dir}")
    if(NOT EXISTS "${file}")
      continue()
    endif()
    file(STRINGS "${file}" uses REGEX "${pattern}")
    if(uses)
      set_property(SOURCE ${source} DIRECTORY ${dir} APPEND PROPERTY COMPILE_DEFINITIONS "${name}=\"${path}\"")
    endif()
  endforeach()
endfunction()

# One GoogleTest binary per area: kt_add_test_binary(kt_base_tests SOURCES ... AREAS kt_base LIBS ...)
function(kt_add_test_binary name)
  cmake_parse_arguments(ARG "" "" "SOURCES;AREAS;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  kt_link_areas(${name} ${ARG_AREAS})
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main GTest::gmock ${ARG_LIBS} Threads::Threads)
  kt_compile_as_test(${name})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  kt_define_path(${name} KOVA_SOURCE_DIR "${PROJECT_SOURCE_DIR}")
  kt_add_test_shards(${name} ${ARG_SOURCES})
endfunction()

# Tests per CTest shard of a GoogleTest binary: a process start of a sanitized test binary costs
# about as much as a typical test, so one process per test doubled the test run.
set(KT_TESTS_PER_SHARD 40)

# Runs a GoogleTest binary as a few CTest tests, NAME/shardI, each one process running every Nth
# test (GoogleTest's own sharding), so every test runs exactly once whatever the count. The shard
# count follows the tests declared in the sources, counted when CMake runs: a test added since
# only makes the shards a little longer.
function(kt_add_test_shards name)
  set(count 0)
  foreach(source IN LISTS ARGN)
    get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    file(STRINGS "${path}" lines REGEX "^[ \t]*(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)\\(")
    list(LENGTH lines n)
    math(EXPR count "${count} + ${n}")
  endforeach()
  math(EXPR shards "(${count} + ${KT_TESTS_PER_SHARD} - 1) / ${KT_TESTS_PER_SHARD}")
  if(shards LESS 1)
    set(shards 1)
  endif()
  math(EXPR last "${shards} - 1")
  foreach(index RANGE ${last})
    add_test(NAME ${name}/shard${index} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    # Each shard has a temporary folder of its own: tests that write a named file there would
    # otherwise meet the same file in a shard running beside them, or in another build's run.
    set(temp ${CMAKE_CURRENT_BINARY_DIR}/test_tmp/${name}_shard${index})
    file(MAKE_DIRECTORY ${temp})
    # The output names each test as it starts and, at its end, each one that failed.
    set_tests_properties(${name}/shard${index} PROPERTIES
      LABELS ${name}
      TIMEOUT 900
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${index};GTEST_COLOR=no;ASAN_OPTIONS=detect_leaks=1;UBSAN_OPTIONS=print_stacktrace=1;TEST_TMPDIR=${temp}")
  endforeach()
endfunction()

# kt_add_fuzz_target(name source AREAS ...): a libFuzzer target with its seed corpus in fuzz/corpus/<name>.
function(kt_add_fuzz_target name source)
  cmake_parse_arguments(ARG "" "" "AREAS;LIBS" ${ARGN})
  add_executable(fuzz_${name} ${source})
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  # A target calls its parser directly and needs no factory registered at start-up.
  kt_link_areas_reached(fuzz_${name} ${ARG_AREAS})
  target_link_libraries(fuzz_${name} PRIVATE ${ARG_LIBS} Threads::Threads)
endfunction()
