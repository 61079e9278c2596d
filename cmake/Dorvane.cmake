# Build conventions shared by every folder.

set(DORV_SANITIZE "" CACHE STRING "Build with sanitizers: address,undefined or thread")
option(DORV_FUZZ "Build the libFuzzer targets (needs clang)" OFF)
option(DORV_BENCH "Build the benchmarks" ON)

set(DORV_WARNINGS -Wall -Wextra -Wno-unused-parameter)

# ccache through cmake/ccache-launch.sh (its settings and why). The launcher is set here so that
# every build folder (normal, sanitizers, fuzzers) gets the same settings without any shell setup.
find_program(DORV_CCACHE ccache)
if(DORV_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(_launch sh ${CMAKE_SOURCE_DIR}/cmake/ccache-launch.sh ${CMAKE_SOURCE_DIR} --ccache ${DORV_CCACHE})
  set(CMAKE_C_COMPILER_LAUNCHER ${_launch})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${_launch})
endif()

# Line tables only by default: stacks keep their files and lines, and a file compiles in
# about 60% of the time -g takes. -DDORV_DEBUG_INFO=full gives debuggers the variables too.
set(DORV_DEBUG_INFO "lines" CACHE STRING "Debug information: lines (-g1) or full (-g)")
if(DORV_DEBUG_INFO STREQUAL "lines")
  foreach(lang C CXX)
    string(REGEX REPLACE "(^| )-g( |$)" "\\1-g1\\2" CMAKE_${lang}_FLAGS_RELWITHDEBINFO "${CMAKE_${lang}_FLAGS_RELWITHDEBINFO}")
    string(REGEX REPLACE "(^| )-g( |$)" "\\1-g1\\2" CMAKE_${lang}_FLAGS_DEBUG "${CMAKE_${lang}_FLAGS_DEBUG}")
  endforeach()
endif()

# A fast linker when one is installed: a hundred programs link the same large libraries.
find_program(DORV_MOLD mold)
find_program(DORV_LLD ld.lld)
if(DORV_MOLD)
  add_link_options(-fuse-ld=mold)
