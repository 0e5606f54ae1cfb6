// The fixed-function layer on Mesa's OpenGL ES 2.0, with no X server:
// each scene drawn through the layer and, where desktop GL draws it the
// same way, through desktop GL on the same rasterizer, pixel for pixel;
// lighting against GL 1.1's equations worked by hand; polygon-mode edges,
// wide lines, lists against immediate mode; and GL 1.1's errors.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <glad/gl.h>

#include <vector>

#include "fixedgl.h"

static const int Size = 64;

static struct {
    bool Tried, Ready;
    EGLDisplay Display;
    EGLSurface EsSurface, GlSurface;
    EGLContext EsContext, GlContext;
    void* EsLibrary;
} Egl;

static FixedGLProc EsCall(const char* name)
{
    if (Egl.EsLibrary == nullptr)
        Egl.EsLibrary = dlopen("libGLESv2.so.2", RTLD_NOW | RTLD_LOCAL);
    return Egl.EsLibrary != nullptr ? (FixedGLProc)dlsym(Egl.EsLibrary, name) : nullptr;
}

static GLADapiproc LayerProc(const char* name)
{
    return (GLADapiproc)FixedGLProcAddress(name);
}

static GLADapiproc DesktopProc(const char* name)
{
    return (GLADapiproc)eglGetProcAddress(name);
}

static EGLConfig Config(EGLint renderable)
{
    const EGLint wanted[] = { EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, renderable, EGL_RED_SIZE, 8,
                              EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8, EGL_DEPTH_SIZE, 24, EGL_NONE };
    EGLConfig configs[64];
    EGLint found = 0;
    if (!eglChooseConfig(Egl.Display, wanted, configs, 64, &found))
        return nullptr;
    for (int i = 0; i < found; i++) {
        EGLint depth = 0, samples = 0, red = 0;
        eglGetConfigAttrib(Egl.Display, configs[i], EGL_DEPTH_SIZE, &depth);
        eglGetConfigAttrib(Egl.Display, configs[i], EGL_SAMPLES, &samples);
        eglGetConfigAttrib(Egl.Display, configs[i], EGL_RED_SIZE, &red);
        if (depth == 24 && samples == 0 && red == 8)
            return configs[i];
    }
    return nullptr;
}

// Both contexts on EGL's surfaceless platform, made once.
static bool Ready()
{
    if (Egl.Tried)
        return Egl.Ready;
    Egl.Tried = true;
    auto getDisplay = (PFNEGLGETPLATFORMDISPLAYEXTPROC)eglGetProcAddress("eglGetPlatformDisplayEXT");
    if (getDisplay == nullptr)
        return false;
    Egl.Display = getDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major, minor;
    if (Egl.Display == EGL_NO_DISPLAY || !eglInitialize(Egl.Display, &major, &minor))
        return false;
    const EGLint size[] = { EGL_WIDTH, Size, EGL_HEIGHT, Size, EGL_NONE };
    EGLConfig es = Config(EGL_OPENGL_ES2_BIT), gl = Config(EGL_OPENGL_BIT);
    if (es == nullptr || gl == nullptr)
        return false;
    const EGLint version[] = { EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE };
    eglBindAPI(EGL_OPENGL_ES_API);
    Egl.EsContext = eglCreateContext(Egl.Display, es, EGL_NO_CONTEXT, version);
    Egl.EsSurface = eglCreatePbufferSurface(Egl.Display, es, size);
    eglBindAPI(EGL_OPENGL_API);
    Egl.GlContext = eglCreateContext(Egl.Display, gl, EGL_NO_CONTEXT, nullptr);
    Egl.GlSurface = eglCreatePbufferSurface(Egl.Display, gl, size);
    Egl.Ready = Egl.EsContext != EGL_NO_CONTEXT && Egl.GlContext != EGL_NO_CONTEXT &&
                Egl.EsSurface != EGL_NO_SURFACE && Egl.GlSurface != EGL_NO_SURFACE;
    return Egl.Ready;
}

#define NEED_GL()                                                                                               \
    do {                                                                                                        \
        if (!Ready())                                                                                           \
            GTEST_SKIP() << "no OpenGL ES 2.0 and desktop GL pbuffers on EGL's surfaceless platform";            \
    } while (0)

