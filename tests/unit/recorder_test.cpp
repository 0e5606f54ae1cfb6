// The recording layer itself: an entry point the program loads but the
// recorder does not have fails the test that calls it, by name, instead of
// ending the tier on a null pointer.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "recorder.h"

using rec::R;

TEST(Recorder, ACallItLacksFailsTheTestByName)
{
    rec::Reset();
    // GL 1.0 calls the program never makes, so the recorder has none.
    EXPECT_NONFATAL_FAILURE(glAccum(GL_LOAD, 1.0f), "The program called glAccum,");
    EXPECT_NONFATAL_FAILURE(glClearAccum(0, 0, 0, 0), "The program called glClearAccum,");
    // The same stand-in after a fresh load, and an integer result of 0.
    rec::Reset();
    GLboolean resident = GL_TRUE;
    EXPECT_NONFATAL_FAILURE(resident = glIsTexture(1), "The program called glIsTexture,");
    EXPECT_EQ(GL_FALSE, resident);
    EXPECT_EQ((std::vector<std::string>{ "glIsTexture" }), R.log);
}
