// What the files of the fixed-function layer share: the ES 2.0 calls it
// draws with, GL 1.1's state in one record, and the pieces each file
// lends the others. The GL 1.1 entry points themselves are static in
// their files and reached only through FixedGLProcAddress.
#ifndef TAVOLIN_FIXEDGL_INTERNAL_H
#define TAVOLIN_FIXEDGL_INTERNAL_H

#include <stddef.h>

#include "enums.h"
#include "fixedgl.h"

// The ES 2.0 calls, loaded by FixedGLStart.
#define FIXEDGL_ES_CALLS(X)                                                                                      \
    X(PFNGLACTIVETEXTUREPROC, ActiveTexture, glActiveTexture)                                                    \
    X(PFNGLATTACHSHADERPROC, AttachShader, glAttachShader)                                                       \
    X(PFNGLBINDATTRIBLOCATIONPROC, BindAttribLocation, glBindAttribLocation)                                     \
    X(PFNGLBINDBUFFERPROC, BindBuffer, glBindBuffer)                                                             \
    X(PFNGLBINDTEXTUREPROC, BindTexture, glBindTexture)                                                          \
    X(PFNGLBLENDFUNCPROC, BlendFunc, glBlendFunc)                                                                \
    X(PFNGLBUFFERDATAPROC, BufferData, glBufferData)                                                             \
    X(PFNGLCLEARPROC, Clear, glClear)                                                                            \
    X(PFNGLCLEARCOLORPROC, ClearColor, glClearColor)                                                             \
    X(PFNGLCLEARDEPTHFPROC, ClearDepthf, glClearDepthf)                                                          \
    X(PFNGLCOLORMASKPROC, ColorMask, glColorMask)                                                                \
    X(PFNGLCOMPILESHADERPROC, CompileShader, glCompileShader)                                                    \
    X(PFNGLCREATEPROGRAMPROC, CreateProgram, glCreateProgram)                                                    \
    X(PFNGLCREATESHADERPROC, CreateShader, glCreateShader)                                                       \
    X(PFNGLCULLFACEPROC, CullFace, glCullFace)                                                                   \
    X(PFNGLDELETEBUFFERSPROC, DeleteBuffers, glDeleteBuffers)                                                    \
    X(PFNGLDELETEPROGRAMPROC, DeleteProgram, glDeleteProgram)                                                    \
    X(PFNGLDELETESHADERPROC, DeleteShader, glDeleteShader)                                                       \
    X(PFNGLDELETETEXTURESPROC, DeleteTextures, glDeleteTextures)                                                 \
    X(PFNGLDEPTHFUNCPROC, DepthFunc, glDepthFunc)                                                                \
    X(PFNGLDEPTHMASKPROC, DepthMask, glDepthMask)                                                                \
    X(PFNGLDEPTHRANGEFPROC, DepthRangef, glDepthRangef)                                                          \
    X(PFNGLDISABLEPROC, Disable, glDisable)                                                                      \
    X(PFNGLDISABLEVERTEXATTRIBARRAYPROC, DisableVertexAttribArray, glDisableVertexAttribArray)                   \
    X(PFNGLDRAWARRAYSPROC, DrawArrays, glDrawArrays)                                                             \
    X(PFNGLDRAWELEMENTSPROC, DrawElements, glDrawElements)                                                       \
    X(PFNGLENABLEPROC, Enable, glEnable)                                                                         \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray, glEnableVertexAttribArray)                     \
    X(PFNGLFINISHPROC, Finish, glFinish)                                                                         \
    X(PFNGLFLUSHPROC, Flush, glFlush)                                                                            \
    X(PFNGLFRONTFACEPROC, FrontFace, glFrontFace)                                                                \
    X(PFNGLGENBUFFERSPROC, GenBuffers, glGenBuffers)                                                             \
    X(PFNGLGENTEXTURESPROC, GenTextures, glGenTextures)                                                          \
    X(PFNGLGETERRORPROC, GetError, glGetError)                                                                   \
    X(PFNGLGETINTEGERVPROC, GetIntegerv, glGetIntegerv)                                                          \
    X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog, glGetProgramInfoLog)                                        \
    X(PFNGLGETPROGRAMIVPROC, GetProgramiv, glGetProgramiv)                                                       \
    X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog, glGetShaderInfoLog)                                           \
    X(PFNGLGETSHADERIVPROC, GetShaderiv, glGetShaderiv)                                                          \
    X(PFNGLGETSTRINGPROC, GetString, glGetString)                                                                \
    X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation, glGetUniformLocation)                                     \
    X(PFNGLLINEWIDTHPROC, LineWidth, glLineWidth)                                                                \
    X(PFNGLLINKPROGRAMPROC, LinkProgram, glLinkProgram)                                                          \
    X(PFNGLPIXELSTOREIPROC, PixelStorei, glPixelStorei)                                                          \
    X(PFNGLREADPIXELSPROC, ReadPixels, glReadPixels)                                                             \
    X(PFNGLSCISSORPROC, Scissor, glScissor)                                                                      \
    X(PFNGLSHADERSOURCEPROC, ShaderSource, glShaderSource)                                                       \
    X(PFNGLTEXIMAGE2DPROC, TexImage2D, glTexImage2D)                                                             \
    X(PFNGLTEXPARAMETERIPROC, TexParameteri, glTexParameteri)                                                    \
    X(PFNGLUNIFORM1IPROC, Uniform1i, glUniform1i)                                                                \
    X(PFNGLUNIFORM1FPROC, Uniform1f, glUniform1f)                                                                \
    X(PFNGLUNIFORM2FPROC, Uniform2f, glUniform2f)                                                                \
    X(PFNGLUNIFORM2FVPROC, Uniform2fv, glUniform2fv)                                                             \
    X(PFNGLUNIFORM4FVPROC, Uniform4fv, glUniform4fv)                                                             \
    X(PFNGLUNIFORM3FVPROC, Uniform3fv, glUniform3fv)                                                             \
    X(PFNGLUNIFORM1FVPROC, Uniform1fv, glUniform1fv)                                                             \
    X(PFNGLUNIFORMMATRIX4FVPROC, UniformMatrix4fv, glUniformMatrix4fv)                                           \
    X(PFNGLUNIFORMMATRIX3FVPROC, UniformMatrix3fv, glUniformMatrix3fv)                                           \
    X(PFNGLUSEPROGRAMPROC, UseProgram, glUseProgram)                                                             \
    X(PFNGLVERTEXATTRIB4FVPROC, VertexAttrib4fv, glVertexAttrib4fv)                                              \
    X(PFNGLVERTEXATTRIBPOINTERPROC, VertexAttribPointer, glVertexAttribPointer)                                  \
    X(PFNGLVIEWPORTPROC, Viewport, glViewport)

