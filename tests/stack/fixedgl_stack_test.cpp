// The fixed-function layer on Mesa's OpenGL ES 2.0, with no X server:
// each scene drawn through the layer and, where desktop GL draws it the
// same way, through desktop GL on the same rasterizer, pixel for pixel;
// lighting against GL 1.1's equations worked by hand; polygon-mode edges,
// wide lines, lists against immediate mode; and GL 1.1's errors.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <glad/gl.h>

#include <string>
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

// Where the first few pixels beyond tolerance are: x, y, expected
// (desktop GL's), observed (the layer's).
static std::string FirstDifferences(const Pixels& expected, const Pixels& observed, int tolerance)
{
    std::string text;
    int shown = 0;
    for (size_t i = 0; i < expected.size() && shown < 6; i += 3) {
        bool differs = false;
        for (int c = 0; c < 3; c++)
            differs = differs || abs((int)expected[i + c] - (int)observed[i + c]) > tolerance;
        if (!differs)
            continue;
        char line[96];
        snprintf(line, sizeof line, " (%d, %d): %d %d %d, not %d %d %d", (int)(i / 3 % Size), (int)(i / 3 / Size),
                 observed[i], observed[i + 1], observed[i + 2], expected[i], expected[i + 1], expected[i + 2]);
        text += line;
        shown++;
    }
    return text;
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

// Outlines of smooth lines meeting at the corners, depth-tested: where
// two edges meet, the first drawn wins, so the edges must come in the
// order llvmpipe draws them.
static void SmoothOutlines()
{
    Ortho();
    glEnable(GL_DEPTH_TEST);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glEnable(GL_LINE_SMOOTH);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glLineWidth(1.5f);
    static const float c[6][3] = { { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 }, { 1, 1, 0 }, { 0, 1, 1 }, { 1, 0, 1 } };
    glBegin(GL_QUADS);
    glColor3fv(c[0]); glVertex2f(4.3f, 4.6f);
    glColor3fv(c[1]); glVertex2f(26.2f, 5.1f);
    glColor3fv(c[2]); glVertex2f(27.4f, 27.3f);
    glColor3fv(c[3]); glVertex2f(5.1f, 26.6f);
    glEnd();
    glBegin(GL_QUAD_STRIP);
    for (int i = 0; i < 4; i++) {
        glColor3fv(c[i % 6]); glVertex2f(34.3f + 8.1f * i, 4.4f + (float)i);
        glColor3fv(c[(i + 3) % 6]); glVertex2f(34.6f + 8.2f * i, 20.7f);
    }
    glEnd();
    glBegin(GL_POLYGON);
    for (int i = 0; i < 6; i++) {
        glColor3fv(c[i]);
        glVertex2f(16.5f + 11.0f * cosf((float)i * 1.0472f + 0.2f), 46.5f + 11.0f * sinf((float)i * 1.0472f + 0.2f));
    }
    glEnd();
    glBegin(GL_TRIANGLES);
    glColor3fv(c[0]); glVertex2f(36.3f, 30.2f);
    glColor3fv(c[1]); glVertex2f(60.1f, 34.4f);
    glColor3fv(c[2]); glVertex2f(44.7f, 58.9f);
    glEnd();
    glDisable(GL_BLEND);
    glDisable(GL_LINE_SMOOTH);
    glLineWidth(1.0f);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glDisable(GL_DEPTH_TEST);
}


// The band outlined in smooth lines under the perspective projection,
// with no depth test (which of two lines at the same depth passes is the
// rounding's: a few pixels of their sides).
static void PerspectiveSmoothBand()
{
    Perspective();
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glEnable(GL_LINE_SMOOTH);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glLineWidth(1.5f);
    glColor3f(1.0f, 0.5f, 0.5f);
    Band();
    glDisable(GL_BLEND);
    glDisable(GL_LINE_SMOOTH);
    glLineWidth(1.0f);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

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
    { "smooth outlines meeting", SmoothOutlines, 0, 0 },
    { "smooth outlines in perspective", PerspectiveSmoothBand, 0, 0 },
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
            << c.Name << ": " << Differing(desktop, layer, 0) << " pixels differ at all;"
            << FirstDifferences(desktop, layer, c.Tolerance);
    }
}

