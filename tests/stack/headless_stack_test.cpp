// The headless GLUT stand-in on the real GL with no X server: GLUT's
// options taken out of argv, the window's size and first events, its
// clock, its framebuffer, freeglut's 8x13 glyphs under the caller's own
// pixel-store state, and the asks it refuses. Its frames against the
// window's are the validation's agreement test.
#include <gtest/gtest.h>

#include <string.h>
#include <time.h>

#include <EGL/egl.h>
#include <GL/freeglut.h>

#include <string>

// Drives a GLUT implementation the way an application would and checks it through GLUT's own
// answers, GL queries, pixels read back and counters. glutInit runs once in the process, while the
// fixture makes a window for each test and then fills one table of GL entry points through which
// the tests call GL. GLUT callbacks carry no user data, so they report through file-level
// counters, which are zeroed before each test. Tear-down removes the window and the callbacks, so
// one test's handlers do not run in the next.
typedef void(APIENTRYP ClearColorProc)(GLfloat, GLfloat, GLfloat, GLfloat);
typedef void(APIENTRYP ClearProc)(GLbitfield);
typedef void(APIENTRYP GetIntegervProc)(GLenum, GLint*);
typedef void(APIENTRYP GetFloatvProc)(GLenum, GLfloat*);
typedef void(APIENTRYP PixelStoreiProc)(GLenum, GLint);
typedef void(APIENTRYP WindowPos2iProc)(GLint, GLint);
typedef void(APIENTRYP ReadPixelsProc)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*);

static struct {
    ClearColorProc ClearColor;
    ClearProc Clear;
    GetIntegervProc GetIntegerv;
    GetFloatvProc GetFloatv;
    PixelStoreiProc PixelStorei;
    WindowPos2iProc WindowPos2i;
    ReadPixelsProc ReadPixels;
} Gl;

static int Reshapes = 0, Shown = 0, Displays = 0, Idles = 0;
static int ReshapeWidth = 0, ReshapeHeight = 0;

static void CountReshape(int width, int height)
{
    Reshapes++;
    ReshapeWidth = width;
    ReshapeHeight = height;
}

static void CountVisibility(int state)
{
    // Only the change to visible is counted, so a notice of any other state leaves Shown alone.
    if (state == GLUT_VISIBLE)
        Shown++;
}

static void CountDisplay()
{
    Displays++;
}

static int ArgcLeft = 0;
// Eight slots hold the six words and the closing null. The array outlives InitOnce so that a test
// can look at what glutInit left in it.
static char* ArgvLeft[8];

// GLUT is started once a process, with options it must take out.
static void InitOnce()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // The words are static and writable because glutInit takes non-const strings and ArgvLeft
    // keeps pointing at them afterwards. The longest, "headless_tests", needs 15 of the 16 bytes
    // with its terminator.
    static char words[][16] = { "headless_tests", "-display", ":77", "-geometry", "640x480+5+6", "kept" };
    for (int i = 0; i < 6; i++)
        ArgvLeft[i] = words[i];
    ArgvLeft[6] = nullptr;
    ArgcLeft = 6;
    glutInit(&ArgcLeft, ArgvLeft);
}

class Headless : public testing::Test {
protected:
    void SetUp() override
    {
        InitOnce();
        glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
        // The window comes before the lookups and any GL call, since GL calls need the current
        // context that comes with it.
        Window = glutCreateWindow("headless");
        Gl.ClearColor = (ClearColorProc)glutGetProcAddress("glClearColor");
        Gl.Clear = (ClearProc)glutGetProcAddress("glClear");
        Gl.GetIntegerv = (GetIntegervProc)glutGetProcAddress("glGetIntegerv");
        Gl.GetFloatv = (GetFloatvProc)glutGetProcAddress("glGetFloatv");
        Gl.PixelStorei = (PixelStoreiProc)glutGetProcAddress("glPixelStorei");
        Gl.WindowPos2i = (WindowPos2iProc)glutGetProcAddress("glWindowPos2i");
        Gl.ReadPixels = (ReadPixelsProc)glutGetProcAddress("glReadPixels");
        Reshapes = Shown = Displays = Idles = 0;
    }
    void TearDown() override
    {
        // A width of 0 means that the test has already destroyed its window, so it is not
        // destroyed a second time.
        if (glutGet(GLUT_WINDOW_WIDTH) != 0)
            glutDestroyWindow(Window);
        glutReshapeFunc(nullptr);
        glutVisibilityFunc(nullptr);
        glutDisplayFunc(nullptr);
        glutIdleFunc(nullptr);
    }
    int Window = 0;
};

