// Display lists as the other files see them: a call made while a list is
// compiled is recorded (RecordCall and the rest answer whether it is to
// be left undone now), and the Do* functions it is replayed through.
#ifndef TAVOLIN_FIXEDGL_LISTS_H
#define TAVOLIN_FIXEDGL_LISTS_H

#include <initializer_list>

#include "internal.h"

enum class ListCall {
    MatrixMode, PushMatrix, PopMatrix, LoadIdentity, LoadMatrix, MultMatrix, Translate, Scale, Rotate, Frustum,
    Ortho, Enable, Disable, Material, Light, LightModel, LineWidth, PolygonMode, BlendFunc, DepthMask, DepthFunc,
    CullFace, FrontFace, ShadeModel, TexGen, TexEnv, BindTexture, TexParameter, CallList, RasterPos, WindowPos,
    Bitmap, Clear, ClearColour, ClearDepth, Viewport, Scissor, ColourMask, PushAttrib, PopAttrib,
    Geometry  // a chunk of the list's primitives
};

// Each true when the call went into the list being compiled and is not to
// be done now (GL_COMPILE); false outside a list or with
// GL_COMPILE_AND_EXECUTE.
bool RecordCall(ListCall call, std::initializer_list<float> args);
bool RecordCall(ListCall call, const float* args, int count);
// The current values and vertices of a list being compiled: they make its
// geometry, not calls.
bool RecordAttribute(int attribute, const float v[4]);  // an Attribute* of draw.h
bool RecordBegin(GLenum mode);
bool RecordEnd();
bool RecordVertex(const float v[4]);
// glBitmap's image, copied into the list as the unpack state reads it.
bool RecordBitmap(const float args[6], const GLubyte* bitmap, int bytes);

// The work of each recorded call, done now.
void DoMatrixMode(GLenum mode);
void DoPushMatrix();
void DoPopMatrix();
void DoLoadIdentity();
void DoLoadMatrixf(const float* m);
void DoMultMatrixf(const float* m);
void DoTranslatef(float x, float y, float z);
void DoScalef(float x, float y, float z);
void DoRotatef(float angle, float x, float y, float z);
void DoFrustum(double l, double r, double b, double t, double n, double f);
void DoOrtho(double l, double r, double b, double t, double n, double f);
void DoCapability(GLenum cap, bool on);
void DoMaterial(GLenum face, GLenum name, const float* v);
void DoLight(GLenum light, GLenum name, const float* v);
void DoLightModel(GLenum name, const float* v);
void DoLineWidth(float width);
void DoPolygonMode(GLenum face, GLenum mode);
void DoBlendFunc(GLenum src, GLenum dst);
void DoDepthMask(bool on);
void DoDepthFunc(GLenum func);
void DoCullFace(GLenum face);
void DoFrontFace(GLenum face);
void DoShadeModel(GLenum model);
void DoTexGen(GLenum coord, GLenum name, GLenum mode);
void DoTexEnv(GLenum target, GLenum name, float value);
void DoBindTexture(GLenum target, GLuint name);
void DoTexParameter(GLenum target, GLenum name, GLint value);
void DoCallList(GLuint list);
void DoRasterPos(const float v[4]);
void DoWindowPos(float x, float y, float z);
void DoBitmap(int width, int height, float xorig, float yorig, float xmove, float ymove, const GLubyte* bitmap,
              int rowBytes);
void DoClear(GLbitfield mask);
void DoClearColour(const float c[4]);
void DoClearDepth(float d);
void DoViewport(int x, int y, int w, int h);
void DoScissor(int x, int y, int w, int h);
void DoColourMask(bool r, bool g, bool b, bool a);
void DoPushAttrib(GLbitfield mask);
void DoPopAttrib();
void DoBegin(GLenum mode);
void DoEnd();
void DoVertex(const float v[4]);

#endif