// A bitmap of two glyphs' worth of rows, at the window position and at a
// raster position carried through the matrices.
static const GLubyte Glyph[13] = { 0x00, 0x18, 0x3c, 0x66, 0xc3, 0xff, 0xc3, 0xc3, 0x66, 0x3c, 0x18, 0x81, 0xff };

static void Bitmaps()
{
    Ortho();
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glColor3f(1.0f, 0.5f, 0.25f);
    glWindowPos2iARB(5, 7);
    for (int i = 0; i < 4; i++)
        glBitmap(8, 13, 0.0f, 2.0f, 9.0f, 0.0f, Glyph);
    glColor3f(0.25f, 1.0f, 0.5f);
    glPushMatrix();
        glTranslatef(10.0f, 30.0f, 0.0f);
        glRasterPos2f(3.0f, 4.0f);
    glPopMatrix();
    glBitmap(8, 13, 1.0f, 0.0f, 8.0f, 1.0f, Glyph);
    glBitmap(8, 13, 1.0f, 0.0f, 8.0f, 1.0f, Glyph);
}

TEST(FixedGL, BitmapsAsDesktopGLDrawsThem)
{
    NEED_GL();
    UseDesktop();
    Pixels desktop = Draw(Bitmaps);
    UseLayer();
    Pixels layer = Draw(Bitmaps);
    EXPECT_GT(Lit(desktop), 100);
    EXPECT_EQ(Differing(desktop, layer, 0), 0);
}

// ---------------------------------------------------------------------------
// Lighting by GL 1.1's equations, worked here for one vertex

struct LightCase {
    const char* Name;
    float LightPosition[4];  // given under LightRotation (degrees about x)
    float LightRotation;
    float Normal[3];
    float Attenuation[2];  // constant, linear
    float Specular;  // the material's, and the light's is 1
    bool Local;  // viewer
};

// The colour GL 1.1 gives a vertex at eye (0, 0, -1) with the demo's
// material and light: emission 0, ambient and diffuse (0.7, 0.7, 1),
// light diffuse 0.7, light ambient 0, model ambient 0.2, shininess 40.
static void Expected(const LightCase& c, double out[3])
{
    const double material[3] = { 0.7, 0.7, 1.0 };
    double a = c.LightRotation * M_PI / 180.0;
    double p[4] = { c.LightPosition[0], c.LightPosition[1] * cos(a) - c.LightPosition[2] * sin(a),
                    c.LightPosition[1] * sin(a) + c.LightPosition[2] * cos(a), c.LightPosition[3] };
    double v[3] = { 0.0, 0.0, -1.0 };
    double l[3], d = 1.0;
    if (p[3] != 0.0) {
        for (int i = 0; i < 3; i++)
            l[i] = p[i] / p[3] - v[i];
        d = sqrt(l[0] * l[0] + l[1] * l[1] + l[2] * l[2]);
    } else {
        for (int i = 0; i < 3; i++)
            l[i] = p[i];
        d = sqrt(l[0] * l[0] + l[1] * l[1] + l[2] * l[2]);
    }
    for (double& x : l)
        x /= d;
    double att = p[3] != 0.0 ? 1.0 / (c.Attenuation[0] + c.Attenuation[1] * d) : 1.0;
    double nl = c.Normal[0] * l[0] + c.Normal[1] * l[1] + c.Normal[2] * l[2];
    double eye[3] = { 0.0, 0.0, 1.0 };
    if (c.Local)
        for (int i = 0; i < 3; i++)
            eye[i] = -v[i];
    double h[3] = { l[0] + eye[0], l[1] + eye[1], l[2] + eye[2] };
    double hl = sqrt(h[0] * h[0] + h[1] * h[1] + h[2] * h[2]);
    double nh = (c.Normal[0] * h[0] + c.Normal[1] * h[1] + c.Normal[2] * h[2]) / hl;
    double highlight = nl > 0.0 && nh > 0.0 ? pow(nh, 40.0) * c.Specular : 0.0;
    for (int i = 0; i < 3; i++) {
        double colour = material[i] * 0.2 + att * ((nl > 0.0 ? nl : 0.0) * material[i] * 0.7 + highlight);
        out[i] = colour > 1.0 ? 1.0 : colour;
    }
}

