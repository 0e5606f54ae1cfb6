// A stand-in for the GLUT functions the demo and the frame harness call,
// for drawing frames with no window system at all: a desktop OpenGL
// context on Mesa's surfaceless EGL platform (a GPU's own driver where
// there is one), drawing into an off-screen buffer the size of the window
// (RGBA8 colour, 24-bit depth, single-sampled, as the window's visual): a
// pbuffer, or a framebuffer object where there is none (see
// ChoosePbufferConfig).
// Every GL entry point, its own and the demo's, comes from libEGL's
// eglGetProcAddress, so a preloaded wrapper of it sees them all. The
// information line's font is freeglut's own, read from its library.
// Built with HEADLESS_GLUT_GLES, it makes an OpenGL ES 2.0 context instead
// and hands out the fixed-function layer's GL 1.1 (src/fixedgl), which
// draws with ES 2.0's calls taken from libGLESv2's own exports.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/freeglut.h>
#include <GL/glext.h>

#include "bitmapfont.h"

#ifdef HEADLESS_GLUT_GLES
#include <dlfcn.h>

#include "fixedgl.h"

// A library preloaded to change what the GL draws (validation/glsim.c)
// wraps the layer's entry points here as it wraps EGL's: it defines this,
// and is handed each one looked up, with the layer's own lookup for the
// calls it passes on to.
extern "C" GLUTproc HeadlessGlutWrapProc(const char* name, GLUTproc found, GLUTproc (*lookup)(const char*))
    __attribute__((weak));
#endif

// The GL 1.1 calls of the stand-in itself, typed here: glext.h types only
// the later ones.
typedef const GLubyte*(APIENTRYP GetStringProc)(GLenum name);
typedef void(APIENTRYP ViewportProc)(GLint x, GLint y, GLsizei width, GLsizei height);
typedef void(APIENTRYP BufferProc)(GLenum buffer);
typedef void(APIENTRYP PixelStoreiProc)(GLenum name, GLint value);
typedef void(APIENTRYP PushClientAttribProc)(GLbitfield mask);
typedef void(APIENTRYP PopClientAttribProc)();
typedef void(APIENTRYP BitmapProc)(GLsizei width, GLsizei height, GLfloat xorig, GLfloat yorig, GLfloat xmove,
                                   GLfloat ymove, const GLubyte* bitmap);

struct GlCalls {
    GetStringProc GetString;
    ViewportProc Viewport, Scissor;
    BufferProc DrawBuffer, ReadBuffer;
    PixelStoreiProc PixelStorei;
    PushClientAttribProc PushClientAttrib;
    PopClientAttribProc PopClientAttrib;
    BitmapProc Bitmap;
    PFNGLGENFRAMEBUFFERSPROC GenFramebuffers;
    PFNGLBINDFRAMEBUFFERPROC BindFramebuffer;
    PFNGLDELETEFRAMEBUFFERSPROC DeleteFramebuffers;
    PFNGLGENRENDERBUFFERSPROC GenRenderbuffers;
    PFNGLBINDRENDERBUFFERPROC BindRenderbuffer;
    PFNGLDELETERENDERBUFFERSPROC DeleteRenderbuffers;
    PFNGLRENDERBUFFERSTORAGEPROC RenderbufferStorage;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC FramebufferRenderbuffer;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC CheckFramebufferStatus;
};

// The address the demo passes as GLUT_BITMAP_8_BY_13.
void* glutBitmap8By13 = nullptr;

static const int DefaultWidth = 300, DefaultHeight = 300;  // GLUT's own default window size

static struct {
    bool Initialised = false;
    struct timespec Start = {};
    int InitWidth = DefaultWidth, InitHeight = DefaultHeight;
    unsigned int DisplayMode = GLUT_RGBA | GLUT_SINGLE;