elseif(DORV_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# DORV_SANITIZER_RUN prefixes every run of a program we build (tests, and tools the build
# runs) with the sanitizers' options, so a sanitized tree works with no setup of the shell.
set(DORV_SANITIZER_RUN "")
if(DORV_SANITIZE)
  set(_supp ${CMAKE_SOURCE_DIR}/cmake/sanitizers)
  # -O1 -g1 (line tables) after the build type's -O2 -g: the stacks of a report keep their
  # files and lines, and the instrumented build compiles in about two thirds of the time.
  add_compile_options(-fsanitize=${DORV_SANITIZE} -fno-omit-frame-pointer -O1 -g1)
  # GCC links with --as-needed except when a sanitizer is on: every library named on a link line
  # would then be loaded by each test process (OpenCV's image codecs alone bring in GDAL and a
  # hundred more), and loading them under a sanitizer is most of a short case's time.
  add_link_options(-fsanitize=${DORV_SANITIZE} -Wl,--as-needed)
  if(DORV_SANITIZE MATCHES "undefined")
    # A finding fails the test instead of scrolling past.
    add_compile_options(-fno-sanitize-recover=undefined)
  endif()
  # The system's env rather than "cmake -E env": it runs before every case, and cmake takes
  # ten times as long to start.
  find_program(DORV_ENV_PROGRAM env REQUIRED)
  set(DORV_SANITIZER_RUN ${DORV_ENV_PROGRAM}
    "ASAN_OPTIONS=detect_leaks=1:strict_init_order=1:detect_stack_use_after_return=1"
    "LSAN_OPTIONS=suppressions=${_supp}/lsan.supp:print_suppressions=0"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
    # Without suppress_equal_addresses=0, ThreadSanitizer keeps every address range of a
    # suppressed report and scans that list under one lock at each new race: GStreamer's copies
    # of live video (invisible to it, so each picture's bytes look racy) then grow the list
    # picture by picture until a stream takes seconds per picture. Identical stacks are still
    # reported once.
    "TSAN_OPTIONS=suppressions=${_supp}/tsan.supp:second_deadlock_stack=1:print_suppressions=0:suppress_equal_addresses=0"
    # GLib's slice allocator hands out memory again without malloc and free, which the
    # sanitizers cannot follow; plain malloc lets them see every block's life.
    "G_SLICE=always-malloc")
endif()

# The fuzz build instruments everything a fuzzer drives (the libraries it links too), so
# coverage guides the search through them.
if(DORV_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address)
endif()

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(wxWidgets 3.2 REQUIRED COMPONENTS base core aui propgrid)
find_package(OpenCV REQUIRED COMPONENTS core imgproc imgcodecs)
find_package(OpenSSL REQUIRED)

# wxWidgets as imported targets: wx::base for non-GUI code, wx::gui for windows.
if(NOT TARGET wx::base)
  execute_process(COMMAND ${wxWidgets_CONFIG_EXECUTABLE} --cxxflags base
                  OUTPUT_VARIABLE _wxb_cflags OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(COMMAND ${wxWidgets_CONFIG_EXECUTABLE} --libs base
                  OUTPUT_VARIABLE _wxb_libs OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(COMMAND ${wxWidgets_CONFIG_EXECUTABLE} --cxxflags core,base,aui,propgrid
                  OUTPUT_VARIABLE _wxg_cflags OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(COMMAND ${wxWidgets_CONFIG_EXECUTABLE} --libs core,base,aui,propgrid
                  OUTPUT_VARIABLE _wxg_libs OUTPUT_STRIP_TRAILING_WHITESPACE)
  separate_arguments(_wxb_cflags UNIX_COMMAND "${_wxb_cflags}")
  # Non-GUI libraries are linked into the GUI program too: wxUSE_GUI=0 would reach the
  # program's own sources through them and break the GUI headers.
  list(REMOVE_ITEM _wxb_cflags "-DwxUSE_GUI=0")
  separate_arguments(_wxb_libs UNIX_COMMAND "${_wxb_libs}")
  separate_arguments(_wxg_cflags UNIX_COMMAND "${_wxg_cflags}")
  separate_arguments(_wxg_libs UNIX_COMMAND "${_wxg_libs}")
  add_library(wx::base INTERFACE IMPORTED GLOBAL)
  target_compile_options(wx::base INTERFACE ${_wxb_cflags})
  target_link_libraries(wx::base INTERFACE ${_wxb_libs})
  add_library(wx::gui INTERFACE IMPORTED GLOBAL)
  target_compile_options(wx::gui INTERFACE ${_wxg_cflags})
  target_link_libraries(wx::gui INTERFACE ${_wxg_libs})
endif()

# Flags every target of ours gets.
function(dorv_target_defaults target)
  target_compile_options(${target} PRIVATE ${DORV_WARNINGS})
  set_target_properties(${target} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
endfunction()

# A shared library of the program (libdorv_*.so in build/bin).
function(dorv_add_shared_library name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS;PUBLIC_LIBS;INCLUDES" ${ARGN})
  add_library(${name} SHARED ${A_SOURCES})
  dorv_target_defaults(${name})
  target_link_libraries(${name} PRIVATE ${A_LIBS} PUBLIC ${A_PUBLIC_LIBS})
  target_include_directories(${name} PUBLIC ${A_INCLUDES})
  set_target_properties(${name} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${DORV_BIN}
    BUILD_RPATH "\$ORIGIN")
endfunction()

# A plug-in: <Type>.so in build/bin/plugin/<kind>/ (DESTINATION overrides the folder,
# e.g. for LocalUplink.so beside the program). Only the factory is exported.
function(dorv_add_plugin type kind)
  cmake_parse_arguments(A "" "DESTINATION" "SOURCES;LIBS" ${ARGN})
  if(A_DESTINATION)
    set(outdir ${A_DESTINATION})
  else()
    set(outdir ${DORV_BIN}/plugin/${kind})
  endif()
  add_library(${type} MODULE ${A_SOURCES})
  dorv_target_defaults(${type})
  target_link_libraries(${type} PRIVATE dorv_api ${A_LIBS})
  file(RELATIVE_PATH rel ${outdir} ${DORV_BIN})
  if(rel STREQUAL "")
    set(rpath "\$ORIGIN")
  else()
    set(rpath "\$ORIGIN/${rel}")
  endif()
  set_target_properties(${type} PROPERTIES
    PREFIX ""
    OUTPUT_NAME ${type}
    LIBRARY_OUTPUT_DIRECTORY ${outdir}
    BUILD_RPATH "${rpath}"
    LINK_FLAGS "-Wl,--no-undefined")
endfunction()

# A GoogleTest program in build/tests-bin, its cases registered with CTest.
# Tests find the built program tree, the sources and ../shared through DorvTestPaths.h; the
# folders themselves are in one generated source, so that no test file holds them.
configure_file(${CMAKE_SOURCE_DIR}/cmake/templates/DorvTestPaths.cpp.in
  ${CMAKE_BINARY_DIR}/generated/testpaths/DorvTestPaths.cpp @ONLY)
# LABELS threads: the suite starts threads, sockets or processes; CI runs these under
# ThreadSanitizer. NO_LEAK_CHECK: the suite loads plug-ins, whose prototypes live as long
# as the process by design, so LeakSanitizer is off for it (and only for it).
# FIXTURES_REQUIRED: a CTest fixture (e.g. an npm install) that must run before its cases.
# OWN_DISPLAY: each case runs on a private Xvfb display (scripts/own-display.sh): for suites
# that show windows, click, type or look through the window tree, which cases running at the
# same time on one shared display would disturb.
#
# Test code is compiled at -O1 (the code under test keeps the build type's flags): the suites
# run as fast, and a test file compiles in half the time of -O2. Every test program reuses
# one precompiled header of GoogleTest and the standard library, built once with the flags
# the test programs have (GCC quietly skips it for a program whose flags differ).
function(dorv_test_flags target)
  dorv_target_defaults(${target})
  if(NOT TARGET dorv_test_paths)
    add_library(dorv_test_paths STATIC ${CMAKE_BINARY_DIR}/generated/testpaths/DorvTestPaths.cpp)
    dorv_target_defaults(dorv_test_paths)
    target_include_directories(dorv_test_paths PUBLIC ${CMAKE_SOURCE_DIR}/tests/support)
  endif()
  target_link_libraries(${target} PRIVATE GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads
    dorv_test_paths)
  if(NOT DORV_SANITIZE)
    target_compile_options(${target} PRIVATE -O1)
  endif()
endfunction()

function(dorv_test_pch)
  if(TARGET dorv_test_pch)
    return()
  endif()
  add_executable(dorv_test_pch ${CMAKE_SOURCE_DIR}/tests/support/PchOwner.cpp)
  dorv_test_flags(dorv_test_pch)
  # Most test programs use wx, so the header is made with its flags.
  target_link_libraries(dorv_test_pch PRIVATE wx::base)
  set_target_properties(dorv_test_pch PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/pch)
  target_precompile_headers(dorv_test_pch PRIVATE
    <gtest/gtest.h> <algorithm> <atomic> <chrono> <cstdint> <cstdio> <cstdlib> <filesystem>
    <fstream> <functional> <map> <memory> <mutex> <set> <sstream> <string> <thread> <vector>)
endfunction()

function(dorv_add_gtest name)
  cmake_parse_arguments(A "NO_LEAK_CHECK;OWN_DISPLAY" "TIMEOUT;RESOURCE_LOCK;FIXTURES_REQUIRED" "SOURCES;LIBS;LABELS;DEPENDS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  dorv_test_flags(${name})
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  dorv_test_pch()
  target_precompile_headers(${name} REUSE_FROM dorv_test_pch)
  set_target_properties(${name} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${DORV_TEST_BIN}
    BUILD_RPATH "${DORV_BIN}")
  if(A_DEPENDS)
    add_dependencies(${name} ${A_DEPENDS})
  endif()
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 300)
  endif()
  set(run "")
  if(DORV_SANITIZE)
    # Instrumented code runs several times slower.
    math(EXPR A_TIMEOUT "${A_TIMEOUT} * 3")
    set(run ${DORV_SANITIZER_RUN})
    if(A_NO_LEAK_CHECK)
      list(TRANSFORM run REPLACE "detect_leaks=1" "detect_leaks=0")
    endif()
  endif()
  if(A_OWN_DISPLAY)
    list(PREPEND run ${CMAKE_SOURCE_DIR}/scripts/own-display.sh)
  endif()
  if(run)
    # CTest runs each case (and the listing of cases) through this prefix.
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${run}")
  endif()
  set(_props TIMEOUT ${A_TIMEOUT})
  if(A_LABELS)
    list(APPEND _props LABELS "${A_LABELS}")
  endif()
  if(A_RESOURCE_LOCK)
    # Cases that hold a lock run one after another (the outage cases alone take four minutes
    # under ASan): started first, their chain does not trail behind the rest of the run (CTest
    # starts the dearest cases first).
    list(APPEND _props RESOURCE_LOCK ${A_RESOURCE_LOCK} COST 1000)
  endif()
  if(A_FIXTURES_REQUIRED)
    list(APPEND _props FIXTURES_REQUIRED ${A_FIXTURES_REQUIRED})
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    PROPERTIES ${_props})
  foreach(label ${A_LABELS})
    # dorv_tests_<label> builds just the suites of that label and what they load.
    if(NOT TARGET dorv_tests_${label})
      add_custom_target(dorv_tests_${label})
    endif()
    add_dependencies(dorv_tests_${label} ${name})
  endforeach()
endfunction()

# A libFuzzer target (clang only); run for a bounded time by scripts/run-fuzzers.sh.
function(dorv_add_fuzzer name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT DORV_FUZZ)
    return()
  endif()
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address -g)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  if(NOT TARGET dorv_fuzzers)
    add_custom_target(dorv_fuzzers)
  endif()
  add_dependencies(dorv_fuzzers ${name})
endfunction()
