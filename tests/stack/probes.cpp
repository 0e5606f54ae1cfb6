// The stack tier's window, frame capture and probes.
#include "probes.h"

#include <dlfcn.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "glinc.h"
#include "parts.h"
#include "trackball.h"

const RGB Background = { 76, 76, 76 };  // the clear colour 0.3

bool IsBackground(const RGB& c)
{
    return abs(c[0] - 76) <= 3 && abs(c[1] - 76) <= 3 && abs(c[2] - 76) <= 3;
}

static bool Visible = false;

static void VisibilityHandler(int state)
{
    if (state == GLUT_VISIBLE)
        Visible = true;
}

static void StartOnce()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    static char name[] = "engine";
    static char geometryFlag[] = "-geometry";
    static char geometry[] = "800x500+0+0";
    static char* argv[] = { name, geometryFlag, geometry, nullptr };
    int argc = 3;
    StartUp(&argc, argv);
    glutVisibilityFunc(VisibilityHandler);
    for (int i = 0; i < 200 && !Visible; i++) {
        glutMainLoopEvent();
        usleep(10000);
    }
    // let the first reshape and expose arrive
    for (int i = 0; i < 10; i++) {
        glutMainLoopEvent();
        usleep(5000);
    }
    ASSERT_TRUE(Visible) << "the window was never shown";
}

void Stack::SetUp()
{
    StartOnce();
    if (AppState.UseDisplayLists)
        ToggleDisplayLists();
    while (AppState.RenderStyle != 0)
        NextRenderStyle();
    glLineWidth(1.0f);
    ReshapeHandler(800, 500);
    const AppStateRecord initial;
    AppState.ShowBox = initial.ShowBox;
    AppState.ShowInfo = initial.ShowInfo;
    AppState.ShowBlock = initial.ShowBlock;
    AppState.ViewQuat = initial.ViewQuat;
    AppState.ViewDistance = initial.ViewDistance;
    AppState.EngineIndex = initial.EngineIndex;
    AppState.CrankAngle = initial.CrankAngle;
}

RGB Picture::At(int x, int y) const
{
    size_t i = ((size_t)y * (size_t)width + (size_t)x) * 3;
    return { rgb[i], rgb[i + 1], rgb[i + 2] };
}

// The back buffer is defined only until the swap, so the frame is read
// right there: this stands in for GLUT's swap (our code calls it, the
// linker finds this one first), reads, then swaps for real.
static Picture* Capture = nullptr;

extern "C" void glutSwapBuffers()
{
    if (Capture != nullptr) {
        Picture& p = *Capture;
        p.width = AppState.WindowWidth;
        p.height = AppState.WindowHeight;
        p.rgb.assign((size_t)p.width * (size_t)p.height * 3, 0);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, p.width, p.height, GL_RGB, GL_UNSIGNED_BYTE, p.rgb.data());
    }
    static void (*realSwap)() = (void (*)())dlsym(RTLD_NEXT, "glutSwapBuffers");
    if (realSwap != nullptr)
        realSwap();
}

Picture DrawFrame()
{
    Picture p;
    Capture = &p;
    DisplayHandler();
    Capture = nullptr;
    return p;
}

static std::array<double, 2> Project(const double model[16])
{
    double projection[16];
    GLint viewport[4];
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    double x, y, z;
    gluProject(0, 0, 0, model, projection, viewport, &x, &y, &z);
    return { x, y };
}

// The chain the frame applies, built on GL's own matrix stack.
static void LoadScene()
{
    float view[16];
    QuatToMatrix(view, AppState.ViewQuat);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glTranslatef(0.0f, 0.0f, -AppState.ViewDistance);
    glMultMatrixf(view);
    glTranslatef(0.0f, -0.75f, 0.0f);
}

static std::array<double, 2> ProjectHere(double x, double y, double z)
{
    glTranslated(x, y, z);
    double model[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, model);
    glPopMatrix();
    return Project(model);
}

std::array<double, 2> SceneToWindow(double x, double y, double z)
{
    LoadScene();
    return ProjectHere(x, y, z);
}

std::array<double, 2> EngineToWindow(double x, double y, double z)
{
    const Engine* eng = &Engines[AppState.EngineIndex];
    LoadScene();
    glRotatef((float)(eng->BankAngle * 0.5), 0.0f, 0.0f, 1.0f);
    glTranslatef(0.0f, 0.0f, CrankshaftLength(eng) * -0.5f);
    return ProjectHere(x, y, z);
}

RGB Colour(float r, float g, float b)
{
    return { (int)lround(r * 255), (int)lround(g * 255), (int)lround(b * 255) };
}

testing::AssertionResult ProbeRGB(const Picture& p, int x, int y, const RGB& want, int tolerance)
{
    if (!p.Inside(x, y))
        return testing::AssertionFailure() << "probe (" << x << ", " << y << ") lies outside the window";
    RGB got = p.At(x, y);
    for (int c = 0; c < 3; c++)
        if (abs(got[c] - want[c]) > tolerance)
            return testing::AssertionFailure() << "at (" << x << ", " << y << ") expected (" << want[0] << ", "
                                               << want[1] << ", " << want[2] << ") observed (" << got[0] << ", "
                                               << got[1] << ", " << got[2] << ")";
    return testing::AssertionSuccess();
}

testing::AssertionResult ProbeAt(const Picture& p, const std::array<double, 2>& at, const RGB& want, int tolerance)
{
    return ProbeRGB(p, (int)floor(at[0]), (int)floor(at[1]), want, tolerance);
}

int CountNear(const Picture& p, int x, int y, int r, const RGB& c, int tolerance)
{
    int n = 0;
    for (int j = y - r; j <= y + r; j++)
        for (int i = x - r; i <= x + r; i++) {
            if (!p.Inside(i, j))
                continue;
            RGB got = p.At(i, j);
            if (abs(got[0] - c[0]) <= tolerance && abs(got[1] - c[1]) <= tolerance && abs(got[2] - c[2]) <= tolerance)
                n++;
        }
    return n;
}

int CountDifferent(const Picture& a, const Picture& b, int tolerance)
{
    if (a.width != b.width || a.height != b.height)
        return a.width * a.height;
    int n = 0;
    for (size_t i = 0; i < a.rgb.size(); i += 3)
        for (int c = 0; c < 3; c++)
            if (abs(a.rgb[i + c] - b.rgb[i + c]) > tolerance) {
                n++;
                break;
            }
    return n;
}

void SavePicture(const Picture& p, const std::string& path)
{
    std::string ppm = path + ".ppm";
    FILE* f = fopen(ppm.c_str(), "wb");
    if (f == nullptr)
        return;
    fprintf(f, "P6\n%d %d\n255\n", p.width, p.height);
    for (int y = p.height - 1; y >= 0; y--)
        fwrite(&p.rgb[(size_t)y * (size_t)p.width * 3], 1, (size_t)p.width * 3, f);
    fclose(f);
    std::string command = "convert '" + ppm + "' '" + path + "' && rm -f '" + ppm + "'";
    if (system(command.c_str()) != 0)
        fprintf(stderr, "could not convert %s\n", ppm.c_str());
}
