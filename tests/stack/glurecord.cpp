// The recorders of glurecord.h. glad's header names each GL function as a
// macro for its pointer; those names are undone here so that this file can
// define the functions themselves, which the link exports for libGLU.
#include "glurecord.h"

#include <glad/gl.h>

#undef glBegin
#undef glEnd
#undef glVertex2f
#undef glVertex3f
#undef glVertex2fv
#undef glVertex3fv
#undef glNormal3f
#undef glNormal3fv
#undef glTexCoord2f

// Calls to these GL functions are logged to the vector GluRecording points at, if one is set, then
// forwarded through the pointers in Real. RecordGladVertexCalls fills Real from glad's pointers
// and turns those pointers to the same functions, so direct and glad calls share one path. It must
// run once, after glad has loaded: a second run would store the recorders in Real and make them
// call themselves.
std::vector<GluCall>* GluRecording = nullptr;

// Static storage starts these as null, so until they are filled a call is recorded but goes no
// further.
static struct {
    PFNGLBEGINPROC Begin;
    PFNGLENDPROC End;
    PFNGLVERTEX3FPROC Vertex3f;
    PFNGLNORMAL3FPROC Normal3f;
    PFNGLTEXCOORD2FPROC TexCoord2f;
} Real;

static void Record(char op, float a, float b, float c)
{
    if (GluRecording != nullptr)
        GluRecording->push_back(GluCall{ op, { a, b, c } });
}

extern "C" {

void glBegin(GLenum mode)
{
    Record('B', (float)mode, 0.0f, 0.0f);
    if (Real.Begin != nullptr)
        Real.Begin(mode);
}

void glEnd(void)
{
    Record('E', 0.0f, 0.0f, 0.0f);
    if (Real.End != nullptr)
        Real.End();
}

void glVertex3f(GLfloat x, GLfloat y, GLfloat z)
{
    Record('V', x, y, z);
    if (Real.Vertex3f != nullptr)
        Real.Vertex3f(x, y, z);
}

void glVertex2f(GLfloat x, GLfloat y)
{
    // Passing through glVertex3f logs one 'V' entry, not two, and needs no two-component pointer
    // in Real.
    glVertex3f(x, y, 0.0f);
}

void glVertex3fv(const GLfloat* v)
{
    glVertex3f(v[0], v[1], v[2]);
}

void glVertex2fv(const GLfloat* v)
{
    glVertex3f(v[0], v[1], 0.0f);
}

void glNormal3f(GLfloat x, GLfloat y, GLfloat z)
{
    Record('N', x, y, z);
    if (Real.Normal3f != nullptr)
        Real.Normal3f(x, y, z);
}

void glNormal3fv(const GLfloat* v)
{
    glNormal3f(v[0], v[1], v[2]);
}

void glTexCoord2f(GLfloat s, GLfloat t)
{
    Record('T', s, t, 0.0f);
    if (Real.TexCoord2f != nullptr)
        Real.TexCoord2f(s, t);
}
}

void RecordGladVertexCalls()
{
    // The driver's pointers must be saved before the assignments below overwrite them.
    Real.Begin = glad_glBegin;
    Real.End = glad_glEnd;
    Real.Vertex3f = glad_glVertex3f;
    Real.Normal3f = glad_glNormal3f;
    Real.TexCoord2f = glad_glTexCoord2f;
    glad_glBegin = glBegin;
    glad_glEnd = glEnd;
    glad_glVertex3f = glVertex3f;
    glad_glVertex2f = glVertex2f;
    glad_glVertex3fv = glVertex3fv;
    glad_glVertex2fv = glVertex2fv;
    glad_glNormal3f = glNormal3f;
    glad_glNormal3fv = glNormal3fv;
    glad_glTexCoord2f = glTexCoord2f;
}
