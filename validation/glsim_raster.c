/* Rasterization, where OpenGL leaves it to the implementation: smooth
 * lines drawn with no coverage, line widths rounded to whole pixels, and
 * the picture shifted by a fraction of a pixel, as a GL whose pixel
 * centres or rounding differ samples it. */
#include "glsim.h"

#include <math.h>

void glEnable(GLenum cap)
{
    Parse();
    if (cap == GL_LINE_SMOOTH && On(S_AliasedLines)) {
        Changed[S_AliasedLines]++;
        return;
    }
    if (cap == GL_LIGHT0)
        TurnLight();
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
