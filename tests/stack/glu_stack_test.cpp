// The layer's GLU against the system's libGLU on the real GL (llvmpipe on
// a surfaceless EGL context, no X server): each quadric's vertex calls
// recorded from both, compared value for value, and both drawn in feedback
// mode with lighting on; mipmap chains read back level by level. libGLU is
// loaded with dlopen, so that its functions and ours live side by side.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <math.h>
#include <stdint.h>
#include <string.h>

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/glu.h>

#include <algorithm>
#include <string>
#include <vector>

#include "glurecord.h"
#include "rawimage.h"

namespace {

// libGLU's entry points, with the layer's declarations as their types.
struct Glu {
    decltype(&gluNewQuadric) NewQuadric;
    decltype(&gluDeleteQuadric) DeleteQuadric;
    decltype(&gluQuadricNormals) QuadricNormals;
    decltype(&gluQuadricOrientation) QuadricOrientation;
    decltype(&gluQuadricTexture) QuadricTexture;
    decltype(&gluQuadricCallback) QuadricCallback;
    decltype(&gluCylinder) Cylinder;
    decltype(&gluDisk) Disk;
    decltype(&gluBuild2DMipmaps) Build2DMipmaps;
};

const Glu Ours = {
    gluNewQuadric, gluDeleteQuadric, gluQuadricNormals, gluQuadricOrientation, gluQuadricTexture,
    gluQuadricCallback, gluCylinder, gluDisk, gluBuild2DMipmaps,
};
Glu System;
std::string Unavailable;  // why the tests cannot run, if they cannot

void* SystemCall(void* library, const char* name)
{
    void* p = dlsym(library, name);
    if (p == nullptr && Unavailable.empty())
        Unavailable = std::string("libGLU has no ") + name;
    return p;
}

bool LoadSystemGlu()
{
    void* library = dlopen(SYSTEM_GLU, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        Unavailable = std::string("cannot load libGLU: ") + dlerror();
        return false;
    }
    System.NewQuadric = (decltype(System.NewQuadric))SystemCall(library, "gluNewQuadric");
    System.DeleteQuadric = (decltype(System.DeleteQuadric))SystemCall(library, "gluDeleteQuadric");
    System.QuadricNormals = (decltype(System.QuadricNormals))SystemCall(library, "gluQuadricNormals");
    System.QuadricOrientation = (decltype(System.QuadricOrientation))SystemCall(library, "gluQuadricOrientation");
    System.QuadricTexture = (decltype(System.QuadricTexture))SystemCall(library, "gluQuadricTexture");
    System.QuadricCallback = (decltype(System.QuadricCallback))SystemCall(library, "gluQuadricCallback");
    System.Cylinder = (decltype(System.Cylinder))SystemCall(library, "gluCylinder");
    System.Disk = (decltype(System.Disk))SystemCall(library, "gluDisk");
    System.Build2DMipmaps = (decltype(System.Build2DMipmaps))SystemCall(library, "gluBuild2DMipmaps");
    return Unavailable.empty();
}

// A desktop GL context on a small pbuffer, the process's whole life.
bool MakeContext()
{
    const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    PFNEGLGETPLATFORMDISPLAYEXTPROC getPlatformDisplay =
        (PFNEGLGETPLATFORMDISPLAYEXTPROC)eglGetProcAddress("eglGetPlatformDisplayEXT");
    if (client == nullptr || strstr(client, "EGL_MESA_platform_surfaceless") == nullptr ||
        getPlatformDisplay == nullptr) {
        Unavailable = "no surfaceless EGL platform";
        return false;
    }
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor) || !eglBindAPI(EGL_OPENGL_API)) {
        Unavailable = "no desktop GL on the surfaceless EGL platform";
        return false;
    }
    const EGLint wanted[] = { EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE };
    EGLConfig config = nullptr;
    EGLint found = 0;
    if (!eglChooseConfig(display, wanted, &config, 1, &found) || found < 1) {
        Unavailable = "no EGL config for desktop GL";
        return false;
    }
    // Mesa draws nothing, not even into the feedback buffer, with no surface.
    const EGLint size[] = { EGL_WIDTH, 16, EGL_HEIGHT, 16, EGL_NONE };
    EGLSurface surface = eglCreatePbufferSurface(display, config, size);
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, nullptr);
    if (surface == EGL_NO_SURFACE || context == EGL_NO_CONTEXT || !eglMakeCurrent(display, surface, surface, context)) {
        Unavailable = "cannot make a desktop GL context current on a pbuffer";
        return false;
    }
    if (gladLoadGL((GLADloadfunc)eglGetProcAddress) == 0) {
        Unavailable = "glad cannot load the GL";
        return false;
    }
    RecordGladVertexCalls();
    return true;
}

