/* Simulates other GLs inside the frame grabber: preloaded into it (never
 * into the demo), it hands the demo wrappers of a few GL and GLU entry
 * points that change what the demo asks for, either where OpenGL leaves
 * the result to the implementation (a sound GL might draw that way) or as a fault a broken build or driver would show.
 * GLSIM names the switches, separated by commas:
 *
 *   aliased-lines     GL_LINE_SMOOTH is ignored: lines drawn with no coverage
 *   widths-down       line widths rounded down to whole pixels (1.5 -> 1)
 *   widths-up         line widths rounded up to whole pixels (1.5 -> 2)
 *   shift:DX:DY       the picture moved by DX, DY pixels after the projection
 *   levels:N          every colour, material and light value N levels of 255 off
 *   alpha:N           every alpha N levels off (blending's rounding)
 *   texels:N          the texture image N levels off, up and down in a checkerboard
 *   lod-bias:B        a texture level-of-detail bias of B
 *   fault-diffuse     the light's diffuse 0.6 instead of 0.7
 *   fault-walls       the box walls (0.4, 0.5, 0.6) instead of (0.4, 0.4, 0.6)
 *   fault-rings       cylinders of 4 stacks drawn with 2
 *   fault-flip        the texture image upside down
 *   fault-fill        line polygon mode ignored: the wireframe filled
 *   fault-diagonals   quads and polygons drawn as triangles, so line polygon
 *                     mode outlines the diagonals
 *   fault-colour      glColor4fv ignored: the parts' current colour is never
 *                     set, which only the unlit (wireframe) style shows
 *   fault-tint        glColor4fv's blue 0.1 high: the parts' current colour
 *                     a little off, the materials right
 *
 * With GLSIM_REPORT set to a file name, each switch's count of the calls it
 * changed is written there at exit, so a test knows the switch took effect.
 *
 * The demo loads GL through glutGetProcAddress, which asks GLX; a headless
 * harness asks EGL. Both are interposed here. GLU calls GL by name, and
 * its entry points are called by name, so those are defined here as well.
 * C, with no sanitizer: it runs inside another program's process. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <GL/gl.h>
#include <GL/glu.h>

typedef void (*Proc)(void);

static struct {
    int parsed;
    int aliasedLines, widthsDown, widthsUp;
    int shift;
    double shiftX, shiftY;
    int levels, alpha, texels;
    int lodBias;
    double bias;
    int faultDiffuse, faultWalls, faultRings, faultFlip, faultFill, faultDiagonals, faultColour, faultTint;
} Sim;

/* Calls changed, per switch, in the order of the usage above. */
enum {
    C_AliasedLines, C_Widths, C_Shift, C_Levels, C_Alpha, C_Texels, C_LodBias, C_FaultDiffuse, C_FaultWalls,
    C_FaultRings, C_FaultFlip, C_FaultFill, C_FaultDiagonals, C_FaultColour, C_FaultTint, C_Count
};
static const char* const CountNames[C_Count] = {
    "aliased-lines", "widths", "shift", "levels", "alpha", "texels", "lod-bias", "fault-diffuse", "fault-walls",
    "fault-rings", "fault-flip", "fault-fill", "fault-diagonals", "fault-colour", "fault-tint",
};
static long Changed[C_Count];

__attribute__((destructor)) static void Report(void)
{
    const char* path = getenv("GLSIM_REPORT");
    if (path == NULL || !Sim.parsed)
        return;
    FILE* f = fopen(path, "w");
    if (f == NULL)
        return;
    for (int i = 0; i < C_Count; i++)
        fprintf(f, "%s %ld\n", CountNames[i], Changed[i]);
    fclose(f);
}

