/* Multisampling, as a user or a driver's control panel may force it on
 * any GL: the window's visual or the headless harness's EGL config of N
 * samples, and the frames read back with their samples averaged. A GL
 * that cannot give the samples stops the program ("cannot simulate
 * here"): drawing single-sampled would hold for simulating nothing. */
#include "glsim.h"

#include <GL/freeglut.h>

/* GL 1.3's and 3.0's names, which GL 1.1's gl.h may not define. */
#ifndef GL_SAMPLE_BUFFERS
#define GL_SAMPLE_BUFFERS 0x80A8
#define GL_SAMPLES 0x80A9
#endif
#ifndef GL_FRAMEBUFFER
#define GL_FRAMEBUFFER 0x8D40
#define GL_RENDERBUFFER 0x8D41
#define GL_COLOR_ATTACHMENT0 0x8CE0
#define GL_READ_FRAMEBUFFER 0x8CA8
#define GL_DRAW_FRAMEBUFFER 0x8CA9
#define GL_READ_FRAMEBUFFER_BINDING 0x8CAA
#define GL_DRAW_FRAMEBUFFER_BINDING 0x8CA6
#endif

/* Whether the framebuffer read from is multisampled, as GL itself says. */
static int ReadMultisampled(void)
{
    if (Given[S_Multisample].n <= 0)
        return 0;
    GLint buffers = 0, samples = 0;
    REAL(GetIntegerv, void (*)(GLenum, GLint*))(GL_SAMPLE_BUFFERS, &buffers);
    REAL(GetIntegerv, void (*)(GLenum, GLint*))(GL_SAMPLES, &samples);
    /* A GL before 1.3 refuses the names: nothing was multisampled. */
    while (REAL(GetError, GLenum (*)(void))() != GL_NO_ERROR) {
    }
    return buffers > 0 && samples > 1;
}

/* A multisampled frame read back resolved as a GL that averages its
 * samples does: blitted into a framebuffer of one sample, read from
 * there. (llvmpipe reads its multisampled window back with no averaging,
 * one sample a pixel; GL leaves the resolve to the implementation.) The
 * one framebuffer object of ours lives as long as the context. */
