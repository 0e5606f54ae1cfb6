// The one way the demo includes GL: glad's loader first (it stands in for
// <GL/gl.h>, so every GL call goes through its pointers), then GLU and GLUT.
// Windows' GLU header uses the calling-convention macros of <windows.h>
// without including it.
#ifndef TAVOLIN_GLINC_H
#define TAVOLIN_GLINC_H

#include <glad/gl.h>
#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN 1
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif
#include <GL/glu.h>
#include <GL/freeglut.h>

#endif