static const LightCase LightCases[] = {
    { "directional, at the normal", { 0.0f, 0.0f, 1.0f, 0.0f }, 0.0f, { 0.0f, 0.0f, 1.0f }, { 1, 0 }, 0.0f, false },
    { "directional, slanted", { 0.0f, 0.6f, 0.8f, 0.0f }, 0.0f, { 0.0f, 0.0f, 1.0f }, { 1, 0 }, 0.5f, false },
    { "set under a turned modelview", { 0.0f, 0.6f, 0.8f, 0.0f }, 50.0f, { 0.0f, 0.0f, 1.0f }, { 1, 0 }, 0.5f, false },
    { "slanted normal", { 0.0f, 0.0f, 1.0f, 0.0f }, 0.0f, { 0.6f, 0.0f, 0.8f }, { 1, 0 }, 0.3f, false },
    { "from behind", { 0.0f, 0.0f, -1.0f, 0.0f }, 0.0f, { 0.0f, 0.0f, 1.0f }, { 1, 0 }, 0.8f, false },
    { "positional, attenuated", { 0.0f, 1.0f, 1.0f, 1.0f }, 0.0f, { 0.0f, 0.0f, 1.0f }, { 1.0f, 0.5f }, 0.5f, false },
    { "local viewer", { 0.0f, 0.6f, 0.8f, 0.0f }, 0.0f, { 0.6f, 0.0f, 0.8f }, { 1, 0 }, 0.8f, true },
};

static const LightCase* CurrentLight = nullptr;

// A quad a pixel and a half across about eye (0, 0, -1), every vertex
// with the case's normal: each is lit as the vertex worked above.
static void LitPoint()
{
    const LightCase& c = *CurrentLight;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1.0, 1.0, -1.0, 1.0, 0.5, 2.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glPushMatrix();
        glRotatef(c.LightRotation, 1.0f, 0.0f, 0.0f);
        glLightfv(GL_LIGHT0, GL_POSITION, c.LightPosition);
    glPopMatrix();
    const GLfloat diffuse[4] = { 0.7f, 0.7f, 0.7f, 1.0f };
    const GLfloat colour[4] = { 0.7f, 0.7f, 1.0f, 1.0f };
    const GLfloat specular[4] = { c.Specular, c.Specular, c.Specular, 1.0f };
    glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    glLightf(GL_LIGHT0, GL_CONSTANT_ATTENUATION, c.Attenuation[0]);
    glLightf(GL_LIGHT0, GL_LINEAR_ATTENUATION, c.Attenuation[1]);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, c.Local ? 1 : 0);
    glMaterialfv(GL_FRONT, GL_AMBIENT_AND_DIFFUSE, colour);
    glMaterialfv(GL_FRONT, GL_SPECULAR, specular);
    glMaterialf(GL_FRONT, GL_SHININESS, 40.0f);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    float e = 1.5f / Size;
    glBegin(GL_QUADS);
    glNormal3fv(c.Normal);
    glVertex3f(-e, -e, -1.0f);
    glVertex3f(e, -e, -1.0f);
    glVertex3f(e, e, -1.0f);
    glVertex3f(-e, e, -1.0f);
    glEnd();
    glDisable(GL_LIGHTING);
}

TEST(FixedGL, LightingByGLsEquations)
{
    NEED_GL();
    for (const LightCase& c : LightCases) {
        double expected[3];
        Expected(c, expected);
        CurrentLight = &c;
        UseLayer();
        Pixels layer = Draw(LitPoint);
        const unsigned char* p = At(layer, Size / 2, Size / 2);
        for (int i = 0; i < 3; i++)
            EXPECT_NEAR(p[i], expected[i] * 255.0, 1.5) << c.Name << ", channel " << i;
        UseDesktop();
        Pixels desktop = Draw(LitPoint);
        for (int i = 0; i < 3; i++)
            EXPECT_NEAR(At(desktop, Size / 2, Size / 2)[i], expected[i] * 255.0, 1.5) << c.Name << " on desktop GL";
    }
}

// ---------------------------------------------------------------------------
// Sphere maps: the texture coordinates GL 1.1 makes from the eye-space
// position and normal pick the texel worked here.

static GLuint Stripes = 0;
static float SphereNormal[3] = { 0.0f, 0.0f, 1.0f };