static void Parse(void)
{
    if (Sim.parsed)
        return;
    Sim.parsed = 1;
    const char* env = getenv("GLSIM");
    if (env == NULL)
        return;
    char text[512];
    snprintf(text, sizeof text, "%s", env);
    for (char* word = strtok(text, ","); word != NULL; word = strtok(NULL, ",")) {
        int n = 0;
        double a = 0.0, b = 0.0;
        if (strcmp(word, "aliased-lines") == 0)
            Sim.aliasedLines = 1;
        else if (strcmp(word, "widths-down") == 0)
            Sim.widthsDown = 1;
        else if (strcmp(word, "widths-up") == 0)
            Sim.widthsUp = 1;
        else if (sscanf(word, "shift:%lf:%lf", &a, &b) == 2) {
            Sim.shift = 1;
            Sim.shiftX = a;
            Sim.shiftY = b;
        } else if (sscanf(word, "levels:%d", &n) == 1)
            Sim.levels = n;
        else if (sscanf(word, "alpha:%d", &n) == 1)
            Sim.alpha = n;
        else if (sscanf(word, "texels:%d", &n) == 1)
            Sim.texels = n;
        else if (sscanf(word, "lod-bias:%lf", &a) == 1) {
            Sim.lodBias = 1;
            Sim.bias = a;
        } else if (strcmp(word, "fault-diffuse") == 0)
            Sim.faultDiffuse = 1;
        else if (strcmp(word, "fault-walls") == 0)
            Sim.faultWalls = 1;
        else if (strcmp(word, "fault-rings") == 0)
            Sim.faultRings = 1;
        else if (strcmp(word, "fault-flip") == 0)
            Sim.faultFlip = 1;
        else if (strcmp(word, "fault-fill") == 0)
            Sim.faultFill = 1;
        else if (strcmp(word, "fault-diagonals") == 0)
            Sim.faultDiagonals = 1;
        else if (strcmp(word, "fault-colour") == 0)
            Sim.faultColour = 1;
        else if (strcmp(word, "fault-tint") == 0)
            Sim.faultTint = 1;
        else {
            /* A misspelt switch would make a simulation that holds by
             * simulating nothing. */
            fprintf(stderr, "glsim: unknown switch '%s' in GLSIM\n", word);
            exit(2);
        }
    }
}

/* The real entry points: the ones the real GetProcAddress gave, or for
 * calls that come by name (from GLU), the next definition after ours. */
enum {
    P_Enable, P_LineWidth, P_Frustum, P_MultMatrixf, P_GetIntegerv, P_Color3f, P_Color3fv, P_Color4f, P_Color4fv,
    P_Materialfv, P_Lightfv, P_LightModelfv, P_PolygonMode, P_Begin, P_End, P_Vertex2f, P_Vertex3f, P_Vertex3fv,
    P_Normal3f, P_Normal3fv, P_TexEnvf, P_Count
};
static const char* const ProcNames[P_Count] = {
    "glEnable", "glLineWidth", "glFrustum", "glMultMatrixf", "glGetIntegerv", "glColor3f", "glColor3fv", "glColor4f",
    "glColor4fv", "glMaterialfv", "glLightfv", "glLightModelfv", "glPolygonMode", "glBegin", "glEnd", "glVertex2f",
    "glVertex3f", "glVertex3fv", "glNormal3f", "glNormal3fv", "glTexEnvf",
};
static Proc Real[P_Count];
static Proc (*RealGlxArb)(const GLubyte*);
static Proc (*RealGlx)(const GLubyte*);
static Proc (*RealEgl)(const char*);

