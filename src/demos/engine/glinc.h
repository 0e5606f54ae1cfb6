// The one way the demo includes GL: glad's loader first (it stands in for
// <GL/gl.h>, so every GL call goes through its pointers), then GLU and GLUT.
#ifndef TAVOLIN_GLINC_H
#define TAVOLIN_GLINC_H

#include <glad/gl.h>
#include <GL/glu.h>
#include <GL/freeglut.h>

#endif