static void SphereMapped()
{
    // Eight stripes along s, each its own colour.
    static const GLubyte texels[8][3] = { { 255, 0, 0 }, { 0, 255, 0 }, { 0, 0, 255 }, { 255, 255, 0 },
                                          { 255, 0, 255 }, { 0, 255, 255 }, { 128, 64, 32 }, { 32, 64, 128 } };
    glGenTextures(1, &Stripes);
    glBindTexture(GL_TEXTURE_2D, Stripes);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 8, 1, 0, GL_RGB, GL_UNSIGNED_BYTE, texels);
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
    glEnable(GL_TEXTURE_2D);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1.0, 1.0, -1.0, 1.0, 0.5, 2.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glColor3f(1.0f, 1.0f, 1.0f);
    float e = 1.5f / Size;
    glBegin(GL_QUADS);
    glNormal3fv(SphereNormal);
    glVertex3f(-e, -e, -1.0f);
    glVertex3f(e, -e, -1.0f);
    glVertex3f(e, e, -1.0f);
    glVertex3f(-e, e, -1.0f);
    glEnd();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glDeleteTextures(1, &Stripes);
}

TEST(FixedGL, SphereMapCoordinates)
{
    NEED_GL();
    static const GLubyte texels[8][3] = { { 255, 0, 0 }, { 0, 255, 0 }, { 0, 0, 255 }, { 255, 255, 0 },
                                          { 255, 0, 255 }, { 0, 255, 255 }, { 128, 64, 32 }, { 32, 64, 128 } };
    // Normals turned about y by these angles: the vertex at (0, 0, -1)
    // is seen along u = (0, 0, -1); r = u - 2 n (n.u); m = 2 |r + (0, 0, 1)|;
    // s = r.x / m + 1/2.
    for (double degrees : { 0.0, 10.0, 25.0, 40.0, -20.0, -35.0 }) {
        double a = degrees * M_PI / 180.0;
        SphereNormal[0] = (float)sin(a);
        SphereNormal[1] = 0.0f;
        SphereNormal[2] = (float)cos(a);
        double n[3] = { sin(a), 0.0, cos(a) }, u[3] = { 0.0, 0.0, -1.0 };
        double nu = n[2] * u[2];
        double r[3] = { u[0] - 2.0 * n[0] * nu, u[1] - 2.0 * n[1] * nu, u[2] - 2.0 * n[2] * nu };
        double m = 2.0 * sqrt(r[0] * r[0] + r[1] * r[1] + (r[2] + 1.0) * (r[2] + 1.0));
        double s = r[0] / m + 0.5;
        int texel = (int)floor(s * 8.0);
        ASSERT_GE(texel, 0);
        ASSERT_LT(texel, 8);
        ASSERT_GT(fabs(s * 8.0 - floor(s * 8.0) - 0.5), 0.05) << "the case lies at a texel's edge";
        UseLayer();
        Pixels layer = Draw(SphereMapped);
        const unsigned char* p = At(layer, Size / 2, Size / 2);
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(p[i], texels[texel][i]) << degrees << " degrees, s " << s << ", channel " << i;
    }
}

// ---------------------------------------------------------------------------
// Polygon mode: each polygon's own edges, after its face is decided

static GLenum OutlineCull = 0;