class GluStack : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static bool ready = LoadSystemGlu() && MakeContext();
        (void)ready;
    }
    void SetUp() override
    {
        if (!Unavailable.empty())
            GTEST_SKIP() << Unavailable;
        ASSERT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    }
    void TearDown() override
    {
        if (Unavailable.empty())
            EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    }
};

// Distance in units in the last place between two floats of one sign (or
// zeros); a sign change counts as far apart.
int64_t Ulps(float a, float b)
{
    if (a == b)
        return 0;
    int32_t ia, ib;
    memcpy(&ia, &a, sizeof ia);
    memcpy(&ib, &b, sizeof ib);
    if ((ia < 0) != (ib < 0))
        return INT32_MAX;
    return ia > ib ? (int64_t)ia - ib : (int64_t)ib - ia;
}

// ---------------------------------------------------------------------------
// Quadrics

enum Kind { Cylinder, Disk };

struct QuadricCase {
    const char* name;
    Kind kind;
    double a, b, height;  // base, top and height; inner, outer (and no height)
    int slices, stacks;   // stacks are a disk's loops
    GLenum normals, orientation;
    bool texture;
};

// The demo's own quadrics (its tessellation, the first engine's sizes,
// worked as the drawers work them), then the edges of the arguments.
const float Cavity = (float)(0.9 * 0.5f);
const float CavityDepth = (float)(0.6f - 0.15);
const float Bore = (float)(1.01 * 0.5f);
const float BoreDepth = (float)(1.5 * 0.6f + 0.5f);

const QuadricCase QuadricCases[] = {
    { "journal", Cylinder, 0.3f, 0.3f, 0.4f, 20, 2, GLU_SMOOTH, GLU_OUTSIDE, false },
    { "crank pin", Cylinder, 0.25f, 0.25f, 0.4f, 20, 2, GLU_SMOOTH, GLU_OUTSIDE, false },
    { "skirt ring", Disk, Cavity, 0.5f, 0, 30, 1, GLU_SMOOTH, GLU_INSIDE, false },
    { "cavity wall", Cylinder, Cavity, Cavity, CavityDepth, 30, 4, GLU_SMOOTH, GLU_INSIDE, false },
    { "cavity roof", Disk, 0.0, Cavity, 0, 30, 4, GLU_SMOOTH, GLU_INSIDE, false },
    { "skirt", Cylinder, 0.5f, 0.5f, 0.6f, 30, 4, GLU_SMOOTH, GLU_OUTSIDE, false },
    { "crown", Disk, 0.0, 0.5f, 0, 30, 4, GLU_SMOOTH, GLU_OUTSIDE, false },
    { "wrist pin", Cylinder, 0.1f, 0.1f, 0.9f, 30, 4, GLU_SMOOTH, GLU_OUTSIDE, false },
    { "bore", Cylinder, Bore, Bore, BoreDepth, 30, 4, GLU_SMOOTH, GLU_INSIDE, false },

    { "two slices", Cylinder, 1.0, 1.0, 2.0, 2, 1, GLU_SMOOTH, GLU_OUTSIDE, false },
    { "three slices", Cylinder, 1.0, 0.5, 2.0, 3, 1, GLU_SMOOTH, GLU_OUTSIDE, false },
    { "many slices and stacks", Cylinder, 2.9, 1.3, 7.1, 397, 13, GLU_SMOOTH, GLU_OUTSIDE, false },
    { "cone", Cylinder, 1.7, 0.0, 2.3, 17, 5, GLU_SMOOTH, GLU_OUTSIDE, false },
    { "cone inside", Cylinder, 1.7, 0.0, 2.3, 17, 5, GLU_SMOOTH, GLU_INSIDE, false },
    { "cone upside down", Cylinder, 0.0, 1.1, 0.7, 11, 3, GLU_SMOOTH, GLU_OUTSIDE, false },
    { "line", Cylinder, 0.0, 0.0, 1.0, 3, 2, GLU_SMOOTH, GLU_OUTSIDE, false },
    { "flat", Cylinder, 1.3, 0.4, 2.0, 7, 3, GLU_FLAT, GLU_OUTSIDE, false },
    { "flat inside", Cylinder, 1.3, 0.4, 2.0, 7, 3, GLU_FLAT, GLU_INSIDE, false },
    { "no normals", Cylinder, 1.3, 0.4, 2.0, 7, 3, GLU_NONE, GLU_OUTSIDE, false },
    { "textured", Cylinder, 1.3, 0.4, 2.0, 7, 3, GLU_SMOOTH, GLU_OUTSIDE, true },
    { "textured inside", Cylinder, 1.3, 0.4, 2.0, 7, 3, GLU_SMOOTH, GLU_INSIDE, true },
    { "textured flat", Cylinder, 0.3, 0.3, 0.4, 20, 2, GLU_FLAT, GLU_INSIDE, true },
    { "textured cone", Cylinder, 2.9, 0.1, 1.3, 13, 4, GLU_SMOOTH, GLU_OUTSIDE, true },

    { "disk two slices", Disk, 0.0, 1.0, 0, 2, 1, GLU_SMOOTH, GLU_OUTSIDE, false },
    { "disk three slices", Disk, 0.0, 1.0, 0, 3, 2, GLU_SMOOTH, GLU_OUTSIDE, false },
    { "annulus", Disk, 0.6, 2.7, 0, 23, 3, GLU_SMOOTH, GLU_OUTSIDE, false },
    { "annulus inside", Disk, 0.6, 2.7, 0, 23, 3, GLU_SMOOTH, GLU_INSIDE, false },
    { "circle", Disk, 1.0, 1.0, 0, 5, 2, GLU_SMOOTH, GLU_OUTSIDE, false },
    { "disk many slices", Disk, 0.0, 3.3, 0, 397, 13, GLU_SMOOTH, GLU_OUTSIDE, false },
    { "disk flat", Disk, 0.0, 1.7, 0, 9, 3, GLU_FLAT, GLU_OUTSIDE, false },
    { "disk no normals", Disk, 0.0, 1.7, 0, 9, 3, GLU_NONE, GLU_INSIDE, false },
    { "disk textured", Disk, 0.0, 1.7, 0, 9, 3, GLU_SMOOTH, GLU_OUTSIDE, true },
    { "disk textured inside", Disk, 0.0, 1.7, 0, 9, 3, GLU_SMOOTH, GLU_INSIDE, true },
    { "annulus textured", Disk, 0.35, 1.7, 0, 9, 3, GLU_SMOOTH, GLU_OUTSIDE, true },
    { "annulus textured inside", Disk, 0.35, 1.7, 0, 9, 3, GLU_SMOOTH, GLU_INSIDE, true },
    { "wide annulus textured", Disk, 0.35, 2.9, 0, 13, 2, GLU_FLAT, GLU_OUTSIDE, true },
    { "many slices textured", Disk, 0.0, 0.7, 0, 251, 5, GLU_SMOOTH, GLU_OUTSIDE, true },
};

