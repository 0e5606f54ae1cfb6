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
};

const Glu Ours = {
    gluNewQuadric, gluDeleteQuadric, gluQuadricNormals, gluQuadricOrientation, gluQuadricTexture,
    gluQuadricCallback, gluCylinder, gluDisk,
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

}  // namespace