    int Window = 0;  // 1 while the one window exists
    int Width = 0, Height = 0;
    EGLDisplay Display = EGL_NO_DISPLAY;
    EGLContext Context = EGL_NO_CONTEXT;
    EGLSurface Pbuffer = EGL_NO_SURFACE;  // none: a framebuffer object
    GLuint Framebuffer = 0, ColourBuffer = 0, DepthBuffer = 0;
    GlCalls Gl = {};

    // What a window system would deliver once: its size, its showing, its first expose.
    bool ReshapePending = false, VisibilityPending = false, RedisplayPending = false;
    void (*DisplayFunc)() = nullptr;
    void (*Reshape)(int, int) = nullptr;
    void (*Visibility)(int) = nullptr;
    void (*Idle)() = nullptr;

    int Menus = 0;  // menus made; the current one is the last
    int MenuEntries = 0;

    const FreeglutFont* Font = nullptr;
} Headless;

[[noreturn]] static void Fail(const char* what)
{
    fprintf(stderr, "headless GLUT: %s\n", what);
    exit(1);
}

static bool HasWord(const char* list, const char* word)
{
    size_t n = strlen(word);
    for (const char* p = list; p != nullptr && (p = strstr(p, word)) != nullptr; p += n)
        if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0'))
            return true;
    return false;
}

// GLUT's one option that matters without a window system: -geometry
// WxH[+X+Y] sets the size. -display names a server there is none of.
// Both come out of argv, as freeglut takes its options.
static void TakeOptions(int* argc, char** argv)
{
    int kept = 1;
    for (int i = 1; i < *argc; i++) {
        if (strcmp(argv[i], "-geometry") == 0 && i + 1 < *argc) {
            int w = 0, h = 0;
            if (sscanf(argv[i + 1], "%dx%d", &w, &h) == 2 && w > 0 && h > 0) {
                Headless.InitWidth = w;
                Headless.InitHeight = h;
            } else {
                fprintf(stderr, "headless GLUT: -geometry %s is not WxH; keeping %dx%d\n", argv[i + 1],
                        Headless.InitWidth, Headless.InitHeight);
            }
            i++;
        } else if (strcmp(argv[i], "-display") == 0 && i + 1 < *argc) {
            i++;
        } else {
            argv[kept++] = argv[i];
        }
    }
    if (kept < *argc)
        argv[kept] = nullptr;
    *argc = kept;
}

void glutInit(int* argc, char** argv)
{
    if (Headless.Initialised)
        Fail("glutInit called twice");
    Headless.Initialised = true;
    clock_gettime(CLOCK_MONOTONIC, &Headless.Start);
    if (argc != nullptr && argv != nullptr)
        TakeOptions(argc, argv);
}

void glutInitWindowSize(int width, int height)
{
    // Like GLUT, a size that is not positive leaves the default.
    if (width > 0 && height > 0) {
        Headless.InitWidth = width;
        Headless.InitHeight = height;
    }
}

void glutInitDisplayMode(unsigned int mode)
{
    Headless.DisplayMode = mode;
}

#ifdef HEADLESS_GLUT_GLES
static void* EsLibrary = nullptr;

// ES 2.0's calls from the library itself: a preloaded wrapper of
// eglGetProcAddress or of GL's names must see the layer's GL 1.1 alone,
// never the ES calls it draws with.
static FixedGLProc EsCall(const char* name)
{
    if (EsLibrary == nullptr)
        EsLibrary = dlopen("libGLESv2.so.2", RTLD_NOW | RTLD_LOCAL);
    if (EsLibrary == nullptr)
        return nullptr;
    FixedGLProc p = (FixedGLProc)dlsym(EsLibrary, name);
    return p;
}
#endif

static void* GlCall(const char* name)
{
#ifdef HEADLESS_GLUT_GLES
    // The layer's calls where it has them (as the demo's are), ES's for
    // the framebuffer objects.
    void* p = (void*)glutGetProcAddress(name);
    if (p == nullptr)
        p = (void*)EsCall(name);
#else
    void* p = (void*)eglGetProcAddress(name);
#endif
    if (p == nullptr) {
        char text[160];
        snprintf(text, sizeof text, "Unable to create OpenGL framebuffer: the GL has no %s", name);
        Fail(text);
    }
    return p;
}