static int ReadResolved(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void* pixels)
{
    static GLuint framebuffer, colour;
    static GLsizei w, h;
    typedef void (*BindProc)(GLenum, GLuint);
    typedef void (*GenProc)(GLsizei, GLuint*);
    if (x < 0 || y < 0 || width <= 0 || height <= 0)
        return 0;
    GLint read = 0, draw = 0, buffer = 0;
    REAL(GetIntegerv, void (*)(GLenum, GLint*))(GL_READ_FRAMEBUFFER_BINDING, &read);
    REAL(GetIntegerv, void (*)(GLenum, GLint*))(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
    REAL(GetIntegerv, void (*)(GLenum, GLint*))(GL_READ_BUFFER, &buffer);
    if (framebuffer == 0 || w < x + width || h < y + height) {
        if (framebuffer == 0) {
            REAL(GenFramebuffers, GenProc)(1, &framebuffer);
            REAL(GenRenderbuffers, GenProc)(1, &colour);
        }
        w = x + width > w ? x + width : w;
        h = y + height > h ? y + height : h;
        REAL(BindRenderbuffer, BindProc)(GL_RENDERBUFFER, colour);
        REAL(RenderbufferStorage, void (*)(GLenum, GLenum, GLsizei, GLsizei))(GL_RENDERBUFFER, GL_RGBA8, w, h);
        REAL(BindRenderbuffer, BindProc)(GL_RENDERBUFFER, 0);
        REAL(BindFramebuffer, BindProc)(GL_DRAW_FRAMEBUFFER, framebuffer);
        REAL(FramebufferRenderbuffer, void (*)(GLenum, GLenum, GLenum, GLuint))(GL_DRAW_FRAMEBUFFER,
                                                                             GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                                                             colour);
    }
    /* The blit is scissored; the frame is read whole. */
    int scissor = REAL(IsEnabled, GLboolean (*)(GLenum))(GL_SCISSOR_TEST);
    if (scissor)
        REAL(Disable, void (*)(GLenum))(GL_SCISSOR_TEST);
    REAL(BindFramebuffer, BindProc)(GL_DRAW_FRAMEBUFFER, framebuffer);
    REAL(BlitFramebuffer, void (*)(GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLbitfield, GLenum))(
        x, y, x + width, y + height, x, y, x + width, y + height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    REAL(BindFramebuffer, BindProc)(GL_READ_FRAMEBUFFER, framebuffer);
    REAL(ReadBuffer, void (*)(GLenum))(GL_COLOR_ATTACHMENT0);
    REAL(ReadPixels, void (*)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*))(x, y, width, height, format,
                                                                                    type, pixels);
    REAL(BindFramebuffer, BindProc)(GL_READ_FRAMEBUFFER, (GLuint)read);
    REAL(BindFramebuffer, BindProc)(GL_DRAW_FRAMEBUFFER, (GLuint)draw);
    REAL(ReadBuffer, void (*)(GLenum))((GLenum)buffer);
    if (scissor)
        REAL(Enable, void (*)(GLenum))(GL_SCISSOR_TEST);
    int ok = REAL(GetError, GLenum (*)(void))() == GL_NO_ERROR;
    while (REAL(GetError, GLenum (*)(void))() != GL_NO_ERROR) {
    }
    return ok;
}

int ReadAveraged(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void* pixels)
{
    int multisampled = ReadMultisampled();
    if (Given[S_Multisample].n > 0 && !multisampled) {
        /* A GL that gave one sample where more were asked for (softpipe
         * has none). */
        fprintf(stderr, "glsim: cannot simulate here: the GL's framebuffer has no sample buffers, though %d "
                        "samples were asked for\n", Given[S_Multisample].n);
        exit(2);
    }
    if (!multisampled || !ReadResolved(x, y, width, height, format, type, pixels))
        return 0;
    Changed[S_Multisample]++;
    return 1;
}

/* The user's multisampling, in a window: freeglut picks a visual of the
 * samples asked for with GLUT_MULTISAMPLE, as a driver's control panel
 * would give one whatever the program asked. */
void glutInitDisplayMode(unsigned int mode)
{
    static void (*real)(unsigned int);
    static void (*setOption)(GLenum, int);
    if (real == NULL)
        real = (void (*)(unsigned int))dlsym(RTLD_NEXT, "glutInitDisplayMode");
    if (setOption == NULL)
        setOption = (void (*)(GLenum, int))dlsym(RTLD_NEXT, "glutSetOption");
    Parse();
    if (Given[S_Multisample].n > 0 && setOption != NULL) {
        setOption(GLUT_MULTISAMPLE, Given[S_Multisample].n);
        mode |= GLUT_MULTISAMPLE;
    }
    real(mode);
}

/* Headless, the harness draws into an EGL pbuffer of the window's colour
 * and depth, one sample: the same framebuffer with N samples is the
 * config of the same sizes and N samples, for the surface and for the
 * context drawing into it. EGL's types are spelt here, as they are
 * defined, so that the library needs no EGL headers. */
typedef void* EglDisplay;
typedef void* EglConfig;
typedef int EglInt;
enum {
    Egl_AlphaSize = 0x3021, Egl_BlueSize = 0x3022, Egl_GreenSize = 0x3023, Egl_RedSize = 0x3024,
    Egl_DepthSize = 0x3025, Egl_StencilSize = 0x3026, Egl_Samples = 0x3031, Egl_SampleBuffers = 0x3032,
    Egl_SurfaceType = 0x3033, Egl_RenderableType = 0x3040
};

static EglConfig Multisampled(EglDisplay display, EglConfig config)
{
    static EglConfig given, found;
    if (Given[S_Multisample].n <= 0)
        return config;
    if (config == NULL) {
        fprintf(stderr, "glsim: cannot simulate here: multisample draws headless into the harness's pbuffer, "
                        "and it has none\n");
        exit(2);
    }
    if (config == given && found != NULL)
        return found;
    static unsigned (*getConfigs)(EglDisplay, EglConfig*, EglInt, EglInt*);
    static unsigned (*getAttrib)(EglDisplay, EglConfig, EglInt, EglInt*);
    if (getConfigs == NULL)
        getConfigs = (unsigned (*)(EglDisplay, EglConfig*, EglInt, EglInt*))dlsym(RTLD_NEXT, "eglGetConfigs");
    if (getAttrib == NULL)
        getAttrib = (unsigned (*)(EglDisplay, EglConfig, EglInt, EglInt*))dlsym(RTLD_NEXT, "eglGetConfigAttrib");
    EglConfig configs[512];
    EglInt count = 0;
    if (getConfigs == NULL || getAttrib == NULL || !getConfigs(display, configs, 512, &count))
        count = 0;
    static const EglInt Same[] = { Egl_RedSize, Egl_GreenSize, Egl_BlueSize, Egl_AlphaSize, Egl_DepthSize,
                                   Egl_StencilSize };
    EglInt want[6];
    for (int k = 0; k < 6 && count > 0; k++)
        if (!getAttrib(display, config, Same[k], &want[k]))
            count = 0;
    EglInt type = 0, renderable = 0;
    if (count > 0 && (!getAttrib(display, config, Egl_SurfaceType, &type) ||
                      !getAttrib(display, config, Egl_RenderableType, &renderable)))
        count = 0;
    for (EglInt i = 0; i < count; i++) {
        EglInt v = 0, buffers = 0, samples = 0, t = 0, r = 0;
        int same = 1;
        for (int k = 0; k < 6 && same; k++)
            same = getAttrib(display, configs[i], Same[k], &v) && v == want[k];
        if (same && getAttrib(display, configs[i], Egl_SampleBuffers, &buffers) &&
            getAttrib(display, configs[i], Egl_Samples, &samples) &&
            getAttrib(display, configs[i], Egl_SurfaceType, &t) &&
            getAttrib(display, configs[i], Egl_RenderableType, &r) && buffers == 1 &&
            samples == Given[S_Multisample].n && (t & type) == type && (r & renderable) == renderable) {
            given = config;
            found = configs[i];
            return found;
        }
    }
    /* Drawing single-sampled would simulate nothing, and hold for it. */
    fprintf(stderr, "glsim: cannot simulate here: EGL offers no config like the harness's with %d samples\n",
            Given[S_Multisample].n);
    exit(2);
}

void* eglCreatePbufferSurface(EglDisplay display, EglConfig config, const EglInt* attributes)
{
    static void* (*real)(EglDisplay, EglConfig, const EglInt*);
    if (real == NULL)
        real = (void* (*)(EglDisplay, EglConfig, const EglInt*))dlsym(RTLD_NEXT, "eglCreatePbufferSurface");
    Parse();
    return real(display, Multisampled(display, config), attributes);
}

void* eglCreateContext(EglDisplay display, EglConfig config, void* share, const EglInt* attributes)
{
    static void* (*real)(EglDisplay, EglConfig, void*, const EglInt*);
    if (real == NULL)
        real = (void* (*)(EglDisplay, EglConfig, void*, const EglInt*))dlsym(RTLD_NEXT, "eglCreateContext");
    Parse();
    return real(display, Multisampled(display, config), share, attributes);
}

