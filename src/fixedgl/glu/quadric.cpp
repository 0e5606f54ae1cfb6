// Quadrics: cylinders and disks as GLU 1.3 describes them, vertex for
// vertex as the system's libGLU draws them (the stack tier compares the two),
// so that a frame through the layer matches one on desktop GL. The rounding
// of each value is part of that: angles, steps and slopes are floats, the
// sines and the products with them doubles rounded once.
#include <GL/glu.h>

#include <math.h>
#include <stdlib.h>

#include "pi.h"

struct GLUquadric {
    GLenum normals;      // GLU_SMOOTH, GLU_FLAT or GLU_NONE
    GLenum orientation;  // GLU_OUTSIDE or GLU_INSIDE
    GLboolean texture;
    void(GLAPIENTRY* error)(GLenum);
};

// libGLU draws at most this many slices, whatever is asked; so do we, or
// a finer quadric would draw other pixels.
static const int MostSlices = 239;

static void Fail(GLUquadric* quad, GLenum error)
{
    if (quad->error != nullptr)
        quad->error(error);
}

// Slice i of n lies at angle 2 pi i / n from +y towards +x, the angle
// rounded to float; slice n is slice 0 again, so that a strip closes on the
// very vertices it opened with.
static float SliceAngle(int i, int n)
{
    return i == n ? 0.0f : (float)(2.0 * Pi * i / n);
}

// Flat shading takes a quad's colour from its last vertex, so the normal
// given with slice i is that of the face between slices i - 1 and i.
static float FaceAngle(int i, int n)
{
    return (float)(2.0 * Pi * ((i == n ? 0 : i) - 0.5) / n);
}

GLUquadric* GLAPIENTRY gluNewQuadric(void)
{
    GLUquadric* quad = (GLUquadric*)malloc(sizeof *quad);
    if (quad == nullptr)
        return nullptr;
    quad->normals = GLU_SMOOTH;
    quad->orientation = GLU_OUTSIDE;
    quad->texture = GL_FALSE;
    quad->error = nullptr;
    return quad;
}

void GLAPIENTRY gluDeleteQuadric(GLUquadric* quad)
{
    free(quad);
}

void GLAPIENTRY gluQuadricNormals(GLUquadric* quad, GLenum normal)
{
    if (normal != GLU_SMOOTH && normal != GLU_FLAT && normal != GLU_NONE) {
        Fail(quad, GLU_INVALID_ENUM);
        return;
    }
    quad->normals = normal;
}

void GLAPIENTRY gluQuadricOrientation(GLUquadric* quad, GLenum orientation)
{
    if (orientation != GLU_OUTSIDE && orientation != GLU_INSIDE) {
        Fail(quad, GLU_INVALID_ENUM);
        return;
    }
    quad->orientation = orientation;
}

void GLAPIENTRY gluQuadricTexture(GLUquadric* quad, GLboolean texture)
{
    quad->texture = texture;
}

void GLAPIENTRY gluQuadricCallback(GLUquadric* quad, GLenum which, _GLUfuncptr callback)
{
    if (which != GLU_ERROR) {
        Fail(quad, GLU_INVALID_ENUM);
        return;
    }
    quad->error = (void(GLAPIENTRY*)(GLenum))callback;
}