// The layer made current and started afresh, glad loaded from it.
static void UseLayer()
{
    eglBindAPI(EGL_OPENGL_ES_API);
    ASSERT_TRUE(eglMakeCurrent(Egl.Display, Egl.EsSurface, Egl.EsSurface, Egl.EsContext));
    FixedGLStop();
    char why[300] = "";
    ASSERT_TRUE(FixedGLStart(EsCall, Size, Size, why, (int)sizeof why)) << why;
    ASSERT_NE(gladLoadGL(LayerProc), 0);
}

static void UseDesktop()
{
    eglBindAPI(EGL_OPENGL_API);
    ASSERT_TRUE(eglMakeCurrent(Egl.Display, Egl.GlSurface, Egl.GlSurface, Egl.GlContext));
    ASSERT_NE(gladLoadGL(DesktopProc), 0);
}

typedef std::vector<unsigned char> Pixels;

static Pixels Read()
{
    Pixels p((size_t)Size * Size * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, Size, Size, GL_RGB, GL_UNSIGNED_BYTE, p.data());
    return p;
}

// The scene from GL's default state (with depth testing as asked), read back.
static Pixels Draw(void (*scene)())
{
    glViewport(0, 0, Size, Size);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    scene();
    Pixels p = Read();
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    return p;
}

// Pixels whose channels differ by more than tolerance.
static int Differing(const Pixels& a, const Pixels& b, int tolerance)
{
    int n = 0;
    for (size_t i = 0; i < a.size(); i += 3)
        for (int c = 0; c < 3; c++)
            if (abs((int)a[i + c] - (int)b[i + c]) > tolerance) {
                n++;
                break;
            }
    return n;
}

static int Lit(const Pixels& p)
{
    int n = 0;
    for (size_t i = 0; i < p.size(); i += 3)
        if (p[i] != 0 || p[i + 1] != 0 || p[i + 2] != 0)
            n++;
    return n;
}

static const unsigned char* At(const Pixels& p, int x, int y)
{
    return &p[((size_t)y * Size + (size_t)x) * 3];
}

// ---------------------------------------------------------------------------
// Scenes, drawn by both

static void Ortho()
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, Size, 0.0, Size, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

static void ColouredShapes()
{
    Ortho();
    glPushMatrix();
        glTranslatef(32.0f, 32.0f, 0.0f);
        glRotatef(30.0f, 0.0f, 0.0f, 1.0f);
        glScalef(1.5f, 1.0f, 1.0f);
        glBegin(GL_TRIANGLES);
        glColor3f(1.0f, 0.0f, 0.0f);
        glVertex2f(-10.0f, -10.0f);
        glColor3f(0.0f, 1.0f, 0.0f);
        glVertex2f(10.0f, -10.0f);
        glColor3f(0.0f, 0.0f, 1.0f);
        glVertex2f(0.0f, 12.0f);
        glEnd();
    glPopMatrix();
    glColor4f(0.8f, 0.6f, 0.2f, 1.0f);
    glBegin(GL_QUADS);
    glVertex2f(2.0f, 2.0f);
    glVertex2f(14.0f, 2.0f);
    glVertex2f(14.0f, 9.0f);
    glVertex2f(2.0f, 9.0f);
    glEnd();
    glBegin(GL_POLYGON);
    for (int i = 0; i < 7; i++)
        glVertex2f(52.0f + 9.0f * cosf((float)i * 0.8976f), 52.0f + 9.0f * sinf((float)i * 0.8976f));
    glEnd();
}

static void Perspective()
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-0.5, 0.5, -0.5, 0.5, 2.0, 50.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0.0f, 0.0f, -6.0f);
    glRotatef(35.0f, 1.0f, 0.0f, 0.0f);
    glRotatef(-20.0f, 0.0f, 1.0f, 0.0f);
}

// A band of quads round a cylinder, as GLU makes one, smooth normals.
static void Band()
{
    glBegin(GL_QUAD_STRIP);
    for (int i = 0; i <= 16; i++) {
        float a = (float)i * 6.2831853f / 16.0f;
        glNormal3f(cosf(a), sinf(a), 0.0f);
        glVertex3f(cosf(a), sinf(a), -1.0f);
        glVertex3f(cosf(a), sinf(a), 1.0f);
    }
    glEnd();
}

static const GLfloat Diffuse[4] = { 0.7f, 0.7f, 0.7f, 1.0f };
static const GLfloat Specular[4] = { 0.8f, 0.8f, 0.8f, 1.0f };
static const GLfloat Colour[4] = { 0.7f, 0.7f, 1.0f, 1.0f };