std::vector<GLenum> Errors;

void GLAPIENTRY CollectError(GLenum error)
{
    Errors.push_back(error);
}

void Draw(const Glu& glu, GLUquadric* q, const QuadricCase& c)
{
    if (c.kind == Cylinder)
        glu.Cylinder(q, c.a, c.b, c.height, c.slices, c.stacks);
    else
        glu.Disk(q, c.a, c.b, c.slices, c.stacks);
}

// A quadric of glu's set as the case asks, with the error callback.
GLUquadric* NewQuadric(const Glu& glu, const QuadricCase& c)
{
    GLUquadric* q = glu.NewQuadric();
    if (q == nullptr)
        return nullptr;
    glu.QuadricCallback(q, GLU_ERROR, (_GLUfuncptr)CollectError);
    glu.QuadricNormals(q, c.normals);
    glu.QuadricOrientation(q, c.orientation);
    glu.QuadricTexture(q, c.texture ? GL_TRUE : GL_FALSE);
    return q;
}

struct Drawn {
    std::vector<GluCall> calls;
    std::vector<GLenum> errors;
    std::vector<GLfloat> feedback;  // GL_4D_COLOR_TEXTURE, lit
};

// The case drawn once into the recording and once in feedback mode.
Drawn DrawCase(const Glu& glu, const QuadricCase& c)
{
    Drawn d;
    GLUquadric* q = NewQuadric(glu, c);
    if (q == nullptr) {
        ADD_FAILURE() << c.name << ": no quadric";
        return d;
    }
    Errors.clear();
    GluRecording = &d.calls;
    Draw(glu, q, c);
    GluRecording = nullptr;
    d.errors = Errors;

    std::vector<GLfloat> buffer(1 << 20);
    glFeedbackBuffer((GLsizei)buffer.size(), GL_4D_COLOR_TEXTURE, buffer.data());
    glRenderMode(GL_FEEDBACK);
    Draw(glu, q, c);
    GLint n = glRenderMode(GL_RENDER);
    EXPECT_GE(n, 0) << c.name << ": feedback buffer too small";
    if (n > 0)
        d.feedback.assign(buffer.begin(), buffer.begin() + n);
    glu.DeleteQuadric(q);
    return d;
}

// A view in which every case is seen whole and from an angle, lit, so that
// a normal's every component shows in the colour.
void SetUpFeedbackView()
{
    glViewport(0, 0, 512, 512);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-4.0, 4.0, -4.0, 4.0, -20.0, 20.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRotatef(-60.0f, 1.0f, 0.0f, 0.0f);
    glRotatef(25.0f, 0.0f, 0.0f, 1.0f);
    glTranslatef(0.0f, 0.0f, -2.0f);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    const GLfloat position[] = { 0.3f, -0.5f, 1.0f, 0.0f };
    glLightfv(GL_LIGHT0, GL_POSITION, position);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
    glEnable(GL_NORMALIZE);
    glNormal3f(0.2f, 0.3f, 0.9f);  // what a quadric without normals is lit by
    glTexCoord2f(0.25f, 0.75f);
}