#define FIXEDGL_DECLARE_CALL(type, field, name) type field;
struct EsCalls {
    FIXEDGL_ES_CALLS(FIXEDGL_DECLARE_CALL)
};
extern EsCalls Es;

// Column-major, as GL keeps them.
struct Matrix {
    float m[16];
};

enum { StackModelview, StackProjection, StackTexture, StackCount };
const int MaxStackDepth = 32;  // the largest of the three; each has its own limit (StackLimits)
extern const int StackLimits[StackCount];

const int MaxLights = 8;

struct Light {
    float Ambient[4], Diffuse[4], Specular[4];
    float Position[4];  // in eye coordinates, as the modelview was when it was set
    float SpotDirection[3];  // the same
    float SpotExponent, SpotCutoff;
    float Attenuation[3];  // constant, linear, quadratic
};

struct Material {
    float Ambient[4], Diffuse[4], Specular[4], Emission[4];
    float Shininess;
};

// One vertex as glVertex makes it: the current values beside the position.
struct Vertex {
    float Position[4];
    float Normal[3];
    float Colour[4];
    float Tex[4];
};

// The capabilities glEnable knows, each a bit of State.Enabled.
enum Capability {
    CapLighting, CapLight0, CapNormalize = CapLight0 + MaxLights, CapDepthTest, CapBlend, CapCullFace,
    CapTexture2D, CapTexGenS, CapTexGenT, CapTexGenR, CapTexGenQ, CapLineSmooth, CapScissorTest, CapDither,
    CapColorMaterial, CapPolygonOffsetFill, CapMultisample, CapPointSmooth, CapPolygonSmooth, CapLineStipple,
    CapPolygonStipple, CapAlphaTest, CapFog, CapTexture1D, CapCount
};