static void Outlines()
{
    Ortho();
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    if (OutlineCull != 0) {
        glEnable(GL_CULL_FACE);
        glCullFace(OutlineCull);
    }
    glColor3f(1.0f, 1.0f, 1.0f);
    // a counter-clockwise quad (front) and a clockwise one (back)
    glBegin(GL_QUADS);
    glVertex2f(4.5f, 4.5f);
    glVertex2f(28.5f, 4.5f);
    glVertex2f(28.5f, 28.5f);
    glVertex2f(4.5f, 28.5f);
    glVertex2f(36.5f, 4.5f);
    glVertex2f(36.5f, 28.5f);
    glVertex2f(60.5f, 28.5f);
    glVertex2f(60.5f, 4.5f);
    glEnd();
    // a hexagon, front
    glBegin(GL_POLYGON);
    for (int i = 0; i < 6; i++)
        glVertex2f(32.5f + 12.0f * cosf((float)i * 1.0472f), 46.5f + 12.0f * sinf((float)i * 1.0472f));
    glEnd();
    glDisable(GL_CULL_FACE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

TEST(FixedGL, PolygonModeOutlinesEachPolygonAfterItsFace)
{
    NEED_GL();
    for (GLenum cull : { 0u, (unsigned)GL_BACK, (unsigned)GL_FRONT }) {
        OutlineCull = cull;
        UseLayer();
        Pixels layer = Draw(Outlines);
        UseDesktop();
        Pixels desktop = Draw(Outlines);
        EXPECT_EQ(Differing(desktop, layer, 0), 0) << "culling " << cull;
        // No diagonal: the middles of the quads and of the hexagon are empty.
        EXPECT_EQ(At(layer, 16, 16)[0], 0);
        EXPECT_EQ(At(layer, 48, 16)[0], 0);
        EXPECT_EQ(At(layer, 32, 46)[0], 0);
        // The faces culled are not outlined: the left edge of each quad.
        bool front = At(layer, 4, 16)[0] != 0, back = At(layer, 36, 16)[0] != 0;
        EXPECT_EQ(front, cull != GL_FRONT) << "culling " << cull;
        EXPECT_EQ(back, cull != GL_BACK) << "culling " << cull;
    }
}

// ---------------------------------------------------------------------------
// Display lists replay what immediate mode draws

static GLuint ListName = 0;
static bool FromList = false;

static void ListGeometry()
{
    // A colour and a normal given before the vertices; the second strip
    // takes the current colour where the list is called.
    glColor3f(0.2f, 0.9f, 0.4f);
    glBegin(GL_QUAD_STRIP);
    for (int i = 0; i <= 6; i++) {
        glVertex2f(4.0f + 8.0f * (float)i, 4.0f);
        glVertex2f(4.0f + 8.0f * (float)i, 16.0f + (float)(i % 2));
    }
    glEnd();
    glPushMatrix();
        glTranslatef(0.0f, 20.0f, 0.0f);
        glRotatef(10.0f, 0.0f, 0.0f, 1.0f);
        glBegin(GL_TRIANGLES);
        glColor3f(1.0f, 0.0f, 0.0f);
        glVertex2f(20.0f, 4.0f);
        glColor3f(0.0f, 0.0f, 1.0f);
        glVertex2f(50.0f, 8.0f);
        glVertex2f(30.0f, 30.0f);
        glEnd();
    glPopMatrix();
    glColor3f(1.0f, 1.0f, 0.0f);
}

static void ListScene()
{
    Ortho();
    glColor3f(0.5f, 0.5f, 0.5f);
    if (FromList)
        glCallList(ListName);
    else
        ListGeometry();
    // The list's last colour is current after it, as after immediate mode.
    glBegin(GL_TRIANGLES);
    glVertex2f(50.0f, 50.0f);
    glVertex2f(62.0f, 50.0f);
    glVertex2f(62.0f, 62.0f);
    glEnd();
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glLineWidth(1.5f);
    glEnable(GL_LINE_SMOOTH);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glTranslatef(0.0f, 30.0f, 0.0f);
    if (FromList)
        glCallList(ListName);
    else
        ListGeometry();
    glDisable(GL_BLEND);
    glDisable(GL_LINE_SMOOTH);
    glLineWidth(1.0f);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

TEST(FixedGL, ListsReplayWhatImmediateModeDraws)
{
    NEED_GL();
    UseLayer();
    FromList = false;
    Pixels immediate = Draw(ListScene);
    ListName = glGenLists(1);
    ASSERT_NE(ListName, 0u);
    EXPECT_EQ(glIsList(ListName), GL_TRUE);
    glNewList(ListName, GL_COMPILE);
    ListGeometry();
    glEndList();
    FromList = true;
    Pixels listed = Draw(ListScene);
    EXPECT_GT(Lit(immediate), 500);
    EXPECT_EQ(Differing(immediate, listed, 0), 0);
    // A list compiled draws nothing then and changes no current value.
    glDeleteLists(ListName, 1);
    EXPECT_EQ(glIsList(ListName), GL_FALSE);
    // Against desktop GL: the outlined triangle's colours run from red to
    // blue, and the layer's widened line stretches them over its half-pixel
    // caps, a few levels; its line leaving the window is cut at the edge.
    UseDesktop();
    FromList = false;
    Pixels desktop = Draw(ListScene);
    EXPECT_LE(Differing(desktop, immediate, 4), 12);
    EXPECT_LE(Differing(desktop, immediate, 40), 2);
}

// ---------------------------------------------------------------------------
// GL 1.1's errors, the first of them kept until it is read

TEST(FixedGL, ErrorsAsGLReportsThem)
{
    NEED_GL();
    UseLayer();
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    // The modelview stack holds 32, the projection's 32, the texture's 10.
    GLint most = 0;
    glGetIntegerv(GL_MAX_MODELVIEW_STACK_DEPTH, &most);
    EXPECT_EQ(most, 32);
    for (int i = 1; i < most; i++)
        glPushMatrix();
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    GLint depth = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, most);
    glPushMatrix();
    EXPECT_EQ(glGetError(), (GLenum)GL_STACK_OVERFLOW);
    for (int i = 1; i < most; i++)
        glPopMatrix();
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    glPopMatrix();
    EXPECT_EQ(glGetError(), (GLenum)GL_STACK_UNDERFLOW);
    glMatrixMode(GL_TEXTURE);
    for (int i = 0; i < 10; i++)
        glPushMatrix();
    EXPECT_EQ(glGetError(), (GLenum)GL_STACK_OVERFLOW);
    glMatrixMode(GL_MODELVIEW);

    struct {
        const char* What;
        void (*Call)();
        GLenum Error;
    } const cases[] = {
        { "an enable it does not know", [] { glEnable(0x1234); }, GL_INVALID_ENUM },
        { "a matrix call between glBegin and glEnd", [] { glBegin(GL_LINES); glPushMatrix(); glEnd(); },
          GL_INVALID_OPERATION },
        { "glBegin twice", [] { glBegin(GL_LINES); glBegin(GL_LINES); glEnd(); }, GL_INVALID_OPERATION },
        { "glEnd alone", [] { glEnd(); }, GL_INVALID_OPERATION },
        { "a mode glBegin does not know", [] { glBegin(0x77); }, GL_INVALID_ENUM },
        { "a line width of 0", [] { glLineWidth(0.0f); }, GL_INVALID_VALUE },
        { "a negative viewport", [] { glViewport(0, 0, -1, 4); }, GL_INVALID_VALUE },
        { "a bitmap of negative width", [] { glBitmap(-1, 1, 0, 0, 0, 0, nullptr); }, GL_INVALID_VALUE },
        { "a negative range of lists", [] { glGenLists(-1); }, GL_INVALID_VALUE },
        { "list 0", [] { glNewList(0, GL_COMPILE); }, GL_INVALID_VALUE },
        { "a list mode it does not know", [] { glNewList(5, GL_RENDER); }, GL_INVALID_ENUM },
        { "a list inside a list", [] { glNewList(5, GL_COMPILE); glNewList(6, GL_COMPILE); glEndList(); },
          GL_INVALID_OPERATION },
        { "glEndList with no list", [] { glEndList(); }, GL_INVALID_OPERATION },
        { "a shininess past 128", [] { glMaterialf(GL_FRONT, GL_SHININESS, 129.0f); }, GL_INVALID_VALUE },
        { "a light it does not have", [] { glLightf(GL_LIGHT0 + 8, GL_SPOT_EXPONENT, 1.0f); }, GL_INVALID_ENUM },
        { "a polygon mode it does not know", [] { glPolygonMode(GL_FRONT, GL_LINES); }, GL_INVALID_ENUM },
        { "glGetError between glBegin and glEnd", [] { glBegin(GL_POINTS); glGetError(); glEnd(); },
          GL_INVALID_OPERATION },
        // The first error is the one reported; the second is lost.
        { "two errors", [] { glEnable(0x1234); glLineWidth(-1.0f); }, GL_INVALID_ENUM },
    };
    for (const auto& c : cases) {
        c.Call();
        EXPECT_EQ(glGetError(), c.Error) << c.What;
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR) << c.What << ": read once, the error is gone";
    }
}



// State inside lists, replayed in order: a material and a light set in
// one list, a second list calling it between matrix changes, and one
// compiled and executed at once.
static GLuint Inner = 0, Outer = 0;
static int NestedWay = 0;  // 0 immediate, 1 from the lists, 2 compiled and executed

static void InnerCalls()
{
    const GLfloat red[4] = { 0.9f, 0.2f, 0.1f, 1.0f };
    const GLfloat blue[4] = { 0.2f, 0.3f, 0.9f, 1.0f };
    glMaterialfv(GL_FRONT, GL_AMBIENT_AND_DIFFUSE, red);
    glBegin(GL_TRIANGLES);
    glNormal3f(0.0f, 0.0f, 1.0f);
    glVertex3f(-0.5f, -0.5f, 0.0f);
    glVertex3f(0.5f, -0.5f, 0.0f);
    glVertex3f(0.0f, 0.5f, 0.0f);
    glEnd();
    glMaterialfv(GL_FRONT, GL_AMBIENT_AND_DIFFUSE, blue);
    glTranslatef(0.3f, 0.2f, -0.1f);
    glBegin(GL_QUADS);
    glNormal3f(0.3f, 0.0f, 0.95f);
    glVertex3f(-0.2f, -0.2f, 0.0f);
    glVertex3f(0.2f, -0.2f, 0.0f);
    glVertex3f(0.2f, 0.2f, 0.0f);
    glVertex3f(-0.2f, 0.2f, 0.0f);
    glEnd();
}

static void OuterCalls()
{
    for (int i = 0; i < 3; i++) {
        glPushMatrix();
            glTranslatef(-1.2f + 1.2f * (float)i, 0.0f, 0.0f);
            glRotatef(20.0f * (float)i, 0.0f, 0.0f, 1.0f);
            if (NestedWay == 0)
                InnerCalls();
            else
                glCallList(Inner);
        glPopMatrix();
    }
}

static void NestedScene()
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-2.0, 2.0, -2.0, 2.0, -2.0, 2.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_DEPTH_TEST);
    if (NestedWay == 0) {
        OuterCalls();
    } else if (NestedWay == 1) {
        glCallList(Outer);
    } else {
        glNewList(Outer, GL_COMPILE_AND_EXECUTE);
        OuterCalls();
        glEndList();
    }
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
}