bool Same(const GluCall& a, const GluCall& b)
{
    return a.op == b.op && memcmp(a.v, b.v, sizeof a.v) == 0;
}

std::string Describe(const GluCall& call)
{
    char text[120];
    snprintf(text, sizeof text, "%c %.9g %.9g %.9g", call.op, call.v[0], call.v[1], call.v[2]);
    return text;
}

TEST_F(GluStack, QuadricsDrawWhatLibGluDraws)
{
    SetUpFeedbackView();
    int64_t worstCall = 0, worstFeedback = 0;
    for (const QuadricCase& c : QuadricCases) {
        Drawn want = DrawCase(System, c);
        Drawn got = DrawCase(Ours, c);
        EXPECT_TRUE(want.errors.empty()) << c.name;
        EXPECT_EQ(got.errors, want.errors) << c.name;
        ASSERT_FALSE(want.calls.empty()) << c.name;
        ASSERT_EQ(got.calls.size(), want.calls.size()) << c.name;
        int64_t worst = 0;
        size_t at = 0;
        for (size_t i = 0; i < want.calls.size(); i++) {
            const GluCall& w = want.calls[i];
            const GluCall& g = got.calls[i];
            ASSERT_EQ(g.op, w.op) << c.name << ", call " << i << ": " << Describe(g) << ", libGLU "
                                  << Describe(w);
            for (int k = 0; k < 3; k++)
                if (Ulps(g.v[k], w.v[k]) > worst) {
                    worst = Ulps(g.v[k], w.v[k]);
                    at = i;
                }
        }
        EXPECT_EQ(worst, 0) << c.name << ", call " << at << ": " << Describe(got.calls[at]) << ", libGLU "
                            << Describe(want.calls[at]);
        worstCall = std::max(worstCall, worst);

        ASSERT_FALSE(want.feedback.empty()) << c.name;
        ASSERT_EQ(got.feedback.size(), want.feedback.size()) << c.name;
        worst = 0;
        for (size_t i = 0; i < want.feedback.size(); i++)
            worst = std::max(worst, Ulps(got.feedback[i], want.feedback[i]));
        EXPECT_EQ(worst, 0) << c.name << ": feedback";
        worstFeedback = std::max(worstFeedback, worst);
    }
    printf("largest difference from libGLU: %lld ulp in the calls, %lld ulp in the feedback\n",
           (long long)worstCall, (long long)worstFeedback);
}

// Arguments GLU refuses: each reports GLU_INVALID_VALUE to the quadric's
// error callback and draws nothing.
const QuadricCase RefusedCases[] = {
    { "one slice", Cylinder, 1.0, 1.0, 1.0, 1, 1, GLU_SMOOTH, GLU_OUTSIDE, false },
    { "no slices", Cylinder, 1.0, 1.0, 1.0, 0, 1, GLU_SMOOTH, GLU_OUTSIDE, false },
    { "negative slices", Cylinder, 1.0, 1.0, 1.0, -3, 1, GLU_SMOOTH, GLU_OUTSIDE, false },
    { "no stacks", Cylinder, 1.0, 1.0, 1.0, 3, 0, GLU_SMOOTH, GLU_OUTSIDE, false },
    { "negative base", Cylinder, -1.0, 1.0, 1.0, 3, 1, GLU_SMOOTH, GLU_OUTSIDE, false },
    { "negative top", Cylinder, 1.0, -1.0, 1.0, 3, 1, GLU_SMOOTH, GLU_OUTSIDE, false },
    { "negative height", Cylinder, 1.0, 1.0, -1.0, 3, 1, GLU_SMOOTH, GLU_OUTSIDE, false },
    { "no height", Cylinder, 1.0, 1.0, 0.0, 3, 1, GLU_SMOOTH, GLU_OUTSIDE, false },
    { "disk one slice", Disk, 0.0, 1.0, 0, 1, 1, GLU_SMOOTH, GLU_OUTSIDE, false },
    { "disk no loops", Disk, 0.0, 1.0, 0, 3, 0, GLU_SMOOTH, GLU_OUTSIDE, false },
    { "negative inner", Disk, -1.0, 1.0, 0, 3, 1, GLU_SMOOTH, GLU_OUTSIDE, false },
    { "negative outer", Disk, 0.0, -1.0, 0, 3, 1, GLU_SMOOTH, GLU_OUTSIDE, false },
    { "no outer radius", Disk, 0.0, 0.0, 0, 5, 2, GLU_SMOOTH, GLU_OUTSIDE, false },
    { "inner beyond outer", Disk, 1.0, 0.5, 0, 3, 1, GLU_SMOOTH, GLU_OUTSIDE, false },
};

