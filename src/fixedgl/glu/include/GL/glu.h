// The GLU of the fixed-function layer, standing in for the system's
// <GL/glu.h> where there is none (GL ES 2.0, WebGL): the quadrics and the
// mipmap builder the demo calls, over glad's GL pointers, so it draws on
// whatever GL filled them.
#ifndef TAVOLIN_FIXEDGL_GLU_H
#define TAVOLIN_FIXEDGL_GLU_H

#include <glad/gl.h>

#ifdef __cplusplus
extern "C" {
#endif

// Errors
#define GLU_INVALID_ENUM 100900
#define GLU_INVALID_VALUE 100901
#define GLU_OUT_OF_MEMORY 100902

// Quadric normals
#define GLU_SMOOTH 100000
#define GLU_FLAT 100001
#define GLU_NONE 100002

// Quadric orientation
#define GLU_OUTSIDE 100020
#define GLU_INSIDE 100021

// Quadric callback
#define GLU_ERROR 100103

typedef struct GLUquadric GLUquadric;
typedef GLUquadric GLUquadricObj;
typedef void(GLAPIENTRY* _GLUfuncptr)(void);

GLUquadric* GLAPIENTRY gluNewQuadric(void);
void GLAPIENTRY gluDeleteQuadric(GLUquadric* quad);
void GLAPIENTRY gluQuadricNormals(GLUquadric* quad, GLenum normal);
void GLAPIENTRY gluQuadricOrientation(GLUquadric* quad, GLenum orientation);
void GLAPIENTRY gluQuadricTexture(GLUquadric* quad, GLboolean texture);
void GLAPIENTRY gluQuadricCallback(GLUquadric* quad, GLenum which, _GLUfuncptr callback);
void GLAPIENTRY gluCylinder(GLUquadric* quad, GLdouble base, GLdouble top, GLdouble height, GLint slices, GLint stacks);
void GLAPIENTRY gluDisk(GLUquadric* quad, GLdouble inner, GLdouble outer, GLint slices, GLint loops);

// Pixels of GL_UNSIGNED_BYTE, in the formats of 1 to 4 colour components;
// other types and formats GL takes return GLU_INVALID_ENUM.
GLint GLAPIENTRY gluBuild2DMipmaps(GLenum target, GLint internalFormat, GLsizei width, GLsizei height,
                                   GLenum format, GLenum type, const void* data);

#ifdef __cplusplus
}
#endif

#endif