const int MaxTextures = 64;  // names of textures, GL's and ours alike, below this many are tracked

// What ES does not answer of a texture: its base level's format and size,
// and its parameters (0 for one never set: GL's default).
struct TextureLevel0 {
    GLenum InternalFormat;
    GLint Width, Height;
    GLint MinFilter, MagFilter, WrapS, WrapT;
};

// GL 1.1's state as the program sees it, the parts a glPushAttrib saves
// kept in the nested records it copies.
struct EnableState {
    unsigned long long Enabled;  // bits of Capability
};
struct CurrentState {
    float Colour[4], Normal[3], Tex[4];
    float RasterPosition[4];  // window x, y, z and w's clip value
    float RasterColour[4];
    bool RasterValid;
};
struct LightingState {
    Light Lights[MaxLights];
    Material Materials[2];  // front, back
    float ModelAmbient[4];
    bool LocalViewer, TwoSide;
    GLenum ShadeModel;
};

struct FixedGLState {
    bool Started;
    GLenum Error;  // the first error since glGetError last read one

    Matrix Stacks[StackCount][MaxStackDepth];
    int Depth[StackCount];  // matrices on each stack, the current one included
    int MatrixMode;  // a Stack* index

    EnableState Enable;
    CurrentState Current;
    LightingState Lighting;

    GLenum PolygonMode[2];  // front, back
    GLenum CullFace, FrontFace;
    float LineWidth;
    GLenum BlendSrc, BlendDst;
    GLenum DepthFunc;
    bool DepthMask;
    bool ColourMask[4];
    float ClearColour[4];
    float ClearDepth;
    GLint Viewport[4];
    GLint Scissor[4];
    float DepthRange[2];
    GLenum TexGenMode[4];  // S, T, R, Q
    GLenum TexEnvMode;
    GLuint BoundTexture;
    TextureLevel0 Textures[MaxTextures];

    GLint UnpackAlignment, PackAlignment;
    GLint UnpackRowLength, UnpackSkipRows, UnpackSkipPixels, UnpackLsbFirst, UnpackSwapBytes;
    GLint PackRowLength, PackSkipRows, PackSkipPixels;

    // glBegin .. glEnd: the mode, or -1 outside.
    int Primitive;

    int WindowWidth, WindowHeight;
    unsigned Serial;  // moves on with every change the shaders read
};
extern FixedGLState State;

// The first error sticks until glGetError reads it.
void SetError(GLenum error);
bool Enabled(int capability);

// matrices.cpp
void MatrixIdentity(Matrix* m);
void MatrixMultiply(Matrix* out, const Matrix& a, const Matrix& b);  // a * b
void MatrixTransform(const Matrix& m, const float in[4], float out[4]);
const Matrix& CurrentMatrix(int stack);
void ResetMatrices();
// The inverse transpose of the upper 3x3, column-major, for normals.
void NormalMatrix(const Matrix& m, float out[9]);

// draw.cpp: the primitives, the batches and the shaders.
bool StartDrawing(char* why, int size);
void StopDrawing();
void FlushBatch();  // draws what immediate mode has gathered; every state change calls it first
// A primitive of GL 1.1's mode, its vertices as glVertex made them, drawn
// (or gathered) under the state of now.
void DrawPrimitive(GLenum mode, const Vertex* vertices, int count);
// Points in window coordinates (x, y, z in 0..1 depth) of one colour, as
// glBitmap's fragments.
void DrawWindowPoints(const float* xyz, int count, const float colour[4]);
void ClearBuffers(GLbitfield mask);
// ES state the layer's own draws change, brought back to GL 1.1's.
void ApplyCapability(int capability);

// lists.cpp
bool Compiling();  // between glNewList and glEndList
void StopLists();
extern const struct Entry ListEntries[];
extern const int ListEntryCount;

// The GL 1.1 entry points each file provides, by name.
struct Entry {
    const char* Name;
    FixedGLProc Proc;
};
extern const Entry StateEntries[];
extern const int StateEntryCount;
extern const Entry MatrixEntries[];
extern const int MatrixEntryCount;
extern const Entry DrawEntries[];
extern const int DrawEntryCount;
extern const Entry PixelEntries[];
extern const int PixelEntryCount;

#define FIXEDGL_ENTRY(name, function) { name, (FixedGLProc)(function) }

#endif
