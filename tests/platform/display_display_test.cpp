// The end of the process with windows open: the window system shuts itself
// down at exit without touching what is already gone.
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/window_test_util.h"

namespace {

// A process that ends through exit() while its window is open (as the
// program does when something ends it from deep inside) runs the window
// system's exit handler after none of the tables it walks.
TEST(DisplayDeathTest, ExitWithAWindowOpenEndsWithTheExitCode) {
    // A fresh process: the tables must be made by this run, as in the program.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            if (!StartTestVideo()) std::exit(2);
            if (CreateTestWindow(L"ExitTest", 0, 0, 0, 200, 150) == nullptr) std::exit(2);
            std::exit(3);
        },
        ::testing::ExitedWithCode(3), "");
}

}  // namespace
