/* Simulates other GLs inside the frame grabber: preloaded into it (never
 * into the demo), it hands the demo wrappers of a few GL and GLU entry
 * points that change what the demo asks for, either where OpenGL leaves
 * the result to the implementation (a sound GL might draw that way) or as
 * a fault a broken build or driver would show. GLSIM names the switches of
 * the table Switches below, separated by commas; a name it does not know
 * stops the program with the table as the usage.
 *
 * With GLSIM_REPORT set to a file name, each switch's count of the calls it
 * changed is written there at exit, so a test knows the switch took effect.
 *
 * The demo loads GL through glutGetProcAddress, which asks GLX; a headless
 * harness asks EGL. Both are interposed here. GLU calls GL by name, and
 * its entry points are called by name, so those are defined here as well,
 * and so are the calls that choose the framebuffer: freeglut's display
 * mode, and the headless harness's EGL surface and context.
 * C, with no sanitizer: it runs inside another program's process. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <GL/gl.h>
#include <GL/glu.h>
#include <GL/freeglut.h>

#include "procwrap.h"

/* What follows a switch's name: nothing, ":N" (an integer), ":B" (a real
 * number) or ":DX:DY" (two). */
enum { Flag, Integer, Number, TwoNumbers };

enum {
    S_AliasedLines, S_WidthsDown, S_WidthsUp, S_Shift, S_Levels, S_Alpha, S_Texels, S_LodBias, S_FaultDiffuse,
    S_Rgb565, S_Rgb565Truncated, S_Texture5, S_FaultWalls, S_FaultRings, S_FaultFlip, S_FaultFill, S_FaultDiagonals,
    S_FaultColour, S_FaultTint, S_FaultBlockAlpha, S_FaultLight, S_FaultBoxGrey, S_FaultMirror, S_FaultTextRight, S_FaultFps, S_FaultModeName, S_SmallWindow,
    S_FaultSpecular, S_FaultRodUnset, S_Multisample,
    S_Count
};

/* In the order of the enum above. counted: the name of its count in the
 * report; switches that share one are counted together. */
static const struct {
    const char* name;
    int kind;
    const char* counted;
    const char* description;
} Switches[S_Count] = {
    { "aliased-lines", Flag, "aliased-lines", "GL_LINE_SMOOTH is ignored: lines drawn with no coverage" },
    { "widths-down", Flag, "widths", "line widths rounded down to whole pixels (1.5 -> 1)" },
    { "widths-up", Flag, "widths", "line widths rounded up to whole pixels (1.5 -> 2)" },
    { "shift", TwoNumbers, "shift", "the picture moved by DX, DY pixels after the projection" },
    { "levels", Integer, "levels", "every colour, material and light value N levels of 255 off" },
    { "alpha", Integer, "alpha", "every alpha N levels off (blending's rounding)" },
    { "texels", Integer, "texels", "the texture image N levels off, up and down in a checkerboard" },
    { "lod-bias", Number, "lod-bias", "a texture level-of-detail bias of B" },
    { "fault-diffuse", Flag, "fault-diffuse", "the light's diffuse 0.6 instead of 0.7" },
    { "rgb565", Flag, "rgb565",
      "a 16-bit (5-6-5) framebuffer: pixels read back rounded to 5, 6 and 5 bits, GL_*_BITS 5, 6, 5 and 0" },
    { "rgb565-truncated", Flag, "rgb565", "the same 5-6-5 framebuffer, its colours truncated instead of rounded" },
    { "texture-5bit", Flag, "texture-5bit",
      "the texture image stored at 5 bits a channel, GL_TEXTURE_*_SIZE 5" },
    { "fault-walls", Flag, "fault-walls", "the box walls (0.4, 0.5, 0.6) instead of (0.4, 0.4, 0.6)" },
    { "fault-rings", Flag, "fault-rings", "cylinders of 4 stacks drawn with 2" },
    { "fault-flip", Flag, "fault-flip", "the texture image upside down" },
    { "fault-fill", Flag, "fault-fill", "line polygon mode ignored: the wireframe filled" },
    { "fault-diagonals", Flag, "fault-diagonals",
      "quads and polygons drawn as triangles, so line polygon mode outlines the diagonals" },
    { "fault-colour", Flag, "fault-colour",
      "glColor4fv ignored: the parts' current colour is never set, which only the unlit (wireframe) style shows" },
    { "fault-tint", Flag, "fault-tint",
      "glColor4fv's blue 0.1 high: the parts' current colour a little off, the materials right" },
    { "fault-block-alpha", Flag, "fault-block-alpha", "the block's alpha 0.70 instead of 0.75" },
    { "fault-light", Number, "fault-light", "the light's direction B degrees off the viewer's axis" },
    { "fault-box-grey", Flag, "fault-box-grey", "the box's lines grey 0.7 instead of white" },
    { "fault-mirror", Flag, "fault-mirror", "glBitmap's images drawn mirrored: every glyph the wrong way round" },
    { "fault-text-right", Integer, "fault-text-right", "glWindowPos2i N pixels to the right: the text moved" },
    { "fault-fps", Flag, "fault-fps", "the glyphs of F, P and S drawn as f, p and s: \"fps\" in place of \"FPS\"" },
    { "fault-mode-name", Flag, "fault-mode-name",
      "the glyphs of \"Display Lists\" drawn as \"Immediate mode\": the wrong mode named" },
    { "small-window", TwoNumbers, "small-window",
      "freeglut's window W by H, as a window manager fits it to a small screen (in a window only)" },
    { "fault-specular", Flag, "fault-specular", "the material's specular 0.6 instead of 0.8" },
    { "fault-rod-unset", Flag, "fault-rod-unset",
      "the rods' colour (material and current colour) never set while display lists exist: the rods take the "
      "pistons' colour in the display-list mode alone" },
    { "multisample", Integer, "multisample",
      "a framebuffer of N samples, as a user or a driver's control panel may force on any GL, read back "
      "with its samples averaged: counted by the frames so read" },
};
static const char* const Arguments[] = { "", ":N", ":B", ":DX:DY" };

