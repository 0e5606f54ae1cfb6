/* Lighting: the light's and materials' colours take the levels, and the
 * faults of the lit styles alone change them: the light's diffuse, the
 * material's specular, the light's direction. */
#include "glsim.h"

#include <math.h>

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


/* Turned about the vertical, in eye coordinates: the demo leaves the light
 * where GL starts it, towards the viewer, and enables it while the
 * modelview matrix is the identity. */
void TurnLight(void)
{
    if (!On(S_FaultLight))
        return;
    double a = Given[S_FaultLight].a * M_PI / 180.0;
    GLfloat position[4] = { (GLfloat)sin(a), 0.0f, (GLfloat)cos(a), 0.0f };
    REAL(Lightfv, void (*)(GLenum, GLenum, const GLfloat*))(GL_LIGHT0, GL_POSITION, position);
    Changed[S_FaultLight]++;
}
