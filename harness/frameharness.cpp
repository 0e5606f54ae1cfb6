// The frame harness (frameharness.h). Its programs are linked with
// --wrap=glutSwapBuffers, so the demo's swap comes here first with either
// GLUT underneath: the back buffer (or the headless framebuffer) is
// defined only until the swap, and some drivers show nothing to
// screenshots, so the frame is read right there.
#include "frameharness.h"

#include <stdio.h>
#include <unistd.h>

#include <chrono>

#include "app.h"

// GL 1.3's name, which a 1.1 loader does not define.
#ifndef GL_MULTISAMPLE
#define GL_MULTISAMPLE 0x809D
#endif

static unsigned char* Capture = nullptr;  // CaptureWidth x CaptureHeight x 3 while a frame is drawn
static int CaptureWidth = 0, CaptureHeight = 0;
static bool Captured = false;
static bool Visible = false;
static bool Started = false;

extern "C" void __real_glutSwapBuffers();

extern "C" void __wrap_glutSwapBuffers()
{
    if (Capture != nullptr) {
        // Wherever the frame went: GL_BACK in a double-buffered window,
        // the colour attachment of the headless framebuffer.
        GLint drawn = GL_BACK;
        glGetIntegerv(GL_DRAW_BUFFER, &drawn);
        glReadBuffer((GLenum)drawn);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, CaptureWidth, CaptureHeight, GL_RGB, GL_UNSIGNED_BYTE, Capture);
        Captured = true;
    }
    __real_glutSwapBuffers();
}

// The standard library's monotonic clock, which every platform has
// (MinGW's C library has no clock_gettime of its own).
static double WallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

static void VisibilityHandler(int state)
{
    if (state == GLUT_VISIBLE)
        Visible = true;
}

static bool Drawable(int width, int height)
{
    return Visible && glutGet(GLUT_WINDOW_WIDTH) >= width && glutGet(GLUT_WINDOW_HEIGHT) >= height;
}

bool StartFrameHarness(int* argc, char** argv, int width, int height, double seconds)
{
    StartUp(argc, argv);
    Started = true;
    glutVisibilityFunc(VisibilityHandler);
    // However slowly a loaded machine maps the window; 10 ms between two
    // looks at GLUT's events.
    double deadline = WallSeconds() + seconds;
    while (!Drawable(width, height) && WallSeconds() < deadline) {
        glutMainLoopEvent();
        if (!Drawable(width, height))
            usleep(10000);
    }
    if (!Visible) {
        fprintf(stderr, "frame harness: the window was never shown\n");
        StopFrameHarness();
        return false;
    }
    if (!Drawable(width, height)) {
        fprintf(stderr, "frame harness: the window is %dx%d, not %dx%d (a window manager resized it?)\n",
                glutGet(GLUT_WINDOW_WIDTH), glutGet(GLUT_WINDOW_HEIGHT), width, height);
        StopFrameHarness();
        return false;
    }
    glutMainLoopEvent();  // the first reshape and expose
    return true;
}

bool DrawAndReadFrame(unsigned char* rgb, int width, int height)
{
    Capture = rgb;
    CaptureWidth = width;
    CaptureHeight = height;
    Captured = false;
    DisplayHandler();
    Capture = nullptr;
    return Captured;
}

bool DrawAndReadParts(unsigned char* rgb, int width, int height, const unsigned char (*colours)[3])
{
    GLfloat clear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    // Smooth lines unblended would write their whole fringe in the part's
    // colour; aliased, a line marks the pixels it covers most.
    glDisable(GL_LINE_SMOOTH);
    // In a framebuffer of several samples (a user may force one), each
    // pixel whole in one part's colour, as a single sample draws it: a
    // pixel an edge crosses would be a mixture, the colour of no part.
    glDisable(GL_MULTISAMPLE);
    const unsigned char* background = colours[PartBackground];
    glClearColor(background[0] / 255.0f, background[1] / 255.0f, background[2] / 255.0f, 0.0f);
    // The rates as the frame had them: the line reads 0 again, and no
    // console report falls between the two.
    const AppStateRecord rates = AppState;
    AppState.InfoTime = -1.0;
    AppState.InfoFrames = 0;
    AppState.ReportTime = glutGet(GLUT_ELAPSED_TIME);
    AppState.ReportFrames = 0;

    FlatPartColours = colours;
    bool drawn = DrawAndReadFrame(rgb, width, height);
    FlatPartColours = nullptr;

    AppState.InfoTime = rates.InfoTime;
    AppState.InfoFrames = rates.InfoFrames;
    AppState.InfoFps = rates.InfoFps;
    AppState.ReportTime = rates.ReportTime;
    AppState.ReportFrames = rates.ReportFrames;
    glClearColor(clear[0], clear[1], clear[2], clear[3]);
    glPopAttrib();
    return drawn;
}

void StopFrameHarness()
{
    if (!Started)
        return;
    Started = false;
    if (AppState.UseDisplayLists)
        ToggleDisplayLists();
    glutDestroyWindow(AppState.WindowId);
}