TEST_F(GluStack, RefusedQuadricsReportInvalidValueAndDrawNothing)
{
    for (const QuadricCase& c : RefusedCases) {
        for (const Glu* glu : { (const Glu*)&System, &Ours }) {
            const char* who = glu == &Ours ? "ours" : "libGLU";
            GLUquadric* q = NewQuadric(*glu, c);
            ASSERT_NE(q, nullptr);
            std::vector<GluCall> calls;
            Errors.clear();
            GluRecording = &calls;
            Draw(*glu, q, c);
            GluRecording = nullptr;
            glu->DeleteQuadric(q);
            EXPECT_EQ(Errors, std::vector<GLenum>{ GLU_INVALID_VALUE }) << c.name << ", " << who;
            EXPECT_TRUE(calls.empty()) << c.name << ", " << who << ": " << (calls.empty() ? "" : Describe(calls[0]));
        }
    }
}

// A bad enum reports GLU_INVALID_ENUM and leaves the quadric as it was:
// drawn afterwards, it draws as one never given the bad value.
TEST_F(GluStack, BadQuadricEnumsReportInvalidEnumAndChangeNothing)
{
    const QuadricCase flatInside = { "flat inside", Cylinder, 1.3, 0.4, 2.0, 7, 3, GLU_FLAT, GLU_INSIDE, false };
    for (int which = 0; which < 2; which++) {
        std::vector<GluCall> calls[2];
        std::vector<GLenum> errors[2];
        int k = 0;
        for (const Glu* glu : { (const Glu*)&System, &Ours }) {
            GLUquadric* q = NewQuadric(*glu, flatInside);
            ASSERT_NE(q, nullptr);
            Errors.clear();
            if (which == 0)
                glu->QuadricNormals(q, GLU_INSIDE);
            else
                glu->QuadricOrientation(q, GLU_SMOOTH);
            errors[k] = Errors;
            GluRecording = &calls[k];
            Draw(*glu, q, flatInside);
            GluRecording = nullptr;
            glu->DeleteQuadric(q);
            k++;
        }
        EXPECT_EQ(errors[0], std::vector<GLenum>{ GLU_INVALID_ENUM }) << which;
        EXPECT_EQ(errors[1], errors[0]) << which;
        ASSERT_EQ(calls[1].size(), calls[0].size()) << which;
        for (size_t i = 0; i < calls[0].size(); i++)
            EXPECT_TRUE(Same(calls[1][i], calls[0][i])) << which << ", call " << i << ": " << Describe(calls[1][i])
                                                        << ", libGLU " << Describe(calls[0][i]);
    }
}

// ---------------------------------------------------------------------------
// Mipmaps

struct Level {
    GLint width = 0, height = 0;
    std::vector<GLubyte> texels;
};

struct Chain {
    GLint result;
    std::vector<Level> levels;
};

// Bytes that look like a picture's noise: every rounding shows in them.
// libGLU reads a little past the end of some pictures it scales (memcheck
// sees it), with no weight on what it finds there; some bytes more keep that
// read inside the test's own memory.
std::vector<GLubyte> Noise(size_t bytes, uint32_t seed)
{
    std::vector<GLubyte> v(bytes + 64);
    for (GLubyte& b : v) {
        seed = seed * 1664525u + 1013904223u;
        b = (GLubyte)(seed >> 24);
    }
    return v;
}

// A row's bytes under an unpack alignment.
size_t RowBytes(GLsizei width, int components, GLint alignment)
{
    return ((size_t)width * components + alignment - 1) / alignment * alignment;
}

int Components(GLenum format)
{
    switch (format) {
    case GL_RGBA:
        return 4;
    case GL_RGB:
        return 3;
    case GL_LUMINANCE_ALPHA:
        return 2;
    default:
        return 1;
    }
}

// Builds a chain with glu into a texture of its own and reads every level
// back, tightly packed, in the format it was given in.
Chain BuildChain(const Glu& glu, GLsizei width, GLsizei height, GLenum format, const GLubyte* data,
                 GLint unpackAlignment = 4)
{
    Chain chain;
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, unpackAlignment);
    chain.result = glu.Build2DMipmaps(GL_TEXTURE_2D, (GLint)format, width, height, format, GL_UNSIGNED_BYTE, data);
    GLint left = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &left);
    EXPECT_EQ(left, unpackAlignment) << "the unpack alignment is not left as it was";
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    GLint alignment = 0;
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    for (GLint n = 0;; n++) {
        Level level;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, n, GL_TEXTURE_WIDTH, &level.width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, n, GL_TEXTURE_HEIGHT, &level.height);
        if (level.width == 0 || level.height == 0)
            break;
        level.texels.resize((size_t)level.width * level.height * Components(format));
        glGetTexImage(GL_TEXTURE_2D, n, format, GL_UNSIGNED_BYTE, level.texels.data());
        chain.levels.push_back(level);
        // past the largest texture's last level, the GL asks for none
        if (level.width == 1 && level.height == 1)
            break;
    }
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    glDeleteTextures(1, &texture);
    return chain;
}

