// Where a test finds the built program tree, the sources and ../shared. The folders are
// compiled into one generated source of each build folder (DorvTestPaths.cpp), not into the
// test files: a test file then compiles the same in any clone, and its object is shared
// through ccache.
#pragma once

#include <string>

namespace dorvtest {
const std::string& BuildDir();     // the build folder
const std::string& BinDir();       // the program tree: build/bin
const std::string& SourceDir();    // the repository
const std::string& SharedDir();    // ../shared beside it
const std::string& TestBinDir();   // build/tests-bin
const std::string& FakesDir();     // the fake plug-ins: <dir>/plugin/<kind>/Fake<Kind>.so
} // namespace dorvtest

#define DORV_BUILD_DIR (::dorvtest::BuildDir())
#define DORV_BIN_DIR (::dorvtest::BinDir())
#define DORV_SOURCE_DIR (::dorvtest::SourceDir())
#define DORV_SHARED_DIR (::dorvtest::SharedDir())
#define DORV_TEST_BIN_DIR (::dorvtest::TestBinDir())
#define DORV_FAKES_DIR (::dorvtest::FakesDir())
