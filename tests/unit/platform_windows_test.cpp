// Windows: the GL entry points as the demo takes them from a loader that
// answers as some drivers' wglGetProcAddress does, 1, 2, 3 or -1 for a
// function it lacks. The recording GLUT stands in for that loader.
#include <gtest/gtest.h>

#include <math.h>
#include <stdint.h>

#include <algorithm>

#include "app.h"
#include "platform.h"
#include "program.h"
#include "recorder.h"

using rec::R;

// The values Windows drivers are known to give for a missing function.
static const intptr_t NoFunction[] = { 1, 2, 3, -1 };

TEST(EntryPointsWindows, ADriversMarkForAMissingFunctionIsNone)
{
    for (intptr_t answer : NoFunction) {
        SCOPED_TRACE(answer);
        rec::Reset();
        R.procAnswers["glWindowPos2iARB"] = answer;
        EXPECT_EQ(nullptr, GLEntryPoint("glWindowPos2iARB"));
    }
    rec::Reset();
    R.procAnswers["glWindowPos2iARB"] = 0;
    EXPECT_EQ(nullptr, GLEntryPoint("glWindowPos2iARB"));
    // Any other answer is an entry point, taken as it comes: 4 is no mark.
    R.procAnswers["glWindowPos2iARB"] = 4;
    EXPECT_EQ((GLADapiproc)(intptr_t)4, GLEntryPoint("glWindowPos2iARB"));
    R.procAnswers.erase("glWindowPos2iARB");
    EXPECT_NE(nullptr, GLEntryPoint("glWindowPos2iARB"));
}

TEST(EntryPointsWindows, TheDemoDrawsItsTextWithoutAnEntryPointMarkedMissing)
{
    // A driver of GL 2.1 that lists the extension, yet whose loader marks
    // both names of the window-position call missing: the text is placed by
    // the matrices, and the marked pointer is never called (it would crash).
    for (intptr_t answer : NoFunction) {
        SCOPED_TRACE(answer);
        rec::Reset();
        R.procAnswers["glWindowPos2iARB"] = answer;
        R.procAnswers["glWindowPos2i"] = answer;
        glad_glWindowPos2iARB = nullptr;  // as before the program's one load
        EnterScratchDirectory(true);
        RunStartUp();
        ASSERT_EQ(nullptr, glad_glWindowPos2iARB);
        ReshapeHandler(800, 500);
        R.log.clear();
        DisplayHandler();
        ASSERT_EQ(1u, R.text.size());
        EXPECT_TRUE(R.text[0].valid);
        EXPECT_EQ(10.0, floor(R.text[0].x));
        EXPECT_EQ(10.0, floor(R.text[0].y));
        EXPECT_EQ(1, (int)std::count(R.log.begin(), R.log.end(), "glRasterPos2f"));
        EXPECT_EQ(0, (int)std::count(R.log.begin(), R.log.end(), "glWindowPos2i"));
    }
}