/* What GLSIM gave each switch: on, and its numbers. An integer switch acts
 * by its number (levels:0 changes nothing). */
static struct {
    int on;
    int n;
    double a, b;
} Given[S_Count];
static int Parsed;
static long Changed[S_Count];

__attribute__((destructor)) static void Report(void)
{
    const char* path = getenv("GLSIM_REPORT");
    if (path == NULL || !Parsed)
        return;
    FILE* f = fopen(path, "w");
    if (f == NULL)
        return;
    for (int i = 0; i < S_Count; i++) {
        if (i > 0 && strcmp(Switches[i].counted, Switches[i - 1].counted) == 0)
            continue;
        long count = 0;
        for (int k = i; k < S_Count && strcmp(Switches[k].counted, Switches[i].counted) == 0; k++)
            count += Changed[k];
        fprintf(f, "%s %ld\n", Switches[i].counted, count);
    }
    fclose(f);
}

static void Usage(void)
{
    fprintf(stderr, "glsim: GLSIM takes these switches, separated by commas:\n");
    for (int i = 0; i < S_Count; i++) {
        char name[64];
        snprintf(name, sizeof name, "%s%s", Switches[i].name, Arguments[Switches[i].kind]);
        fprintf(stderr, "  %-16s  %s\n", name, Switches[i].description);
    }
}

/* A switch's word: its name alone, or its name, a colon and its numbers. */
static int ParseWord(const char* word)
{
    for (int i = 0; i < S_Count; i++) {
        size_t length = strlen(Switches[i].name);
        if (Switches[i].kind == Flag) {
            if (strcmp(word, Switches[i].name) != 0)
                continue;
        } else {
            if (strncmp(word, Switches[i].name, length) != 0 || word[length] != ':')
                continue;
            const char* numbers = word + length + 1;
            int n = 0;
            double a = 0.0, b = 0.0;
            if (Switches[i].kind == Integer && sscanf(numbers, "%d", &n) != 1)
                continue;
            if (Switches[i].kind == Number && sscanf(numbers, "%lf", &a) != 1)
                continue;
            if (Switches[i].kind == TwoNumbers && sscanf(numbers, "%lf:%lf", &a, &b) != 2)
                continue;
            Given[i].n = n;
            Given[i].a = a;
            Given[i].b = b;
        }
        Given[i].on = 1;
        return 1;
    }
    return 0;
}