static Proc RealProc(int which)
{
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

#define REAL(name, type) ((type)RealProc(P_##name))

static float Level(float v, int levels)
{
    float moved = v + (float)levels / 255.0f;
    return moved < 0.0f ? 0.0f : moved > 1.0f ? 1.0f : moved;
}

/* A colour as the simulation sees it: levels on red, green and blue,
 * alpha on alpha, and the box walls' fault. */
static void Recolour(const GLfloat in[4], GLfloat out[4], int walls)
{
    Parse();
    for (int i = 0; i < 3; i++)
        out[i] = Sim.levels ? Level(in[i], Sim.levels) : in[i];
    out[3] = Sim.alpha ? Level(in[3], Sim.alpha) : in[3];
    if (out[0] != in[0] || out[1] != in[1] || out[2] != in[2])
        Changed[C_Levels]++;
    if (out[3] != in[3])
        Changed[C_Alpha]++;
    if (walls && Sim.faultWalls && in[0] == 0.4f && in[1] == 0.4f && in[2] == 0.6f) {
        out[1] = 0.5f;
        Changed[C_FaultWalls]++;
    }
}

void glEnable(GLenum cap)
{
    Parse();
    if (cap == GL_LINE_SMOOTH && Sim.aliasedLines) {
        Changed[C_AliasedLines]++;
        return;
    }
    REAL(Enable, void (*)(GLenum))(cap);
}

void glLineWidth(GLfloat width)
{
    Parse();
    GLfloat asked = width;
    if (Sim.widthsDown)
        width = floorf(width) < 1.0f ? 1.0f : floorf(width);
    else if (Sim.widthsUp)
        width = ceilf(width);
    if (width != asked)
        Changed[C_Widths]++;
    REAL(LineWidth, void (*)(GLfloat))(width);
}

/* The shift is a translation of normalized device coordinates in front of
 * the projection, so it moves every primitive by the same fraction of a
 * pixel and leaves window-positioned text where it is. */
void glFrustum(GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f)
{
    Parse();
    if (Sim.shift) {
        GLint viewport[4];
        REAL(GetIntegerv, void (*)(GLenum, GLint*))(GL_VIEWPORT, viewport);
        GLfloat m[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };
        if (viewport[2] > 0 && viewport[3] > 0) {
            m[12] = (GLfloat)(2.0 * Sim.shiftX / viewport[2]);
            m[13] = (GLfloat)(2.0 * Sim.shiftY / viewport[3]);
        }
        REAL(MultMatrixf, void (*)(const GLfloat*))(m);
        Changed[C_Shift]++;
    }
    REAL(Frustum, void (*)(GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble))(l, r, b, t, n, f);
}

/* The demo sets each part's current colour with glColor4fv alone, next to
 * its material: the faults here change what the unlit style shows and
 * nothing the lit ones do. */
void glColor4fv(const GLfloat* v)
{
    GLfloat c[4];
    Recolour(v, c, 0);
    if (Sim.faultColour) {
        Changed[C_FaultColour]++;
        return;
    }
    if (Sim.faultTint) {
        c[2] = c[2] + 0.1f > 1.0f ? 1.0f : c[2] + 0.1f;
        Changed[C_FaultTint]++;
    }
    REAL(Color4fv, void (*)(const GLfloat*))(c);
}

void glColor4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a)
{
    GLfloat in[4] = { r, g, b, a }, c[4];
    Recolour(in, c, 0);
    REAL(Color4fv, void (*)(const GLfloat*))(c);
}

void glColor3f(GLfloat r, GLfloat g, GLfloat b)
{
    GLfloat in[4] = { r, g, b, 1.0f }, c[4];
    Recolour(in, c, 1);
    REAL(Color3fv, void (*)(const GLfloat*))(c);
}

void glColor3fv(const GLfloat* v)
{
    GLfloat in[4] = { v[0], v[1], v[2], 1.0f }, c[4];
    Recolour(in, c, 1);
    REAL(Color3fv, void (*)(const GLfloat*))(c);
}

static int IsColour(GLenum pname)
{
    return pname == GL_AMBIENT || pname == GL_DIFFUSE || pname == GL_SPECULAR || pname == GL_EMISSION ||
           pname == GL_AMBIENT_AND_DIFFUSE;
}

void glMaterialfv(GLenum face, GLenum pname, const GLfloat* v)
{
    GLfloat c[4];
    if (!IsColour(pname)) {
        REAL(Materialfv, void (*)(GLenum, GLenum, const GLfloat*))(face, pname, v);
        return;
    }
    Recolour(v, c, 0);
    REAL(Materialfv, void (*)(GLenum, GLenum, const GLfloat*))(face, pname, c);
}

void glLightfv(GLenum light, GLenum pname, const GLfloat* v)
{
    GLfloat c[4];
    if (!IsColour(pname)) {
        REAL(Lightfv, void (*)(GLenum, GLenum, const GLfloat*))(light, pname, v);
        return;
    }
    Recolour(v, c, 0);
    if (pname == GL_DIFFUSE && Sim.faultDiffuse) {
        for (int i = 0; i < 3; i++)
            c[i] = c[i] * (0.6f / 0.7f);
        Changed[C_FaultDiffuse]++;
    }
    REAL(Lightfv, void (*)(GLenum, GLenum, const GLfloat*))(light, pname, c);
}