TEST(FixedGL, ListsReplayTheirStateInOrder)
{
    NEED_GL();
    UseLayer();
    NestedWay = 0;
    Pixels immediate = Draw(NestedScene);
    Inner = glGenLists(2);
    Outer = Inner + 1;
    glNewList(Inner, GL_COMPILE);
    InnerCalls();
    glEndList();
    NestedWay = 1;
    glNewList(Outer, GL_COMPILE);
    OuterCalls();
    glEndList();
    // Compiling drew nothing and left the matrix and material as they were.
    GLint depth = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, 1);
    Pixels listed = Draw(NestedScene);
    NestedWay = 2;
    Pixels executed = Draw(NestedScene);
    EXPECT_GT(Lit(immediate), 300);
    EXPECT_EQ(Differing(immediate, listed, 0), 0);
    EXPECT_EQ(Differing(immediate, executed, 0), 0);
    // And the list compiled and executed replays the same afterwards.
    NestedWay = 1;
    EXPECT_EQ(Differing(immediate, Draw(NestedScene), 0), 0);
    glDeleteLists(Inner, 2);
}

// A call between glBegin and glEnd in a list (a material, which GL allows
// there) keeps the primitive whole: its vertices are all drawn.
static void MaterialInsidePrimitive()
{
    const GLfloat red[4] = { 1.0f, 0.0f, 0.0f, 1.0f };
    glBegin(GL_TRIANGLES);
    glNormal3f(0.0f, 0.0f, 1.0f);
    glVertex2f(-0.8f, -0.8f);
    glMaterialfv(GL_FRONT, GL_AMBIENT_AND_DIFFUSE, red);
    glVertex2f(0.8f, -0.8f);
    glVertex2f(0.0f, 0.8f);
    glEnd();
}

static void MaterialInsideScene()
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glCallList(ListName);
    glDisable(GL_LIGHTING);
}

TEST(FixedGL, ListsKeepAPrimitiveWholeAroundACall)
{
    NEED_GL();
    UseLayer();
    ListName = glGenLists(1);
    glNewList(ListName, GL_COMPILE);
    MaterialInsidePrimitive();
    glEndList();
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    Pixels p = Draw(MaterialInsideScene);
    EXPECT_GT(Lit(p), 500);
    // The material was recorded, and applies once the list is called.
    GLfloat diffuse[4] = { 0, 0, 0, 0 };
    glGetMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
    EXPECT_EQ(diffuse[0], 1.0f);
    EXPECT_EQ(diffuse[1], 0.0f);
    glDeleteLists(ListName, 1);
}
