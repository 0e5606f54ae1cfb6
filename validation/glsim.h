/* What the files of the simulation library share: the switches GLSIM
 * turned on and the calls each changed (glsim.c), the real entry points
 * (glsim_procs.c), and the few helpers one feature's wrappers lend
 * another's. Included first by each of them. Everything declared here is
 * hidden from the programs the library is preloaded into, whose own
 * symbols of the same names it must not replace; only the wrappers of GL,
 * GLU, freeglut and the loaders are seen. */
#ifndef TAVOLIN_GLSIM_H
#define TAVOLIN_GLSIM_H

#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include "procwrap.h"

#pragma GCC visibility push(hidden)

/* The switches, in the order of glsim.c's table Switches. */
enum {
    S_AliasedLines, S_WidthsDown, S_WidthsUp, S_Shift, S_Levels, S_Alpha, S_Texels, S_LodBias, S_FaultDiffuse,
    S_Rgb565, S_Rgb565Truncated, S_Texture5, S_FaultWalls, S_FaultRings, S_FaultFlip, S_FaultFill, S_FaultDiagonals,
    S_FaultColour, S_FaultTint, S_FaultBlockAlpha, S_FaultLight, S_FaultBoxGrey, S_FaultMirror, S_FaultTextRight,
    S_FaultFps, S_FaultModeName, S_SmallWindow, S_FaultSpecular, S_FaultRodUnset, S_Multisample,
    S_Count
};

/* What GLSIM gave each switch: on, and its numbers. An integer switch acts
 * by its number (levels:0 changes nothing). */
struct GivenSwitch {
    int on;
    int n;
    double a, b;
};
extern struct GivenSwitch Given[S_Count];
/* Each switch's count of the calls it changed, for GLSIM_REPORT. */
extern long Changed[S_Count];

/* Reads GLSIM once, before the first wrapper acts; stops the program on a
 * switch it does not know. */
void Parse(void);
int On(int which);

/* The real entry points the wrappers pass on to. */
enum {
    P_Enable, P_LineWidth, P_Frustum, P_MultMatrixf, P_GetIntegerv, P_Color3f, P_Color3fv, P_Color4f, P_Color4fv,
    P_Materialfv, P_Lightfv, P_LightModelfv, P_PolygonMode, P_Begin, P_End, P_Vertex2f, P_Vertex3f, P_Vertex3fv,
    P_Normal3f, P_Normal3fv, P_TexEnvf, P_ReadPixels, P_GetTexLevelParameteriv, P_WindowPos2i, P_WindowPos2iARB,
    P_Bitmap, P_NewList, P_DeleteLists, P_Color3ubv, P_GetError, P_IsEnabled, P_Disable, P_ReadBuffer,
    P_BlitFramebuffer, P_GenFramebuffers, P_BindFramebuffer, P_GenRenderbuffers, P_BindRenderbuffer,
    P_RenderbufferStorage, P_FramebufferRenderbuffer, P_Count
};
Proc RealProc(int which);
#define REAL(name, type) ((type)RealProc(P_##name))

/* A colour as the simulation sees it (glsim_colour.c): levels on red,
 * green and blue, alpha on alpha, the block's alpha fault, and with walls
 * the box walls' fault. */
void Recolour(const GLfloat in[4], GLfloat out[4], int walls);
/* The rods' colour dropped by fault-rod-unset: the call is to be skipped. */
int RodColourDropped(const GLfloat* v);
/* The box's lines turned grey (fault-box-grey) as glBegin(mode) starts them. */
void GreyBoxLines(GLenum mode);

/* The light turned off the viewer's axis (glsim_lighting.c), as GL_LIGHT0
 * is enabled. */
void TurnLight(void);

/* A channel of 8 bits as a framebuffer or texture of bits bits stores and
 * gives it back (glsim_framebuffer.c). */
unsigned char Stored(unsigned char v, int bits, int truncated);

/* The frame read back with its samples averaged, when multisample is on
 * (glsim_multisample.c): 1 when it was read so, 0 when the real
 * glReadPixels is to read it. */
int ReadAveraged(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void* pixels);

#pragma GCC visibility pop

/* The wrappers the loaders hand out (glsim_procs.c), those gl.h may not
 * declare. */
void glWindowPos2i(GLint x, GLint y);
void glWindowPos2iARB(GLint x, GLint y);
Proc HeadlessGlutWrapProc(const char* name, Proc found, Proc (*lookup)(const char*));

#endif
