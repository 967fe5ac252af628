// A test program whose tests fail on purpose, started by the GUI support test
// to see that a failed test leaves a screenshot named after it and a passed
// one leaves none but the one it saves by name. Not run by ctest itself.
#include <gtest/gtest.h>

#include "tests/common/gui_support.h"

namespace {

const bool kGuiSupport = InstallGuiTestSupport();

TEST(Shots, Fails) { ADD_FAILURE() << "meant to fail"; }
TEST(Shots, Passes) {}
TEST(Shots, PassesWithANamedShot) { SaveNamedScreenshot("Wizard/Welcome: 96 dpi"); }

class Numbered : public testing::TestWithParam<int> {};
TEST_P(Numbered, Fails) { ADD_FAILURE() << "meant to fail with " << GetParam(); }
INSTANTIATE_TEST_SUITE_P(Each, Numbered, testing::Values(7));

}  // namespace