static void LoadGlCalls(GlCalls& gl)
{
    gl.GetString = (GetStringProc)GlCall("glGetString");
    gl.Viewport = (ViewportProc)GlCall("glViewport");
    gl.Scissor = (ViewportProc)GlCall("glScissor");
    gl.DrawBuffer = (BufferProc)GlCall("glDrawBuffer");
    gl.ReadBuffer = (BufferProc)GlCall("glReadBuffer");
    gl.PixelStorei = (PixelStoreiProc)GlCall("glPixelStorei");
    gl.PushClientAttrib = (PushClientAttribProc)GlCall("glPushClientAttrib");
    gl.PopClientAttrib = (PopClientAttribProc)GlCall("glPopClientAttrib");
    gl.Bitmap = (BitmapProc)GlCall("glBitmap");
}

static void LoadFramebufferCalls(GlCalls& gl)
{
    gl.GenFramebuffers = (PFNGLGENFRAMEBUFFERSPROC)GlCall("glGenFramebuffers");
    gl.BindFramebuffer = (PFNGLBINDFRAMEBUFFERPROC)GlCall("glBindFramebuffer");
    gl.DeleteFramebuffers = (PFNGLDELETEFRAMEBUFFERSPROC)GlCall("glDeleteFramebuffers");
    gl.GenRenderbuffers = (PFNGLGENRENDERBUFFERSPROC)GlCall("glGenRenderbuffers");
    gl.BindRenderbuffer = (PFNGLBINDRENDERBUFFERPROC)GlCall("glBindRenderbuffer");
    gl.DeleteRenderbuffers = (PFNGLDELETERENDERBUFFERSPROC)GlCall("glDeleteRenderbuffers");
    gl.RenderbufferStorage = (PFNGLRENDERBUFFERSTORAGEPROC)GlCall("glRenderbufferStorage");
    gl.FramebufferRenderbuffer = (PFNGLFRAMEBUFFERRENDERBUFFERPROC)GlCall("glFramebufferRenderbuffer");
    gl.CheckFramebufferStatus = (PFNGLCHECKFRAMEBUFFERSTATUSPROC)GlCall("glCheckFramebufferStatus");
}

static void EglFail(const char* what)
{
    char text[200];
    snprintf(text, sizeof text, "Unable to create OpenGL context on EGL's surfaceless platform: %s (EGL error 0x%x)",
             what, (unsigned)eglGetError());
    Fail(text);
}

// The exact colour and depth of the window's visual, one sample: another
// depth of colour rounds every pixel another way.
static bool WindowLikeConfig(EGLDisplay display, EGLConfig config, EGLint alpha)
{
    const EGLint want[][2] = {
        { EGL_RED_SIZE, 8 }, { EGL_GREEN_SIZE, 8 }, { EGL_BLUE_SIZE, 8 },
        { EGL_ALPHA_SIZE, alpha }, { EGL_DEPTH_SIZE, 24 }, { EGL_SAMPLES, 0 },
    };
    for (const EGLint* w : want) {
        EGLint value = -1;
        if (!eglGetConfigAttrib(display, config, w[0], &value) || value != w[1])
            return false;
    }
    return true;
}