struct Difference {
    size_t bytes = 0;  // how many differ
    int largest = 0;   // by how much at most
};

// Our chain against libGLU's: the same levels, then their bytes.
Difference Compare(const Chain& got, const Chain& want, const std::string& name)
{
    Difference d;
    EXPECT_EQ(got.result, want.result) << name;
    EXPECT_EQ(got.levels.size(), want.levels.size()) << name;
    for (size_t n = 0; n < got.levels.size() && n < want.levels.size(); n++) {
        const Level& g = got.levels[n];
        const Level& w = want.levels[n];
        EXPECT_EQ(g.width, w.width) << name << ", level " << n;
        EXPECT_EQ(g.height, w.height) << name << ", level " << n;
        if (g.texels.size() != w.texels.size())
            continue;
        for (size_t i = 0; i < g.texels.size(); i++)
            if (g.texels[i] != w.texels[i]) {
                d.bytes++;
                d.largest = std::max(d.largest, abs(g.texels[i] - w.texels[i]));
            }
    }
    return d;
}

struct ImageCase {
    const char* name;
    GLsizei width, height;
    GLenum format;
    GLint alignment;
};

// Each case's chain built by ours and by libGLU from the same noise, seeded
// by the case's size (the factor is each table's own): every byte alike.
void ExpectLibGlusChains(const ImageCase* cases, size_t count, uint32_t widthFactor)
{
    for (size_t i = 0; i < count; i++) {
        const ImageCase& c = cases[i];
        std::vector<GLubyte> image =
            Noise(RowBytes(c.width, Components(c.format), c.alignment) * c.height, widthFactor * c.width + c.height);
        Chain want = BuildChain(System, c.width, c.height, c.format, image.data(), c.alignment);
        Chain got = BuildChain(Ours, c.width, c.height, c.format, image.data(), c.alignment);
        EXPECT_EQ(want.result, 0) << c.name;
        Difference d = Compare(got, want, c.name);
        EXPECT_EQ(d.bytes, 0u) << c.name << ": by up to " << d.largest;
    }
}

// Powers of two: every byte of every level as libGLU's. libGLU gets levels
// wrong whose rows the unpack alignment pads: columns one texel wide under
// alignment 4 (it averages the padding in), any level under alignment 8;
// those are compared unpadded here, and padded in the tests after.
const ImageCase PowerOfTwoCases[] = {
    { "1x1", 1, 1, GL_RGB, 4 },
    { "2x2", 2, 2, GL_LUMINANCE, 4 },
    { "8x4 RGB", 8, 4, GL_RGB, 4 },
    { "4x8 RGBA", 4, 8, GL_RGBA, 4 },
    { "1x16", 1, 16, GL_LUMINANCE, 1 },
    { "16x1", 16, 1, GL_ALPHA, 4 },
    { "64x2", 64, 2, GL_LUMINANCE_ALPHA, 4 },
    { "2x64", 2, 64, GL_RGB, 1 },
    { "256x256 RGB", 256, 256, GL_RGB, 4 },
    { "128x32 RGBA", 128, 32, GL_RGBA, 4 },
};

TEST_F(GluStack, PowerOfTwoMipmapsAreLibGlusToTheByte)
{
    ExpectLibGlusChains(PowerOfTwoCases, sizeof PowerOfTwoCases / sizeof PowerOfTwoCases[0], 7u);
}

// A column with padded rows, worked by hand: each level halves the one
// above, the padding read past.
TEST_F(GluStack, PaddedColumnsHalveTheirTexels)
{
    const GLubyte column[] = { 10, 0, 0, 0, 20, 0, 0, 0, 30, 0, 0, 0, 41, 0, 0, 0 };
    Chain got = BuildChain(Ours, 1, 4, GL_LUMINANCE, column, 4);
    ASSERT_EQ(got.result, 0);
    ASSERT_EQ(got.levels.size(), 3u);
    EXPECT_EQ(got.levels[0].texels, (std::vector<GLubyte>{ 10, 20, 30, 41 }));
    EXPECT_EQ(got.levels[1].texels, (std::vector<GLubyte>{ 15, 35 }));  // (30 + 41) / 2 truncated
    EXPECT_EQ(got.levels[2].texels, (std::vector<GLubyte>{ 25 }));
}