void GLAPIENTRY gluCylinder(GLUquadric* quad, GLdouble base, GLdouble top, GLdouble height, GLint slices,
                            GLint stacks)
{
    if (slices < 2 || stacks < 1 || base < 0.0 || top < 0.0 || height <= 0.0) {
        Fail(quad, GLU_INVALID_VALUE);
        return;
    }
    if (slices > MostSlices)
        slices = MostSlices;
    bool inside = quad->orientation == GLU_INSIDE;
    // The side's normal leans along z by the slope of its outline.
    float taper = (float)(base - top);
    float length = (float)sqrt(height * height + (double)taper * taper);
    float radial = (float)(height / length);
    float axial = taper / length;
    float grow = (float)(top - base);

    for (int j = 0; j < stacks; j++) {
        // the two rings of the stack, the lower first as seen from outside
        float z[2], r[2], t[2];
        for (int k = 0; k < 2; k++) {
            int ring = inside ? j + 1 - k : j + k;
            t[k] = (float)ring / (float)stacks;
            z[k] = (float)(height * ring / stacks);
            r[k] = (float)(base + grow * t[k]);
        }
        glBegin(GL_QUAD_STRIP);
        for (int i = 0; i <= slices; i++) {
            double a = SliceAngle(i, slices);
            if (quad->normals == GLU_SMOOTH || quad->normals == GLU_FLAT) {
                double sn = sin(a), cn = cos(a);
                if (quad->normals == GLU_FLAT) {
                    double f = FaceAngle(i, slices);
                    sn = sin(f);
                    cn = cos(f);
                }
                // Inside, the normal turns about the axis; its lean stays.
                if (inside)
                    glNormal3f((float)(-sn * radial), (float)(-cn * radial), axial);
                else
                    glNormal3f((float)(sn * radial), (float)(cn * radial), axial);
            }
            float s = 1.0f - (float)i / (float)slices;
            for (int k = 0; k < 2; k++) {
                if (quad->texture)
                    glTexCoord2f(s, t[k]);
                glVertex3f(r[k] * (float)sin(a), r[k] * (float)cos(a), z[k]);
            }
        }
        glEnd();
    }
}

// A disk's texture maps its outer circle onto the unit square's inscribed one.
static void DiskVertex(const GLUquadric* quad, float r, double outer, int i, int n)
{
    double a = SliceAngle(i, n);
    float sa = (float)sin(a), ca = (float)cos(a);
    if (quad->texture) {
        float scale = (float)(r / (2.0 * outer));
        glTexCoord2f(0.5f + sa * scale, 0.5f + ca * scale);
    }
    glVertex3f(r * sa, r * ca, 0.0f);
}

static void DiskLoop(const GLUquadric* quad, float r0, float r1, double outer, int slices)
{
    bool inside = quad->orientation == GLU_INSIDE;
    glBegin(GL_QUAD_STRIP);
    for (int i = 0; i <= slices; i++) {
        DiskVertex(quad, inside ? r1 : r0, outer, i, slices);
        DiskVertex(quad, inside ? r0 : r1, outer, i, slices);
    }
    glEnd();
}

void GLAPIENTRY gluDisk(GLUquadric* quad, GLdouble inner, GLdouble outer, GLint slices, GLint loops)
{
    if (slices < 2 || loops < 1 || inner < 0.0 || outer <= 0.0 || inner > outer) {
        Fail(quad, GLU_INVALID_VALUE);
        return;
    }
    if (slices > MostSlices)
        slices = MostSlices;
    bool inside = quad->orientation == GLU_INSIDE;
    if (quad->normals != GLU_NONE)
        glNormal3f(0.0f, 0.0f, inside ? -1.0f : 1.0f);
    float width = (float)(outer - inner);
    int from = 0;
    // A disk with no hole has a fan at its centre, drawn first; the loops
    // then go from the rim inwards.
    if (inner == 0.0) {
        float r = (float)(outer - width * ((float)(loops - 1) / (float)loops));
        glBegin(GL_TRIANGLE_FAN);
        if (quad->texture)
            glTexCoord2f(0.5f, 0.5f);
        glVertex3f(0.0f, 0.0f, 0.0f);
        for (int k = 0; k <= slices; k++)
            DiskVertex(quad, r, outer, inside ? k : slices - k, slices);
        glEnd();
        from = 1;
    }
    for (int j = 0; j + from < loops; j++) {
        float r0 = (float)(outer - width * ((float)j / (float)loops));
        float r1 = (float)(outer - width * ((float)(j + 1) / (float)loops));
        DiskLoop(quad, r0, r1, outer, slices);
    }
}