// The frame goes to a pbuffer, which Mesa draws as it draws a window
// (rows top first), so a headless frame is the window's frame to the bit;
// a framebuffer object is drawn rows bottom first, and then edges and
// smooth lines cover other pixels (GL_MESA_framebuffer_flip_y, which would
// turn it, is not offered to compatibility contexts). A framebuffer
// object is the fallback, or asked for with HEADLESS_GLUT_FBO=1.
static EGLConfig ChoosePbufferConfig(EGLDisplay display)
{
    const char* fbo = getenv("HEADLESS_GLUT_FBO");
    if (fbo != nullptr && strcmp(fbo, "1") == 0)
        return nullptr;
#ifdef HEADLESS_GLUT_GLES
    const EGLint renderable = EGL_OPENGL_ES2_BIT;
#else
    const EGLint renderable = EGL_OPENGL_BIT;
#endif
    const EGLint wanted[] = { EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, renderable,
                              EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_DEPTH_SIZE, 24, EGL_NONE };
    EGLint found = 0;
    if (!eglChooseConfig(display, wanted, nullptr, 0, &found) || found < 1)
        return nullptr;
    EGLConfig* configs = (EGLConfig*)calloc((size_t)found, sizeof(EGLConfig));
    if (configs == nullptr)
        Fail("out of memory");
    EGLConfig chosen = nullptr;
    if (eglChooseConfig(display, wanted, configs, found, &found))
        for (EGLint alpha = 8; alpha >= 0 && chosen == nullptr; alpha -= 8)  // RGBA first, then RGB
            for (int i = 0; i < found && chosen == nullptr; i++)
                if (WindowLikeConfig(display, configs[i], alpha))
                    chosen = configs[i];
    free(configs);
    return chosen;
}

// A desktop-GL context on the surfaceless platform: with nothing asked of
// the version, EGL gives a compatibility context, as the fixed-function
// demo needs.
static void MakeContext(int width, int height)
{
    const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!HasWord(client, "EGL_MESA_platform_surfaceless"))
        EglFail("libEGL offers no EGL_MESA_platform_surfaceless");
    PFNEGLGETPLATFORMDISPLAYEXTPROC getPlatformDisplay =
        (PFNEGLGETPLATFORMDISPLAYEXTPROC)eglGetProcAddress("eglGetPlatformDisplayEXT");
    if (getPlatformDisplay == nullptr)
        EglFail("no eglGetPlatformDisplayEXT");
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY)
        EglFail("no surfaceless display");
    EGLint major = 0, minor = 0;
    if (!eglInitialize(display, &major, &minor))
        EglFail("eglInitialize failed");
    Headless.Display = display;
    const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
#ifdef HEADLESS_GLUT_GLES
    if (!eglBindAPI(EGL_OPENGL_ES_API))
        EglFail("no OpenGL ES");
    const EGLint renderable = EGL_OPENGL_ES2_BIT;
    const EGLint contextAttributes[] = { EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE };
#else
    if (!eglBindAPI(EGL_OPENGL_API))
        EglFail("no desktop OpenGL");
    const EGLint renderable = EGL_OPENGL_BIT;
    const EGLint* contextAttributes = nullptr;
#endif

    EGLConfig config = ChoosePbufferConfig(display);
    if (config != nullptr) {
        const EGLint size[] = { EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE };
        Headless.Pbuffer = eglCreatePbufferSurface(display, config, size);
        if (Headless.Pbuffer == EGL_NO_SURFACE)
            EglFail("eglCreatePbufferSurface failed");
    } else {
        if (!HasWord(extensions, "EGL_KHR_surfaceless_context"))
            EglFail("no pbuffer of 8-bit RGB and 24-bit depth, and no EGL_KHR_surfaceless_context");
        config = EGL_NO_CONFIG_KHR;
        if (!HasWord(extensions, "EGL_KHR_no_config_context")) {
            const EGLint wanted[] = { EGL_RENDERABLE_TYPE, renderable, EGL_NONE };
            EGLint found = 0;
            if (!eglChooseConfig(display, wanted, &config, 1, &found) || found < 1)
                EglFail("no config for the context's API");
        }
    }
    Headless.Context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    if (Headless.Context == EGL_NO_CONTEXT)
        EglFail("eglCreateContext failed");
    if (!eglMakeCurrent(display, Headless.Pbuffer, Headless.Pbuffer, Headless.Context))
        EglFail("eglMakeCurrent failed");
}

