/* The real entry points and the loaders. The demo loads GL through
 * glutGetProcAddress, which asks GLX, and the headless harness asks EGL:
 * both are interposed here (and the headless harness over the
 * fixed-function layer hands its lookups to HeadlessGlutWrapProc), and hand out a wrapper for each call of the
 * table Wrappers, keeping the real pointer for the wrapper to pass on to.
 * GLU calls GL by name, so the wrappers are also the library's own
 * definitions of those names, found before the GL's. */
#include "glsim.h"

/* The real entry points: the ones the real GetProcAddress gave, or for
 * calls that come by name (from GLU), the next definition after ours. */
static const char* const ProcNames[P_Count] = {
    "glEnable", "glLineWidth", "glFrustum", "glMultMatrixf", "glGetIntegerv", "glColor3f", "glColor3fv", "glColor4f",
    "glColor4fv", "glMaterialfv", "glLightfv", "glLightModelfv", "glPolygonMode", "glBegin", "glEnd", "glVertex2f",
    "glVertex3f", "glVertex3fv", "glNormal3f", "glNormal3fv", "glTexEnvf", "glReadPixels", "glGetTexLevelParameteriv",
    "glWindowPos2i", "glWindowPos2iARB", "glBitmap", "glNewList", "glDeleteLists", "glColor3ubv", "glGetError",
    "glIsEnabled", "glDisable", "glReadBuffer", "glBlitFramebuffer", "glGenFramebuffers", "glBindFramebuffer",
    "glGenRenderbuffers", "glBindRenderbuffer", "glRenderbufferStorage", "glFramebufferRenderbuffer",
};
static Proc Real[P_Count];
static Proc (*RealLayer)(const char*);
static Proc (*RealGlxArb)(const GLubyte*);
static Proc (*RealGlx)(const GLubyte*);
static Proc (*RealEgl)(const char*);

Proc RealProc(int which)
{
    /* Through the fixed-function layer, its calls are the real ones: the
     * ES calls of the same names it draws with are not GL 1.1's. */
    if (Real[which] == NULL && RealLayer != NULL)
        Real[which] = RealLayer(ProcNames[which]);
    if (Real[which] == NULL)
        Real[which] = (Proc)dlsym(RTLD_NEXT, ProcNames[which]);
    if (Real[which] == NULL && RealGlxArb != NULL)
        Real[which] = RealGlxArb((const GLubyte*)ProcNames[which]);
    if (Real[which] == NULL && RealEgl != NULL)
        Real[which] = RealEgl(ProcNames[which]);
    if (Real[which] == NULL) {
        fprintf(stderr, "glsim: no %s to pass on to\n", ProcNames[which]);
        exit(2);
    }
    return Real[which];
}

/* The loaders. A name of ours gets our wrapper; the real pointer is kept
 * for the wrapper to call. */
#define WRAPPED(name) { "gl" #name, &Real[P_##name], (Proc)gl##name }
static const struct WrappedProc Wrappers[] = {
    WRAPPED(Enable),
    WRAPPED(LineWidth),
    WRAPPED(Frustum),
    WRAPPED(Color3f),
    WRAPPED(Color3fv),
    WRAPPED(Color4f),
    WRAPPED(Color4fv),
    WRAPPED(Materialfv),
    WRAPPED(Lightfv),
    WRAPPED(LightModelfv),
    WRAPPED(PolygonMode),
    WRAPPED(Begin),
    WRAPPED(End),
    WRAPPED(Vertex2f),
    WRAPPED(Vertex3f),
    WRAPPED(Vertex3fv),
    WRAPPED(Normal3f),
    WRAPPED(Normal3fv),
    WRAPPED(GetIntegerv),
    WRAPPED(ReadPixels),
    WRAPPED(GetTexLevelParameteriv),
    WRAPPED(WindowPos2i),
    WRAPPED(WindowPos2iARB),
    WRAPPED(Bitmap),
    WRAPPED(NewList),
    WRAPPED(DeleteLists),
    WRAPPED(Color3ubv),
};

static Proc Wrap(const char* name, Proc real)
{
    return WrapProc(Wrappers, sizeof Wrappers / sizeof Wrappers[0], name, real);
}

Proc glXGetProcAddressARB(const GLubyte* name)
{
    if (RealGlxArb == NULL)
        RealGlxArb = (Proc(*)(const GLubyte*))dlsym(RTLD_NEXT, "glXGetProcAddressARB");
    if (RealGlxArb == NULL)
        return NULL;
    return Wrap((const char*)name, RealGlxArb(name));
}

Proc glXGetProcAddress(const GLubyte* name)
{
    if (RealGlx == NULL)
        RealGlx = (Proc(*)(const GLubyte*))dlsym(RTLD_NEXT, "glXGetProcAddress");
    if (RealGlx == NULL)
        return NULL;
    return Wrap((const char*)name, RealGlx(name));
}

Proc eglGetProcAddress(const char* name)
{
    if (RealEgl == NULL)
        RealEgl = (Proc(*)(const char*))dlsym(RTLD_NEXT, "eglGetProcAddress");
    if (RealEgl == NULL)
        return NULL;
    return Wrap(name, RealEgl(name));
}

/* The headless GLUT stand-in over the fixed-function layer hands each
 * entry point it looks up here, with the layer's own lookup. */
Proc HeadlessGlutWrapProc(const char* name, Proc found, Proc (*lookup)(const char*))
{
    RealLayer = lookup;
    return Wrap(name, found);
}