static void Parse(void)
{
    if (Parsed)
        return;
    Parsed = 1;
    const char* env = getenv("GLSIM");
    if (env == NULL)
        return;
    char text[512];
    snprintf(text, sizeof text, "%s", env);
    for (char* word = strtok(text, ","); word != NULL; word = strtok(NULL, ",")) {
        if (!ParseWord(word)) {
            /* A misspelt switch would make a simulation that holds by
             * simulating nothing. */
            fprintf(stderr, "glsim: unknown switch '%s' in GLSIM\n", word);
            Usage();
            exit(2);
        }
    }
}

static int On(int which)
{
    return Given[which].on;
}

/* The real entry points: the ones the real GetProcAddress gave, or for
 * calls that come by name (from GLU), the next definition after ours. */
enum {
    P_Enable, P_LineWidth, P_Frustum, P_MultMatrixf, P_GetIntegerv, P_Color3f, P_Color3fv, P_Color4f, P_Color4fv,
    P_Materialfv, P_Lightfv, P_LightModelfv, P_PolygonMode, P_Begin, P_End, P_Vertex2f, P_Vertex3f, P_Vertex3fv,
    P_Normal3f, P_Normal3fv, P_TexEnvf, P_ReadPixels, P_GetTexLevelParameteriv, P_WindowPos2i, P_WindowPos2iARB,
    P_Bitmap, P_NewList, P_DeleteLists, P_Color3ubv, P_GetError, P_IsEnabled, P_Disable, P_ReadBuffer,
    P_BlitFramebuffer, P_GenFramebuffers, P_BindFramebuffer, P_GenRenderbuffers, P_BindRenderbuffer,
    P_RenderbufferStorage, P_FramebufferRenderbuffer, P_Count
};
static const char* const ProcNames[P_Count] = {
    "glEnable", "glLineWidth", "glFrustum", "glMultMatrixf", "glGetIntegerv", "glColor3f", "glColor3fv", "glColor4f",
    "glColor4fv", "glMaterialfv", "glLightfv", "glLightModelfv", "glPolygonMode", "glBegin", "glEnd", "glVertex2f",
    "glVertex3f", "glVertex3fv", "glNormal3f", "glNormal3fv", "glTexEnvf", "glReadPixels", "glGetTexLevelParameteriv",
    "glWindowPos2i", "glWindowPos2iARB", "glBitmap", "glNewList", "glDeleteLists", "glColor3ubv", "glGetError",
    "glIsEnabled", "glDisable", "glReadBuffer", "glBlitFramebuffer", "glGenFramebuffers", "glBindFramebuffer",
    "glGenRenderbuffers", "glBindRenderbuffer", "glRenderbufferStorage", "glFramebufferRenderbuffer",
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
        out[i] = Given[S_Levels].n ? Level(in[i], Given[S_Levels].n) : in[i];
    out[3] = Given[S_Alpha].n ? Level(in[3], Given[S_Alpha].n) : in[3];
    if (out[0] != in[0] || out[1] != in[1] || out[2] != in[2])
        Changed[S_Levels]++;
    if (out[3] != in[3])
        Changed[S_Alpha]++;
    if (On(S_FaultBlockAlpha) && in[3] == 0.75f) {
        out[3] = 0.70f;
        Changed[S_FaultBlockAlpha]++;
    }
    if (walls && On(S_FaultWalls) && in[0] == 0.4f && in[1] == 0.4f && in[2] == 0.6f) {
        out[1] = 0.5f;
        Changed[S_FaultWalls]++;
    }
}

void glEnable(GLenum cap)
{
    Parse();
    if (cap == GL_LINE_SMOOTH && On(S_AliasedLines)) {
        Changed[S_AliasedLines]++;
        return;
    }
    if (cap == GL_LIGHT0 && On(S_FaultLight)) {
        /* Turned about the vertical, in eye coordinates: the demo leaves
         * the light where GL starts it, towards the viewer, and enables it
         * while the modelview matrix is the identity. */
        double a = Given[S_FaultLight].a * M_PI / 180.0;
        GLfloat position[4] = { (GLfloat)sin(a), 0.0f, (GLfloat)cos(a), 0.0f };
        REAL(Lightfv, void (*)(GLenum, GLenum, const GLfloat*))(GL_LIGHT0, GL_POSITION, position);
        Changed[S_FaultLight]++;
    }
    REAL(Enable, void (*)(GLenum))(cap);
}