TEST_F(Headless, TakesGlutsOptionsAndSizesTheWindowByGeometry)
{
    // Six words went in, and two options with their values came out, leaving two. The closing null
    // has to move down with them, to index 2.
    ASSERT_EQ(ArgcLeft, 2);
    EXPECT_STREQ(ArgvLeft[0], "headless_tests");
    EXPECT_STREQ(ArgvLeft[1], "kept");
    EXPECT_EQ(ArgvLeft[2], nullptr);
    // IdleThreeTimes destroys window 1 by number, so it relies on this numbering too.
    EXPECT_EQ(Window, 1);
    EXPECT_EQ(glutGet(GLUT_WINDOW_WIDTH), 640);
    EXPECT_EQ(glutGet(GLUT_WINDOW_HEIGHT), 480);
    EXPECT_EQ(glutGet(GLUT_WINDOW_DEPTH_SIZE), 24);
    // The depths are asked of GL as well, so they describe the framebuffer actually bound and not
    // just what GLUT reports.
    GLint bits[4] = { 0, 0, 0, 0 };
    Gl.GetIntegerv(GL_RED_BITS, &bits[0]);
    Gl.GetIntegerv(GL_GREEN_BITS, &bits[1]);
    Gl.GetIntegerv(GL_BLUE_BITS, &bits[2]);
    Gl.GetIntegerv(GL_DEPTH_BITS, &bits[3]);
    EXPECT_EQ(bits[0], 8);
    EXPECT_EQ(bits[1], 8);
    EXPECT_EQ(bits[2], 8);
    EXPECT_EQ(bits[3], 24);
}

TEST_F(Headless, DeliversSizeShowingAndFirstDisplayOnceThenEachRedisplay)
{
    glutReshapeFunc(CountReshape);
    glutVisibilityFunc(CountVisibility);
    glutDisplayFunc(CountDisplay);
    glutMainLoopEvent();
    EXPECT_EQ(Reshapes, 1);
    EXPECT_EQ(ReshapeWidth, 640);
    EXPECT_EQ(ReshapeHeight, 480);
    EXPECT_EQ(Shown, 1);
    EXPECT_EQ(Displays, 1);
    glutMainLoopEvent();
    // Each counter stood at 1 and none can go down, so a sum of 3 proves that no callback ran
    // again.
    EXPECT_EQ(Reshapes + Shown + Displays, 3) << "nothing new was due";
    glutPostRedisplay();
    glutPostRedisplay();
    glutMainLoopEvent();
    EXPECT_EQ(Displays, 2) << "two asks before one look are one display";
}

static void IdleThreeTimes()
{
    // The window goes during the third call, so a final count of exactly 3 shows that the loop
    // makes no further idle call without a window. The number is literal because a plain callback
    // cannot see the fixture's Window.
    if (++Idles == 3)
        glutDestroyWindow(1);
}

TEST_F(Headless, MainLoopRunsWhileThereIsSomethingToDo)
{
    glutDisplayFunc(CountDisplay);
    glutMainLoop();  // the first display, then nothing can come
    EXPECT_EQ(Displays, 1);
    glutIdleFunc(IdleThreeTimes);
    glutMainLoop();  // ends with the window
    EXPECT_EQ(Idles, 3);
    EXPECT_EQ(glutGet(GLUT_WINDOW_WIDTH), 0);
}

static long long MonotonicMs()
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The division drops the part of a millisecond, so 2 s and 345678901 ns give 2345. This is why
    // the comparisons of elapsed time allow 1 ms either way.
    return (long long)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

TEST_F(Headless, ElapsedTimeFollowsTheMonotonicClock)
{
    // Each reading of GLUT's count is bracketed by two of the clock's.
    long long before0 = MonotonicMs();
    int t0 = glutGet(GLUT_ELAPSED_TIME);
    long long after0 = MonotonicMs();
    while (MonotonicMs() < after0 + 50) {
    }
    long long before1 = MonotonicMs();
    int t1 = glutGet(GLUT_ELAPSED_TIME);
    long long after1 = MonotonicMs();
    EXPECT_GE(t0, 0);
    // The true span lies between before1 - after0 and after1 - before0. With clock readings of
    // 100, 101, 151 and 152, GLUT's difference must be from 49 to 53.
    EXPECT_GE(t1 - t0, before1 - after0 - 1);
    EXPECT_LE(t1 - t0, after1 - before0 + 1);
}