void glLightModelfv(GLenum pname, const GLfloat* v)
{
    GLfloat c[4];
    if (pname != GL_LIGHT_MODEL_AMBIENT) {
        REAL(LightModelfv, void (*)(GLenum, const GLfloat*))(pname, v);
        return;
    }
    Recolour(v, c, 0);
    REAL(LightModelfv, void (*)(GLenum, const GLfloat*))(pname, c);
}

void glPolygonMode(GLenum face, GLenum mode)
{
    Parse();
    if (Sim.faultFill && mode == GL_LINE) {
        mode = GL_FILL;
        Changed[C_FaultFill]++;
    }
    REAL(PolygonMode, void (*)(GLenum, GLenum))(face, mode);
}

/* Quads become triangles: a strip of quads is a strip of triangles and a
 * polygon a fan of them with the same vertices in the same order; single
 * quads are held until glEnd and sent as two triangles each. */
#define MaxHeld 4096
static struct {
    int holding;
    int count;
    GLfloat normal[3];
    GLfloat vertex[MaxHeld][6];  /* position, then the normal it had */
} Quads;

void glBegin(GLenum mode)
{
    Parse();
    if (Sim.faultDiagonals) {
        if (mode == GL_QUAD_STRIP || mode == GL_POLYGON || mode == GL_QUADS)
            Changed[C_FaultDiagonals]++;
        if (mode == GL_QUAD_STRIP)
            mode = GL_TRIANGLE_STRIP;
        else if (mode == GL_POLYGON)
            mode = GL_TRIANGLE_FAN;
        else if (mode == GL_QUADS) {
            Quads.holding = 1;
            Quads.count = 0;
            return;
        }
    }
    REAL(Begin, void (*)(GLenum))(mode);
}

void glEnd(void)
{
    if (Quads.holding) {
        static const int Corners[6] = { 0, 1, 2, 0, 2, 3 };
        Quads.holding = 0;
        REAL(Begin, void (*)(GLenum))(GL_TRIANGLES);
        for (int q = 0; q + 3 < Quads.count; q += 4)
            for (int k = 0; k < 6; k++) {
                const GLfloat* v = Quads.vertex[q + Corners[k]];
                REAL(Normal3fv, void (*)(const GLfloat*))(v + 3);
                REAL(Vertex3fv, void (*)(const GLfloat*))(v);
            }
    }
    REAL(End, void (*)(void))();
}

static int Hold(GLfloat x, GLfloat y, GLfloat z)
{
    if (!Quads.holding)
        return 0;
    if (Quads.count < MaxHeld) {
        GLfloat* v = Quads.vertex[Quads.count++];
        v[0] = x;
        v[1] = y;
        v[2] = z;
        memcpy(v + 3, Quads.normal, sizeof Quads.normal);
    }
    return 1;
}

void glVertex2f(GLfloat x, GLfloat y)
{
    if (!Hold(x, y, 0.0f))
        REAL(Vertex2f, void (*)(GLfloat, GLfloat))(x, y);
}

void glVertex3f(GLfloat x, GLfloat y, GLfloat z)
{
    if (!Hold(x, y, z))
        REAL(Vertex3f, void (*)(GLfloat, GLfloat, GLfloat))(x, y, z);
}

void glVertex3fv(const GLfloat* v)
{
    if (!Hold(v[0], v[1], v[2]))
        REAL(Vertex3fv, void (*)(const GLfloat*))(v);
}

void glNormal3f(GLfloat x, GLfloat y, GLfloat z)
{
    Quads.normal[0] = x;
    Quads.normal[1] = y;
    Quads.normal[2] = z;
    REAL(Normal3f, void (*)(GLfloat, GLfloat, GLfloat))(x, y, z);
}

void glNormal3fv(const GLfloat* v)
{
    memcpy(Quads.normal, v, sizeof Quads.normal);
    REAL(Normal3fv, void (*)(const GLfloat*))(v);
}

/* GLU, called by name. */

void gluCylinder(GLUquadric* q, GLdouble base, GLdouble top, GLdouble height, GLint slices, GLint stacks)
{
    static void (*real)(GLUquadric*, GLdouble, GLdouble, GLdouble, GLint, GLint);
    if (real == NULL)
        real = (void (*)(GLUquadric*, GLdouble, GLdouble, GLdouble, GLint, GLint))dlsym(RTLD_NEXT, "gluCylinder");
    Parse();
    if (Sim.faultRings && stacks == 4) {
        stacks = 2;
        Changed[C_FaultRings]++;
    }
    real(q, base, top, height, slices, stacks);
}

