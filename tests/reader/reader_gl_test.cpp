// LoadRGBMipmaps against the real GL and GLU, in a GLUT window on a
// private Xvfb: the whole chain of levels is built into the bound texture,
// level 0 holds the file's pixels, and the loader leaves unpack state alone.
#include "platform.h"
#include "readtex.h"
#include "sgibytes.h"
#include "xvfb.h"

#include <GL/freeglut.h>
#include <GL/glu.h>
#include <gtest/gtest.h>
#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// GCC announces AddressSanitizer with a predefined macro and Clang through __has_feature; both end
// in this one switch.
#define READER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define READER_ASAN 1
#endif
#endif
#ifdef READER_ASAN
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// The GL driver keeps what it allocates for the window and context until
// the process ends; those are not the reader's leaks.
void IgnoreLeaksFromHere(bool ignore)
{
#ifdef READER_ASAN
    // LeakSanitizer counts disables for the calling thread, so each call with true needs its match
    // with false, or leaks in the tests themselves would go unreported too.
    if (ignore)
        __lsan_disable();
    else
        __lsan_enable();
#else
    (void)ignore;
#endif
}

// One window and GL context serve the whole suite, so GL state a test changes carries over to the
// next; the scratch folder and the bound texture are made anew for each test.
class ReaderGL : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // A failed start returns here, before GLUT looks for a display.
        ASSERT_TRUE(StartPrivateXvfb());
        IgnoreLeaksFromHere(true);
        int argc = 1;
        char name[] = "reader_gl_tests";
        // glutInit may rewrite argc and argv, hence a writable name and a null-terminated array.
        char* argv[] = {name, nullptr};
        glutInit(&argc, argv);
        glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE);
        glutInitWindowSize(64, 64);
        glutCreateWindow("reader");
        // Loading GL's entry points needs a current context, so it has to follow the window's
        // creation.
        gladLoadGL(GLEntryPoint);
        IgnoreLeaksFromHere(false);
    }
    void SetUp() override
    {
        dir = MakeScratchDir();
        glGenTextures(1, &texture);
        // The loader builds into whatever texture is bound, so this binding decides where its
        // levels go.
        glBindTexture(GL_TEXTURE_2D, texture);
    }
    void TearDown() override
    {
        glDeleteTextures(1, &texture);
        RemoveScratchDir(dir);
    }
    std::string dir;
    GLuint texture = 0;
};

// A width x height picture in z channels with samples that differ per
// pixel and channel, as the file's planes and as interleaved pixels.
void Picture(int width, int height, int z, Bytes* planes, Bytes* pixels)
{
    planes->assign((size_t)width * height * z, 0);
    pixels->assign((size_t)width * height * z, 0);
    for (int c = 0; c < z; c++)
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++) {
                // The cast keeps the sum modulo 256: x = 15, y = 7, c = 3 gives 195 + 203 + 213 =
                // 611, stored as 99.
                unsigned char v = (unsigned char)(x * 13 + y * 29 + c * 71);
                (*planes)[((size_t)c * height + y) * width + x] = v;
                (*pixels)[((size_t)y * width + x) * z + c] = v;
            }
}

TEST_F(ReaderGL, BuildsTheFullMipmapChainOfTheFile)
{
    for (int z : {3, 4}) {
        SCOPED_TRACE(z);
        SgiHeader h;
        h.sizeX = 16, h.sizeY = 8, h.sizeZ = (uint16_t)z;
        Bytes planes, pixels;
        Picture(16, 8, z, &planes, &pixels);
        std::string path = WriteFile(dir, "chain.rgb", PlainFile(h, planes));
        GLint internal = z == 4 ? GL_RGBA8 : GL_RGB8;
        ASSERT_TRUE(LoadRGBMipmaps(path.c_str(), internal));

        // Each side halves down to 1 and stays there: the height reaches 1 at level 3, the width
        // only at level 4.
        const int widths[] = {16, 8, 4, 2, 1};
        const int heights[] = {8, 4, 2, 1, 1};
        for (int level = 0; level < 5; level++) {
            GLint w = 0, hh = 0;
            glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w);
            glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &hh);
            EXPECT_EQ(w, widths[level]) << "level " << level;
            EXPECT_EQ(hh, heights[level]) << "level " << level;
        }
        // Starting from -1 shows that the 0 was written by GL.
        GLint past = -1;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 5, GL_TEXTURE_WIDTH, &past);
        EXPECT_EQ(past, 0) << "no level past 1 by 1";

        Bytes level0(pixels.size(), 0);
        // Rows are packed without padding, since level0 has room for the samples alone.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, z == 4 ? GL_RGBA : GL_RGB, GL_UNSIGNED_BYTE, level0.data());
        EXPECT_EQ(level0, pixels);
    }
}

TEST_F(ReaderGL, ToTargetReportsTheSizeAndLeavesUnpackStateAlone)
{
    SgiHeader h;
    h.sizeX = 4, h.sizeY = 2, h.sizeZ = 3;
    Bytes planes, pixels;
    Picture(4, 2, 3, &planes, &pixels);
    std::string path = WriteFile(dir, "small.rgb", PlainFile(h, planes));
    // 2 is neither GL's default of 4 nor the 1 of tight packing, so a loader that set either and
    // left it would show.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
    GLint w = -1, hh = -1;
    ASSERT_TRUE(LoadRGBMipmapsToTarget(path.c_str(), GL_TEXTURE_2D, GL_RGB8, &w, &hh));
    EXPECT_EQ(w, 4);
    EXPECT_EQ(hh, 2);
    GLint alignment = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    EXPECT_EQ(alignment, 2);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ((GLuint)bound, texture) << "the loader binds no texture of its own";
    // Back to GL's default for the tests that share this context.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

TEST_F(ReaderGL, UnreadableFileBuildsNothing)
{
    // With the folder missing, the reader also tries the bare file name in the current directory,
    // so no file of that name may exist there.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(LoadRGBMipmaps((dir + "/none/no-such-image.rgb").c_str(), GL_RGB));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, dir + "/none/no-such-image.rgb: No such file or directory\nFile not found\n");
    // A level that was never defined reports a width of 0.
    GLint w = -1;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    EXPECT_EQ(w, 0);
}

}  // namespace
