// The stack tier's main: each test process gets its own virtual X server,
// except when GoogleTest only lists the tests (at build time, no display).
#include <gtest/gtest.h>
#include <string.h>

#include "frameharness.h"
#include "xvfb.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (!testing::GTEST_FLAG(list_tests) && !StartPrivateXvfb())
        return 1;
    int status = RUN_ALL_TESTS();
    StopFrameHarness();  // the window and lists of a run that started the program
    return status;
}