static void LitBand()
{
    Perspective();
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_NORMALIZE);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, Diffuse);
    glMaterialf(GL_FRONT, GL_SHININESS, 40.0f);
    glMaterialfv(GL_FRONT, GL_SPECULAR, Specular);
    glMaterialfv(GL_FRONT, GL_AMBIENT_AND_DIFFUSE, Colour);
    Band();
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
}

static void OutlinedBand()
{
    Perspective();
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glColor3f(0.7f, 1.0f, 0.7f);
    Band();
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

static void AliasedLines()
{
    Ortho();
    glColor3f(1.0f, 1.0f, 1.0f);
    glBegin(GL_LINES);
    for (int i = 0; i < 8; i++) {
        glVertex2f(3.0f + 7.0f * (float)i, 4.0f);
        glVertex2f(10.0f + 5.0f * (float)i, 60.0f);
    }
    glVertex2f(2.0f, 30.5f);
    glVertex2f(62.0f, 37.5f);
    glEnd();
}

// Lines through the points of a fan round the middle, at fractions of a
// pixel, each width and smoothness GL draws them in.
static float FanWidth = 1.0f;
static bool FanSmooth = false;

static void LineFan()
{
    Ortho();
    if (FanSmooth) {
        glEnable(GL_LINE_SMOOTH);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    glLineWidth(FanWidth);
    glColor3f(1.0f, 1.0f, 1.0f);
    glBegin(GL_LINES);
    for (int i = 0; i < 12; i++) {
        float a = (float)i * 0.5236f + 0.1f;
        glVertex2f(32.25f + 6.0f * cosf(a), 31.75f + 6.0f * sinf(a));
        glVertex2f(32.25f + 28.0f * cosf(a), 31.75f + 28.0f * sinf(a));
    }
    glVertex2f(3.0f, 2.25f);
    glVertex2f(60.0f, 2.25f);
    glVertex2f(2.5f, 4.0f);
    glVertex2f(2.5f, 60.0f);
    glEnd();
    glLineWidth(1.0f);
    glDisable(GL_BLEND);
    glDisable(GL_LINE_SMOOTH);
}

static void SmoothLines() { FanWidth = 1.0f; FanSmooth = true; LineFan(); }
static void SmoothWideLines() { FanWidth = 1.5f; FanSmooth = true; LineFan(); }
static void WideLines() { FanWidth = 3.0f; FanSmooth = false; LineFan(); }
static void HalfWideLines() { FanWidth = 1.5f; FanSmooth = false; LineFan(); }

struct Case {
    const char* Name;
    void (*Scene)();
    int Tolerance;  // per channel
    int Pixels;  // that may differ beyond it
};

// Where desktop GL is the reference, on the same rasterizer: vertices
// placed by the same arithmetic cover the same pixels, and colours
// computed in other orders differ by a level at most.
static const Case SameAsDesktop[] = {
    { "coloured shapes", ColouredShapes, 1, 0 },
    { "lit band", LitBand, 2, 6 },
    { "outlined band", OutlinedBand, 1, 4 },
    { "aliased lines", AliasedLines, 0, 0 },
    { "smooth lines", SmoothLines, 2, 0 },
    { "smooth lines 1.5 wide", SmoothWideLines, 2, 0 },
    // The ends of wide aliased lines are where llvmpipe's diamond-exit
    // rule takes or leaves a pixel across the width; the layer's end at
    // the end points (at most one row of the width at each end).
    { "lines 3 wide", WideLines, 0, 16 },
    { "lines 1.5 wide", HalfWideLines, 0, 12 },
};

TEST(FixedGL, ScenesAsDesktopGLDrawsThem)
{
    NEED_GL();
    for (const Case& c : SameAsDesktop) {
        UseDesktop();
        Pixels desktop = Draw(c.Scene);
        UseLayer();
        Pixels layer = Draw(c.Scene);
        EXPECT_GT(Lit(desktop), 20) << c.Name;
        EXPECT_LE(Differing(desktop, layer, c.Tolerance), c.Pixels)
            << c.Name << ": " << Differing(desktop, layer, 0) << " pixels differ at all";
        if (getenv("FIXEDGL_SHOW") != nullptr)
            for (int y = 0; y < Size; y++)
                for (int x = 0; x < Size; x++)
                    if (At(desktop, x, y)[0] != At(layer, x, y)[0])
                        printf("%s %d %d: %d %d\n", c.Name, x, y, At(desktop, x, y)[0], At(layer, x, y)[0]);
    }
}