void glLineWidth(GLfloat width)
{
    Parse();
    GLfloat asked = width;
    if (On(S_WidthsDown))
        width = floorf(width) < 1.0f ? 1.0f : floorf(width);
    else if (On(S_WidthsUp))
        width = ceilf(width);
    if (width != asked)
        Changed[On(S_WidthsDown) ? S_WidthsDown : S_WidthsUp]++;
    REAL(LineWidth, void (*)(GLfloat))(width);
}

/* The shift is a translation of normalized device coordinates in front of
 * the projection, so it moves every primitive by the same fraction of a
 * pixel and leaves window-positioned text where it is. */
void glFrustum(GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f)
{
    Parse();
    if (On(S_Shift)) {
        GLint viewport[4];
        REAL(GetIntegerv, void (*)(GLenum, GLint*))(GL_VIEWPORT, viewport);
        GLfloat m[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };
        if (viewport[2] > 0 && viewport[3] > 0) {
            m[12] = (GLfloat)(2.0 * Given[S_Shift].a / viewport[2]);
            m[13] = (GLfloat)(2.0 * Given[S_Shift].b / viewport[3]);
        }
        REAL(MultMatrixf, void (*)(const GLfloat*))(m);
        Changed[S_Shift]++;
    }
    REAL(Frustum, void (*)(GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble))(l, r, b, t, n, f);
}

/* Display lists made and not yet deleted: the demo makes them when it
 * turns to the display-list mode and deletes them when it turns back. */
static long ListsAlive;

/* The rods' colour, which no other part shares, when fault-rod-unset drops
 * it: in the display-list mode the demo calls the rod's list right after
 * its colour, so a colour never set there leaves the pistons' on the rods. */
static int RodColourDropped(const GLfloat* v)
{
    Parse();
    if (!On(S_FaultRodUnset) || ListsAlive <= 0 || v[0] != 0.7f || v[1] != 1.0f || v[2] != 0.7f || v[3] != 1.0f)
        return 0;
    Changed[S_FaultRodUnset]++;
    return 1;
}

void glNewList(GLuint list, GLenum mode)
{
    ListsAlive++;
    REAL(NewList, void (*)(GLuint, GLenum))(list, mode);
}

void glDeleteLists(GLuint list, GLsizei range)
{
    ListsAlive = range > 0 && range < ListsAlive ? ListsAlive - range : 0;
    REAL(DeleteLists, void (*)(GLuint, GLsizei))(list, range);
}

/* The demo sets each part's current colour with glColor4fv alone, next to
 * its material: the faults here change what the unlit style shows and
 * nothing the lit ones do (but the rod's, which drops the material too). */
void glColor4fv(const GLfloat* v)
{
    GLfloat c[4];
    if (RodColourDropped(v))
        return;
    Recolour(v, c, 0);
    if (On(S_FaultColour)) {
        Changed[S_FaultColour]++;
        return;
    }
    if (On(S_FaultTint)) {
        c[2] = c[2] + 0.1f > 1.0f ? 1.0f : c[2] + 0.1f;
        Changed[S_FaultTint]++;
    }
    REAL(Color4fv, void (*)(const GLfloat*))(c);
}

void glColor4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a)
{
    GLfloat in[4] = { r, g, b, a }, c[4];
    Recolour(in, c, 0);
    REAL(Color4fv, void (*)(const GLfloat*))(c);
}

/* White, last set with glColor3f: the box's lines when glBegin(GL_LINES)
 * follows (the information line, also white, draws no lines). */
static int WhiteSet;

void glColor3f(GLfloat r, GLfloat g, GLfloat b)
{
    GLfloat in[4] = { r, g, b, 1.0f }, c[4];
    Recolour(in, c, 1);
    WhiteSet = r == 1.0f && g == 1.0f && b == 1.0f;
    REAL(Color3fv, void (*)(const GLfloat*))(c);
}

/* The part maps' flat colours: the box's lines drawn after one are the
 * part map's, which no fault of the lines' colour changes. */