// The window's stand-in, bound for drawing and reading from here on.
static void MakeFramebuffer(int width, int height)
{
    GlCalls& gl = Headless.Gl;
    gl.GenRenderbuffers(1, &Headless.ColourBuffer);
    gl.BindRenderbuffer(GL_RENDERBUFFER, Headless.ColourBuffer);
    gl.RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    gl.GenRenderbuffers(1, &Headless.DepthBuffer);
    gl.BindRenderbuffer(GL_RENDERBUFFER, Headless.DepthBuffer);
    gl.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    gl.BindRenderbuffer(GL_RENDERBUFFER, 0);
    gl.GenFramebuffers(1, &Headless.Framebuffer);
    gl.BindFramebuffer(GL_FRAMEBUFFER, Headless.Framebuffer);
    gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, Headless.ColourBuffer);
    gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, Headless.DepthBuffer);
    GLenum status = gl.CheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        char text[120];
        snprintf(text, sizeof text, "Unable to create OpenGL framebuffer of %dx%d (status 0x%x)", width, height,
                 (unsigned)status);
        Fail(text);
    }
    gl.DrawBuffer(GL_COLOR_ATTACHMENT0);
    gl.ReadBuffer(GL_COLOR_ATTACHMENT0);
    // A context first made current with no surface starts with an empty
    // viewport and scissor box; a window's start as large as the window.
    gl.Viewport(0, 0, width, height);
    gl.Scissor(0, 0, width, height);
}

int glutCreateWindow(const char*)
{
    if (!Headless.Initialised)
        Fail("glutCreateWindow before glutInit");
    if (Headless.Window != 0)
        Fail("one window at a time");
    // What the framebuffer has: RGBA, depth, one colour buffer standing in
    // for both of a double-buffered window.
    const unsigned int offered = GLUT_RGBA | GLUT_ALPHA | GLUT_DOUBLE | GLUT_SINGLE | GLUT_DEPTH;
    if ((Headless.DisplayMode & ~offered) != 0) {
        char text[120];
        snprintf(text, sizeof text, "display mode 0x%x asks for more than RGBA colour and depth (0x%x)",
                 Headless.DisplayMode, Headless.DisplayMode & ~offered);
        Fail(text);
    }
    Headless.Width = Headless.InitWidth;
    Headless.Height = Headless.InitHeight;
    MakeContext(Headless.Width, Headless.Height);
#ifdef HEADLESS_GLUT_GLES
    char why[300];
    if (!FixedGLStart(EsCall, Headless.Width, Headless.Height, why, (int)sizeof why)) {
        char text[400];
        snprintf(text, sizeof text, "Unable to draw GL 1.1 on OpenGL ES: %s", why);
        Fail(text);
    }
#endif
    LoadGlCalls(Headless.Gl);
    if (Headless.Pbuffer == EGL_NO_SURFACE) {
        LoadFramebufferCalls(Headless.Gl);
        MakeFramebuffer(Headless.Width, Headless.Height);
    }
    Headless.Window = 1;
    Headless.ReshapePending = Headless.VisibilityPending = Headless.RedisplayPending = true;
    return Headless.Window;
}