TEST_F(Headless, DrawsIntoItsFramebufferAndReadsBack)
{
    GLint drawn = 0;
    Gl.GetIntegerv(GL_DRAW_BUFFER, &drawn);
    Gl.ClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    Gl.Clear(GL_COLOR_BUFFER_BIT);
    glutSwapBuffers();  // leaves the frame in place
    // The starting values differ from the expected 0, 0, 255 in every channel, so a read that
    // writes nothing fails.
    unsigned char rgb[3] = { 1, 2, 3 };
    Gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    // The last pixel of a 640x480 frame, so the clear must have reached the far corner.
    Gl.ReadPixels(639, 479, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    EXPECT_EQ(rgb[0], 0);
    EXPECT_EQ(rgb[1], 0);
    EXPECT_EQ(rgb[2], 255);
}

// The misc-fixed 8x13 'F' as X draws it, top row first: two empty rows
// above it, three of descent below, 8 pixels wide, origin 3 rows up. Not
// symmetric, so a glyph read with the wrong bit order shows.
static const char* const LetterF[14] = {
    "........", "........", ".######.", ".#......", ".#......", ".#......", ".####...",
    ".#......", ".#......", ".#......", ".#......", "........", "........", "........",
};

TEST_F(Headless, DrawsFreeglutsGlyphsUnderItsOwnPixelStoreState)
{
    // The caller's state is one freeglut's glyphs would come out wrong in.
    Gl.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // Reading the lowest bit first would mirror the F, the skipped row would shift it, and an
    // alignment of 4 would step four bytes for each one-byte row.
    Gl.PixelStorei(GL_UNPACK_LSB_FIRST, GL_TRUE);
    Gl.PixelStorei(GL_UNPACK_SKIP_ROWS, 1);
    Gl.ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    Gl.Clear(GL_COLOR_BUFFER_BIT);
    // Sets the raster position straight in window pixels, untouched by the matrices.
    Gl.WindowPos2i(20, 30);
    glutBitmapCharacter(GLUT_BITMAP_8_BY_13, 'F');
    GLfloat raster[4] = { 0, 0, 0, 0 };
    Gl.GetFloatv(GL_CURRENT_RASTER_POSITION, raster);
    EXPECT_EQ(raster[0], 28.0f) << "the raster position moves on by the glyph's width";
    EXPECT_EQ(raster[1], 30.0f);

    // The block read spans x 16 to 31 and y 25 to 44, while the glyph's cell spans 20 to 27 and 27
    // to 40. Stray pixels in the margin around the cell therefore count as wrong too.
    unsigned char rgb[16 * 20 * 3];
    Gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    Gl.ReadPixels(16, 25, 16, 20, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    int wrong = 0;
    for (int y = 0; y < 20; y++)
        for (int x = 0; x < 16; x++) {
            // Window (16 + x, 25 + y); the glyph's bottom row is at 30 - 3.
            int row = 13 - (25 + y - 27), column = 16 + x - 20;
            // GL's rows run upward and LetterF's downward: y = 2 is window row 27 and LetterF row
            // 13, y = 15 is window row 40 and LetterF row 0. The range tests come first to keep
            // the index inside the table.
            bool on = row >= 0 && row < 14 && column >= 0 && column < 8 && LetterF[row][column] == '#';
            bool lit = rgb[(y * 16 + x) * 3] > 128;
            if (on != lit)
                wrong++;
        }
    EXPECT_EQ(wrong, 0);

    // Drawing the glyph must leave the caller's three settings as they were.
    GLint alignment = 0, lsbFirst = 0, skipRows = 0;
    Gl.GetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    Gl.GetIntegerv(GL_UNPACK_LSB_FIRST, &lsbFirst);
    Gl.GetIntegerv(GL_UNPACK_SKIP_ROWS, &skipRows);
    EXPECT_EQ(alignment, 4);
    EXPECT_EQ(lsbFirst, GL_TRUE);
    EXPECT_EQ(skipRows, 1);
    Gl.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
    Gl.PixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
    Gl.PixelStorei(GL_UNPACK_SKIP_ROWS, 0);
}

TEST_F(Headless, AWindowDestroyedCanBeMadeAgain)
{
    glutDestroyWindow(Window);
    EXPECT_EQ(glutGet(GLUT_WINDOW_WIDTH), 0);
    // The new number goes back into Window so that tear-down destroys this window. The size comes
    // out at 640 again although glutInit is not run again, and the entry points fetched under the
    // first window are used on the second.
    Window = glutCreateWindow("again");
    EXPECT_EQ(glutGet(GLUT_WINDOW_WIDTH), 640);
    Gl.ClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    Gl.Clear(GL_COLOR_BUFFER_BIT);
    unsigned char rgb[3] = { 0, 0, 0 };
    Gl.ReadPixels(0, 0, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    EXPECT_EQ(rgb[0], 255);
}

TEST_F(Headless, RefusesWhatItCannotDoClearly)
{
    // An unknown query is reported and answered with -1 while the process goes on, unlike the
    // refusals below, which end it with status 1.
    testing::internal::CaptureStderr();
    EXPECT_EQ(glutGet(0x7777), -1);
    std::string told = testing::internal::GetCapturedStderr();
    EXPECT_NE(told.find("glutGet(0x7777) is not supported"), std::string::npos) << told;

    // EXPECT_EXIT runs its statement in a child process, so this process keeps its window for the
    // later checks.
    EXPECT_EXIT(glutCreateWindow("second"), testing::ExitedWithCode(1), "one window at a time");
    // The child destroys its window first, or the one-window refusal would come before the display
    // mode is looked at. The mode is 0x02 for double, 0x10 for depth and 0x20 for stencil, with
    // RGB adding 0: 0x32.
    EXPECT_EXIT(
        {
            glutDestroyWindow(Window);
            glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH | GLUT_STENCIL);
            glutCreateWindow("stencil");
        },
        testing::ExitedWithCode(1), "display mode 0x32 asks for more");
    EXPECT_EXIT(
        {
            glutDestroyWindow(Window);
            glutPostRedisplay();
        },
        testing::ExitedWithCode(1), "glutPostRedisplay with no window");
}

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // In this style each death test's child starts the test binary afresh instead of continuing
    // from a bare fork, so it makes its own GLUT start and window. Set after InitGoogleTest, it
    // overrides the command line.
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    return RUN_ALL_TESTS();
}