// The demo's own reflection image, as the program reads it.
TEST_F(GluStack, ReflectionImageMipmapsAreLibGlusToTheByte)
{
    RGBImage* image = ReadRGBFile(REFLECT_IMAGE);
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->components, 3);
    Chain want = BuildChain(System, image->width, image->height, GL_RGB, image->data);
    Chain got = BuildChain(Ours, image->width, image->height, GL_RGB, image->data);
    free(image->data);
    free(image);
    EXPECT_EQ(want.result, 0);
    EXPECT_EQ(want.levels.size(), 9u);  // 256 x 256 down to 1 x 1
    Difference d = Compare(got, want, "reflection image");
    EXPECT_EQ(d.bytes, 0u) << "by up to " << d.largest;
}

// The caller's unpack state changes only where the image's pixels are
// read from, and is left as it was: each layout of one picture gives the
// chain libGLU builds from it packed.
TEST_F(GluStack, UnpackStateOnlyChangesWhereThePixelsAreRead)
{
    const GLsizei w = 8, h = 8;
    std::vector<GLubyte> pixels = Noise((size_t)w * h * 3, 99u);
    Chain want = BuildChain(System, w, h, GL_RGB, pixels.data(), 1);
    ASSERT_EQ(want.result, 0);

    struct Layout {
        const char* name;
        GLint alignment, rowLength, skipRows, skipPixels;
    };
    const Layout layouts[] = {
        { "rows of 32 bytes", 8, 0, 0, 0 },
        { "rows of 11 pixels, 2 rows and 1 pixel skipped", 4, 11, 2, 1 },
        { "rows of 9 pixels, 1 row skipped, alignment 1", 1, 9, 1, 0 },
    };
    for (const Layout& l : layouts) {
        GLsizei row = l.rowLength > 0 ? l.rowLength : w;
        size_t stride = RowBytes(row, 3, l.alignment);
        std::vector<GLubyte> image(stride * (h + l.skipRows) + 16, 0xa5);
        for (GLsizei y = 0; y < h; y++)
            memcpy(&image[(y + l.skipRows) * stride + (size_t)l.skipPixels * 3], &pixels[(size_t)y * w * 3],
                   (size_t)w * 3);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, l.rowLength);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, l.skipRows);
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, l.skipPixels);
        Chain got = BuildChain(Ours, w, h, GL_RGB, image.data(), l.alignment);
        GLint left[3] = { -1, -1, -1 };
        glGetIntegerv(GL_UNPACK_ROW_LENGTH, &left[0]);
        glGetIntegerv(GL_UNPACK_SKIP_ROWS, &left[1]);
        glGetIntegerv(GL_UNPACK_SKIP_PIXELS, &left[2]);
        EXPECT_EQ(left[0], l.rowLength) << l.name;
        EXPECT_EQ(left[1], l.skipRows) << l.name;
        EXPECT_EQ(left[2], l.skipPixels) << l.name;
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
        Difference d = Compare(got, want, l.name);
        EXPECT_EQ(d.bytes, 0u) << l.name << ": by up to " << d.largest;
    }
}

// Other sizes are scaled to the nearest power of two first (the larger of
// two as near) with a box filter, either way; every byte as libGLU's.
const ImageCase ScaledCases[] = {
    { "3x5 to 4x4", 3, 5, GL_RGB, 4 },
    { "5x3 to 4x4", 5, 3, GL_RGB, 4 },
    { "5x5 to 4x4", 5, 5, GL_LUMINANCE, 4 },
    { "6x6 to 8x8", 6, 6, GL_RGBA, 4 },
    { "7x7 to 8x8", 7, 7, GL_LUMINANCE, 4 },
    { "12x12 to 16x16", 12, 12, GL_RGB, 4 },
    { "2x3 to 2x4", 2, 3, GL_RGBA, 4 },  // RGBA: its 1x2 level has no padded rows
    { "23x46 to 16x32", 23, 46, GL_LUMINANCE_ALPHA, 4 },
    { "100x100 to 128x128", 100, 100, GL_RGB, 4 },
    { "300x200 to 256x256", 300, 200, GL_RGB, 4 },
    { "640x480 to 512x512", 640, 480, GL_RGBA, 4 },
};

TEST_F(GluStack, ScaledMipmapsAreLibGlusToTheByte)
{
    ExpectLibGlusChains(ScaledCases, sizeof ScaledCases / sizeof ScaledCases[0], 5u);
}

// libGLU scales a picture whose height stays as it is into its first row
// alone, the others left zero (one row: all zero); ours, worked by hand:
// box filters of 3 texels onto 4, each of a quarter less than a texel.
TEST_F(GluStack, ScaledRowsKeepTheirTexels)
{
    const GLubyte picture[] = { 0, 90, 180, 0, 30, 60, 90, 0 };  // rows of 4 bytes, the last padding
    Chain got = BuildChain(Ours, 3, 2, GL_LUMINANCE, picture, 4);
    ASSERT_EQ(got.result, 0);
    ASSERT_EQ(got.levels.size(), 3u);
    EXPECT_EQ(got.levels[0].texels, (std::vector<GLubyte>{ 0, 60, 120, 180, 30, 50, 70, 90 }));
    EXPECT_EQ(got.levels[1].texels, (std::vector<GLubyte>{ 35, 115 }));  // (0 + 60 + 30 + 50 + 2) / 4, ...
    EXPECT_EQ(got.levels[2].texels, (std::vector<GLubyte>{ 75 }));
}