void glutDestroyWindow(int window)
{
    if (window != Headless.Window || window == 0) {
        fprintf(stderr, "headless GLUT: glutDestroyWindow(%d): no such window\n", window);
        return;
    }
    GlCalls& gl = Headless.Gl;
    if (Headless.Framebuffer != 0) {
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        gl.DeleteFramebuffers(1, &Headless.Framebuffer);
        gl.DeleteRenderbuffers(1, &Headless.ColourBuffer);
        gl.DeleteRenderbuffers(1, &Headless.DepthBuffer);
        Headless.Framebuffer = Headless.ColourBuffer = Headless.DepthBuffer = 0;
    }
#ifdef HEADLESS_GLUT_GLES
    FixedGLStop();
#endif
    eglMakeCurrent(Headless.Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(Headless.Display, Headless.Context);
    if (Headless.Pbuffer != EGL_NO_SURFACE)
        eglDestroySurface(Headless.Display, Headless.Pbuffer);
    Headless.Pbuffer = EGL_NO_SURFACE;
    eglTerminate(Headless.Display);
    eglReleaseThread();
    Headless.Context = EGL_NO_CONTEXT;
    Headless.Display = EGL_NO_DISPLAY;
    Headless.Window = 0;
    Headless.Width = Headless.Height = 0;
    Headless.ReshapePending = Headless.VisibilityPending = Headless.RedisplayPending = false;
    if (Headless.Font != nullptr) {
        CloseFreeglutFont();
        Headless.Font = nullptr;
    }
}

void glutDisplayFunc(void (*callback)())
{
    Headless.DisplayFunc = callback;
}

void glutReshapeFunc(void (*callback)(int, int))
{
    Headless.Reshape = callback;
}

void glutVisibilityFunc(void (*callback)(int))
{
    Headless.Visibility = callback;
}

void glutIdleFunc(void (*callback)())
{
    Headless.Idle = callback;
}

// An off-screen buffer is never hidden or covered: the status never
// changes, so the handler is taken and never called.
void glutWindowStatusFunc(void (*)(int)) {}

// No pointer and no keys come without a window system; the handlers are
// taken and never called.
void glutKeyboardFunc(void (*)(unsigned char, int, int)) {}
void glutMouseFunc(void (*)(int, int, int, int)) {}
void glutMotionFunc(void (*)(int, int)) {}

int glutCreateMenu(void (*)(int))
{
    if (!Headless.Initialised)
        Fail("glutCreateMenu before glutInit");
    Headless.Menus++;
    Headless.MenuEntries = 0;
    return Headless.Menus;
}

void glutAddMenuEntry(const char*, int)
{
    if (Headless.Menus == 0)
        Fail("glutAddMenuEntry with no current menu");
    Headless.MenuEntries++;
}

void glutAttachMenu(int)
{
    if (Headless.Menus == 0 || Headless.Window == 0)
        Fail("glutAttachMenu with no current menu or window");
}

void glutPostRedisplay()
{
    if (Headless.Window == 0)
        Fail("glutPostRedisplay with no window");
    Headless.RedisplayPending = true;
}

// Nothing to show: the frame stays in the framebuffer for reading, as a
// back buffer does until the swap.
void glutSwapBuffers()
{
    if (Headless.Window == 0)
        Fail("glutSwapBuffers with no window");
#ifdef HEADLESS_GLUT_GLES
    // What the layer has gathered is in the frame.
    FixedGLProc flush = FixedGLProcAddress("glFlush");
    ((void (*)())flush)();
#endif
}

// What a window system would have delivered since the last call: the
// window's size and showing once, then a display when one is due.
void glutMainLoopEvent()
{
    if (Headless.Window == 0)
        return;
    if (Headless.ReshapePending) {
        Headless.ReshapePending = false;
        if (Headless.Reshape != nullptr)
            Headless.Reshape(Headless.Width, Headless.Height);
        else
            Headless.Gl.Viewport(0, 0, Headless.Width, Headless.Height);
    }
    if (Headless.VisibilityPending && Headless.Visibility != nullptr) {
        Headless.VisibilityPending = false;
        Headless.Visibility(GLUT_VISIBLE);
    }
    if (Headless.RedisplayPending && Headless.DisplayFunc != nullptr) {
        Headless.RedisplayPending = false;
        Headless.DisplayFunc();
    }
}

// Runs while there is something to do: with no input ever coming, a
// program that is not animating has nothing more to draw.
void glutMainLoop()
{
    while (Headless.Window != 0) {
        glutMainLoopEvent();
        if (Headless.Idle != nullptr)
            Headless.Idle();
        else if (!Headless.RedisplayPending)
            return;
    }
}

int glutGet(GLenum what)
{
    switch (what) {
    case GLUT_ELAPSED_TIME: {
        if (!Headless.Initialised)
            return 0;
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        long long ms = (long long)(now.tv_sec - Headless.Start.tv_sec) * 1000 +
                       (now.tv_nsec - Headless.Start.tv_nsec) / 1000000;
        return (int)(unsigned int)ms;  // wraps as GLUT's count does
    }
    case GLUT_WINDOW_WIDTH:
        return Headless.Width;
    case GLUT_WINDOW_HEIGHT:
        return Headless.Height;
    case GLUT_WINDOW_X:
    case GLUT_WINDOW_Y:
        return 0;
    case GLUT_INIT_WINDOW_WIDTH:
        return Headless.InitWidth;
    case GLUT_INIT_WINDOW_HEIGHT:
        return Headless.InitHeight;
    case GLUT_INIT_DISPLAY_MODE:
        return (int)Headless.DisplayMode;
    case GLUT_WINDOW_DOUBLEBUFFER:
        return Headless.Window != 0 && (Headless.DisplayMode & GLUT_DOUBLE) != 0;
    case GLUT_WINDOW_RGBA:
        return Headless.Window != 0;
    case GLUT_WINDOW_RED_SIZE:
    case GLUT_WINDOW_GREEN_SIZE:
    case GLUT_WINDOW_BLUE_SIZE:
    case GLUT_WINDOW_ALPHA_SIZE:
        return Headless.Window != 0 ? 8 : 0;
    case GLUT_WINDOW_DEPTH_SIZE:
        return Headless.Window != 0 ? 24 : 0;
    case GLUT_WINDOW_NUM_SAMPLES:
        return 0;
    default:
        fprintf(stderr, "headless GLUT: glutGet(0x%x) is not supported\n", (unsigned)what);
        return -1;
    }
}

GLUTproc glutGetProcAddress(const char* name)
{
#ifdef HEADLESS_GLUT_GLES
    GLUTproc found = (GLUTproc)FixedGLProcAddress(name);
    if (HeadlessGlutWrapProc != nullptr)
        return HeadlessGlutWrapProc(name, found, (GLUTproc(*)(const char*))FixedGLProcAddress);
    return found;
#else
    return (GLUTproc)eglGetProcAddress(name);
#endif
}

// freeglut's 8x13 font, checked for the layout bitmapfont.h assumes before
// a glyph of it is drawn.
static const FreeglutFont* LoadFreeglutFont()
{
    char why[300];
    const FreeglutFont* font = OpenFreeglutFont(why, (int)sizeof why);
    if (font == nullptr) {
        fprintf(stderr, "headless GLUT: %s\n", why);
        exit(1);
    }
    return font;
}

// freeglut's glyphs under freeglut's pixel-store state, saved and restored
// around them: rows of whole bytes, most significant bit first.
void glutBitmapCharacter(void* font, int character)
{
    if (font != GLUT_BITMAP_8_BY_13) {
        static bool told = false;
        if (!told)
            fprintf(stderr, "headless GLUT: only GLUT_BITMAP_8_BY_13 is drawn\n");
        told = true;
        return;
    }
    if (Headless.Window == 0)
        Fail("glutBitmapCharacter with no window");
    if (character < 1 || character > 255)
        return;
    if (Headless.Font == nullptr)
        Headless.Font = LoadFreeglutFont();
    const GLubyte* glyph = Headless.Font->Characters[character];
    if (glyph == nullptr)
        return;
    GlCalls& gl = Headless.Gl;
    gl.PushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    gl.PixelStorei(GL_UNPACK_SWAP_BYTES, GL_FALSE);
    gl.PixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
    gl.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    gl.PixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    gl.PixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl.Bitmap(glyph[0], Headless.Font->Height, Headless.Font->XOrig, Headless.Font->YOrig, (GLfloat)glyph[0], 0.0f,
              glyph + 1);
    gl.PopClientAttrib();
}