void glColor3ubv(const GLubyte* v)
{
    WhiteSet = 0;
    REAL(Color3ubv, void (*)(const GLubyte*))(v);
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
    if (pname == GL_AMBIENT_AND_DIFFUSE && RodColourDropped(v))
        return;
    Recolour(v, c, 0);
    if (pname == GL_SPECULAR && On(S_FaultSpecular)) {
        /* The demo's one specular, 0.8 grey: the highlights weaker. */
        for (int i = 0; i < 3; i++)
            c[i] = c[i] * (0.6f / 0.8f);
        Changed[S_FaultSpecular]++;
    }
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
    if (pname == GL_DIFFUSE && On(S_FaultDiffuse)) {
        for (int i = 0; i < 3; i++)
            c[i] = c[i] * (0.6f / 0.7f);
        Changed[S_FaultDiffuse]++;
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
    if (On(S_FaultFill) && mode == GL_LINE) {
        mode = GL_FILL;
        Changed[S_FaultFill]++;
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
    if (On(S_FaultBoxGrey) && mode == GL_LINES && WhiteSet) {
        REAL(Color3f, void (*)(GLfloat, GLfloat, GLfloat))(0.7f, 0.7f, 0.7f);
        Changed[S_FaultBoxGrey]++;
    }
    if (On(S_FaultDiagonals)) {
        if (mode == GL_QUAD_STRIP || mode == GL_POLYGON || mode == GL_QUADS)
            Changed[S_FaultDiagonals]++;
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

/* A 16-bit framebuffer: each channel stored in 5 or 6 bits, rounded to
 * the nearest (or truncated, which GL's dithering rule allows), and read
 * back as a 16-bit visual gives its bits, repeated to fill the byte. */
static int Framebuffer565(void)
{
    Parse();
    return On(S_Rgb565) || On(S_Rgb565Truncated);
}

static unsigned char Stored(unsigned char v, int bits, int truncated)
{
    int top = (1 << bits) - 1;
    int k = truncated ? v * top / 255 : (v * top + 127) / 255;
    return (unsigned char)((k << (8 - bits)) | (k >> (2 * bits - 8)));
}

void glGetIntegerv(GLenum pname, GLint* v)
{
    REAL(GetIntegerv, void (*)(GLenum, GLint*))(pname, v);
    if (!Framebuffer565())
        return;
    if (pname == GL_RED_BITS || pname == GL_BLUE_BITS)
        *v = 5;
    else if (pname == GL_GREEN_BITS)
        *v = 6;
    else if (pname == GL_ALPHA_BITS)
        *v = 0;
}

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

void glReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void* pixels)
{
    Parse();
    int multisampled = ReadMultisampled();
    if (Given[S_Multisample].n > 0 && !multisampled) {
        /* A GL that gave one sample where more were asked for (softpipe
         * has none) would hold for simulating nothing. */
        fprintf(stderr, "glsim: cannot simulate here: the GL's framebuffer has no sample buffers, though %d "
                        "samples were asked for\n", Given[S_Multisample].n);
        exit(2);
    }
    if (multisampled && ReadResolved(x, y, width, height, format, type, pixels))
        Changed[S_Multisample]++;
    else
        REAL(ReadPixels, void (*)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*))(x, y, width, height,
                                                                                        format, type, pixels);
    if (!Framebuffer565() || type != GL_UNSIGNED_BYTE || (format != GL_RGB && format != GL_RGBA) || width <= 0 ||
        height <= 0 || pixels == NULL)
        return;
    GLint alignment = 4, length = 0;
    REAL(GetIntegerv, void (*)(GLenum, GLint*))(GL_PACK_ALIGNMENT, &alignment);
    REAL(GetIntegerv, void (*)(GLenum, GLint*))(GL_PACK_ROW_LENGTH, &length);
    int channels = format == GL_RGBA ? 4 : 3;
    size_t row = (size_t)(length > 0 ? length : width) * channels;
    if (alignment > 1)
        row = (row + alignment - 1) / alignment * alignment;
    static const int Bits[4] = { 5, 6, 5, 8 };
    int truncated = On(S_Rgb565Truncated);
    for (GLsizei j = 0; j < height; j++) {
        unsigned char* p = (unsigned char*)pixels + row * j;
        for (GLsizei i = 0; i < width; i++)
            for (int c = 0; c < channels; c++)
                if (c < 3)
                    p[i * channels + c] = Stored(p[i * channels + c], Bits[c], truncated);
                else
                    p[i * channels + c] = 255;  /* no alpha bits: alpha reads as one */
    }
    Changed[truncated ? S_Rgb565Truncated : S_Rgb565]++;
}

/* The texture's precision as the GL chose it for the image of 5 bits a
 * channel (texture-5bit). */
void glGetTexLevelParameteriv(GLenum target, GLint level, GLenum pname, GLint* v)
{
    REAL(GetTexLevelParameteriv, void (*)(GLenum, GLint, GLenum, GLint*))(target, level, pname, v);
    Parse();
    if (On(S_Texture5) && (pname == GL_TEXTURE_RED_SIZE || pname == GL_TEXTURE_GREEN_SIZE ||
                           pname == GL_TEXTURE_BLUE_SIZE || pname == GL_TEXTURE_ALPHA_SIZE) && *v > 5)
        *v = 5;
}

/* The text: freeglut's glutBitmapCharacter hands glBitmap a pointer into
 * its 8x13 font, so the font's own table says which character a glyph is,
 * and gives the glyphs drawn in its place. */
struct FreeglutFont {
    const char* name;
    int quantity;
    int height;
    const GLubyte** characters;
    float xorig, yorig;
};
static void* FontLibrary;
static const struct FreeglutFont* Font;

static const struct FreeglutFont* OpenFont(void)
{
    if (Font != NULL)
        return Font;
    static const char* const Libraries[] = { "libglut.so.3.12", "libglut.so.3" };
    for (size_t i = 0; i < sizeof Libraries / sizeof Libraries[0] && FontLibrary == NULL; i++)
        FontLibrary = dlopen(Libraries[i], RTLD_NOW | RTLD_LOCAL);
    if (FontLibrary != NULL)
        Font = (const struct FreeglutFont*)dlsym(FontLibrary, "fgFontFixed8x13");
    if (Font == NULL || Font->quantity != 256 || Font->characters == NULL) {
        fprintf(stderr, "glsim: the text faults need freeglut's fgFontFixed8x13\n");
        exit(2);
    }
    return Font;
}

__attribute__((destructor)) static void CloseFont(void)
{
    if (FontLibrary != NULL)
        dlclose(FontLibrary);
    FontLibrary = NULL;
    Font = NULL;
}

static int CharacterOf(const GLubyte* bitmap)
{
    const struct FreeglutFont* font = OpenFont();
    for (int c = 1; c < 256; c++)
        if (font->characters[c] != NULL && font->characters[c] + 1 == bitmap)
            return c;
    return 0;
}

typedef void (*BitmapProc)(GLsizei, GLsizei, GLfloat, GLfloat, GLfloat, GLfloat, const GLubyte*);

static void Glyph(int c, GLfloat xorig, GLfloat yorig)
{
    const GLubyte* glyph = OpenFont()->characters[c];
    if (glyph != NULL)
        REAL(Bitmap, BitmapProc)(glyph[0], OpenFont()->height, xorig, yorig, (GLfloat)glyph[0], 0.0f, glyph + 1);
}

void glBitmap(GLsizei width, GLsizei height, GLfloat xorig, GLfloat yorig, GLfloat xmove, GLfloat ymove,
              const GLubyte* bitmap)
{
    /* Glyphs of "Display Lists" still to leave out after "Immediate mode"
     * was drawn in their place. */
    static int skipping;
    Parse();
    int c = (On(S_FaultFps) || On(S_FaultModeName)) && bitmap != NULL ? CharacterOf(bitmap) : 0;
    if (skipping > 0) {
        skipping--;
        return;
    }
    if (On(S_FaultModeName) && c == 'D') {
        for (const char* name = "Immediate mode"; *name != '\0'; name++)
            Glyph((unsigned char)*name, xorig, yorig);
        skipping = (int)strlen("isplay Lists");
        Changed[S_FaultModeName]++;
        return;
    }
    if (On(S_FaultFps) && (c == 'F' || c == 'P' || c == 'S')) {
        Glyph(c - 'A' + 'a', xorig, yorig);
        Changed[S_FaultFps]++;
        return;
    }
    if (On(S_FaultMirror) && width > 0 && width <= 8 && height > 0 && height <= 64 && bitmap != NULL) {
        /* One byte a row, as freeglut's glyphs come (unpack alignment 1). */
        GLubyte mirrored[64];
        for (GLsizei row = 0; row < height; row++) {
            GLubyte m = 0;
            for (int bit = 0; bit < width; bit++)
                if (bitmap[row] & (0x80 >> bit))
                    m |= (GLubyte)(0x80 >> (width - 1 - bit));
            mirrored[row] = m;
        }
        REAL(Bitmap, BitmapProc)(width, height, xorig, yorig, xmove, ymove, mirrored);
        Changed[S_FaultMirror]++;
        return;
    }
    REAL(Bitmap, BitmapProc)(width, height, xorig, yorig, xmove, ymove, bitmap);
}

void glWindowPos2i(GLint x, GLint y)
{
    Parse();
    if (Given[S_FaultTextRight].n) {
        x += Given[S_FaultTextRight].n;
        Changed[S_FaultTextRight]++;
    }
    REAL(WindowPos2i, void (*)(GLint, GLint))(x, y);
}

void glWindowPos2iARB(GLint x, GLint y)
{
    Parse();
    if (Given[S_FaultTextRight].n) {
        x += Given[S_FaultTextRight].n;
        Changed[S_FaultTextRight]++;
    }
    REAL(WindowPos2iARB, void (*)(GLint, GLint))(x, y);
}

/* freeglut, called by name; the headless stand-in is linked into its
 * program, where no preload reaches. */
int glutGet(GLenum what)
{
    static int (*real)(GLenum);
    if (real == NULL)
        real = (int (*)(GLenum))dlsym(RTLD_NEXT, "glutGet");
    Parse();
    if (On(S_SmallWindow) && (what == GLUT_WINDOW_WIDTH || what == GLUT_WINDOW_HEIGHT)) {
        Changed[S_SmallWindow]++;
        return (int)(what == GLUT_WINDOW_WIDTH ? Given[S_SmallWindow].a : Given[S_SmallWindow].b);
    }
    return real(what);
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

/* GLU, called by name. */

void gluCylinder(GLUquadric* q, GLdouble base, GLdouble top, GLdouble height, GLint slices, GLint stacks)
{
    static void (*real)(GLUquadric*, GLdouble, GLdouble, GLdouble, GLint, GLint);
    if (real == NULL)
        real = (void (*)(GLUquadric*, GLdouble, GLdouble, GLdouble, GLint, GLint))dlsym(RTLD_NEXT, "gluCylinder");
    Parse();
    if (On(S_FaultRings) && stacks == 4) {
        stacks = 2;
        Changed[S_FaultRings]++;
    }
    real(q, base, top, height, slices, stacks);
}

static void SetLodBias(void)
{
    if (!On(S_LodBias))
        return;
    REAL(TexEnvf, void (*)(GLenum, GLenum, GLfloat))(GL_TEXTURE_FILTER_CONTROL, GL_TEXTURE_LOD_BIAS, (GLfloat)Given[S_LodBias].a);
    Changed[S_LodBias]++;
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
    if ((!On(S_FaultFlip) && !Given[S_Texels].n && !On(S_Texture5)) || type != GL_UNSIGNED_BYTE || width <= 0 ||
        height <= 0) {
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
        const unsigned char* from = in + row * (On(S_FaultFlip) ? height - 1 - y : y);
        unsigned char* to = copy + row * y;
        memcpy(to, from, row);
        if (Given[S_Texels].n)
            for (GLsizei x = 0; x < width; x++)
                for (int c = 0; c < channels; c++) {
                    int v = to[x * channels + c] + ((x + y) % 2 ? Given[S_Texels].n : -Given[S_Texels].n);
                    to[x * channels + c] = (unsigned char)(v < 0 ? 0 : v > 255 ? 255 : v);
                }
        if (On(S_Texture5))
            for (GLsizei x = 0; x < width * channels; x++)
                to[x] = Stored(to[x], 5, 0);
    }
    GLint status = real(target, internalFormat, width, height, format, type, copy);
    free(copy);
    if (On(S_FaultFlip))
        Changed[S_FaultFlip]++;
    if (Given[S_Texels].n)
        Changed[S_Texels]++;
    if (On(S_Texture5))
        Changed[S_Texture5]++;
    SetLodBias();
    return status;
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