// A picture larger than the GL takes is brought to its nearest power of
// two and then halved until it fits, both sides at once, as libGLU does.
TEST_F(GluStack, PicturesLargerThanTheGlTakesAreHalvedToFit)
{
    GLint most = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &most);
    ASSERT_GT(most, 0);
    const struct {
        GLsizei width, height;
    } sizes[] = { { 2 * most, 2 }, { 2 * most + 3, 3 } };
    for (const auto& size : sizes) {
        std::vector<GLubyte> image = Noise(RowBytes(size.width, 1, 4) * size.height, 3u);
        Chain want = BuildChain(System, size.width, size.height, GL_LUMINANCE, image.data());
        Chain got = BuildChain(Ours, size.width, size.height, GL_LUMINANCE, image.data());
        ASSERT_EQ(want.result, 0) << size.width << "x" << size.height;
        ASSERT_FALSE(want.levels.empty());
        EXPECT_EQ(want.levels[0].width, most);
        Difference d = Compare(got, want, std::to_string(size.width) + "x" + std::to_string(size.height));
        EXPECT_EQ(d.bytes, 0u) << size.width << "x" << size.height << ": by up to " << d.largest;
    }
}

// Arguments GLU 1.3 refuses, and what it returns: a bad format or type is
// named before a bad size, as libGLU names it. Nothing is loaded.
struct RefusedImage {
    const char* name;
    GLsizei width, height;
    GLenum format, type;
    GLint error;
};

const RefusedImage RefusedImages[] = {
    { "no width", 0, 4, GL_RGB, GL_UNSIGNED_BYTE, GLU_INVALID_VALUE },
    { "no height", 4, 0, GL_RGB, GL_UNSIGNED_BYTE, GLU_INVALID_VALUE },
    { "negative width", -1, 4, GL_RGBA, GL_UNSIGNED_BYTE, GLU_INVALID_VALUE },
    { "bad format", 4, 4, 0x1234, GL_UNSIGNED_BYTE, GLU_INVALID_ENUM },
    { "a type as format", 4, 4, GL_BITMAP, GL_UNSIGNED_BYTE, GLU_INVALID_ENUM },
    { "bad type", 4, 4, GL_RGB, 0x1234, GLU_INVALID_ENUM },
    { "a format as type", 4, 4, GL_RGB, GL_RGB, GLU_INVALID_ENUM },
    { "bad format and no width", 0, 4, 0x1234, GL_UNSIGNED_BYTE, GLU_INVALID_ENUM },
    { "bad type and no height", 4, 0, GL_RGB, 0x1234, GLU_INVALID_ENUM },
};

TEST_F(GluStack, RefusedMipmapsReturnGlusErrorAndLoadNothing)
{
    const GLubyte image[64] = { 0 };
    for (const RefusedImage& c : RefusedImages) {
        for (const Glu* glu : { (const Glu*)&System, &Ours }) {
            const char* who = glu == &Ours ? "ours" : "libGLU";
            GLuint texture = 0;
            glGenTextures(1, &texture);
            glBindTexture(GL_TEXTURE_2D, texture);
            GLint result = glu->Build2DMipmaps(GL_TEXTURE_2D, GL_RGB, c.width, c.height, c.format, c.type, image);
            GLint width = -1;
            glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
            glDeleteTextures(1, &texture);
            EXPECT_EQ(result, c.error) << c.name << ", " << who;
            EXPECT_EQ(width, 0) << c.name << ", " << who;
        }
    }
}

// What this GLU does not build, where libGLU would: pixels of other types
// than unsigned bytes, and colour indices. It says so, and loads nothing.
TEST_F(GluStack, MipmapsOfUnbuiltKindsAreRefused)
{
    const GLubyte image[256] = { 0 };
    const struct {
        GLenum format, type;
    } kinds[] = { { GL_RGB, GL_FLOAT }, { GL_RGBA, GL_UNSIGNED_SHORT }, { GL_COLOR_INDEX, GL_UNSIGNED_BYTE } };
    for (const auto& k : kinds) {
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        EXPECT_EQ(gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGB, 4, 4, k.format, k.type, image), GLU_INVALID_ENUM)
            << k.format << ", " << k.type;
        GLint width = -1;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        glDeleteTextures(1, &texture);
        EXPECT_EQ(width, 0);
    }
    EXPECT_EQ(gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGB, 4, 4, GL_RGB, GL_UNSIGNED_BYTE, nullptr), GLU_INVALID_VALUE);
}

}  // namespace
