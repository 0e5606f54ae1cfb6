/* Geometry: the faults of what is drawn rather than of its colour: the
 * wireframe filled, quads split into triangles (whose diagonals the
 * wireframe then outlines), cylinders of fewer rings. */
#include "glsim.h"

#include <string.h>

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
    GreyBoxLines(mode);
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

