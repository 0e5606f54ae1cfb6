/* Colour: every colour's levels and alpha a few steps of 255 off (as a GL
 * that rounds its own way draws them), and the faults of one part's colour
 * or alpha: the walls, the block, the rods, the box's lines, the unlit
 * style's parts. The part maps' flat colours (glColor3ubv) are never
 * changed: they say where each part is, whatever it looks like. */
#include "glsim.h"

static float Level(float v, int levels)
{
    float moved = v + (float)levels / 255.0f;
    return moved < 0.0f ? 0.0f : moved > 1.0f ? 1.0f : moved;
}

/* Levels on red, green and blue, alpha on alpha; the block's alpha (0.75,
 * which no other colour has) and the walls' colour. */
void Recolour(const GLfloat in[4], GLfloat out[4], int walls)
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

/* Display lists made and not yet deleted: the demo makes them when it
 * turns to the display-list mode and deletes them when it turns back. */
static long ListsAlive;

/* The rods' colour, which no other part shares, when fault-rod-unset drops
 * it: in the display-list mode the demo calls the rod's list right after
 * its colour, so a colour never set there leaves the pistons' on the rods. */
int RodColourDropped(const GLfloat* v)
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

/* The box's lines are the one GL_LINES drawn in white set by glColor3f. */
void GreyBoxLines(GLenum mode)
{
    if (On(S_FaultBoxGrey) && mode == GL_LINES && WhiteSet) {
        REAL(Color3f, void (*)(GLfloat, GLfloat, GLfloat))(0.7f, 0.7f, 0.7f);
        Changed[S_FaultBoxGrey]++;
    }
}