static void SetLodBias(void)
{
    if (!Sim.lodBias)
        return;
    REAL(TexEnvf, void (*)(GLenum, GLenum, GLfloat))(GL_TEXTURE_FILTER_CONTROL, GL_TEXTURE_LOD_BIAS, (GLfloat)Sim.bias);
    Changed[C_LodBias]++;
}

GLint gluBuild2DMipmaps(GLenum target, GLint internalFormat, GLsizei width, GLsizei height, GLenum format,
                        GLenum type, const void* data)
{
    static GLint (*real)(GLenum, GLint, GLsizei, GLsizei, GLenum, GLenum, const void*);
    if (real == NULL)
        real = (GLint(*)(GLenum, GLint, GLsizei, GLsizei, GLenum, GLenum, const void*))dlsym(RTLD_NEXT,
                                                                                           "gluBuild2DMipmaps");
    Parse();
    int channels = format == GL_RGBA ? 4 : format == GL_RGB ? 3 : format == GL_LUMINANCE_ALPHA ? 2 : 1;
    if ((!Sim.faultFlip && !Sim.texels) || type != GL_UNSIGNED_BYTE || width <= 0 || height <= 0) {
        GLint status = real(target, internalFormat, width, height, format, type, data);
        SetLodBias();
        return status;
    }
    /* The reader hands rows packed at the default unpack alignment of 4. */
    size_t row = ((size_t)width * channels + 3) & ~(size_t)3;
    unsigned char* copy = malloc(row * height);
    if (copy == NULL)
        return GLU_OUT_OF_MEMORY;
    const unsigned char* in = data;
    for (GLsizei y = 0; y < height; y++) {
        const unsigned char* from = in + row * (Sim.faultFlip ? height - 1 - y : y);
        unsigned char* to = copy + row * y;
        memcpy(to, from, row);
        if (Sim.texels)
            for (GLsizei x = 0; x < width; x++)
                for (int c = 0; c < channels; c++) {
                    int v = to[x * channels + c] + ((x + y) % 2 ? Sim.texels : -Sim.texels);
                    to[x * channels + c] = (unsigned char)(v < 0 ? 0 : v > 255 ? 255 : v);
                }
    }
    GLint status = real(target, internalFormat, width, height, format, type, copy);
    free(copy);
    if (Sim.faultFlip)
        Changed[C_FaultFlip]++;
    if (Sim.texels)
        Changed[C_Texels]++;
    SetLodBias();
    return status;
}

/* The loaders. A name of ours gets our wrapper; the real pointer is kept
 * for the wrapper to call. */

static const struct {
    int which;
    Proc wrapper;
} Wrappers[] = {
    { P_Enable, (Proc)glEnable },
    { P_LineWidth, (Proc)glLineWidth },
    { P_Frustum, (Proc)glFrustum },
    { P_Color3f, (Proc)glColor3f },
    { P_Color3fv, (Proc)glColor3fv },
    { P_Color4f, (Proc)glColor4f },
    { P_Color4fv, (Proc)glColor4fv },
    { P_Materialfv, (Proc)glMaterialfv },
    { P_Lightfv, (Proc)glLightfv },
    { P_LightModelfv, (Proc)glLightModelfv },
    { P_PolygonMode, (Proc)glPolygonMode },
    { P_Begin, (Proc)glBegin },
    { P_End, (Proc)glEnd },
    { P_Vertex2f, (Proc)glVertex2f },
    { P_Vertex3f, (Proc)glVertex3f },
    { P_Vertex3fv, (Proc)glVertex3fv },
    { P_Normal3f, (Proc)glNormal3f },
    { P_Normal3fv, (Proc)glNormal3fv },
};

static Proc Wrap(const char* name, Proc real)
{
    if (real == NULL || name == NULL)
        return real;
    for (size_t i = 0; i < sizeof Wrappers / sizeof Wrappers[0]; i++)
        if (strcmp(name, ProcNames[Wrappers[i].which]) == 0) {
            if (Real[Wrappers[i].which] == NULL)
                Real[Wrappers[i].which] = real;
            return Wrappers[i].wrapper;
        }
    return real;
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
