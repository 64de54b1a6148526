#pragma once
// Where a test or benchmark program finds the checkout, its test data, the folder for rendered images and the program
// it starts. The build defines these in a small generated file of each program's own (cmake/GridloomBuild.cmake), so
// that the programs' sources name no absolute path and compile to the same objects in any checkout. Included into
// every source of those programs by the build.
#include <string>

namespace gridloom::build_paths {
const char* sourceDir();
const char* testData();       // the test folder's data/
const char* testArtifacts();  // rendered images left for a reviewer
const char* program();        // the program the tests or the benchmark start, if any
}  // namespace gridloom::build_paths

#define GRIDLOOM_SOURCE_DIR (::gridloom::build_paths::sourceDir())
#define GRIDLOOM_TEST_DATA (::gridloom::build_paths::testData())
#define GRIDLOOM_TEST_ARTIFACTS (::gridloom::build_paths::testArtifacts())
#define GRIDLOOM_PHONE_SIM_PROGRAM (::gridloom::build_paths::program())
#define GRIDLOOM_APP_PATH (::gridloom::build_paths::program())
#define GRIDLOOM_MCP_PATH (::gridloom::build_paths::program())
#define GRIDLOOM_PHONE_SIM_SCENARIOS (std::string(::gridloom::build_paths::sourceDir()) + "/tools/phone-sim/scenarios")
#define GRIDLOOM_SAMPLE_LAYOUT (std::string(::gridloom::build_paths::sourceDir()) + "/Gridloom/resources/sample-layout.json")
